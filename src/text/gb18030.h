#pragma once
// The program's text: byte strings in GB18030. Its one- and two-byte codes are
// exactly code page 936, so texts stored as GBK keep their meaning; every other
// character takes four bytes. Lengths are bytes, comparisons are byte for byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorda::text {

// The first byte of a two- or four-byte character, when the right bytes follow.
inline bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Length in bytes of the character starting at pos: 4 for lead, digit, lead,
// digit; 2 for a lead byte and a byte that can trail it; else 1 (so a lead byte
// at the very end, or before a byte that cannot follow, counts as one byte).
std::size_t charLength(std::string_view s, std::size_t pos);

// The longest prefix of s of at most maxBytes bytes that does not split a
// character. An ASCII text keeps exactly its first maxBytes bytes.
std::string_view cutToBytes(std::string_view s, std::size_t maxBytes);

// Position of the first occurrence of needle in hay that begins at a character
// start and ends at one (no character of hay is split), or npos. An empty
// needle is found at 0.
std::size_t findAtCharStart(std::string_view hay, std::string_view needle);

// Conversions, exact for every Unicode scalar value; nothing throws. Bytes that
// start no character become U+FFFD, which GB18030 holds; so does invalid UTF-8,
// once for each longest run that could have begun a character. A lone UTF-16
// surrogate becomes '?' in GB18030 and U+FFFD in UTF-8.
std::string utf8FromGb(std::string_view gb);
std::string gbFromUtf8(std::string_view utf8);
std::u16string utf16FromGb(std::string_view gb);
std::string gbFromUtf16(std::u16string_view utf16);

// For text files written in UTF-8 or UTF-16.
std::u16string utf16FromUtf8(std::string_view utf8);
std::string utf8FromUtf16(std::u16string_view utf16);

// True when s is entirely well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF). hasMultiByte, when given, tells whether a sequence of
// two or more bytes occurred.
bool isUtf8(std::string_view s, bool* hasMultiByte = nullptr);

}  // namespace vorda::text

// The system's own texts are written in UTF-8 in the sources and used as
// GB18030; each site converts once, on first use.
#define GB(utf8Literal)                                                                   \
    ([]() -> const std::string& {                                                          \
        static const std::string converted = ::vorda::text::gbFromUtf8(utf8Literal);       \
        return converted;                                                                  \
    }())
