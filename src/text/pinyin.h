#pragma once
// Finding a name by the pinyin of its Chinese characters: the full readings
// without tones (zhifubao), their initials (zfb) or any mix of a reading's
// first letters (zhifb), from the start of some character of the name. A
// character with several readings matches by any of them. Typed letters are
// compared without case, with readings and with the name's own letters alike;
// anything else (digits, Chinese, symbols) matches itself.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorda::text {

// The toneless readings of the character at the start of ch, separated by
// spaces ("xing hang heng"); empty when it has none (not a two-byte
// character, or none known).
std::string_view pinyinReadings(std::string_view ch);

// A typed text prepared once for matching many names.
class PinyinQuery {
public:
    explicit PinyinQuery(std::string_view typed);

    // True when the name matches by pinyin with at least one reading used; a
    // match that uses none is the plain search's to find (so the plain
    // search's case rule holds for names without Chinese).
    bool matches(std::string_view name) const;

private:
    // Where a match has come to in the typed text is a bit of one word: a
    // text longer than that is no one's pinyin.
    static constexpr std::size_t kMaxTyped = 63;

    std::size_t size_ = 0;
    bool usable_ = false;  // some letter to match a reading, and not too long
    // Bit p: the typed character at p is this single byte (letters in lower case).
    std::array<std::uint64_t, 256> at_{};
    // The typed characters of two or four bytes and where they stand.
    struct Wide {
        std::string bytes;
        std::size_t position;
    };
    std::vector<Wide> wide_;
};

}  // namespace vorda::text
