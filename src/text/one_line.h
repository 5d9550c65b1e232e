#pragma once
// A field holds one line: a TAB, CR or LF inside it would split a cell of the
// library text file, and a box shows one line. Where one arrives, each run of
// them becomes one space. None of the three bytes is ever part of a
// multibyte character in GB18030, so the text is read byte by byte.
#include <string>
#include <string_view>

namespace vorda::text {

// Whether s holds no TAB, CR or LF.
bool isOneLine(std::string_view s);
// s with each run of TABs, CRs and LFs as one space.
std::string oneLine(std::string_view s);
// The same in place; true when s changed.
bool makeOneLine(std::string& s);

}  // namespace vorda::text
