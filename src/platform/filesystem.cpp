/*
 * Holds the two test hooks, the installed file system and the clock source, each null while the
 * real one is in use. It also gives the default readEnds and createFile, which fall back on
 * readAll and writeAll.
 */
#include "platform/filesystem.h"

#include <algorithm>

namespace vorda::platform {

namespace {
FileSystem* installed = nullptr;
LocalTime (*timeSource)() = nullptr;
}

LocalTime localTime() { return timeSource ? timeSource() : realLocalTime(); }

void setLocalTimeSource(LocalTime (*source)()) { timeSource = source; }

std::optional<std::uint64_t> FileSystem::readEnds(const std::string& path, std::size_t head, std::size_t tail,
                                                  std::string& first, std::string& last) {
    std::string all;
    if (!readAll(path, all)) return std::nullopt;
    // Example: with 10 bytes, head 4 and tail 3, first gets bytes 0 to 3 and last gets bytes 7 to
    // 9. A tail larger than the file gives the whole file.
    first.assign(all, 0, std::min(head, all.size()));
    last.assign(all, all.size() - std::min(tail, all.size()));
    return all.size();
}

namespace {

class GatheringWriter : public FileWriter {
public:
    GatheringWriter(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    bool writeAt(std::uint64_t offset, std::string_view bytes) override {
        const std::size_t at = static_cast<std::size_t>(offset);
        // Gaps are filled with zero bytes: writeAt(5, "ab") on an empty writer leaves five zero
        // bytes followed by the two.
        if (bytes_.size() < at + bytes.size()) bytes_.resize(at + bytes.size());
        std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }
    // Nothing reaches the file system before this single writeAll.
    bool finish() override { return fs_.writeAll(path_, bytes_); }

private:
    FileSystem& fs_;
    std::string path_;
    std::string bytes_;
};

}  // namespace

std::unique_ptr<FileWriter> FileSystem::createFile(const std::string& path) {
    return std::make_unique<GatheringWriter>(*this, path);
}

FileSystem& fileSystem() { return installed ? *installed : realFileSystem(); }

void setFileSystem(FileSystem* fs) { installed = fs; }

}  // namespace vorda::platform
