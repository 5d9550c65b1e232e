#pragma once
// Helpers shared by the memory backend's source files.
#include <string>

#include "text/gb18030.h"
#include "ui/ui.h"

namespace vorda::ui::memory {

using palette::kBlack;

// A Win32 window text ends at its first zero byte.
inline std::string windowText(const std::string& text) { return text.substr(0, text.find('\0')); }

// Problems are recorded in UTF-8, for reading.
inline std::string u8(const std::string& gbk) { return text::utf8FromGb(gbk); }

inline std::string quoted(const std::string& gbk) { return "\"" + u8(gbk) + "\""; }

// Form names are identifiers in the source's own encoding, not GB18030 texts.
inline std::string named(const std::string& name) { return "'" + name + "'"; }

}  // namespace vorda::ui::memory
