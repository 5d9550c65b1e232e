/*
 * Makes and checks the login verifier text kept in data.edb. makeLogin draws a random salt, runs
 * the slow derivation once through computeCheck, and writes cost, salt and check as text.
 * checkLogin parses that text back through parseCost and unbase64, reruns computeCheck under the
 * stored salt and cost, and compares both checks in constant time; text that does not parse is
 * taken as a password stored as typed. Both results carry a wrap key from the same derivation,
 * wiped by their destructors and on a mismatch, and a shared atomic counter records each
 * derivation.
 */
#include "datafiles/login_verifier.h"
#include "storage/held_secrets.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>

#include "storage/record_store.h"
#include "storage/store_crypto.h"
#include "datafiles/file_schema.h"
#include "storage/store_tuning.h"

namespace vorda::datafiles {

using namespace storage;  // the generic store this room stands on

namespace {

constexpr std::string_view kPbkdf2Prefix = "$pbkdf2-sha256$";
constexpr std::string_view kArgon2Prefix = "$argon2id$";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kCheckBytes = 32;
// Tells this use of the derived key apart from any other.
constexpr std::string_view kCheckLabel = "vorda login check";
constexpr std::string_view kWrapLabel = "vorda data key wrap";

// Bumped by every computeCheck that gets past crypto::ready and read by loginDerivationCount;
// atomic, so bumps and reads from different threads do not race.
std::atomic<std::uint64_t> loginDerivations{0};

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Unpadded: a last group of 1 byte gives 2 characters and of 2 bytes gives 3, so 16 salt bytes are
// 5 full groups (20) plus 2 characters, 22 in all, matching (4*16+2)/3.
std::string base64(const std::uint8_t* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; i += 3) {
        const std::size_t take = std::min<std::size_t>(3, n - i);
        std::uint32_t v = static_cast<std::uint32_t>(p[i]) << 16;
        if (take > 1) v |= static_cast<std::uint32_t>(p[i + 1]) << 8;
        if (take > 2) v |= p[i + 2];
        // take bytes yield take+1 characters, each the next 6 bits down from the top of the 24-bit
        // group.
        for (std::size_t k = 0; k <= take; ++k) out.push_back(kAlphabet[(v >> (18 - 6 * k)) & 0x3F]);
    }
    return out;
}

// Exactly n bytes from their unpadded base64, or nothing.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> unbase64(std::string_view text) {
    // Any length but the unpadded one for N bytes is refused before decoding: 22 characters for 16
    // bytes, 43 for 32.
    if (text.size() != (4 * N + 2) / 3) return std::nullopt;
    std::array<std::uint8_t, N> out{};
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t at = 0;
    for (const char c : text) {
        const char* hit = std::find(kAlphabet, kAlphabet + 64, c);
        if (hit == kAlphabet + 64) return std::nullopt;
        // Bits already emitted as bytes may shift out of the 32-bit value; only the low held bits
        // are still needed.
        bits = (bits << 6) | static_cast<std::uint32_t>(hit - kAlphabet);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out[at++] = static_cast<std::uint8_t>(bits >> held);
        }
    }
    // The bits past the last byte must be zero, so each verifier has one spelling.
    if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;
    return out;
}

// The parsed form of a stored verifier; iterations only matter for PBKDF2 and cost only for
// Argon2id.
struct Verifier {
    LoginDerivation derivation = LoginDerivation::Argon2id;
    std::uint32_t iterations = 0;  // PBKDF2
    Argon2Cost cost;               // Argon2id
    std::array<std::uint8_t, kSaltBytes> salt{};
    std::array<std::uint8_t, kCheckBytes> check{};
};

// A number of 1..max without a leading zero at the front of text, taken off it.
std::optional<std::uint32_t> takeNumber(std::string_view& text, std::uint32_t max) {
    // At most 10 digits are read, so n fits in 64 bits before the max test; "600000$..." yields
    // 600000 and leaves "$...", while "0" or "08" is refused.
    std::size_t digits = 0;
    std::uint64_t n = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 10)
        n = n * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
    if (digits == 0 || text[0] == '0' || n > max) return std::nullopt;
    text.remove_prefix(digits);
    return static_cast<std::uint32_t>(n);
}

bool takeText(std::string_view& text, std::string_view expected) {
    if (!text.starts_with(expected)) return false;
    text.remove_prefix(expected.size());
    return true;
}

// The cost part: "<iterations>" or "m=<KiB>,t=<passes>,p=<lanes>", within
// the bounds a hostile file may not pass.
bool parseCost(std::string_view& text, Verifier& v) {
    if (takeText(text, kPbkdf2Prefix)) {
        v.derivation = LoginDerivation::Pbkdf2Sha256;
        const auto iterations = takeNumber(text, kMaxLoginIterations);
        if (iterations) v.iterations = *iterations;
        return iterations.has_value();
    }
    if (!takeText(text, kArgon2Prefix) || !takeText(text, "m=")) return false;
    v.derivation = LoginDerivation::Argon2id;
    const auto memory = takeNumber(text, kMaxArgon2Cost.memoryKiB);
    const auto passes = takeText(text, ",t=") ? takeNumber(text, kMaxArgon2Cost.passes) : std::nullopt;
    const auto lanes = takeText(text, ",p=") ? takeNumber(text, kMaxArgon2Cost.lanes) : std::nullopt;
    // Argon2id needs at least 8 KiB of memory per lane, so p=4 requires m of 32 or more.
    if (!memory || !passes || !lanes || *memory < 8 * *lanes) return false;
    v.cost = {*memory, *passes, *lanes};
    return true;
}

std::optional<Verifier> parse(std::string_view text) {
    Verifier v;
    if (!parseCost(text, v)) return std::nullopt;
    const std::size_t saltChars = (4 * kSaltBytes + 2) / 3;
    // After the cost, exactly "$", 22 salt characters, "$" and 43 check characters must remain: 67
    // in all.
    if (text.size() != 1 + saltChars + 1 + (4 * kCheckBytes + 2) / 3 || text[0] != '$' || text[1 + saltChars] != '$')
        return std::nullopt;
    const auto salt = unbase64<kSaltBytes>(text.substr(1, saltChars));
    const auto check = unbase64<kCheckBytes>(text.substr(2 + saltChars));
    if (!salt || !check) return std::nullopt;
    v.salt = *salt;
    v.check = *check;
    return v;
}

std::string costText(const Verifier& v) {
    if (v.derivation == LoginDerivation::Pbkdf2Sha256) return std::string(kPbkdf2Prefix) + std::to_string(v.iterations);
    return std::string(kArgon2Prefix) + "m=" + std::to_string(v.cost.memoryKiB) + ",t=" +
           std::to_string(v.cost.passes) + ",p=" + std::to_string(v.cost.lanes);
}

// Whether a verifier is weaker than the ones made today.
bool outdated(const Verifier& v) {
    // A derivation other than today's counts as outdated only when it is PBKDF2; an Argon2id
    // verifier stays current while PBKDF2 is today's setting.
    if (v.derivation != loginDerivation()) return v.derivation == LoginDerivation::Pbkdf2Sha256;
    if (v.derivation == LoginDerivation::Pbkdf2Sha256) return v.iterations < loginIterations();
    const Argon2Cost today = loginArgon2Cost();
    // Lanes are not compared, only memory and passes.
    return v.cost.memoryKiB < today.memoryKiB || v.cost.passes < today.passes;
}

// The check and the wrap key of password under the verifier's salt and cost:
// one run of the slow derivation.
bool computeCheck(std::string_view password, const Verifier& v, std::array<std::uint8_t, kCheckBytes>& check,
                  crypto::Key& wrapKey) {
    if (!crypto::ready()) return false;
    // Counted before deriving, so a failed derivation counts too.
    ++loginDerivations;
    crypto::Key key;
    const bool derived =
        v.derivation == LoginDerivation::Pbkdf2Sha256
            ? crypto::pbkdf2Sha256(password, v.salt.data(), v.salt.size(), v.iterations, key)
            : crypto::argon2id(password, v.salt.data(), v.salt.size(), v.cost.memoryKiB, v.cost.passes, v.cost.lanes,
                               key);
    // Two HMACs under distinct labels split the one derived key into the check and the wrap key;
    // the derived key is wiped whether or not they succeeded.
    const bool ok = derived && crypto::hmacSha256(key, kCheckLabel, check.data()) &&
                    crypto::hmacSha256(key, kWrapLabel, wrapKey.data());
    crypto::wipe(key.data(), key.size());
    return ok;
}

}  // namespace

NewLogin::~NewLogin() {
    crypto::wipe(wrapKey.data(), wrapKey.size());
}

LoginMatch::~LoginMatch() {
    crypto::wipe(wrapKey.data(), wrapKey.size());
}

NewLogin makeLogin(std::string_view password) {
    NewLogin made;
    Verifier v;
    v.derivation = loginDerivation();
    v.iterations = loginIterations();
    v.cost = loginArgon2Cost();
    // On a failed salt or derivation the result keeps an empty verifier, which callers read as
    // failure.
    if (!crypto::randomBytes(v.salt.data(), v.salt.size())) return made;
    if (!computeCheck(password, v, v.check, made.wrapKey)) return made;
    // Joined as cost$salt$check, the layout parse reads back.
    made.verifier = costText(v) + "$" + base64(v.salt.data(), v.salt.size()) + "$" + base64(v.check.data(), v.check.size());
    return made;
}

std::string makeLoginVerifier(std::string_view password) {
    // The wrap key is dropped here and wiped by the NewLogin destructor.
    return makeLogin(password).verifier;
}

bool isLoginVerifier(std::string_view stored) {
    return parse(stored).has_value();
}

LoginMatch checkLogin(std::string_view stored, std::string_view password) {
    LoginMatch m;
    const auto v = parse(stored);
    if (!v) {
        // Older text: compared with the password cut to the field length as storedText makes it;
        // hasWrapKey stays false.
        m.matches = sameInConstantTime(stored, storedText(password, kStoreFieldLength));
        return m;
    }
    std::array<std::uint8_t, kCheckBytes> check{};
    const bool made = computeCheck(password, *v, check, m.wrapKey);
    m.matches = made && sameInConstantTime(std::string_view(reinterpret_cast<const char*>(check.data()), kCheckBytes),
                                           std::string_view(reinterpret_cast<const char*>(v->check.data()), kCheckBytes));
    // The wrap key is handed out only on a match; otherwise whatever the derivation wrote into it
    // is wiped.
    m.hasWrapKey = m.matches;
    m.outdated = m.matches && outdated(*v);
    if (!m.matches) crypto::wipe(m.wrapKey.data(), m.wrapKey.size());
    crypto::wipe(check.data(), check.size());
    return m;
}

std::uint64_t loginDerivationCount() {
    return loginDerivations;
}

bool matchesLogin(std::string_view stored, std::string_view password) {
    return checkLogin(stored, password).matches;
}

}  // namespace vorda::datafiles
