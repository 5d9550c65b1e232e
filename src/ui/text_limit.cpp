#include "ui/text_limit.h"

#include <vector>

#include "text/gb18030.h"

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

FittedText fitText(std::string_view before, std::string_view after, std::size_t limit) {
    if (after.size() <= limit) return {std::string(after), after.size(), false};
    const std::vector<std::size_t> at = boundaries(after);
    // The unchanged text in front of the insertion and behind it, in whole
    // characters of the new text.
    std::size_t p = 0;
    while (p + 1 < at.size() && at[p + 1] <= before.size() &&
           after.substr(at[p], at[p + 1] - at[p]) == before.substr(at[p], at[p + 1] - at[p]))
        ++p;
    std::size_t s = at.size() - 1;
    while (s > p) {
        const std::size_t tail = after.size() - at[s - 1];
        if (tail > before.size() - at[p] || after.substr(at[s - 1]) != before.substr(before.size() - tail)) break;
        --s;
    }
    const std::size_t prefix = at[p], suffix = after.size() - at[s];
    if (prefix + suffix > limit) {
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

}  // namespace vorda::ui
