/*
 * Checks the GB18030 text functions: conversion among GB bytes, UTF-8 and UTF-16, replacement of
 * malformed input, UTF-8 detection, character lengths, and cutting and searching only at character
 * starts. Small case tables cover chosen texts. Loops over every four-byte BMP code collect
 * problems in a Failures object rather than failing once per code. Off Windows, every two-byte
 * code and every scalar value is also compared with glibc's iconv. The euro sign, the older
 * private-use characters code page 936 keeps and the linear four-byte supplementary codes are the
 * expected departures from glibc.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/failures.h"
#include "text/gb18030.h"

#if !defined(_WIN32)
#include <iconv.h>

#include <map>
#include <set>
#endif

namespace vorda::text {
namespace {

// 中 is D6 D0, 文 is CE C4 in GBK.
const std::string kZhong = "\xD6\xD0";
// Kept as named constants so the cases below can build texts by concatenation.
const std::string kWen = "\xCE\xC4";
// Four-byte characters: 🔑 U+1F511, ä U+00E4 (its bytes hold the digits '0' and '1').
const std::string kKey = "\x94\x39\xE4\x37";
const std::string kAUmlaut = "\x81\x30\x8A\x31";
// The bytes U+FFFD encodes to; invalid UTF-8 turned into GB becomes this sequence.
const std::string kReplacementGb = "\x84\x31\xA4\x37";

// Two uppercase hex digits and a space per byte, so "\xD6\xD0" gives "D6 D0 ". The trailing space
// is why messages append words to it with no separator.
std::string hex(std::string_view s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

// Four-byte codes run 81–FE, 30–39, 81–FE, 30–39, so the third byte steps every 10 indexes, the
// second every 1260 and the first every 12600. Index 10 gives 81 30 82 30 and 1260 gives 81 31 81
// 30. The later 189000 gives 90 30 81 30, the code of U+10000.
std::string linearFourBytes(unsigned index) {
    return {static_cast<char>(0x81 + index / 12600), static_cast<char>(0x30 + index / 1260 % 10),
            static_cast<char>(0x81 + index / 10 % 126), static_cast<char>(0x30 + index % 10)};
}

using testing::Failures;

TEST(Text, ConvertsBothWays) {
    EXPECT_EQ(gbFromUtf8("中文abc"), kZhong + kWen + "abc");
    EXPECT_EQ(utf8FromGb(kZhong + kWen + "abc"), "中文abc");
    EXPECT_EQ(utf16FromGb(kZhong + "a"), u"中a");
    EXPECT_EQ(gbFromUtf16(u"中a"), kZhong + "a");
    EXPECT_EQ(GB("名1"), "\xC3\xFB" "1");
    EXPECT_EQ(GB("密码🔑"), "\xC3\xDC\xC2\xEB" + kKey);
    // Empty input converts to empty output.
    EXPECT_EQ(gbFromUtf8(""), "");
}

struct TextCase {
    std::string utf8;
    // Only used when utf8 is not empty; the first case has both empty and is compared exactly.
    std::string gb;  // empty: any four bytes that convert back
};

TEST(Text, TextsRoundTripThroughEveryForm) {
    const TextCase cases[] = {
        {"", ""},
        {"plain ASCII ~\x7F", "plain ASCII ~\x7F"},
        {std::string("\0a", 2), std::string("\0a", 2)},
        {"中文", kZhong + kWen},
        {"Pässwörd€🔑", "P" + kAUmlaut + "ssw\x81\x30\x8B\x32rd\x80" + kKey},
        {"✓", "\x81\x37\xBD\x37"},
        {"😀", "\x94\x39\xFC\x36"},
        {"ID: 中✓ €😀·x", "ID: " + kZhong + "\x81\x37\xBD\x37 \x80\x94\x39\xFC\x36\xA1\xA4x"},
        // The single byte 0x80 is the euro sign, as in code page 936.
        {"€", "\x80"},
        // Code page 936 keeps the older private-use characters on these codes.
        {"\uE76C\uE7C7\uE815\uE864", "\xA2\xE3\xA8\xBC\xFE\x50\xFE\xA0"},
        // ...so the characters newer tables put there take four bytes.
        {"\u1E3F", ""},
        {"\uFE10", ""},
        {"\u9FB4", ""},
        {"\U00020087", "\x95\x32\x90\x31"},
        // The ends of the four-byte ranges.
        {"\u0080", "\x81\x30\x81\x30"},
        {"\uFFFF", "\x84\x31\xA4\x39"},
        {"\uFFFD", kReplacementGb},
        {"\U00010000", "\x90\x30\x81\x30"},
        {"\U0010FFFF", "\xE3\x32\x9A\x35"},
        // Private use past the user-defined areas, which one code page quirk
        // sends to 0xFF.
        {"\uF8F5", ""},
    };
    for (const auto& c : cases) {
        const std::string& utf8 = c.utf8;
        SCOPED_TRACE(hex(utf8));
        const std::string gb = gbFromUtf8(utf8);
        // For a case with no fixed bytes, only the length is checked here; the round trips below
        // still check the bytes convert back.
        if (c.gb.empty() && !utf8.empty())
            EXPECT_EQ(gb.size(), 4u);
        else
            EXPECT_EQ(gb, c.gb) << hex(gb);
        // Every case then goes through each pair of forms, so all five functions must agree on it.
        const std::u16string utf16 = utf16FromUtf8(utf8);
        EXPECT_TRUE(isUtf8(utf8));
        EXPECT_EQ(utf8FromGb(gb), utf8);
        EXPECT_EQ(utf16FromGb(gb), utf16);
        EXPECT_EQ(gbFromUtf16(utf16), gb);
        EXPECT_EQ(utf8FromUtf16(utf16), utf8);
    }
    // U+1F511 takes a surrogate pair in UTF-16.
    EXPECT_EQ(utf16FromUtf8("a€🔑"), u"a€\xD83D\xDD11");
}

TEST(Text, EveryFourByteBmpCodeIsOneCharacterOrNone) {
    // Decoding and encoding agree on every code, and a code may only stay
    // unused (read as U+FFFD), never name a character that encodes otherwise.
    const std::u16string replacement = u"\xFFFD";
    Failures failures;
    // Indexes 0 to 39419 cover 81 30 81 30 up to 84 31 A4 39, the four-byte code of U+FFFF. The
    // last index traces as 3×12600 + 1×1260 + 35×10 + 9.
    for (unsigned index = 0; index < 39420; ++index) {
        const std::string code = linearFourBytes(index);
        const std::u16string u = utf16FromGb(code);
        // More or fewer than one UTF-16 unit means a surrogate pair, several characters or
        // nothing.
        if (u.size() != 1)
            failures.add(hex(code) + "is not one BMP character");
        else if (u != replacement && gbFromUtf16(u) != code)
            failures.add(hex(code) + "encodes back as " + hex(gbFromUtf16(u)));
    }
    // kReplacementGb is the one four-byte code whose U+FFFD is the character itself.
    EXPECT_EQ(utf16FromGb(kReplacementGb), replacement);
}

struct DecodeCase {
    std::string gb;
    std::u16string want;
};

// A lead byte without a valid trail gives one replacement, and the next byte is read afresh. So
// "\x81\x30" yields U+FFFD then '0', because an incomplete four-byte shape falls back to single
// bytes.
TEST(Text, BytesThatStartNoCharacterBecomeReplacements) {
    const DecodeCase cases[] = {
        {"a\xFF" "b", u"a\xFFFD" "b"},
        {"\x81", u"\xFFFD"},
        {"ab\xFE", u"ab\xFFFD"},
        {"\x81 ", u"\xFFFD "},
        {"\x81\x7F", u"\xFFFD\x7F"},
        {"\x81\xFF", u"\xFFFD\xFFFD"},
        {"\x81\x30", u"\xFFFD" "0"},
        {"\x81\x30\x81", u"\xFFFD" "0\xFFFD"},
        {"\x81\x30\x81\x29", u"\xFFFD" "0\xFFFD)"},
        {"\x81\x30\x20\x30", u"\xFFFD" "0 0"},
        // Four-byte shape, but between the BMP and the supplementary planes,
        // or past U+10FFFF: one replacement for all four bytes.
        {"\x84\x31\xA5\x30" "a", u"\xFFFD" "a"},
        {"\x8F\x39\xFE\x39", u"\xFFFD"},
        {"\xE3\x32\x9A\x36", u"\xFFFD"},
        {"\xFE\x39\xFE\x39", u"\xFFFD"},
        {"\x80\xFF\x80", u"\x20AC\xFFFD\x20AC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16FromGb(c.gb), c.want) << hex(c.gb);
        // Decoding to UTF-8 must agree with decoding to UTF-16.
        EXPECT_EQ(utf8FromGb(c.gb), utf8FromUtf16(c.want)) << hex(c.gb);
    }
}

struct Utf8Case {
    std::string utf8;
    std::u16string want;  // one U+FFFD for each longest run that could have begun a character
};

// In the last case, F1 80 80, E1 80 and C2 are each cut short and give one replacement each. The
// lone 80 after b gives one, and 80 and BF after c give one each.
TEST(Text, InvalidUtf8BecomesReplacements) {
    const Utf8Case cases[] = {
        {"\x80", u"\xFFFD"},
        {"a\xC3", u"a\xFFFD"},
        {"a\xC3" "b", u"a\xFFFD" "b"},
        {"\xC0\xAF", u"\xFFFD\xFFFD"},
        {"\xC1\xBF", u"\xFFFD\xFFFD"},
        {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},
        {"\xE0\x9F\xBF", u"\xFFFD\xFFFD\xFFFD"},
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
        {"\xF0\x8F\xBF\xBF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"\xF5\x80", u"\xFFFD\xFFFD"},
        {"\xFF", u"\xFFFD"},
        {"\xF0\x9F\x94", u"\xFFFD"},
        {"\xF0\x9F\x94" "a", u"\xFFFD" "a"},
        {"\xE4\xB8\xE4\xB8\xAD", u"\xFFFD中"},
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         u"a\xFFFD\xFFFD\xFFFD" "b\xFFFD" "c\xFFFD\xFFFD" "d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.want) << hex(c.utf8);
        // Any input that needs a replacement must be rejected by isUtf8.
        EXPECT_FALSE(isUtf8(c.utf8)) << hex(c.utf8);
        // Going to GB directly must match going through the UTF-16 with replacements.
        EXPECT_EQ(gbFromUtf16(c.want), gbFromUtf8(c.utf8)) << hex(c.utf8);
    }
    EXPECT_EQ(gbFromUtf8("a\xC3" "b"), "a" + kReplacementGb + "b");
}

TEST(Text, LoneSurrogates) {
    // A lone surrogate becomes '?' in GB, while utf8FromUtf16 gives U+FFFD for it instead.
    EXPECT_EQ(gbFromUtf16(u"a\xD800" "b"), "a?b");
    EXPECT_EQ(gbFromUtf16(u"\xDC00\xD800"), "??");
    EXPECT_EQ(gbFromUtf16(u"\xD83D"), "?");
    // A high surrogate followed by a full pair: only the lone one becomes '?'.
    EXPECT_EQ(gbFromUtf16(u"\xD83D\xD83D\xDD11"), "?" + kKey);
    EXPECT_EQ(utf8FromUtf16(u"a\xDC00" "b"), "a\uFFFD" "b");
    EXPECT_EQ(utf8FromUtf16(u"\xD83D"), "\uFFFD");
}

struct Utf8CheckCase {
    std::string s;
    bool valid;
    bool multiByte;
};

TEST(Text, RecognisesUtf8) {
    const Utf8CheckCase cases[] = {
        {"", true, false},
        {"plain\r\n", true, false},
        {std::string("a\0b", 3), true, false},
        {"中", true, true},
        {"a🔑", true, true},
        {"\xEF\xBF\xBF", true, true},
        {"\xF4\x8F\xBF\xBF", true, true},
        {"\xEF\xBB\xBF" "a", true, true},
        {kZhong, false, false},
        {"ok\xC1\xBF", false, false},
        {"\xE0\x9F\xBF", false, false},
        {"\xED\xBF\xBF", false, false},
        {"\xF4\x90\x80\x80", false, false},
        {"中\xE4\xB8", false, true},
        {"\xFE", false, false},
    };
    for (const auto& c : cases) {
        // Starts opposite to the expected value, so a valid input whose flag isUtf8 never sets
        // fails the check; invalid inputs leave it unchecked.
        bool multi = !c.multiByte;
        EXPECT_EQ(isUtf8(c.s, &multi), c.valid) << hex(c.s);
        if (c.valid) {
            EXPECT_EQ(multi, c.multiByte) << hex(c.s);
        }
    }
    // A null flag pointer is accepted.
    EXPECT_TRUE(isUtf8("abc", nullptr));
}

struct LengthCase {
    std::string s;
    std::size_t pos;
    std::size_t want;
};

// Expected lengths: 2 for a lead 81–FE with a trail 40–FE other than 7F, 4 for a complete
// four-byte shape, otherwise 1. A position past the end also gives 1.
TEST(Text, CharacterLengths) {
    const LengthCase cases[] = {
        {"a", 0, 1},
        {"\x80", 0, 1},
        {"\xFF\x40", 0, 1},
        {kZhong, 0, 2},
        {"\x81\x40", 0, 2},
        {"\xFE\xFE", 0, 2},
        {"\x81\x7F", 0, 1},
        {"\x81\x3F", 0, 1},
        {"\x81\xFF", 0, 1},
        {kKey, 0, 4},
        {"\x81\x30\x81\x30", 0, 4},
        {"\xFE\x39\xFE\x39", 0, 4},
        {"a" + kKey, 1, 4},
        {"\x81\x30\x81", 0, 1},
        {"\x81\x30\x40\x30", 0, 1},
        {"\x81\x30\x81\x40", 0, 1},
        {"\x81\x30\xFF\x30", 0, 1},
        {"\x81\x30\x81\x30", 1, 1},
        {"\x81", 0, 1},
        {"ab", 2, 1},
    };
    // At position 1 of a four-byte code the 0x30 is measured alone, not as part of the code before
    // it.
    for (const auto& c : cases) EXPECT_EQ(charLength(c.s, c.pos), c.want) << hex(c.s) << "at " << c.pos;
}

struct CutCase {
    std::string in;
    std::size_t max;
    std::string want;
};

// cutToBytes keeps the longest prefix of at most max bytes that splits no character. With 96 'a',
// a key and 'b', the key ends exactly at byte 100 and stays. With 98 'a' the key would end at byte
// 102 and is dropped.
TEST(Text, CutNeverSplitsACharacter) {
    const std::string a100(100, 'a');
    const CutCase cases[] = {
        {std::string(150, 'x'), 100, std::string(100, 'x')},
        {"abc", 100, "abc"},
        {"", 5, ""},
        {"a" + kZhong, 2, "a"},
        {"a" + kZhong, 3, "a" + kZhong},
        {kZhong + kWen, 3, kZhong},
        {std::string(99, 'a') + kZhong, 100, std::string(99, 'a')},
        {a100 + kZhong, 100, a100},
        // A lone lead byte at the end counts as one byte.
        {"ab\xD6", 3, "ab\xD6"},
        // A four-byte character straddling byte 100 is left out whole.
        {std::string(97, 'a') + kKey, 100, std::string(97, 'a')},
        {std::string(98, 'a') + kKey + "b", 100, std::string(98, 'a')},
        {std::string(99, 'a') + kKey, 100, std::string(99, 'a')},
        {std::string(96, 'a') + kKey + "b", 100, std::string(96, 'a') + kKey},
        {a100 + kKey, 100, a100},
        {kKey + kKey, 7, kKey},
        {kZhong + kKey + kZhong, 7, kZhong + kKey},
        {kKey + "ab", 5, kKey + "a"},
        {kKey, 3, ""},
        // Not the four-byte shape: single bytes, cut anywhere.
        {"ab\x81\x30\x81", 4, "ab\x81\x30"},
    };
    // Each case prints its input bytes and limit on failure.
    for (const auto& c : cases) EXPECT_EQ(cutToBytes(c.in, c.max), c.want) << hex(c.in) << "max " << c.max;
}

struct FindCase {
    std::string hay;
    std::string needle;
    std::size_t want;
};

// A match counts only when it starts on a character start and its last byte ends a character.
TEST(Text, FindsOnlyAtCharacterStarts) {
    const std::size_t no = std::string::npos;
    const FindCase cases[] = {
        // D6 D0 D6 D0: searching D0 D6 would match across the two characters.
        {kZhong + kZhong, "\xD0\xD6", no},
        {kZhong + kZhong, kZhong, 0},
        {"x" + kZhong, kZhong, 1},
        // The trail byte of a character may look like ASCII: 0x40 '@'.
        {"\x81\x40", "@", no},
        {"cab", "ab", 1},
        {"Abc", "ab", no},
        {"a", "ab", no},
        {"abc", "", 0},
        // A needle ending in a lone lead byte would match half of a character.
        {kZhong, kZhong.substr(0, 1), no},
        {"a" + kZhong, "a" + kZhong.substr(0, 1), no},
        // Four-byte characters: their digits are not text, their halves are not
        // characters, and a match may not run across two of them.
        {kAUmlaut, "0", no},
        {kAUmlaut + "1", "1", 4},
        {"x" + kKey + "7", "7", 5},
        {kKey + kKey, "\x37\x94\x39\xE4", no},
        {kKey + kKey, kKey.substr(0, 2), no},
        {kKey + kKey, kKey.substr(0, 3), no},
        {kKey + kKey, kKey, 0},
        {kZhong + kKey + "a", kKey + "a", 2},
        {kKey + "a" + kKey, "a" + kKey, 4},
        // A lead byte before it takes its first byte as a trail byte.
        {"\xD6" + kKey, kKey, no},
        // 0x30 cannot trail a lead byte, so this is 81, '0', 81, '0'.
        {"\x81\x30\x81", "0", 1},
    };
    // Failure output shows haystack and needle as hex.
    for (const auto& c : cases)
        EXPECT_EQ(findAtCharStart(c.hay, c.needle), c.want) << hex(c.hay) << "/ " << hex(c.needle);
}

#if !defined(_WIN32)

// Surrogate pair for code points from U+10000 up. For U+1F511 the offset 0xF511 gives D83D and the
// low ten bits 0x111 give DD11. The low half takes c & 0x3FF directly, since 0x10000 has no low
// bits set.
std::u16string utf16Of(char32_t c) {
    if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
    return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
            static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

// Sixteen bytes hold the longest label, "U+10FFFF: ".
std::string at(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X: ", unsigned(c));
    return buf;
}

// glibc's iconv, one conversion at a time; empty when it refuses.
class Iconv {
public:
    // Converts into the first encoding from the second.
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Output room is 64 bytes, enough for the single-character inputs used here. The first iconv
    // call with null buffers resets the conversion state, so one call's state cannot leak into the
    // next.
    std::string operator()(std::string_view in) const {
        char out[64];
        char* inPtr = const_cast<char*>(in.data());
        char* outPtr = out;
        std::size_t inLeft = in.size(), outLeft = sizeof out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Any refusal, including input left unconverted, returns an empty string.
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return {};
        return std::string(out, outPtr);
    }

private:
    iconv_t cd_;
};

// Little-endian UTF-32; the fourth byte is always zero because scalar values stop at 0x10FFFF.
std::string utf32Of(char32_t c) {
    return {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF), static_cast<char>(c >> 16), '\0'};
}

// Anything but exactly four bytes, such as iconv's empty refusal, gives 0xFFFFFFFF, which no
// comparison below accepts.
char32_t fromUtf32(const std::string& b) {
    if (b.size() != 4) return 0xFFFFFFFF;
    return static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[1]) << 8 |
           static_cast<unsigned char>(b[2]) << 16;
}

// Where code page 936 keeps the older private-use characters and glibc's
// GB18030 has newer ones: code → code point.
std::map<unsigned, char32_t> keptPrivateUse() {
    // Each run maps consecutive codes to consecutive code points from firstCodePoint.
    struct Run {
        unsigned first, last;
        char32_t firstCodePoint;
    };
    const Run runs[] = {
        {0xA2E3, 0xA2E3, 0xE76C}, {0xA6D9, 0xA6DF, 0xE78D}, {0xA6EC, 0xA6ED, 0xE794},
        {0xA6F3, 0xA6F3, 0xE796}, {0xA8BC, 0xA8BC, 0xE7C7}, {0xA8BF, 0xA8BF, 0xE7C8},
        {0xA989, 0xA995, 0xE7E7}, {0xFE50, 0xFEA0, 0xE815},
    };
    std::map<unsigned, char32_t> kept;
    for (const Run& r : runs) {
        char32_t cp = r.firstCodePoint;
        for (unsigned code = r.first; code <= r.last; ++code)
            if ((code & 0xFF) != 0x7F) kept[code] = cp++;
    }
    return kept;
}

// Lead byte first.
std::string twoBytes(unsigned code) { return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

// Covers every lead 81–FE with every trail 40–FE except 7F.
TEST(TextAgainstIconv, EveryTwoByteCodeDecodesAsCodePage936) {
    const Iconv decode("UTF-32LE", "GB18030");
    const std::map<unsigned, char32_t> kept = keptPrivateUse();
    ASSERT_EQ(kept.size(), 106u);
    Failures failures;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const unsigned code = lead << 8 | trail;
            const std::string bytes = twoBytes(code);
            const auto k = kept.find(code);
            // Takes the kept private-use character where there is one, otherwise glibc's decoding.
            // A code glibc refuses gives 0xFFFFFFFF and is reported.
            const char32_t want = k != kept.end() ? k->second : fromUtf32(decode(bytes));
            const std::u16string got = utf16FromGb(bytes);
            // Anything glibc decodes outside the BMP also fails, since a two-byte code must be one
            // UTF-16 unit.
            if (want >= 0x10000 || got != utf16Of(want))
                failures.add(hex(bytes) + "decodes as " + at(got.empty() ? 0 : got[0]) + "not " + at(want));
            else if (gbFromUtf16(got) != bytes)
                failures.add(hex(bytes) + "encodes back as " + hex(gbFromUtf16(got)));
        }
    }
}

// For every scalar value, works out which bytes it should encode to, then checks the encoding and
// that it decodes back.
TEST(TextAgainstIconv, EveryScalarValueEncodesAsCodePage936OrGlibcFourBytes) {
    const Iconv encode("GB18030", "UTF-32LE");
    std::map<char32_t, unsigned> keptCode;
    std::set<unsigned> keptCodes;
    for (const auto& [code, cp] : keptPrivateUse()) {
        keptCode[cp] = code;
        keptCodes.insert(code);
    }
    Failures failures;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogate code points are no scalar values and have no encoding.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::u16string u = utf16Of(c);
        const std::string got = gbFromUtf16(u);
        const std::string glibc = encode(utf32Of(c));
        // 0 unless glibc gave exactly two bytes.
        const unsigned glibcCode = glibc.size() == 2 ? static_cast<unsigned char>(glibc[0]) << 8 |
                                                           static_cast<unsigned char>(glibc[1])
                                                     : 0;
        std::string want;  // empty: four bytes of its own
        // Order of choice: the euro sign's single byte, then a kept private-use code, then the
        // linear supplementary code, then glibc's bytes. glibc's bytes are dropped when its
        // two-byte code is one code page 936 gives to an older private-use character.
        if (c == 0x20AC)
            want = "\x80";
        else if (const auto k = keptCode.find(c); k != keptCode.end())
            want = twoBytes(k->second);
        else if (c >= 0x10000)
            want = linearFourBytes(189000 + (c - 0x10000));
        else if (!keptCodes.count(glibcCode))
            want = glibc;  // empty when glibc has no code for it

        // An empty want accepts any four bytes whose first byte is at most 0x84, the BMP's
        // four-byte range ending at 84 31 A4 39.
        if (want.empty() ? got.size() != 4 || static_cast<unsigned char>(got[0]) > 0x84 : got != want)
            failures.add(at(c) + hex(got) + "not " + (want.empty() ? "four BMP bytes" : hex(want)));
        // Whatever the bytes, they must decode back to the same character.
        if (utf16FromGb(got) != u) failures.add(at(c) + "does not come back from " + hex(got));
    }
}

// Checks the UTF-8 and UTF-16 converters against glibc for every scalar value, and that each
// survives a trip through GB18030.
TEST(TextAgainstIconv, UnicodeFormsAgree) {
    const Iconv toUtf8("UTF-8", "UTF-32LE");
    Failures failures;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::u16string u = utf16Of(c);
        const std::string utf8 = toUtf8(utf32Of(c));
        bool multi = false;
        if (utf8FromUtf16(u) != utf8) failures.add(at(c) + "UTF-8 " + hex(utf8FromUtf16(u)));
        if (utf16FromUtf8(utf8) != u) failures.add(at(c) + "UTF-16 from UTF-8");
        if (utf8FromGb(gbFromUtf8(utf8)) != utf8) failures.add(at(c) + "UTF-8 through GB18030");
        // The multi-byte flag must be set for exactly the characters from U+0080 up.
        if (!isUtf8(utf8, &multi) || multi != (c >= 0x80)) failures.add(at(c) + "not recognised as UTF-8");
    }
}

#endif  // !defined(_WIN32)

}  // namespace
}  // namespace vorda::text
