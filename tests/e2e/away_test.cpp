// Away and back, with real keys: Ctrl+G puts a new password into the box
// that has the focus, and Ctrl+L locks MainWindow until the password is
// typed again.
#include <windows.h>

#include <string>

#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

// Real key presses, as from the keyboard, to the window in front.
bool pressCtrl(HWND top, wchar_t letter) {
    SetForegroundWindow(top);
    if (!waitFor([&] { return GetForegroundWindow() == top; })) return false;
    INPUT in[4] = {};
    for (INPUT& i : in) i.type = INPUT_KEYBOARD;
    in[0].ki.wVk = VK_CONTROL;
    in[1].ki.wVk = static_cast<WORD>(letter);
    in[2].ki.wVk = static_cast<WORD>(letter);
    in[2].ki.dwFlags = KEYEVENTF_KEYUP;
    in[3].ki.wVk = VK_CONTROL;
    in[3].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(4, in, sizeof(INPUT)) == 4;
}

// A real click into a box, which takes the keyboard focus there.
bool focusByClick(HWND box) {
    RECT r;
    GetClientRect(box, &r);
    const POINT p = onScreen(box, {r.right / 2, r.bottom / 2});
    return sendMouse(p) && sendMouse(p, MOUSEEVENTF_LEFTDOWN) && sendMouse(p, MOUSEEVENTF_LEFTUP) &&
           waitFor([&] { return focusOf(box) == box; });
}

class AwayTest : public AppTest {};

TEST_F(AwayTest, CtrlGMakesAPasswordAndCtrlLLocksUntilThePasswordIsTyped) {
    App& app = launch(settings().vordaExe);
    HWND main = registerAndOpenMain(app, L"alice", L"secret", false);
    ASSERT_TRUE(main);
    auto page = showLibraryPage(main, false);
    ASSERT_TRUE(page);
    setText(page->edits[0], L"邮箱");
    HWND password = page->edits[3];
    ASSERT_TRUE(focusByClick(password));
    ASSERT_TRUE(pressCtrl(main, L'G'));
    ASSERT_TRUE(waitFor([&] { return text(password).size() == 20; })) << utf8(text(password));
    const std::wstring made = text(password);
    for (const wchar_t c : std::wstring(L"0Oo1lI|")) EXPECT_EQ(made.find(c), std::wstring::npos) << utf8(made);
    click(page->addOrUpdate);
    ASSERT_TRUE(expectBox(app, L"确认添加新项目吗？", IDOK));
    ASSERT_TRUE(waitFor([&] { return rowCount(page->list) == 1; }));

    ASSERT_TRUE(pressCtrl(main, L'L'));
    ASSERT_TRUE(app.waitNoWindow(kMainTitle)) << "MainWindow stayed open";
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    EXPECT_EQ(text(login->userName), L"alice");
    EXPECT_TRUE(waitFor([&] { return focusOf(login->password) == login->password; }))
        << "the focus is not in the password box";

    main = signIn(app, L"alice", L"secret");
    ASSERT_TRUE(main);
    page = libraryPage(main, false);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return rowCount(page->list) == 1; }));
    EXPECT_EQ(cell(app, page->list, 0, 3), made);
}

}  // namespace
}  // namespace vorda::e2e
