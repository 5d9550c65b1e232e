/*
 * Reads and writes the account header fields in the first record of the store RecordStore has
 * open, and adds or strips the marker that flags automatic sign-in in the stored user name. Each
 * read and update first calls RecordStore::first, so the record that was current before the call
 * is left behind. DataHeader holds a name, a password and five titles, while DataExHeader holds a
 * tag and a home flag on the same field numbers 1 and 2.
 */
#include "storage/header_records.h"

#include <algorithm>

#include "storage/record_store.h"
#include "storage/store_files.h"
#include "text/number.h"

namespace vorda::storage {

namespace {
constexpr int kName = 1, kPassword = 2, kFirstTitle = 3, kTag = 1, kHomeFlag = 2;
}  // namespace

std::string markedName(const std::string& userName, bool autoLogin) {
    return autoLogin ? kAutoLoginMarker + userName : userName;
}

bool hasAutoLoginMarker(const std::string& storedName) { return storedName.starts_with(kAutoLoginMarker); }

std::string userNameOf(const std::string& storedName) {
    // Strips exactly the marker's length; a name without the marker is returned as it stands.
    return hasAutoLoginMarker(storedName) ? storedName.substr(std::string_view(kAutoLoginMarker).size()) : storedName;
}

// Counts as home only when the flag's leading integer is 0.
bool DataExHeader::customLibraryIsHome() const { return text::leadingInteger(homeFlag) == 0; }

DataHeader readDataHeader() {
    RecordStore::first();
    DataHeader h;
    h.storedName = RecordStore::read(fieldName(kName));
    h.password = RecordStore::read(fieldName(kPassword));
    for (int k = 0; k < 5; ++k) h.titles[static_cast<std::size_t>(k)] = RecordStore::read(fieldName(kFirstTitle + k));
    return h;
}

bool updateDataHeader(const DataHeader& h) {
    RecordStore::first();
    bool written = RecordStore::write(fieldName(kName), h.storedName);
    // Every write is attempted even after one fails, and the result is true only if all of them
    // succeeded.
    written = RecordStore::write(fieldName(kPassword), h.password) && written;
    for (int k = 0; k < 5; ++k)
        written = RecordStore::write(fieldName(kFirstTitle + k), h.titles[static_cast<std::size_t>(k)]) && written;
    return written;
}

DataExHeader readDataExHeader() {
    RecordStore::first();
    return {RecordStore::read(fieldName(kTag)), RecordStore::read(fieldName(kHomeFlag))};
}

bool updateDataExHeader(const DataExHeader& h) {
    RecordStore::first();
    const bool tag = RecordStore::write(fieldName(kTag), h.tag);
    // Both fields are written before the two results are combined.
    return RecordStore::write(fieldName(kHomeFlag), h.homeFlag) && tag;
}

bool hasAccountFields() {
    const auto fields = RecordStore::fields();
    auto has = [&](const std::string& name) {
        return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.name == name; });
    };
    // Checks only that both field names exist, not what they hold.
    return has(fieldName(kName)) && has(fieldName(kPassword));
}

bool dropAutoLoginMarker() {
    RecordStore::first();
    const std::string stored = RecordStore::read(fieldName(kName));
    // Returns true without writing when there is no marker; otherwise returns the result of
    // rewriting the bare name, so marker plus "ann" becomes "ann".
    return !hasAutoLoginMarker(stored) || RecordStore::write(fieldName(kName), userNameOf(stored));
}

}  // namespace vorda::storage
