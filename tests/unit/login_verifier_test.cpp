// What data.edb keeps of the login password: a verifier that takes exactly
// the password it was made from, and the passwords stored as typed by files
// from before verifiers.
#include <gtest/gtest.h>

#include <string>

#include "datafiles/login_verifier.h"
#include "storage/held_secrets.h"
#include "support/run_directory.h"
#include "text/gb18030.h"

namespace vorda::storage {
namespace {

using namespace datafiles;

// gtest builds a fresh fixture, and so a fresh dir, for every test and destroys it afterwards.
class LoginVerifierTest : public ::testing::Test {
protected:
    testing::MemoryRunDirectory dir;  // cheap derivations
};

// The passwords cover ASCII, GB18030 Chinese, a single byte, 104 bytes (more than the 100-byte
// field) and a four-byte UTF-8 sequence. Only passwords over three bytes are searched for in the
// verifier, since a very short one could turn up by chance in the encoded salt or hash. Adding a
// byte, dropping the last byte or typing nothing must each be refused.
TEST_F(LoginVerifierTest, AVerifierTakesItsPasswordAndNoOther) {
    const std::string longPassword = std::string(100, 'x') + "tail";
    const std::string passwords[] = {"pw1", GB("密码一二三"), "a", longPassword, std::string("\xF0\x9F\x94\x91")};
    for (const std::string& password : passwords) {
        // The passwords are GB-encoded, so the trace converts them to UTF-8 to keep failure output
        // readable.
        SCOPED_TRACE(text::utf8FromGb(password));
        const std::string v = makeLoginVerifier(password);
        ASSERT_FALSE(v.empty());
        EXPECT_TRUE(isLoginVerifier(v));
        EXPECT_LE(v.size(), 100u) << "fits its field";
        if (password.size() > 3) {
            EXPECT_EQ(v.find(password), std::string::npos) << "holds no password";
        }
        EXPECT_TRUE(matchesLogin(v, password));
        EXPECT_FALSE(matchesLogin(v, password + "x"));
        EXPECT_FALSE(matchesLogin(v, password.substr(0, password.size() - 1)));
        EXPECT_FALSE(matchesLogin(v, ""));
    }
    // Every byte counts: the first 100 bytes of a longer password are not it.
    EXPECT_FALSE(matchesLogin(makeLoginVerifier(longPassword), longPassword.substr(0, 100)));
    // A fresh salt each time.
    EXPECT_NE(makeLoginVerifier("pw1"), makeLoginVerifier("pw1"));
}

// The verifier's prefix records the kind and cost it was made with: "$pbkdf2-sha256$3$" for 3
// iterations, "$argon2id$m=16,t=2,p=1$" for that cost. Once today's cost rises (5 iterations,
// memory 32), both still match and give a wrap key but are outdated. Lowering memory back to 16
// makes the Argon2id one current again.
TEST_F(LoginVerifierTest, ItKeepsTheCostItWasMadeWithAndIsOutdatedWhenWeakerThanTodays) {
    setLoginDerivation(LoginDerivation::Pbkdf2Sha256);
    setLoginIterations(3);
    const std::string pbkdf2 = makeLoginVerifier("pw1");
    EXPECT_TRUE(pbkdf2.starts_with("$pbkdf2-sha256$3$")) << pbkdf2;
    EXPECT_FALSE(checkLogin(pbkdf2, "pw1").outdated) << "of today's kind and cost";
    setLoginDerivation(LoginDerivation::Argon2id);
    setLoginArgon2Cost({16, 2, 1});
    const std::string argon2 = makeLoginVerifier("pw1");
    EXPECT_TRUE(argon2.starts_with("$argon2id$m=16,t=2,p=1$")) << argon2;
    setLoginIterations(5);
    setLoginArgon2Cost({32, 2, 1});
    struct Case {
        const std::string& verifier;
        bool outdated;
    };
    for (const Case& c : {Case{pbkdf2, true}, Case{argon2, true}}) {
        SCOPED_TRACE(c.verifier);
        const LoginMatch match = checkLogin(c.verifier, "pw1");
        EXPECT_TRUE(match.matches && match.hasWrapKey);
        EXPECT_EQ(match.outdated, c.outdated);
        EXPECT_FALSE(checkLogin(c.verifier, "pw2").outdated) << "only a match is made anew";
    }
    setLoginArgon2Cost({16, 2, 1});
    EXPECT_FALSE(checkLogin(argon2, "pw1").outdated);
    // An empty cost restores the default of 65536 KiB, 3 passes and 1 lane, and new verifiers are
    // made with it.
    setLoginArgon2Cost({});
    EXPECT_EQ(loginArgon2Cost(), (Argon2Cost{64 * 1024, 3, 1}));
    EXPECT_TRUE(makeLoginVerifier("pw1").starts_with("$argon2id$m=65536,t=3,p=1$"));
}

// Anything that is not exactly a verifier is a password stored as typed, cut
// to its field's 100 bytes when it was written.
TEST_F(LoginVerifierTest, APasswordStoredAsTypedMatchesWhatItsFieldKept) {
    setLoginDerivation(LoginDerivation::Pbkdf2Sha256);
    setLoginIterations(7);
    const std::string good = makeLoginVerifier("pw1");
    setLoginDerivation(LoginDerivation::Argon2id);
    const std::string argon2 = makeLoginVerifier("pw1");
    // "$argon2id$" fills indices 0 to 9, so the search from 10 finds the '$' that ends the cost
    // part. The tail is the salt and hash, which the cases join to other cost parts.
    const std::string argon2Tail = argon2.substr(argon2.find("$", 10));
    // "$pbkdf2-sha256$" fills indices 0 to 14, the iteration count 7 sits at 15 and its closing
    // '$' at 16, so saltAt is 17.
    const std::size_t saltAt = good.find('$', 16) + 1;
    struct Case {
        const char* what;
        std::string stored;
        std::string typed;
        bool matches;
    };
    // No stored text here is a verifier, so each is compared byte for byte with what is typed, cut
    // to 100 bytes. In "cut before a character", 99 bytes plus a two-byte character make 101, and
    // the field kept 99 so as not to split it. Out-of-range Argon2id costs are memory over 262144,
    // under 8 per lane, passes of 0 or over 16, no lanes, or parts out of order.
    const Case cases[] = {
        {"plain", "pw1", "pw1", true},
        {"plain, other", "pw1", "pw2", false},
        {"plain, longer typed", "pw1", "pw12", false},
        {"cut at 100 bytes", std::string(100, 'y'), std::string(130, 'y'), true},
        {"cut before a character", std::string(99, 'y'), std::string(99, 'y') + GB("中"), true},
        {"no iterations", "$pbkdf2-sha256$$" + good.substr(saltAt), "pw1", false},
        {"leading zero", "$pbkdf2-sha256$07$" + good.substr(saltAt), "$pbkdf2-sha256$07$" + good.substr(saltAt), true},
        {"salt one short", good.substr(0, saltAt) + good.substr(saltAt + 1), good.substr(0, saltAt) + good.substr(saltAt + 1), true},
        {"bad character", good.substr(0, saltAt) + "!" + good.substr(saltAt + 1), "pw1", false},
        {"trailing byte", good + "A", good + "A", true},
        {"other scheme", "$argon2i$m=8,t=1,p=1" + argon2Tail, "pw1", false},
        {"Argon2id without its cost", "$argon2id$" + good.substr(15), "pw1", false},
        {"Argon2id, memory too large", "$argon2id$m=262145,t=1,p=1" + argon2Tail, "pw1", false},
        {"Argon2id, memory under 8 KiB a lane", "$argon2id$m=15,t=1,p=2" + argon2Tail, "pw1", false},
        {"Argon2id, no passes", "$argon2id$m=8,t=0,p=1" + argon2Tail, "pw1", false},
        {"Argon2id, too many passes", "$argon2id$m=8,t=17,p=1" + argon2Tail, "pw1", false},
        {"Argon2id, no lanes", "$argon2id$m=8,t=1,p=0" + argon2Tail, "pw1", false},
        {"Argon2id, parts swapped", "$argon2id$t=1,m=8,p=1" + argon2Tail, "pw1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(isLoginVerifier(c.stored));
        EXPECT_EQ(matchesLogin(c.stored, c.typed), c.matches);
    }
    // The unaltered verifiers pass, so each refusal above comes from its alteration alone.
    EXPECT_TRUE(isLoginVerifier(good));
    EXPECT_TRUE(isLoginVerifier(argon2));
}

// A password typed first is confirmed only by the very same bytes, and
// once forgotten or replaced confirms nothing it held before.
TEST(HeldPasswordTest, ConfirmsOnlyTheExactPasswordItHolds) {
    HeldPassword held;
    EXPECT_FALSE(held.held());
    EXPECT_FALSE(held.matches("")) << "nothing held confirms nothing";
    held.hold("pw 1");
    EXPECT_TRUE(held.held());
    EXPECT_TRUE(held.matches("pw 1"));
    // A trailing space, an extra byte, a change of case, a prefix and the empty string are each
    // refused.
    for (const char* other : {"pw 1 ", "pw 12", "PW 1", "pw", ""}) EXPECT_FALSE(held.matches(other)) << other;
    // Holding a new password replaces the old one, which then confirms nothing.
    held.hold(GB("密码"));
    EXPECT_FALSE(held.matches("pw 1"));
    EXPECT_TRUE(held.matches(GB("密码")));
    held.forget();
    EXPECT_FALSE(held.held());
    EXPECT_FALSE(held.matches(GB("密码")));
    EXPECT_FALSE(held.matches(""));
}

}  // namespace
}  // namespace vorda::storage
