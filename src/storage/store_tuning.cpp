#include "storage/store_tuning.h"

#include <algorithm>

#include "storage/store_format.h"

namespace vorda::storage {

namespace {

int newFileIterations = kDefaultKdfIterations;
std::uint16_t layoutNow = format::kLayoutEntriesApart;
std::chrono::milliseconds lockWaitNow = kDefaultLockWait;
std::chrono::milliseconds replaceWaitNow = kDefaultReplaceWait;
std::uint32_t loginIterationsNow = kDefaultLoginIterations;

}  // namespace

void setKdfIterationsForNewFiles(int iterations) {
    newFileIterations = iterations < 1 ? kDefaultKdfIterations
                                       : std::min<int>(iterations, static_cast<int>(format::kMaxIterations));
}

int kdfIterationsForNewFiles() {
    return newFileIterations;
}

void setLayoutForCommits(int layout) {
    layoutNow = layout == format::kLayoutWhole ? format::kLayoutWhole : format::kLayoutEntriesApart;
}

std::uint16_t layoutForCommits() {
    return layoutNow;
}

void setLockWait(std::chrono::milliseconds wait) {
    lockWaitNow = wait;
}

std::chrono::milliseconds lockWait() {
    return lockWaitNow;
}

void setReplaceWait(std::chrono::milliseconds wait) {
    replaceWaitNow = wait;
}

std::chrono::milliseconds replaceWait() {
    return replaceWaitNow;
}

void setLoginIterations(int iterations) {
    loginIterationsNow = iterations < 1 ? kDefaultLoginIterations
                                        : std::min<std::uint32_t>(static_cast<std::uint32_t>(iterations),
                                                                  kMaxLoginIterations);
}

std::uint32_t loginIterations() {
    return loginIterationsNow;
}

}  // namespace vorda::storage
