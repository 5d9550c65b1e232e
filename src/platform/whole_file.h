#pragma once
// A file replaced whole: written beside its place first, then swapped in, so
// that no moment shows half of it and a failure leaves the old one.
#include <chrono>
#include <functional>
#include <string>

#include "platform/filesystem.h"

namespace vorda::platform {

// The name the new content is written under until the swap.
std::string tempPathOf(const std::string& path);

// A swap that another program (a scanner, an indexer, a cloud folder) blocks
// for a moment is tried again until wait has passed.
bool replaceSoon(FileSystem& fs, const std::string& from, const std::string& to, std::chrono::milliseconds wait);

// write fills the temp file; beforeSwap, when given, runs once it is whole and
// may call the swap off. The temp file never stays behind a failure.
bool writeThenReplace(FileSystem& fs, const std::string& path, const std::function<bool(const std::string& temp)>& write,
                      const std::function<bool()>& beforeSwap = {}, std::chrono::milliseconds wait = {});

}  // namespace vorda::platform
