#include "storage/backups.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "storage/record_store.h"
#include "storage/header_records.h"
#include "storage/store_files.h"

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

std::string stamp(const platform::LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d-%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return buf;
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

std::string backupFolder(const std::string& storePath) {
    return split(storePath).first + "\\backup";
}

std::vector<Backup> backupsOf(const std::string& storePath) { return listBackups(storePath).value_or(std::vector<Backup>()); }

std::optional<std::vector<Backup>> listBackups(const std::string& storePath) {
    return listBackupsIn(backupFolder(storePath), split(storePath).second);
}

std::vector<Backup> putAsideBackups(const std::string& storePath) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string folder = backupFolder(storePath);
    std::vector<Backup> found;
    for (const std::string& name : fs.listFolders(folder).value_or(std::vector<std::string>())) {
        if (!name.starts_with(kEarlierAccountPrefix)) continue;
        const auto inside = listBackupsIn(folder + "\\" + name, split(storePath).second);
        if (inside) found.insert(found.end(), inside->begin(), inside->end());
    }
    return found;
}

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
    const std::string base = folder + "\\" + split(storePath).second + "." + stamp(platform::localTime());
    std::string path = base + tail;
    for (int n = 2; fs.exists(path) && n < 100; ++n) path = base + "-" + std::to_string(n) + tail;
    return path;
}

}  // namespace

std::string keepBackup(const std::string& storePath) {
    const std::string path = freeBackupName(storePath, std::string(kBackupSuffix));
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
    std::string bytes;
    if (!fs.readAll(storePath, bytes)) return {};
    // Under a name no listing takes for a backup until it is whole.
    const std::string copy = path + ".tmp";
    if (fs.writeAll(copy, bytes) && fs.replace(copy, path) == platform::ReplaceResult::Done) return path;
    fs.remove(copy);
    return {};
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

bool markPending(const std::string& storePath) {
    platform::FileSystem& fs = platform::fileSystem();
    return fs.createDirectory(backupFolder(storePath)) && fs.writeAll(pendingMarker(storePath), "");
}

bool isPending(const std::string& storePath) { return platform::fileSystem().exists(pendingMarker(storePath)); }

void clearPending(const std::string& storePath) { platform::fileSystem().remove(pendingMarker(storePath)); }

StoreCondition storeCondition(const std::string& fileName) {
    const OpenResult opened = RecordStore::tryOpen(runDirectory() + "\\" + fileName, accessPassword());
    return opened.store ? StoreCondition::Opens : conditionOf(opened.failure);
}

StoreCondition conditionOf(OpenFailure failure) {
    switch (failure) {
        case OpenFailure::Missing:
            return StoreCondition::Missing;
        case OpenFailure::InUse:
            return StoreCondition::InUse;
        case OpenFailure::ReadOnly:
            return StoreCondition::ReadOnly;
        case OpenFailure::Damaged:
        // The access password is the program's own: a file it does not
        // open is not one of ours as it stands.
        case OpenFailure::WrongKey:
            break;
    }
    return StoreCondition::Damaged;
}

std::optional<Backup> newestUsableBackup(const std::string& fileName, bool* someUnreadable) {
    platform::FileSystem& fs = platform::fileSystem();
    bool unreadable = false;
    const auto backups = listBackups(runDirectory() + "\\" + fileName);
    if (!backups) unreadable = true;
    std::optional<Backup> found;
    for (const Backup& b : backups.value_or(std::vector<Backup>())) {
        // Not ours, or only not readable a moment ago? A read tells, and a
        // file that reads is asked again.
        bool opens = RecordStore::wouldOpen(b.path, accessPassword());
        if (!opens) {
            std::string bytes;
            if (!fs.readAll(b.path, bytes)) {
                unreadable = true;
                continue;
            }
            opens = RecordStore::wouldOpen(b.path, accessPassword());
        }
        if (!opens) continue;
        // One without its header record (a data.edb before registration)
        // brings nothing back: a fresh file does as much.
        OpenResult opened = RecordStore::tryOpen(b.path, accessPassword());
        const bool holdsRecords = opened.store && opened.store->recordCount() > 0;
        // Read a moment ago and not now: not known to hold nothing.
        if (!opened.store && opened.failure == OpenFailure::InUse) unreadable = true;
        opened.store.reset();
        fs.remove(b.path + ".lock");
        if (!holdsRecords) continue;
        found = b;
        break;
    }
    if (someUnreadable) *someUnreadable = unreadable;
    return found;
}

namespace {

// A second name for the store file in the backup folder, or where the disk
// has no links a copy: the file itself stays in place until a swap replaces
// it. The name, empty when none could be made.
std::string keepAside(const std::string& path) {
    platform::FileSystem& fs = platform::fileSystem();
    if (!fs.createDirectory(backupFolder(path))) return {};
    const std::string aside =
        backupFolder(path) + "\\" + split(path).second + "." + stamp(platform::localTime()) + ".damaged";
    if (fs.hardLink(path, aside)) return aside;
    std::string bytes;
    if (!fs.readAll(path, bytes)) return {};
    const std::string copy = aside + ".tmp";
    if (fs.writeAll(copy, bytes) && fs.replace(copy, aside) == platform::ReplaceResult::Done) return aside;
    fs.remove(copy);
    return {};
}

}  // namespace

bool restoreBackup(const std::string& fileName, const Backup& backup) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string path = runDirectory() + "\\" + fileName;
    const auto lock = fs.tryLock(path + ".lock");
    if (!lock || lock->readOnly()) return false;
    std::string bytes;
    if (!fs.readAll(backup.path, bytes)) return false;
    const std::string temp = path + ".tmp";
    if (!fs.writeAll(temp, bytes)) {
        fs.remove(temp);
        return false;
    }
    std::string aside;
    if (fs.exists(path)) {
        aside = keepAside(path);
        if (aside.empty()) {
            fs.remove(temp);
            return false;
        }
    }
    if (fs.replace(temp, path) != platform::ReplaceResult::Done) {
        fs.remove(temp);
        // The file never left its place: the second name is not needed.
        if (!aside.empty()) fs.remove(aside);
        return false;
    }
    return true;
}

std::string replaceWithFresh(const std::string& fileName, bool (*create)()) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string path = runDirectory() + "\\" + fileName;
    std::string aside;
    {
        // Held while the file is kept aside: no other instance is to write
        // it meanwhile. The create takes the lock of its own.
        const auto lock = fs.tryLock(path + ".lock");
        if (!lock || lock->readOnly()) return {};
        aside = keepAside(path);
    }
    if (aside.empty()) return {};
    if (!create()) {
        fs.remove(aside);
        return {};
    }
    return aside;
}

std::string shownTime(const platform::LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

void finishPendingWork(const std::string& fileName) {
    if (!isPending(runDirectory() + "\\" + fileName)) return;
    if (auto store = openStore(fileName, DataKey())) store->finishPendingWork();
}

namespace {

// Sealed, and under which key: nullopt for a file that does not open or
// keeps its entries under the access password alone. unreadable: it could
// not be looked at just now.
std::optional<std::string> sealedUnder(const std::string& path, bool* unreadable = nullptr) {
    OpenResult opened = RecordStore::tryOpen(path, accessPassword());
    if (unreadable) *unreadable = !opened.store && opened.failure == OpenFailure::InUse;
    if (!opened.store || !opened.store->entriesSealed()) return std::nullopt;
    return opened.store->keySlot(KeySlot::KeyId);
}

}  // namespace

std::string sealingKeyId(const std::string& path) {
    const auto id = sealedUnder(path);
    platform::fileSystem().remove(path + ".lock");
    return id.value_or(std::string());
}

std::optional<std::string> putAsideOtherKeys(const DataKey& keep) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string keepId = keep.id();
    // A file from before keys had names is of this key when the key opens it.
    auto ofKeep = [&](const std::string& p, const std::string& id) {
        if (!id.empty() || !keep.present()) return id == keepId && !id.empty();
        const bool opens = RecordStore::open(p, accessPassword(), keep).has_value();
        fs.remove(p + ".lock");
        return opens;
    };
    std::vector<std::string> moving;
    // data.edb itself is the one about to take the key (no account, or
    // the older layout); everything else sealed is looked at, and a file
    // that cannot be looked at now stops it all: it may be an account's.
    for (const char* file : {kDataFile, kDataExFile}) {
        const std::string path = runDirectory() + "\\" + file;
        const auto backups = listBackups(path);
        if (!backups) return std::nullopt;
        std::vector<std::string> candidates;
        if (file != std::string(kDataFile)) candidates.push_back(path);
        for (const Backup& b : *backups) candidates.push_back(b.path);
        for (const std::string& p : candidates) {
            bool unreadable = false;
            const auto id = sealedUnder(p, &unreadable);
            if (p != path) fs.remove(p + ".lock");
            if (unreadable) return std::nullopt;
            if (id && !ofKeep(p, *id)) moving.push_back(p);
        }
    }
    if (moving.empty()) return std::string();
    const std::string backups = backupFolder(runDirectory() + "\\" + kDataFile);
    const std::string folder = backups + "\\" + kEarlierAccountPrefix + stamp(platform::localTime());
    if (!fs.createDirectory(backups) || !fs.createDirectory(folder)) return std::nullopt;
    for (const std::string& p : moving)
        if (fs.replace(p, folder + "\\" + split(p).second) != platform::ReplaceResult::Done) return std::nullopt;
    return folder;
}

}  // namespace vorda::storage
