// MainWindow as the user meets it after signing in: the home page, page
// changes by the links and the settings button, sign-out and the ways out.
#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

using namespace main_form;

// SetUp registers with automatic sign-in ticked, so every test starts on an open MainWindow. It
// keeps the handles of the three pages and the indicator, and these handles stay valid across page
// changes.
class MainWindowTest : public AppTest {
protected:
    void SetUp() override {
        app_ = &launch(settings().vordaExe);
        main_ = registerAndOpenMain(*app_, L"alice", L"secret", true);
        ASSERT_TRUE(main_) << "MainWindow did not open after registration";
        // The true/false argument selects which library page is returned; the two results are kept
        // as the custom page and the password page.
        auto custom = libraryPage(main_, true), password = libraryPage(main_, false);
        ASSERT_TRUE(custom && password);
        customPage_ = custom->page;
        passwordPage_ = password->page;
        HWND oldPassword = control(main_, L"Edit", kOldPassword);
        ASSERT_TRUE(oldPassword);
        // The settings page has no box of its own to look up, so it is reached from the
        // old-password edit: the edit's parent is a group box, and that group box's parent is the
        // page.
        settingsPage_ = GetParent(GetParent(oldPassword));  // edit, group box, page
        // The indicator is looked up at its password-link position, so finding it also shows that
        // the window opened on the password library.
        indicator_ = control(main_, L"VordaSurface", kIndicatorAtPassword);
        ASSERT_TRUE(indicator_) << "图片框1 is not above the password link";
    }

    // Which of the three pages shows: 0, 1, 3, or -1 for none or several.
    int shownPage() const {
        const bool shown[] = {IsWindowVisible(customPage_) != FALSE, IsWindowVisible(passwordPage_) != FALSE,
                              IsWindowVisible(settingsPage_) != FALSE};
        // Exactly one page may be visible. For example, custom and settings both visible gives a
        // sum of 2, and the result is -1.
        if (shown[0] + shown[1] + shown[2] != 1) return -1;
        return shown[0] ? 0 : shown[1] ? 1 : 3;
    }

    void shoot(const wchar_t* name) {
        if (settings().screenshotDir.empty()) return;
        paintSettled(main_);
        screenshot(settings().screenshotDir + L"\\" + name);
    }

    App* app_ = nullptr;
    HWND main_ = nullptr;
    HWND customPage_ = nullptr, passwordPage_ = nullptr, settingsPage_ = nullptr, indicator_ = nullptr;
};

TEST_F(MainWindowTest, OpensCentredOnThePasswordLibrary) {
    RECT outer;
    GetWindowRect(main_, &outer);
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 846) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 523) / 2);
    EXPECT_EQ(shownPage(), 1);
    EXPECT_TRUE(IsWindowVisible(indicator_));
    EXPECT_EQ(text(control(main_, L"VordaLabel", {72, 142, 48, 24})), L"alice") << "user name without the marker";
    shoot(L"main_password.png");
}

TEST_F(MainWindowTest, LinksAndTheSettingsButtonChangePages) {
    HWND customLink = control(main_, L"VordaLabel", kCustomLink);
    HWND passwordLink = control(main_, L"VordaLabel", kPasswordLink);
    HWND settingsButton = control(main_, L"Button", kSettingsButton);
    ASSERT_TRUE(customLink && passwordLink && settingsButton);
    // The labels are pressed with a posted button-down and button-up at 5,5 in the label's own
    // client coordinates. settle() then lets the page change be processed.
    auto press = [](HWND link) {
        postMouse(link, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
        postMouse(link, WM_LBUTTONUP, 5, 5, 0);
        settle(link);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int page;
        bool indicatorShown;
        Box indicator;
        const wchar_t* shot;
    };
    // The steps run in order, each starting from where the previous one left the window. The
    // settings step expects the indicator hidden, so its empty box is never compared.
    const Step steps[] = {
        {"custom link", [&] { press(customLink); }, 0, true, kIndicatorAtCustom, L"main_custom.png"},
        {"settings button", [&] { click(settingsButton); }, 3, false, {}, L"main_settings.png"},
        {"custom link after settings", [&] { press(customLink); }, 0, true, kIndicatorAtCustom, nullptr},
        {"password link", [&] { press(passwordLink); }, 1, true, kIndicatorAtPassword, nullptr},
        {"password link again", [&] { press(passwordLink); }, 1, true, kIndicatorAtPassword, nullptr},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_TRUE(waitFor([&] { return shownPage() == s.page; })) << s.what << ": page " << shownPage();
        EXPECT_EQ(IsWindowVisible(indicator_) != FALSE, s.indicatorShown) << s.what;
        if (s.indicatorShown) {
            EXPECT_EQ(boxOf(main_, indicator_), s.indicator) << s.what;
        }
        if (s.shot) shoot(s.shot);
    }
}

// Typing after a Tab goes to the next box: the page's edit boxes in reading
// order, then its buttons, the search box and the list, then the sidebar and
// the top bar, and round again.
TEST_F(MainWindowTest, TabVisitsThePasswordPagesBoxesThenItsButtons) {
    auto page = libraryPage(main_, false);
    ASSERT_TRUE(page);
    // Expected focus order: the page's edits, its copy buttons, add/update, remove, the search box
    // and the list, then the sign-out, minimise and close buttons.
    std::vector<HWND> expected(std::begin(page->edits), std::end(page->edits));
    for (const Box& b : kPasswordCopies) expected.push_back(controlIn(main_, page->page, L"Button", b));
    for (HWND h : {page->addOrUpdate, page->remove, page->searchBox, page->list}) expected.push_back(h);
    for (const Box& b : {kSignOut, kMinimize, kClose}) expected.push_back(control(main_, L"Button", b));
    for (HWND h : expected) ASSERT_TRUE(h);

    // A click on the first edit places the focus at the start of the cycle.
    postMouse(expected.front(), WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    postMouse(expected.front(), WM_LBUTTONUP, 5, 5, 0);
    ASSERT_TRUE(waitFor([&] { return focusOf(main_) == expected.front(); }));
    // i runs up to size(), so the last Tab wraps around. With 12 stops, i = 12 expects expected[0]
    // again.
    for (std::size_t i = 1; i <= expected.size(); ++i) {
        HWND from = focusOf(main_);
        HWND next = expected[i % expected.size()];
        // The Tab is posted to whichever control holds the focus now, since a posted key goes only
        // to the window it is addressed to.
        postKey(from, VK_TAB);
        EXPECT_TRUE(waitFor([&] { return focusOf(main_) == next; }))
            << "stop " << i << ": at " << utf8(className(focusOf(main_))) << " '" << utf8(text(focusOf(main_)))
            << "'";
    }
}

// What a screen reader says of a control drawn by the program is its window
// text: the caption it shows, and for a picture button what it does.
TEST_F(MainWindowTest, SelfDrawnControlsCarryTheirNames) {
    struct Named {
        HWND parent;
        const wchar_t* cls;
        Box box;
        const wchar_t* name;
    };
    const Named table[] = {
        {main_, L"Button", kSignOut, L"注销"},
        {main_, L"Button", kImportButton, L"导入"},
        {main_, L"Button", kExportButton, L"导出"},
        {main_, L"Button", kSettingsButton, L"设置"},
        {passwordPage_, L"Button", kSearchButton, L"搜索"},
        {customPage_, L"Button", kSearchButton, L"搜索"},
        {main_, L"VordaLabel", kCustomLink, L"自定义库"},
        {main_, L"VordaLabel", kPasswordLink, L"密码库"},
        {main_, L"VordaLabel", {33, 2, 121, 24}, L"欢迎使用Vorda"},
        {main_, L"VordaLabel", {16, 320, 96, 24}, L"密码库已存 "},
        {main_, L"VordaLabel", {128, 320, 48, 24}, L"条记录"},
        {passwordPage_, L"VordaLabel", {200, 71, 61, 24}, L"项目名"},
        {passwordPage_, L"VordaLabel", {511, 72, 61, 24}, L"地址"},
    };
    for (const Named& n : table) {
        HWND h = controlIn(main_, n.parent, n.cls, n.box);
        ASSERT_TRUE(h) << utf8(n.name) << ": no " << utf8(n.cls) << " at " << n.box.x << "," << n.box.y;
        EXPECT_EQ(text(h), n.name);
    }
    // Every picture button (owner-drawn) has a name.
    for (HWND h : controls(main_, L"Button"))
        if ((GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW) {
            const Box b = boxOf(main_, h);
            EXPECT_NE(text(h), L"") << "picture button at " << b.x << "," << b.y;
        }
}

TEST_F(MainWindowTest, SignOutReturnsToLoginWithAutomaticSignInOff) {
    HWND signOut = control(main_, L"Button", kSignOut);
    ASSERT_TRUE(signOut);
    EXPECT_EQ(text(signOut), L"注销");
    click(signOut);
    auto login = waitLogin(*app_);
    ASSERT_TRUE(login);
    EXPECT_TRUE(app_->waitNoWindow(kMainTitle));
    EXPECT_EQ(text(login->userName), L"alice");
    EXPECT_FALSE(checked(login->autoLogin));
    // Signing out closes MainWindow but not the program; the login window remains in the same
    // process.
    ASSERT_TRUE(app_->running());

    // A kill and a start check that signing out also cleared the stored automatic sign-in, not
    // just the tick on the form.
    app_->kill();
    app_->start();
    login = waitLogin(*app_);
    ASSERT_TRUE(login) << "automatic sign-in is still on after signing out";
    EXPECT_TRUE(waitFor([&] { return text(login->button) == kSignIn; }));
    EXPECT_FALSE(app_->window(kMainTitle));
}

TEST_F(MainWindowTest, EscAndTheCloseButtonEndTheProgram) {
    const std::pair<const char*, std::function<void(HWND)>> ways[] = {
        {"Esc", [](HWND main) { postKey(main, VK_ESCAPE); }},
        {"×", [](HWND main) {
             HWND close = control(main, L"Button", kClose);
             ASSERT_TRUE(close);
             EXPECT_EQ(text(close), L"×");
             click(close);
         }},
    };
    // Each way starts from MainWindow, opened by automatic sign-in, and ends with the program
    // exited. The start() at the end of each pass sets up the next one.
    for (const auto& [what, act] : ways) {
        HWND main = app_->waitWindow(kMainTitle);
        ASSERT_TRUE(main) << what;
        act(main);
        EXPECT_TRUE(app_->waitExit()) << what;
        app_->start();  // automatic sign-in opens MainWindow again
    }
}

}  // namespace
}  // namespace vorda::e2e
