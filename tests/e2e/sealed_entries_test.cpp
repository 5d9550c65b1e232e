// The entries through every way into MainWindow once they are sealed under
// the data key: automatic sign-in through the Windows user's copy of the key,
// a sign-in with the password, and one with a changed password.
#include <string>

#include "files_and_dialogs.h"
#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

using namespace main_form;

class SealedEntriesTest : public AppTest {
protected:
    // The password library's page shows the one entry added below.
    static void expectTheEntry(const App& app, HWND main) {
        auto page = libraryPage(main, false);
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitFor([&] { return rowCount(page->list) == 1; })) << "the entry is not shown";
        EXPECT_EQ(cell(app, page->list, 0, 0), L"银行");
        EXPECT_EQ(cell(app, page->list, 0, 3), L"s3cret-密码");
    }
};

TEST_F(SealedEntriesTest, EveryWayIntoMainWindowOpensTheEntries) {
    App& app = launch(settings().vordaExe);
    HWND main = registerAndOpenMain(app, L"alice", L"secret", true);
    ASSERT_TRUE(main);
    auto page = libraryPage(main, false);
    ASSERT_TRUE(page);
    setText(page->edits[0], L"银行");
    setText(page->edits[3], L"s3cret-密码");
    click(page->addOrUpdate);
    ASSERT_TRUE(expectBox(app, L"确认添加新项目吗？", IDOK));
    ASSERT_NO_FATAL_FAILURE(expectTheEntry(app, main));

    // Automatic sign-in: straight into MainWindow, the entry there.
    app.kill();
    app.start();
    main = app.waitWindow(kMainTitle);
    ASSERT_TRUE(main) << "automatic sign-in did not open MainWindow";
    EXPECT_FALSE(app.window(kLoginTitle));
    ASSERT_NO_FATAL_FAILURE(expectTheEntry(app, main));

    // Signed out, the next start asks for the password, which opens them.
    HWND signOut = control(main, L"Button", kSignOut);
    ASSERT_TRUE(signOut);
    click(signOut);
    ASSERT_TRUE(waitLogin(app));
    app.kill();
    app.start();
    ASSERT_TRUE(waitLogin(app));
    main = signIn(app, L"alice", L"secret");
    ASSERT_TRUE(main);
    ASSERT_NO_FATAL_FAILURE(expectTheEntry(app, main));

    // A changed password opens them; the old one no longer does.
    HWND settingsButton = control(main, L"Button", kSettingsButton);
    HWND oldBox = control(main, L"Edit", kOldPassword);
    HWND newBox = control(main, L"Edit", kNewPassword);
    HWND change = control(main, L"Button", kChangePassword);
    ASSERT_TRUE(settingsButton && oldBox && newBox && change);
    click(settingsButton);
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(oldBox) != FALSE; }));
    setText(oldBox, L"secret");
    setText(newBox, L"新密码 2");
    click(change);
    ASSERT_TRUE(typeAgain(newBox, L"新密码 2", change)) << "the new password was not asked for again";
    ASSERT_TRUE(expectBox(app, L"密码修改成功", IDOK));
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    app.kill();
    app.start();
    login = waitLogin(app);
    ASSERT_TRUE(login);
    submit(*login, L"alice", L"secret", false);
    ASSERT_TRUE(expectBox(app, L"账号或密码错误", IDOK));
    main = signIn(app, L"alice", L"新密码 2");
    ASSERT_TRUE(main);
    ASSERT_NO_FATAL_FAILURE(expectTheEntry(app, main));
}

}  // namespace
}  // namespace vorda::e2e
