#pragma once
// Knobs of the storage that tests and tools turn; the program keeps the
// defaults. All of them, and nothing else, live in store_tuning.cpp.
#include <chrono>
#include <cstddef>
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

// Commits seal and reads open the entries this many bytes at a time, on two
// threads once they span two pieces. Tests make pieces small so that small
// stores take the two threads' path too. 0 restores the default.
inline constexpr std::size_t kDefaultEntriesPiece = std::size_t{1} << 20;
void setEntriesPiece(std::size_t bytes);
std::size_t entriesPiece();

// How long open and create wait for another process to let go of a store.
inline constexpr std::chrono::milliseconds kDefaultLockWait{1000};
void setLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds lockWait();

// How long a commit keeps trying to swap its file in while another process
// has the store file open.
inline constexpr std::chrono::milliseconds kDefaultReplaceWait{2000};
void setReplaceWait(std::chrono::milliseconds wait);
std::chrono::milliseconds replaceWait();

// How new login verifiers derive their key from the password
// (login_verifier.h). Every kind is read; tests make the older kind to stand
// for files of an earlier version of the program.
enum class LoginDerivation : std::uint8_t { Pbkdf2Sha256, Argon2id };
void setLoginDerivation(LoginDerivation derivation);
LoginDerivation loginDerivation();

// Argon2id's cost for new verifiers: memory in KiB, passes, lanes. Tests make
// cheap verifiers; a memory of 0 restores the default.
struct Argon2Cost {
    std::uint32_t memoryKiB = 0;
    std::uint32_t passes = 0;
    std::uint32_t lanes = 0;
    bool operator==(const Argon2Cost&) const = default;
};
inline constexpr Argon2Cost kDefaultArgon2Cost{64 * 1024, 3, 1};
// A hostile file must not make a sign-in take minutes or gigabytes.
inline constexpr Argon2Cost kMaxArgon2Cost{256 * 1024, 16, 4};
void setLoginArgon2Cost(Argon2Cost cost);
Argon2Cost loginArgon2Cost();

// PBKDF2-SHA256 iterations of new verifiers of that kind. Values below 1
// restore the default.
inline constexpr std::uint32_t kDefaultLoginIterations = 600'000;
// A hostile file must not stall sign-in for minutes.
inline constexpr std::uint32_t kMaxLoginIterations = 20'000'000;
void setLoginIterations(int iterations);
std::uint32_t loginIterations();

}  // namespace vorda::storage
