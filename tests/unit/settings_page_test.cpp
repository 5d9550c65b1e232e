// The settings page: changing the login password, the custom column titles and
// the home library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "shared/main_window_form.h"
#include "signin/login_window.h"
#include "datafiles/login_verifier.h"
#include "datafiles/store_files.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"

namespace vorda::settings {
namespace {

using testing::Row;
using testing::Rows;
using testing::u8;

// The expected message texts are kept in UTF-8 and passed through text::gbFromUtf8 when a message
// is scripted, because shown messages are compared in GB form, like the GB(...) literals
// elsewhere.
const char* const kPasswordNotSaved = "密码修改失败：无法写入数据文件 data.edb，原密码仍然有效。";
const char* const kTitlesNotSaved = "设置失败：无法写入数据文件 data.edb，表列名没有保存。";
const char* const kDataExNotSaved = "无法写入数据文件 dataex.edb，本次更改没有保存。";

// Fixture for the settings page. A case first calls openSignedIn, which writes both stores and
// opens MainWindow, then openSettings. The other helpers drive the page's controls through ui or
// read the stores back, so they assume both calls have run.
class SettingsTest : public testing::MainWindowTest {
protected:
    // Signed in automatically, as the marker in front of the name says. The
    // files are written afresh, so a case of a table starts from them.
    void openSignedIn(const std::string& password = "pw1", const std::string& homeFlag = "1") {
        // The stored name carries the *1* marker, so MainWindow opens without LoginWindow. One
        // entry row follows the header record.
        writeData(dataHeader("*1*Alice", password), {{"entry"}});
        // homeFlag becomes the second field of dataex.edb's header. The home tests show that "1"
        // labels the page 密码库 and "0" labels it 自定义库.
        writeDataEx(dataExHeader(homeFlag));
        openMain();
    }
    void openSettings() {
        // 图形按钮1 brings 高级选择夹1 to the settings page. The check records a failure if the click
        // landed elsewhere, since every later step types into that page's boxes.
        ui.click(w().图形按钮1.id());
        ASSERT_EQ(w().高级选择夹1.currentPage(), shared::kSettingsPage);
    }
    // Asked for the new password again, the user types it again and clicks
    // once more.
    void changePassword(const std::string& oldPassword, const std::string& newPassword) {
        // 编辑框17 takes the old password and 编辑框16 the new one. typeText replaces a box's text: the
        // tests read back exactly what was typed.
        ui.typeText(w().编辑框17.id(), oldPassword);
        ui.typeText(w().编辑框16.id(), newPassword);
        ui.click(w().超级按钮12.id());
        // The retype happens only when the page asks for it. A case stopped by an earlier check
        // therefore sees a single click and a single scripted message.
        confirmIfAsked(w().编辑框16.id(), newPassword, w().超级按钮12.id());
    }
    // The five title boxes in column order: box 0 holds the title of list column 1, and so on up
    // to column 5.
    std::vector<const ui::Edit*> titleBoxes() const {
        const auto& c = w();
        return {&c.编辑框9, &c.编辑框10, &c.编辑框11, &c.编辑框12, &c.编辑框13};
    }
    void typeTitles(const std::vector<std::string>& titles) {
        // titles must hold at most five entries. Boxes past titles.size() keep their text.
        for (std::size_t i = 0; i < titles.size(); ++i) ui.typeText(titleBoxes()[i]->id(), titles[i]);
    }
    std::vector<std::string> columnTitles() const {
        std::vector<std::string> out;
        // Columns 1 to 5 are read, the ones the five title boxes name. Column 0 is not compared.
        for (int k = 1; k <= 5; ++k) out.push_back(w().超级列表框1.columnTitle(k));
        return out;
    }
    std::vector<std::string> captions() const {
        const auto& c = w();
        // These are the five labels that ColumnTitlesTakeEffectAtTheNextOpening expects to equal
        // the list's column titles, in the same order.
        return {c.透明标签7.text(), c.透明标签8.text(), c.透明标签9.text(), c.透明标签10.text(), c.透明标签11.text()};
    }
    std::vector<std::string> storedTitles() {
        // Row 0 of data.edb is the header: field 0 is the stored name and field 1 the login. For
        // {"*1*Alice", login, t1..t5} this returns {t1..t5}.
        const Row header = dataRecords().at(0);
        return {header.begin() + 2, header.end()};
    }
    // Every handler closes what it opened.
    void expectNoStoreOpen() {
        // Both stores are checked because the home button writes dataex.edb while the password and
        // title handlers write data.edb.
        EXPECT_FALSE(dir.fs().isLocked(path(datafiles::kDataFile) + ".lock"));
        EXPECT_FALSE(dir.fs().isLocked(path(datafiles::kDataExFile) + ".lock"));
    }
    void makeReadOnly(const char* file) {
        // Marks the file read-only so the program's next write to it fails. The cases that use it
        // reset the attribute to kAttrArchive before the file is written again.
        ASSERT_TRUE(dir.fs().setAttributes(path(file), platform::kAttrReadOnly));
    }
    // Found by its GB title. kNoControl means no LoginWindow exists.
    ui::ControlId loginId() const { return ui.findWindow(GB("Vorda登陆")); }
};

// The login password is masked wherever it is typed, and only there (form
// names are UTF-8).
TEST(PasswordBoxes, MaskEveryBoxTheLoginPasswordIsTypedInto) {
    // window only labels a failure. masked lists the edit boxes expected to carry the password
    // flag, in creation order.
    struct Form {
        const char* window;
        ui::FormSpec form;
        std::vector<std::string> masked;
    };
    const Form forms[] = {
        {"LoginWindow", signin::loginWindowForm(), {"编辑框2"}},
        {"MainWindow", shared::mainWindowForm(), {"编辑框17", "编辑框16"}},
    };
    for (const Form& f : forms) {
        std::vector<std::string> masked;
        // Every Edit with the password flag is collected in creation order. Comparing whole
        // vectors fails on an extra masked box as well as on a missing one.
        for (const ui::ControlSpec& c : f.form.controls)
            if (c.kind == ui::Kind::Edit && c.password) masked.push_back(c.name);
        EXPECT_EQ(masked, f.masked) << f.window;
    }
}

TEST_F(SettingsTest, PasswordChecksStopAtTheFirstThatApplies) {
    // Which of the two password boxes should hold the focus once the message is dismissed.
    enum Box { Old, New };
    struct Case {
        const char* oldPassword;
        const char* newPassword;
        const char* message;
        const char* title;
        ui::MessageKind type;
        Box focus;
    };
    // All cases run in one window without reopening it, and each types over both boxes. The
    // comparisons are exact: letter case, a blank on either side and a prefix of "pw1" all count
    // as wrong. The same-password warning's title differs from the wrong-password one by its final
    // mark, and titles are compared exactly.
    const Case cases[] = {
        {"", "", "请输入原始密码！", "提示", ui::MessageKind::Ok, Old},
        {"", "pw2", "请输入原始密码！", "提示", ui::MessageKind::Ok, Old},
        // The old password is not compared before the new one is there.
        {"wrong", "", "请输入新密码！", "提示", ui::MessageKind::Ok, New},
        {"PW1", "pw2", "抱歉，原始密码错误！", "警告", ui::MessageKind::Warning, Old},
        {"pw1 ", "pw2", "抱歉，原始密码错误！", "警告", ui::MessageKind::Warning, Old},
        {" pw1", "pw2", "抱歉，原始密码错误！", "警告", ui::MessageKind::Warning, Old},
        {"pw", "pw2", "抱歉，原始密码错误！", "警告", ui::MessageKind::Warning, Old},
        {"pw1", "pw1", "新旧密码相同，请重新输入！", "警告！", ui::MessageKind::Warning, New},
    };
    openSignedIn();
    openSettings();
    // Taken once. The final check confirms that none of the stopped changes wrote to data.edb.
    const auto before = fileBytes(datafiles::kDataFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("old '") + c.oldPassword + "' new '" + c.newPassword + "'");
        // Scripted before the click that raises it. expectScriptDone then checks that the scripted
        // message came up.
        ui.expectMessage(text::gbFromUtf8(c.message), text::gbFromUtf8(c.title), c.type);
        changePassword(c.oldPassword, c.newPassword);
        expectScriptDone();

        // The focus goes to the box the message is about: the old box for a missing or wrong old
        // password, the new box otherwise.
        EXPECT_TRUE((c.focus == Old ? w().编辑框17 : w().编辑框16).hasFocus());
        // What the user typed stays.
        EXPECT_EQ(w().编辑框17.text(), c.oldPassword);
        EXPECT_EQ(w().编辑框16.text(), c.newPassword);
        // A stopped change keeps the user signed in, on the settings page, with no LoginWindow.
        EXPECT_TRUE(mainOpen());
        EXPECT_EQ(loginId(), ui::kNoControl);
        EXPECT_EQ(w().高级选择夹1.currentPage(), shared::kSettingsPage);
        expectNoStoreOpen();
    }
    EXPECT_EQ(fileBytes(datafiles::kDataFile), before);
}

TEST_F(SettingsTest, NewPasswordIsStoredAndOnlyItSignsIn) {
    openSignedIn();
    openSettings();
    // The callback runs while the message is up. It shows that the sign-out happens only after the
    // user answers Ok.
    ui.expectMessage(GB("密码修改成功"), GB("信息："), ui::MessageKind::Ok, ui::Answer::Ok, [&] {
        EXPECT_TRUE(mainOpen()) << "signed out before the message";
    });
    changePassword("pw1", "new pw");
    expectScriptDone();

    // Signed out: automatic sign-in is off and LoginWindow asks again.
    EXPECT_EQ(testing::withLoginShownAs(dataRecords().at(0), "new pw"), dataHeader("Alice", "new pw"));
    EXPECT_FALSE(mainOpen());
    ASSERT_NE(loginId(), ui::kNoControl);
    signin::LoginWindow login = signin::bindLoginWindow(ui, loginId());
    EXPECT_TRUE(ui.shown(login.window.id()));
    // LoginWindow comes up with the name filled in and the automatic sign-in box unticked.
    EXPECT_EQ(login.编辑框1.text(), "Alice");
    EXPECT_FALSE(login.选择框1.checked());
    expectNoStoreOpen();

    // The old password is now refused with the sign-in message, and MainWindow stays closed.
    ui.typeText(login.编辑框2.id(), "pw1");
    ui.expectMessage(GB("账号或密码错误"), GB("信息："), ui::MessageKind::Ok);
    ui.click(login.初始登录.id());
    expectScriptDone();
    EXPECT_FALSE(mainOpen());

    ui.typeText(login.编辑框2.id(), "new pw");
    ui.click(login.初始登录.id());
    EXPECT_TRUE(mainOpen());
}

// The new password is typed twice, once the other checks have passed: a typo
// would leave a password nobody knows and the entries locked away. A retype
// that differs changes nothing, and the old password still signs in.
TEST_F(SettingsTest, TheNewPasswordIsTypedTwice) {
    // changes tells whether the retype equals the first new password exactly. Only then is the
    // password stored and the user signed out.
    struct Case {
        const char* what;
        std::string retyped;
        bool changes;
    };
    const Case cases[] = {
        {"the same again", "new pw", true},
        {"another password", "new pw2", false},
        {"other letter case", "New pw", false},
        {"a trailing blank", "new pw ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // openSignedIn rewrites both stores and each case ends with restartProgram, so every case
        // starts from "pw1" with nothing carried over.
        openSignedIn();
        openSettings();
        const auto before = fileBytes(datafiles::kDataFile);
        ui.typeText(w().编辑框17.id(), "pw1");
        ui.typeText(w().编辑框16.id(), "new pw");
        ui.click(w().超级按钮12.id());

        // Asked again; nothing changed yet.
        EXPECT_EQ(w().编辑框16.text(), "");
        EXPECT_TRUE(w().编辑框16.hasFocus());
        EXPECT_EQ(u8(ui.shownTip(w().编辑框16.id())), "请再次输入新密码以确认");
        EXPECT_EQ(w().编辑框17.text(), "pw1");
        EXPECT_TRUE(mainOpen());
        EXPECT_EQ(fileBytes(datafiles::kDataFile), before);
        expectNoStoreOpen();

        ui.typeText(w().编辑框16.id(), c.retyped);
        // The message text and title are chosen by whether the retype matches, and both are
        // compared exactly.
        ui.expectMessage(c.changes ? GB("密码修改成功") : GB("两次输入的密码不一致，请重新输入。"),
                         c.changes ? GB("信息：") : GB("提示"), ui::MessageKind::Ok);
        ui.click(w().超级按钮12.id());
        expectScriptDone();
        expectNoStoreOpen();
        if (c.changes) {
            EXPECT_FALSE(mainOpen());
            EXPECT_EQ(testing::withLoginShownAs(dataRecords().at(0), "new pw"),
                      dataHeader("Alice", "new pw"));
            // continue skips the steps below, which apply only when the retype differed.
            restartProgram();
            continue;
        }
        // A differing retype leaves data.edb as it was and empties and focuses the new box again.
        EXPECT_EQ(fileBytes(datafiles::kDataFile), before);
        EXPECT_TRUE(mainOpen());
        EXPECT_EQ(w().编辑框16.text(), "");
        EXPECT_TRUE(w().编辑框16.hasFocus());

        // The first new password is forgotten: typed again, it is asked for
        // once more instead of being taken.
        ui.typeText(w().编辑框16.id(), "new pw");
        ui.click(w().超级按钮12.id());
        EXPECT_EQ(u8(ui.shownTip(w().编辑框16.id())), "请再次输入新密码以确认");
        EXPECT_EQ(fileBytes(datafiles::kDataFile), before);

        // The old password still signs in.
        ui.click(w().注销按钮.id());
        ASSERT_NE(loginId(), ui::kNoControl);
        signin::LoginWindow login = signin::bindLoginWindow(ui, loginId());
        ui.typeText(login.编辑框2.id(), "pw1");
        ui.click(login.初始登录.id());
        EXPECT_TRUE(mainOpen()) << "the old password no longer signs in";
        restartProgram();
    }
}

// At the second click the checks run again before the retype is compared;
// one that stops the change keeps the new password typed first.
TEST_F(SettingsTest, TheChecksRunAgainAtTheSecondClick) {
    // oldAtRetype and retyped are what the boxes hold at the second click. message, title and kind
    // are what that click must report.
    struct Case {
        const char* oldAtRetype;
        const char* retyped;
        const char* message;
        const char* title;
        ui::MessageKind kind;
    };
    const Case cases[] = {
        {"", "new pw", "请输入原始密码！", "提示", ui::MessageKind::Ok},
        {"pw1", "", "请输入新密码！", "提示", ui::MessageKind::Ok},
        {"wrong", "new pw", "抱歉，原始密码错误！", "警告", ui::MessageKind::Warning},
        {"pw1", "pw1", "新旧密码相同，请重新输入！", "警告！", ui::MessageKind::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        openSignedIn();
        openSettings();
        const auto before = fileBytes(datafiles::kDataFile);
        ui.typeText(w().编辑框17.id(), "pw1");
        ui.typeText(w().编辑框16.id(), "new pw");
        ui.click(w().超级按钮12.id());

        // Both boxes are typed over between the two clicks, so the second click sees new contents.
        ui.typeText(w().编辑框17.id(), c.oldAtRetype);
        ui.typeText(w().编辑框16.id(), c.retyped);
        ui.expectMessage(text::gbFromUtf8(c.message), text::gbFromUtf8(c.title), c.kind);
        ui.click(w().超级按钮12.id());
        expectScriptDone();
        EXPECT_EQ(fileBytes(datafiles::kDataFile), before);
        EXPECT_TRUE(mainOpen());

        // The page still holds "new pw" as the first entry, so this single click succeeds without
        // asking for a retype. For the "wrong" case, pw1 with new pw gives 密码修改成功 at once.
        ui.typeText(w().编辑框17.id(), "pw1");
        ui.typeText(w().编辑框16.id(), "new pw");
        ui.expectMessage(GB("密码修改成功"), GB("信息："), ui::MessageKind::Ok);
        ui.click(w().超级按钮12.id());
        expectScriptDone();
        EXPECT_FALSE(mainOpen());
        EXPECT_EQ(testing::withLoginShownAs(dataRecords().at(0), "new pw"), dataHeader("Alice", "new pw"));
        restartProgram();
    }
}

// A password was once stored cut to its field's 100 bytes; its owner could
// not sign in with what they typed. Every byte counts now.
TEST_F(SettingsTest, ALongNewPasswordCountsInFull) {
    // sixty holds sixty such characters, 120 bytes in all.
    const std::string chinese = GB("密");  // two bytes
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += chinese;
    // One password is 120 'x' bytes. The other is 121 bytes, and its leading "a" puts the 100-byte
    // cut inside a character: 1 + 99 bytes ends on the first byte of the fiftieth two-byte
    // character.
    const std::string typed[] = {std::string(120, 'x'), "a" + sixty};
    for (const std::string& password : typed) {
        SCOPED_TRACE(password.size());
        openSignedIn();
        openSettings();
        ui.expectMessage(GB("密码修改成功"), GB("信息："), ui::MessageKind::Ok);
        changePassword("pw1", password);
        expectScriptDone();
        const std::string stored = dataRecords().at(0).at(1);
        // The stored login matches every byte typed, but not the first 100 bytes alone.
        EXPECT_TRUE(datafiles::matchesLogin(stored, password));
        EXPECT_FALSE(datafiles::matchesLogin(stored, password.substr(0, 100)));
        // The stored field does not hold the typed text itself: the password's first 20 bytes
        // appear nowhere in it.
        EXPECT_EQ(stored.find(password.substr(0, 20)), std::string::npos);
        restartProgram();
    }
}

TEST_F(SettingsTest, APasswordThatCannotBeStoredKeepsTheOldOneAndTheWindow) {
    openSignedIn();
    openSettings();
    const auto before = fileBytes(datafiles::kDataFile);
    // From here every write to data.edb fails, so the change cannot store pw2.
    makeReadOnly(datafiles::kDataFile);

    ui.expectMessage(text::gbFromUtf8(kPasswordNotSaved), GB("错误"), ui::MessageKind::Warning);
    changePassword("pw1", "pw2");
    expectScriptDone();

    // The failed change leaves data.edb, the window and the sign-in as they were, and no store
    // stays open.
    EXPECT_EQ(fileBytes(datafiles::kDataFile), before);
    EXPECT_TRUE(mainOpen());
    EXPECT_EQ(loginId(), ui::kNoControl);
    expectNoStoreOpen();

    // Once the file can be written again, the old password is still the one asked for.
    ASSERT_TRUE(dir.fs().setAttributes(path(datafiles::kDataFile), platform::kAttrArchive));
    // pw2 is refused as the old password, which shows the failed change took effect nowhere.
    ui.expectMessage(GB("抱歉，原始密码错误！"), GB("警告"), ui::MessageKind::Warning);
    changePassword("pw2", "pw3");
    expectScriptDone();
    ui.expectMessage(GB("密码修改成功"), GB("信息："), ui::MessageKind::Ok);
    changePassword("pw1", "pw3");
    expectScriptDone();
    EXPECT_EQ(testing::withLoginShownAs(dataRecords().at(0), "pw3"), dataHeader("Alice", "pw3"));
}

TEST_F(SettingsTest, ColumnTitlesTakeEffectAtTheNextOpening) {
    // One case mixes GB and ASCII titles with an empty fourth title, and the other empties all
    // five. storedTitles equals titles in both, so empty titles are stored as empty.
    const std::vector<std::vector<std::string>> cases = {
        {GB("网站"), "User", GB("口令"), "", GB("说明")},
        {"", "", "", "", ""},
    };
    for (const auto& titles : cases) {
        SCOPED_TRACE(u8(titles[0]));
        openSignedIn();
        // Taken before any change. The open window must still show these after the titles are
        // stored.
        const auto shownBefore = columnTitles();
        ASSERT_EQ(shownBefore, defaultTitles());
        openSettings();
        typeTitles(titles);

        ui.expectMessage(GB("设置完毕，请重启软件生效"), GB("信息："), ui::MessageKind::Ok);
        ui.click(w().超级按钮11.id());
        expectScriptDone();

        // The titles land in header fields 2 to 6, while the name, marker and login stay as
        // openSignedIn wrote them.
        EXPECT_EQ(storedTitles(), titles);
        // Nothing else of the header changes.
        EXPECT_EQ(dataRecords().at(0), dataHeader("*1*Alice", "pw1", titles));
        // The open window keeps what it was created with.
        EXPECT_EQ(columnTitles(), shownBefore);
        EXPECT_EQ(captions(), shownBefore);
        EXPECT_EQ(w().高级选择夹1.currentPage(), shared::kSettingsPage);
        expectNoStoreOpen();

        // Only a newly created MainWindow reads the stored titles into the list and the labels.
        reopen();
        EXPECT_EQ(columnTitles(), titles);
        EXPECT_EQ(captions(), titles);
        restartProgram();
    }
}

TEST_F(SettingsTest, SettingsButtonRefillsTheTitleBoxesFromTheStore) {
    openSignedIn();
    openSettings();
    // The boxes start from the titles in the store, here the defaults.
    EXPECT_EQ(textsOf(titleBoxes()), defaultTitles());

    // These titles are typed but never stored. After 超级链接框1 and a return through 图形按钮1, the boxes
    // show the store's titles again.
    typeTitles({"a", "b", "c", "d", "e"});
    ui.click(w().超级链接框1.id());
    openSettings();
    EXPECT_EQ(textsOf(titleBoxes()), defaultTitles());

    // The store, not what the window started with, is what the boxes show.
    const std::vector<std::string> changed = {"1", "", "3", "", "5"};
    // Written behind the open window, so only a read of the store at the later click can show
    // these values.
    writeData(dataHeader("*1*Alice", "pw1", changed));
    ui.click(w().超级链接框2.id());
    openSettings();
    EXPECT_EQ(textsOf(titleBoxes()), changed);
    expectNoStoreOpen();
}

TEST_F(SettingsTest, ColumnTitlesThatCannotBeStoredAreReported) {
    // There are two ways the write fails: the file is read-only, or writeData(std::nullopt) leaves
    // data.edb without the header record the titles belong to.
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only file" : "header record gone");
        openSignedIn();
        openSettings();
        typeTitles({"a", "b", "c", "d", "e"});
        if (readOnly) {
            makeReadOnly(datafiles::kDataFile);
        } else {
            writeData(std::nullopt);
        }
        // Taken after the damage, so the check compares against the file the failing click found.
        const auto before = fileBytes(datafiles::kDataFile);

        ui.expectMessage(text::gbFromUtf8(kTitlesNotSaved), GB("错误"), ui::MessageKind::Warning);
        ui.click(w().超级按钮11.id());
        expectScriptDone();

        EXPECT_EQ(fileBytes(datafiles::kDataFile), before);
        expectNoStoreOpen();
        // Clears the read-only attribute so the next case can write the file again.
        ASSERT_TRUE(dir.fs().setAttributes(path(datafiles::kDataFile), platform::kAttrArchive));
        restartProgram();
    }
}

TEST_F(SettingsTest, HomeButtonCyclesBetweenTheTwoLibraries) {
    openSignedIn("pw1", "1");
    openSettings();
    EXPECT_EQ(u8(w().透明标签23.text()), "密码库");

    // Starting from "1", each click writes the other flag and relabels 透明标签23: 1 to 0, 0 to 1,
    // then 1 to 0.
    const std::pair<const char*, const char*> expected[] = {{"0", "自定义库"}, {"1", "密码库"}, {"0", "自定义库"}};
    for (const auto& [flag, label] : expected) {
        SCOPED_TRACE(flag);
        ui.click(w().超级按钮21.id());
        EXPECT_EQ(dataExRecords().at(0), dataExHeader(flag));
        EXPECT_EQ(u8(w().透明标签23.text()), label);
        // No message, and the page shown stays.
        EXPECT_EQ(w().高级选择夹1.currentPage(), shared::kSettingsPage);
        expectNoStoreOpen();
    }

    // The next opening starts on the library chosen.
    reopen();
    EXPECT_EQ(w().高级选择夹1.currentPage(), shared::kCustomPage);
}

TEST_F(SettingsTest, HomeButtonReadsTheFlagAsANumber) {
    struct Case {
        const char* stored;
        const char* written;  // what the flag is after the click
        const char* label;    // the label after the click
    };
    // The flag is read as the number it starts with. Text with no leading number counts as 0 and
    // flips to "1", and "1 " counts as 1 and flips to "0". "10" is ten, and like any value other
    // than 0 or 1 it is left as it is.
    const Case cases[] = {
        {"", "1", "密码库"},  // empty counts as 0
        {"abc", "1", "密码库"},
        {"0x", "1", "密码库"},
        {"1 ", "0", "自定义库"},
        {"2", "2", "密码库"},  // neither 0 nor 1: nothing happens
        {"-1", "-1", "密码库"},
        {"10", "10", "密码库"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored '") + c.stored + "'");
        // Each case writes its own stored flag into dataex.edb before MainWindow opens.
        openSignedIn("pw1", c.stored);
        openSettings();
        ui.click(w().超级按钮21.id());
        EXPECT_EQ(dataExRecords().at(0), dataExHeader(c.written));
        EXPECT_EQ(u8(w().透明标签23.text()), c.label);
        restartProgram();
    }
}

TEST_F(SettingsTest, AHomeFlagThatCannotBeStoredLeavesTheLabel) {
    // The same two failures as for the titles, this time on dataex.edb.
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only file" : "header record gone");
        openSignedIn("pw1", "1");
        openSettings();
        if (readOnly) {
            makeReadOnly(datafiles::kDataExFile);
        } else {
            writeDataEx(std::nullopt);
        }
        const auto before = fileBytes(datafiles::kDataExFile);

        ui.expectMessage(text::gbFromUtf8(kDataExNotSaved), GB("错误"), ui::MessageKind::Warning);
        ui.click(w().超级按钮21.id());
        expectScriptDone();

        EXPECT_EQ(fileBytes(datafiles::kDataExFile), before);
        // The label keeps 密码库 because the flag "1" could not be replaced.
        EXPECT_EQ(u8(w().透明标签23.text()), "密码库");
        expectNoStoreOpen();
        // Clears the read-only attribute before the next case writes dataex.edb.
        ASSERT_TRUE(dir.fs().setAttributes(path(datafiles::kDataExFile), platform::kAttrArchive));
        restartProgram();
    }
}

}  // namespace
}  // namespace vorda::settings
