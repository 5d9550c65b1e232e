#pragma once
// A FileSystem in memory: files are path -> bytes + attributes, locks are a set
// of held paths. Paths are taken as given (no case folding). A read-only file
// refuses writeAll, remove and being replaced, as on Windows. In a read-only
// folder (setReadOnlyFolder) every change fails and tryLock gives a
// ReadOnlyLock.
//
// What a power cut keeps follows what the real file layers flush: the bytes
// writeAll gives a name that was already durable, and a replace together with
// every other name in its folder (the directory is synced). A new name (a
// file writeAll creates, a link), a remove, an attribute change or a new last
// write time alone stays in the cache until its folder is synced, and
// powerCut() forgets it.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/filesystem.h"

namespace vorda::testing {

class MemoryFileSystem : public platform::FileSystem {
public:
    MemoryFileSystem();

    bool exists(const std::string& path) override;
    bool readAll(const std::string& path, std::string& out) override;
    bool writeAll(const std::string& path, std::string_view bytes) override;
    platform::ReplaceResult replace(const std::string& from, const std::string& to) override;
    bool remove(const std::string& path) override;
    bool setAttributes(const std::string& path, std::uint32_t attributes) override;
    std::optional<std::uint32_t> attributes(const std::string& path) override;
    std::unique_ptr<platform::FileLock> tryLock(const std::string& path) override;
    // Files are never changed in place, so a link is a copy here.
    bool hardLink(const std::string& existing, const std::string& link) override;
    bool createDirectory(const std::string& path) override;
    std::optional<std::vector<std::string>> list(const std::string& directory) override;
    std::optional<std::vector<std::string>> listFolders(const std::string& directory) override;
    void syncDirectory(const std::string& directory) override;
    // A write takes the time of platform::localTime(), so a test's clock.
    std::optional<platform::LocalTime> lastWriteTime(const std::string& path) override;
    bool setLastWriteTime(const std::string& path, const platform::LocalTime& time) override;
    // A file system without hard links, as FAT on a USB stick.
    void setHardLinks(bool supported) { hardLinks_ = supported; }

    // Nothing under folder (its files and those of its subfolders) can be
    // changed, as on a read-only medium; put() still works.
    void setReadOnlyFolder(const std::string& folder, bool readOnly = true);

    // The disk as a power cut leaves it: only what reached it durably stays,
    // and nobody holds a lock.
    void powerCut();
    // The whole disk, durable part included, to go back to later.
    struct Snapshot;
    std::shared_ptr<const Snapshot> snapshot() const;
    void restore(const Snapshot& s);

    // Direct access for tests, bypassing attributes.
    void put(const std::string& path, std::string bytes);
    std::optional<std::string> get(const std::string& path) const;
    std::vector<std::string> paths() const;
    bool isLocked(const std::string& path) const;

private:
    struct File {
        std::string bytes;
        std::uint32_t attributes = platform::kAttrArchive;
        platform::LocalTime written;
    };
    std::map<std::string, File> files_;
    std::map<std::string, File> durable_;  // what is on the platter
    void syncFolderOf(const std::string& path);
    // Shared with the locks handed out, so a lock may outlive the file system.
    std::shared_ptr<std::set<std::string>> locks_;
    std::set<std::string> readOnlyFolders_;
    std::set<std::string> directories_;
    bool hardLinks_ = true;
    bool readOnly(const std::string& path) const;
};

struct MemoryFileSystem::Snapshot {
    std::map<std::string, File> files, durable;
    std::set<std::string> directories;
};

}  // namespace vorda::testing
