/*
 * Helpers that find the program's windows and controls by class name and position, then drive
 * them: the login screen, the two library pages, list rows, message boxes and the clipboard.
 * Controls are found by matching their box against fixed coordinates, here and in main_form, so a
 * change to the program's layout must be followed by these constants. The higher-level steps build
 * on the lower ones: registerAndOpenMain and signIn wait for the login screen, fill it through
 * submit and wait for the main window, and expectBox answers one message box and waits for it to
 * close.
 */
#include "screens.h"

#include <commctrl.h>

#include <cstring>

namespace vorda::e2e {

// Returns nullopt if the window or any of its four controls is missing from its fixed box.
std::optional<LoginScreen> waitLogin(const App& app) {
    LoginScreen s;
    s.window = app.waitWindow(kLoginTitle);
    if (!s.window) return std::nullopt;
    s.userName = control(s.window, L"Edit", {88, 48, 208, 32});
    s.password = control(s.window, L"Edit", {88, 96, 208, 32});
    s.autoLogin = control(s.window, L"Button", {136, 136, 72, 22});
    s.button = control(s.window, L"Button", {128, 176, 88, 32});
    if (!s.userName || !s.password || !s.autoLogin || !s.button) return std::nullopt;
    return s;
}

void submit(const LoginScreen& login, const std::wstring& user, const std::wstring& password, bool autoLogin) {
    setText(login.userName, user);
    setText(login.password, password);
    // Clicks only when the state differs, so the box always ends up as asked.
    if (checked(login.autoLogin) != autoLogin) click(login.autoLogin);
    click(login.button);
}

// Waits for the program to empty the password box, then types the password again and clicks; false
// if the box never empties.
bool typeAgain(HWND box, const std::wstring& password, HWND button) {
    if (!waitFor([&] { return text(box).empty(); })) return false;
    setText(box, password);
    click(button);
    return true;
}

bool registerWith(const LoginScreen& login, const std::wstring& user, const std::wstring& password,
                  bool autoLogin) {
    submit(login, user, password, autoLogin);
    return typeAgain(login.password, password, login.button);
}

// Text of the first tooltip window among the app's windows, or empty when none is open.
std::wstring shownTip(const App& app) {
    for (HWND h : app.windows())
        if (className(h) == TOOLTIPS_CLASSW) return text(h);
    return {};
}

}  // namespace vorda::e2e

namespace vorda::e2e {

// Only parent's children are searched, but boxes are measured relative to top, so the constants
// are in the top window's coordinates.
HWND controlIn(HWND top, HWND parent, const std::wstring& cls, Box where) {
    for (HWND h : controls(parent, cls))
        if (boxOf(top, h) == where) return h;
    return nullptr;
}

HWND countLabel(HWND main, bool custom) {
    const Box at = custom ? main_form::kCustomCount : main_form::kPasswordCount;
    for (HWND h : controls(main, L"VordaLabel")) {
        const Box b = boxOf(main, h);
        const std::wstring t = text(h);
        // Only y and height are compared, not x or width, and the text must be a non-empty run of
        // digits.
        if (b.y == at.y && b.height == at.height && !t.empty() &&
            t.find_first_not_of(L"0123456789") == std::wstring::npos)
            return h;
    }
    return nullptr;
}

std::optional<LibraryPage> libraryPage(HWND main, bool custom) {
    using namespace main_form;
    LibraryPage p;
    p.list = control(main, L"SysListView32", custom ? kCustomList : kPasswordList);
    if (!p.list) return std::nullopt;
    // Edits and buttons are searched only under the list's parent, so matching boxes on the other
    // library page are not picked up.
    p.page = GetParent(p.list);
    for (int i = 0; i < 5; ++i)
        if (!(p.edits[i] = controlIn(main, p.page, L"Edit", kEdits[i]))) return std::nullopt;
    p.addOrUpdate = controlIn(main, p.page, L"Button", kAddOrUpdate);
    p.remove = controlIn(main, p.page, L"Button", kDelete);
    p.searchBox = controlIn(main, p.page, L"Edit", kSearchBox);
    p.searchButton = controlIn(main, p.page, L"Button", kSearchButton);
    if (!p.addOrUpdate || !p.remove || !p.searchBox || !p.searchButton) return std::nullopt;
    return p;
}

std::optional<LibraryPage> showLibraryPage(HWND main, bool custom) {
    using namespace main_form;
    HWND link = control(main, L"VordaLabel", custom ? kCustomLink : kPasswordLink);
    auto page = libraryPage(main, custom);
    if (!link || !page) return std::nullopt;
    // A posted press and release at 5, 5 inside the link; the page counts as shown once it becomes
    // visible.
    postMouse(link, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    postMouse(link, WM_LBUTTONUP, 5, 5, 0);
    if (!waitFor([&] { return IsWindowVisible(page->page) != FALSE; })) return std::nullopt;
    return page;
}

POINT rowPoint(const App& app, HWND list, int row) {
    const RECT r = rowRect(app, list, row);
    // 20 px in from the row's left edge, at its vertical middle.
    return {r.left + 20, (r.top + r.bottom) / 2};
}

void clickRow(const App& app, HWND list, int row, WPARAM keys) {
    const POINT p = rowPoint(app, list, row);
    // keys is added to MK_LBUTTON on the press, so a modifier such as MK_CONTROL gives a modified
    // click.
    postMouse(list, WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON | keys);
    postMouse(list, WM_LBUTTONUP, p.x, p.y, keys);
    settle(list);
}

std::optional<std::wstring> clipboardText() {
    // nullopt both when the clipboard can't be opened and when it holds no Unicode text.
    if (!OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::wstring> result;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            result = std::wstring(p);
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return result;
}

bool clipboardEmpty() { return CountClipboardFormats() == 0; }

bool putClipboardText(const std::wstring& text) {
    // Retries until waitFor gives up, since another window may hold the clipboard open.
    if (!waitFor([] { return OpenClipboard(nullptr) != FALSE; })) return false;
    EmptyClipboard();
    // Includes the terminating null: "ab" takes 3 * sizeof(wchar_t) bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool put = false;
    if (g) {
        if (void* p = GlobalLock(g)) {
            std::memcpy(p, text.c_str(), bytes);
            GlobalUnlock(g);
            put = SetClipboardData(CF_UNICODETEXT, g) != nullptr;
        }
        // Once SetClipboardData succeeds the clipboard owns g, so g is freed only when it was not
        // handed over.
        if (!put) GlobalFree(g);
    }
    CloseClipboard();
    return put;
}

}  // namespace vorda::e2e

namespace vorda::e2e {

HWND registerAndOpenMain(const App& app, const std::wstring& user, const std::wstring& password, bool autoLogin) {
    auto login = waitLogin(app);
    // The button reading kRegister tells register mode from sign-in mode.
    if (!login || !waitFor([&] { return text(login->button) == kRegister; })) return nullptr;
    if (!registerWith(*login, user, password, autoLogin)) return nullptr;
    return app.waitWindow(kMainTitle);
}

HWND signIn(const App& app, const std::wstring& user, const std::wstring& password) {
    auto login = waitLogin(app);
    if (!login || !waitFor([&] { return text(login->button) == kSignIn; })) return nullptr;
    submit(*login, user, password, false);
    return app.waitWindow(kMainTitle);
}

bool expectBox(const App& app, const std::wstring& wanted, int id, std::wstring* seen) {
    auto box = app.waitMessageBox();
    if (!box) return false;
    if (seen) *seen = box->text;
    // A box with other text is left unanswered and returns false; seen still receives that text.
    if (box->text != wanted) return false;
    answer(*box, id);
    return waitFor([&] { return !IsWindow(box->hwnd); });
}

}  // namespace vorda::e2e
