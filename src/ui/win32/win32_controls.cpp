// What handlers do to a control once it exists: text, visibility, place,
// colour and focus; check boxes, page controls, canvases and popup menus.
#include "ui/win32/win32_backend.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

namespace {

using palette::kBlack;

}  // namespace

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
    // settingText stays true only while SetWindowTextW runs, so code that runs during that call
    // can tell the change came from setText rather than from the user.
    n->settingText = true;
    SetWindowTextW(n->hwnd, w.c_str());
    // The node is looked up again instead of reusing n, because SetWindowTextW sends messages
    // synchronously and code run during them may erase the node. If it is gone, nothing after this
    // step is done.
    if ((n = find(c))) n->settingText = false;
    // For a control with a text limit, accepted takes what the window really holds after the set,
    // which can be shorter than t.
    if (n && n->textLimit) n->accepted = narrow(windowText(n->hwnd));
    // A page's text is also its tab header, so the tab at the page's position in its page
    // control's pages list gets the same caption.
    if (n && n->kind == Kind::Page) {
        Node* pc = find(n->parent);
        if (pc && pc->tabs) {
            const auto at = std::find(pc->pages.begin(), pc->pages.end(), c) - pc->pages.begin();
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            // pszText is a non-const pointer, so it points into a local copy rather than into w.
            std::wstring caption = w;
            item.pszText = caption.data();
            SendMessageW(pc->tabs, TCM_SETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
        }
    }
}

bool Win32Backend::visible(ControlId c) {
    // This reports the stored flag, not whether the window shows: a page that is not current reads
    // true here while applyVisibility keeps it hidden.
    Node* n = find(c);
    return n && n->visible;
}

void Win32Backend::setVisible(ControlId c, bool v) {
    Node* n = find(c);
    if (!n || !n->hwnd) return;
    // The flag is stored first because applyVisibility decides from n->visible.
    n->visible = v;
    // Top-level windows are shown through showWindow and hidden directly; applyVisibility returns
    // at once for them.
    if (n->kind == Kind::Window) {
        if (v)
            showWindow(c);
        else
            ShowWindow(n->hwnd, SW_HIDE);
        return;
    }
    applyVisibility(*n);
}

// The result is in form units: device pixels are converted back with the control's window DPI.
Backend::Rect Win32Backend::rect(ControlId c) {
    Node* n = find(c);
    if (!n || !n->hwnd) return {};
    const int d = dpiOf(*n);
    dpi::Box device;
    // For a window, left and top are the screen position of the client origin, and width and
    // height are the client size.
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
    // Negative sizes are clamped to zero before conversion; for example, width -5 becomes 0.
    const dpi::Box form{r.left, r.top, std::max(0, r.width), std::max(0, r.height)};
    const dpi::Box at = dpi::toDevice(form, d);
    // For a window, r describes the client area. outerRect adds the frame for the window's current
    // styles at its DPI, and place is not updated.
    if (n->kind == Kind::Window) {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(n->hwnd, GWL_STYLE));
        const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(n->hwnd, GWL_EXSTYLE));
        const RECT outer = outerRect({at.left, at.top, at.left + at.width, at.top + at.height}, style, ex, d);
        SetWindowPos(n->hwnd, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // place keeps the form-unit box as asked, so rect returns it unrounded and applyDpi can place
    // it again at another DPI.
    n->place = form;
    SetWindowPos(n->hwnd, nullptr, at.left, at.top, at.width, at.height, SWP_NOZORDER | SWP_NOACTIVATE);
    // A page control lays its tabs and pages out again to fit its new client size.
    if (n->kind == Kind::PageControl) layoutPages(*n);
}

void Win32Backend::setTextColor(ControlId c, Color color) {
    Node* n = find(c);
    if (!n || !n->hwnd) return;
    n->textColor = color;
    // Only the stored colour changes; the control is repainted without erasing its background.
    InvalidateRect(n->hwnd, nullptr, FALSE);
}

Color Win32Backend::textColor(ControlId c) {
    Node* n = find(c);
    return n ? n->textColor : kBlack;
}

int Win32Backend::textWidth(ControlId c, const std::string& text) {
    // Text is measured in device pixels with the control's font, or with DEFAULT_GUI_FONT when it
    // has none. The old font is put back before the DC is released, and the width is returned in
    // form units.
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
    // GetFocus only reports focus among windows of the calling thread, so a control of another
    // thread reads false.
    return n && n->hwnd && GetFocus() == n->hwnd;
}

// --- check boxes -----------------------------------------------------------

bool Win32Backend::checked(ControlId c) {
    Node* n = kindNode(c, Kind::CheckBox);
    // A failed lookup reads as unchecked.
    return n && SendMessageW(n->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Backend::setChecked(ControlId c, bool v) {
    if (Node* n = kindNode(c, Kind::CheckBox)) SendMessageW(n->hwnd, BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
}

// --- page controls ---------------------------------------------------------

int Win32Backend::currentPage(ControlId c) {
    Node* n = kindNode(c, Kind::PageControl);
    // -1 means the lookup failed, not that no page is selected.
    return n ? n->currentPage : -1;
}

void Win32Backend::setCurrentPage(ControlId c, int page) {
    Node* n = kindNode(c, Kind::PageControl);
    // An index outside 0 to pages.size()-1 is ignored and leaves the state unchanged.
    if (!n || page < 0 || page >= static_cast<int>(n->pages.size())) return;
    n->currentPage = page;
    // TCM_SETCURSEL moves the header without sending TCN_SELCHANGE. Each page then re-checks its
    // visibility, so only the new current page can show.
    if (n->tabs) SendMessageW(n->tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    for (ControlId p : n->pages)
        if (Node* pn = find(p)) applyVisibility(*pn);
}

void Win32Backend::setPageHeadersVisible(ControlId c, bool v) {
    Node* n = kindNode(c, Kind::PageControl);
    // Setting the same value returns without a relayout.
    if (!n || n->headersVisible == v) return;
    n->headersVisible = v;
    layoutPages(*n);
}

bool Win32Backend::pageHeadersVisible(ControlId c) {
    Node* n = kindNode(c, Kind::PageControl);
    return n && n->headersVisible;
}

// --- canvases --------------------------------------------------------------

void Win32Backend::clearCanvas(ControlId c) {
    Node* n = kindNode(c, Kind::Canvas);
    if (!n) return;
    // writeY goes back to 0, so the next line is written at the top again.
    n->lines.clear();
    n->writeY = 0;
    InvalidateRect(n->hwnd, nullptr, FALSE);
}

void Win32Backend::writeLine(ControlId c, const std::string& t) {
    Node* n = kindNode(c, Kind::Canvas);
    if (!n) return;
    // Each line moves the write position down 16 form units: after a clear, the third line is
    // written at y = 32.
    constexpr int kLineHeight = 16;  // form units
    // Each line keeps the colour that was current when it was written, so a later setTextColor
    // does not recolour earlier lines.
    n->lines.push_back({n->writeY, wide(t), colorRef(n->textColor)});
    n->writeY += kLineHeight;
    InvalidateRect(n->hwnd, nullptr, FALSE);
}

// --- popup menus -----------------------------------------------------------

ControlId Win32Backend::createPopupMenu(ControlId window, const std::vector<std::string>& items) {
    WindowState* ws = windowState(window);
    // A menu belongs to an existing window; an unknown window gives kNoControl and uses up no id.
    if (!ws) return kNoControl;
    const ControlId id = nextId_++;
    auto node = std::make_unique<Node>();
    node->id = id;
    node->window = window;
    node->parent = window;
    node->menu = true;
    // The menu node has no hwnd. applyDpi skips it by its menu flag.
    node->visible = false;
    node->items = items;
    node->hmenu = CreatePopupMenu();
    // Every item takes a command number, separators included, so item i's command is firstCommand
    // + i. commands_ maps each command back to this menu and the item's index.
    node->firstCommand = nextCommand_;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int command = nextCommand_++;
        if (items[i].empty())
            AppendMenuW(node->hmenu, MF_SEPARATOR, 0, nullptr);
        else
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
    // Bringing the owner to the foreground before TrackPopupMenu, and posting WM_NULL after it,
    // lets the menu close when the user clicks outside it.
    SetForegroundWindow(top->hwnd);
    // The screen point is given in form units and is converted with the owning window's DPI.
    const int d = dpiOf(*top);
    // The chosen item arrives as WM_COMMAND and runs as a handler of its own.
    TrackPopupMenu(n->hmenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, dpi::pointToDevice(screenX, d),
                   dpi::pointToDevice(screenY, d), 0, top->hwnd, nullptr);
    PostMessageW(top->hwnd, WM_NULL, 0, 0);
}

}  // namespace vorda::ui
