// The data key through the program's flows: what a wrong password or the
// files alone give, automatic sign-in through the Windows user's copy of the
// key and its fallback, the password change, and the sealing of older files.
#include <gtest/gtest.h>

#include <string>

#include "libraries/library.h"
#include "signin/login_window.h"
#include "datafiles/program_backups.h"
#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"

namespace vorda::signin {
namespace {

using testing::Row;
using testing::Rows;

// One custom entry of six fields and, on the next line, one password entry of five. The secrets
// among them ("s3cret", "pin 1234", "hunter2") are what the tests later look for in the text
// readable without the data key.
const Rows kCustom = {{"bank", "bank.example", "alice", "s3cret", "", "pin 1234"}};
const Rows kPasswords = {{"mail", "mail.example", "bob", "hunter2", "note"}};

// Helpers shared by the sealed sign-in tests and by SealedBackupsTest: binding LoginWindow by its
// title, a whole start and submit, and probes of the files opened without the data key.
class SealedSignInTest : public testing::MainWindowTest {
protected:
    LoginWindow login() { return bindLoginWindow(ui, ui.findWindow(GB("Vorda登陆"))); }
    // Starts the program and, on LoginWindow, clicks its button with these.
    void startAndSubmit(const std::string& name, const std::string& password, bool autoLogin = false) {
        program.start();
        LoginWindow l = login();
        ASSERT_NE(l.window.id(), ui::kNoControl) << "LoginWindow did not open";
        ui.typeText(l.编辑框1.id(), name);
        ui.typeText(l.编辑框2.id(), password);
        // A click flips the box, so it is clicked only when its state differs from autoLogin;
        // otherwise it is left as the start showed it.
        if (l.选择框1.checked() != autoLogin) ui.click(l.选择框1.id());
        ui.click(l.初始登录.id());
        // The click may be followed by a request to type the password again. The same field,
        // password and button are passed so it can be retyped and submitted.
        confirmIfAsked(l.编辑框2.id(), password, l.初始登录.id());
    }
    // Every text both files show to someone with the access password alone.
    std::string readableWithoutKey() {
        // Every field of every row of both files, each followed by a newline, as read with the
        // access password and no data key. The tests then search this text with find.
        std::string all;
        for (const auto& [file, schema] : {std::pair{datafiles::kDataFile, datafiles::dataSchema()},
                                           std::pair{datafiles::kDataExFile, datafiles::dataExSchema()}}) {
            // Without this expectation, a file that does not open would add no text, and every
            // check that a secret is absent would pass with nothing read.
            const auto rows = testing::readStore(path(file), schema, datafiles::accessPassword());
            EXPECT_TRUE(rows) << file;
            for (const Row& row : rows.value_or(Rows{}))
                for (const std::string& text : row) all += text + "\n";
        }
        return all;
    }
    // Opens with an empty DataKey, so only what is readable without the key is seen. A file that
    // does not open counts as not sealed.
    bool sealed(const char* file) {
        auto store = datafiles::openStore(file, storage::DataKey());
        return store && store->entriesSealed();
    }
    // Reads the Windows-user key slot of data.edb and asks the fake protection to unprotect it. An
    // emptied slot, a copy made for another user, or protection that refuses all give no value,
    // and so false.
    bool hasWindowsCopy() {
        auto store = datafiles::openStore(datafiles::kDataFile, storage::DataKey());
        return store && dir.windowsUser().unprotect(store->keySlot(storage::KeySlot::WindowsUser)).has_value();
    }
    // The column counts 6 and 5 passed to rowsOf are the widths of kCustom and kPasswords.
    void expectEntriesShown() {
        showPage(libraries::customLibrary());
        EXPECT_EQ(rowsOf(w().超级列表框1, 6), kCustom);
        showPage(libraries::passwordLibrary());
        EXPECT_EQ(rowsOf(w().超级列表框2, 5), kPasswords);
    }
};

// The stores are written with pw1 as the password. A wrong password, pw2, must open nothing and
// leave no key that pw2 unwraps. No entry text and not pw1 may show without the key, while the
// account name and header texts must.
TEST_F(SealedSignInTest, AWrongPasswordGivesNeitherASignInNorAnyEntryText) {
    writeStores(kCustom, kPasswords);
    ui.expectMessage(GB("账号或密码错误"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
    startAndSubmit("Alice", "pw2");
    EXPECT_FALSE(mainOpen());
    // None of the three texts, pw2, the empty string or the name, gives back a stored data key
    // from data.edb.
    EXPECT_FALSE(testing::storedDataKey(path(datafiles::kDataFile), {"pw2", "", "Alice"}).present());
    const std::string readable = readableWithoutKey();
    for (const char* secret : {"bank", "s3cret", "pin 1234", "mail", "hunter2", "pw1"})
        EXPECT_EQ(readable.find(secret), std::string::npos) << secret;
    // What LoginWindow and the header records need is there.
    for (const std::string& shown : {std::string("Alice"), GB("网址"), GB("密码库2")})
        EXPECT_NE(readable.find(shown), std::string::npos) << testing::u8(shown);
}

// Starts from unsealed stores with no account header in data.edb, registers with automatic sign-in
// and adds one entry. After that both files must report sealed entries and data.edb must hold a
// Windows copy.
TEST_F(SealedSignInTest, RegistrationSealsBothFilesAndTheFilesAloneShowNoEntry) {
    sealStores = false;
    writeData(std::nullopt);
    writeDataEx(dataExHeader());
    signInThroughLogin("Alice", "pw1", true);
    showPage(libraries::customLibrary());
    // Edits 0 and 3 take the first and fourth fields, the same places "bank" and "s3cret" hold in
    // kCustom.
    ui.typeText(editsOf(libraries::customLibrary())[0]->id(), "bank");
    ui.typeText(editsOf(libraries::customLibrary())[3]->id(), "s3cret");
    ui.expectMessage(GB("确认添加新项目吗？"), GB("询问"), ui::MessageKind::Question, ui::Answer::Ok);
    ui.click(w().超级按钮4.id());
    EXPECT_TRUE(sealed(datafiles::kDataFile));
    EXPECT_TRUE(sealed(datafiles::kDataExFile));
    EXPECT_TRUE(hasWindowsCopy());
    EXPECT_EQ(customEntries().size(), 1u);
    const std::string readable = readableWithoutKey();
    for (const char* secret : {"bank", "s3cret", "pw1"}) EXPECT_EQ(readable.find(secret), std::string::npos) << secret;
}

TEST_F(SealedSignInTest, AutomaticSignInOpensTheEntriesWithTheWindowsUsersCopy) {
    writeData(dataHeader("*1*Alice"), kCustom);
    writeDataEx(dataExHeader(), kPasswords);
    // The derivation count is taken before the start and must be unchanged after it, so the key
    // MainWindow holds came from the Windows copy and not from a password.
    const auto derivations = datafiles::loginDerivationCount();
    program.start();
    ASSERT_TRUE(mainOpen());
    bindMain();
    EXPECT_EQ(mainWindow().dataKey.raw(), dataKey.raw());
    EXPECT_EQ(datafiles::loginDerivationCount(), derivations) << "automatic sign-in derives nothing";
    expectEntriesShown();
}

// The files taken to another computer or Windows account, or a copy never
// made: LoginWindow asks for the password once, and the sign-in makes a copy
// for this computer.
struct Fallback {
    const char* name;
    // Spoils the Windows copy in its own way for each case, after both files are written.
    void (*breakCopy)(SealedSignInTest&, testing::FakeUserProtection&);
    // When false, the fake protection refuses everything. After the password sign-in no copy
    // exists, and the next start falls back to the password once more.
    bool systemProtects = true;  // else no copy can be made here at all
};

class FallbackTest : public SealedSignInTest, public ::testing::WithParamInterface<Fallback> {};

TEST_P(FallbackTest, AskForThePasswordAndSignInNormally) {
    writeData(dataHeader("*1*Alice"), kCustom);
    writeDataEx(dataExHeader(), kPasswords);
    GetParam().breakCopy(*this, dir.windowsUser());
    ui.expectMessage(GB("自动登录在这台电脑上不可用，请输入密码登录。"), GB("提示"), ui::MessageKind::Ok);
    program.start();
    EXPECT_FALSE(mainOpen());
    LoginWindow l = login();
    EXPECT_EQ(l.编辑框1.text(), "Alice");
    EXPECT_EQ(l.编辑框2.text(), "");
    EXPECT_EQ(l.初始登录.text(), GB("登录"));
    // The automatic sign-in box stays checked through the fallback. The password sign-in that
    // follows therefore makes a fresh copy wherever protection allows it.
    EXPECT_TRUE(l.选择框1.checked());
    ui.typeText(l.编辑框2.id(), "pw1");
    ui.click(l.初始登录.id());
    ASSERT_TRUE(mainOpen());
    bindMain();
    expectEntriesShown();
    // The next start signs in by itself again, when this computer keeps a copy.
    EXPECT_EQ(hasWindowsCopy(), GetParam().systemProtects);
    restartProgram();
    if (!GetParam().systemProtects)
        ui.expectMessage(GB("自动登录在这台电脑上不可用，请输入密码登录。"), GB("提示"), ui::MessageKind::Ok);
    program.start();
    EXPECT_EQ(mainOpen(), GetParam().systemProtects);
}

const Fallback kFallbacks[] = {
    {"AnotherComputer", [](SealedSignInTest&, testing::FakeUserProtection& p) { p.moveTo("alice@laptop"); }},
    {"NoCopy",
     [](SealedSignInTest& t, testing::FakeUserProtection&) {
         auto store = datafiles::openStore(datafiles::kDataFile, storage::DataKey());
         // One ASSERT covers the open, the write of an empty WindowsUser slot and the close, so a
         // failure of any of them stops the case. The lambda returns void, as ASSERT requires.
         ASSERT_TRUE(store && store->setKeySlot(storage::KeySlot::WindowsUser, "") && store->close());
         (void)t;
     }},
    {"ProtectionRefused", [](SealedSignInTest&, testing::FakeUserProtection& p) { p.refuseAll(true); }, false},
};

INSTANTIATE_TEST_SUITE_P(CopyUnusable, FallbackTest, ::testing::ValuesIn(kFallbacks),
                         [](const auto& info) { return std::string(info.param.name); });

// data.edb of the older layout with a verifier (put back by hand, say) beside
// a dataex.edb whose entries are sealed: no key comes from data.edb, and
// MainWindow is never opened without one on sealed entries.
TEST_F(SealedSignInTest, AutomaticSignInWithoutAKeyForSealedEntriesAsksForThePassword) {
    // data.edb is written unsealed, with a verifier of pw1 in its header. dataex.edb is written
    // sealed. Its bytes are kept to show that the start leaves it unchanged.
    sealStores = false;
    writeData(dataHeader("*1*Alice", datafiles::makeLoginVerifier("pw1")), kCustom);
    sealStores = true;
    writeDataEx(dataExHeader(), kPasswords);
    const auto dataEx = fileBytes(datafiles::kDataExFile);

    ui.expectMessage(GB("自动登录无法打开数据文件 dataex.edb 中已加密的条目，请输入密码登录。"), GB("提示"),
                     ui::MessageKind::Ok);
    program.start();
    EXPECT_FALSE(mainOpen());
    LoginWindow l = login();
    ASSERT_NE(l.window.id(), ui::kNoControl) << "LoginWindow did not open";
    EXPECT_EQ(l.编辑框1.text(), "Alice");
    EXPECT_EQ(l.编辑框2.text(), "");
    EXPECT_EQ(l.初始登录.text(), GB("登录"));
    EXPECT_TRUE(l.选择框1.checked());
    EXPECT_EQ(fileBytes(datafiles::kDataExFile), dataEx);
}

// After sign-out, the first field of the first data record must read plain "Alice", and the
// Windows copy must be gone.
TEST_F(SealedSignInTest, SignOutDropsTheWindowsCopyWithTheMarker) {
    writeData(dataHeader("*1*Alice"), kCustom);
    writeDataEx(dataExHeader(), kPasswords);
    openMain();
    ASSERT_TRUE(hasWindowsCopy());
    ui.click(w().注销按钮.id());
    EXPECT_FALSE(hasWindowsCopy());
    EXPECT_EQ(dataRecords().at(0).at(0), "Alice");
}

// The old password goes into 编辑框17, the new one into 编辑框16, and 超级按钮12 submits. MainWindow then
// closes, the copy is dropped, and the same data key unwraps with "new pw" only.
TEST_F(SealedSignInTest, APasswordChangeRewrapsTheKeyAndOnlyTheNewPasswordOpensTheEntries) {
    writeData(dataHeader("*1*Alice"), kCustom);
    writeDataEx(dataExHeader(), kPasswords);
    openMain();
    ui.click(w().图形按钮1.id());
    ui.typeText(w().编辑框17.id(), "pw1");
    ui.typeText(w().编辑框16.id(), "new pw");
    ui.expectMessage(GB("密码修改成功"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
    ui.click(w().超级按钮12.id());
    confirmIfAsked(w().编辑框16.id(), "new pw", w().超级按钮12.id());
    EXPECT_FALSE(mainOpen());
    EXPECT_FALSE(hasWindowsCopy());
    EXPECT_EQ(testing::storedDataKey(path(datafiles::kDataFile), {"new pw"}).raw(), dataKey.raw());
    EXPECT_FALSE(testing::storedDataKey(path(datafiles::kDataFile), {"pw1"}).present());

    restartProgram();
    ui.expectMessage(GB("账号或密码错误"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
    startAndSubmit("Alice", "pw1");
    EXPECT_FALSE(mainOpen());
    restartProgram();
    const auto derivations = datafiles::loginDerivationCount();
    signInThroughLogin("Alice", "new pw");
    // Exactly one derivation both checks the password and unwraps the key.
    EXPECT_EQ(datafiles::loginDerivationCount(), derivations + 1) << "one derivation checks and unwraps";
    expectEntriesShown();
}

// Files from before the data key: the password as typed, or already a
// verifier; and a pair whose sealing stopped after data.edb.
struct OlderPair {
    const char* name;
    // True when data.edb's header holds a verifier of pw1 instead of pw1 as typed.
    bool verifier;
    // True when data.edb is already sealed while dataex.edb is not.
    bool dataSealed;
};

class OlderPairTest : public SealedSignInTest, public ::testing::WithParamInterface<OlderPair> {};

TEST_P(OlderPairTest, TheFirstSignInSealsBothFilesAndKeepsEveryEntry) {
    const OlderPair& c = GetParam();
    // Only data.edb follows the case; dataex.edb is always written unsealed. The two ASSERTs
    // confirm this starting point.
    sealStores = c.dataSealed;
    writeData(dataHeader("Alice", c.verifier ? datafiles::makeLoginVerifier("pw1") : "pw1"), kCustom);
    sealStores = false;
    writeDataEx(dataExHeader(), kPasswords);
    ASSERT_EQ(sealed(datafiles::kDataFile), c.dataSealed);
    ASSERT_FALSE(sealed(datafiles::kDataExFile));

    signInThroughLogin("Alice", "pw1");
    expectEntriesShown();
    EXPECT_TRUE(sealed(datafiles::kDataFile));
    EXPECT_TRUE(sealed(datafiles::kDataExFile));
    EXPECT_EQ(customEntries(), kCustom);
    EXPECT_EQ(passwordEntries(), kPasswords);
    EXPECT_EQ(dataRecords().at(0).at(1), "pw1") << "a verifier of the password";
    const std::string readable = readableWithoutKey();
    for (const char* secret : {"s3cret", "hunter2"}) EXPECT_EQ(readable.find(secret), std::string::npos) << secret;
}

const OlderPair kOlderPairs[] = {
    {"PasswordAsTyped", false, false},
    {"Verifier", true, false},
    {"StoppedAfterDataEdb", false, true},
};

INSTANTIATE_TEST_SUITE_P(Layouts, OlderPairTest, ::testing::ValuesIn(kOlderPairs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SealedSignInTest, AutomaticSignInSealsOlderFilesWithThePasswordStoredAsTyped) {
    sealStores = false;
    writeData(dataHeader("*1*Alice"), kCustom);
    writeDataEx(dataExHeader(), kPasswords);
    // Unsealed files signing in automatically: the start seals both and makes a Windows copy, with
    // no password typed.
    program.start();
    ASSERT_TRUE(mainOpen());
    bindMain();
    expectEntriesShown();
    EXPECT_TRUE(sealed(datafiles::kDataFile));
    EXPECT_TRUE(sealed(datafiles::kDataExFile));
    EXPECT_TRUE(hasWindowsCopy());
    // The fixture's dataKey is set to the key MainWindow holds, made by this start's sealing,
    // before customEntries is checked.
    dataKey = mainWindow().dataKey;
    EXPECT_EQ(customEntries(), kCustom);
}

}  // namespace
}  // namespace vorda::signin

namespace vorda::signin {
namespace {

// Backups open only as the store does: whatever opened an older version's
// entries and no longer opens the store's does not open the backup's either.
class SealedBackupsTest : public SealedSignInTest {
protected:
    // Paths in the order backupsOf lists them. The first one is used below as the newest.
    std::vector<std::string> backups(const char* file) {
        std::vector<std::string> paths;
        for (const storage::Backup& b : storage::backupsOf(path(file))) paths.push_back(b.path);
        return paths;
    }
    bool windowsCopyIn(const std::string& file) {
        // Opens through RecordStore::open with the access password, so any backup path can be
        // probed and not only the named store files.
        auto store = storage::RecordStore::open(file, datafiles::accessPassword());
        return store && dir.windowsUser().unprotect(store->keySlot(storage::KeySlot::WindowsUser)).has_value();
    }
};

TEST_F(SealedBackupsTest, APasswordChangeAndASignOutReachEveryBackup) {
    writeData(dataHeader("*1*Alice"), kCustom);
    writeDataEx(dataExHeader(), kPasswords);
    openMain();
    // A change of the custom library: data.edb gets a backup with the Windows copy in it.
    showPage(libraries::customLibrary());
    // Updating row 0 of the custom library makes at least one backup of data.edb before the
    // password change. The change must leave at least two.
    ui.clickRow(w().超级列表框1.id(), 0);
    ui.typeText(editsOf(libraries::customLibrary())[1]->id(), "changed");
    ui.expectMessage(GB("已存在的项目，确认要更新吗？"), GB("提示"), ui::MessageKind::OkCancel, ui::Answer::Ok);
    ui.click(w().超级按钮4.id());
    ASSERT_FALSE(backups(datafiles::kDataFile).empty());

    ui.click(w().图形按钮1.id());
    ui.typeText(w().编辑框17.id(), "pw1");
    ui.typeText(w().编辑框16.id(), "new pw");
    ui.expectMessage(GB("密码修改成功"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
    ui.click(w().超级按钮12.id());
    confirmIfAsked(w().编辑框16.id(), "new pw", w().超级按钮12.id());
    ASSERT_GE(backups(datafiles::kDataFile).size(), 2u);
    // Every backup must refuse pw1, give the same key to "new pw", and hold no Windows copy that
    // unprotects.
    for (const std::string& backup : backups(datafiles::kDataFile)) {
        EXPECT_FALSE(testing::storedDataKey(backup, {"pw1"}).present()) << backup << " opens with the old password";
        EXPECT_EQ(testing::storedDataKey(backup, {"new pw"}).raw(), dataKey.raw()) << backup;
        EXPECT_FALSE(windowsCopyIn(backup)) << backup << " keeps the Windows copy after sign-out";
    }
    // Restored by hand, the newest backup signs in with the new password.
    const std::string newest = backups(datafiles::kDataFile).front();
    // Puts the newest backup's bytes over data.edb, then restarts and signs in with the new
    // password.
    dir.fs().put(path(datafiles::kDataFile), *dir.fs().get(newest));
    restartProgram();
    signInThroughLogin("Alice", "new pw");
}

TEST_F(SealedBackupsTest, SealingOlderFilesRemovesTheirOlderBackups) {
    sealStores = false;
    writeStores(kCustom, kPasswords);
    // Older versions of both, as a program before the data key kept them.
    for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile})
        dir.fs().put(path("backup") + "\\" + file + ".20261201-080000-000.bak", *fileBytes(file));
    // The sign-in seals both files, which had backups written beside them while still unsealed.
    signInThroughLogin("Alice", "pw1");
    for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile}) {
        for (const std::string& backup : backups(file)) {
            // file is a const char*, so it is compared as a std::string and not by pointer.
            const auto rows = testing::readStore(backup, file == std::string(datafiles::kDataFile) ? datafiles::dataSchema()
                                                                                               : datafiles::dataExSchema(),
                                                 datafiles::accessPassword());
            ASSERT_TRUE(rows) << backup;
            // Each backup still listed after the sign-in must open with the access password alone
            // and give exactly one row.
            EXPECT_EQ(rows->size(), 1u) << backup << " shows its entries to the access password";
        }
    }
}

}  // namespace
}  // namespace vorda::signin
