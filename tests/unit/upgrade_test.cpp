// Files an earlier version of the program wrote (sealed entries in layout 1,
// a PBKDF2 verifier) come up to date at their owner's next sign-in: data.edb
// in the sign-in's commit, with a new Argon2id verifier and the key wrapped
// under it, then dataex.edb in its own. Until then, and whatever stops the
// work halfway, both files read as they are.
#include <gtest/gtest.h>

#include <string>

#include "libraries/library.h"
#include "platform/filesystem.h"
#include "signin/login_window.h"
#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "datafiles/program_backups.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "storage/store_format.h"
#include "storage/store_tuning.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"

namespace vorda::signin {
namespace {

using testing::Rows;

const Rows kCustom = {{"bank", "bank.example", "alice", "s3cret", "", "pin 1234"}};
const Rows kPasswords = {{"mail", "mail.example", "bob", "hunter2", "note"}};

class UpgradeTest : public testing::MainWindowTest {
protected:
    // Both files as the version before wrote them for Alice, password "pw1".
    void writeEarlierPair(const std::string& storedName = "Alice") {
        storage::setLayoutForCommits(1);
        storage::setLoginDerivation(storage::LoginDerivation::Pbkdf2Sha256);
        writeData(dataHeader(storedName), kCustom);
        writeDataEx(dataExHeader(), kPasswords);
        storage::setLayoutForCommits(0);
        storage::setLoginDerivation(storage::LoginDerivation::Argon2id);
        ASSERT_EQ(layoutOf(datafiles::kDataFile), 1);
        ASSERT_EQ(layoutOf(datafiles::kDataExFile), 1);
        ASSERT_TRUE(verifier().starts_with("$pbkdf2-sha256$"));
    }
    int layoutOf(const std::string& file) {
        const auto bytes = fileBytes(file);
        const auto header = bytes ? storage::format::parseHeader(*bytes) : std::nullopt;
        return header ? header->layout : 0;
    }
    std::string verifier() {
        auto store = datafiles::openStore(datafiles::kDataFile, storage::DataKey());
        return store ? datafiles::readDataHeader(*store).passwordCheck : std::string();
    }
    void expectEntriesShown() {
        showPage(libraries::customLibrary());
        EXPECT_EQ(rowsOf(w().超级列表框1, 6), kCustom);
        showPage(libraries::passwordLibrary());
        EXPECT_EQ(rowsOf(w().超级列表框2, 5), kPasswords);
    }
    // The next run of the program, signed in with the password.
    void signInAgain() {
        restartProgram();
        signInThroughLogin("Alice", "pw1");
    }
};

TEST_F(UpgradeTest, TheNextSignInBringsBothFilesAndTheVerifierUpToDate) {
    writeEarlierPair();
    signInThroughLogin("Alice", "pw1");
    expectEntriesShown();
    EXPECT_EQ(layoutOf(datafiles::kDataFile), 2);
    EXPECT_EQ(layoutOf(datafiles::kDataExFile), 2);
    EXPECT_TRUE(verifier().starts_with("$argon2id$")) << verifier();
    EXPECT_EQ(customEntries(), kCustom);
    EXPECT_EQ(passwordEntries(), kPasswords);
    // The backups of the key follow: none keeps the weaker verifier, and the
    // password opens each of them.
    for (const storage::Backup& b : storage::backupsOf(path(datafiles::kDataFile))) {
        auto backup = storage::RecordStore::open(b.path, datafiles::accessPassword());
        ASSERT_TRUE(backup) << b.path;
        const std::string check = datafiles::readDataHeader(*backup).passwordCheck;
        EXPECT_TRUE(check.starts_with("$argon2id$")) << b.path;
        EXPECT_TRUE(datafiles::unwrapLoginKey(*backup, datafiles::checkLogin(check, "pw1")).present()) << b.path;
        backup.reset();
        platform::fileSystem().remove(b.path + ".lock");
    }
    // Up to date, a sign-in derives once and writes nothing.
    const auto data = fileBytes(datafiles::kDataFile), dataEx = fileBytes(datafiles::kDataExFile);
    const auto derivations = datafiles::loginDerivationCount();
    signInAgain();
    EXPECT_EQ(datafiles::loginDerivationCount(), derivations + 1);
    EXPECT_EQ(fileBytes(datafiles::kDataFile), data);
    EXPECT_EQ(fileBytes(datafiles::kDataExFile), dataEx);
}

TEST_F(UpgradeTest, APairLeftHalfUpgradedReadsAndTheNextSignInFinishesIt) {
    writeEarlierPair();
    {
        // What a sign-in cut short after data.edb's commit leaves.
        auto store = datafiles::openStore(datafiles::kDataFile, dataKey);
        ASSERT_TRUE(store && store->upgradeLayout() && store->close());
    }
    ASSERT_EQ(layoutOf(datafiles::kDataFile), 2);
    EXPECT_EQ(customEntries(), kCustom);
    EXPECT_EQ(passwordEntries(), kPasswords);
    signInThroughLogin("Alice", "pw1");
    expectEntriesShown();
    EXPECT_EQ(layoutOf(datafiles::kDataExFile), 2);
    EXPECT_TRUE(verifier().starts_with("$argon2id$"));
}

TEST_F(UpgradeTest, InAReadOnlyFolderTheFilesReadAsTheyAreAndUpgradeLater) {
    writeEarlierPair();
    const auto data = fileBytes(datafiles::kDataFile), dataEx = fileBytes(datafiles::kDataExFile);
    dir.fs().setReadOnlyFolder(datafiles::runDirectory());
    signInThroughLogin("Alice", "pw1");
    expectEntriesShown();
    EXPECT_EQ(fileBytes(datafiles::kDataFile), data);
    EXPECT_EQ(fileBytes(datafiles::kDataExFile), dataEx);
    dir.fs().setReadOnlyFolder(datafiles::runDirectory(), false);
    signInAgain();
    expectEntriesShown();
    EXPECT_EQ(layoutOf(datafiles::kDataFile), 2);
    EXPECT_EQ(layoutOf(datafiles::kDataExFile), 2);
    EXPECT_TRUE(verifier().starts_with("$argon2id$"));
}

TEST_F(UpgradeTest, AutomaticSignInUpgradesTheLayoutAndLeavesTheVerifierToTheNextTypedPassword) {
    writeEarlierPair("*1*Alice");
    program.start();
    ASSERT_TRUE(mainOpen());
    bindMain();
    expectEntriesShown();
    EXPECT_EQ(layoutOf(datafiles::kDataFile), 2);
    EXPECT_EQ(layoutOf(datafiles::kDataExFile), 2);
    EXPECT_TRUE(verifier().starts_with("$pbkdf2-sha256$")) << "no password was typed";
}

}  // namespace
}  // namespace vorda::signin
