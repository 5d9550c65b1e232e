#include "datafiles/program_backups.h"

#include <cstdio>

#include "datafiles/header_records.h"
#include "platform/whole_file.h"
#include "storage/record_store.h"
#include "storage/store_locks.h"
#include "datafiles/store_files.h"

namespace vorda::datafiles {

using namespace storage;  // the generic store this room stands on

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
    const std::vector<Backup> backups = backupsOf(runDirectory() + "\\" + fileName, &unreadable);
    std::optional<Backup> found;
    for (const Backup& b : backups) {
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
        fs.remove(lockPathOf(b.path));
        if (!holdsRecords) continue;
        found = b;
        break;
    }
    if (someUnreadable) *someUnreadable = unreadable;
    return found;
}

bool restoreBackup(const std::string& fileName, const Backup& backup) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string path = runDirectory() + "\\" + fileName;
    const auto lock = fs.tryLock(lockPathOf(path));
    if (!lock || lock->readOnly()) return false;
    std::string bytes;
    if (!fs.readAll(backup.path, bytes)) return false;
    // The file back as it was saved then, so that a backup of it names that time.
    const std::optional<platform::LocalTime> saved = fs.lastWriteTime(backup.path);
    const auto write = [&](const std::string& temp) {
        return fs.writeAll(temp, bytes) && (!saved || fs.setLastWriteTime(temp, *saved));
    };
    std::string aside;
    const auto keepDamaged = [&] {
        if (!fs.exists(path)) return true;
        aside = keepSecondName(path, ".damaged");
        return !aside.empty();
    };
    if (platform::writeThenReplace(fs, path, write, keepDamaged)) return true;
    // The file never left its place: the second name is not needed.
    if (!aside.empty()) fs.remove(aside);
    return false;
}

std::string replaceWithFresh(const std::string& fileName, bool (*create)()) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string path = runDirectory() + "\\" + fileName;
    std::string aside;
    {
        // Held while the file is kept aside: no other instance is to write
        // it meanwhile. The create takes the lock of its own.
        const auto lock = fs.tryLock(lockPathOf(path));
        if (!lock || lock->readOnly()) return {};
        aside = keepSecondName(path, ".damaged");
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
    platform::fileSystem().remove(lockPathOf(path));
    return id.value_or(std::string());
}

std::optional<std::string> putAsideOtherKeys(const DataKey& keep, std::string* moved) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string keepId = keep.id();
    // A file from before keys had names is of this key when the key opens it.
    auto ofKeep = [&](const std::string& p, const std::string& id) {
        if (!id.empty() || !keep.present()) return id == keepId && !id.empty();
        const bool opens = RecordStore::open(p, accessPassword(), keep).has_value();
        fs.remove(lockPathOf(p));
        return opens;
    };
    std::vector<std::string> moving;
    // data.edb itself is the one about to take the key (no account, or
    // the older layout); everything else sealed is looked at, and a file
    // that cannot be looked at now stops it all: it may be an account's.
    for (const char* file : {kDataFile, kDataExFile}) {
        const std::string path = runDirectory() + "\\" + file;
        bool unreadable = false;
        const std::vector<Backup> backups = backupsOf(path, &unreadable);
        if (unreadable) return std::nullopt;
        std::vector<std::string> candidates;
        if (file != std::string(kDataFile)) candidates.push_back(path);
        for (const Backup& b : backups) candidates.push_back(b.path);
        for (const std::string& p : candidates) {
            bool unreadable = false;
            const auto id = sealedUnder(p, &unreadable);
            if (p != path) fs.remove(lockPathOf(p));
            if (unreadable) return std::nullopt;
            if (id && !ofKeep(p, *id)) moving.push_back(p);
        }
    }
    if (moving.empty()) return std::string();
    const std::string backups = backupFolder(runDirectory() + "\\" + kDataFile);
    const std::string folder = backups + "\\" + kEarlierAccountPrefix + backupStamp(platform::localTime());
    if (!fs.createDirectory(backups) || !fs.createDirectory(folder)) return std::nullopt;
    for (const std::string& p : moving) {
        if (fs.replace(p, folder + "\\" + fileNameOf(p)) != platform::ReplaceResult::Done) return std::nullopt;
        if (moved) *moved = folder;
    }
    return folder;
}

}  // namespace vorda::datafiles
