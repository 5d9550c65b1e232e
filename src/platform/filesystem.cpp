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
    first.assign(all, 0, std::min(head, all.size()));
    last.assign(all, all.size() - std::min(tail, all.size()));
    return all.size();
}

FileSystem& fileSystem() { return installed ? *installed : realFileSystem(); }

void setFileSystem(FileSystem* fs) { installed = fs; }

}  // namespace vorda::platform
