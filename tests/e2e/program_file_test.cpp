// vorda.exe as Windows reads it before running it: its version resource and
// the Windows versions its manifest declares; and the Marlett font its caption
// buttons and message boxes draw their symbols with.
#include <gtest/gtest.h>

#include <string>

#include "driver.h"

namespace vorda::e2e {
namespace {

// Looks the name up in the one StringFileInfo table this key fixes. A failed query or an empty
// value returns "<missing>", so the EXPECT_EQ message shows it. The value is copied out before
// info goes away.
std::wstring versionString(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\080404B0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || !value) return L"<missing>";
    return static_cast<const wchar_t*>(value);
}

TEST(ProgramFileTest, CarriesItsVersionResource) {
    const std::wstring& exe = settings().vordaExe;
    DWORD ignored = 0;
    // A size of zero means the file carries no version resource.
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"ProductName", L"Vorda"},
        {L"FileDescription", L"Vorda password manager"},
        {L"FileVersion", L"1.0.0.0"},
        {L"ProductVersion", L"1.0.0.0"},
        {L"OriginalFilename", L"vorda.exe"},
        {L"LegalCopyright", L"Copyright (C) 2026 the Vorda authors"},
    };
    // utf8(name) labels a failing expectation with its key.
    for (const auto& [name, expected] : strings) EXPECT_EQ(versionString(info, name), expected) << utf8(name);
}

TEST(ProgramFileTest, ManifestDeclaresWindows7To11) {
    // Loaded as a data file, so its resources can be read without running its code.
    HMODULE exe = LoadLibraryExW(settings().vordaExe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(exe);
    HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_TRUE(found);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(exe, found)));
    // Copied into a string before FreeLibrary, because bytes points into the loaded module.
    const std::string manifest(bytes, SizeofResource(exe, found));
    FreeLibrary(exe);
    const std::pair<const char*, const char*> systems[] = {
        {"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
        {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
        {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
        {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
    };
    // Each supportedOS element must appear with exactly this spelling and spacing; "<supportedOS
    // Id=\"...\" />" with a space would not match.
    for (const auto& [name, id] : systems)
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos) << name;
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
}

// Without Marlett, Wine draws the letters 0, 1 and r in place of the caption
// buttons' symbols (scripts/common.sh puts it into the prefix).
TEST(ProgramFileTest, MarlettIsThereForCaptionButtonsAndMessageBoxes) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcscpy(wanted.lfFaceName, L"Marlett");
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW* f, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = std::wstring(f->lfFaceName) == L"Marlett";
            // Returning 0 stops the enumeration after the first face, so found is true only when
            // that first face is named Marlett.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    EXPECT_TRUE(found) << "no Marlett font in this Wine prefix";
}

}  // namespace
}  // namespace vorda::e2e
