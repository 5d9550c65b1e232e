// No single file holds the only way to the entries: a damaged data.edb comes
// back with the key to the password library, a new key never leaves an
// earlier account's files unreadable, and the backups follow a change of
// what opens the entries even when a crash cuts the change short.
#include <gtest/gtest.h>

#include <ostream>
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

const Row kMail = {"mail", "mail.example", "bob", "hunter2", "note"};

class CustodyTest : public testing::MainWindowTest {
protected:
    void addPasswordEntry(const Row& entry) {
        showPage(libraries::passwordLibrary());
        for (std::size_t k = 0; k < entry.size(); ++k) ui.typeText(passwordEdits()[k]->id(), entry[k]);
        ui.expectMessage(GB("确认添加新项目吗？"), GB("询问"), ui::MessageKind::Question, ui::Answer::Ok);
        ui.click(w().超级按钮18.id());
    }
    // The settings page's password change, typed twice; it signs out.
    void showSettingsPageAndChangePassword(const std::string& oldPassword, const std::string& newPassword) {
        ui.click(w().图形按钮1.id());
        ui.typeText(w().编辑框17.id(), oldPassword);
        ui.typeText(w().编辑框16.id(), newPassword);
        ui.click(w().超级按钮12.id());
        ui.expectMessage(GB("密码修改成功"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
        confirmIfAsked(w().编辑框16.id(), newPassword, w().超级按钮12.id());
        ASSERT_FALSE(mainOpen());
    }
    // The question the start asks for file, about its newest backup that opens.
    void expectRestoreQuestion(const char* file, const char* what, ui::Answer answer) {
        const auto backup = datafiles::newestUsableBackup(file);
        ASSERT_TRUE(backup) << "no backup of " << file << " opens";
        ui.expectMessage(GB("数据文件 ") + file + text::gbFromUtf8(what) + GB("是否从 ") +
                             datafiles::shownTime(storage::savedTime(*backup)) + GB(" 的备份恢复？"),
                         GB("恢复数据"), ui::MessageKind::Question, answer);
    }
    // Folders the program put an earlier account's files in.
    std::vector<std::string> earlierAccountFolders() {
        std::vector<std::string> folders;
        for (const std::string& p : dir.fs().paths()) {
            const std::string marker = path("backup") + "\\earlier-account-";
            if (!p.starts_with(marker)) continue;
            const std::string folder = p.substr(0, p.find('\\', marker.size()));
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        }
        return folders;
    }
};

TEST_F(CustodyTest, ADamagedDataFileComesBackWithTheKeyToThePasswordLibrary) {
    // A new user's first session: registration, the password library only.
    signInThroughLogin("Alice", "pw1");
    addPasswordEntry(kMail);
    restartProgram();
    dir.fs().put(path(datafiles::kDataFile), fileBytes(datafiles::kDataFile)->substr(0, 40));

    expectRestoreQuestion(datafiles::kDataFile, " 无法打开，可能已损坏。", ui::Answer::Ok);
    signInThroughLogin("Alice", "pw1");
    EXPECT_EQ(passwordEntries(), Rows{kMail});
}

TEST_F(CustodyTest, ANewAccountAfterADeclinedRestoreLeavesTheEarlierOneWholeApart) {
    signInThroughLogin("Alice", "pw1");
    addPasswordEntry(kMail);
    restartProgram();
    dir.fs().remove(path(datafiles::kDataFile));

    // No to the restore, and a new account: it says where Alice's files went.
    struct FixedTime {
        FixedTime() {
            platform::setLocalTimeSource(+[] { return platform::LocalTime{2026, 12, 11, 9, 0, 0, 0}; });
        }
        ~FixedTime() { platform::setLocalTimeSource(nullptr); }
    } fixedTime;
    expectRestoreQuestion(datafiles::kDataFile, " 不存在。", ui::Answer::Cancel);
    ui.expectMessage(GB("原账号的文件已保存在 backup\\earlier-account-20261211-090000-000，找回方法见使用说明。"), GB("提示"),
                     ui::MessageKind::Ok);
    signInThroughLogin("Carol", "pw2");
    EXPECT_EQ(rowsOf(w().超级列表框2, 5), Rows{});
    EXPECT_EQ(rowsOf(w().超级列表框1, 6), Rows{});
    restartProgram();
    signInThroughLogin("Carol", "pw2");
    EXPECT_EQ(rowsOf(w().超级列表框2, 5), Rows{});

    // Alice's files, as they were, in a folder of their own.
    const std::vector<std::string> folders = earlierAccountFolders();
    ASSERT_EQ(folders.size(), 1u);
    std::string aliceBackup;
    for (const std::string& p : dir.fs().paths())
        if (p.starts_with(folders[0] + "\\data.edb.") && p.ends_with(".bak")) aliceBackup = p;
    ASSERT_FALSE(aliceBackup.empty()) << "no data.edb of the earlier account";
    const storage::DataKey aliceKey = testing::storedDataKey(aliceBackup, {"pw1"});
    ASSERT_TRUE(aliceKey.present());
    const auto kept = testing::readStore(folders[0] + "\\dataex.edb", datafiles::dataExSchema(), datafiles::accessPassword(),
                                         aliceKey);
    ASSERT_TRUE(kept);
    EXPECT_EQ(Row(kept->back().begin(), kept->back().begin() + 5), kMail);

    // Brought back by hand, as the README tells.
    restartProgram();
    dir.fs().put(path(datafiles::kDataFile), *dir.fs().get(aliceBackup));
    dir.fs().put(path(datafiles::kDataExFile), *dir.fs().get(folders[0] + "\\dataex.edb"));
    signInThroughLogin("Alice", "pw1");
    EXPECT_EQ(passwordEntries(), Rows{kMail});
}

TEST_F(CustodyTest, AnOlderDataFilePutBackByHandTakesUpTheKeyItsPasswordSealedBefore) {
    sealStores = false;
    writeData(dataHeader("Alice", "pw1"));
    writeDataEx(dataExHeader());
    const std::string older = *fileBytes(datafiles::kDataFile);
    signInThroughLogin("Alice", "pw1");
    addPasswordEntry(kMail);
    restartProgram();

    dir.fs().put(path(datafiles::kDataFile), older);
    signInThroughLogin("Alice", "pw1");
    EXPECT_EQ(rowsOf(w().超级列表框2, 5), Rows{kMail});
    EXPECT_TRUE(earlierAccountFolders().empty());
}

// After a password change no backup opens with the older file's password:
// that one makes no new key and moves nothing; the password of the files
// beside it signs in and takes up their key.
TEST_F(CustodyTest, AnOlderDataFilePutBackAfterAPasswordChangeAsksForTheNewPassword) {
    sealStores = false;
    writeData(dataHeader("Alice", "pw1"), {{"kept note"}});
    writeDataEx(dataExHeader());
    const std::string older = *fileBytes(datafiles::kDataFile);
    signInThroughLogin("Alice", "pw1");
    addPasswordEntry(kMail);
    showSettingsPageAndChangePassword("pw1", "pw2");
    restartProgram();

    dir.fs().put(path(datafiles::kDataFile), older);
    const std::string dataEx = *fileBytes(datafiles::kDataExFile);
    program.start();
    signin::LoginWindow l = signin::bindLoginWindow(ui, ui.findWindow(GB("Vorda登陆")));
    ui.typeText(l.编辑框1.id(), "Alice");
    ui.typeText(l.编辑框2.id(), "pw1");
    ui.expectMessage(GB("这个 data.edb 是旧版的，而 dataex.edb 中的条目已用另一个登录密码加密（修改过密码的，"
                         "是修改后的密码）。请输入那个密码登录，这个 data.edb 会随之加密；文件都没有移动或更改。"),
                     GB("提示"), ui::MessageKind::Ok);
    ui.click(l.初始登录.id());
    expectScriptDone();
    EXPECT_FALSE(mainOpen());
    EXPECT_TRUE(earlierAccountFolders().empty());
    EXPECT_EQ(fileBytes(datafiles::kDataFile), older);
    EXPECT_EQ(fileBytes(datafiles::kDataExFile), dataEx);

    ui.typeText(l.编辑框2.id(), "pw2");
    ui.click(l.初始登录.id());
    ASSERT_TRUE(mainOpen());
    bindMain();
    EXPECT_EQ(passwordEntries(), Rows{kMail});
    EXPECT_EQ(rowsOf(w().超级列表框1, 1), Rows{{"kept note"}});
    EXPECT_TRUE(earlierAccountFolders().empty());
    restartProgram();
    signInThroughLogin("Alice", "pw2");
    EXPECT_EQ(rowsOf(w().超级列表框2, 5), Rows{kMail});
}

// A crash at every step of a change of what opens the entries: once the
// next start is over, every backup opens as the store does.
class AlignmentAfterACrashTest : public CustodyTest {
protected:
    struct Opener {
        std::string password;
        bool windowsCopy;
        bool operator==(const Opener&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const Opener& o) {
            return os << "password " << o.password << (o.windowsCopy ? ", Windows copy" : "");
        }
    };
    Opener openerOf(const std::string& file) {
        auto store = storage::RecordStore::open(file, datafiles::accessPassword());
        if (!store || store->recordCount() == 0) return {"(does not open)", false};
        const std::string check = datafiles::readDataHeader(*store).passwordCheck;
        Opener o{"?", dir.windowsUser().unprotect(store->keySlot(storage::KeySlot::WindowsUser)).has_value()};
        for (const char* p : {"pw1", "pw2"})
            if (datafiles::matchesLogin(check, p)) o.password = p;
        return o;
    }
    // Alice with automatic sign-in, three versions of data.edb in backup\.
    void seed() {
        for (const std::string& p : dir.fs().paths()) dir.fs().remove(p);
        writeData(dataHeader("*1*Alice", "pw1"), {{"a"}});
        writeDataEx(dataExHeader());
        for (int i = 0; i < 3; ++i) {
            auto store = datafiles::openStore(datafiles::kDataFile, dataKey);
            ASSERT_TRUE(store);
            store->first();
            store->skip();
            ASSERT_TRUE(store->write(datafiles::fieldName(2), "v" + std::to_string(i)) && store->close());
        }
        ASSERT_GE(storage::backupsOf(path(datafiles::kDataFile)).size(), 3u);
    }
public:
    // The two flows, taken by address below.
    void signOut() { ui.click(w().注销按钮.id()); }
    void changePassword() {
        ui.click(w().图形按钮1.id());
        ui.typeText(w().编辑框17.id(), "pw1");
        ui.typeText(w().编辑框16.id(), "pw2");
        ui.click(w().超级按钮12.id());
        // The new password is asked for twice.
        if (mainOpen() && w().编辑框16.text().empty()) {
            ui.typeText(w().编辑框16.id(), "pw2");
            ui.click(w().超级按钮12.id());
        }
    }
};

TEST_F(AlignmentAfterACrashTest, EveryBackupFollowsTheStoreOnceTheNextStartIsOver) {
    ui.respondWith([](const ui::MemoryBackend::ShownMessage&) { return ui::Answer::Ok; }, {});
    struct Flow {
        const char* name;
        void (AlignmentAfterACrashTest::*act)();
    };
    const Flow flows[] = {
        {"password change", &AlignmentAfterACrashTest::changePassword},
        {"sign-out", &AlignmentAfterACrashTest::signOut},
    };
    for (const Flow& flow : flows) {
        seed();
        openMain();
        faults().reset();
        (this->*flow.act)();
        const int steps = faults().steps();
        ASSERT_GT(steps, 0);
        for (int n = 1; n <= steps; ++n) {
            SCOPED_TRACE(std::string(flow.name) + ", a crash at step " + std::to_string(n));
            ui.reset();
            seed();
            openMain();
            faults().reset();
            faults().crashAtStep(n);
            (this->*flow.act)();
            ui.reset();
            faults().reset();
            program.start();
            ui.reset();
            const Opener store = openerOf(path(datafiles::kDataFile));
            for (const storage::Backup& b : storage::backupsOf(path(datafiles::kDataFile)))
                EXPECT_EQ(openerOf(b.path), store) << b.path << " opens otherwise than data.edb";
        }
    }
    ui.respondWith({}, {});
}

// A registration cut short while it put an account's files aside, then a
// restore that brought that account back: its files in the folder of
// earlier accounts are of the current key, and a password change reaches
// them too. Those of another key stay exactly as they were.
TEST_F(AlignmentAfterACrashTest, APasswordChangeReachesBackupsOfItsKeyPutAsideByACrash) {
    ui.respondWith([](const ui::MemoryBackend::ShownMessage&) { return ui::Answer::Ok; }, {});
    seed();
    const std::string folder = path("backup") + "\\earlier-account-20261201-090000-000";
    ASSERT_TRUE(dir.fs().createDirectory(folder));
    const std::string ours = folder + "\\data.edb.20261201-080000-000.bak";
    dir.fs().put(ours, *dir.fs().get(storage::backupsOf(path(datafiles::kDataFile)).at(0).path));
    const std::string theirs = folder + "\\data.edb.20261201-070000-000.bak";
    {
        const storage::DataKey saved = dataKey;
        dataKey = storage::DataKey::generate();
        writeData(dataHeader("Bob", "pw1"), {{"b"}});
        dir.fs().put(theirs, *fileBytes(datafiles::kDataFile));
        dataKey = saved;
    }
    dir.fs().remove(path(datafiles::kDataFile));
    dir.fs().put(path(datafiles::kDataFile), *dir.fs().get(storage::backupsOf(path(datafiles::kDataFile)).at(0).path));
    const auto before = dir.fs().get(theirs);

    openMain();
    changePassword();
    EXPECT_EQ(openerOf(ours), openerOf(path(datafiles::kDataFile)));
    EXPECT_EQ(openerOf(ours).password, "pw2");
    EXPECT_EQ(dir.fs().get(theirs), before) << "an earlier account's file was touched";
    ui.respondWith({}, {});
}

}  // namespace
}  // namespace vorda::signin
