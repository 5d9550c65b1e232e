// Win32 file layer: wide-character APIs on paths converted from GB18030.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/filesystem.h"
#include "text/gb18030.h"

namespace vorda::platform {

namespace {

// Converts the GB18030 path to UTF-16 and copies each code unit into a wchar_t, which is 16 bits
// on Windows, so the units carry over unchanged.
std::wstring widePath(const std::string& path) {
    std::u16string u = text::utf16FromGb(path);
    return std::wstring(u.begin(), u.end());
}

// Owns a handle that tryLock has locked. Destruction releases the one-byte lock at offset 0 and
// then closes the handle, so the lock lasts as long as this object.
class Win32Lock : public FileLock {
public:
    explicit Win32Lock(HANDLE h) : h_(h) {}
    ~Win32Lock() override {
        OVERLAPPED ov{};
        UnlockFileEx(h_, 0, 1, 0, &ov);
        CloseHandle(h_);
    }

private:
    HANDLE h_;
};

// Exactly size bytes from offset.
bool readAt(HANDLE h, std::uint64_t offset, std::uint64_t size, std::string& out) {
    // Each read gives its position through OVERLAPPED on a handle opened without overlapped I/O.
    // The file pointer is therefore not relied on, and each pass asks for at most 1 GiB so the
    // count fits a DWORD.
    out.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < out.size()) {
        OVERLAPPED at{};
        // The 64-bit position is split into halves: position 0x100000010 gives Offset 0x10 and
        // OffsetHigh 1.
        at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        const std::size_t want = std::min<std::size_t>(out.size() - done, 1u << 30);
        DWORD got = 0;
        // A read that returns zero bytes before size is reached means the file ended early, for
        // example because it shrank after its size was taken, and that counts as failure.
        if (!ReadFile(h, out.data() + done, static_cast<DWORD>(want), &got, &at) || got == 0) return false;
        done += got;
    }
    return true;
}

// Creates or empties the file for writing.
HANDLE createForWriting(const std::string& path) {
    // No share flags are given, so no other handle can open the file while this one is open.
    // CREATE_ALWAYS empties an existing file or makes a new one.
    HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    // A hidden or system file refuses CREATE_ALWAYS with plain attributes.
    if (h == INVALID_HANDLE_VALUE)
        h = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    return h;
}

// Writes at explicit offsets through a handle from createForWriting. finish flushes and closes the
// handle and leaves h_ invalid, so the destructor does not close it again. Without finish, the
// destructor closes the handle with no flush.
class Win32Writer : public FileWriter {
public:
    explicit Win32Writer(HANDLE h) : h_(h) {}
    ~Win32Writer() override {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    bool writeAt(std::uint64_t offset, std::string_view bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFFu);
            at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
            const std::size_t want = std::min<std::size_t>(bytes.size() - done, 1u << 30);
            DWORD written = 0;
            // A write of zero bytes is treated as failure so the loop cannot spin. A partial write
            // advances done and the rest is written on the next pass.
            if (!WriteFile(h_, bytes.data() + done, static_cast<DWORD>(want), &written, &at) || written == 0)
                return false;
            done += written;
        }
        return true;
    }
    bool finish() override {
        // The flush result is kept apart so the handle is closed even when the flush fails. Either
        // failure makes finish return false.
        const bool ok = FlushFileBuffers(h_) != 0;
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) && ok;
    }

private:
    HANDLE h_;
};

class Win32FileSystem : public FileSystem {
public:
    // Any error other than file-not-found or path-not-found, such as access denied, counts as
    // present. The answer is false only when the name is known to be absent.
    bool exists(const std::string& path) override {
        if (GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        const DWORD error = GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }

    bool readAll(const std::string& path, std::string& out) override {
        // Sharing read and write lets a file that another program holds open for writing still be
        // read.
        HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            out.clear();
            return false;
        }
        // Straight into out: a buffer read into before is not filled again,
        // and one too small is not copied into its larger successor.
        LARGE_INTEGER size{};
        // A size that cannot be read, or a size of zero, starts the buffer empty, and the loop
        // then grows it.
        const std::size_t expected =
            GetFileSizeEx(h, &size) && size.QuadPart > 0 ? static_cast<std::size_t>(size.QuadPart) : 0;
        if (expected > out.capacity()) out.clear();
        out.resize(expected);
        std::size_t done = 0;
        for (;;) {
            // A file that grew since reads on past its size.
            if (done == out.size()) out.resize(done + (1 << 16));
            // Each ReadFile asks for at most 1 GiB. For a 100-byte file, out is 100 bytes and the
            // first read fills it; done then equals the size, so out grows to 100 + 65536, the
            // next read returns 0, and out is cut back to 100.
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(h, out.data() + done, want, &got, nullptr)) {
                CloseHandle(h);
                // On a read error out is cleared, as on an open failure, so a false result never
                // leaves partial bytes behind.
                out.clear();
                return false;
            }
            if (got == 0) break;
            done += got;
        }
        CloseHandle(h);
        out.resize(done);
        return true;
    }

    // Returns the total size and fills first with up to head bytes from the start and last with up
    // to tail bytes from the end. Both counts are clamped to the size: on a 10-byte file with head
    // 4 and tail 16, first gets bytes 0–3 and last gets all 10 bytes from offset 0. The two ranges
    // may overlap.
    std::optional<std::uint64_t> readEnds(const std::string& path, std::size_t head, std::size_t tail,
                                          std::string& first, std::string& last) override {
        HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return std::nullopt;
        LARGE_INTEGER size{};
        // ok carries a failed size query past the reads so they are skipped. The handle is closed
        // either way before returning.
        bool ok = GetFileSizeEx(h, &size) != 0;
        const auto total = static_cast<std::uint64_t>(size.QuadPart);
        ok = ok && readAt(h, 0, std::min<std::uint64_t>(head, total), first) &&
             readAt(h, total - std::min<std::uint64_t>(tail, total), std::min<std::uint64_t>(tail, total), last);
        CloseHandle(h);
        if (!ok) return std::nullopt;
        return total;
    }

    // The open handle goes to a Win32Writer, which then owns it. The result is nullptr when the
    // file can be neither created nor emptied.
    std::unique_ptr<FileWriter> createFile(const std::string& path) override {
        const HANDLE h = createForWriting(path);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<Win32Writer>(h);
    }

    bool writeAll(const std::string& path, std::string_view bytes) override {
        const HANDLE h = createForWriting(path);
        if (h == INVALID_HANDLE_VALUE) return false;
        bool ok = true;
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (ok && left > 0) {
            DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
            DWORD written = 0;
            // A short write counts as failure. written still moves data and left forward, but ok
            // ends the loop.
            ok = WriteFile(h, data, chunk, &written, nullptr) && written == chunk;
            data += written;
            left -= written;
        }
        // The flush runs only after every write succeeded, and close always runs. The result is
        // true only when the writes, the flush and the close all succeeded.
        ok = ok && FlushFileBuffers(h);
        ok = CloseHandle(h) && ok;
        return ok;
    }

    ReplaceResult replace(const std::string& from, const std::string& to) override {
        // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been flushed to
        // disk. Sharing and lock violations come back as InUse, which replaceSoon retries.
        if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return ReplaceResult::Done;
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return ReplaceResult::InUse;
        // Wine says access denied when the target is open elsewhere; a target
        // that is read-only says the same and stays a failure.
        if (error == ERROR_ACCESS_DENIED) {
            const DWORD a = GetFileAttributesW(widePath(to).c_str());
            // Access denied counts as in use only when the target exists and is neither read-only
            // nor a directory. A missing target gives INVALID_FILE_ATTRIBUTES and stays Failed.
            if (a != INVALID_FILE_ATTRIBUTES && !(a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
                return ReplaceResult::InUse;
        }
        return ReplaceResult::Failed;
    }

    bool remove(const std::string& path) override { return DeleteFileW(widePath(path).c_str()) != 0; }

    bool setAttributes(const std::string& path, std::uint32_t attributes) override {
        return SetFileAttributesW(widePath(path).c_str(), attributes) != 0;
    }

    std::optional<std::uint32_t> attributes(const std::string& path) override {
        DWORD a = GetFileAttributesW(widePath(path).c_str());
        if (a == INVALID_FILE_ATTRIBUTES) return std::nullopt;
        return static_cast<std::uint32_t>(a);
    }

    // The stored UTC write time is converted into local calendar fields by the current time zone,
    // the null argument standing for the active one.
    std::optional<LocalTime> lastWriteTime(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
        SYSTEMTIME utc, t;
        if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &t))
            return std::nullopt;
        return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
    }

    // Reverses lastWriteTime: local fields become UTC and then a FILETIME. A field out of range,
    // such as month 13, makes a conversion fail and the call return false.
    bool setLastWriteTime(const std::string& path, const LocalTime& time) override {
        SYSTEMTIME local{};
        local.wYear = static_cast<WORD>(time.year);
        local.wMonth = static_cast<WORD>(time.month);
        local.wDay = static_cast<WORD>(time.day);
        local.wHour = static_cast<WORD>(time.hour);
        local.wMinute = static_cast<WORD>(time.minute);
        local.wSecond = static_cast<WORD>(time.second);
        local.wMilliseconds = static_cast<WORD>(time.millisecond);
        SYSTEMTIME utc;
        FILETIME written;
        if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &written))
            return false;
        // The file is opened only to write attributes, with full sharing, so a file held open
        // elsewhere can still be stamped. Creation and access times are passed as null and stay
        // unchanged.
        HANDLE h = CreateFileW(widePath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool set = SetFileTime(h, nullptr, nullptr, &written) != 0;
        CloseHandle(h);
        return set;
    }

    bool hardLink(const std::string& existing, const std::string& link) override {
        // CreateHardLinkW takes the new name first, so the arguments appear swapped: link is
        // created as another name for existing.
        return CreateHardLinkW(widePath(link).c_str(), widePath(existing).c_str(), nullptr) != 0;
    }

    bool createDirectory(const std::string& path) override {
        if (CreateDirectoryW(widePath(path).c_str(), nullptr)) return true;
        const DWORD a = GetFileAttributesW(widePath(path).c_str());
        // A directory that already exists counts as created. A plain file of that name does not,
        // since the directory bit must be set.
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    // NTFS takes a flush of a directory opened for backup as a flush of its
    // entries; elsewhere it fails, and the journal is all there is.
    void syncDirectory(const std::string& directory) override {
        HANDLE h = CreateFileW(widePath(directory).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // A failure to open or to flush is ignored; the caller gets no result either way.
        if (h == INVALID_HANDLE_VALUE) return;
        FlushFileBuffers(h);
        CloseHandle(h);
    }

    std::optional<std::vector<std::string>> list(const std::string& directory) override {
        return names(directory, false);
    }

    std::optional<std::vector<std::string>> listFolders(const std::string& directory) override {
        return names(directory, true);
    }

    // Lists one level of directory with the wildcard "*", keeping entries whose directory bit
    // matches folders and dropping "." and "..". A missing directory or path gives an empty list
    // and other errors give nothing. Names come back converted to GB18030.
    std::optional<std::vector<std::string>> names(const std::string& directory, bool folders) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW fd;
        HANDLE f = FindFirstFileW((widePath(directory) + L"\\*").c_str(), &fd);
        if (f == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return names;
            return std::nullopt;
        }
        do {
            const std::wstring w = fd.cFileName;
            if (((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folders || w == L"." || w == L"..") continue;
            names.push_back(text::gbFromUtf16(std::u16string(w.begin(), w.end())));
        } while (FindNextFileW(f, &fd));
        FindClose(f);
        return names;
    }

    std::unique_ptr<FileLock> tryLock(const std::string& path) override {
        // Opens the file, creating it if needed, with full sharing, then tries for an exclusive
        // lock on its first byte without waiting. A lock held through another handle makes this
        // return nullptr at once.
        HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // A write-protected or access-denied open gives the caller a ReadOnlyLock instead of
            // nothing.
            if (error == ERROR_WRITE_PROTECT || error == ERROR_ACCESS_DENIED) return std::make_unique<ReadOnlyLock>();
            return nullptr;
        }
        OVERLAPPED ov{};
        if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
            CloseHandle(h);
            return nullptr;
        }
        return std::make_unique<Win32Lock>(h);
    }
};

}  // namespace

FileSystem& realFileSystem() {
    // One instance made on first use serves every caller; Win32FileSystem keeps no state of its
    // own.
    static Win32FileSystem fs;
    return fs;
}

LocalTime realLocalTime() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    // Returns the current local time in the same field order that lastWriteTime uses.
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

// Gets the executable's path and drops the last slash or backslash and everything after it. With
// no separator the whole name stays, and a failed query returns ".". The result is converted to
// GB18030.
std::string programDirectory() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return ".";
        // A returned length equal to the buffer size means the path was cut short. With a
        // 260-character buffer, a 300-character path returns 260, so the buffer doubles to 520 and
        // the call repeats.
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    auto slash = buf.find_last_of(L"\\/");
    if (slash != std::wstring::npos) buf.resize(slash);
    return text::gbFromUtf16(std::u16string(buf.begin(), buf.end()));
}

}  // namespace vorda::platform
