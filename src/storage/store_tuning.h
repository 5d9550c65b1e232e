#pragma once
// Knobs of the storage that tests and tools turn; the program keeps the
// defaults. All of them, and nothing else, live in store_tuning.cpp.
#include <chrono>
#include <cstdint>

namespace vorda::storage {

// PBKDF2-SHA256 iterations of the access password's key for files created or
// re-protected from now on. Files keep the count they were written with, so a
// cheap count in tests only makes the tests' own files cheap. Values below 1
// restore the default.
inline constexpr int kDefaultKdfIterations = 200'000;
void setKdfIterationsForNewFiles(int iterations);
int kdfIterationsForNewFiles();

// The layout commits write a store with sealed entries in (store_format.h).
// Every layout reads; tests write an older one to stand for files of an
// earlier version of the program. Values other than 1 restore the default.
void setLayoutForCommits(int layout);
std::uint16_t layoutForCommits();

// How long open and create wait for another process to let go of a store.
inline constexpr std::chrono::milliseconds kDefaultLockWait{1000};
void setLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds lockWait();

// How long a commit keeps trying to swap its file in while another process
// has the store file open.
inline constexpr std::chrono::milliseconds kDefaultReplaceWait{2000};
void setReplaceWait(std::chrono::milliseconds wait);
std::chrono::milliseconds replaceWait();

// PBKDF2-SHA256 iterations of new login verifiers. Tests make cheap
// verifiers; values below 1 restore the default.
inline constexpr std::uint32_t kDefaultLoginIterations = 600'000;
// A hostile file must not stall sign-in for minutes.
inline constexpr std::uint32_t kMaxLoginIterations = 20'000'000;
void setLoginIterations(int iterations);
std::uint32_t loginIterations();

}  // namespace vorda::storage
