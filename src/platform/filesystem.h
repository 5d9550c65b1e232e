#pragma once
// The narrow file layer everything on disk goes through. Tests swap in a memory
// or fault-injecting implementation with setFileSystem().
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorda::platform {

// Held while alive; the lock is released on destruction. Where the lock file
// cannot be created or opened for writing because the folder or medium is
// read-only, the lock holds nothing and says readOnly: no change can be
// written there, so the files may still be read but never replaced.
class FileLock {
public:
    virtual ~FileLock() = default;
    virtual bool readOnly() const { return false; }
};

// What tryLock gives where nothing can be written.
class ReadOnlyLock : public FileLock {
public:
    bool readOnly() const override { return true; }
};

// What replace did. InUse: another process has one of the files open (a
// sharing violation on Windows), which passes once it lets go.
enum class ReplaceResult { Done, InUse, Failed };

// File attribute bits with their Windows values.
enum : std::uint32_t {
    kAttrReadOnly = 0x1,
    kAttrHidden = 0x2,
    kAttrSystem = 0x4,
    kAttrArchive = 0x20,
    kAttrNormal = 0x80,
};

// A file being written, its bytes placed at any offset. Nothing is durable
// before finish(); a writer dropped unfinished leaves a file of no use.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // Safe from another thread than the one that made the writer, one at a time.
    virtual bool writeAt(std::uint64_t offset, std::string_view bytes) = 0;
    // Flushes the bytes to the disk and closes the file.
    virtual bool finish() = 0;
};

// The local date and time, as the user's clock shows it.
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    auto operator<=>(const LocalTime&) const = default;
};

// Paths are GB18030 text as the program builds them, with '\' as the separator.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // False only when the file is surely not there. When the system cannot
    // tell (no access, a device error), true: callers create what is missing,
    // and a file that is there must never be taken for missing and replaced.
    virtual bool exists(const std::string& path) = 0;
    // All bytes of the file; false when it is missing or cannot be read.
    virtual bool readAll(const std::string& path, std::string& out) = 0;
    // The file's size, with its first `head` and its last `tail` bytes (fewer
    // when it is shorter), without reading what lies between; nothing when it
    // is missing or cannot be read.
    virtual std::optional<std::uint64_t> readEnds(const std::string& path, std::size_t head, std::size_t tail,
                                                  std::string& first, std::string& last);
    // Creates or empties the file, writes the bytes and flushes them to the disk.
    virtual bool writeAll(const std::string& path, std::string_view bytes) = 0;
    // Creates or empties the file for a writer; nullptr when it cannot. The
    // default gathers the bytes and hands them to writeAll at finish().
    virtual std::unique_ptr<FileWriter> createFile(const std::string& path);
    // Puts `from` in the place of `to` in one atomic, durable step.
    virtual ReplaceResult replace(const std::string& from, const std::string& to) = 0;
    virtual bool remove(const std::string& path) = 0;
    virtual bool setAttributes(const std::string& path, std::uint32_t attributes) = 0;
    virtual std::optional<std::uint32_t> attributes(const std::string& path) = 0;
    // An exclusive lock on a lock file (created when missing) between processes
    // and within this one; nullptr when somebody else holds it (or it cannot
    // be had for another reason); a ReadOnlyLock in a read-only folder.
    virtual std::unique_ptr<FileLock> tryLock(const std::string& path) = 0;

    // A second name for an existing file (a hard link). False where the file
    // system has none, or on any failure: callers copy instead.
    virtual bool hardLink(const std::string&, const std::string&) { return false; }
    // True when the directory is there afterwards.
    virtual bool createDirectory(const std::string&) { return false; }
    // The names of the files directly in a directory; empty when it is
    // missing, nothing when it cannot be read (a missing backup is no reason
    // to wait, an unreadable folder is).
    virtual std::optional<std::vector<std::string>> list(const std::string&) { return std::vector<std::string>(); }
    // The names of the folders directly in a directory, as list.
    virtual std::optional<std::vector<std::string>> listFolders(const std::string&) {
        return std::vector<std::string>();
    }
    // Makes the names in a directory durable: links made and files removed
    // there survive a power cut once this returns (replace does it by itself).
    virtual void syncDirectory(const std::string&) {}
    // When the file's bytes were last written, by the local clock; nothing
    // when it is missing or cannot be looked at. A rename and a second name
    // keep it; writeAll and createFile set it to the time they write.
    virtual std::optional<LocalTime> lastWriteTime(const std::string&) { return std::nullopt; }
    // Sets it: a copy that stands for a file takes the time of the file.
    virtual bool setLastWriteTime(const std::string&, const LocalTime&) { return false; }
};

// The file system in use: the real one unless a test installed another.
FileSystem& fileSystem();
// Installs fs (not owned); nullptr restores the real one.
void setFileSystem(FileSystem* fs);
// The real file system of this platform.
FileSystem& realFileSystem();

// The directory holding the program file, GB18030, without a trailing separator.
std::string programDirectory();

LocalTime localTime();
LocalTime realLocalTime();
// Tests script the clock; an empty function restores the real one.
void setLocalTimeSource(LocalTime (*source)());

}  // namespace vorda::platform
