#include "storage/backups.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/filesystem.h"
#include "platform/whole_file.h"

namespace vorda::storage {

namespace {

constexpr std::string_view kBackupSuffix = ".bak";
constexpr std::string_view kCopySuffix = ".bak.tmp";

// The directory and the name of a path; '\' is never the trail byte of a
// character in the names the program gives its files.
std::pair<std::string, std::string> split(const std::string& path) {
    const std::size_t at = path.find_last_of('\\');
    if (at == std::string::npos) return {".", path};
    return {path.substr(0, at), path.substr(at + 1)};
}

bool digits(std::string_view s, std::size_t from, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// The time in "YYYYMMDD-HHMMSS-mmm", nothing for anything else.
std::optional<platform::LocalTime> parseStamp(std::string_view s) {
    platform::LocalTime t;
    if (s.size() != 19 || s[8] != '-' || s[15] != '-') return std::nullopt;
    if (!digits(s, 0, 4, t.year) || !digits(s, 4, 2, t.month) || !digits(s, 6, 2, t.day) ||
        !digits(s, 9, 2, t.hour) || !digits(s, 11, 2, t.minute) || !digits(s, 13, 2, t.second) ||
        !digits(s, 16, 3, t.millisecond))
        return std::nullopt;
    return t;
}

// Backups of one millisecond (two commits then) in a fixed order by name.
bool newestFirst(const Backup& a, const Backup& b) {
    return a.time != b.time ? a.time > b.time : a.path > b.path;
}

}  // namespace

platform::LocalTime savedTime(const Backup& b) {
    // Asked twice: a scanner may hold the file a moment, and the name's time
    // (when it was replaced) is later than what it holds.
    platform::FileSystem& fs = platform::fileSystem();
    if (auto t = fs.lastWriteTime(b.path)) return *t;
    return fs.lastWriteTime(b.path).value_or(b.time);
}

std::string backupStamp(const platform::LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d-%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return buf;
}

std::string fileNameOf(const std::string& path) {
    return split(path).second;
}

std::string backupFolder(const std::string& storePath) {
    return split(storePath).first + "\\backup";
}

namespace {

// The backups of fileName in folder, newest first; nullopt when it cannot be read.
std::optional<std::vector<Backup>> listBackupsIn(const std::string& folder, const std::string& fileName) {
    const std::string prefix = fileName + ".";
    const auto names = platform::fileSystem().list(folder);
    if (!names) return std::nullopt;
    std::vector<Backup> found;
    for (const std::string& name : *names) {
        if (!name.starts_with(prefix) || !name.ends_with(kBackupSuffix)) continue;
        const std::string_view middle =
            std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - kBackupSuffix.size());
        // A copy of a second commit in the same millisecond carries "-2" and so on.
        const auto t = parseStamp(middle.substr(0, std::min<std::size_t>(middle.size(), 19)));
        if (!t) continue;
        found.push_back({folder + "\\" + name, *t});
    }
    std::sort(found.begin(), found.end(), newestFirst);
    return found;
}

}  // namespace

std::vector<Backup> backupsOf(const std::string& storePath, bool* unreadable) {
    auto found = listBackupsIn(backupFolder(storePath), split(storePath).second);
    if (unreadable) *unreadable = !found;
    return found.value_or(std::vector<Backup>());
}

std::vector<Backup> backupsInFolders(const std::string& storePath, const std::string& folderPrefix) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string folder = backupFolder(storePath);
    std::vector<Backup> found;
    for (const std::string& name : fs.listFolders(folder).value_or(std::vector<std::string>())) {
        if (!name.starts_with(folderPrefix)) continue;
        const auto inside = listBackupsIn(folder + "\\" + name, split(storePath).second);
        if (inside) found.insert(found.end(), inside->begin(), inside->end());
    }
    return found;
}

std::vector<Backup> backupsToPrune(std::vector<Backup> backups) {
    std::sort(backups.begin(), backups.end(), newestFirst);
    std::vector<Backup> prune;
    std::set<std::tuple<int, int, int>> days;
    for (std::size_t i = 0; i < backups.size(); ++i) {
        const platform::LocalTime& t = backups[i].time;
        // Newest first: the first backup of a day is that day's newest.
        const bool newestOfItsDay =
            days.insert({t.year, t.month, t.day}).second && days.size() <= static_cast<std::size_t>(kKeptDays);
        if (i < static_cast<std::size_t>(kKeptVersions) || newestOfItsDay) continue;
        prune.push_back(backups[i]);
    }
    return prune;
}

namespace {

// A backup name for the file at storePath at this time, not yet taken, in a
// backup folder that is there: <file>.<stamp>[-n]<tail>. Empty when there is
// no file or no folder.
std::string freeBackupName(const std::string& storePath, const std::string& tail) {
    platform::FileSystem& fs = platform::fileSystem();
    if (!fs.exists(storePath)) return {};
    const std::string folder = backupFolder(storePath);
    if (!fs.createDirectory(folder)) return {};
    const std::string base = folder + "\\" + split(storePath).second + "." + backupStamp(platform::localTime());
    std::string path = base + tail;
    for (int n = 2; fs.exists(path) && n < 100; ++n) path = base + "-" + std::to_string(n) + tail;
    return path;
}

}  // namespace

std::string keepBackup(const std::string& storePath) { return keepSecondName(storePath, std::string(kBackupSuffix)); }

std::string keepSecondName(const std::string& storePath, const std::string& tail) {
    const std::string path = freeBackupName(storePath, tail);
    if (path.empty()) return {};
    platform::FileSystem& fs = platform::fileSystem();
    if (fs.hardLink(storePath, path)) {
        // A link is only a name: without this a power cut may take it back.
        fs.syncDirectory(backupFolder(storePath));
        return path;
    }
    return copyAs(storePath, path);
}

std::string keepCopy(const std::string& storePath) {
    // Named apart from the backup the same commit keeps of the file it
    // replaced, which may bear the same millisecond, and after it: of two
    // backups of one time, the copy is the newer.
    const std::string path = freeBackupName(storePath, ".copy" + std::string(kBackupSuffix));
    return path.empty() ? std::string() : copyAs(storePath, path);
}

std::string copyAs(const std::string& storePath, const std::string& path) {
    platform::FileSystem& fs = platform::fileSystem();
    // A copy tells when its content was saved as a second name does; tried
    // twice, as a scanner may hold the file for a moment. A copy that would
    // bear the wrong time is still kept: it may hold the only way back.
    std::optional<platform::LocalTime> saved = fs.lastWriteTime(storePath);
    if (!saved) saved = fs.lastWriteTime(storePath);
    std::string bytes;
    if (!fs.readAll(storePath, bytes)) return {};
    // Under a name no listing takes for a backup until it is whole.
    const auto write = [&](const std::string& copy) {
        if (!fs.writeAll(copy, bytes)) return false;
        if (saved && !fs.setLastWriteTime(copy, *saved)) fs.setLastWriteTime(copy, *saved);
        return true;
    };
    return platform::writeThenReplace(fs, path, write) ? path : std::string();
}

void pruneBackups(const std::string& storePath) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string folder = backupFolder(storePath);
    const std::string prefix = split(storePath).second + ".";
    bool removed = false;
    for (const Backup& b : backupsToPrune(backupsOf(storePath))) removed = fs.remove(b.path) || removed;
    for (const std::string& name : fs.list(folder).value_or(std::vector<std::string>()))
        if (name.starts_with(prefix) && name.ends_with(kCopySuffix)) fs.remove(folder + "\\" + name);
    // A pruned backup that came back after a power cut would have missed
    // the alignment that follows.
    if (removed) fs.syncDirectory(folder);
}

std::string pendingMarker(const std::string& storePath) {
    return backupFolder(storePath) + "\\" + split(storePath).second + ".pending";
}

bool markPending(const std::string& storePath, const std::string& keyId) {
    platform::FileSystem& fs = platform::fileSystem();
    if (!fs.createDirectory(backupFolder(storePath)) || !fs.writeAll(pendingMarker(storePath), keyId)) return false;
    // A new name: without this a power cut after the commit may take the
    // mark back, and the work with it.
    fs.syncDirectory(backupFolder(storePath));
    return true;
}

std::string pendingKey(const std::string& storePath) {
    std::string keyId;
    if (!platform::fileSystem().readAll(pendingMarker(storePath), keyId)) return {};
    return keyId;
}

bool isPending(const std::string& storePath) { return platform::fileSystem().exists(pendingMarker(storePath)); }

void clearPending(const std::string& storePath) { platform::fileSystem().remove(pendingMarker(storePath)); }

}  // namespace vorda::storage
