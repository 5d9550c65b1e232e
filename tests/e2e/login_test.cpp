// LoginWindow as the user meets it: first start, registration, sign-in,
// automatic sign-in, and the window itself.
#include "files_and_dialogs.h"
#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

// Each test launches its own instance through start(). restart() kills and relaunches that same
// App, so anything stored before the kill, such as the account or the automatic sign-in choice, is
// what the next start reads.
class LoginTest : public AppTest {
protected:
    App& start() { return launch(settings().vordaExe); }

    // Registers an account on a first start and waits for MainWindow.
    void registerAccount(App& app, const std::wstring& user, const std::wstring& password, bool autoLogin) {
        // Registration runs in a fixed order: the login window appears, then its button shows
        // kRegister, then the form is submitted, then MainWindow appears. Any step that fails ends
        // the calling test here, because these are ASSERTs.
        auto login = waitLogin(app);
        ASSERT_TRUE(login);
        // Waiting for the kRegister caption makes sure the form is in its first-start state before
        // any text goes in.
        ASSERT_TRUE(waitFor([&] { return text(login->button) == kRegister; }));
        // registerWith reports failure when the password box is not emptied for the retype, which
        // is why that is the message streamed on failure.
        ASSERT_TRUE(registerWith(*login, user, password, autoLogin))
            << "the password was not asked for again";
        ASSERT_TRUE(app.waitWindow(kMainTitle)) << "MainWindow did not open after registration";
    }

    void restart(App& app) {
        // kill() rather than a close, so the next start sees only what the program had already
        // written to disk.
        app.kill();
        app.start();
    }
};

TEST_F(LoginTest, FirstStartCreatesBothStoresAndOffersRegistration) {
    App& app = start();
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    EXPECT_TRUE(waitFor([&] { return text(login->button) == kRegister; }));
    // Both store files exist before anything has been registered, so creating them is part of
    // starting up, not of registering.
    EXPECT_TRUE(app.fileExists(L"data.edb"));
    EXPECT_TRUE(app.fileExists(L"dataex.edb"));
    EXPECT_EQ(text(login->userName), L"");
    EXPECT_EQ(text(login->password), L"");
    EXPECT_FALSE(checked(login->autoLogin));
}

TEST_F(LoginTest, ControlsStandWhereTheFormPutsThem) {
    App& app = start();
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    RECT outer;
    GetWindowRect(login->window, &outer);
    // The window rect is in screen coordinates and includes the frame, so 352 by 254 is the outer
    // size, not the client size.
    EXPECT_EQ(outer.left, 50);
    EXPECT_EQ(outer.top, 50);
    EXPECT_EQ(outer.right - outer.left, 352) << "the frame is part of the designed width";
    EXPECT_EQ(outer.bottom - outer.top, 254) << "the frame is part of the designed height";
    // The client area is what the frame leaves, and every control keeps its
    // designed place in it.
    RECT frame{0, 0, 0, 0};
    // AdjustWindowRectEx applied to an empty rect gives the frame thicknesses: left and top become
    // negative and right and bottom positive. With an 8-pixel border on each side, right minus
    // left is 16, and the expected client width is 352 - 16 = 336.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(login->window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(login->window, GWL_EXSTYLE)));
    RECT client;
    GetClientRect(login->window, &client);
    EXPECT_EQ(client.right, 352 - (frame.right - frame.left));
    EXPECT_EQ(client.bottom, 254 - (frame.bottom - frame.top));

    // Each expected control is looked up by class and designed box. ASSERT stops the loop on a
    // missing control, so text() is never asked about a null handle.
    for (const LoginControl& e : kLoginControls) {
        HWND h = control(login->window, e.cls, e.box);
        ASSERT_TRUE(h) << utf8(e.cls) << " missing at " << e.box.x << "," << e.box.y;
        EXPECT_EQ(text(h), e.text) << utf8(e.cls) << " at " << e.box.x << "," << e.box.y;
    }
    EXPECT_TRUE(GetWindowLongW(login->password, GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(SendMessageW(login->password, EM_GETPASSWORDCHAR, 0, 0), L'*');

    // Screenshots are taken only when a directory is configured. paintSettled runs first so the
    // image shows finished painting.
    if (!settings().screenshotDir.empty()) {
        paintSettled(login->window);
        screenshot(settings().screenshotDir + L"\\login.png");
    }
}

TEST_F(LoginTest, RegistrationNeedsBothUserNameAndPassword) {
    App& app = start();
    // The three empty-field cases run on one window, so after each message the form must still be
    // in registration mode for the next case.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {{L"", L"secret"}, {L"alice", L""}, {L"", L""}};
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    for (const auto& [user, password] : cases) {
        submit(*login, user, password, false);
        auto box = app.waitMessageBox();
        ASSERT_TRUE(box) << "no message for user '" << utf8(user) << "' password '" << utf8(password) << "'";
        EXPECT_EQ(box->title, L"提示");
        EXPECT_EQ(box->text, L"用户名或密码不能为空！");
        answer(*box, IDOK);
        // The test waits for the box to be gone, so the next waitMessageBox cannot pick up this
        // one.
        ASSERT_TRUE(waitFor([&] { return !app.messageBox(); }));
        EXPECT_TRUE(app.window(kLoginTitle));
        EXPECT_EQ(text(login->button), kRegister);
    }
}

TEST_F(LoginTest, RegistrationHandsOverToMainWindow) {
    App& app = start();
    registerAccount(app, L"alice", L"secret", false);
    EXPECT_TRUE(app.waitNoWindow(kLoginTitle));

    HWND main = app.window(kMainTitle);
    ASSERT_TRUE(main);
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 846);
    EXPECT_EQ(client.bottom, 523);
    EXPECT_FALSE(GetWindowLongW(main, GWL_STYLE) & WS_CAPTION) << "MainWindow has no title bar";
    RECT outer;
    GetWindowRect(main, &outer);
    // The expected left is (screen width - 846) / 2 with integer division: a 1920-wide screen
    // gives 537, and a 1080-high screen gives (1080 - 523) / 2 = 278.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 846) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 523) / 2);

    if (!settings().screenshotDir.empty()) {
        paintSettled(main);
        screenshot(settings().screenshotDir + L"\\main.png");
    }
}

// The password is typed twice at registration: a retype that differs stores
// nothing, and the user starts over.
TEST_F(LoginTest, AMistypedRetypeRegistersNothingAndTheRightOneRegisters) {
    App& app = start();
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    ASSERT_TRUE(waitFor([&] { return text(login->button) == kRegister; }));
    // A byte snapshot of data.edb taken before submitting, so the test can later show that the
    // mismatched retype wrote nothing.
    const std::string before = readFile(app.path(L"data.edb"));

    submit(*login, L"alice", L"secret", false);
    // The first submission does not register. Instead it empties the password box, and that
    // emptying is the request to type the password again.
    ASSERT_TRUE(waitFor([&] { return text(login->password).empty(); }))
        << "the password was not asked for again";
    EXPECT_TRUE(waitFor([&] { return shownTip(app) == L"请再次输入密码以确认"; })) << utf8(shownTip(app));
    EXPECT_TRUE(waitFor([&] { return focusOf(login->window) == login->password; }));
    EXPECT_EQ(text(login->userName), L"alice");
    if (!settings().screenshotDir.empty()) {
        paintSettled(login->window);
        screenshot(settings().screenshotDir + L"\\login-retype.png");
    }
    // The retype differs from the first entry only in the case of one letter, so this step also
    // checks that the comparison is case sensitive.
    setText(login->password, L"secreT");
    click(login->button);
    auto box = app.waitMessageBox();
    ASSERT_TRUE(box) << "a mistyped retype gave no message";
    EXPECT_EQ(box->title, L"提示");
    EXPECT_EQ(box->text, L"两次输入的密码不一致，请重新输入。");
    answer(*box, IDOK);
    ASSERT_TRUE(waitFor([&] { return !app.messageBox(); }));
    // settle() lets the window finish handling the dismissed box before its state is read.
    settle(login->window);
    EXPECT_TRUE(app.window(kLoginTitle));
    EXPECT_FALSE(app.window(kMainTitle));
    EXPECT_EQ(text(login->button), kRegister);
    EXPECT_EQ(readFile(app.path(L"data.edb")), before) << "data.edb changed: an account was stored";

    // Started over: typed, asked for again, typed again.
    setText(login->password, L"secret");
    click(login->button);
    // typeAgain supplies the same password for the retype and presses the button. Only after that
    // should MainWindow open.
    ASSERT_TRUE(typeAgain(login->password, L"secret", login->button));
    ASSERT_TRUE(app.waitWindow(kMainTitle)) << "MainWindow did not open after registration";
    restart(app);
    // Signing in after a restart shows that the stored password is the one that was typed twice.
    EXPECT_TRUE(signIn(app, L"alice", L"secret")) << "the password typed twice does not sign in";
}

TEST_F(LoginTest, RestartOffersSignInWithTheStoredName) {
    App& app = start();
    // A non-ASCII user name checks that the name is stored and shown back unchanged after the
    // restart.
    registerAccount(app, L"张三", L"secret", false);
    restart(app);
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    EXPECT_TRUE(waitFor([&] { return text(login->button) == kSignIn; }));
    EXPECT_EQ(text(login->userName), L"张三");
    EXPECT_EQ(text(login->password), L"");
    EXPECT_FALSE(checked(login->autoLogin));
}

TEST_F(LoginTest, WrongCredentialsAreRejectedAndLeftAsTyped) {
    App& app = start();
    registerAccount(app, L"alice", L"secret", false);
    // The cases are a wrong password, a name that differs only in case, and both fields empty. At
    // sign-in all three get the same wrong-credentials message; empty fields do not get the
    // empty-field message that registration shows.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"alice", L"wrong"}, {L"Alice", L"secret"}, {L"", L""}};
    restart(app);
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    for (const auto& [user, password] : cases) {
        submit(*login, user, password, false);
        auto box = app.waitMessageBox();
        ASSERT_TRUE(box) << "accepted user '" << utf8(user) << "' password '" << utf8(password) << "'";
        EXPECT_EQ(box->title, L"信息：");
        EXPECT_EQ(box->text, L"账号或密码错误");
        answer(*box, IDOK);
        ASSERT_TRUE(waitFor([&] { return !app.messageBox(); }));
        EXPECT_TRUE(app.window(kLoginTitle));
        EXPECT_FALSE(app.window(kMainTitle));
        // A rejected sign-in leaves both boxes holding exactly what was typed.
        EXPECT_EQ(text(login->userName), user);
        // Wine answers WM_GETTEXT on a password box from another process.
        EXPECT_EQ(text(login->password), password);
    }
}

TEST_F(LoginTest, RightCredentialsOpenMainWindow) {
    App& app = start();
    registerAccount(app, L"alice", L"secret", false);
    restart(app);
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    ASSERT_TRUE(waitFor([&] { return text(login->button) == kSignIn; }));
    submit(*login, L"alice", L"secret", false);
    EXPECT_TRUE(app.waitWindow(kMainTitle));
    EXPECT_TRUE(app.waitNoWindow(kLoginTitle));
}

// Enter in either box is a click on the button, whichever its caption.
TEST_F(LoginTest, EnterRegistersAndSignsIn) {
    App& app = start();
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    ASSERT_TRUE(waitFor([&] { return text(login->button) == kRegister; }));
    setText(login->userName, L"alice");
    setText(login->password, L"secret");
    // Enter is posted to the name box, not the password box. The first Enter asks for the retype
    // and the second one registers.
    postKey(login->userName, VK_RETURN);
    ASSERT_TRUE(waitFor([&] { return text(login->password).empty(); }))
        << "Enter did not ask for the password again";
    setText(login->password, L"secret");
    postKey(login->userName, VK_RETURN);
    ASSERT_TRUE(app.waitWindow(kMainTitle)) << "Enter in the name box did not register";

    restart(app);
    login = waitLogin(app);
    ASSERT_TRUE(login);
    ASSERT_TRUE(waitFor([&] { return text(login->button) == kSignIn; }));
    setText(login->password, L"secret");
    // On the sign-in form the name is already filled from storage, so only the password is set
    // before Enter.
    postKey(login->password, VK_RETURN);
    EXPECT_TRUE(app.waitWindow(kMainTitle)) << "Enter in the password box did not sign in";
    EXPECT_TRUE(app.waitNoWindow(kLoginTitle));
}

TEST_F(LoginTest, TickedAutomaticSignInSkipsLoginWindowAtTheNextStart) {
    App& app = start();
    // Automatic sign-in is ticked at registration, so the restart should go straight to MainWindow
    // without showing the login window.
    registerAccount(app, L"alice", L"secret", true);
    restart(app);
    EXPECT_TRUE(app.waitWindow(kMainTitle));
    EXPECT_FALSE(app.window(kLoginTitle));
}

TEST_F(LoginTest, ClosingLoginWindowEndsTheProgram) {
    App& app = start();
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    // The close is posted rather than sent, so the test does not block inside the program's
    // handler while it shuts down.
    PostMessageW(login->window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(app.waitExit());
}

TEST_F(LoginTest, EscClosesMainWindowAndEndsTheProgram) {
    App& app = start();
    registerAccount(app, L"alice", L"secret", false);
    HWND main = app.window(kMainTitle);
    ASSERT_TRUE(main);
    // Esc is posted to MainWindow itself. Ending the program then is what waitExit checks.
    postKey(main, VK_ESCAPE);
    EXPECT_TRUE(app.waitExit());
}

}  // namespace
}  // namespace vorda::e2e
