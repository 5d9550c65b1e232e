// The password check-up: the strength estimate on passwords whose strength is
// known, and what the check-up finds in a library (reuse, age, empty and weak
// passwords, the order and the count line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checkup/checkup.h"
#include "checkup/strength.h"
#include "text/gb18030.h"

namespace vorda::checkup {
namespace {

// A password and the strength the estimate must give it.
struct Known {
    const char* password;
    Strength strength;
};

class StrengthOf : public testing::TestWithParam<Known> {};

TEST_P(StrengthOf, KnownPasswords) {
    const Known& k = GetParam();
    // The cases are written in UTF-8 and converted first, so the estimator sees GB text as the
    // program holds it.
    const Estimate e = estimateStrength(text::gbFromUtf8(k.password));
    EXPECT_EQ(e.strength, k.strength) << k.password << ": " << e.guesses << " guesses";
}

// Every case runs as a test of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrengthOf,
    testing::Values(
        // Common among Chinese users: digit runs, love numbers, pinyin, QQ-style.
        Known{"123456", Strength::Weak}, Known{"123456789", Strength::Weak}, Known{"111111", Strength::Weak},
        Known{"88888888", Strength::Weak}, Known{"5201314", Strength::Weak}, Known{"1314520", Strength::Weak},
        Known{"woaini1314", Strength::Weak}, Known{"qq123456", Strength::Weak}, Known{"qq5201314", Strength::Weak},
        Known{"zhangwei", Strength::Weak}, Known{"wangfang1990", Strength::Weak}, Known{"liuxiaoming", Strength::Weak},
        Known{"wangxiaoming", Strength::Weak}, Known{"aini520", Strength::Weak},
        Known{"woaiwojia", Strength::Weak}, Known{"a123456", Strength::Weak}, Known{"147258369", Strength::Weak},
        // Words, names, capitals and l33t, keyboard walks, sequences, repeats, dates.
        Known{"password", Strength::Weak}, Known{"Password1", Strength::Weak}, Known{"p@ssw0rd", Strength::Weak},
        Known{"qwertyuiop", Strength::Weak}, Known{"1qaz2wsx", Strength::Weak}, Known{"zxcvbnm", Strength::Weak},
        Known{"abcdefgh", Strength::Weak}, Known{"aaaaaaaaaaaa", Strength::Weak}, Known{"abcabcabcabc", Strength::Weak},
        Known{"19900101", Strength::Weak}, Known{"1990-01-01", Strength::Weak}, Known{"drowssap", Strength::Weak},
        Known{"", Strength::Weak},
        // Long random ones are strong.
        Known{"kT9#vQ2$mW7!pZ4x", Strength::VeryStrong}, Known{"Xq7pL2vR9sK4", Strength::VeryStrong},
        Known{"j3Hd8sQp!e", Strength::Strong}, Known{"rB7$kQ2mW9xT#4vL", Strength::VeryStrong},
        // Chinese characters are many: a long phrase of rare ones is not weak.
        Known{"饕餮麒麟貔貅鸾凤", Strength::VeryStrong}));

TEST(StrengthEstimate, MoreOfTheSameKindIsNeverFewerGuesses) {
    // Adding characters of new kinds must raise the guess count.
    EXPECT_LT(estimateStrength("abc").guesses, estimateStrength("abcd$3Fq").guesses);
    EXPECT_LT(estimateStrength("5201314").guesses, estimateStrength("5201314kT9#").guesses);
    // Only the first 64 characters are looked at; more do not crash or slow it.
    const std::string huge(100000, 'x');
    // A 100000-long run of one letter must give exactly the guesses of a 64-long run.
    EXPECT_EQ(estimateStrength(huge).guesses, estimateStrength(std::string(64, 'x')).guesses);
}

TEST(StrengthEstimate, OddInputIsEstimated) {
    // Lone or malformed multibyte sequences, a NUL and date-like punctuation must all still yield
    // at least one guess.
    for (const std::string& odd : {std::string("\x81", 1), std::string("\xD6\xD0\x81", 3), std::string(1, '\0'),
                                   std::string("\xFF\xFF\xFF\xFF"), std::string("1/1/1"), std::string("1--1-1")})
        EXPECT_GE(estimateStrength(odd).guesses, 1) << odd;
}

// Entries of a library: name and password, the change time where one is kept.
struct Library {
    // Parallel vectors: index i in each is entry i, the index that findings refer to.
    std::vector<std::string> names, passwords;
    std::vector<std::optional<std::int64_t>> changed;
    // Names are converted to GB as the program holds them; passwords stay as given.
    void add(const char* utf8Name, const char* password, std::optional<std::int64_t> changedAt = std::nullopt) {
        names.push_back(text::gbFromUtf8(utf8Name));
        passwords.push_back(password);
        changed.push_back(changedAt);
    }
    // The default now is a fixed second count, so ages are measured from the same point in every
    // run.
    Report check(std::int64_t now = 2'000'000'000) const {
        std::vector<CheckedEntry> entries;
        for (std::size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], passwords[i], changed[i]});
        return checkUp(entries, now);
    }
};

// The entry indexes of the findings, in report order.
std::vector<int> listed(const Report& r) {
    std::vector<int> entries;
    for (const auto& f : r.findings) entries.push_back(f.entry);
    return entries;
}

TEST(CheckUp, FindsEachProblemAndListsTheWorstFirst) {
    Library lib;
    lib.add("支付宝", "kT9#vQ2$mW7!pZ4x");  // 0: reused with 1
    lib.add("招商银行", "kT9#vQ2$mW7!pZ4x");  // 1
    lib.add("微信", "123456");              // 2: weak
    lib.add("邮箱", "");                    // 3: empty
    lib.add("网盘", "Xq7pL2vR9sK4");        // 4: nothing
    lib.add("论坛", "password");            // 5: weaker than 123456? both weak
    lib.add("游戏", "qq5201314");           // 6: weak and reused with 7
    lib.add("QQ", "qq5201314");             // 7
    const Report r = lib.check();
    EXPECT_EQ(r.entries, 8);
    EXPECT_EQ(r.empty, 1);
    // Weak: 微信, 论坛, 游戏 and QQ. Reused: 支付宝, 招商银行, 游戏 and QQ, each place counted once.
    EXPECT_EQ(r.weak, 4);
    EXPECT_EQ(r.reused, 4);
    EXPECT_EQ(r.old, 0);
    // Seven findings, one for every entry except 网盘.
    ASSERT_EQ(r.findings.size(), 7u);
    EXPECT_EQ(r.findings[0].entry, 3);  // empty first
    // Then the weak, weaker first; then the reused alone.
    for (std::size_t k = 1; k < 5; ++k) {
        // Findings 1 to 4 are the four weak entries with guesses not decreasing, so 游戏 and QQ,
        // weak and reused, are placed among the weak.
        EXPECT_TRUE(r.findings[k].weak);
        if (k > 1) {
            EXPECT_LE(r.findings[k - 1].estimate.guesses, r.findings[k].estimate.guesses);
        }
    }
    const std::vector<int> order = listed(r);
    // The pair that is only reused closes the list in entry order, each pointing at the other.
    EXPECT_EQ(std::vector<int>(order.begin() + 5, order.end()), (std::vector<int>{0, 1}));
    EXPECT_EQ(r.findings[5].sameAs, std::vector<int>{1});
    EXPECT_EQ(r.findings[6].sameAs, std::vector<int>{0});
    for (const auto& f : r.findings) {
        if (f.entry == 6) {
            // Several problems are joined with 、 into one text.
            EXPECT_EQ(text::utf8FromGb(problemsText(f)), "弱密码、重复使用（2 处）");
        }
    }
    EXPECT_EQ(text::utf8FromGb(problemsText(r.findings[0])), "空密码");
    EXPECT_EQ(text::utf8FromGb(countLine(r)),
              "共 8 个项目，其中 弱密码 4 个，重复使用 4 个，超过一年未修改 0 个，空密码 1 个。");
}

TEST(CheckUp, ReuseCountsEveryPlaceAndEmptyPasswordsAreNotReuse) {
    Library lib;
    for (const char* name : {"a", "b", "c"}) lib.add(name, "Xq7pL2vR9sK4");
    lib.add("d", "");
    lib.add("e", "");
    const Report r = lib.check();
    // Three places sharing one password count three times; the two empty passwords count as empty,
    // not as reused.
    EXPECT_EQ(r.reused, 3);
    EXPECT_EQ(r.empty, 2);
    for (const auto& f : r.findings) {
        if (f.empty) continue;
        // Each of the three lists the other two.
        EXPECT_EQ(f.sameAs.size(), 2u);
        EXPECT_EQ(text::utf8FromGb(problemsText(f)), "重复使用（3 处）");
    }
}

TEST(CheckUp, AgeCountsOnlyWhereAChangeTimeIsKept) {
    const std::int64_t now = 2'000'000'000;
    Library lib;
    // One second older than kOldAfterSeconds is old; exactly that age is not, and an entry with no
    // kept time never is.
    lib.add("old", "Xq7pL2vR9sK4", now - kOldAfterSeconds - 1);
    lib.add("just a year", "kT9#vQ2$mW7!pZ4x", now - kOldAfterSeconds);
    lib.add("unknown", "rB7$kQ2mW9xT#4vL");
    // A change time of 0 is still a kept time, so this entry counts as old.
    lib.add("old and weak", "123456", 0);
    const Report r = lib.check(now);
    EXPECT_EQ(r.old, 2);
    // The entry that is weak and old comes before the one that is only old.
    EXPECT_EQ(listed(r), (std::vector<int>{3, 0}));
    EXPECT_EQ(text::utf8FromGb(problemsText(r.findings[1])), "超过一年未修改");
    EXPECT_EQ(text::utf8FromGb(problemsText(r.findings[0])), "弱密码、超过一年未修改");
}

TEST(CheckUp, AnEmptyLibraryHasNothingToList) {
    // An empty library gives no findings and a count line of zeros.
    const Report r = Library{}.check();
    EXPECT_TRUE(r.findings.empty());
    EXPECT_EQ(text::utf8FromGb(countLine(r)),
              "共 0 个项目，其中 弱密码 0 个，重复使用 0 个，超过一年未修改 0 个，空密码 0 个。");
}

}  // namespace
}  // namespace vorda::checkup
