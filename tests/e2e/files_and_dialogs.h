#pragma once
// Files the tests write and read beside the program, and Wine's common file
// dialogs as the program opens them.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"

namespace vorda::e2e {

std::string readFile(const std::wstring& path);  // "<missing>" when it is not there
bool writeFile(const std::wstring& path, const std::string& bytes);
bool fileThere(const std::wstring& path);
// Every file directly in a directory, by name, with its bytes.
std::map<std::wstring, std::string> filesIn(const std::wstring& dir);
// The names of the folders directly in dir.
std::vector<std::wstring> foldersIn(const std::wstring& dir);
// Bytes shown as text with escapes, so a failure names the byte that differs.
std::string escaped(const std::string& bytes);

// Wine's explorer-style file dialog, by title. Its name box is the edit
// inside the combo cmb13; cmb2 shows the folder, cmb1 the file type.
inline const std::wstring kSaveTitle = L"另存为";
inline const std::wstring kOpenTitle = L"打开";
constexpr int kFileNameCombo = 0x47C;
constexpr int kLookInCombo = 0x471;
constexpr int kFileTypeCombo = 0x470;

struct FileDialog {
    HWND window = nullptr, name = nullptr, ok = nullptr;
    std::wstring folder() const { return text(GetDlgItem(window, kLookInCombo)); }
    std::wstring fileType() const { return text(GetDlgItem(window, kFileTypeCombo)); }
};

std::optional<FileDialog> waitFileDialog(const App& app, const std::wstring& title);
// Types the path into the name box and presses the dialog's OK button.
bool choose(const FileDialog& d, const std::wstring& path);
bool cancel(const FileDialog& d);

}  // namespace vorda::e2e
