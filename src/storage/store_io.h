#pragma once
// Inside the room: reading a store file into an open store, and writing a
// whole new file in one atomic step.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/open_store.h"

namespace vorda::storage {

// What a commit writes.
struct Commit {
    const format::StoreContent& content;
    const std::string& password;
    const std::array<std::uint8_t, format::kSaltSize>& salt;
    std::uint32_t iterations = 0;
    const DataKey* dataKey = nullptr;                    // seals the entries when present
    std::string_view sealedEntries;                      // else these, when not empty
    const std::vector<StoredSlot>* slots = nullptr;  // with sealed entries only
    bool keepBackup = false;  // the replaced file goes to the backup folder
    const platform::LocalTime* writtenAt = nullptr;  // the new file's last write time, when given

    bool sealsEntries() const { return (dataKey && dataKey->present()) || !sealedEntries.empty(); }
};

// Associated data of the sealed entries: the field definitions, so that the
// entries of one file do not open as those of the other.
inline std::string_view fieldBytes(const char* plain, const format::StoreContent& content) {
    return {plain, format::fieldsSize(content)};
}

// Writes content as the whole new file at path: a temp file beside it, flushed,
// then swapped in. The old file is never touched unless the swap succeeds.
// version and mark, when given, receive the new file's once it stands.
bool commitFile(const std::string& path, const Commit& c, std::string* version = nullptr, FileMark* mark = nullptr);

// Decrypts sealed records in place and appends them to out: Whole, or
// NotAuthentic (the bytes wiped, out to be dropped) or Malformed.
enum class RecordsOpened { Whole, NotAuthentic, Malformed };
RecordsOpened openRecords(const crypto::Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce,
                          std::string_view associated, char* records, std::size_t size, const std::uint8_t* tag,
                          format::StoreContent& out);

// Reads, authenticates and parses the file into store: nothing when it
// loaded, else why not.
std::optional<OpenFailure> loadFile(RecordStore::Open& store, const std::optional<std::string>& password);

}  // namespace vorda::storage
