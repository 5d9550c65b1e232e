// The backend itself: its window classes, the message loop, finding a node
// by id or window handle, each window's life (a destruction asked for
// inside a handler waits for the outermost one to return) and raising events.
#include "ui/win32/win32_backend.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

namespace {

// All classes share the arrow cursor. A failed registration is not reported here.
void registerClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

}  // namespace

// --- construction ----------------------------------------------------------

Win32Backend::Win32Backend() {
    instance_ = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES |
                                              ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    // Icon resource 1 is used when present, otherwise the stock application icon.
    HICON icon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
    if (!icon) icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    registerClass(instance_, kWindowClass, surfaceProc, icon);
    registerClass(instance_, kSurfaceClass, surfaceProc, nullptr);
    registerClass(instance_, kLabelClass, surfaceProc, nullptr);
    registerClass(instance_, kMessageClass, messageProc, nullptr);
    // A message-only window receives the timers and posted messages; this is passed as the
    // creation parameter.
    messageWindow_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, this);
}

Win32Backend::~Win32Backend() {
    // Whatever is left when the loop ends goes without raising events.
    std::vector<HWND> tops;
    for (auto& [id, ws] : windows_) {
        // Marking each window dying first makes alive() false, so raise() drops any event its
        // teardown would fire. Handles are gathered first so the loop over windows_ finishes
        // before any teardown starts.
        ws.dying = true;
        if (Node* n = find(id)) tops.push_back(n->hwnd);
    }
    // IsWindow skips handles that an earlier DestroyWindow already took down.
    for (HWND h : tops)
        if (IsWindow(h)) DestroyWindow(h);
    // A copy must not outlive the program; another one may hold the clipboard
    // open for a moment.
    KillTimer(messageWindow_, kClipboardTimer);
    // Up to 10 attempts 20 ms apart, about 200 ms at most.
    for (int tries = 0; tries < 10 && !forgetCopy(); ++tries) Sleep(20);
    if (messageWindow_) DestroyWindow(messageWindow_);
    // Fonts, brushes and bitmaps are cached GDI objects owned by the backend.
    for (auto& [key, f] : fonts_) DeleteObject(f);
    for (auto& [key, b] : brushes_) DeleteObject(b);
    for (auto& [key, bmp] : pictures_) DeleteObject(bmp);
}

int Win32Backend::run() {
    MSG msg{};
    // With no window, nothing could ever post WM_QUIT, so the loop is not entered.
    if (windows_.empty()) return 0;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        // Tab and Ctrl shortcuts are taken before dispatch, so controls never see them; Escape is
        // looked at only after the control has handled the key.
        if (handleTab(msg) || handleShortcut(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        handleEscape(msg);
    }
    // After WM_QUIT this is PostQuitMessage's code, 0 for both quit() and the last window closing.
    return static_cast<int>(msg.wParam);
}

// --- lookups ---------------------------------------------------------------

Win32Backend::Node* Win32Backend::find(ControlId c) {
    auto it = nodes_.find(c);
    return it == nodes_.end() ? nullptr : it->second.get();
}

Win32Backend::Node* Win32Backend::findHwnd(HWND h) {
    // Walking up the parents maps inner windows that a control creates to that control.
    for (; h; h = GetParent(h)) {
        auto it = byHwnd_.find(h);
        if (it != byHwnd_.end()) return find(it->second);
    }
    return nullptr;
}

Win32Backend::Node* Win32Backend::ownNode(HWND h) {
    auto it = byHwnd_.find(h);
    if (it == byHwnd_.end()) return nullptr;
    Node* n = find(it->second);
    // byHwnd_ also maps a page control's tab strip, so comparing with n->hwnd keeps that handle
    // from counting as the control's own window.
    return n && n->hwnd == h ? n : nullptr;
}

Win32Backend::Node* Win32Backend::kindNode(ControlId c, Kind kind) {
    Node* n = find(c);
    // Popup menus and nodes without a window never match, whatever their kind.
    return n && !n->menu && n->kind == kind && n->hwnd ? n : nullptr;
}

Win32Backend::WindowState* Win32Backend::windowState(ControlId window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

bool Win32Backend::alive(ControlId window) {
    WindowState* ws = windowState(window);
    return ws && !ws->dying;
}

ControlId Win32Backend::control(ControlId window, const std::string& name) {
    WindowState* ws = windowState(window);
    if (!ws) return kNoControl;
    auto it = ws->byName.find(name);
    // An unknown window and an unknown name both give kNoControl.
    return it == ws->byName.end() ? kNoControl : it->second;
}

// --- windows ---------------------------------------------------------------

void Win32Backend::showWindow(ControlId window) {
    Node* n = kindNode(window, Kind::Window);
    WindowState* ws = windowState(window);
    if (!n || !ws || ws->dying) return;
    ws->shown = true;
    n->visible = true;
    // SetForegroundWindow brings the window to the front, and UpdateWindow paints it at once
    // instead of waiting for WM_PAINT.
    ShowWindow(n->hwnd, SW_SHOW);
    SetForegroundWindow(n->hwnd);
    UpdateWindow(n->hwnd);
}

void Win32Backend::destroyWindow(ControlId window) {
    // A duplicate request is ignored. Outside handlers the window goes at once; inside one it
    // waits until runHandler's guard calls scheduleFlush at depth zero.
    if (!alive(window) || !kindNode(window, Kind::Window)) return;
    if (std::find(pendingDestroy_.begin(), pendingDestroy_.end(), window) == pendingDestroy_.end())
        pendingDestroy_.push_back(window);
    if (handlerDepth_ == 0) flushDestroyed();
}

void Win32Backend::scheduleFlush() {
    if (flushPosted_ || pendingDestroy_.empty()) return;
    // flushPosted_ allows only one kMsgFlushDestroyed in the queue at a time.
    flushPosted_ = PostMessageW(messageWindow_, kMsgFlushDestroyed, 0, 0) != FALSE;
}

void Win32Backend::flushDestroyed() {
    if (handlerDepth_ > 0) return;
    std::vector<ControlId> pending;
    // The swap lets destructions asked for during this pass go to a fresh list. dying is set
    // before DestroyWindow so events fired during teardown are dropped.
    pending.swap(pendingDestroy_);
    for (ControlId w : pending) {
        WindowState* ws = windowState(w);
        Node* n = find(w);
        if (!ws || ws->dying || !n) continue;
        ws->dying = true;
        DestroyWindow(n->hwnd);
    }
}

void Win32Backend::onWindowGone(ControlId window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // Handlers may own what the kept data points at and the other way round:
    // both are released only after the state no longer refers to them.
    WindowState ws = std::move(it->second);
    windows_.erase(it);
    // A balloon shown by showTip for a control of this window is hidden before its node goes.
    if (const Node* tipped = find(shownTipFor_); tipped && tipped->window == window) hideTip();
    std::vector<std::unique_ptr<Node>> gone;
    // The window's own node is released together with its members.
    std::vector<ControlId> ids = ws.members;
    ids.push_back(window);
    for (ControlId id : ids) {
        auto n = nodes_.find(id);
        if (n == nodes_.end()) continue;
        Node& node = *n->second;
        if (node.hwnd) byHwnd_.erase(node.hwnd);
        if (node.tabs) byHwnd_.erase(node.tabs);
        if (node.hmenu) {
            // A popup menu's command ids run contiguously from firstCommand, one per item.
            for (std::size_t i = 0; i < node.items.size(); ++i) commands_.erase(node.firstCommand + static_cast<int>(i));
            DestroyMenu(node.hmenu);
        }
        gone.push_back(std::move(n->second));
        nodes_.erase(n);
    }
    pendingDestroy_.erase(std::remove(pendingDestroy_.begin(), pendingDestroy_.end(), window), pendingDestroy_.end());
    // Losing the last window ends run().
    if (windows_.empty()) PostQuitMessage(0);
    // Nodes, and with them their handlers, are released before the kept data.
    gone.clear();
    ws.kept.clear();
}

void Win32Backend::minimizeWindow(ControlId window) {
    if (Node* n = kindNode(window, Kind::Window)) ShowWindow(n->hwnd, SW_MINIMIZE);
}

void Win32Backend::quit() { PostQuitMessage(0); }

void Win32Backend::keepWithWindow(ControlId window, std::shared_ptr<void> data) {
    // For an unknown window the data is not stored and lives only as long as the caller's
    // references.
    if (WindowState* ws = windowState(window)) ws->kept.push_back(std::move(data));
}

// --- events ----------------------------------------------------------------

void Win32Backend::on(ControlId control, EventKind kind, Handler handler) {
    if (Node* n = find(control)) n->handlers[kind] = std::move(handler);
}

void Win32Backend::runHandler(const std::function<void()>& fn) {
    // The guard lowers the depth even when fn throws. Only when the outermost handler returns are
    // the deferred destructions and away reports scheduled; a message box pumping messages inside
    // a handler keeps the depth above zero.
    struct Depth {
        Win32Backend& b;
        explicit Depth(Win32Backend& backend) : b(backend) { ++b.handlerDepth_; }
        ~Depth() {
            if (--b.handlerDepth_ == 0) {
                b.scheduleFlush();
                b.scheduleAway();
            }
        }
    } depth(*this);
    fn();
}

void Win32Backend::raise(ControlId c, EventKind kind, Event e) {
    Node* n = find(c);
    // Events for a window that is gone or dying are dropped, and kind overrides whatever the
    // caller put in e.
    if (!n || !alive(n->window)) return;
    auto it = n->handlers.find(kind);
    if (it == n->handlers.end()) return;
    e.kind = kind;
    // The handler may replace itself while it runs.
    Handler h = it->second;
    runHandler([&] { h(e); });
}

void Win32Backend::raisePointer(ControlId c, EventKind kind, POINT client) {
    Node* n = find(c);
    if (!n || !n->hwnd) return;
    // Client and screen points are both converted to form units at the DPI of the node's window.
    const int d = dpiOf(*n);
    Event e;
    e.x = dpi::pointToForm(client.x, d);
    e.y = dpi::pointToForm(client.y, d);
    POINT screen = client;
    ClientToScreen(n->hwnd, &screen);
    e.screenX = dpi::pointToForm(screen.x, d);
    e.screenY = dpi::pointToForm(screen.y, d);
    raise(c, kind, e);
}

}  // namespace vorda::ui
