#pragma once
// How many guesses a password takes, estimated as an attacker who knows what
// people choose would guess: common passwords (also those of Chinese users),
// words, names and pinyin syllables from ranked lists, also reversed, in
// capitals or with l33t substitutions; keyboard walks; sequences; repeats;
// years and dates; anything else by brute force. The cheapest way to cover
// the whole password by such pieces is the estimate.
#include <string>
#include <string_view>

namespace vorda::checkup {

enum class Strength { Weak, Fair, Strong, VeryStrong };

struct Estimate {
    double guesses = 1;
    Strength strength = Strength::Weak;
};

// password: the program's text (GB18030). Looks at its first 64 characters.
Estimate estimateStrength(std::string_view password);

// 弱, 一般, 强, 很强 (GB18030).
const std::string& strengthText(Strength s);

}  // namespace vorda::checkup
