#pragma once
// What the backups of a store follow after a commit that changed what opens
// its entries: the data the store hands to the work of backup_alignment.h.
#include <string>
#include <utility>
#include <vector>

#include "storage/data_key.h"
#include "storage/schema.h"

namespace vorda::storage {

// The store as committed, after a commit that changed what opens its entries
// (its key slots, or its first sealing).
struct Aftercare {
    std::string path;      // the store file
    std::string password;  // the access password it opens with
    DataKey dataKey;       // when the store was opened with it
    bool sealed = false;   // its entries are sealed
    std::string keyId;     // of the key that seals them
    // Folders inside the backup folder, by the start of their names, whose
    // backups of the same key follow too (those of another key never do).
    std::string followedFolders;
    std::vector<StoredSlot> slots;
    // Fields of the header record that go with the slots, and their texts.
    std::vector<std::pair<std::string, std::string>> sharedTexts;
};
// The work a store leaves for its backups after such a commit, handed to it
// by whoever opens it with backups (RecordStore::keepBackups).
using AftercareWork = void (*)(const Aftercare&);

}  // namespace vorda::storage
