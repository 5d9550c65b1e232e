/*
 * Points the program's storage at a run directory of its own for each test and puts the program's
 * defaults back afterwards. The StorageSandbox constructor installs the run directory, cheap
 * PBKDF2 and Argon2id costs and the fake user protection. Its destructor restores these, and also
 * the login derivation, commit layout and lock wait. TempRunDirectory creates a uniquely named
 * directory under the system temp directory, hands its GBK form to the base and deletes the tree
 * afterwards. MemoryRunDirectory installs its in-memory file system instead. Derived destructors
 * run before the base one, so each clean-up happens while the sandbox's settings are still
 * installed.
 */
#include "support/run_directory.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/filesystem.h"
#include "datafiles/login_verifier.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "storage/store_tuning.h"
#include "text/gb18030.h"

namespace vorda::testing {

namespace {

// Tries up to 100 random names. create_directory returns false when the name exists or creation
// fails, and the error_code overload keeps it from throwing, so the loop simply moves on to the
// next name.
std::filesystem::path makeTempDirectory() {
    std::random_device seed;
    std::mt19937_64 rng(
        seed() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The modulus keeps the random part to at most twelve decimal digits.
        auto dir = base / ("vorda-test-" + std::to_string(rng() % 1000000000000ULL));
        std::error_code ec;
        if (std::filesystem::create_directory(dir, ec)) return std::filesystem::absolute(dir);
    }
    throw std::runtime_error("cannot make a temp directory");
}

// The program takes GBK paths, so the native path goes through its UTF-8 bytes into gbFromUtf8.
std::string gbkPath(const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return text::gbFromUtf8(std::string(u8.begin(), u8.end()));
}

}  // namespace

StorageSandbox::StorageSandbox(std::string path) : path_(std::move(path)) {
    datafiles::setRunDirectory(path_);
    storage::setKdfIterationsForNewFiles(kTestKdfIterations);
    storage::setLoginIterations(kTestKdfIterations);
    storage::setLoginArgon2Cost(kTestArgon2Cost);
    // Hands out the address of a member, so the protection double is in use only while this
    // sandbox lives; the destructor clears it.
    platform::setUserProtection(&windowsUser_);
}

StorageSandbox::~StorageSandbox() {
    storage::forgetKeptContent();
    datafiles::setRunDirectory("");
    platform::setFileSystem(nullptr);
    platform::setUserProtection(nullptr);
    storage::setKdfIterationsForNewFiles(storage::kDefaultKdfIterations);
    storage::setLoginIterations(0);
    storage::setLoginArgon2Cost({});
    storage::setLoginDerivation(storage::LoginDerivation::Argon2id);
    storage::setLayoutForCommits(0);
    storage::setLockWait(storage::kDefaultLockWait);
}

TempRunDirectory::TempRunDirectory() : TempRunDirectory(makeTempDirectory()) {}

TempRunDirectory::TempRunDirectory(const std::filesystem::path& dir)
    : StorageSandbox(gbkPath(dir)), native_(dir) {
    // Passing nullptr, as the destructor does to restore, leaves the program on its own file
    // system rather than any double left installed.
    platform::setFileSystem(nullptr);
}

TempRunDirectory::~TempRunDirectory() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor; it runs
    // before the base destructor restores the settings.
    std::filesystem::remove_all(native_, ec);
}

// fs_ is constructed after the base, so it can only be installed here in the body, once the run
// directory is already set.
MemoryRunDirectory::MemoryRunDirectory() : StorageSandbox("C:\\vorda") {
    platform::setFileSystem(&fs_);
}

MemoryRunDirectory::~MemoryRunDirectory() {
    // Uninstalls fs_ before it is destroyed, since members are destroyed after this body runs.
    platform::setFileSystem(nullptr);
}

}  // namespace vorda::testing
