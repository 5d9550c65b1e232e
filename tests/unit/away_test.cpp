// Away and back: MainWindow locks when the user leaves (while automatic
// sign-in is off), a lock that comes during a question waits for it, the
// generator's passwords, and LoginWindow's focus.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "libraries/library.h"
#include "libraries/password_generator.h"
#include "mainwindow/away.h"
#include "signin/login_window.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"

namespace vorda::mainwindow {
namespace {

using testing::Rows;

// Fixture for the locking tests: each test signs Alice in over one stored password entry and
// checks that a lock leaves LoginWindow ready for the password again.
class AwayTest : public testing::MainWindowTest {
protected:
    // Writes an empty custom library and one password entry, then signs in through LoginWindow; it
    // fails the test if MainWindow did not open.
    void signIn(bool autoLogin) {
        writeStores({}, {{"mail", "m.example", "bob", "hunter2", ""}});
        signInThroughLogin("Alice", "pw1", autoLogin);
        ASSERT_TRUE(mainOpen());
    }
    signin::LoginWindow login() { return signin::bindLoginWindow(ui, ui.findWindow(GB("Vorda登陆"))); }
    bool loginOpen() {
        const ui::ControlId id = ui.findWindow(GB("Vorda登陆"));
        return id != ui::kNoControl && ui.shown(id);
    }
    // Locked as "注销" leaves it: LoginWindow with the name, the password to type.
    void expectLocked() {
        // The name stays in the first box and the second box is empty and focused, so typing the
        // password is all it takes to unlock.
        EXPECT_FALSE(mainOpen());
        ASSERT_TRUE(loginOpen());
        EXPECT_EQ(login().编辑框1.text(), "Alice");
        EXPECT_TRUE(login().编辑框2.text().empty());
        EXPECT_EQ(ui.focused(), login().编辑框2.id());
    }
};

// One way of leaving. Each trigger gets the backend and MainWindow's id, though only Ctrl+L uses
// the id.
struct Trigger {
    const char* name;
    void (*leave)(ui::MemoryBackend& ui, ui::ControlId main);
};
// The idle trigger advances the clock by exactly kAwayIdleMs, so reaching the limit itself must be
// enough to lock.
const Trigger kTriggers[] = {
    {"session locked", [](ui::MemoryBackend& ui, ui::ControlId) { ui.lockSession(); }},
    {"computer asleep", [](ui::MemoryBackend& ui, ui::ControlId) { ui.sleepComputer(); }},
    {"15 minutes idle", [](ui::MemoryBackend& ui, ui::ControlId) { ui.advanceClock(kAwayIdleMs); }},
    {"Ctrl+L", [](ui::MemoryBackend& ui, ui::ControlId main) { ui.pressShortcut(main, 'L'); }},
};

TEST_F(AwayTest, EachTriggerLocksUnlessAutomaticSignInIsOn) {
    // Runs all eight combinations in one test; restartProgram at the end of each pass gives the
    // next one a fresh program.
    for (const bool autoLogin : {false, true})
        for (const Trigger& t : kTriggers) {
            SCOPED_TRACE(std::string(t.name) + (autoLogin ? ", automatic sign-in on" : ""));
            signIn(autoLogin);
            t.leave(ui, mainId());
            // With automatic sign-in on, no trigger closes MainWindow.
            if (autoLogin) {
                EXPECT_TRUE(mainOpen());
            } else {
                expectLocked();
                // The password brings the entries back.
                ui.typeText(login().编辑框2.id(), "pw1");
                ui.click(login().初始登录.id());
                ASSERT_TRUE(mainOpen());
                // The controls are bound again because MainWindow was closed and reopened.
                bindMain();
                EXPECT_EQ(passwordEntries(), (Rows{{"mail", "m.example", "bob", "hunter2", ""}}));
            }
            restartProgram();
        }
}

TEST_F(AwayTest, InputStartsTheIdleTimeAgain) {
    signIn(false);
    // Typing one minute before the limit restarts the count. After a second wait of the limit less
    // a minute, the total time is past the limit yet MainWindow stays; one more minute makes
    // exactly the limit since the typing and locks it.
    ui.advanceClock(kAwayIdleMs - 60'000);
    ui.typeText((w().*libraries::passwordLibrary().searchBox).id(), "x");
    ui.advanceClock(kAwayIdleMs - 60'000);
    EXPECT_TRUE(mainOpen());
    ui.advanceClock(60'000);
    expectLocked();
}

// A lock while a question is open waits for the answer, whose work is done
// first; the window is never touched after it is gone.
TEST_F(AwayTest, ALockDuringAQuestionOrADialogWaitsForIt) {
    signIn(false);
    showPage(libraries::passwordLibrary());
    ui.clickRow(w().超级列表框2.id(), 0);
    // The callback runs while the confirmation is open: the lock is requested there, and
    // MainWindow must still be open at that moment.
    ui.expectMessage(GB("确认要删除选中项吗？"), GB("提示"), ui::MessageKind::OkCancel, ui::Answer::Ok, [&] {
        ui.lockSession();
        EXPECT_TRUE(mainOpen());
    });
    ui.click((w().*libraries::passwordLibrary().deleteButton).id());
    expectScriptDone();
    // After Ok the deletion is done, and only then does the lock close MainWindow, which leaves
    // the store empty.
    expectLocked();
    EXPECT_EQ(passwordEntries(), Rows{});
    restartProgram();

    signIn(false);
    showPage(libraries::passwordLibrary());
    // The responder locks and then cancels, so the lock arrives while the file dialog is open.
    ui.respondWith({}, [&](const ui::FileDialogRequest&) {
        ui.lockSession();
        return std::optional<std::string>();
    });
    ui.click(w().图形按钮3.id());
    // Clears both responders so that the lambda, which captures locals, is not called again.
    ui.respondWith({}, {});
    expectLocked();
}

TEST_F(AwayTest, ALockTakesACopyOfOursOffTheClipboardButLeavesOthers) {
    for (const bool copiedElsewhere : {false, true}) {
        SCOPED_TRACE(copiedElsewhere ? "copied elsewhere since" : "ours");
        signIn(false);
        showPage(libraries::passwordLibrary());
        ui.clickRow(w().超级列表框2.id(), 0);
        ui.expectNotice(GB("      已复制项目到剪贴板！"), GB("文本复制"), 200);
        // copyButtons[3] copies the fourth data field, the password.
        ui.click((w().*libraries::passwordLibrary().copyButtons[3]).id());
        ASSERT_EQ(ui.clipboard(), "hunter2");
        if (copiedElsewhere) ui.copyElsewhere("theirs");
        ui.pressShortcut(mainId(), 'L');
        // The clipboard is cleared only while it still holds what the program put there.
        EXPECT_EQ(ui.clipboard(), copiedElsewhere ? std::optional<std::string>("theirs") : std::nullopt);
        restartProgram();
    }
}

TEST(PasswordGeneratorTest, DrawsTwentyOfTheAlphabetWithEveryClassAndNeverTheSame) {
    std::string alphabet;
    for (std::string_view c : libraries::kGeneratedClasses) alphabet += c;
    // Characters that are easily mistaken for one another must be absent from every class.
    for (const char lookalike : std::string("0Oo1lI|")) EXPECT_EQ(alphabet.find(lookalike), std::string::npos) << lookalike;
    std::set<std::string> seen;
    std::set<char> used;
    // Over 2000 draws, each password must have the set length, hold a character of every class,
    // use only the alphabet and differ from all earlier ones; together the draws must use every
    // alphabet character.
    for (int i = 0; i < 2000; ++i) {
        const std::string p = libraries::generatePassword();
        ASSERT_EQ(p.size(), libraries::kGeneratedLength);
        for (std::string_view c : libraries::kGeneratedClasses) EXPECT_NE(p.find_first_of(c), std::string::npos) << p;
        for (const char ch : p) {
            EXPECT_NE(alphabet.find(ch), std::string::npos) << p;
            used.insert(ch);
        }
        EXPECT_TRUE(seen.insert(p).second) << "drawn twice: " << p;
    }
    EXPECT_EQ(used.size(), alphabet.size()) << "some characters never came";
}

TEST_F(AwayTest, CtrlGAndTheBoxMenuPutANewPasswordIntoTheBox) {
    signIn(false);
    showPage(libraries::passwordLibrary());
    const ui::Edit& password = *passwordEdits()[3];
    ui.typeText(password.id(), "old");
    // Ctrl+G replaces the text typed into the password box with a generated password of full
    // length.
    ui.pressShortcut(mainId(), 'G');
    EXPECT_EQ(password.text().size(), libraries::kGeneratedLength);
    const std::string first = password.text();

    showPage(libraries::customLibrary());
    const ui::Edit& custom = *customEdits()[2];
    // The custom library's edit-box menu adds 生成密码 after the standard edit items.
    const std::vector<std::string> items = ui.editMenuItems(custom.id());
    EXPECT_EQ(items, (std::vector<std::string>{GB("撤销"), GB("剪切"), GB("复制"), GB("粘贴"), GB("删除"), GB("全选"),
                                               GB("生成密码")}));
    ui.chooseEditMenuItem(custom.id(), GB("生成密码"));
    EXPECT_EQ(custom.text().size(), libraries::kGeneratedLength);
    // A second draw must differ from the first.
    EXPECT_NE(custom.text(), first);
    // Not saved until the user adds or updates.
    EXPECT_EQ(passwordEntries(), (Rows{{"mail", "m.example", "bob", "hunter2", ""}}));
}

TEST_F(AwayTest, LoginWindowWithTheNameFilledInWaitsForThePassword) {
    // With the stores written and nobody signed in, start shows LoginWindow with Alice filled in
    // and the focus in the password box.
    writeStores();
    program.start();
    ASSERT_TRUE(loginOpen());
    EXPECT_EQ(login().编辑框1.text(), "Alice");
    EXPECT_EQ(ui.focused(), login().编辑框2.id());
}

}  // namespace
}  // namespace vorda::mainwindow
