#pragma once
// Helpers shared by the Win32 backend's source files.
#include <windows.h>

#include <string>
#include <string_view>

#include "text/gb18030.h"
#include "ui/ui.h"

namespace vorda::ui {
class Win32Backend;
}

namespace vorda::ui::win32 {

// What a surface is created with (lpCreateParams): at WM_NCCREATE the backend
// goes into the window's GWLP_USERDATA, so no procedure needs a global.
struct SurfaceCreation {
    Win32Backend* backend;
    ControlId id;
};

inline Win32Backend* backendOf(HWND h) {
    return reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

inline std::wstring wide(std::string_view gbk) {
    const std::u16string u = text::utf16FromGb(gbk);
    return std::wstring(u.begin(), u.end());
}

inline std::string narrow(std::wstring_view w) {
    return text::gbFromUtf16(std::u16string(w.begin(), w.end()));
}

inline COLORREF colorRef(Color c) { return RGB(c.r, c.g, c.b); }

inline Key keyOf(WPARAM virtualKey) {
    switch (virtualKey) {
        case VK_RETURN: return Key::Enter;
        case VK_DELETE: return Key::Delete;
        case VK_ESCAPE: return Key::Escape;
        case VK_TAB: return Key::Tab;
        default: return Key::Other;
    }
}

inline std::wstring windowText(HWND h) {
    const int n = GetWindowTextLengthW(h);
    if (n <= 0) return {};
    std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(h, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return s;
}

// DPI, through what this Windows has: GetDpiForWindow and friends came with
// Windows 10 and are looked up at run time, so the program still starts on
// Windows 7, where the whole desktop has one DPI.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4
#endif
int systemDpi();
int windowDpi(HWND h);
// The outer rectangle of a window whose client area is client, at that DPI.
RECT outerRect(const RECT& client, DWORD style, DWORD exStyle, int dpi);

// The widest a balloon tip grows before it wraps, in form units.
constexpr int kTipWidth = 320;

// Messages the backend posts to itself.
enum : UINT {
    kMsgFlushDestroyed = WM_APP + 1,
    kMsgListClick = WM_APP + 2,       // wParam: list id, lParam: client point
    kMsgListRightClick = WM_APP + 3,  // wParam: list id
    kMsgRaiseAway = WM_APP + 4,
    kMsgListDoubleClick = WM_APP + 5,  // wParam: list id
};

enum : UINT_PTR { kNoticeTimer = 1, kClipboardTimer = 2, kTipTimer = 3, kIdleTimer = 4 };

// A clear that finds the clipboard open elsewhere tries again this soon.
constexpr UINT kClipboardRetryMs = 200;

constexpr wchar_t kWindowClass[] = L"VordaWindow";
constexpr wchar_t kSurfaceClass[] = L"VordaSurface";
constexpr wchar_t kLabelClass[] = L"VordaLabel";
constexpr wchar_t kMessageClass[] = L"VordaMessages";

}  // namespace vorda::ui::win32
