/*
 * Converts text among GB18030 bytes, UTF-8 and UTF-16 by decoding one character at a time into a
 * code point and its length, then encoding that code point in the target form. Two-byte GB codes
 * come from kTwoByte; four-byte codes are a linear index that sorted range tables map to BMP code
 * points either way, while supplementary code points map by arithmetic. shortCodes builds the
 * reverse table for one- and two-byte codes on first use. Bad input becomes kReplacement or '?',
 * so every conversion returns a result.
 */
#include "text/gb18030.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vorda::text {

namespace {

// One run of consecutive code points whose four-byte codes have consecutive linear indices; the
// tables list the runs sorted once by codePoint and once by index.
struct FourByteRange {
    std::uint16_t codePoint;
    std::uint16_t index;  // linear index of the four-byte code
    std::uint16_t length;
};

#include "text/gb18030_tables.inc"

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr std::uint32_t kBmpIndexEnd = 39420;
constexpr std::uint32_t kSupplementaryIndex = 189000;  // 90 30 81 30

using Bytes = const unsigned char*;

// Trail bytes span 0x40 to 0xFE without 0x7F: 190 values, the row width of kTwoByte.
bool isTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
bool isDigit(unsigned char c) { return static_cast<unsigned char>(c - 0x30) < 10; }
bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// A lead and a trail make two bytes, lead digit lead digit makes four; anything else, a lead at
// the end of input included, counts as one byte.
std::size_t lengthAt(Bytes p, std::size_t left) {
    if (left >= 2 && isLeadByte(p[0])) {
        if (isTrailByte(p[1])) return 2;
        if (left >= 4 && isDigit(p[1]) && isLeadByte(p[2]) && isDigit(p[3])) return 4;
    }
    return 1;
}

char32_t fromFourByteIndex(std::uint32_t index) {
    if (index >= kSupplementaryIndex) {
        const std::uint32_t offset = index - kSupplementaryIndex;
        // An offset of 0x100000 or more would pass U+10FFFF, the last code point.
        return offset < 0x100000 ? 0x10000 + offset : kReplacement;
    }
    // Indices between the BMP ranges and the supplementary start stand for no character.
    if (index >= kBmpIndexEnd) return kReplacement;
    // The last range starting at or before index.
    const auto* r =
        std::upper_bound(std::begin(kFourByteByIndex), std::end(kFourByteByIndex), index,
                         [](std::uint32_t i, const FourByteRange& range) { return i < range.index; });
    --r;  // index 0 starts the first range
    // Example: with a range at index 10 of length 5 starting at code point 0x100, index 12 gives
    // 0x102 and index 15 gives kReplacement.
    return index - r->index < r->length ? r->codePoint + (index - r->index) : kReplacement;
}

// The character at p and its length in bytes (left >= 1).
char32_t decodeGb(Bytes p, std::size_t left, std::size_t& len) {
    const unsigned char c = p[0];
    len = 1;
    if (c < 0x80) return c;
    if (c == 0x80) return 0x20AC;
    len = lengthAt(p, left);
    if (len == 2) {
        const unsigned t = p[1];
        // The row is the lead and the column the trail with the 0x7F gap closed: bytes 81 80 read
        // entry 0 * 190 + 0x80 - 0x41 = 63.
        return kTwoByte[(c - 0x81) * 190 + t - (t < 0x7F ? 0x40 : 0x41)];
    }
    if (len == 4)
        return fromFourByteIndex((((c - 0x81u) * 10 + (p[1] - 0x30u)) * 126 + (p[2] - 0x81u)) * 10 +
                                 (p[3] - 0x30u));
    // A lone lead byte yields kReplacement with len 1, so the next byte is decoded afresh.
    return kReplacement;
}

// One- and two-byte codes by BMP code point; 0 where there is none. ASCII is
// handled before the lookup.
const std::uint16_t* shortCodes() {
    // Built once on the first call; a static local's initialisation runs only once, even across
    // threads.
    static const std::unique_ptr<std::uint16_t[]> table = [] {
        auto t = std::make_unique<std::uint16_t[]>(0x10000);  // zeroed
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned slot = 0; slot < 190; ++slot)
                t[kTwoByte[(lead - 0x81) * 190 + slot]] =
                    static_cast<std::uint16_t>(lead << 8 | (slot < 0x3F ? 0x40 + slot : 0x41 + slot));
        // Code 0x80 is a single byte, which appendGb tells apart by its value not exceeding 0xFF.
        t[0x20AC] = 0x80;
        return t;
    }();
    return table.get();
}

// Inverse of decodeGb's four-byte index: index 0 gives 81 30 81 30 and index 10 gives 81 30 82 30.
void appendFourByte(std::string& out, std::uint32_t index) {
    const char b4 = static_cast<char>(0x30 + index % 10);
    index /= 10;
    const char b3 = static_cast<char>(0x81 + index % 126);
    index /= 126;
    const char b2 = static_cast<char>(0x30 + index % 10);
    const char b1 = static_cast<char>(0x81 + index / 10);
    const char bytes[4] = {b1, b2, b3, b4};
    out.append(bytes, 4);
}

// c is a scalar value, or kInvalid for a lone surrogate.
void appendGb(std::string& out, char32_t c, const std::uint16_t* shortCode) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c > 0xFFFF) {
        // kInvalid is above 0xFFFF, so lone surrogates land in this branch.
        if (c == kInvalid)
            out.push_back('?');
        else
            appendFourByte(out, kSupplementaryIndex + (c - 0x10000));
    } else if (const std::uint16_t code = shortCode[c]; code != 0) {
        if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    } else {
        // BMP characters with no short code take the four-byte code of the range that holds them.
        const auto* r = std::upper_bound(
            std::begin(kFourByteByCodePoint), std::end(kFourByteByCodePoint), c,
            [](char32_t cp, const FourByteRange& range) { return cp < range.codePoint; });
        --r;  // U+0080 starts the first range
        if (c - r->codePoint < r->length)
            appendFourByte(out, r->index + (c - r->codePoint));
        else
            out.push_back('?');  // the tables hold every BMP character; not reached
    }
}

// The code point at p (left >= 1), or kInvalid with len the longest run
// that could still have begun a well-formed sequence.
char32_t decodeUtf8(Bytes p, std::size_t left, std::size_t& len) {
    const unsigned char c = p[0];
    len = 1;
    if (c < 0x80) return c;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;       // overlong
        else if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;       // overlong
        else if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
        // Continuation bytes, C0, C1 and F5 upward never start a sequence, so they fail alone with
        // len 1.
        return kInvalid;
    }
    // Only the first continuation byte gets the narrowed bounds, and len grows with each byte
    // accepted: E2 82 at the end of input is kInvalid with len 2, while E0 80 is kInvalid with len
    // 1.
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= left || p[i] < lo || p[i] > hi) return kInvalid;
        cp = cp << 6 | (p[i] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
        len = i + 1;
    }
    return cp;
}

// The code point at p (left >= 1), or kInvalid for a lone surrogate.
char32_t decodeUtf16(const char16_t* p, std::size_t left, std::size_t& len) {
    const char16_t c = p[0];
    len = 1;
    if (!isSurrogate(c)) return c;
    // A high surrogate needs a low one right after it; a low one first, or a high one at the end,
    // is lone.
    if (c <= 0xDBFF && left >= 2 && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        len = 2;
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (p[1] - 0xDC00);
    }
    return kInvalid;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    char b[4];
    std::size_t n;
    if (c < 0x800) {
        // Example: U+00E9 gives C3 A9, the final byte coming from the common line after the
        // branches.
        b[0] = static_cast<char>(0xC0 | c >> 6);
        n = 2;
    } else if (c < 0x10000) {
        b[0] = static_cast<char>(0xE0 | c >> 12);
        b[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        n = 3;
    } else {
        b[0] = static_cast<char>(0xF0 | c >> 18);
        b[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        b[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        n = 4;
    }
    b[n - 1] = static_cast<char>(0x80 | (c & 0x3F));
    out.append(b, n);
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

Bytes bytesOf(std::string_view s) { return reinterpret_cast<Bytes>(s.data()); }

// Copies the ASCII run at i, which reads the same in both encodings.
std::size_t appendAscii(std::string& out, std::string_view s, std::size_t i) {
    std::size_t end = i;
    while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80) ++end;
    out.append(s, i, end - i);
    return end;
}

}  // namespace

std::size_t charLength(std::string_view s, std::size_t pos) {
    // A position at or past the end still reports 1 so that callers' loops advance.
    return pos < s.size() ? lengthAt(bytesOf(s) + pos, s.size() - pos) : 1;
}

std::string_view cutToBytes(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t len = charLength(s, pos);
        // A character that would cross the limit is left out whole: "a" then a two-byte character,
        // cut to 2 bytes, keeps only "a".
        if (pos + len > maxBytes) break;
        pos += len;
    }
    return s.substr(0, pos);
}

std::size_t findAtCharStart(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return 0;
    // Only character starts are tried, so a match never begins on a trail byte.
    for (std::size_t pos = 0; pos + needle.size() <= hay.size(); pos += charLength(hay, pos)) {
        if (hay[pos] != needle[0] || hay.compare(pos, needle.size(), needle) != 0) continue;
        // A needle ending inside a character must not match the whole one.
        std::size_t end = pos;
        while (end < pos + needle.size()) end += charLength(hay, end);
        // Example: a one-byte needle equal to the lead of a two-byte character matches there, but
        // end reaches pos + 2, not pos + 1, so it is rejected.
        if (end == pos + needle.size()) return pos;
    }
    return std::string_view::npos;
}

std::string utf8FromGb(std::string_view gb) {
    std::string out;
    out.reserve(gb.size() + gb.size() / 2);
    const Bytes p = bytesOf(gb);
    // ASCII runs are copied in bulk; decodeGb runs only at a byte of 0x80 or more.
    for (std::size_t i = appendAscii(out, gb, 0), len; i < gb.size(); i = appendAscii(out, gb, i + len))
        appendUtf8(out, decodeGb(p + i, gb.size() - i, len));
    return out;
}

std::u16string utf16FromGb(std::string_view gb) {
    std::u16string out;
    out.reserve(gb.size());
    const Bytes p = bytesOf(gb);
    for (std::size_t i = 0, len; i < gb.size(); i += len)
        appendUtf16(out, decodeGb(p + i, gb.size() - i, len));
    return out;
}

std::string gbFromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const std::uint16_t* shortCode = shortCodes();
    const Bytes p = bytesOf(utf8);
    for (std::size_t i = appendAscii(out, utf8, 0), len; i < utf8.size();
         i = appendAscii(out, utf8, i + len)) {
        const char32_t c = decodeUtf8(p + i, utf8.size() - i, len);
        // Invalid UTF-8 becomes kReplacement, which appendGb then encodes in GB.
        appendGb(out, c == kInvalid ? kReplacement : c, shortCode);
    }
    return out;
}

std::string gbFromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 2);
    const std::uint16_t* shortCode = shortCodes();
    for (std::size_t i = 0, len; i < utf16.size(); i += len)
        appendGb(out, decodeUtf16(utf16.data() + i, utf16.size() - i, len), shortCode);
    return out;
}

std::u16string utf16FromUtf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const Bytes p = bytesOf(utf8);
    for (std::size_t i = 0, len; i < utf8.size(); i += len) {
        const char32_t c = decodeUtf8(p + i, utf8.size() - i, len);
        appendUtf16(out, c == kInvalid ? kReplacement : c);
    }
    return out;
}

std::string utf8FromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0, len; i < utf16.size(); i += len) {
        const char32_t c = decodeUtf16(utf16.data() + i, utf16.size() - i, len);
        appendUtf8(out, c == kInvalid ? kReplacement : c);
    }
    return out;
}

bool isUtf8(std::string_view s, bool* hasMultiByte) {
    bool multi = false, valid = true;
    const Bytes p = bytesOf(s);
    for (std::size_t i = 0, len; i < s.size() && valid; i += len) {
        // Stops at the first invalid sequence; hasMultiByte then tells only what was seen before
        // it.
        valid = decodeUtf8(p + i, s.size() - i, len) != kInvalid;
        multi = multi || (valid && len > 1);
    }
    if (hasMultiByte) *hasMultiByte = multi;
    return valid;
}

}  // namespace vorda::text
