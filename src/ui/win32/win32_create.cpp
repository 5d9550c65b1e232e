// A form made real: the top-level window at its DPI, then each control as
// the child window of its kind, pages laid out in their page control.
#include "ui/win32/win32_backend.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

namespace {

using palette::kBlack;

// A frameless form is a captionless popup; otherwise the window has a caption but no maximize box
// or sizing border. Both styles clip their children.
DWORD windowStyle(const FormSpec& form) {
    if (form.frameless) return WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
}

// An unowned window gets a taskbar button. WS_EX_CONTROLPARENT lets dialog keyboard navigation
// reach controls inside nested containers.
constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
constexpr DWORD kOwnedExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

}  // namespace

ControlId Win32Backend::createWindow(const FormSpec& form) {
    const ControlId id = nextId_++;
    auto node = std::make_unique<Node>();
    node->id = id;
    node->window = id;
    node->kind = Kind::Window;
    // The window starts hidden; it is shown later through setVisible.
    node->visible = false;
    node->textColor = kBlack;
    if (form.background) node->desc.background = form.background;
    // n stays valid after the move, because moving the unique_ptr does not move the Node it owns.
    Node& n = *node;
    nodes_[id] = std::move(node);
    // The node and its WindowState are registered before CreateWindowExW, because n.hwnd is not
    // assigned here; it is filled in while the window is being created, through creation.
    WindowState& ws = windows_[id];
    ws.form = form;

    const DWORD style = windowStyle(form);
    // The form at a DPI: the system's to start with, the window's own once it
    // has one (its monitor's, where DPIs differ between monitors).
    auto placement = [&](int d) {
        RECT r{0, 0, dpi::toDevice(form.width, d), dpi::toDevice(form.height, d)};
        // With outerSize, width and height already include the frame; otherwise they are the
        // client size, and outerRect grows them by the frame.
        if (!form.outerSize) r = outerRect(r, style, kWindowExStyle, d);
        RECT at{dpi::toDevice(form.x, d), dpi::toDevice(form.y, d), 0, 0};
        // Centring replaces x and y with the centre of the primary screen, in device pixels. For
        // example, a screen 1920 wide and a window 800 wide give left = 560.
        if (form.centred) {
            at.left = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
            at.top = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
        }
        at.right = at.left + r.right - r.left;
        at.bottom = at.top + r.bottom - r.top;
        return at;
    };
    // The first placement uses the system DPI, because the window's own DPI is not known until the
    // window exists.
    ws.dpi = systemDpi();
    const RECT at = placement(ws.dpi);
    SurfaceCreation creation{this, id};
    // An owned window stays above its owner, goes with it and has no taskbar button.
    const Node* owner = form.owner == kNoControl ? nullptr : find(form.owner);
    const HWND ownerHwnd = owner ? owner->hwnd : nullptr;
    CreateWindowExW(ownerHwnd ? kOwnedExStyle : kWindowExStyle, kWindowClass, wide(form.title).c_str(), style, at.left,
                    at.top, at.right - at.left, at.bottom - at.top, ownerHwnd, nullptr, instance_, &creation);
    // Success is judged by n.hwnd, not by the return value of CreateWindowExW. If creation fails,
    // the id is still returned with no controls made.
    if (!n.hwnd) return id;
    // On a monitor whose DPI differs from the system's, the size and position are worked out again
    // at that DPI.
    if (const int own = windowDpi(n.hwnd); own != ws.dpi) {
        ws.dpi = own;
        const RECT again = placement(own);
        SetWindowPos(n.hwnd, nullptr, again.left, again.top, again.right - again.left, again.bottom - again.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The font and every control are made only after the final DPI is known.
    n.font = fontFor(Font{}, ws.dpi);
    // Controls are created in form order, so a control named as a parent must come earlier in the
    // list to be found.
    for (const ControlSpec& desc : form.controls) createControl(id, desc);
    return id;
}

void Win32Backend::createControl(ControlId window, const ControlSpec& desc) {
    // at throws for an unknown window.
    WindowState& ws = windows_.at(window);
    ControlId parentId = window;
    // A parent name that is not found falls back to the window itself.
    if (!desc.parent.empty()) {
        auto p = ws.byName.find(desc.parent);
        if (p != ws.byName.end()) parentId = p->second;
    }
    Node* parent = find(parentId);
    // If the parent has no window, no id is used and no node is made.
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
    // A repeated name replaces the earlier entry, so later lookups by that name find the newest
    // control.
    ws.byName[desc.name] = id;
    // members keeps creation order, which puts containers before their contents; applyDpi relies
    // on this.
    ws.members.push_back(id);

    const std::wstring text = wide(desc.text);
    SurfaceCreation creation{this, id};
    const LPVOID param = &creation;
    // WS_VISIBLE is left out; applyVisibility shows the control at the end, once it is placed.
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
            // A picture button's style is replaced, not added to, so it is owner-drawn and has no
            // WS_TABSTOP.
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
                // A limit of 0 raises the edit's text limit to its maximum.
                SendMessageW(h, EM_SETLIMITTEXT, 0, 0);
                if (desc.password) SendMessageW(h, EM_SETPASSWORDCHAR, L'*', 0);
            }
            break;
        }
        case Kind::ListView:
            // createListView sets n.hwnd itself.
            createListView(n, parent->hwnd, at);
            h = n.hwnd;
            break;
        case Kind::Window:
            break;
    }
    // If creation fails, the node stays registered in nodes_, byName and members with no hwnd,
    // which the lookups elsewhere check for.
    if (!h) return;
    n.hwnd = h;
    // byHwnd_ maps the window handle back to the control id.
    byHwnd_[h] = id;
    // Later controls lie over earlier ones, as the form lists them.
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(n.font), FALSE);
    // Only the input controls are subclassed, each with subclass id 1 and this backend as its
    // reference data.
    if (desc.kind == Kind::Button || desc.kind == Kind::PictureButton || desc.kind == Kind::CheckBox ||
        desc.kind == Kind::Edit || desc.kind == Kind::ListView)
        SetWindowSubclass(h, controlSubclass, 1, reinterpret_cast<DWORD_PTR>(this));

    if (desc.kind == Kind::PageControl) {
        // The tab strip is a child of the page control's surface and fills it; pages are its
        // siblings and are laid over its display area.
        n.tabs = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, at.width,
                                 at.height, h, nullptr, instance_, nullptr);
        if (n.tabs) {
            SendMessageW(n.tabs, WM_SETFONT, reinterpret_cast<WPARAM>(n.font), FALSE);
            // The tab strip's handle maps to the page control's id, so messages from the tab strip
            // resolve to the page control.
            byHwnd_[n.tabs] = id;
        }
    }
    // A page is registered only under a page control. Its tab is inserted at index pages.size()-1,
    // so tab order matches the pages list.
    if (desc.kind == Kind::Page && parent->kind == Kind::PageControl) {
        parent->pages.push_back(id);
        if (parent->tabs) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            std::wstring caption = text;
            item.pszText = caption.data();
            SendMessageW(parent->tabs, TCM_INSERTITEMW, parent->pages.size() - 1, reinterpret_cast<LPARAM>(&item));
        }
        // Laying out again gives the new page the same area as its siblings.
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
            // A page shows only if its own flag is set and it is the current page. For pages [7,
            // 9] with currentPage 1, only node 9 shows.
            show = show && at == pc->currentPage;
        }
    }
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(n.hwnd, show ? SW_SHOWNA : SW_HIDE);
}

void Win32Backend::layoutPages(Node& pc) {
    RECT area;
    GetClientRect(pc.hwnd, &area);
    if (pc.tabs) {
        MoveWindow(pc.tabs, 0, 0, area.right, area.bottom, FALSE);
        // With headers hidden, pages fill the whole client area.
        ShowWindow(pc.tabs, pc.headersVisible ? SW_SHOWNA : SW_HIDE);
        if (pc.headersVisible) {
            // TCM_ADJUSTRECT with FALSE shrinks area from the tab strip's window rectangle to its
            // display area below the headers.
            SendMessageW(pc.tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
            SendMessageW(pc.tabs, TCM_SETCURSEL, static_cast<WPARAM>(pc.currentPage), 0);
        }
    }
    for (ControlId p : pc.pages) {
        Node* page = find(p);
        if (!page || !page->hwnd) continue;
        // Every page gets the same area; applyVisibility then leaves only the current one shown.
        MoveWindow(page->hwnd, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        applyVisibility(*page);
    }
    InvalidateRect(pc.hwnd, nullptr, TRUE);
}

}  // namespace vorda::ui
