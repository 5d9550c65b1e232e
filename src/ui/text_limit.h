#pragma once
// Edit boxes whose text goes into a store field take no more than the field
// keeps, counted in the program's text as the store counts it, and one line.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorda::ui {

struct FittedText {
    std::string text;
    std::size_t caret = 0;  // bytes before the caret: after what was kept of the insertion
    bool cut = false;       // something the user put in was left out
};

// The box held before and now holds after, the caret at byte caret of it,
// just behind what the user typed, pasted or dropped: what it may hold
// within limit bytes. Only what was put in is cut, at a character boundary;
// the text in front of it and behind the caret stays.
FittedText fitText(std::string_view before, std::string_view after, std::size_t caret, std::size_t limit);

// The same for a box that feeds a field, whose text is one line: each run of
// TABs, CRs and LFs in after becomes one space first. cut tells only of
// bytes left out.
FittedText fitFieldText(std::string_view before, std::string_view after, std::size_t caret, std::size_t limit);

}  // namespace vorda::ui
