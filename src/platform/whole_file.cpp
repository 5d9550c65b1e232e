/*
 * Writes new content under the path plus ".tmp", then moves that file over the target. A move
 * blocked as in use is retried until a deadline, and any failure deletes the temp file.
 */
#include "platform/whole_file.h"

#include <thread>

namespace vorda::platform {

std::string tempPathOf(const std::string& path) { return path + ".tmp"; }

bool replaceSoon(FileSystem& fs, const std::string& from, const std::string& to, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const ReplaceResult r = fs.replace(from, to);
        // Done or Failed ends at once. Only InUse loops, every 20 ms, so a zero wait still makes
        // one attempt.
        if (r != ReplaceResult::InUse) return r == ReplaceResult::Done;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool writeThenReplace(FileSystem& fs, const std::string& path, const std::function<bool(const std::string& temp)>& write,
                      const std::function<bool()>& beforeSwap, std::chrono::milliseconds wait) {
    const std::string temp = tempPathOf(path);
    if (write(temp) && (!beforeSwap || beforeSwap()) && replaceSoon(fs, temp, path, wait)) return true;
    fs.remove(temp);
    return false;
}

}  // namespace vorda::platform
