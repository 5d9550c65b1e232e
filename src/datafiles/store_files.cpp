#include "datafiles/store_files.h"

#include <thread>

#include "platform/filesystem.h"
#include "datafiles/header_records.h"
#include "storage/backup_alignment.h"
#include "storage/store_crypto.h"
#include "text/gb18030.h"

namespace vorda::datafiles {

using namespace storage;  // the generic store this room stands on

namespace {

bool addDataExHeader(RecordStore& store) {
    return store.addBlank() && updateDataExHeader(store, {GB("密码库2"), "1"});
}

bool createStore(const char* fileName, const std::vector<FieldDefinition>& fields, bool dataExHeader) {
    const std::string path = runDirectory() + "\\" + fileName;
    auto store = RecordStore::openNew(path, fields);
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
    // A crash may cut the putting aside of an earlier account short, and a
    // restore bring that account back: its backups there follow too.
    if (opened.store)
        opened.store->keepBackups(&finishAftercare,
                                  fileName == kDataFile ? accountFields() : std::vector<std::string>{},
                                  kEarlierAccountPrefix);
    return opened;
}

const std::string& accessPassword() {
    static const std::string password = "kvpLZN&708!tb";
    return password;
}

bool createDataStore() {
    return createStore(kDataFile, dataSchema(), false);
}
bool createDataExStoreWithHeader() {
    return createStore(kDataExFile, dataExSchema(), true);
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
