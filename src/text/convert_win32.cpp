// Conversions through the Win32 API, exact for code page 936 whatever the locale.
#include <windows.h>

#include "text/gb18030.h"

namespace vorda::text {

namespace {
constexpr UINT kGbk = 936;

std::u16string toUtf16(UINT codePage, std::string_view in) {
    if (in.empty()) return {};
    // The first call, with no buffer, only measures the output length in UTF-16 units.
    int n = MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
    // A count of 0, as on failure, yields an empty string.
    std::u16string out(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()),
                            reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

std::string fromUtf16(UINT codePage, std::u16string_view in) {
    if (in.empty()) return {};
    // wchar_t and char16_t are both two bytes on Windows, so the cast reads the same units.
    auto* w = reinterpret_cast<const wchar_t*>(in.data());
    // Measures the output in bytes before the second call fills it.
    int n = WideCharToMultiByte(codePage, 0, w, static_cast<int>(in.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(codePage, 0, w, static_cast<int>(in.size()), out.data(), n, nullptr, nullptr);
    return out;
}
}  // namespace

std::u16string utf16FromGb(std::string_view gbk) { return toUtf16(kGbk, gbk); }
std::string gbFromUtf16(std::u16string_view utf16) { return fromUtf16(kGbk, utf16); }
// UTF-16 is the intermediate form in both directions between the two multibyte code pages.
std::string utf8FromGb(std::string_view gbk) { return fromUtf16(CP_UTF8, toUtf16(kGbk, gbk)); }
std::string gbFromUtf8(std::string_view utf8) { return fromUtf16(kGbk, toUtf16(CP_UTF8, utf8)); }

}  // namespace vorda::text
