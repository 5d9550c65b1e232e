#pragma once
// Which store files this process has open, and the lock that keeps other
// processes out while one is: a file is open at most once anywhere.
#include <memory>
#include <string>

#include "platform/filesystem.h"

namespace vorda::storage {

// Windows paths ignore letter case and take either separator: the same file
// by any spelling gives the same key.
std::string pathKey(const std::string& path);
bool openHere(const std::string& pathKey);
void noteOpen(const std::string& pathKey);
void noteClosed(const std::string& pathKey);

// The lock file beside the store at path, which keeps other processes out
// while it is open. One left behind by a process that ended is no harm, and
// may be removed when the store is not open.
std::string lockPathOf(const std::string& storePath);

// The lock beside the store at path (lockPathOf). Another process may
// hold it for the length of one handler: waits a little (lockWait) before
// giving up with nullptr.
std::unique_ptr<platform::FileLock> lockStore(const std::string& path);

}  // namespace vorda::storage
