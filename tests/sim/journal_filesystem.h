#pragma once
// The file system a simulated program runs on: the memory disk, with every
// call counted as a step and every change kept as a way to do it again. A
// crash at step k is then played exactly: the disk as it was before the
// action, with the changes of steps 1..k-1 done again and nothing after.
#include <functional>
#include <string>
#include <vector>

#include "support/memory_filesystem.h"

namespace vorda::sim {

class JournalFileSystem : public platform::FileSystem {
public:
    explicit JournalFileSystem(testing::MemoryFileSystem& disk) : disk_(disk) {}

    // Counting starts again; the journal is emptied and no step fails.
    void begin();
    // Step k (1-based) fails and changes nothing, as on a full disk.
    void failAt(int k) { failAt_ = k; }
    int steps() const { return steps_; }
    // Does again on the disk every change of the steps before step k (1-based).
    void replayBefore(int k);
    // What step n was, for a failing seed's story.
    const std::string& describe(int n) const { return lines_.at(static_cast<std::size_t>(n - 1)); }

    bool exists(const std::string& path) override;
    bool readAll(const std::string& path, std::string& out) override;
    bool writeAll(const std::string& path, std::string_view bytes) override;
    platform::ReplaceResult replace(const std::string& from, const std::string& to) override;
    bool remove(const std::string& path) override;
    bool setAttributes(const std::string& path, std::uint32_t attributes) override;
    std::optional<std::uint32_t> attributes(const std::string& path) override;
    std::unique_ptr<platform::FileLock> tryLock(const std::string& path) override;
    bool hardLink(const std::string& existing, const std::string& link) override;
    bool createDirectory(const std::string& path) override;
    std::optional<std::vector<std::string>> list(const std::string& directory) override;
    std::optional<std::vector<std::string>> listFolders(const std::string& directory) override;
    void syncDirectory(const std::string& directory) override;
    std::optional<platform::LocalTime> lastWriteTime(const std::string& path) override;
    bool setLastWriteTime(const std::string& path, const platform::LocalTime& time) override;

private:
    // Counts a step; true when it is to fail.
    bool step(std::string line, std::function<void(testing::MemoryFileSystem&)> change = {});

    testing::MemoryFileSystem& disk_;
    int steps_ = 0;
    int failAt_ = 0;
    std::vector<std::string> lines_;
    std::vector<std::pair<int, std::function<void(testing::MemoryFileSystem&)>>> changes_;
};

}  // namespace vorda::sim
