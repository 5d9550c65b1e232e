// Window messages into events: the window procedures, the surfaces' and
// the subclassed controls' messages, commands, the backend's own posted
// messages and timers, and where pointer moves and releases go.
#include "ui/win32/win32_backend.h"

#include <commctrl.h>
#include <windowsx.h>

#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

namespace {

// The kinds whose surfaces hand their pointer moves and releases to their window in routePointer.
bool isContainer(Kind k) {
    return k == Kind::PictureBox || k == Kind::ShapeFrame || k == Kind::GroupBox || k == Kind::PageControl ||
           k == Kind::Page;
}

}  // namespace

// --- window procedures -----------------------------------------------------

// Messages that come before WM_NCCREATE (WM_GETMINMAXINFO) and after the
// node is gone take the default path.
LRESULT CALLBACK Win32Backend::surfaceProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The backend and the node's handle are recorded at the first message that carries the
    // creation data, so later messages for this window find its node.
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        // A surface created without creation data records nothing and keeps to the default
        // procedure.
        if (const auto* creation = static_cast<const SurfaceCreation*>(cs->lpCreateParams)) {
            Win32Backend* self = creation->backend;
            SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            if (Node* n = self->find(creation->id)) {
                n->hwnd = h;
                self->byHwnd_[h] = creation->id;
            }
        }
    }
    // Only a handle the backend has a node for gets the backend's handling.
    if (Win32Backend* self = backendOf(h))
        if (Node* n = self->ownNode(h)) return self->onSurface(*n, msg, wp, lp);
    return DefWindowProcW(h, msg, wp, lp);
}

// For the message window the creation data is the backend itself.
LRESULT CALLBACK Win32Backend::messageProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(h, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lp)->lpCreateParams));
    // messageWindow_ is set once creation has returned: until then, defaults.
    Win32Backend* self = backendOf(h);
    // The handle check keeps messages that arrive before messageWindow_ is set on the default
    // path.
    if (self && h == self->messageWindow_) return self->onMessageWindow(msg, wp, lp);
    return DefWindowProcW(h, msg, wp, lp);
}

// The subclass's reference data carries the backend, leaving the control's
// own window data to its class.
LRESULT CALLBACK Win32Backend::controlSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    // A null reference or a handle with no node falls through to the default subclass procedure.
    auto* self = reinterpret_cast<Win32Backend*>(ref);
    if (Node* n = self ? self->ownNode(h) : nullptr) return self->onSubclassed(*n, msg, wp, lp);
    return DefSubclassProc(h, msg, wp, lp);
}

// --- the backend's own messages --------------------------------------------

LRESULT Win32Backend::onMessageWindow(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case kMsgFlushDestroyed:
            // The flag is cleared before the flush runs.
            flushPosted_ = false;
            flushDestroyed();
            return 0;
        case kMsgListClick:
            // The click point was packed with MAKELPARAM; GET_X_LPARAM and GET_Y_LPARAM keep
            // negative coordinates signed.
            onListClick(static_cast<ControlId>(wp), POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return 0;
        case kMsgRaiseAway:
            raisePendingAway();
            return 0;
        case kMsgListDoubleClick: {
            const auto id = static_cast<ControlId>(wp);
            // The point kept by onNotify; a list destroyed in between raises nothing.
            if (Node* n = listNode(id)) raisePointer(id, EventKind::DoubleClick, n->doubleClick);
            return 0;
        }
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
                // A clear that fails starts the timer again, so it retries every kClipboardRetryMs
                // until forgetCopy succeeds.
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

// --- surfaces and the pointer ----------------------------------------------

bool Win32Backend::movesWindow(const Node& n) {
    // Only frameless forms move by dragging their surface, and there only from the window itself
    // and from picture boxes, shape frames and group boxes.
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
    // Labels and canvases are passed up to their parents, so neither ever becomes a target itself.
    Node* n = findHwnd(WindowFromPoint(screen));
    while (n && (n->kind == Kind::Label || n->kind == Kind::Canvas)) n = find(n->parent);
    if (!n) return nullptr;
    switch (n->kind) {
        case Kind::ListView:
        case Kind::PageControl:
            return n;
        case Kind::Page:
            // A page reports through the page control that holds it.
            return find(n->parent);
        case Kind::Window:
        case Kind::PictureBox:
        case Kind::ShapeFrame:
        case Kind::GroupBox:
            // Window surfaces and these containers report as the window they belong to.
            return find(n->window);
        default:
            return nullptr;
    }
}

// Moves go to the page control for pages and page controls, and to the window for window surfaces
// and containers; releases are raised only when that target is a window.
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
        // Nothing is erased, since paintNode draws the whole surface.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            paintNode(n, dc);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            paintNode(n, reinterpret_cast<HDC>(wp));
            return 0;
        // Surfaces draw their own text, so a new text needs a repaint.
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
            // A link label reports its press itself; any other surface takes the press without a
            // LeftDown.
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
                    // The grab is the pointer's offset from the window's top-left corner: window
                    // at (100, 50) and pointer at (130, 60) give (30, 10), so a pointer at (200,
                    // 300) puts the window at (170, 290).
                    ws->moveGrab = {screen.x - wr.left, screen.y - wr.top};
                    SetCapture(h);
                }
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            // Leave tracking is asked for once on entry, and WM_MOUSELEAVE clears hover so the
            // next entry asks again.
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
                // While the button is down the window follows the pointer; a move without it ends
                // the move.
                if (wp & MK_LBUTTON) {
                    if (Node* top = find(n.window))
                        SetWindowPos(top->hwnd, nullptr, screen.x - ws->moveGrab.x, screen.y - ws->moveGrab.y, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                } else {
                    ws->moving = false;
                    ReleaseCapture();
                }
            }
            // Looked up again before routing, since the node may have gone while the window moved.
            if (Node* again = find(id)) routePointer(*again, WM_MOUSEMOVE, screen);
            return 0;
        }
        case WM_LBUTTONUP: {
            // A release ends any window move and releases the capture if this surface still holds
            // it.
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
            // Losing the capture ends a move.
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
            // Answering TRUE tells the control the item was drawn.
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
                // The window takes the new DPI and the rectangle the system suggests for it.
                applyDpi(n, LOWORD(wp), reinterpret_cast<const RECT*>(lp));
                return 0;
            }
            break;
        case WM_ACTIVATE:
            if (n.kind == Kind::Window) {
                WindowState* ws = windowState(id);
                if (!ws) break;
                // On deactivation the focused child is kept, to be given the focus back on the
                // next activation.
                if (LOWORD(wp) == WA_INACTIVE) {
                    HWND f = GetFocus();
                    if (f && IsChild(h, f)) ws->savedFocus = f;
                    return 0;
                }
                // A minimized activation leaves the focus as it is.
                if (HIWORD(wp)) return 0;  // minimized
                // A kept focus that is still a live child wins; the first activation goes to
                // focusInitially, which picks the first visible, enabled edit box or else the
                // window; later ones focus the window.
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
                // The backend destroys the window itself; returning 0 keeps the default procedure
                // from doing it too.
                destroyWindow(id);
                return 0;
            }
            break;
        case WM_WTSSESSION_CHANGE:
        case WM_POWERBROADCAST:
            // TRUE is the answer WM_POWERBROADCAST expects; the session message answers 0.
            if (n.kind == Kind::Window && onAwayMessage(n, msg, wp)) return msg == WM_POWERBROADCAST ? TRUE : 0;
            break;
        case WM_DESTROY:
            if (n.kind == Kind::Window) stopWatchingAway(id, h);
            break;
        case WM_NCDESTROY:
            if (n.kind == Kind::Window) {
                // The default procedure runs before onWindowGone, since this is the window's last
                // message.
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

// --- controls --------------------------------------------------------------

LRESULT Win32Backend::onSubclassed(Node& n, UINT msg, WPARAM wp, LPARAM lp) {
    HWND h = n.hwnd;
    const ControlId id = n.id;
    // Lists have their own procedure for every message.
    if (n.kind == Kind::ListView) return onListMessage(n, msg, wp, lp);
    switch (msg) {
        case WM_SETCURSOR:
            if ((n.kind == Kind::Button || n.kind == Kind::PictureButton) && LOWORD(lp) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
                return TRUE;
            }
            break;
        case WM_GETDLGCODE:
            // DLGC_WANTALLKEYS lets the edit box receive Enter and Esc as keys.
            if (n.kind == Kind::Edit) return DefSubclassProc(h, msg, wp, lp) | DLGC_WANTALLKEYS;
            break;
        case WM_KEYDOWN:
            if (n.kind == Kind::Edit) {
                // Typing hides the tip shown for this box.
                if (id == shownTipFor_) hideTip();
                Event e;
                e.key = keyOf(wp);
                // KeyDown is raised before the edit box handles the key; if the handler destroyed
                // the box, the key goes no further.
                raise(id, EventKind::KeyDown, e);
                if (!find(id)) return 0;
            }
            break;
        case WM_KEYUP:
            if (n.kind == Kind::Edit) {
                // KeyUp is raised after the box has handled the key.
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
        case WM_PASTE:
            if (n.kind == Kind::Edit && pasteOneLine(n)) return 0;
            break;
        case WM_CHAR:
            // A single-line box has nothing to do with these but beep.
            if (n.kind == Kind::Edit && (wp == L'\r' || wp == 27 || wp == L'\t')) return 0;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (n.kind == Kind::Edit) {
                if (msg == WM_KILLFOCUS && id == shownTipFor_) hideTip();
                // The focus event is raised after the default procedure, once the focus change has
                // happened.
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
        // With no control handle, only menu commands (HIWORD 0) are matched against the backend's
        // menu items.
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
        // The limit is kept only for changes the program did not make itself; every EN_CHANGE from
        // an edit box counts as handled.
        if (n->textLimit && !n->settingText) keepWithinLimit(*n);
        return true;
    }
    if (!n || HIWORD(wp) != BN_CLICKED) return false;
    if (n->kind != Kind::Button && n->kind != Kind::PictureButton && n->kind != Kind::CheckBox) return false;
    RECT r;
    GetClientRect(n->hwnd, &r);
    // BN_CLICKED carries no point, so the click is raised at the middle of the button: an 80 by 24
    // button reports (40, 12).
    raisePointer(n->id, EventKind::Click, POINT{r.right / 2, r.bottom / 2});
    return true;
}

}  // namespace vorda::ui
