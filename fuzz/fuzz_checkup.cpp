// Any bytes as a typed search text and a name (split at the first NUL), and
// as a password to estimate: nothing may crash or read past its text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "checkup/checkup.h"
#include "checkup/strength.h"
#include "text/pinyin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = all.find('\0');
    const std::string_view typed = all.substr(0, cut);
    const std::string_view name = cut == std::string_view::npos ? all : all.substr(cut + 1);
    (void)vorda::text::PinyinQuery(typed).matches(name);
    (void)vorda::text::pinyinReadings(name);
    const vorda::checkup::CheckedEntry entries[] = {{name, typed, std::nullopt}, {typed, all, 0}, {all, typed, size}};
    const auto report = vorda::checkup::checkUp(entries, 1'000'000'000);
    (void)vorda::checkup::countLine(report);
    return 0;
}
