// Each window's DPI and what follows from it: the DPI queries, the outer size
// of a window, and a new DPI applied to every control of a window.
#include "ui/win32/win32_backend.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

namespace win32 {

namespace {

// Functions are looked up at run time, and a null result means the running user32 lacks them. The
// static handle is fetched once for each type Fn.
template <typename Fn>
Fn user32Function(const char* name) {
    static HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

// A null HWND gives the screen's DC. A failed query falls back to kFormDpi.
int deviceDpi(HWND h) {
    HDC dc = GetDC(h);
    const int d = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc) ReleaseDC(h, dc);
    return d > 0 ? d : dpi::kFormDpi;
}

}  // namespace

// A result of 0 counts as failure and falls back to the device query.
int systemDpi() {
    using GetDpiForSystemFn = UINT(WINAPI*)();
    static const auto getDpiForSystem = user32Function<GetDpiForSystemFn>("GetDpiForSystem");
    if (getDpiForSystem)
        if (const UINT d = getDpiForSystem()) return static_cast<int>(d);
    return deviceDpi(nullptr);
}

int windowDpi(HWND h) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = user32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow)
        if (const UINT d = getDpiForWindow(h)) return static_cast<int>(d);
    return deviceDpi(h);
}

// The DPI-aware adjustment is used when present. Otherwise AdjustWindowRectEx is used, which does
// not take a DPI argument. FALSE means the window has no menu bar.
RECT outerRect(const RECT& client, DWORD style, DWORD exStyle, int dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = user32Function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    RECT r = client;
    if (!adjustForDpi || !adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        // r is reset because a failed call may have changed it.
        r = client;
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
    }
    return r;
}

}  // namespace win32

// If the node's window is unknown, kFormDpi is used.
int Win32Backend::dpiOf(const Node& n) {
    const WindowState* ws = windowState(n.window);
    return ws ? ws->dpi : dpi::kFormDpi;
}

SIZE Win32Backend::outerSize(const WindowState& ws, HWND window, int d) {
    const FormSpec& form = ws.form;
    // This uses the same rule as createWindow's placement: the frame is added unless the form's
    // size already includes it.
    RECT r{0, 0, dpi::toDevice(form.width, d), dpi::toDevice(form.height, d)};
    if (!form.outerSize)
        r = outerRect(r, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                      static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), d);
    return {r.right - r.left, r.bottom - r.top};
}

// Column widths the user may have dragged keep their share at the new DPI.
void Win32Backend::setListColumnWidths(Node& n, int oldDpi) {
    const int d = dpiOf(n);
    for (std::size_t i = 0; i < n.columnTitles.size(); ++i) {
        // Widths are read in device pixels at the old DPI, turned into form units, and then back
        // into pixels at the new DPI.
        const int was = static_cast<int>(SendMessageW(n.hwnd, LVM_GETCOLUMNWIDTH, i, 0));
        SendMessageW(n.hwnd, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(dpi::toDevice(dpi::toForm(was, oldDpi), d), 0));
    }
}

// A suggested rectangle is applied first, so the window has its new size before any control is
// placed in it.
void Win32Backend::applyDpi(Node& window, int d, const RECT* suggested) {
    WindowState* ws = windowState(window.id);
    if (!ws || d <= 0) return;
    const int old = ws->dpi;
    ws->dpi = d;
    window.font = fontFor(Font{}, d);
    if (suggested)
        SetWindowPos(window.hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Containers come before what they hold: each control is placed in a
    // parent that already has its new size.
    for (ControlId id : ws->members) {
        Node* n = find(id);
        // Menus and controls without a window are skipped.
        if (!n || n->menu || !n->hwnd) continue;
        n->font = fontFor(n->desc.font, d);
        SendMessageW(n->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(n->font), FALSE);
        // Pages are skipped here, because their page control's layoutPages places them.
        if (n->kind != Kind::Page) {
            const dpi::Box at = dpi::toDevice(n->place, d);
            SetWindowPos(n->hwnd, nullptr, at.left, at.top, at.width, at.height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (n->tabs) SendMessageW(n->tabs, WM_SETFONT, reinterpret_cast<WPARAM>(n->font), FALSE);
        if (n->kind == Kind::PageControl) layoutPages(*n);
        if (n->kind == Kind::ListView) {
            setListColumnWidths(*n, old);
            // The top row and the selection are saved before measureRowPitch and refreshList
            // change them.
            const int top = static_cast<int>(SendMessageW(n->hwnd, LVM_GETTOPINDEX, 0, 0));
            const std::vector<int> selection = selectedRows(n->id);
            measureRowPitch(*n);
            refreshList(*n, selection);
            // The row that was on top is on top again: brought in at the bottom.
            if (top > 0) {
                const int perPage = static_cast<int>(SendMessageW(n->hwnd, LVM_GETCOUNTPERPAGE, 0, 0));
                // With top 20, 10 rows per page and 100 rows, last is 29; scrolling it into view
                // from above makes row 20 the top again. last is clamped to the final row.
                const int last = std::min(static_cast<int>(n->rows.size()) - 1, top + std::max(1, perPage) - 1);
                SendMessageW(n->hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(last), FALSE);
            }
        }
        if (n->tip) SendMessageW(n->tip, TTM_SETMAXTIPWIDTH, 0, dpi::toDevice(kTipWidth, d));
    }
    // Everything is invalidated, frame and all children included, so the whole window repaints at
    // the new DPI.
    RedrawWindow(window.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

}  // namespace vorda::ui
