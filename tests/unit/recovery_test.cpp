// A store file that will not open, or is gone, at the start: the question to
// restore the newest backup that opens, and what yes and no do.
#include <gtest/gtest.h>

#include "libraries/library.h"
#include "platform/filesystem.h"
#include "signin/login_window.h"
#include "datafiles/program_backups.h"
#include "datafiles/store_files.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"

namespace vorda::signin {
namespace {

using testing::Rows;

platform::LocalTime scriptedNow;
platform::LocalTime scriptedTime() { return scriptedNow; }

const Rows kCustom = {{"c1"}, {"c2"}};
const Rows kPasswords = {{"p1"}, {"p2"}};

class RecoveryTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        platform::setLocalTimeSource(scriptedTime);
        // Both files with their entries, saved at 08:30:05, and a backup of
        // each as a commit at 09:15 would have left it: the question names
        // the time its content was saved, not the time it was replaced.
        scriptedNow = {2026, 12, 10, 8, 30, 5, 0};
        writeStores(kCustom, kPasswords);
        for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile}) {
            dir.fs().put(path("backup") + "\\" + file + ".20261210-091500-000.bak", *fileBytes(file));
            ASSERT_EQ(storage::backupsOf(path(file)).size(), 1u) << file;
        }
        scriptedNow = {2026, 12, 11, 9, 0, 0, 0};
    }
    void TearDown() override {
        platform::setLocalTimeSource(nullptr);
        MainWindowTest::TearDown();
    }
    void damage(const char* file) { dir.fs().put(path(file), fileBytes(file)->substr(0, 40)); }
    std::string question(const char* file, const char* what) {
        return GB("数据文件 ") + file + text::gbFromUtf8(what) + GB("是否从 2026-12-10 08:30:05 的备份恢复？");
    }
    void signInAndExpectEntries() {
        signInThroughLogin("Alice", "pw1");
        EXPECT_EQ(customEntries(), (Rows{{"c1", "", "", "", "", ""}, {"c2", "", "", "", "", ""}}));
        EXPECT_EQ(passwordEntries(), (Rows{{"p1", "", "", "", ""}, {"p2", "", "", "", ""}}));
    }
    signin::LoginWindow login() { return signin::bindLoginWindow(ui, ui.findWindow(GB("Vorda登陆"))); }
    // Types into LoginWindow and clicks its button.
    void submit(const std::string& name, const std::string& password) {
        signin::LoginWindow l = login();
        ASSERT_NE(l.window.id(), ui::kNoControl) << "LoginWindow did not open";
        ui.typeText(l.编辑框1.id(), name);
        ui.typeText(l.编辑框2.id(), password);
        ui.click(l.初始登录.id());
        if (ui.exists(l.window.id())) confirmIfAsked(l.编辑框2.id(), password, l.初始登录.id());
    }
    std::vector<std::string> damagedKept() {
        std::vector<std::string> names;
        for (const std::string& name : dir.fs().list(path("backup")).value_or(std::vector<std::string>()))
            if (name.ends_with(".damaged")) names.push_back(name);
        return names;
    }
};

struct Loss {
    const char* name;
    std::vector<const char*> damaged;  // truncated
    std::vector<const char*> missing;  // deleted
};

class RecoveryCaseTest : public RecoveryTest, public ::testing::WithParamInterface<Loss> {};

TEST_P(RecoveryCaseTest, YesRestoresTheNewestBackupThatOpensAndKeepsTheDamagedFileAside) {
    const Loss& c = GetParam();
    for (const char* file : c.damaged) damage(file);
    for (const char* file : c.missing) dir.fs().remove(path(file));
    for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile}) {
        const bool damaged = std::find(c.damaged.begin(), c.damaged.end(), std::string_view(file)) != c.damaged.end();
        const bool missing = std::find(c.missing.begin(), c.missing.end(), std::string_view(file)) != c.missing.end();
        if (damaged || missing)
            ui.expectMessage(question(file, damaged ? " 无法打开，可能已损坏。" : " 不存在。"), GB("恢复数据"),
                             ui::MessageKind::Question, ui::Answer::Ok);
    }
    signInAndExpectEntries();
    EXPECT_EQ(damagedKept().size(), c.damaged.size());
    for (const std::string& name : damagedKept())
        EXPECT_EQ(dir.fs().get(path("backup") + "\\" + name)->size(), 40u) << "the damaged file as it was";
}

const Loss kLosses[] = {
    {"DamagedData", {datafiles::kDataFile}, {}},
    {"DamagedDataEx", {datafiles::kDataExFile}, {}},
    {"BothDamaged", {datafiles::kDataFile, datafiles::kDataExFile}, {}},
    {"MissingData", {}, {datafiles::kDataFile}},
};

INSTANTIATE_TEST_SUITE_P(Losses, RecoveryCaseTest, ::testing::ValuesIn(kLosses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecoveryTest, NoChangesNothingAndTheButtonAsksAgain) {
    damage(datafiles::kDataFile);
    const auto before = dir.fs().paths();
    const std::string damaged = *fileBytes(datafiles::kDataFile);
    ui.expectMessage(question(datafiles::kDataFile, " 无法打开，可能已损坏。"), GB("恢复数据"), ui::MessageKind::Question,
                     ui::Answer::Cancel);
    ui.expectMessage(GB("数据文件 data.edb 无法打开，可能已损坏；它保持原样。点击“登录”可以再次选择从备份恢复。"),
                     GB("错误"), ui::MessageKind::Warning);
    program.start();
    EXPECT_FALSE(mainOpen());
    EXPECT_EQ(*fileBytes(datafiles::kDataFile), damaged);
    EXPECT_EQ(dir.fs().paths(), before);
    EXPECT_EQ(login().初始登录.text(), GB("登录"));

    // A click is no dead end: the question comes again, and yes restores.
    ui.expectMessage(question(datafiles::kDataFile, " 无法打开，可能已损坏。"), GB("恢复数据"), ui::MessageKind::Question,
                     ui::Answer::Ok);
    submit("Alice", "pw1");
    ASSERT_TRUE(mainOpen());
    EXPECT_EQ(customEntries(), (Rows{{"c1", "", "", "", "", ""}, {"c2", "", "", "", "", ""}}));
}

// A missing data.edb whose restore was declined is made afresh for a new
// account; until one is registered, every later start offers the account back.
TEST_F(RecoveryTest, AnAccountNotYetReplacedIsOfferedBackAtTheNextStart) {
    dir.fs().remove(path(datafiles::kDataFile));
    ui.expectMessage(question(datafiles::kDataFile, " 不存在。"), GB("恢复数据"), ui::MessageKind::Question,
                     ui::Answer::Cancel);
    program.start();
    EXPECT_EQ(login().初始登录.text(), GB("注册"));
    restartProgram();

    ui.expectMessage(question(datafiles::kDataFile, " 中没有账户。"), GB("恢复数据"), ui::MessageKind::Question,
                     ui::Answer::Ok);
    signInAndExpectEntries();
}

// No to the restore of a damaged dataex.edb, at the start and again at the
// click: the password library is unavailable, never an empty one that takes
// changes, and the damaged file stays as it was.
TEST_F(RecoveryTest, ADeclinedDataExIsAskedAgainAndItsLibraryTakesNoChange) {
    damage(datafiles::kDataExFile);
    const std::string damaged = *fileBytes(datafiles::kDataExFile);
    for (int i = 0; i < 2; ++i)
        ui.expectMessage(question(datafiles::kDataExFile, " 无法打开，可能已损坏。"), GB("恢复数据"), ui::MessageKind::Question,
                         ui::Answer::Cancel);
    const std::string cannotOpen = GB("无法打开数据文件 dataex.edb，文件可能已损坏或正被其他程序使用。");
    ui.expectMessage(cannotOpen, GB("错误"), ui::MessageKind::Warning);
    signInThroughLogin("Alice", "pw1");
    expectScriptDone();
    EXPECT_EQ(customEntries(), (Rows{{"c1", "", "", "", "", ""}, {"c2", "", "", "", "", ""}}));
    EXPECT_EQ(w().超级列表框2.rowCount(), 0);
    EXPECT_EQ(w().透明标签4.text(), "0");

    // An add is refused before it asks, and leaves nothing behind.
    showPage(libraries::passwordLibrary());
    ui.typeText(w().编辑1.id(), "mail");
    ui.expectMessage(cannotOpen, GB("错误"), ui::MessageKind::Warning);
    ui.click(w().超级按钮18.id());
    expectScriptDone();
    EXPECT_EQ(w().超级列表框2.rowCount(), 0);
    EXPECT_EQ(w().透明标签4.text(), "0");
    EXPECT_EQ(fileBytes(datafiles::kDataExFile), damaged);
    EXPECT_TRUE(damagedKept().empty());
}

// A click that could not look at the backups of the declined dataex.edb just
// now asks nothing, and the next click asks again.
TEST_F(RecoveryTest, ADeclinedDataExIsAskedAgainAfterAClickThatCouldNotLookAtItsBackups) {
    damage(datafiles::kDataExFile);
    const std::string dataEx = question(datafiles::kDataExFile, " 无法打开，可能已损坏。");
    ui.expectMessage(dataEx, GB("恢复数据"), ui::MessageKind::Question, ui::Answer::Cancel);
    program.start();
    expectScriptDone();

    faults().failNth("list " + path("backup"), 1);
    ui.expectMessage(GB("账号或密码错误"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
    submit("Alice", "not the password");
    expectScriptDone();

    ui.expectMessage(dataEx, GB("恢复数据"), ui::MessageKind::Question, ui::Answer::Ok);
    submit("Alice", "pw1");
    ASSERT_TRUE(mainOpen());
    EXPECT_EQ(damagedKept().size(), 1u);
}

// A restore whose swap fails where the disk has no hard links: data.edb stays
// where it was, as it was, and the message says just that.
TEST_F(RecoveryTest, ARestoreThatFailsLeavesTheFileWhereItWasAndSaysSo) {
    damage(datafiles::kDataFile);
    const std::string damaged = *fileBytes(datafiles::kDataFile);
    dir.fs().setHardLinks(false);
    faults().failNth("replace " + path(datafiles::kDataFile) + ".tmp", 1);
    ui.expectMessage(question(datafiles::kDataFile, " 无法打开，可能已损坏。"), GB("恢复数据"), ui::MessageKind::Question,
                     ui::Answer::Ok);
    ui.expectMessage(GB("无法从备份恢复数据文件 data.edb，文件保持原样。"), GB("错误"), ui::MessageKind::Warning);
    program.start();
    EXPECT_FALSE(mainOpen());
    EXPECT_EQ(fileBytes(datafiles::kDataFile), damaged);
    EXPECT_TRUE(damagedKept().empty()) << "nothing was put aside: the file never moved";
    EXPECT_EQ(login().初始登录.text(), GB("登录"));
}

// data.edb does not open and no backup of it does: it goes aside, a fresh
// one takes its place, and a new account can be registered.
TEST_F(RecoveryTest, ADamagedDataFileWithoutAUsableBackupIsKeptAsideForAFreshStart) {
    dir.fs().put(path("backup") + "\\data.edb.20261210-091500-000.bak", "not a store");
    // A fresh dataex.edb: one sealed under the old key is another matter.
    dir.fs().remove(path(datafiles::kDataExFile));
    dir.fs().remove(path("backup") + "\\dataex.edb.20261210-091500-000.bak");
    damage(datafiles::kDataFile);
    const std::string damaged = *fileBytes(datafiles::kDataFile);
    const std::string aside = "data.edb.20261211-090000-000.damaged";
    ui.expectMessage(GB("数据文件 data.edb 无法打开，可能已损坏，也没有可用的备份。它已移到 backup 文件夹（") + aside +
                         GB("），现在可以注册新账户。"),
                     GB("错误"), ui::MessageKind::Warning);
    program.start();
    EXPECT_EQ(login().初始登录.text(), GB("注册"));
    EXPECT_EQ(damagedKept(), std::vector<std::string>{aside});
    EXPECT_EQ(dir.fs().get(path("backup") + "\\" + aside), damaged);

    submit("Bob", "pw2");
    ASSERT_TRUE(mainOpen());
    EXPECT_EQ(testing::storedDataKey(path(datafiles::kDataFile), {"pw2"}).raw(), mainWindow().dataKey.raw());
}

TEST_F(RecoveryTest, ABackupThatDoesNotOpenIsPassedOver) {
    // A newer backup, itself damaged: the question names the older one.
    const std::string newer = path("backup") + "\\data.edb.20261210-120000-000.bak";
    dir.fs().put(newer, "not a store");
    damage(datafiles::kDataFile);
    ui.expectMessage(question(datafiles::kDataFile, " 无法打开，可能已损坏。"), GB("恢复数据"), ui::MessageKind::Question,
                     ui::Answer::Ok);
    signInAndExpectEntries();
}

TEST_F(RecoveryTest, AFileAnotherProgramHoldsIsNoReasonToRestore) {
    auto lock = dir.fs().tryLock(path(datafiles::kDataFile) + ".lock");
    ASSERT_TRUE(lock);
    ui.expectMessage(GB("数据文件 data.edb 正被另一个程序使用，现在无法打开。请在它结束后点击“登录”。"), GB("错误"),
                     ui::MessageKind::Warning);
    program.start();
    EXPECT_TRUE(damagedKept().empty());
    EXPECT_EQ(login().初始登录.text(), GB("登录"));

    // Still held at the first click, let go before the second.
    ui.expectMessage(GB("数据文件 data.edb 正被另一个程序使用，现在无法打开。请在它结束后点击“登录”。"), GB("错误"),
                     ui::MessageKind::Warning);
    submit("Alice", "pw1");
    EXPECT_FALSE(mainOpen());
    lock.reset();
    ui.click(login().初始登录.id());
    ASSERT_TRUE(mainOpen());
    EXPECT_TRUE(damagedKept().empty());
}

}  // namespace
}  // namespace vorda::signin
