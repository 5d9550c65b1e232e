#pragma once
// Earlier versions of the store files, kept in the folder "backup" beside
// them. Each commit of a store that keeps backups first gives the file it is
// about to replace a second name there (a hard link, or else one copy made
// under a temporary name and renamed), so the store file is never missing and
// a backup is never half written. A backup is the file as it was, sealed as
// it was: it opens only as its store would.
//
//   backup\<file>.<YYYYMMDD>-<HHMMSS>-<mmm>.bak   by the local time it was replaced
//   backup\<file>.<YYYYMMDD>-<HHMMSS>-<mmm>.copy.bak   a copy kept as the file was then
//   backup\<file>.<YYYYMMDD>-<HHMMSS>-<mmm>.damaged   a file moved aside by a restore
//
// Kept: the 5 newest backups of each file, and the newest of each of the last
// 7 days on which the file changed; older ones are removed after each commit.
#include <optional>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "storage/data_key.h"
#include "storage/record_store.h"

namespace vorda::storage {

inline constexpr int kKeptVersions = 5;
inline constexpr int kKeptDays = 7;

struct Backup {
    std::string path;
    platform::LocalTime time;
};

// The backup folder of the store at storePath.
std::string backupFolder(const std::string& storePath);
// The backups of the store at storePath, newest first.
std::vector<Backup> backupsOf(const std::string& storePath);
// The same, or nothing when the backup folder cannot be read.
std::optional<std::vector<Backup>> listBackups(const std::string& storePath);
// The backups of fileName in folder, newest first; nullopt when it cannot be read.
std::optional<std::vector<Backup>> listBackupsIn(const std::string& folder, const std::string& fileName);
// Backups of the store's file in the folders of earlier accounts (below):
// one of the current key is there when a crash cut the putting aside short
// and a restore then brought that account back.
inline constexpr const char* kEarlierAccountPrefix = "earlier-account-";
std::vector<Backup> putAsideBackups(const std::string& storePath);
// Of these backups (any order), the ones the rule above does not keep.
std::vector<Backup> backupsToPrune(std::vector<Backup> backups);

// Keeps the file at storePath as a backup; the backup's path, or empty when
// there is no file or it could not be kept.
std::string keepBackup(const std::string& storePath);
// Keeps a real copy (never a second name) of the file at storePath as a
// backup: the file as it is now, so that what opens its entries is kept in
// two places whatever becomes of the file. The copy's path, or empty.
std::string keepCopy(const std::string& storePath);
// Writes the file at storePath as a backup at path: a copy under a
// temporary name, then renamed. The path, or empty.
std::string copyAs(const std::string& storePath, const std::string& path);
// Removes what the rule does not keep, and copies a crash left unfinished.
void pruneBackups(const std::string& storePath);

// Work a commit leaves for the backups (aligning them, the copy above) is
// marked before the commit and unmarked when done: a crash in between
// leaves the mark, and the next start finishes the work.
//   backup\<file>.pending
bool markPending(const std::string& storePath);
bool isPending(const std::string& storePath);
void clearPending(const std::string& storePath);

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
StoreCondition conditionOf(OpenFailure failure);
// The newest backup of the file that opens with the access password.
// someUnreadable: whether a backup (or the folder) could not be read just
// now, so that none opening proves nothing yet.
std::optional<Backup> newestUsableBackup(const std::string& fileName, bool* someUnreadable = nullptr);
// Puts the backup in place of the file in one atomic step. A file there is
// first kept aside in the backup folder (".damaged"), never deleted. False,
// with the file as it was and nothing kept aside, when that cannot be done.
bool restoreBackup(const std::string& fileName, const Backup& backup);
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
// not be moved (nothing is rewritten either way).
std::optional<std::string> putAsideOtherKeys(const DataKey& keep);
// The key of a sealed file, by the name it records; empty for a file that
// does not open, is not sealed, or is from before keys had names.
std::string sealingKeyId(const std::string& path);

}  // namespace vorda::storage
