#include "storage/backup_alignment.h"

#include "platform/filesystem.h"
#include "storage/backups.h"
#include "storage/record_store.h"
#include "storage/store_locks.h"

namespace vorda::storage {

void finishAftercare(const Aftercare& care) {
    // The copy first: it is then the newest backup, so that a restore the
    // start offers while the rest is unfinished brings back this file.
    // Unmarked only when all of it is done; else the next start tries again.
    // Tried twice: the key must not wait in one file for the next start
    // because a scanner held the folder for a moment.
    const bool copied = !keepCopy(care.path).empty() || !keepCopy(care.path).empty();
    // A mark of another key's unfinished work stays for that key.
    const std::string marked = pendingKey(care.path);
    if (alignBackups(care) && copied && (marked.empty() || marked == care.keyId)) clearPending(care.path);
}

bool alignBackups(const Aftercare& care) {
    platform::FileSystem& fs = platform::fileSystem();
    bool done = true;
    bool removed = false;
    bool unreadable = false;
    std::vector<Backup> backups = backupsOf(care.path, &unreadable);
    if (unreadable) return false;
    // In the followed folders only those of this key follow, like the rest;
    // the others there are never touched.
    const std::size_t own = backups.size();
    if (care.sealed && !care.followedFolders.empty()) {
        const std::vector<Backup> aside = backupsInFolders(care.path, care.followedFolders);
        backups.insert(backups.end(), aside.begin(), aside.end());
    }
    for (std::size_t i = 0; i < backups.size(); ++i) {
        const Backup& b = backups[i];
        const bool putAside = i >= own;
        {
            auto backup = RecordStore::open(b.path, care.password);
            if (!backup) {
                // Unreadable for now, or not one of ours: tried again next time.
                done = done && putAside;
                continue;
            }
            if (putAside && !backup->entriesSealed()) {
                // Not ours to remove.
            } else if (!backup->entriesSealed()) {
                // An older layout shows its entries to the access password alone.
                backup.reset();
                const bool gone = fs.remove(b.path);
                removed = removed || gone;
                done = done && gone;
            } else if (care.sealed) {
                // Only a backup of the same key follows; one of another key
                // belongs to another account and is never touched.
                const std::string oldId = backup->keySlot(KeySlot::KeyId);
                bool same = !oldId.empty() && oldId == care.keyId;
                if (oldId.empty() && care.dataKey.present()) {
                    // From before keys had names: the key tells by opening it.
                    backup.reset();
                    fs.remove(lockPathOf(b.path));
                    backup = RecordStore::open(b.path, care.password, care.dataKey);
                    same = backup.has_value();
                }
                // It still tells when its content was saved; where that
                // cannot be read now, it is left for next time.
                if (same && !backup->keepWriteTime() && !backup->keepWriteTime()) {
                    same = false;
                    done = false;
                }
                if (same) {
                    for (const KeySlot slot : kKeySlots) backup->setKeySlot(slot, slotBytes(care.slots, slot));
                    if (backup->recordCount() > 0) {
                        backup->first();
                        for (const auto& [field, text] : care.sharedTexts) backup->write(field, text);
                    }
                    done = backup->close() && done;
                }
            }
        }
        fs.remove(lockPathOf(b.path));
    }
    if (removed) fs.syncDirectory(backupFolder(care.path));
    return done;
}

}  // namespace vorda::storage
