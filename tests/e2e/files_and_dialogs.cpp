/*
 * Files the tests keep beside the program, and Wine's file dialog as the program opens it. The
 * file helpers read and write whole files through Win32 calls. waitFileDialog polls the program's
 * windows for a dialog with the given title, then polls again until the name edit inside its combo
 * and a visible OK button exist. choose and cancel then act on that FileDialog and wait for its
 * window to go away.
 */
#include "files_and_dialogs.h"

namespace vorda::e2e {

// --- files -----------------------------------------------------------------

std::map<std::wstring, std::string> filesIn(const std::wstring& dir) {
    std::map<std::wstring, std::string> files;
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return files;
    do {
        // Subfolders are skipped; each file's bytes come from readFile, so a file that cannot be
        // opened maps to "<missing>".
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files[fd.cFileName] = readFile(dir + L"\\" + fd.cFileName);
    } while (FindNextFileW(f, &fd));
    FindClose(f);
    return files;
}

std::vector<std::wstring> foldersIn(const std::wstring& dir) {
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return folders;
    do {
        const std::wstring name = fd.cFileName;
        // FindFirstFileW also lists "." and "..", which are directories, so they are left out by
        // name.
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") folders.push_back(name);
    } while (FindNextFileW(f, &fd));
    FindClose(f);
    return folders;
}

std::string readFile(const std::wstring& path) {
    std::string out;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    char buf[4096];
    // Reads until ReadFile fails or returns zero bytes, which marks the end of the file.
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    CloseHandle(f);
    return out;
}

bool writeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(f);
    return ok;
}

bool fileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string escaped(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Worked case: a tab becomes "\t", and byte 0xE6 becomes "\xE6" (0xE6 >> 4 = 14 gives 'E', and
    // 0xE6 & 15 = 6 gives '6').
    for (unsigned char c : bytes) {
        if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

// --- dialogs ---------------------------------------------------------------


std::optional<FileDialog> waitFileDialog(const App& app, const std::wstring& title) {
    FileDialog d;
    waitFor([&] {
        // If several windows match, the last one listed is kept.
        for (HWND h : app.windows())
            if (className(h) == L"#32770" && text(h) == title) d.window = h;
        return d.window != nullptr;
    });
    if (!d.window) return std::nullopt;
    // The dialog fills itself in after it shows.
    waitFor([&] {
        // The combo or its edit may not exist yet, so this runs inside the poll until both the
        // name box and OK are found.
        HWND combo = GetDlgItem(d.window, kFileNameCombo);
        const auto edits = combo ? controls(combo, L"Edit") : std::vector<HWND>{};
        d.name = edits.empty() ? nullptr : edits.front();
        for (HWND b : controls(d.window, L"Button"))
            if (GetDlgCtrlID(b) == IDOK && IsWindowVisible(b)) d.ok = b;
        return d.name && d.ok;
    });
    if (!d.name || !d.ok) return std::nullopt;
    // Lets the dialog's thread finish its own setup before a caller types into it.
    settle(d.window);
    return d;
}

bool choose(const FileDialog& d, const std::wstring& path) {
    setText(d.name, path);
    // Returns false before clicking if the box does not hold exactly the typed path.
    if (text(d.name) != path) return false;
    click(d.ok);
    // False when the dialog is still open at the deadline.
    return waitFor([&] { return !IsWindow(d.window); });
}

bool cancel(const FileDialog& d) {
    // Posted rather than sent, so the test is not blocked while the dialog handles the command.
    PostMessageW(d.window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return waitFor([&] { return !IsWindow(d.window); });
}

}  // namespace vorda::e2e
