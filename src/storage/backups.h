#pragma once
// Earlier versions of the store files, kept in the folder "backup" beside
// them. Each commit of a store that keeps backups first gives the file it is
// about to replace a second name there (a hard link, or else one copy made
// under a temporary name and renamed), so the store file is never missing and
// a backup is never half written. A backup is the file as it was, sealed as
// it was: it opens only as its store would.
//
//   backup\<file>.<YYYYMMDD>-<HHMMSS>-<mmm>.bak   by the local time it was replaced
//     (what it holds was saved earlier: its last write time, savedTime)
//   backup\<file>.<YYYYMMDD>-<HHMMSS>-<mmm>.copy.bak   a copy kept as the file was then
//   backup\<file>.<YYYYMMDD>-<HHMMSS>-<mmm>.damaged   a file moved aside by a restore
//
// Kept: the 5 newest backups of each file, and the newest of each of the last
// 7 days on which the file changed; older ones are removed after each commit.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/filesystem.h"

namespace vorda::storage {

inline constexpr int kKeptVersions = 5;
inline constexpr int kKeptDays = 7;

struct Backup {
    std::string path;
    platform::LocalTime time;
};

// When the content of a backup was saved: its file's last write time, which
// a second name, a copy and a rewrite that aligns it all keep; the time in
// its name where that cannot be read.
platform::LocalTime savedTime(const Backup& b);
// "YYYYMMDD-HHMMSS-mmm", as backup names bear the time.
std::string backupStamp(const platform::LocalTime& t);
// The name of the file at path, without its folder.
std::string fileNameOf(const std::string& path);
// The backup folder of the store at storePath.
std::string backupFolder(const std::string& storePath);
// The backups of the store at storePath, newest first; none, and unreadable
// set, when the backup folder is there but cannot be read.
std::vector<Backup> backupsOf(const std::string& storePath, bool* unreadable = nullptr);
// Backups of the store's file in those folders inside its backup folder
// whose names begin with folderPrefix.
std::vector<Backup> backupsInFolders(const std::string& storePath, const std::string& folderPrefix);
// Of these backups (any order), the ones the rule above does not keep.
std::vector<Backup> backupsToPrune(std::vector<Backup> backups);

// Keeps the file at storePath as a backup; the backup's path, or empty when
// there is no file or it could not be kept.
std::string keepBackup(const std::string& storePath);
// The same, under a name that ends in tail rather than ".bak".
std::string keepSecondName(const std::string& storePath, const std::string& tail);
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
// The mark names the key the work is for (keyId; empty for none), so that
// a file of another key put in place meanwhile does not take the work as
// its own.
bool markPending(const std::string& storePath, const std::string& keyId = {});
// The key a mark names; empty when it names none or there is no mark.
std::string pendingKey(const std::string& storePath);
bool isPending(const std::string& storePath);
void clearPending(const std::string& storePath);

}  // namespace vorda::storage
