#include "datafiles/store_files.h"

#include <thread>

#include "platform/filesystem.h"
#include "datafiles/header_records.h"
#include "storage/store_crypto.h"
#include "text/gb18030.h"

namespace vorda::datafiles {

using namespace storage;  // the generic store this room stands on

namespace {

std::vector<FieldDefinition> schemaOf(int fieldCount) {
    std::vector<FieldDefinition> fields;
    for (int n = 1; n <= fieldCount; ++n)
        fields.push_back({fieldName(n), FieldKind::Text, kStoreFieldLength});
    return fields;
}

bool addDataExHeader(RecordStore& store) {
    return store.addBlank() && updateDataExHeader(store, {GB("密码库2"), "1"});
}

bool createStore(const char* fileName, int fieldCount, bool dataExHeader) {
    const std::string path = runDirectory() + "\\" + fileName;
    auto store = RecordStore::openNew(path, schemaOf(fieldCount));
    if (!store) return false;
    // Password and header record go into the one commit at close.
    const bool built = store->setPassword(accessPassword()) && (!dataExHeader || addDataExHeader(*store));
    return built && store->close();
}

std::string runDirectoryOverride;

}  // namespace

std::string runDirectory() {
    return runDirectoryOverride.empty() ? platform::programDirectory() : runDirectoryOverride;
}

void setRunDirectory(const std::string& directory) {
    // Drops trailing separators, but not a backslash that is the trail byte of a
    // double-byte character.
    std::size_t end = 0, pos = 0;
    while (pos < directory.size()) {
        const std::size_t len = text::charLength(directory, pos);
        pos += len;
        const char c = directory[pos - 1];
        if (len == 2 || (c != '\\' && c != '/')) end = pos;
    }
    if (end == 0 && !directory.empty()) end = 1;  // the root "/" or "\\" itself
    runDirectoryOverride = directory.substr(0, end);
}

std::optional<RecordStore> openStore(const std::string& fileName, const DataKey& dataKey) {
    return tryOpenStore(fileName, dataKey).store;
}

OpenResult tryOpenStore(const std::string& fileName, const DataKey& dataKey) {
    OpenResult opened = RecordStore::tryOpen(runDirectory() + "\\" + fileName, accessPassword(), dataKey);
    // The account goes with the wrapped data key: the name with its
    // auto-login marker, and the login password's verifier.
    if (opened.store) opened.store->keepBackups(fileName == kDataFile ? accountFields() : std::vector<std::string>{});
    return opened;
}

const std::string& accessPassword() {
    static const std::string password = "kvpLZN&708!tb";
    return password;
}

const std::string& fieldName(int n) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (char digit = '1'; digit <= '9'; ++digit) v.push_back(GB("名") + digit);
        return v;
    }();
    return names.at(static_cast<std::size_t>(n - 1));
}

std::vector<FieldDefinition> dataSchema() {
    return schemaOf(kDataFieldCount);
}
std::vector<FieldDefinition> dataExSchema() {
    return schemaOf(kDataExFieldCount);
}

bool createDataStore() {
    return createStore(kDataFile, kDataFieldCount, false);
}
bool createDataExStoreWithHeader() {
    return createStore(kDataExFile, kDataExFieldCount, true);
}

void prepareStoreKeysInBackground() {
    if (!crypto::ready()) return;
    // dataex.edb first: the sign-in window itself opens data.edb at once, and
    // asks for its key on its own thread meanwhile.
    std::vector<std::string> paths{runDirectory() + "\\" + kDataExFile, runDirectory() + "\\" + kDataFile};
    std::thread([paths, password = accessPassword()] {
        for (const std::string& path : paths) prepareKey(path, password);
    }).detach();
}

}  // namespace vorda::datafiles
