// Writes src/text/gb18030_tables.inc to stdout from glibc's iconv GB18030.
// generate.sh builds and runs it; the counts it checks go to stderr.
#include <gnu/libc-version.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kTrailsPerLead = 190;
constexpr int kTwoByteCount = 126 * kTrailsPerLead;
constexpr std::uint32_t kBmpIndexCount = 39420;  // 81 30 81 30 .. 84 31 A4 39

[[noreturn]] void fail(const char* what, unsigned long value) {
    std::fprintf(stderr, "generate: %s %lX\n", what, value);
    std::exit(1);
}

// Where code page 936 keeps the private-use characters of the older standard
// and glibc has moved on to the newer assignments.
struct Kept {
    unsigned first, last;
    std::uint32_t firstCodePoint;
};
constexpr Kept kKeptPrivateUse[] = {
    {0xA2E3, 0xA2E3, 0xE76C}, {0xA6D9, 0xA6DF, 0xE78D}, {0xA6EC, 0xA6ED, 0xE794},
    {0xA6F3, 0xA6F3, 0xE796}, {0xA8BC, 0xA8BC, 0xE7C7}, {0xA8BF, 0xA8BF, 0xE7C8},
    {0xA989, 0xA995, 0xE7E7}, {0xFE50, 0xFEA0, 0xE815},
};

int trailSlot(unsigned trail) { return trail < 0x7F ? int(trail) - 0x40 : int(trail) - 0x41; }
unsigned trailAt(int slot) { return slot < 0x3F ? 0x40u + unsigned(slot) : 0x41u + unsigned(slot); }

// One conversion through iconv; empty when it refuses.
std::vector<unsigned char> convert(iconv_t cd, const unsigned char* in, std::size_t n) {
    char inBuf[8], outBuf[16];
    std::copy(in, in + n, inBuf);
    char* inPtr = inBuf;
    char* outPtr = outBuf;
    std::size_t inLeft = n, outLeft = sizeof outBuf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return {};
    return std::vector<unsigned char>(outBuf, outPtr);
}

iconv_t open(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) fail("iconv_open failed", 0);
    return cd;
}

struct Range {
    std::uint32_t codePoint, index, length;
};

void printRanges(const char* name, const std::vector<Range>& ranges) {
    std::printf("inline constexpr FourByteRange %s[%zu] = {\n", name, ranges.size());
    for (const Range& r : ranges)
        std::printf("    {0x%04X, %5u, %5u},\n", unsigned(r.codePoint), unsigned(r.index),
                    unsigned(r.length));
    std::printf("};\n");
}

}  // namespace

int main() {
    iconv_t decoder = open("UTF-32LE", "GB18030");
    iconv_t encoder = open("GB18030", "UTF-32LE");

    // Two-byte codes: glibc's decoding with code page 936's kept characters.
    std::vector<std::uint32_t> twoByte(kTwoByteCount);
    int kept = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int slot = 0; slot < kTrailsPerLead; ++slot) {
            const unsigned code = unsigned(lead) << 8 | trailAt(slot);
            const unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                            static_cast<unsigned char>(trailAt(slot))};
            std::vector<unsigned char> u = convert(decoder, bytes, 2);
            if (u.size() != 4) fail("glibc does not decode", code);
            std::uint32_t cp = u[0] | u[1] << 8 | u[2] << 16 | std::uint32_t(u[3]) << 24;
            for (const Kept& k : kKeptPrivateUse) {
                if (code < k.first || code > k.last) continue;
                // The run of code points skips trail 0x7F as the trail bytes do.
                const int offset = slot - trailSlot(k.first & 0xFF);
                const std::uint32_t want = k.firstCodePoint + std::uint32_t(offset);
                if (cp == want) fail("glibc already has the kept character at", code);
                cp = want;
                ++kept;
            }
            if (cp < 0x80 || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0x20AC)
                fail("two-byte code outside the expected range:", code);
            twoByte[std::size_t((lead - 0x81) * kTrailsPerLead + slot)] = cp;
        }
    }

    std::vector<bool> hasShortCode(0x10000, false);
    hasShortCode[0x20AC] = true;  // the single byte 0x80
    for (std::uint32_t cp : twoByte) {
        if (hasShortCode[cp]) fail("two codes decode to", cp);
        hasShortCode[cp] = true;
    }

    // Four-byte BMP codes: glibc's, then the left-over characters in
    // code point order on the free codes in index order.
    std::vector<std::int32_t> indexOf(0x10000, -1);
    std::vector<std::int32_t> codePointAt(kBmpIndexCount, -1);
    std::vector<std::uint32_t> leftOver;
    for (std::uint32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (hasShortCode[cp] || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
        const unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8), 0,
                                     0};
        std::vector<unsigned char> g = convert(encoder, in, 4);
        if (g.size() != 4) {
            leftOver.push_back(cp);
            continue;
        }
        const std::uint32_t index =
            (((g[0] - 0x81u) * 10 + (g[1] - 0x30u)) * 126 + (g[2] - 0x81u)) * 10 + (g[3] - 0x30u);
        if (index >= kBmpIndexCount) fail("glibc's four-byte code outside the BMP codes for", cp);
        if (codePointAt[index] >= 0) fail("glibc gives one four-byte code twice, for", cp);
        codePointAt[index] = std::int32_t(cp);
        indexOf[cp] = std::int32_t(index);
    }
    std::size_t next = 0, freeCodes = 0;
    for (std::uint32_t cp : leftOver) {
        while (next < kBmpIndexCount && codePointAt[next] >= 0) ++next;
        if (next == kBmpIndexCount) fail("no free four-byte code left for", cp);
        codePointAt[next] = std::int32_t(cp);
        indexOf[cp] = std::int32_t(next);
    }
    for (std::int32_t cp : codePointAt) freeCodes += cp < 0 ? 1 : 0;

    // Every BMP character exactly once.
    std::size_t fourByte = 0;
    for (std::uint32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (hasShortCode[cp] == (indexOf[cp] >= 0)) fail("not exactly one code for", cp);
        if (indexOf[cp] >= 0 && codePointAt[std::size_t(indexOf[cp])] != std::int32_t(cp))
            fail("not a bijection at", cp);
        fourByte += indexOf[cp] >= 0 ? 1 : 0;
    }

    std::vector<Range> ranges;
    for (std::uint32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (indexOf[cp] < 0) continue;
        const auto index = std::uint32_t(indexOf[cp]);
        if (!ranges.empty() && ranges.back().codePoint + ranges.back().length == cp &&
            ranges.back().index + ranges.back().length == index)
            ++ranges.back().length;
        else
            ranges.push_back({cp, index, 1});
    }
    std::vector<Range> byIndex = ranges;
    std::sort(byIndex.begin(), byIndex.end(),
              [](const Range& a, const Range& b) { return a.index < b.index; });

    std::fprintf(stderr,
                 "generate: %d kept private-use codes, %zu four-byte BMP characters in %zu ranges, "
                 "%zu of them placed on free codes, %zu four-byte BMP codes unused\n",
                 kept, fourByte, ranges.size(), leftOver.size(), freeCodes);
    std::fprintf(stderr, "generate: placed on free codes:");
    for (std::uint32_t cp : leftOver) std::fprintf(stderr, " U+%04X", unsigned(cp));
    std::fprintf(stderr, "\n");

    std::printf(
        "// Generated by scripts/gb18030/generate.sh from glibc %s's iconv GB18030\n"
        "// and the code page 936 exceptions listed in scripts/gb18030/generate.cpp.\n"
        "// Do not edit; run scripts/gb18030/generate.sh to regenerate.\n\n",
        gnu_get_libc_version());
    std::printf(
        "// Two-byte codes: kTwoByte[(lead - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41)].\n"
        "inline constexpr std::uint16_t kTwoByte[%d] = {\n",
        kTwoByteCount);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        std::printf("    // %02X\n", lead);
        for (int slot = 0; slot < kTrailsPerLead; ++slot)
            std::printf("%s0x%04X,%s", slot % 10 == 0 ? "    " : " ",
                        unsigned(twoByte[std::size_t((lead - 0x81) * kTrailsPerLead + slot)]),
                        slot % 10 == 9 ? "\n" : "");
    }
    std::printf("};\n\n");
    std::printf("// Four-byte BMP characters: runs of consecutive code points on consecutive\n"
                "// linear indexes, once in code point order and once in index order.\n");
    printRanges("kFourByteByCodePoint", ranges);
    std::printf("\n");
    printRanges("kFourByteByIndex", byIndex);
    iconv_close(decoder);
    iconv_close(encoder);
    return 0;
}
