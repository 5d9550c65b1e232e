// POSIX file layer. Program paths are GB18030 with '\' separators; they become
// UTF-8 with '/' here (after the conversion, so a trail byte 0x5C stays text).
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>

#include "platform/filesystem.h"
#include "text/gb18030.h"

namespace vorda::platform {

namespace {

// The whole GB18030 path is converted before any separator is touched. Names read back from the
// system go the other way through gbFromUtf8.
std::string nativePath(const std::string& path) {
    std::string p = text::utf8FromGb(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// Gives the directory part of a native path: "a/b" gives "a", "/b" gives "/", and a bare "b" gives
// ".".
std::string parentOf(const std::string& p) {
    auto slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// write may take fewer bytes than asked, so this loops until every byte is written. It retries
// after a signal and fails on any other error.
bool writeFully(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Flushes the directory's entries so that a rename or link made in it survives a power cut. A
// directory that will not open is passed over without a report.
void syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Holds the descriptor for its whole life; on destruction the flock is released and the descriptor
// closed.
class PosixLock : public FileLock {
public:
    explicit PosixLock(int fd) : fd_(fd) {}
    ~PosixLock() override {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }

private:
    int fd_;
};

// Exactly size bytes from offset.
bool readAt(int fd, std::uint64_t offset, std::uint64_t size, std::string& out) {
    out.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        // A signal before any byte is read causes a retry. A zero return means the file ended
        // before size bytes, which counts as failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

class PosixWriter : public FileWriter {
public:
    explicit PosixWriter(int fd) : fd_(fd) {}
    ~PosixWriter() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool writeAt(std::uint64_t offset, std::string_view bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool finish() override {
        // fsync runs first and close runs whatever fsync gave. fd_ becomes -1 so the destructor
        // does not close the descriptor a second time.
        const bool ok = ::fsync(fd_) == 0;
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 && ok;
    }

private:
    int fd_;
};

class PosixFileSystem : public FileSystem {
public:
    bool exists(const std::string& path) override {
        struct stat st;
        if (::stat(nativePath(path).c_str(), &st) == 0) return true;
        // Only these two errors prove that the file is absent (ENOTDIR means some part of the path
        // is a file). EACCES, EIO and the like give true.
        return errno != ENOENT && errno != ENOTDIR;
    }

    bool readAll(const std::string& path, std::string& out) override {
        int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        // open succeeds on a directory, so fstat is needed to reject it. out is cleared on every
        // failure.
        if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            out.clear();
            return false;
        }
        // Straight into out: a buffer read into before is not filled again,
        // and one too small is not copied into its larger successor.
        if (static_cast<std::size_t>(st.st_size) > out.capacity()) out.clear();
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        // Example: a 100-byte file fills out to 100 bytes and done reaches 100. out then grows to
        // 65636, the next read gives 0, and out is cut back to 100.
        for (;;) {
            // A file that grew since reads on past its size.
            if (done == out.size()) out.resize(done + (1 << 16));
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(fd);
                out.clear();
                return false;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        out.resize(done);
        return true;
    }

    std::optional<std::uint64_t> readEnds(const std::string& path, std::size_t head, std::size_t tail,
                                          std::string& first, std::string& last) override {
        int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        struct stat st;
        // pread reads the two ends in place. For a size of 10, head 4 and tail 3, it reads bytes 0
        // to 3 and 7 to 9. A head or tail larger than the size takes the whole file.
        const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) &&
                        readAt(fd, 0, std::min<std::uint64_t>(head, st.st_size), first) &&
                        readAt(fd, st.st_size - std::min<std::uint64_t>(tail, st.st_size),
                               std::min<std::uint64_t>(tail, st.st_size), last);
        ::close(fd);
        if (!ok) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }

    std::unique_ptr<FileWriter> createFile(const std::string& path) override {
        // O_TRUNC empties an existing file; mode 0600 applies only when the file is newly created.
        const int fd = ::open(nativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return nullptr;
        return std::make_unique<PosixWriter>(fd);
    }

    bool writeAll(const std::string& path, std::string_view bytes) override {
        int fd = ::open(nativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        // The descriptor is closed even when writing failed, and a failed close also makes the
        // result false.
        bool ok = writeFully(fd, bytes) && ::fsync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
        return ok;
    }

    ReplaceResult replace(const std::string& from, const std::string& to) override {
        std::string target = nativePath(to);
        // Within one file system, rename replaces the target in a single step. EBUSY and ETXTBSY
        // become InUse, and every other error becomes Failed.
        if (::rename(nativePath(from).c_str(), target.c_str()) != 0)
            return errno == EBUSY || errno == ETXTBSY ? ReplaceResult::InUse : ReplaceResult::Failed;
        // Syncing the parent directory makes the new name durable.
        syncDirectory(parentOf(target));
        return ReplaceResult::Done;
    }

    bool remove(const std::string& path) override { return ::unlink(nativePath(path).c_str()) == 0; }

    // POSIX has no hidden attribute; only the read-only bit maps to the mode.
    bool setAttributes(const std::string& path, std::uint32_t attributes) override {
        std::string p = nativePath(path);
        struct stat st;
        if (::stat(p.c_str(), &st) != 0) return false;
        mode_t mode = st.st_mode & 07777;
        // Read-only clears every write bit; otherwise only the owner's write bit is set. So 0644
        // becomes 0444, and 0444 becomes 0644.
        mode = (attributes & kAttrReadOnly) ? (mode & ~0222u) : (mode | 0200u);
        return ::chmod(p.c_str(), mode) == 0;
    }

    std::optional<std::uint32_t> attributes(const std::string& path) override {
        struct stat st;
        if (::stat(nativePath(path).c_str(), &st) != 0) return std::nullopt;
        // Only the owner's write bit is checked, so a file that can be looked at is reported as
        // either Normal or ReadOnly.
        return (st.st_mode & 0200) ? kAttrNormal : kAttrReadOnly;
    }

    std::optional<LocalTime> lastWriteTime(const std::string& path) override {
        struct stat st{};
        if (::stat(nativePath(path).c_str(), &st) != 0) return std::nullopt;
        tm t{};
        if (!localtime_r(&st.st_mtim.tv_sec, &t)) return std::nullopt;
        // Nanoseconds are truncated to whole milliseconds: 123999999 ns gives 123.
        return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                         static_cast<int>(st.st_mtim.tv_nsec / 1'000'000)};
    }

    bool setLastWriteTime(const std::string& path, const LocalTime& time) override {
        tm t{};
        t.tm_year = time.year - 1900;
        t.tm_mon = time.month - 1;
        t.tm_mday = time.day;
        t.tm_hour = time.hour;
        t.tm_min = time.minute;
        t.tm_sec = time.second;
        // -1 lets mktime decide whether daylight saving applied at that time.
        t.tm_isdst = -1;
        const time_t seconds = mktime(&t);
        if (seconds == static_cast<time_t>(-1)) return false;
        // UTIME_OMIT keeps the access time, so only the modification time is set.
        const timespec times[2] = {{0, UTIME_OMIT}, {seconds, static_cast<long>(time.millisecond) * 1'000'000}};
        return ::utimensat(AT_FDCWD, nativePath(path).c_str(), times, 0) == 0;
    }

    bool hardLink(const std::string& existing, const std::string& link) override {
        return ::link(nativePath(existing).c_str(), nativePath(link).c_str()) == 0;
    }

    bool createDirectory(const std::string& path) override {
        const std::string p = nativePath(path);
        struct stat st{};
        // An existing entry counts as success only when it is a directory; a file with that name
        // gives false.
        return ::mkdir(p.c_str(), 0700) == 0 || (errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }

    void syncDirectory(const std::string& directory) override { vorda::platform::syncDirectory(nativePath(directory)); }

    std::optional<std::vector<std::string>> list(const std::string& directory) override {
        return names(directory, false);
    }

    std::optional<std::vector<std::string>> listFolders(const std::string& directory) override {
        return names(directory, true);
    }

    std::optional<std::vector<std::string>> names(const std::string& directory, bool folders) {
        std::vector<std::string> names;
        DIR* d = ::opendir(nativePath(directory).c_str());
        if (!d) return errno == ENOENT ? std::optional(names) : std::nullopt;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            struct stat st{};
            // stat follows symbolic links, so a link to a file is listed as a file. An entry whose
            // stat fails is left out.
            if (name == "." || name == ".." || ::stat((nativePath(directory) + "/" + name).c_str(), &st) != 0 ||
                !(folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
                continue;
            names.push_back(text::gbFromUtf8(name));
        }
        ::closedir(d);
        return names;
    }

    std::unique_ptr<FileLock> tryLock(const std::string& path) override {
        int fd = ::open(nativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            // These errors mean the lock file cannot be created or opened for writing, and the
            // place is treated as read-only.
            if (errno == EROFS || errno == EACCES || errno == EPERM) return std::make_unique<ReadOnlyLock>();
            return nullptr;
        }
        // LOCK_NB fails at once instead of waiting. flock belongs to the open file description, so
        // a second open within this process is refused as well.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixLock>(fd);
    }
};

}  // namespace

FileSystem& realFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

std::string programDirectory() {
    char buf[PATH_MAX];
    // readlink does not end the name with a zero byte, so its length comes from n. When readlink
    // fails, the program directory becomes ".".
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string(".");
    std::string dir = parentOf(exe);
    // Converts back to the program's form of a path: '\' separators and GB18030.
    std::replace(dir.begin(), dir.end(), '/', '\\');
    return text::gbFromUtf8(dir);
}

LocalTime realLocalTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    // Milliseconds come from the nanosecond part, truncated as in lastWriteTime.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
            static_cast<int>(ts.tv_nsec / 1'000'000)};
}

}  // namespace vorda::platform
