// The one- and two-byte codes of the program's encoding are Windows's own code
// page 936, so texts stored as GBK read the same: checked against the system.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/failures.h"
#include "text/gb18030.h"

namespace vorda::text {
namespace {

constexpr UINT kCodePage936 = 936;

std::string hex(std::string_view s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

std::string units(const std::u16string& u) {
    std::string out;
    char buf[8];
    for (char16_t c : u) {
        std::snprintf(buf, sizeof buf, "U+%04X ", unsigned(c));
        out += buf;
    }
    return out;
}

using testing::Failures;

// Windows's reading of bytes, or nothing where it refuses them.
std::u16string windowsDecode(const std::string& bytes) {
    wchar_t w[8];
    const int n = MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), w, 8);
    return std::u16string(w, w + (n > 0 ? n : 0));
}

void checkDecoding(const std::string& bytes, Failures& failures) {
    const std::u16string windows = windowsDecode(bytes);
    const std::u16string ours = utf16FromGb(bytes);
    if (!windows.empty() && ours != windows)
        failures.add(hex(bytes) + "reads as " + units(ours) + "not " + units(windows));
}

TEST(CodePage936, EverySingleByteAndTwoByteCodeDecodesAsWindowsDoes) {
    Failures failures;
    for (unsigned b = 0; b <= 0xFF; ++b) {
        const std::string bytes(1, static_cast<char>(b));
        checkDecoding(bytes, failures);
        // Where Windows takes the byte for the start of a longer character.
        if (windowsDecode(bytes).empty() && utf16FromGb(bytes) != u"\xFFFD")
            failures.add(hex(bytes) + "alone is not a replacement character");
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) checkDecoding({static_cast<char>(lead), static_cast<char>(trail)}, failures);
}

TEST(CodePage936, EncodesInOneOrTwoBytesExactlyWhatWindowsEncodes) {
    Failures failures;
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const wchar_t w = static_cast<wchar_t>(c);
        char buf[8];
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, &w, 1, buf, sizeof buf, nullptr,
                                          &usedDefault);
        // U+F8F5 is encoded as 0xFF, which does not read back.
        const bool windowsHolds = n > 0 && !usedDefault && c != 0xF8F5;
        const std::string ours = gbFromUtf16(std::u16string(1, static_cast<char16_t>(c)));
        char at[16];
        std::snprintf(at, sizeof at, "U+%04X: ", c);
        if (windowsHolds && ours != std::string(buf, static_cast<std::size_t>(n)))
            failures.add(at + hex(ours) + "not " + hex(std::string(buf, static_cast<std::size_t>(n))));
        else if (!windowsHolds && ours.size() != 4)
            failures.add(at + hex(ours) + "not four bytes");
    }
}

}  // namespace
}  // namespace vorda::text
