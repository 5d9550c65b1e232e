#pragma once
// Numbers read out of texts.
#include <string_view>

namespace vorda::text {

// The leading decimal integer of a text as atoi reads it (leading white space,
// an optional sign); 0 when there is none. Out-of-range values clamp.
int leadingInteger(std::string_view text);

}  // namespace vorda::text
