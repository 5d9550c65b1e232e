/*
 * Tracks which stores this process holds and takes the lock file that keeps other processes out.
 * pathKey gives the key that openHere, noteOpen and noteClosed compare against a process-wide
 * list, and lockStore polls the filesystem's tryLock on the path's ".lock" file until it succeeds
 * or lockWait runs out.
 */
#include "storage/store_locks.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "storage/store_tuning.h"
#include "text/gb18030.h"

namespace vorda::storage {

namespace {

// The files this process has open, by pathKey.
std::vector<std::string> openPaths;

}  // namespace

// Only single-byte characters are folded: a trail byte may look like a
// letter or '\'.
std::string pathKey(const std::string& path) {
    std::string key;
    key.reserve(path.size());
    for (std::size_t pos = 0; pos < path.size();) {
        // Lengths come from the GB code, so the bytes of a two- or four-byte character are copied
        // unchanged.
        std::size_t len = text::charLength(path, pos);
        if (len == 1) {
            char c = path[pos];
            // Only ASCII capitals change: 'Q' (0x51) becomes 'q' (0x71).
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (c == '/') c = '\\';
            key.push_back(c);
        } else {
            key.append(path, pos, len);
        }
        pos += len;
    }
    return key;
}

bool openHere(const std::string& key) {
    return std::find(openPaths.begin(), openPaths.end(), key) != openPaths.end();
}

void noteOpen(const std::string& key) {
    // A key noted twice sits in the list twice and needs two noteClosed calls to leave it.
    openPaths.push_back(key);
}

void noteClosed(const std::string& key) {
    const auto it = std::find(openPaths.begin(), openPaths.end(), key);
    if (it != openPaths.end()) openPaths.erase(it);
}

std::unique_ptr<platform::FileLock> lockStore(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + lockWait();
    const std::string lockPath = lockPathOf(path);
    for (;;) {
        if (auto lock = platform::fileSystem().tryLock(lockPath)) return lock;
        // The clock is read only after a try, so a zero or negative wait still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string lockPathOf(const std::string& storePath) { return storePath + ".lock"; }

}  // namespace vorda::storage
