// The keys the loop handles before the controls see them: Tab and
// Shift+Tab by the tab rule, Esc for windows that close on it; and where the
// focus goes when a window first becomes active.
#include "ui/win32/win32_backend.h"

#include "ui/tab_order.h"
#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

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

}  // namespace vorda::ui
