#pragma once
// How far one thread has come through a buffer, for a second thread that
// follows it a piece behind: the commit's sealing and writing, a read's
// decryption and parsing.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace vorda::storage {

class PieceProgress {
public:
    // The first `ready` bytes are done.
    void publish(std::size_t ready) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            ready_ = ready;
        }
        moved_.notify_one();
    }

    // Nothing more comes; the follower stops.
    void fail() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            failed_ = true;
        }
        moved_.notify_one();
    }

    // How many bytes are done once more than `taken` are; nothing once the
    // leader has failed.
    std::optional<std::size_t> waitBeyond(std::size_t taken) {
        std::unique_lock<std::mutex> hold(lock_);
        moved_.wait(hold, [&] { return ready_ > taken || failed_; });
        if (failed_) return std::nullopt;
        return ready_;
    }

private:
    std::mutex lock_;
    std::condition_variable moved_;
    std::size_t ready_ = 0;
    bool failed_ = false;
};

}  // namespace vorda::storage
