#include "ui/text_limit.h"

#include <algorithm>
#include <vector>

#include "text/gb18030.h"
#include "text/one_line.h"

namespace vorda::ui {

namespace {

// Offsets where a character of s begins, and s.size().
std::vector<std::size_t> boundaries(std::string_view s) {
    std::vector<std::size_t> at;
    at.reserve(s.size() + 1);
    for (std::size_t pos = 0; pos < s.size(); pos += text::charLength(s, pos)) at.push_back(pos);
    at.push_back(s.size());
    return at;
}

}  // namespace

FittedText fitText(std::string_view before, std::string_view after, std::size_t caret, std::size_t limit) {
    if (after.size() <= limit) return {std::string(after), caret, false};
    const std::vector<std::size_t> at = boundaries(after);
    // What follows the caret was there before; what was put in ends at the
    // caret and begins after the text both share in front.
    std::size_t s = 0;
    while (s + 1 < at.size() && at[s] < caret) ++s;
    const std::size_t suffix = after.size() - at[s];
    std::size_t p = 0;
    while (p < s && at[p + 1] + suffix <= before.size() &&
           after.substr(at[p], at[p + 1] - at[p]) == before.substr(at[p], at[p + 1] - at[p]))
        ++p;
    if (at[p] + suffix > limit) {
        // The text around was too long already (set from elsewhere): the end goes.
        std::size_t k = 0;
        while (k + 1 < at.size() && at[k + 1] <= limit) ++k;
        return {std::string(after.substr(0, at[k])), at[k], true};
    }
    std::size_t k = p;
    while (k < s && at[k + 1] + suffix <= limit) ++k;
    std::string text(after.substr(0, at[k]));
    text.append(after.substr(at[s]));
    return {std::move(text), at[k], true};
}

FittedText fitFieldText(std::string_view before, std::string_view after, std::size_t caret, std::size_t limit) {
    if (text::isOneLine(after)) return fitText(before, after, caret, limit);
    const std::string joined = text::oneLine(after);
    const std::size_t joinedCaret = std::min(text::oneLine(after.substr(0, caret)).size(), joined.size());
    return fitText(before, joined, joinedCaret, limit);
}

}  // namespace vorda::ui
