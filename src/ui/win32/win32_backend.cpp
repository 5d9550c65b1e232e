#include "ui/win32/win32_backend.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "ui/tab_order.h"
#include "ui/text_limit.h"
#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

namespace {

// What a surface is created with (lpCreateParams): at WM_NCCREATE the backend
// goes into the window's GWLP_USERDATA, so no procedure needs a global.
struct SurfaceCreation {
    Win32Backend* backend;
    ControlId id;
};

Win32Backend* backendOf(HWND h) { return reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

using palette::kBlack;

bool isContainer(Kind k) {
    return k == Kind::PictureBox || k == Kind::ShapeFrame || k == Kind::GroupBox || k == Kind::PageControl ||
           k == Kind::Page;
}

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

DWORD windowStyle(const FormSpec& form) {
    if (form.frameless) return WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
}

constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

}  // namespace

// --- construction ----------------------------------------------------------

Win32Backend::Win32Backend() {
    instance_ = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES |
                                              ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    HICON icon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
    if (!icon) icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    registerClass(instance_, kWindowClass, surfaceProc, icon);
    registerClass(instance_, kSurfaceClass, surfaceProc, nullptr);
    registerClass(instance_, kLabelClass, surfaceProc, nullptr);
    registerClass(instance_, kMessageClass, messageProc, nullptr);
    messageWindow_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, this);
}

Win32Backend::~Win32Backend() {
    // Whatever is left when the loop ends goes without raising events.
    std::vector<HWND> tops;
    for (auto& [id, ws] : windows_) {
        ws.dying = true;
        if (Node* n = find(id)) tops.push_back(n->hwnd);
    }
    for (HWND h : tops)
        if (IsWindow(h)) DestroyWindow(h);
    // A copy must not outlive the program; another one may hold the clipboard
    // open for a moment.
    KillTimer(messageWindow_, kClipboardTimer);
    for (int tries = 0; tries < 10 && !forgetCopy(); ++tries) Sleep(20);
    if (messageWindow_) DestroyWindow(messageWindow_);
    for (auto& [key, f] : fonts_) DeleteObject(f);
    for (auto& [key, b] : brushes_) DeleteObject(b);
    for (auto& [key, bmp] : pictures_) DeleteObject(bmp);
}

int Win32Backend::run() {
    MSG msg{};
    if (windows_.empty()) return 0;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        if (handleTab(msg) || handleShortcut(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        handleEscape(msg);
    }
    return static_cast<int>(msg.wParam);
}

// --- lookups ---------------------------------------------------------------

Win32Backend::Node* Win32Backend::find(ControlId c) {
    auto it = nodes_.find(c);
    return it == nodes_.end() ? nullptr : it->second.get();
}

Win32Backend::Node* Win32Backend::findHwnd(HWND h) {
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
    return n && n->hwnd == h ? n : nullptr;
}

Win32Backend::Node* Win32Backend::kindNode(ControlId c, Kind kind) {
    Node* n = find(c);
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

// --- windows ---------------------------------------------------------------

ControlId Win32Backend::createWindow(const FormSpec& form) {
    const ControlId id = nextId_++;
    auto node = std::make_unique<Node>();
    node->id = id;
    node->window = id;
    node->kind = Kind::Window;
    node->visible = false;
    node->textColor = kBlack;
    if (form.background) node->desc.background = form.background;
    Node& n = *node;
    nodes_[id] = std::move(node);
    WindowState& ws = windows_[id];
    ws.form = form;

    const DWORD style = windowStyle(form);
    // The form at a DPI: the system's to start with, the window's own once it
    // has one (its monitor's, where DPIs differ between monitors).
    auto placement = [&](int d) {
        RECT r{0, 0, dpi::toDevice(form.width, d), dpi::toDevice(form.height, d)};
        if (!form.outerSize) r = outerRect(r, style, kWindowExStyle, d);
        RECT at{dpi::toDevice(form.x, d), dpi::toDevice(form.y, d), 0, 0};
        if (form.centred) {
            at.left = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
            at.top = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
        }
        at.right = at.left + r.right - r.left;
        at.bottom = at.top + r.bottom - r.top;
        return at;
    };
    ws.dpi = systemDpi();
    const RECT at = placement(ws.dpi);
    SurfaceCreation creation{this, id};
    CreateWindowExW(kWindowExStyle, kWindowClass, wide(form.title).c_str(), style, at.left, at.top, at.right - at.left,
                    at.bottom - at.top, nullptr, nullptr, instance_, &creation);
    if (!n.hwnd) return id;
    if (const int own = windowDpi(n.hwnd); own != ws.dpi) {
        ws.dpi = own;
        const RECT again = placement(own);
        SetWindowPos(n.hwnd, nullptr, again.left, again.top, again.right - again.left, again.bottom - again.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    n.font = fontFor(Font{}, ws.dpi);
    for (const ControlSpec& desc : form.controls) createControl(id, desc);
    return id;
}

void Win32Backend::createControl(ControlId window, const ControlSpec& desc) {
    WindowState& ws = windows_.at(window);
    ControlId parentId = window;
    if (!desc.parent.empty()) {
        auto p = ws.byName.find(desc.parent);
        if (p != ws.byName.end()) parentId = p->second;
    }
    Node* parent = find(parentId);
    if (!parent || !parent->hwnd) return;

    const ControlId id = nextId_++;
    auto node = std::make_unique<Node>();
    node->id = id;
    node->window = window;
    node->parent = parentId;
    node->kind = desc.kind;
    node->desc = desc;
    node->visible = desc.visible;
    node->textColor = desc.textColor.value_or(kBlack);
    node->font = fontFor(desc.font, ws.dpi);
    node->place = {desc.x, desc.y, desc.width, desc.height};
    const dpi::Box at = dpi::toDevice(node->place, ws.dpi);
    Node& n = *node;
    nodes_[id] = std::move(node);
    ws.byName[desc.name] = id;
    ws.members.push_back(id);

    const std::wstring text = wide(desc.text);
    SurfaceCreation creation{this, id};
    const LPVOID param = &creation;
    const DWORD child = WS_CHILD | WS_CLIPSIBLINGS;
    HWND h = nullptr;
    switch (desc.kind) {
        case Kind::Label:
        case Kind::LinkLabel:
        case Kind::Canvas:
            h = CreateWindowExW(0, kLabelClass, text.c_str(), child, at.left, at.top, at.width, at.height,
                                parent->hwnd, nullptr, instance_, param);
            break;
        case Kind::PictureBox:
        case Kind::ShapeFrame:
        case Kind::GroupBox:
        case Kind::PageControl:
        case Kind::Page:
            h = CreateWindowExW(WS_EX_CONTROLPARENT, kSurfaceClass, text.c_str(), child | WS_CLIPCHILDREN, at.left,
                                at.top, at.width, at.height, parent->hwnd, nullptr, instance_, param);
            break;
        case Kind::Button:
        case Kind::PictureButton:
        case Kind::CheckBox: {
            DWORD style = child | WS_TABSTOP;
            if (desc.kind == Kind::Button) style |= BS_PUSHBUTTON;
            if (desc.kind == Kind::PictureButton) style = child | BS_OWNERDRAW;
            if (desc.kind == Kind::CheckBox) style |= BS_AUTOCHECKBOX;
            h = CreateWindowExW(0, L"Button", text.c_str(), style, at.left, at.top, at.width, at.height,
                                parent->hwnd, nullptr, instance_, nullptr);
            break;
        }
        case Kind::Edit: {
            DWORD style = child | WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
            if (desc.password) style |= ES_PASSWORD;
            h = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", text.c_str(), style, at.left, at.top, at.width,
                                at.height, parent->hwnd, nullptr, instance_, nullptr);
            if (h) {
                SendMessageW(h, EM_SETLIMITTEXT, 0, 0);
                if (desc.password) SendMessageW(h, EM_SETPASSWORDCHAR, L'*', 0);
            }
            break;
        }
        case Kind::ListView:
            createListView(n, parent->hwnd, at);
            h = n.hwnd;
            break;
        case Kind::Window:
            break;
    }
    if (!h) return;
    n.hwnd = h;
    byHwnd_[h] = id;
    // Later controls lie over earlier ones, as the form lists them.
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(n.font), FALSE);
    if (desc.kind == Kind::Button || desc.kind == Kind::PictureButton || desc.kind == Kind::CheckBox ||
        desc.kind == Kind::Edit || desc.kind == Kind::ListView)
        SetWindowSubclass(h, controlSubclass, 1, reinterpret_cast<DWORD_PTR>(this));

    if (desc.kind == Kind::PageControl) {
        n.tabs = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, at.width,
                                 at.height, h, nullptr, instance_, nullptr);
        if (n.tabs) {
            SendMessageW(n.tabs, WM_SETFONT, reinterpret_cast<WPARAM>(n.font), FALSE);
            byHwnd_[n.tabs] = id;
        }
    }
    if (desc.kind == Kind::Page && parent->kind == Kind::PageControl) {
        parent->pages.push_back(id);
        if (parent->tabs) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            std::wstring caption = text;
            item.pszText = caption.data();
            SendMessageW(parent->tabs, TCM_INSERTITEMW, parent->pages.size() - 1, reinterpret_cast<LPARAM>(&item));
        }
        layoutPages(*parent);
    }
    applyVisibility(n);
}

void Win32Backend::applyVisibility(Node& n) {
    if (!n.hwnd || n.kind == Kind::Window) return;
    bool show = n.visible;
    if (n.kind == Kind::Page) {
        Node* pc = find(n.parent);
        if (pc && pc->kind == Kind::PageControl) {
            const auto& pages = pc->pages;
            const auto at = std::find(pages.begin(), pages.end(), n.id) - pages.begin();
            show = show && at == pc->currentPage;
        }
    }
    ShowWindow(n.hwnd, show ? SW_SHOWNA : SW_HIDE);
}

void Win32Backend::layoutPages(Node& pc) {
    RECT area;
    GetClientRect(pc.hwnd, &area);
    if (pc.tabs) {
        MoveWindow(pc.tabs, 0, 0, area.right, area.bottom, FALSE);
        ShowWindow(pc.tabs, pc.headersVisible ? SW_SHOWNA : SW_HIDE);
        if (pc.headersVisible) {
            SendMessageW(pc.tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
            SendMessageW(pc.tabs, TCM_SETCURSEL, static_cast<WPARAM>(pc.currentPage), 0);
        }
    }
    for (ControlId p : pc.pages) {
        Node* page = find(p);
        if (!page || !page->hwnd) continue;
        MoveWindow(page->hwnd, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        applyVisibility(*page);
    }
    InvalidateRect(pc.hwnd, nullptr, TRUE);
}

ControlId Win32Backend::control(ControlId window, const std::string& name) {
    WindowState* ws = windowState(window);
    if (!ws) return kNoControl;
    auto it = ws->byName.find(name);
    return it == ws->byName.end() ? kNoControl : it->second;
}

void Win32Backend::showWindow(ControlId window) {
    Node* n = kindNode(window, Kind::Window);
    WindowState* ws = windowState(window);
    if (!n || !ws || ws->dying) return;
    ws->shown = true;
    n->visible = true;
    ShowWindow(n->hwnd, SW_SHOW);
    SetForegroundWindow(n->hwnd);
    UpdateWindow(n->hwnd);
}

void Win32Backend::destroyWindow(ControlId window) {
    if (!alive(window) || !kindNode(window, Kind::Window)) return;
    if (std::find(pendingDestroy_.begin(), pendingDestroy_.end(), window) == pendingDestroy_.end())
        pendingDestroy_.push_back(window);
    if (handlerDepth_ == 0) flushDestroyed();
}

void Win32Backend::scheduleFlush() {
    if (flushPosted_ || pendingDestroy_.empty()) return;
    flushPosted_ = PostMessageW(messageWindow_, kMsgFlushDestroyed, 0, 0) != FALSE;
}

void Win32Backend::flushDestroyed() {
    if (handlerDepth_ > 0) return;
    std::vector<ControlId> pending;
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
    if (const Node* tipped = find(shownTipFor_); tipped && tipped->window == window) hideTip();
    std::vector<std::unique_ptr<Node>> gone;
    std::vector<ControlId> ids = ws.members;
    ids.push_back(window);
    for (ControlId id : ids) {
        auto n = nodes_.find(id);
        if (n == nodes_.end()) continue;
        Node& node = *n->second;
        if (node.hwnd) byHwnd_.erase(node.hwnd);
        if (node.tabs) byHwnd_.erase(node.tabs);
        if (node.hmenu) {
            for (std::size_t i = 0; i < node.items.size(); ++i) commands_.erase(node.firstCommand + static_cast<int>(i));
            DestroyMenu(node.hmenu);
        }
        gone.push_back(std::move(n->second));
        nodes_.erase(n);
    }
    pendingDestroy_.erase(std::remove(pendingDestroy_.begin(), pendingDestroy_.end(), window), pendingDestroy_.end());
    if (windows_.empty()) PostQuitMessage(0);
    gone.clear();
    ws.kept.clear();
}

void Win32Backend::minimizeWindow(ControlId window) {
    if (Node* n = kindNode(window, Kind::Window)) ShowWindow(n->hwnd, SW_MINIMIZE);
}

void Win32Backend::quit() { PostQuitMessage(0); }

void Win32Backend::keepWithWindow(ControlId window, std::shared_ptr<void> data) {
    if (WindowState* ws = windowState(window)) ws->kept.push_back(std::move(data));
}

void Win32Backend::on(ControlId control, EventKind kind, Handler handler) {
    if (Node* n = find(control)) n->handlers[kind] = std::move(handler);
}

void Win32Backend::runHandler(const std::function<void()>& fn) {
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

// --- any control -----------------------------------------------------------

std::string Win32Backend::text(ControlId c) {
    Node* n = find(c);
    if (!n || !n->hwnd) return {};
    return narrow(windowText(n->hwnd));
}

void Win32Backend::setText(ControlId c, const std::string& t) {
    Node* n = find(c);
    if (!n || !n->hwnd) return;
    const std::wstring w = wide(t);
    n->settingText = true;
    SetWindowTextW(n->hwnd, w.c_str());
    if ((n = find(c))) n->settingText = false;
    if (n && n->textLimit) n->accepted = narrow(windowText(n->hwnd));
    if (n && n->kind == Kind::Page) {
        Node* pc = find(n->parent);
        if (pc && pc->tabs) {
            const auto at = std::find(pc->pages.begin(), pc->pages.end(), c) - pc->pages.begin();
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            std::wstring caption = w;
            item.pszText = caption.data();
            SendMessageW(pc->tabs, TCM_SETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
        }
    }
}

bool Win32Backend::visible(ControlId c) {
    Node* n = find(c);
    return n && n->visible;
}

void Win32Backend::setVisible(ControlId c, bool v) {
    Node* n = find(c);
    if (!n || !n->hwnd) return;
    n->visible = v;
    if (n->kind == Kind::Window) {
        if (v)
            showWindow(c);
        else
            ShowWindow(n->hwnd, SW_HIDE);
        return;
    }
    applyVisibility(*n);
}

Backend::Rect Win32Backend::rect(ControlId c) {
    Node* n = find(c);
    if (!n || !n->hwnd) return {};
    const int d = dpiOf(*n);
    dpi::Box device;
    if (n->kind == Kind::Window) {
        RECT client;
        GetClientRect(n->hwnd, &client);
        POINT origin{0, 0};
        ClientToScreen(n->hwnd, &origin);
        device = {origin.x, origin.y, client.right, client.bottom};
    } else if (n->kind == Kind::Page) {
        RECT r;
        GetWindowRect(n->hwnd, &r);
        MapWindowPoints(nullptr, GetParent(n->hwnd), reinterpret_cast<POINT*>(&r), 2);
        device = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    } else {
        // What was asked for, not what rounding made of it.
        return {n->place.left, n->place.top, n->place.width, n->place.height};
    }
    const dpi::Box form = dpi::toForm(device, d);
    return {form.left, form.top, form.width, form.height};
}

void Win32Backend::setRect(ControlId c, const Rect& r) {
    Node* n = find(c);
    if (!n || !n->hwnd) return;
    const int d = dpiOf(*n);
    const dpi::Box form{r.left, r.top, std::max(0, r.width), std::max(0, r.height)};
    const dpi::Box at = dpi::toDevice(form, d);
    if (n->kind == Kind::Window) {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(n->hwnd, GWL_STYLE));
        const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(n->hwnd, GWL_EXSTYLE));
        const RECT outer = outerRect({at.left, at.top, at.left + at.width, at.top + at.height}, style, ex, d);
        SetWindowPos(n->hwnd, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    n->place = form;
    SetWindowPos(n->hwnd, nullptr, at.left, at.top, at.width, at.height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (n->kind == Kind::PageControl) layoutPages(*n);
}

void Win32Backend::setTextColor(ControlId c, Color color) {
    Node* n = find(c);
    if (!n || !n->hwnd) return;
    n->textColor = color;
    InvalidateRect(n->hwnd, nullptr, FALSE);
}

Color Win32Backend::textColor(ControlId c) {
    Node* n = find(c);
    return n ? n->textColor : kBlack;
}

int Win32Backend::textWidth(ControlId c, const std::string& text) {
    Node* n = find(c);
    if (!n || !n->hwnd) return 0;
    const std::wstring w = wide(text);
    HDC dc = GetDC(n->hwnd);
    HGDIOBJ old = SelectObject(dc, n->font ? static_cast<HGDIOBJ>(n->font) : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(n->hwnd, dc);
    return dpi::lengthToForm(size.cx, dpiOf(*n));
}

void Win32Backend::setFocus(ControlId c) {
    if (Node* n = find(c); n && n->hwnd) SetFocus(n->hwnd);
}

bool Win32Backend::hasFocus(ControlId c) {
    Node* n = find(c);
    return n && n->hwnd && GetFocus() == n->hwnd;
}

// --- check boxes -----------------------------------------------------------

bool Win32Backend::checked(ControlId c) {
    Node* n = kindNode(c, Kind::CheckBox);
    return n && SendMessageW(n->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Backend::setChecked(ControlId c, bool v) {
    if (Node* n = kindNode(c, Kind::CheckBox)) SendMessageW(n->hwnd, BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
}

// --- page controls ---------------------------------------------------------

int Win32Backend::currentPage(ControlId c) {
    Node* n = kindNode(c, Kind::PageControl);
    return n ? n->currentPage : -1;
}

void Win32Backend::setCurrentPage(ControlId c, int page) {
    Node* n = kindNode(c, Kind::PageControl);
    if (!n || page < 0 || page >= static_cast<int>(n->pages.size())) return;
    n->currentPage = page;
    if (n->tabs) SendMessageW(n->tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    for (ControlId p : n->pages)
        if (Node* pn = find(p)) applyVisibility(*pn);
}

void Win32Backend::setPageHeadersVisible(ControlId c, bool v) {
    Node* n = kindNode(c, Kind::PageControl);
    if (!n || n->headersVisible == v) return;
    n->headersVisible = v;
    layoutPages(*n);
}

bool Win32Backend::pageHeadersVisible(ControlId c) {
    Node* n = kindNode(c, Kind::PageControl);
    return n && n->headersVisible;
}

// --- canvases, tips, menus -------------------------------------------------

void Win32Backend::clearCanvas(ControlId c) {
    Node* n = kindNode(c, Kind::Canvas);
    if (!n) return;
    n->lines.clear();
    n->writeY = 0;
    InvalidateRect(n->hwnd, nullptr, FALSE);
}

void Win32Backend::writeLine(ControlId c, const std::string& t) {
    Node* n = kindNode(c, Kind::Canvas);
    if (!n) return;
    constexpr int kLineHeight = 16;  // form units
    n->lines.push_back({n->writeY, wide(t), colorRef(n->textColor)});
    n->writeY += kLineHeight;
    InvalidateRect(n->hwnd, nullptr, FALSE);
}

void Win32Backend::attachTip(ControlId target, const std::string& t) {
    Node* n = find(target);
    Node* top = n ? find(n->window) : nullptr;
    if (!n || !n->hwnd || !top) return;
    std::wstring w = wide(t);
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = top->hwnd;
    ti.uId = reinterpret_cast<UINT_PTR>(n->hwnd);
    ti.lpszText = w.data();
    if (n->tip) {
        SendMessageW(n->tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
        return;
    }
    n->tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_BALLOON | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, top->hwnd, nullptr, instance_,
                             nullptr);
    if (!n->tip) return;
    SendMessageW(n->tip, TTM_SETMAXTIPWIDTH, 0, dpi::toDevice(kTipWidth, dpiOf(*n)));
    SendMessageW(n->tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// A tracking tooltip: it shows where we put it, not where the pointer is.
void Win32Backend::showTip(ControlId target, const std::string& t) {
    hideTip();
    Node* n = find(target);
    Node* top = n ? find(n->window) : nullptr;
    if (!n || !n->hwnd || !top || !top->hwnd) return;
    const DWORD style = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON;
    shownTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, top->hwnd, nullptr, instance_, nullptr);
    if (!shownTip_) return;
    shownTipFor_ = target;
    std::wstring w = wide(t);
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = top->hwnd;
    ti.uId = reinterpret_cast<UINT_PTR>(n->hwnd);
    ti.lpszText = w.data();
    SendMessageW(shownTip_, TTM_SETMAXTIPWIDTH, 0, dpi::toDevice(kTipWidth, dpiOf(*n)));
    SendMessageW(shownTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    RECT r;
    GetWindowRect(n->hwnd, &r);
    SendMessageW(shownTip_, TTM_TRACKPOSITION, 0, MAKELPARAM((r.left + r.right) / 2, r.bottom));
    SendMessageW(shownTip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    SetTimer(messageWindow_, kTipTimer, static_cast<UINT>(kTipShowMs), nullptr);
}

void Win32Backend::setTextLimit(ControlId edit, std::size_t bytes, const std::string& tipWhenCut) {
    Node* n = find(edit);
    if (!n || !n->hwnd || n->kind != Kind::Edit) return;
    n->textLimit = bytes;
    n->limitTip = tipWhenCut;
    n->accepted = narrow(windowText(n->hwnd));
}

// Whatever put the text in (keys, Ctrl+V, the context menu, a drop, an
// input method) ends in EN_CHANGE: the cut happens there, once.
void Win32Backend::keepWithinLimit(Node& n) {
    const std::wstring wnow = windowText(n.hwnd);
    const std::string now = narrow(wnow);
    DWORD selEnd = 0;
    SendMessageW(n.hwnd, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&selEnd));
    const std::size_t caret = narrow(std::wstring_view(wnow).substr(0, std::min<std::size_t>(selEnd, wnow.size()))).size();
    FittedText fitted = fitText(n.accepted, now, caret, n.textLimit);
    n.accepted = fitted.text;
    if (!fitted.cut) return;
    const ControlId id = n.id;
    const std::wstring w = wide(fitted.text);
    const auto newCaret = static_cast<WPARAM>(wide(fitted.text.substr(0, fitted.caret)).size());
    n.settingText = true;
    SetWindowTextW(n.hwnd, w.c_str());
    SendMessageW(n.hwnd, EM_SETSEL, newCaret, static_cast<LPARAM>(newCaret));
    // Undo would bring back the text that was not kept.
    SendMessageW(n.hwnd, EM_EMPTYUNDOBUFFER, 0, 0);
    Node* again = find(id);
    if (!again) return;
    again->settingText = false;
    showTip(id, again->limitTip);
}

void Win32Backend::hideTip() {
    if (!shownTip_) return;
    KillTimer(messageWindow_, kTipTimer);
    // Its owner may have taken it along already.
    if (IsWindow(shownTip_)) DestroyWindow(shownTip_);
    shownTip_ = nullptr;
    shownTipFor_ = kNoControl;
}

ControlId Win32Backend::createPopupMenu(ControlId window, const std::vector<std::string>& items) {
    WindowState* ws = windowState(window);
    if (!ws) return kNoControl;
    const ControlId id = nextId_++;
    auto node = std::make_unique<Node>();
    node->id = id;
    node->window = window;
    node->parent = window;
    node->menu = true;
    node->visible = false;
    node->items = items;
    node->hmenu = CreatePopupMenu();
    node->firstCommand = nextCommand_;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int command = nextCommand_++;
        AppendMenuW(node->hmenu, MF_STRING, static_cast<UINT_PTR>(command), wide(items[i]).c_str());
        commands_[command] = {id, static_cast<int>(i)};
    }
    nodes_[id] = std::move(node);
    ws->members.push_back(id);
    return id;
}

void Win32Backend::popupMenu(ControlId menu, int screenX, int screenY) {
    Node* n = find(menu);
    Node* top = n ? find(n->window) : nullptr;
    if (!n || !n->menu || !top || !top->hwnd) return;
    SetForegroundWindow(top->hwnd);
    const int d = dpiOf(*top);
    // The chosen item arrives as WM_COMMAND and runs as a handler of its own.
    TrackPopupMenu(n->hmenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, dpi::pointToDevice(screenX, d),
                   dpi::pointToDevice(screenY, d), 0, top->hwnd, nullptr);
    PostMessageW(top->hwnd, WM_NULL, 0, 0);
}

// --- keyboard --------------------------------------------------------------

void Win32Backend::focusInitially(Node& window) {
    WindowState* ws = windowState(window.id);
    if (!ws) return;
    ws->focusedOnce = true;
    for (ControlId id : ws->members) {
        Node* n = find(id);
        if (n && n->kind == Kind::Edit && n->hwnd && IsWindowVisible(n->hwnd) && IsWindowEnabled(n->hwnd)) {
            SetFocus(n->hwnd);
            return;
        }
    }
    SetFocus(window.hwnd);
}

bool Win32Backend::handleTab(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return false;
    Node* from = findHwnd(msg.hwnd);
    WindowState* ws = from ? windowState(from->window) : nullptr;
    if (!ws || ws->dying) return false;
    const bool back = GetKeyState(VK_SHIFT) < 0;
    Node* to = find(nextTabStop(tabStops(ws->form, ws->byName), from->id, back, [this](ControlId id) {
        const Node* n = find(id);
        return n && n->hwnd && IsWindowVisible(n->hwnd) && IsWindowEnabled(n->hwnd);
    }));
    if (!to) return false;
    SetFocus(to->hwnd);
    if (to->kind == Kind::Edit) SendMessageW(to->hwnd, EM_SETSEL, 0, -1);
    return true;
}

bool Win32Backend::handleEscape(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE) return false;
    Node* n = findHwnd(msg.hwnd);
    if (!n) return false;
    WindowState* ws = windowState(n->window);
    if (!ws || ws->dying || !ws->form.closeOnEscape) return false;
    destroyWindow(n->window);
    return true;
}

// --- window procedures -----------------------------------------------------

// Messages that come before WM_NCCREATE (WM_GETMINMAXINFO) and after the
// node is gone take the default path.
LRESULT CALLBACK Win32Backend::surfaceProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        if (const auto* creation = static_cast<const SurfaceCreation*>(cs->lpCreateParams)) {
            Win32Backend* self = creation->backend;
            SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            if (Node* n = self->find(creation->id)) {
                n->hwnd = h;
                self->byHwnd_[h] = creation->id;
            }
        }
    }
    if (Win32Backend* self = backendOf(h))
        if (Node* n = self->ownNode(h)) return self->onSurface(*n, msg, wp, lp);
    return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK Win32Backend::messageProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(h, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lp)->lpCreateParams));
    // messageWindow_ is set once creation has returned: until then, defaults.
    Win32Backend* self = backendOf(h);
    if (self && h == self->messageWindow_) return self->onMessageWindow(msg, wp, lp);
    return DefWindowProcW(h, msg, wp, lp);
}

// The subclass's reference data carries the backend, leaving the control's
// own window data to its class.
LRESULT CALLBACK Win32Backend::controlSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<Win32Backend*>(ref);
    if (Node* n = self ? self->ownNode(h) : nullptr) return self->onSubclassed(*n, msg, wp, lp);
    return DefSubclassProc(h, msg, wp, lp);
}

LRESULT Win32Backend::onMessageWindow(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case kMsgFlushDestroyed:
            flushPosted_ = false;
            flushDestroyed();
            return 0;
        case kMsgListClick:
            onListClick(static_cast<ControlId>(wp), POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return 0;
        case kMsgRaiseAway:
            raisePendingAway();
            return 0;
        case kMsgListRightClick: {
            const auto id = static_cast<ControlId>(wp);
            if (Node* n = listNode(id)) raisePointer(id, EventKind::RightClick, n->rightClick);
            return 0;
        }
        case WM_TIMER:
            if (wp == kNoticeTimer) {
                closeNotice();
                return 0;
            }
            if (wp == kTipTimer) {
                hideTip();
                return 0;
            }
            if (wp == kIdleTimer) {
                checkIdle();
                return 0;
            }
            if (wp == kClipboardTimer) {
                KillTimer(messageWindow_, kClipboardTimer);
                if (!forgetCopy()) SetTimer(messageWindow_, kClipboardTimer, kClipboardRetryMs, nullptr);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(messageWindow_, msg, wp, lp);
}

bool Win32Backend::movesWindow(const Node& n) {
    const WindowState* ws = windowState(n.window);
    if (!ws || !ws->form.frameless) return false;
    return n.kind == Kind::Window || n.kind == Kind::PictureBox || n.kind == Kind::ShapeFrame ||
           n.kind == Kind::GroupBox;
}

POINT Win32Backend::toClient(const Node& n, POINT screen) {
    ScreenToClient(n.hwnd, &screen);
    return screen;
}

// The control whose pointer events a screen point belongs to: a list view,
// a window (its own surface and the decoration on it) or a page control.
Win32Backend::Node* Win32Backend::pointerTarget(POINT screen) {
    Node* n = findHwnd(WindowFromPoint(screen));
    while (n && (n->kind == Kind::Label || n->kind == Kind::Canvas)) n = find(n->parent);
    if (!n) return nullptr;
    switch (n->kind) {
        case Kind::ListView:
        case Kind::PageControl:
            return n;
        case Kind::Page:
            return find(n->parent);
        case Kind::Window:
        case Kind::PictureBox:
        case Kind::ShapeFrame:
        case Kind::GroupBox:
            return find(n->window);
        default:
            return nullptr;
    }
}

void Win32Backend::routePointer(Node& from, UINT msg, POINT screen) {
    Node* target = nullptr;
    if (from.kind == Kind::Page || from.kind == Kind::PageControl)
        target = from.kind == Kind::Page ? find(from.parent) : &from;
    else if (from.kind == Kind::Window || isContainer(from.kind))
        target = find(from.window);
    if (!target || !target->hwnd) return;
    const POINT client = toClient(*target, screen);
    if (msg == WM_MOUSEMOVE)
        raisePointer(target->id, EventKind::MouseMove, client);
    else if (msg == WM_LBUTTONUP && target->kind == Kind::Window)
        raisePointer(target->id, EventKind::LeftUp, client);
}

LRESULT Win32Backend::onSurface(Node& n, UINT msg, WPARAM wp, LPARAM lp) {
    HWND h = n.hwnd;
    const ControlId id = n.id;
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            if (n.kind == Kind::Label || n.kind == Kind::LinkLabel)
                paintLabel(n, dc);
            else if (n.kind == Kind::Canvas)
                paintCanvas(n, dc);
            else
                paintSurface(n, dc, 0, 0);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: {
            HDC dc = reinterpret_cast<HDC>(wp);
            if (n.kind == Kind::Label || n.kind == Kind::LinkLabel)
                paintLabel(n, dc);
            else if (n.kind == Kind::Canvas)
                paintCanvas(n, dc);
            else
                paintSurface(n, dc, 0, 0);
            return 0;
        }
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProcW(h, msg, wp, lp);
            InvalidateRect(h, nullptr, FALSE);
            return r;
        }
        case WM_NCHITTEST:
            // Labels and the canvas let the pointer through to what lies below.
            if (n.kind == Kind::Label || n.kind == Kind::Canvas) return HTTRANSPARENT;
            break;
        case WM_SETCURSOR:
            if (n.kind == Kind::LinkLabel && LOWORD(lp) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN: {
            const POINT client{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            if (n.kind == Kind::LinkLabel) {
                raisePointer(id, EventKind::LeftDown, client);
                return 0;
            }
            if (movesWindow(n)) {
                WindowState* ws = windowState(n.window);
                Node* top = find(n.window);
                if (ws && top) {
                    POINT screen = client;
                    ClientToScreen(h, &screen);
                    RECT wr;
                    GetWindowRect(top->hwnd, &wr);
                    ws->moving = true;
                    ws->moveGrab = {screen.x - wr.left, screen.y - wr.top};
                    SetCapture(h);
                }
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (n.kind == Kind::LinkLabel && !n.hover) {
                n.hover = true;
                TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, h, 0};
                TrackMouseEvent(&t);
                InvalidateRect(h, nullptr, FALSE);
            }
            POINT screen{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ClientToScreen(h, &screen);
            WindowState* ws = windowState(n.window);
            if (ws && ws->moving && GetCapture() == h) {
                if (wp & MK_LBUTTON) {
                    if (Node* top = find(n.window))
                        SetWindowPos(top->hwnd, nullptr, screen.x - ws->moveGrab.x, screen.y - ws->moveGrab.y, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                } else {
                    ws->moving = false;
                    ReleaseCapture();
                }
            }
            if (Node* again = find(id)) routePointer(*again, WM_MOUSEMOVE, screen);
            return 0;
        }
        case WM_LBUTTONUP: {
            if (WindowState* ws = windowState(n.window); ws && ws->moving) {
                ws->moving = false;
                if (GetCapture() == h) ReleaseCapture();
            }
            POINT screen{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ClientToScreen(h, &screen);
            if (Node* again = find(id)) routePointer(*again, WM_LBUTTONUP, screen);
            return 0;
        }
        case WM_CAPTURECHANGED:
            if (WindowState* ws = windowState(n.window)) ws->moving = false;
            break;
        case WM_MOUSELEAVE:
            if (n.kind == Kind::LinkLabel) {
                n.hover = false;
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case WM_COMMAND:
            if (onCommand(wp, lp)) return 0;
            break;
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (onNotify(*reinterpret_cast<const NMHDR*>(lp), result)) return result;
            break;
        }
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            LRESULT result = 0;
            if (onCtlColor(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), result)) return result;
            break;
        }
        case WM_DRAWITEM:
            onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
            return TRUE;
        case WM_SIZE:
            if (n.kind == Kind::PageControl) layoutPages(n);
            break;
        case WM_GETDPISCALEDSIZE:
            // The form's own size at the new DPI, so that the suggested
            // rectangle of WM_DPICHANGED holds it exactly.
            if (n.kind == Kind::Window)
                if (WindowState* ws = windowState(id)) {
                    *reinterpret_cast<SIZE*>(lp) = outerSize(*ws, h, LOWORD(wp));
                    return TRUE;
                }
            break;
        case WM_DPICHANGED:
            if (n.kind == Kind::Window) {
                applyDpi(n, LOWORD(wp), reinterpret_cast<const RECT*>(lp));
                return 0;
            }
            break;
        case WM_ACTIVATE:
            if (n.kind == Kind::Window) {
                WindowState* ws = windowState(id);
                if (!ws) break;
                if (LOWORD(wp) == WA_INACTIVE) {
                    HWND f = GetFocus();
                    if (f && IsChild(h, f)) ws->savedFocus = f;
                    return 0;
                }
                if (HIWORD(wp)) return 0;  // minimized
                if (ws->savedFocus && IsWindow(ws->savedFocus) && IsChild(h, ws->savedFocus))
                    SetFocus(ws->savedFocus);
                else if (!ws->focusedOnce)
                    focusInitially(n);
                else
                    SetFocus(h);
                return 0;
            }
            break;
        case WM_CLOSE:
            if (n.kind == Kind::Window) {
                destroyWindow(id);
                return 0;
            }
            break;
        case WM_WTSSESSION_CHANGE:
        case WM_POWERBROADCAST:
            if (n.kind == Kind::Window && onAwayMessage(n, msg, wp)) return msg == WM_POWERBROADCAST ? TRUE : 0;
            break;
        case WM_DESTROY:
            if (n.kind == Kind::Window) stopWatchingAway(id, h);
            break;
        case WM_NCDESTROY:
            if (n.kind == Kind::Window) {
                const LRESULT r = DefWindowProcW(h, msg, wp, lp);
                onWindowGone(id);
                return r;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

LRESULT Win32Backend::onSubclassed(Node& n, UINT msg, WPARAM wp, LPARAM lp) {
    HWND h = n.hwnd;
    const ControlId id = n.id;
    if (n.kind == Kind::ListView) return onListMessage(n, msg, wp, lp);
    switch (msg) {
        case WM_SETCURSOR:
            if ((n.kind == Kind::Button || n.kind == Kind::PictureButton) && LOWORD(lp) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
                return TRUE;
            }
            break;
        case WM_GETDLGCODE:
            if (n.kind == Kind::Edit) return DefSubclassProc(h, msg, wp, lp) | DLGC_WANTALLKEYS;
            break;
        case WM_KEYDOWN:
            if (n.kind == Kind::Edit) {
                if (id == shownTipFor_) hideTip();
                Event e;
                e.key = keyOf(wp);
                raise(id, EventKind::KeyDown, e);
                if (!find(id)) return 0;
            }
            break;
        case WM_KEYUP:
            if (n.kind == Kind::Edit) {
                const LRESULT r = DefSubclassProc(h, msg, wp, lp);
                Event e;
                e.key = keyOf(wp);
                raise(id, EventKind::KeyUp, e);
                return r;
            }
            break;
        case WM_CONTEXTMENU:
            if (n.kind == Kind::Edit && showEditMenu(n, lp)) return 0;
            break;
        case WM_CHAR:
            // A single-line box has nothing to do with these but beep.
            if (n.kind == Kind::Edit && (wp == L'\r' || wp == 27 || wp == L'\t')) return 0;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (n.kind == Kind::Edit) {
                if (msg == WM_KILLFOCUS && id == shownTipFor_) hideTip();
                const LRESULT r = DefSubclassProc(h, msg, wp, lp);
                raise(id, msg == WM_SETFOCUS ? EventKind::FocusIn : EventKind::FocusOut);
                return r;
            }
            break;
        default:
            break;
    }
    return DefSubclassProc(h, msg, wp, lp);
}

bool Win32Backend::onCommand(WPARAM wp, LPARAM lp) {
    if (lp == 0) {
        if (HIWORD(wp) != 0) return false;
        auto it = commands_.find(LOWORD(wp));
        if (it == commands_.end()) return false;
        const auto [menu, item] = it->second;
        Event e;
        e.item = item;
        raise(menu, EventKind::MenuItem, e);
        return true;
    }
    auto it = byHwnd_.find(reinterpret_cast<HWND>(lp));
    if (it == byHwnd_.end()) return false;
    Node* n = find(it->second);
    if (n && n->kind == Kind::Edit && HIWORD(wp) == EN_CHANGE) {
        if (n->textLimit && !n->settingText) keepWithinLimit(*n);
        return true;
    }
    if (!n || HIWORD(wp) != BN_CLICKED) return false;
    if (n->kind != Kind::Button && n->kind != Kind::PictureButton && n->kind != Kind::CheckBox) return false;
    RECT r;
    GetClientRect(n->hwnd, &r);
    raisePointer(n->id, EventKind::Click, POINT{r.right / 2, r.bottom / 2});
    return true;
}

bool Win32Backend::onCtlColor(HDC dc, HWND child, LRESULT& result) {
    auto it = byHwnd_.find(child);
    if (it == byHwnd_.end()) return false;
    Node* n = find(it->second);
    if (!n) return false;
    if (n->kind == Kind::Edit) {
        const COLORREF bg = n->desc.background ? colorRef(*n->desc.background) : RGB(255, 255, 255);
        SetTextColor(dc, colorRef(n->textColor));
        SetBkColor(dc, bg);
        result = reinterpret_cast<LRESULT>(brush(bg));
        return true;
    }
    Node* parent = find(n->parent);
    if (!parent) return false;
    const COLORREF bg = background(*parent);
    SetTextColor(dc, colorRef(n->textColor));
    SetBkColor(dc, bg);
    SetBkMode(dc, TRANSPARENT);
    result = reinterpret_cast<LRESULT>(brush(bg));
    return true;
}

void Win32Backend::onDrawItem(const DRAWITEMSTRUCT& d) {
    auto it = byHwnd_.find(d.hwndItem);
    if (it == byHwnd_.end()) return;
    Node* n = find(it->second);
    if (!n || n->kind != Kind::PictureButton) return;
    Node* parent = find(n->parent);
    RECT r = d.rcItem;
    COLORREF bg = RGB(255, 255, 255);
    if (parent) {
        RECT wr;
        GetWindowRect(n->hwnd, &wr);
        MapWindowPoints(nullptr, parent->hwnd, reinterpret_cast<POINT*>(&wr), 2);
        paintSurface(*parent, d.hDC, -wr.left, -wr.top);
        bg = background(*parent);
    }
    if (d.itemState & ODS_SELECTED) {
        const int step = dpi::toDevice(1, dpiOf(*n));
        OffsetRect(&r, step, step);
    }
    drawPicture(d.hDC, r, n->desc.picture, bg);
}

}  // namespace vorda::ui
