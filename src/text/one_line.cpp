#include "text/one_line.h"

namespace vorda::text {

namespace {

bool breaks(char c) { return c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool isOneLine(std::string_view s) {
    // No early exit: the loop stays simple enough to run over many bytes at
    // once, and a load checks every field it shows.
    bool any = false;
    for (const char c : s) any |= breaks(c);
    return !any;
}

std::string oneLine(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (!breaks(s[i])) {
            out += s[i++];
            continue;
        }
        out += ' ';
        while (i < s.size() && breaks(s[i])) ++i;
    }
    return out;
}

bool makeOneLine(std::string& s) {
    if (isOneLine(s)) return false;
    s = oneLine(s);
    return true;
}

}  // namespace vorda::text
