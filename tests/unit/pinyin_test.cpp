// Finding names by the pinyin of their Chinese characters, by the table of
// readings the build carries.
#include <gtest/gtest.h>

#include <string>

#include "text/gb18030.h"
#include "text/pinyin.h"

namespace vorda::text {
namespace {

struct Case {
    const char* name;   // UTF-8
    const char* typed;  // UTF-8
    bool found;
};

class PinyinMatch : public testing::TestWithParam<Case> {};

TEST_P(PinyinMatch, ByTheTable) {
    const Case& c = GetParam();
    EXPECT_EQ(PinyinQuery(gbFromUtf8(c.typed)).matches(gbFromUtf8(c.name)), c.found)
        << c.name << " / " << c.typed;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinyinMatch,
    testing::Values(
        // Initials, full readings and a mix at syllable starts.
        Case{"支付宝", "zfb", true}, Case{"支付宝", "zhifubao", true}, Case{"支付宝", "zhifb", true},
        Case{"支付宝", "zfbao", true}, Case{"支付宝", "zhfub", true}, Case{"招商银行", "zhaoshang", true},
        Case{"招商银行", "zsyh", true}, Case{"招商银行", "yinhang", true}, Case{"招商银行", "shangyin", true},
        // Case is ignored in the typed text.
        Case{"支付宝", "ZFB", true}, Case{"支付宝", "ZhiFuBao", true},
        // A match begins at a character and follows the name's order.
        Case{"支付宝", "hifubao", false}, Case{"支付宝", "fbz", false}, Case{"支付宝", "zb", false},
        Case{"支付宝", "zhifubaoo", false}, Case{"招商银行", "zsyx", true}, Case{"微信", "zfb", false},
        // Several readings: 行 is hang and xing, 长 chang and zhang, 重 chong and zhong.
        Case{"银行", "yinhang", true}, Case{"银行", "yinxing", true}, Case{"长城", "changcheng", true},
        Case{"长城", "zhangc", true}, Case{"重庆", "cq", true}, Case{"重庆", "zq", true},
        // ü typed as v or u.
        Case{"绿色", "lvse", true}, Case{"绿色", "luse", true},
        // Letters and digits in the name match themselves (letters without case).
        Case{"QQ邮箱", "qqyx", true}, Case{"QQ邮箱", "QQyouxiang", true}, Case{"网易163邮箱", "wy163yx", true},
        Case{"网易163邮箱", "163yx", true}, Case{"网易163邮箱", "wy164", false}, Case{"工行U盾", "ghud", true},
        Case{"abcdefghijklmnopqrstuvwxyz支付宝", "xyzzfb", true}, Case{"abcdefghij支付宝", "ijzhifubao", true},
        Case{"abcdefghij支付宝", "hjzfb", false}, Case{"支付宝abcdefghij", "baoabc", true},
        // Typed Chinese matches itself, also beside pinyin.
        Case{"支付宝", "支付b", true}, Case{"支付宝", "zf宝", true}, Case{"支付宝", "zf包", false},
        // What the plain search finds is its to find: no reading, no pinyin match.
        Case{"xAB", "ab", false}, Case{"支付宝", "支付", false}, Case{"abc", "abc", false},
        Case{"ab支付", "ab", false},
        // No letters, nothing to read.
        Case{"支付宝", "", false}, Case{"支付宝", "123", false}));

TEST(PinyinReadings, CoverEveryCharacterOfGb2312AndTheCommonOnesOfGbk) {
    // GB2312's level 1 and 2 hanzi: rows B0..F7, cells A1..FE (D7FA..D7FE are empty).
    int without = 0;
    for (unsigned lead = 0xB0; lead <= 0xF7; ++lead)
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail >= 0xFA) continue;
            const char ch[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            if (pinyinReadings(std::string_view(ch, 2)).empty()) ++without;
        }
    EXPECT_EQ(without, 0);
    EXPECT_EQ(pinyinReadings(gbFromUtf8("行")), "xing hang heng");
    EXPECT_EQ(pinyinReadings(gbFromUtf8("亓")), "qi");       // GBK, outside GB2312
    EXPECT_EQ(pinyinReadings(gbFromUtf8("郎")), "lang");     // a compatibility form of 郎
    EXPECT_EQ(pinyinReadings("a"), "");
    EXPECT_EQ(pinyinReadings(gbFromUtf8("，")), "");
    EXPECT_EQ(pinyinReadings(std::string("\x81", 1)), "");  // a lead byte alone
}

TEST(PinyinMatchOddInput, NeverReadsPastTheText) {
    // Lead bytes at the end, stray bytes and a typed text too long to match.
    const std::string odd[] = {std::string("\xD6", 1), std::string("\xD6\xA7\xB8", 3), std::string("\x81\x30", 2),
                               std::string(300, 'z'), gbFromUtf8("支付宝") + "\xFF"};
    for (const auto& name : odd)
        for (const auto& typed : odd) {
            PinyinQuery q(typed);
            (void)q.matches(name);
        }
    EXPECT_FALSE(PinyinQuery(std::string(300, 'z')).matches(gbFromUtf8(std::string(60, 'x'))));
}

}  // namespace
}  // namespace vorda::text
