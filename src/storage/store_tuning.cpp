/*
 * Holds the storage knobs as process-wide variables that start at their defaults. Several setters
 * map zero, negative or oversized input to a default or a bound before storing it, the rest store
 * what they are given, and each getter returns the stored value.
 */
#include "storage/store_tuning.h"

#include <algorithm>

#include "storage/store_format.h"

namespace vorda::storage {

namespace {

int newFileIterations = kDefaultKdfIterations;
std::uint16_t layoutNow = format::kLayoutEntriesApart;
std::size_t entriesPieceNow = kDefaultEntriesPiece;
std::chrono::milliseconds lockWaitNow = kDefaultLockWait;
std::chrono::milliseconds replaceWaitNow = kDefaultReplaceWait;
std::uint32_t loginIterationsNow = kDefaultLoginIterations;
LoginDerivation loginDerivationNow = LoginDerivation::Argon2id;
Argon2Cost argon2CostNow = kDefaultArgon2Cost;

}  // namespace

void setKdfIterationsForNewFiles(int iterations) {
    // Example: 0 or -5 gives the default, 50 stays 50, and anything above format::kMaxIterations
    // is cut to it.
    newFileIterations = iterations < 1 ? kDefaultKdfIterations
                                       : std::min<int>(iterations, static_cast<int>(format::kMaxIterations));
}

int kdfIterationsForNewFiles() {
    return newFileIterations;
}

void setLayoutForCommits(int layout) {
    // Any value other than kLayoutWhole, unknown ones included, selects kLayoutEntriesApart.
    layoutNow = layout == format::kLayoutWhole ? format::kLayoutWhole : format::kLayoutEntriesApart;
}

std::uint16_t layoutForCommits() {
    return layoutNow;
}

void setEntriesPiece(std::size_t bytes) {
    entriesPieceNow = bytes == 0 ? kDefaultEntriesPiece : bytes;
}

std::size_t entriesPiece() {
    return entriesPieceNow;
}

// Stored unchecked; with a zero or negative wait lockStore makes a single try and gives up.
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
    // The cast runs only once iterations is at least 1, so no negative value wraps.
    loginIterationsNow = iterations < 1 ? kDefaultLoginIterations
                                        : std::min<std::uint32_t>(static_cast<std::uint32_t>(iterations),
                                                                  kMaxLoginIterations);
}

std::uint32_t loginIterations() {
    return loginIterationsNow;
}

void setLoginDerivation(LoginDerivation derivation) {
    loginDerivationNow = derivation;
}

LoginDerivation loginDerivation() {
    return loginDerivationNow;
}

void setLoginArgon2Cost(Argon2Cost cost) {
    // A zero memory resets passes and lanes as well, whatever they were.
    if (cost.memoryKiB == 0) {
        argon2CostNow = kDefaultArgon2Cost;
        return;
    }
    // Lanes are clamped first because the memory floor is 8 KiB per lane: lanes 9 with memory 10
    // become lanes 4 with memory 32.
    cost.lanes = std::clamp<std::uint32_t>(cost.lanes, 1, kMaxArgon2Cost.lanes);
    cost.passes = std::clamp<std::uint32_t>(cost.passes, 1, kMaxArgon2Cost.passes);
    cost.memoryKiB = std::clamp<std::uint32_t>(cost.memoryKiB, 8 * cost.lanes, kMaxArgon2Cost.memoryKiB);
    argon2CostNow = cost;
}

Argon2Cost loginArgon2Cost() {
    return argon2CostNow;
}

}  // namespace vorda::storage
