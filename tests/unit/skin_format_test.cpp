// The skin file format and the program's skins: every skin reads back as
// designed at its fixed size, the skins differ and stay legible, and damaged or
// foreign bytes are refused.
#include "format/skin_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "catalog/skin_catalog.h"
#include "format/skin_writer.h"

namespace vorda::skin {
namespace {

// Builds skin n as the program ships it: its design written at the fixed file size the catalog
// gives for that skin, unlike the one-argument writeSkin used for the minimal form below.
std::string skinFile(int n) {
    return writeSkin(skinDesign(n), skinFileSize(n));
}

bool read(const std::string& bytes, SkinData& out) {
    // Passes the string's data pointer and length, so embedded zero bytes are part of the input,
    // and returns readSkin's verdict.
    return readSkin(bytes.data(), bytes.size(), out);
}

// For tests that only care whether the bytes are accepted; the decoded skin is discarded.
bool read(const std::string& bytes) {
    SkinData out;
    return read(bytes, out);
}

void put32(std::string& bytes, std::size_t at, std::uint32_t v) {
    // Writes little-endian: byte i gets bits 8i to 8i+7, so 0x12345678 becomes 78 56 34 12. There
    // is no bounds check, so at + 4 must not exceed the string's size.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// Fixes size and checksum after a test changed the bytes, so only the change
// itself can make the reader refuse them.
std::string reseal(std::string bytes) {
    // The size field at offset 8 is written before the checksum, because the checksum is computed
    // over the bytes that already hold the new size.
    put32(bytes, 8, static_cast<std::uint32_t>(bytes.size()));
    put32(bytes, kChecksumOffset, skinChecksum(bytes.data(), bytes.size()));
    return bytes;
}

bool sameColors(const SkinData& a, const SkinData& b) {
    // Compares r, g and b of every colour role.
    for (int i = 0; i < kColorRoleCount; ++i) {
        if (a.colors[i].r != b.colors[i].r || a.colors[i].g != b.colors[i].g ||
            a.colors[i].b != b.colors[i].b)
            return false;
    }
    return true;
}

double contrast(Rgb a, Rgb b) {
    // Contrast ratio from relative luminance: each channel is linearised, weighted
    // 0.2126/0.7152/0.0722, and the result is (lighter + 0.05) / (darker + 0.05). Black against
    // white gives 1.05 / 0.05 = 21, and a colour against itself gives 1.
    auto lum = [](Rgb c) {
        auto ch = [](int v) {
            const double s = v / 255.0;
            // Small channel values use the linear segment; the rest follow the 2.4 power curve.
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
    };
    const double x = lum(a), y = lum(b);
    // Taking max over min makes the ratio at least 1 whichever argument is the lighter one.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST(SkinCatalog, EverySkinReadsBackAsDesignedAtItsSize) {
    for (int n = 1; n <= kSkinCount; ++n) {
        SCOPED_TRACE(n);
        const std::string bytes = skinFile(n);
        EXPECT_EQ(bytes.size(), skinFileSize(n));
        // Every shipped file starts with the four magic bytes ".SHE".
        EXPECT_EQ(bytes.compare(0, 4, ".SHE"), 0);

        SkinData got;
        ASSERT_TRUE(read(bytes, got));
        const SkinData want = skinDesign(n);
        EXPECT_EQ(got.number, n);
        EXPECT_STREQ(got.name, want.name);
        EXPECT_TRUE(sameColors(got, want));
        EXPECT_EQ(got.shape.radius, want.shape.radius);
        EXPECT_EQ(got.shape.gradient, want.shape.gradient);
        EXPECT_EQ(got.shape.flags, want.shape.flags);
        // ASSERT stops this skin here, so the font fields are compared only when both sides agree
        // a font is present.
        ASSERT_EQ(got.font.present, want.font.present);
        if (want.font.present) {
            EXPECT_EQ(got.font.height, want.font.height);
            EXPECT_EQ(got.font.weight, want.font.weight);
            EXPECT_EQ(std::u16string(got.font.face), std::u16string(want.font.face));
        }
    }
    // Pins one concrete size so that a change to the size table is noticed.
    EXPECT_EQ(skinFileSize(2), 9533u);
}

TEST(SkinCatalog, SkinsAreDistinctAndLegible) {
    std::set<std::string> names;
    for (int n = 1; n <= kSkinCount; ++n) {
        SCOPED_TRACE(n);
        const SkinData s = skinDesign(n);
        // insert's second is false when the name was already seen.
        EXPECT_TRUE(names.insert(s.name).second) << s.name;
        // Each pair of skins is compared once, against every earlier skin.
        for (int m = 1; m < n; ++m)
            EXPECT_FALSE(sameColors(s, skinDesign(m))) << "same palette as skin " << m;

        const Rgb* c = s.colors;
        // Body text on window, edit and list backgrounds must reach 7:1, button and header text
        // 4.5:1, and pressed, accent and check-mark pairs 3:1.
        EXPECT_GE(contrast(c[kWindowText], c[kWindowBg]), 7.0);
        EXPECT_GE(contrast(c[kButtonText], c[kButtonFace]), 4.5);
        EXPECT_GE(contrast(c[kButtonText], c[kButtonFaceHot]), 4.5);
        EXPECT_GE(contrast(c[kButtonTextPressed], c[kButtonFacePressed]), 3.0);
        EXPECT_GE(contrast(c[kButtonTextPressed], c[kAccent]), 3.0);
        EXPECT_GE(contrast(c[kEditText], c[kEditBg]), 7.0);
        EXPECT_GE(contrast(c[kListText], c[kListBg]), 7.0);
        EXPECT_GE(contrast(c[kHeaderText], c[kHeaderFace]), 4.5);
        EXPECT_GE(contrast(c[kCheckMark], c[kAccent]), 3.0);
    }
}

TEST(SkinFormat, RefusesDamagedAndForeignBytes) {
    // good is the full-size file; minimal holds only the chunks, so chunk offsets can be computed
    // from the design.
    const std::string good = skinFile(2);
    const std::string minimal = writeSkin(skinDesign(2));
    ASSERT_TRUE(read(good));
    ASSERT_TRUE(read(minimal));

    // Flips one bit of good and does not reseal, so the checksum alone should make the reader
    // refuse it.
    auto flip = [&](std::size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x10);
        return b;
    };
    // Offsets of the minimal skin's chunks: NAME at the header's end, then PALT.
    const std::size_t name = kHeaderSize;
    const std::size_t nameLength = std::strlen(skinDesign(2).name);
    // The palette offset assumes the NAME payload is exactly the name's characters. For a name of
    // 5 characters the palette sits at kHeaderSize + kChunkHeaderSize + 5.
    const std::size_t palette = name + kChunkHeaderSize + nameLength;

    struct Case {
        const char* what;
        std::function<std::string()> bytes;
    };
    // Most cases are resealed, so the size and checksum match and only the named damage can cause
    // the refusal.
    const Case cases[] = {
        {"empty", [] { return std::string(); }},
        {"header only", [&] { return good.substr(0, kHeaderSize); }},
        {"one byte short", [&] { return good.substr(0, good.size() - 1); }},
        {"one byte more", [&] { return good + '\0'; }},
        {"wrong magic", [&] { return reseal("XSHE" + good.substr(4)); }},
        {"an executable", [&] { return reseal("MZ\x90\0" + good.substr(4)); }},
        {"another version",
         [&] {
             std::string b = good;
             // Byte 4 holds the format version.
             b[4] = 2;
             return reseal(b);
         }},
        {"size field wrong",
         [&] {
             std::string b = good;
             // The size field claims one byte more than is present, while the checksum still
             // matches the bytes.
             put32(b, 8, static_cast<std::uint32_t>(b.size() + 1));
             put32(b, kChecksumOffset, skinChecksum(b.data(), b.size()));
             return b;
         }},
        {"flipped magic", [&] { return flip(1); }},
        {"flipped skin number", [&] { return flip(16); }},
        {"flipped palette colour", [&] { return flip(palette + kChunkHeaderSize + 4 + 5); }},
        {"flipped padding", [&] { return flip(good.size() / 2); }},
        {"flipped last byte", [&] { return flip(good.size() - 1); }},
        {"flipped checksum", [&] { return flip(kChecksumOffset + 3); }},
        {"chunk past the end",
         [&] {
             std::string b = minimal;
             // The NAME chunk's length field follows its 4-byte tag. Setting it to the whole
             // file's size makes the chunk run past the end.
             put32(b, name + 4, static_cast<std::uint32_t>(b.size()));
             return reseal(b);
         }},
        {"more chunks than there are",
         [&] {
             std::string b = minimal;
             // Byte 18 is the chunk count. Raising it by one promises a chunk that is not there.
             b[18] = static_cast<char>(b[18] + 1);
             return reseal(b);
         }},
        {"bytes after the last chunk", [&] { return reseal(minimal + "tail"); }},
        {"no palette",
         [&] {
             std::string b = minimal;
             // Overwriting the PALT tag leaves a file with no palette chunk.
             std::memcpy(&b[palette], "XXXX", 4);
             return reseal(b);
         }},
        {"palette too short",
         [&] {
             std::string b = minimal;
             // The count sits right after the palette's chunk header. One role fewer than required
             // must be refused.
             put32(b, palette + kChunkHeaderSize, kColorRoleCount - 1);
             return reseal(b);
         }},
        {"palette count past its chunk",
         [&] {
             std::string b = minimal;
             // One more colour than the roles, and so more than the chunk holds.
             put32(b, palette + kChunkHeaderSize, kColorRoleCount + 1);
             return reseal(b);
         }},
    };
    for (const Case& c : cases) EXPECT_FALSE(read(c.bytes())) << c.what;

    SkinData out;
    // A null pointer is refused even when the size is non-zero.
    EXPECT_FALSE(readSkin(nullptr, good.size(), out));
}

TEST(SkinFormat, SkipsChunksItDoesNotKnow) {
    std::string b = writeSkin(skinDesign(7));
    // An 11-byte chunk: the tag XTRA, the little-endian length 3, then "abc". The explicit length
    // keeps the zero bytes.
    b += std::string("XTRA\x03\0\0\0abc", 11);
    // Counts the added chunk so that the file stays consistent.
    b[18] = static_cast<char>(b[18] + 1);
    SkinData got;
    ASSERT_TRUE(read(reseal(b), got));
    EXPECT_TRUE(sameColors(got, skinDesign(7)));
    EXPECT_TRUE(got.font.present);
}

TEST(SkinFormat, ChecksumIsStandardCrc32) {
    // 0xCBF43926 is the standard CRC-32 check value for the ASCII digits 1 to 9.
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
}

}  // namespace
}  // namespace vorda::skin
