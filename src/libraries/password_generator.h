#pragma once
// New passwords for the library boxes: 20 characters of upper and lower case
// letters, digits and symbols, at least one of each, none that look alike
// (0 O o 1 l I |), from libgcrypt's strong random numbers.
#include <string>
#include <string_view>

#include "shared/main_window_state.h"

namespace vorda::libraries {

inline constexpr std::size_t kGeneratedLength = 20;
inline constexpr std::string_view kGeneratedClasses[] = {
    "ABCDEFGHJKLMNPQRSTUVWXYZ",  // no I, O
    "abcdefghijkmnpqrstuvwxyz",  // no l, o
    "23456789",                  // no 0, 1
    "!#$%&*+-=?@^_~",            // no |
};

// Empty when no strong random numbers can be had.
std::string generatePassword();

// Puts a new password into the library edit box that has the keyboard focus
// (Ctrl+G), or into box (its right-click menu). Not saved until "新增/更改项".
void putGeneratedPassword(shared::MainWindow& w);
void putGeneratedPassword(const ui::Edit& box);

}  // namespace vorda::libraries
