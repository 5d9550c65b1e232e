// Leaving and coming back: the session locked or switched, sleep, no input
// for a while; Ctrl shortcuts of a window; the edit boxes' right-click menu
// with the program's own items after the usual ones.
#include <windows.h>
#include <windowsx.h>
#include <wtsapi32.h>

#include <algorithm>

#include "text/gb18030.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

namespace {

// How often the idle time is looked at: a lock may come this much late.
constexpr UINT kIdleCheckMs = 15000;

}  // namespace

// Killing the timer first leaves at most one retry pending. When forgetCopy reports failure, the
// message window's timer arms a later attempt after kClipboardRetryMs.
void Win32Backend::forgetClipboardCopy() {
    KillTimer(messageWindow_, kClipboardTimer);
    if (!forgetCopy()) SetTimer(messageWindow_, kClipboardTimer, kClipboardRetryMs, nullptr);
}

// Only top-level windows that have a handle are watched. Session notifications are registered only
// on the first call for a window, so a repeated call just replaces the threshold and resets
// idleTold. SetTimer with the same id replaces the existing timer, so every watched window shares
// a single idle timer.
void Win32Backend::watchAway(ControlId window, std::int64_t idleMs) {
    Node* n = find(window);
    if (!n || !n->hwnd || n->kind != Kind::Window) return;
    if (!awayWatch_.count(window)) WTSRegisterSessionNotification(n->hwnd, NOTIFY_FOR_THIS_SESSION);
    awayWatch_[window] = {static_cast<DWORD>(idleMs), false};
    SetTimer(messageWindow_, kIdleTimer, kIdleCheckMs, nullptr);
}

// erase returns 0 for a window that was never watched, so only a registered window is
// unregistered. The shared idle timer stops when the last watch goes.
void Win32Backend::stopWatchingAway(ControlId window, HWND hwnd) {
    if (!awayWatch_.erase(window)) return;
    WTSUnRegisterSessionNotification(hwnd);
    if (awayWatch_.empty()) KillTimer(messageWindow_, kIdleTimer);
}

// Returns true when the message was taken as a sign of leaving: a lock, a console or remote
// disconnect, or a suspend. Unlocking and resuming are not reported, and windows that are not
// watched are never matched.
bool Win32Backend::onAwayMessage(const Node& window, UINT msg, WPARAM wp) {
    if (!awayWatch_.count(window.id)) return false;
    if (msg == WM_WTSSESSION_CHANGE &&
        (wp == WTS_SESSION_LOCK || wp == WTS_CONSOLE_DISCONNECT || wp == WTS_REMOTE_DISCONNECT)) {
        reportAway(window.id);
        return true;
    }
    if (msg == WM_POWERBROADCAST && wp == PBT_APMSUSPEND) {
        reportAway(window.id);
        return true;
    }
    return false;
}

// The subtraction is unsigned, so it stays correct when the tick count wraps past 2^32. With
// idleMs 60000 and the last input 70000 ms ago, idle is 70000 and the window is reported once.
// idleTold then holds further reports back until input brings idle below 60000 again.
void Win32Backend::checkIdle() {
    LASTINPUTINFO info{};
    info.cbSize = sizeof(info);
    if (!GetLastInputInfo(&info)) return;
    const DWORD idle = GetTickCount() - info.dwTime;
    std::vector<ControlId> gone;
    for (auto& [window, watch] : awayWatch_) {
        if (idle < watch.idleMs) {
            watch.idleTold = false;
        } else if (!watch.idleTold) {
            watch.idleTold = true;
            gone.push_back(window);
        }
    }
    for (ControlId window : gone) reportAway(window);
}

// A window already pending is not added twice. awayPosted_ keeps at most one kMsgRaiseAway in the
// queue. When a handler is running, runHandler's guard later calls scheduleAway, which posts it
// then.
void Win32Backend::reportAway(ControlId window) {
    if (!alive(window)) return;
    if (std::find(awayPending_.begin(), awayPending_.end(), window) == awayPending_.end())
        awayPending_.push_back(window);
    // Raised from the message loop once no handler runs: a message box or a
    // file dialog open now keeps it until it closes.
    if (handlerDepth_ == 0 && !awayPosted_) awayPosted_ = PostMessageW(messageWindow_, kMsgRaiseAway, 0, 0) != FALSE;
}

// Clearing awayPosted_ first lets a later report post again. Inside a handler the pending list is
// kept for scheduleAway. The swap sends reports made by Away handlers to a fresh list instead of
// the one being walked, and each window is checked for liveness again because it may have been
// destroyed since it was queued.
void Win32Backend::raisePendingAway() {
    awayPosted_ = false;
    if (handlerDepth_ > 0) return;
    std::vector<ControlId> pending;
    pending.swap(awayPending_);
    for (ControlId window : pending)
        if (alive(window)) raise(window, EventKind::Away);
}

void Win32Backend::scheduleAway() {
    if (!awayPending_.empty() && !awayPosted_) awayPosted_ = PostMessageW(messageWindow_, kMsgRaiseAway, 0, 0) != FALSE;
}

// WM_KEYDOWN carries letters as their uppercase virtual-key codes, so lowercase is shifted by 32,
// turning 'q' into 'Q'. A second call for the same letter replaces the handler.
void Win32Backend::addShortcut(ControlId window, char letter, Handler handler) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    if (find(window)) shortcuts_[window][letter] = std::move(handler);
}

bool Win32Backend::handleShortcut(const MSG& msg) {
    // GetKeyState's result is negative while a key is down, so this accepts Ctrl+letter only, with
    // neither Alt nor Shift.
    if (msg.message != WM_KEYDOWN || msg.wParam < 'A' || msg.wParam > 'Z') return false;
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0 || GetKeyState(VK_SHIFT) < 0) return false;
    const Node* n = findHwnd(msg.hwnd);
    if (!n) return false;
    // A control's key is looked up under its window, so the shortcut works whichever control has
    // focus.
    auto w = shortcuts_.find(n->kind == Kind::Window ? n->id : n->window);
    if (w == shortcuts_.end() || !alive(w->first)) return false;
    auto it = w->second.find(static_cast<char>(msg.wParam));
    if (it == w->second.end()) return false;
    // Returning true makes run() skip translation and dispatch, so the focused control never sees
    // the key. The handler is copied so it can replace itself while it runs.
    Handler h = it->second;
    Event e;
    runHandler([&] { h(e); });
    return true;
}

void Win32Backend::addEditMenuItem(ControlId edit, const std::string& text, Handler handler) {
    Node* n = find(edit);
    // Items keep their order, and an item's index i later becomes command kOwn + i.
    if (n && n->kind == Kind::Edit) n->editMenu.emplace_back(text, std::move(handler));
}

// The usual items, as the system's own menu has them, then the program's.
bool Win32Backend::showEditMenu(Node& n, LPARAM lp) {
    // Without own items this returns false, leaving the edit box's default menu in place. Focus
    // moves to the box so the selection read below and the chosen command both act on it.
    if (n.editMenu.empty()) return false;
    HWND h = n.hwnd;
    SetFocus(h);
    DWORD start = 0, end = 0;
    SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const bool selection = start != end;
    // In a password box Cut and Copy stay greyed so hidden text never reaches the clipboard, while
    // Delete is still allowed.
    const bool hidden = (GetWindowLongW(h, GWL_STYLE) & ES_PASSWORD) != 0;
    const bool readOnly = (GetWindowLongW(h, GWL_STYLE) & ES_READONLY) != 0;
    const bool text = GetWindowTextLengthW(h) > 0;
    // Ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when nothing is chosen.
    enum : UINT { kUndo = 1, kCut, kCopy, kPaste, kDelete, kSelectAll, kOwn = 100 };
    HMENU menu = CreatePopupMenu();
    auto item = [menu](UINT id, const std::string& label, bool enabled) {
        AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, wide(label).c_str());
    };
    item(kUndo, GB("撤销"), !readOnly && SendMessageW(h, EM_CANUNDO, 0, 0));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    item(kCut, GB("剪切"), selection && !hidden && !readOnly);
    item(kCopy, GB("复制"), selection && !hidden);
    item(kPaste, GB("粘贴"), !readOnly && IsClipboardFormatAvailable(CF_UNICODETEXT));
    item(kDelete, GB("删除"), selection && !readOnly);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    item(kSelectAll, GB("全选"), text);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (std::size_t i = 0; i < n.editMenu.size(); ++i)
        item(kOwn + static_cast<UINT>(i), n.editMenu[i].first, !readOnly);
    POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // An lp of -1 means the menu was asked for from the keyboard, so there is no pointer position
    // to use.
    if (lp == -1) {
        // From the keyboard: at the box's lower left corner.
        RECT r;
        GetWindowRect(h, &r);
        at = {r.left, r.bottom};
    }
    const ControlId id = n.id;
    // TPM_RETURNCMD hands back the chosen id instead of posting WM_COMMAND, and TPM_NONOTIFY keeps
    // menu notifications away from the box.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, h, nullptr));
    DestroyMenu(menu);
    // The menu runs its own message loop, during which the box may have been destroyed, so the
    // node is looked up again by id.
    Node* again = find(id);
    if (!again || !chosen) return true;
    switch (chosen) {
        case kUndo: SendMessageW(h, EM_UNDO, 0, 0); break;
        case kCut: SendMessageW(h, WM_CUT, 0, 0); break;
        case kCopy: SendMessageW(h, WM_COPY, 0, 0); break;
        case kPaste: SendMessageW(h, WM_PASTE, 0, 0); break;
        case kDelete: SendMessageW(h, WM_CLEAR, 0, 0); break;
        case kSelectAll: SendMessageW(h, EM_SETSEL, 0, -1); break;
        default:
            // The index is checked against the item list as it is now, not as it was when the menu
            // was built.
            if (chosen >= kOwn && chosen - kOwn < again->editMenu.size()) {
                Handler handler = again->editMenu[chosen - kOwn].second;
                Event e;
                runHandler([&] { handler(e); });
            }
            break;
    }
    return true;
}

}  // namespace vorda::ui
