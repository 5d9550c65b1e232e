// Balloon tips (one that rests on a control, and showTip's, which points at
// it at once) and edit boxes kept within a byte limit, whose cuts showTip
// reports.
#include "ui/win32/win32_backend.h"

#include <commctrl.h>

#include <algorithm>

#include "text/one_line.h"
#include "ui/text_limit.h"
#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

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

void Win32Backend::hideTip() {
    if (!shownTip_) return;
    KillTimer(messageWindow_, kTipTimer);
    // Its owner may have taken it along already.
    if (IsWindow(shownTip_)) DestroyWindow(shownTip_);
    shownTip_ = nullptr;
    shownTipFor_ = kNoControl;
}

void Win32Backend::setTextLimit(ControlId edit, std::size_t bytes, const std::string& tipWhenCut) {
    Node* n = find(edit);
    if (!n || !n->hwnd || n->kind != Kind::Edit) return;
    n->textLimit = bytes;
    n->limitTip = tipWhenCut;
    n->accepted = narrow(windowText(n->hwnd));
}

// Whatever put the text in (keys, Ctrl+V, the context menu, a drop, an
// input method, another program's WM_SETTEXT) ends in EN_CHANGE: the cut
// and the joining into one line happen there, once.
void Win32Backend::keepWithinLimit(Node& n) {
    const std::wstring wnow = windowText(n.hwnd);
    const std::string now = narrow(wnow);
    DWORD selEnd = 0;
    SendMessageW(n.hwnd, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&selEnd));
    const std::size_t caret = narrow(std::wstring_view(wnow).substr(0, std::min<std::size_t>(selEnd, wnow.size()))).size();
    FittedText fitted = fitFieldText(n.accepted, now, caret, n.textLimit);
    n.accepted = fitted.text;
    if (!fitted.cut && fitted.text == now) return;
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
    if (fitted.cut) showTip(id, again->limitTip);
}

// A single-line box would keep a pasted text only up to its first line
// break; a box that feeds a field takes all of it, each run of TABs and
// line breaks as one space. EN_CHANGE then cuts it to the field.
bool Win32Backend::pasteOneLine(Node& n) {
    if (!n.textLimit || (GetWindowLongW(n.hwnd, GWL_STYLE) & ES_READONLY)) return false;
    if (!OpenClipboard(n.hwnd)) return false;
    std::wstring pasted;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            pasted = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    // Nothing to paste leaves the selection as it is, as the box's own paste does.
    if (pasted.empty()) return true;
    const std::wstring line = wide(text::oneLine(narrow(pasted)));
    SendMessageW(n.hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(line.c_str()));
    return true;
}

}  // namespace vorda::ui
