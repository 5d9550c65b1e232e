/*
 * Reads and writes the header fields kept in the first record of the two store files, and manages
 * the auto-login marker on the stored user name and the two key slots. Every function moves the
 * store to its first record before touching it, so calls need no set order. Writers try every
 * field even after one fails, and return true only when all of them succeeded.
 */
#include "datafiles/header_records.h"

#include <algorithm>

#include "storage/record_store.h"
#include "datafiles/file_schema.h"
#include "text/number.h"

namespace vorda::datafiles {

using namespace storage;  // the generic store this room stands on

namespace {
// Field numbers passed to fieldName: the data file holds name, password check and titles from
// field 3 on; the dataex file holds tag and home flag in fields 1 and 2.
constexpr int kName = 1, kPassword = 2, kFirstTitle = 3, kTag = 1, kHomeFlag = 2;
}  // namespace

std::string markedName(const std::string& userName, bool autoLogin) {
    return autoLogin ? kAutoLoginMarker + userName : userName;
}

bool hasAutoLoginMarker(const std::string& storedName) { return storedName.starts_with(kAutoLoginMarker); }

// Strips one marker, so userNameOf(markedName(n, true)) gives back n.
std::string userNameOf(const std::string& storedName) {
    return hasAutoLoginMarker(storedName) ? storedName.substr(std::string_view(kAutoLoginMarker).size()) : storedName;
}

bool DataExHeader::customLibraryIsHome() const { return text::leadingInteger(homeFlag) == 0; }

DataHeader readDataHeader(RecordStore& store) {
    store.first();
    DataHeader h;
    h.storedName = store.read(fieldName(kName));
    h.passwordCheck = store.read(fieldName(kPassword));
    for (int k = 0; k < kCustomTitleCount; ++k) h.titles[static_cast<std::size_t>(k)] = store.read(fieldName(kFirstTitle + k));
    return h;
}

bool updateDataHeader(RecordStore& store, const DataHeader& h) {
    store.first();
    bool written = store.write(fieldName(kName), h.storedName);
    // The write comes before && so that a failed earlier write does not skip this one.
    written = store.write(fieldName(kPassword), h.passwordCheck) && written;
    for (int k = 0; k < kCustomTitleCount; ++k)
        written = store.write(fieldName(kFirstTitle + k), h.titles[static_cast<std::size_t>(k)]) && written;
    return written;
}

DataExHeader readDataExHeader(RecordStore& store) {
    store.first();
    return {store.read(fieldName(kTag)), store.read(fieldName(kHomeFlag))};
}

bool updateDataExHeader(RecordStore& store, const DataExHeader& h) {
    store.first();
    const bool tag = store.write(fieldName(kTag), h.tag);
    return store.write(fieldName(kHomeFlag), h.homeFlag) && tag;
}

bool hasAccountFields(const RecordStore& store) {
    const auto fields = store.fields();
    auto has = [&](const std::string& name) {
        return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.name == name; });
    };
    const auto names = accountFields();
    return std::all_of(names.begin(), names.end(), has);
}

std::vector<std::string> accountFields() {
    return {fieldName(kName), fieldName(kPassword)};
}

bool setStoredName(RecordStore& store, const std::string& storedName) {
    store.first();
    return store.write(fieldName(kName), storedName);
}

bool dropAutoLoginMarker(RecordStore& store) {
    store.first();
    const std::string stored = store.read(fieldName(kName));
    // The name is rewritten only when it is marked; the WindowsUser slot is cleared either way.
    const bool unmarked = !hasAutoLoginMarker(stored) || store.write(fieldName(kName), userNameOf(stored));
    return store.setKeySlot(KeySlot::WindowsUser, {}) && unmarked;
}

DataKey unwrapLoginKey(const RecordStore& store, const LoginMatch& match) {
    // Without a wrap key the result is a default DataKey.
    return match.hasWrapKey ? unwrapDataKey(store.keySlot(KeySlot::LoginPassword), match.wrapKey) : DataKey();
}

bool storeLoginKey(RecordStore& store, const DataKey& key, const crypto::Key& wrapKey) {
    const std::string wrapped = wrapDataKey(key, wrapKey);
    // An empty wrapped key counts as failure and leaves the slot unchanged.
    return !wrapped.empty() && store.setKeySlot(KeySlot::LoginPassword, wrapped);
}

}  // namespace vorda::datafiles
