/*
 * Builds the two store files in the run directory, each with a schema of numbered text fields that
 * share one maximum length and are protected by the access password. The data-ex store also gets a
 * blank record that updateDataExHeader then fills. Both are written in the single commit at close.
 * prepareStoreKeysInBackground runs prepareKey for both paths on a detached thread.
 */
#include "storage/store_files.h"

#include <thread>

#include "storage/header_records.h"
#include "storage/store_crypto.h"
#include "text/gb18030.h"

namespace vorda::storage {

namespace {

// Field n is named fieldName(n), so fieldCount must stay within 1..9 or fieldName's at() throws
// std::out_of_range.
std::vector<FieldDefinition> schemaOf(int fieldCount) {
    std::vector<FieldDefinition> fields;
    for (int n = 1; n <= fieldCount; ++n)
        fields.push_back({fieldName(n), FieldKind::Text, kStoreFieldLength});
    return fields;
}

bool addDataExHeader(RecordStore& store) {
    // Adds a blank record, then writes the header values through updateDataExHeader; the second
    // step runs only when the first succeeds.
    return store.addBlank() && updateDataExHeader(store, {GB("密码库2"), "1"});
}

bool createStore(const char* fileName, int fieldCount, bool dataExHeader) {
    const std::string path = runDirectory() + "\\" + fileName;
    auto store = RecordStore::openNew(path, schemaOf(fieldCount));
    if (!store) return false;
    // Password and header record go into the one commit at close.
    const bool built = store->setPassword(accessPassword()) && (!dataExHeader || addDataExHeader(*store));
    // close() runs only when every earlier step succeeded; a failure returns false without
    // closing.
    return built && store->close();
}

}  // namespace

// A static local built once, so every call returns a reference to the same string.
const std::string& accessPassword() {
    static const std::string password = "kvpLZN&708!tb";
    return password;
}

const std::string& fieldName(int n) {
    // Nine names, each GB("名") followed by one ASCII digit '1'..'9', built once; fieldName(3)
    // reads index 2, the name ending in '3'.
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
    // The paths and password are copied into the lambda, so the detached thread owns them after
    // this function returns.
    std::thread([paths, password = accessPassword()] {
        for (const std::string& path : paths) prepareKey(path, password);
    }).detach();
}

}  // namespace vorda::storage
