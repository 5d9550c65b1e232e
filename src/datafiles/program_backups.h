#pragma once
// The backups of the program's two store files: their condition at the
// start, the restore from a backup, what a crash left for them, and the files
// of earlier accounts put aside. The mechanics (names, keeping, pruning,
// alignment) are backups.h.
#include <optional>
#include <string>

#include "storage/backups.h"
#include "storage/record_store.h"

namespace vorda::datafiles {

// "2026-12-13 03:15:02", as the user is told the time of a backup.
std::string shownTime(const platform::LocalTime& t);

// What a store file of the program is like at the start, before anything
// reads it.
enum class StoreCondition {
    Opens,     // with the access password
    Missing,
    InUse,     // another process holds it
    Damaged,   // there, but truncated, damaged, or not one of ours
    ReadOnly,  // missing, in a folder where it cannot be made
};
StoreCondition storeCondition(const std::string& fileName);
// The condition of a file that did not open for this reason.
StoreCondition conditionOf(storage::OpenFailure failure);
// The newest backup of the file that opens with the access password.
// someUnreadable: whether a backup (or the folder) could not be read just
// now, so that none opening proves nothing yet.
std::optional<storage::Backup> newestUsableBackup(const std::string& fileName, bool* someUnreadable = nullptr);
// Puts the backup in place of the file in one atomic step. A file there is
// first kept aside in the backup folder (".damaged"), never deleted. False,
// with the file as it was and nothing kept aside, when that cannot be done.
bool restoreBackup(const std::string& fileName, const storage::Backup& backup);
// Puts a fresh store, made by create, in place of a file that does not open
// and has no backup that does: the file kept aside first as a restore keeps
// it. The path it was kept under; empty, with the file as it was and nothing
// kept aside, when that cannot be done.
std::string replaceWithFresh(const std::string& fileName, bool (*create)());

// Finishes what a crash left of a commit's work for the backups of one of
// the program's store files.
void finishPendingWork(const std::string& fileName);

// An account's entries are sealed under its data key; a new key (a new
// account, or the first seal of older files) must leave everything of an
// earlier key readable by that key's password. So every store file and
// backup sealed under a key other than keep moves, as it is, into a folder
// of its own:
//   backup\earlier-account-<YYYYMMDD>-<HHMMSS>-<mmm>\dataex.edb, data.edb.<time>.bak, ...
// from where the README tells how to bring that account back by hand. The
// folder's path, empty when nothing had to move; nullopt when a file could
// not be moved (nothing is rewritten either way). moved: the folder, once a
// file went there, even when a later one could not follow.
std::optional<std::string> putAsideOtherKeys(const storage::DataKey& keep, std::string* moved = nullptr);
// The key of a sealed file, by the name it records; empty for a file that
// does not open, is not sealed, or is from before keys had names.
std::string sealingKeyId(const std::string& path);

}  // namespace vorda::datafiles
