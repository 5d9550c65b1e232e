#include "platform/filesystem.h"

namespace vorda::platform {

namespace {
FileSystem* installed = nullptr;
LocalTime (*timeSource)() = nullptr;
}

LocalTime localTime() { return timeSource ? timeSource() : realLocalTime(); }

void setLocalTimeSource(LocalTime (*source)()) { timeSource = source; }

FileSystem& fileSystem() { return installed ? *installed : realFileSystem(); }

void setFileSystem(FileSystem* fs) { installed = fs; }

}  // namespace vorda::platform
