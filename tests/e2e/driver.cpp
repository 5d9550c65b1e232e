/*
 * Test driver that the end-to-end tests build on. Each App copies the program's executable into a
 * fresh temporary directory, starts it there and finds its windows and message boxes by
 * enumerating the visible top-level windows of its process. Controls are read and driven through
 * messages sent with a timeout, so a hung program yields empty results instead of blocking the
 * test. List view queries that need pointers go through Remote, which places the buffers in the
 * program's own memory. Real pointer input goes through SendInput, and screen captures check
 * painting and feed uncompressed PNG screenshots. Most waiting is done by polling with waitFor.
 */
#include "driver.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorda::e2e {

std::wstring windowsPath(const std::wstring& path) {
    // Paths not starting with '/' are returned as given; only Unix-style paths are converted.
    if (path.empty() || path[0] != L'/') return path;
    // Wine hands Unix paths to us as they were given on its command line.
    using ToDos = wchar_t*(CDECL*)(const char*);
    // The Wine export is looked up at run time; where kernel32 lacks it, the path comes back
    // unchanged.
    auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos) return path;
    wchar_t* dos = toDos(utf8(path).c_str());
    if (!dos) return path;
    std::wstring out = dos;
    // The converted name is allocated on the process heap, so it is freed there once copied into
    // out.
    HeapFree(GetProcessHeap(), 0, dos);
    return out;
}

namespace {

// Depth first: a folder's contents are deleted before RemoveDirectoryW runs on it. Attributes are
// reset first so read-only files can go too, and every failure is ignored.
void removeTree(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring p = dir + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(p);
            } else {
                SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(p.c_str());
            }
        } while (FindNextFileW(f, &fd));
        FindClose(f);
    }
    RemoveDirectoryW(dir.c_str());
}

std::wstring freshDirectory() {
    // The counter is static, so successive Apps in one test process get distinct folders, named
    // process id then counter, for example 4120-1 and then 4120-2.
    static int counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring base = std::wstring(temp) + L"vorda-e2e";
    CreateDirectoryW(base.c_str(), nullptr);
    for (;;) {
        std::wstring dir = base + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
        if (CreateDirectoryW(dir.c_str(), nullptr)) return dir;
        // A name left by an earlier run with the same process id is skipped. Any other failure
        // returns the name anyway, with no directory made.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return dir;
    }
}

// Input and output of collectTop: the process to match and the windows found for it.
struct EnumState {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK collectTop(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<EnumState*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    // Hidden windows are skipped, so windows(), window() and messageBox() see only what is shown.
    // Returning TRUE keeps the enumeration going.
    if (pid == s->pid && IsWindowVisible(h)) s->found.push_back(h);
    return TRUE;
}

BOOL CALLBACK collectChild(HWND h, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
}

// --- PNG without compression: stored deflate blocks -----------------------

std::uint32_t crc32(const unsigned char* p, std::size_t n, std::uint32_t crc = 0) {
    // The 256-entry table is built once, on the first call, from the reflected CRC-32 polynomial
    // that PNG chunk checksums use.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverting before and after makes the crc argument a running value: passing the result of one
    // call continues the checksum over further bytes.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::string& out, std::uint32_t v) {
    // Big-endian, as PNG stores integers: 13 is written as the bytes 00 00 00 0D.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

void chunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data only, while the CRC covers the type and the data but not the
    // length.
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

std::string encodePng(int w, int h, const std::uint32_t* bgrx) {
    std::string raw;
    // Each row takes 3 bytes per pixel plus one filter byte, so a 1024x768 screen needs 768 * 3073
    // bytes.
    raw.reserve(static_cast<std::size_t>(h) * (w * 3 + 1));
    for (int y = 0; y < h; ++y) {
        // Filter type 0: the row's bytes follow unchanged.
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = bgrx[y * w + x];
            // The capture holds blue in the low byte, so the bytes go out red, green, blue.
            raw.push_back(static_cast<char>((p >> 16) & 0xFF));
            raw.push_back(static_cast<char>((p >> 8) & 0xFF));
            raw.push_back(static_cast<char>(p & 0xFF));
        }
    }
    // Header of a zlib stream, followed by stored (uncompressed) deflate blocks.
    std::string z = "\x78\x01";
    // The loop runs at least once, so empty input still gets one final block of length 0.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        // A stored block holds at most 65535 bytes: 100000 raw bytes become a non-final block of
        // 65535 and a final one of 34465.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        // NLEN, the one's complement of the length, follows the little-endian length as deflate
        // requires.
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, at, n);
        at += n;
        if (last) break;
    }
    // Adler-32 of the uncompressed bytes, written big-endian at the end of the zlib stream.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(w));
    put32(ihdr, static_cast<std::uint32_t>(h));
    // Bit depth 8 and colour type 2 (RGB), followed by compression, filter and interlace method 0.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

// Memory in the program's process for messages that carry pointers.
class Remote {
public:
    // VirtualAllocEx may fail and leave p_ null, in which case write and read return false. at()
    // then gives an address that means something only inside the target process.
    Remote(HANDLE process, std::size_t bytes)
        : process_(process), p_(VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE)) {}
    ~Remote() {
        if (p_) VirtualFreeEx(process_, p_, 0, MEM_RELEASE);
    }
    // Not copyable, so each block is released exactly once, by the destructor.
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;
    char* at(std::size_t offset) const { return static_cast<char*>(p_) + offset; }
    bool write(std::size_t offset, const void* data, std::size_t n) const {
        return p_ && WriteProcessMemory(process_, at(offset), data, n, nullptr);
    }
    bool read(std::size_t offset, void* data, std::size_t n) const {
        return p_ && ReadProcessMemory(process_, at(offset), data, n, nullptr);
    }

private:
    HANDLE process_;
    void* p_;
};

LRESULT sendTimeout(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    // On timeout or failure the result is 0. Callers therefore read a program that does not answer
    // as empty text, zero rows or no selection.
    if (!SendMessageTimeoutW(h, msg, wp, lp, SMTO_NORMAL, kTimeout, &result)) return 0;
    return static_cast<LRESULT>(result);
}

}  // namespace

Settings& settings() {
    // A single Settings object, filled by parseArguments and read by every test through this
    // accessor.
    static Settings s;
    return s;
}

// Known options are consumed and the remaining arguments are moved down, so later parsing sees
// only the rest. For example, {exe, --dpi=144, --x} becomes dpi 144, argc 2 and {exe, --x}.
void parseArguments(int& argc, wchar_t** argv) {
    const std::pair<const wchar_t*, std::wstring Settings::*> options[] = {
        {L"--vorda-exe=", &Settings::vordaExe},
        {L"--probe-exe=", &Settings::probeExe},
        {L"--screenshot-dir=", &Settings::screenshotDir},
        {L"--readonly-folder=", &Settings::readOnlyFolder},
    };
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        bool ours = false;
        for (const auto& [prefix, field] : options) {
            const std::wstring p = prefix;
            if (arg.compare(0, p.size(), p) == 0) {
                // Path values go through windowsPath, so Unix paths given under Wine become usable
                // Windows paths.
                settings().*field = windowsPath(arg.substr(p.size()));
                ours = true;
            }
        }
        const std::wstring dpiOption = L"--dpi=";
        if (arg.compare(0, dpiOption.size(), dpiOption) == 0) {
            // std::stoi throws on a value that is not a number.
            settings().dpi = std::stoi(arg.substr(dpiOption.size()));
            ours = true;
        }
        if (!ours) argv[out++] = argv[i];
    }
    argc = out;
}

bool waitFor(const std::function<bool()>& cond, DWORD timeoutMs, DWORD pollMs) {
    // The condition is checked before any sleep, so something already true returns at once.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (cond()) return true;
        // A final check at the deadline counts a condition that became true during the last sleep.
        if (GetTickCount64() >= deadline) return cond();
        Sleep(pollMs);
    }
}

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// --- App -------------------------------------------------------------------

App::App(const std::wstring& exe) : App(exe, freshDirectory()) {}

// Every App runs its own copy of the executable, in its own directory, so data files the program
// writes next to itself stay apart between tests.
App::App(const std::wstring& exe, const std::wstring& dir) : dir_(dir), ownDir_(dir) {
    const std::size_t slash = exe.find_last_of(L"\\/");
    exeName_ = slash == std::wstring::npos ? exe : exe.substr(slash + 1);
    CopyFileW(exe.c_str(), path(exeName_).c_str(), FALSE);
}

App::~App() {
    kill();
    // The directory is removed only after the process is killed, since files a running process
    // holds open may not be deletable.
    if (!keep_) removeTree(ownDir_);
}

void App::start() {
    // Starting again always ends any earlier process first, which lets tests restart the program
    // with start() alone.
    kill();
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    const std::wstring exe = path(exeName_);
    // Right after a kill, Wine may refuse to start the same file for a moment.
    DWORD error = 0;
    const bool started = waitFor([&] {
        std::wstring commandLine = L"\"" + exe + L"\"";
        if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, dir_.c_str(), &si,
                           &pi_))
            return true;
        error = GetLastError();
        // pi_ is cleared after a failed attempt so kill() and running() see no process.
        pi_ = {};
        return false;
    });
    // WaitForInputIdle gives the new process time to create its windows before the test looks for
    // them.
    if (started)
        WaitForInputIdle(pi_.hProcess, kTimeout);
    else
        fprintf(stderr, "cannot start %s: error %lu\n", utf8(exe).c_str(), error);
}

void App::kill() {
    if (!pi_.hProcess) return;
    // Only a process that is still running gets terminated; handles are closed either way, and the
    // zeroed pi_ makes a second call do nothing.
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(pi_.hProcess, 1);
        WaitForSingleObject(pi_.hProcess, kTimeout);
    }
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
    pi_ = {};
}

bool App::running() const { return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

bool App::waitExit(DWORD timeoutMs) {
    return pi_.hProcess && WaitForSingleObject(pi_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

bool App::fileExists(const std::wstring& file) const {
    return GetFileAttributesW(path(file).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<HWND> App::windows() const {
    EnumState s{pi_.dwProcessId, {}};
    // Before start, or after kill, no process is set and the list stays empty.
    if (pi_.hProcess) EnumWindows(collectTop, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND App::window(const std::wstring& title) const {
    for (HWND h : windows())
        if (className(h) != L"#32770" && text(h) == title) return h;
    return nullptr;
}

HWND App::waitWindow(const std::wstring& title, DWORD timeoutMs) const {
    HWND found = nullptr;
    waitFor([&] { return (found = window(title)) != nullptr; }, timeoutMs);
    return found;
}

bool App::waitNoWindow(const std::wstring& title, DWORD timeoutMs) const {
    return waitFor([&] { return window(title) == nullptr; }, timeoutMs);
}

std::optional<MessageBoxSeen> App::messageBox() const {
    for (HWND h : windows())
        if (className(h) == L"#32770") {
            // The box's text is read from its child with id 0xFFFF; without such a child the text
            // is empty.
            HWND label = GetDlgItem(h, 0xFFFF);
            return MessageBoxSeen{h, text(h), label ? text(label) : std::wstring()};
        }
    return std::nullopt;
}

std::optional<MessageBoxSeen> App::waitMessageBox(DWORD timeoutMs) const {
    std::optional<MessageBoxSeen> box;
    waitFor([&] { return (box = messageBox()).has_value(); }, timeoutMs);
    return box;
}

// --- controls --------------------------------------------------------------

std::wstring className(HWND h) {
    wchar_t buf[256] = {};
    GetClassNameW(h, buf, 256);
    return buf;
}

Box boxOf(HWND top, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // Converts the control's screen rectangle to the top window's client coordinates, with both
    // corners mapped as two points.
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::vector<HWND> controls(HWND top, const std::wstring& cls) {
    std::vector<HWND> all, out;
    // EnumChildWindows visits all descendants, not just direct children, and the class name is
    // compared without regard to case.
    EnumChildWindows(top, collectChild, reinterpret_cast<LPARAM>(&all));
    for (HWND h : all)
        if (_wcsicmp(className(h).c_str(), cls.c_str()) == 0) out.push_back(h);
    return out;
}

HWND control(HWND top, const std::wstring& cls, Box where) {
    for (HWND h : controls(top, cls))
        if (boxOf(top, h) == where) return h;
    return nullptr;
}

HWND controlWithText(HWND top, const std::wstring& cls, const std::wstring& t) {
    for (HWND h : controls(top, cls))
        if (text(h) == t) return h;
    return nullptr;
}

std::wstring text(HWND h) {
    const LRESULT n = sendTimeout(h, WM_GETTEXTLENGTH, 0, 0);
    // One extra character for the terminator. When the length query times out, the buffer holds
    // just that one character and the result is empty.
    std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
    const LRESULT got = sendTimeout(h, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return s;
}

void setText(HWND h, const std::wstring& t) { sendTimeout(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str())); }

bool checked(HWND checkBox) { return sendTimeout(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

HWND focusOf(HWND h) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool settle(HWND h) {
    DWORD_PTR result = 0;
    // Returns once the window's thread has handled the WM_NULL, or false after kTimeout.
    return SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_NORMAL, kTimeout, &result) != 0;
}

void click(HWND button) {
    PostMessageW(button, BM_CLICK, 0, 0);
    // BM_CLICK is posted, not sent, so a modal box it opens does not block the test; settle then
    // waits on the button's thread.
    settle(button);
}

void postMouse(HWND h, UINT msg, int x, int y, WPARAM keys) {
    PostMessageW(h, msg, keys, MAKELPARAM(x, y));
}

void postKey(HWND h, UINT vk) {
    PostMessageW(h, WM_KEYDOWN, vk, 1);
    // The key-up lParam sets bit 30 (key was down) and bit 31 (being released), with a repeat
    // count of 1.
    PostMessageW(h, WM_KEYUP, vk, 1 | (1u << 30) | (1u << 31));
}

bool sendMouse(POINT screen, DWORD buttons) {
    const LONGLONG w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute input is scaled by the screen size and the fraction dropped:
    // round up so that the pointer lands on the very pixel asked for.
    in.mi.dx = static_cast<LONG>((screen.x * 65536 + w - 1) / w);
    in.mi.dy = static_cast<LONG>((screen.y * 65536 + h - 1) / h);
    // A move is always included, so a button press or release happens at the given point.
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    return SendInput(1, &in, sizeof(in)) == 1;
}

bool cursorAt(POINT screen) {
    POINT now{};
    return GetCursorPos(&now) && now.x == screen.x && now.y == screen.y;
}

POINT onScreen(HWND h, POINT client) {
    ClientToScreen(h, &client);
    return client;
}

bool sendDpiChanged(const App& app, HWND top, int dpi, const RECT& suggested) {
    // WM_DPICHANGED carries a pointer to the suggested rectangle, so the rectangle is written into
    // the program's memory first; the same DPI goes in both halves of wParam.
    Remote mem(app.process(), sizeof(RECT));
    if (!mem.write(0, &suggested, sizeof(suggested))) return false;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(top, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(mem.at(0)),
                               SMTO_NORMAL, kTimeout, &result) != 0;
}

void answer(const MessageBoxSeen& box, int id) {
    // Posts the BN_CLICKED notification a press of button id would send. GetDlgItem gives null
    // when the box has no such button.
    PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box.hwnd, id)));
}

// --- list views ------------------------------------------------------------

int rowCount(HWND list) { return static_cast<int>(sendTimeout(list, LVM_GETITEMCOUNT, 0, 0)); }

std::wstring cell(const App& app, HWND list, int row, int column) {
    constexpr std::size_t kChars = 4096;
    // One remote block holds the LVITEMW followed by its text buffer, whose pszText therefore
    // points into the program's memory.
    Remote mem(app.process(), sizeof(LVITEMW) + kChars * sizeof(wchar_t));
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = static_cast<int>(kChars);
    item.pszText = reinterpret_cast<wchar_t*>(mem.at(sizeof(LVITEMW)));
    // The buffer is terminated in advance so a failed query reads back as empty.
    const wchar_t nothing = 0;
    if (!mem.write(0, &item, sizeof(item)) || !mem.write(sizeof(LVITEMW), &nothing, sizeof(nothing))) return {};
    const LRESULT n = sendTimeout(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(mem.at(0)));
    std::wstring out(kChars, L'\0');
    if (!mem.read(sizeof(LVITEMW), out.data(), kChars * sizeof(wchar_t))) return {};
    // The returned count is clamped to 0..kChars-1 before it trims the buffer.
    out.resize(static_cast<std::size_t>(std::max<LRESULT>(0, std::min<LRESULT>(n, kChars - 1))));
    return out;
}

std::vector<int> selectedRows(HWND list) {
    std::vector<int> out;
    // The search starts at -1, which asks for the first selected row, and each step continues
    // after the last one found.
    for (int i = -1;;) {
        i = static_cast<int>(sendTimeout(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED));
        // Stops when the index does not advance, such as 0 coming back again on timeout, so the
        // loop always ends.
        if (i < 0 || (!out.empty() && i <= out.back())) break;
        out.push_back(i);
    }
    return out;
}

RECT rowRect(const App& app, HWND list, int row) {
    Remote mem(app.process(), sizeof(RECT));
    // The left field carries LVIR_BOUNDS in: the whole row's bounds, in the list's client
    // coordinates.
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    mem.write(0, &r, sizeof(r));
    sendTimeout(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(mem.at(0)));
    mem.read(0, &r, sizeof(r));
    return r;
}

// --- the screen ------------------------------------------------------------

std::vector<std::uint32_t> capture(const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<std::uint32_t> out;
    if (w <= 0 || h <= 0) return out;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height gives a top-down bitmap, so row 0 of the result is the top of the
    // rectangle.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    if (HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0)) {
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        // Pending drawing is flushed before the bits are read directly.
        GdiFlush();
        const auto* px = static_cast<const std::uint32_t*>(bits);
        out.assign(px, px + static_cast<std::size_t>(w) * h);
        SelectObject(mem, old);
        DeleteObject(bmp);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return out;
}

int inkRows(const RECT& r) {
    const std::vector<std::uint32_t> px = capture(r);
    const int w = r.right - r.left;
    if (px.empty() || w <= 0) return 0;
    auto channel = [](std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
    // The top-left pixel is taken as the background.
    const std::uint32_t bg = px[0];
    int rows = 0;
    for (std::size_t y = 0; y < px.size() / static_cast<std::size_t>(w); ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = px[y * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            int distance = 0;
            for (int shift : {0, 8, 16}) distance += std::abs(channel(p, shift) - channel(bg, shift));
            // A row counts as ink when any pixel differs from the background by more than 240
            // summed over the three channels. Black on white, at 765, counts; grey 200,200,200 on
            // white, at 165, does not.
            if (distance > 240) {
                ++rows;
                break;
            }
        }
    return rows;
}

RECT screenRect() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

bool paintSettled(HWND top) {
    // The program has handled everything posted to it; its paint follows when
    // its queue runs dry, so wait until the picture holds still for a while.
    if (!settle(top)) return false;
    // The whole primary screen is compared, so any change anywhere resets the count.
    std::vector<std::uint32_t> last = capture(screenRect());
    int still = 0;
    return waitFor([&] {
        std::vector<std::uint32_t> now = capture(screenRect());
        still = now == last ? still + 1 : 0;
        last = std::move(now);
        // Three equal captures in a row, one poll interval apart, count as settled; waitFor's
        // timeout bounds the wait.
        return still >= 3;
    });
}

bool screenshot(const std::wstring& pngPath) {
    const RECT all = screenRect();
    const std::vector<std::uint32_t> pixels = capture(all);
    if (pixels.empty()) return false;
    // The screen rectangle starts at 0,0, so right and bottom serve as width and height.
    const std::string png = encodePng(all.right, all.bottom, pixels.data());
    HANDLE f = CreateFileW(pngPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(f, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) && written == png.size();
    CloseHandle(f);
    return ok;
}

}  // namespace vorda::e2e
