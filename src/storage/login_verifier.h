#pragma once
// What data.edb keeps of the login password: a verifier, never the password.
//
//   $argon2id$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<check>
//   $pbkdf2-sha256$<iterations>$<salt>$<check>   (made before Argon2id; still read)
//
// salt: 16 random bytes, check: HMAC-SHA256 under the key derived from the
// password (Argon2id, or PBKDF2-HMAC-SHA256), both in unpadded base64; at
// most 95 bytes in all. Files written before verifiers hold the password
// itself, as typed and cut to the field's 100 bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/key_bytes.h"
#include "storage/store_tuning.h"

namespace vorda::storage {

// A verifier of password with a fresh salt; empty when the derivation failed.
std::string makeLoginVerifier(std::string_view password);
// Whether stored is a verifier (rather than a password stored as typed).
bool isLoginVerifier(std::string_view stored);
// Whether password is the one stored verifies, compared in constant time. A
// password stored as typed matches the first 100 bytes of what is typed, as
// those files always compared.
bool matchesLogin(std::string_view stored, std::string_view password);

// The derivation of a verifier also gives the key that wraps the data key
// (an HMAC of the derived key under a label of its own), so that a sign-in
// runs the slow derivation once.
struct NewLogin {
    std::string verifier;  // empty when the derivation failed
    crypto::Key wrapKey{};
    ~NewLogin();
};
NewLogin makeLogin(std::string_view password);

struct LoginMatch {
    bool matches = false;
    // Only from a verifier: a password stored as typed wraps nothing.
    bool hasWrapKey = false;
    // A match whose verifier is weaker than today's (an older derivation or
    // cost): its owner's sign-in makes a new one.
    bool outdated = false;
    crypto::Key wrapKey{};
    ~LoginMatch();
};
LoginMatch checkLogin(std::string_view stored, std::string_view password);
// How many of these slow derivations ran since the process started.
std::uint64_t loginDerivationCount();

// Wipes a typed password's bytes when it goes out of scope.
class WipedOnExit {
public:
    explicit WipedOnExit(std::string& secret) : secret_(secret) {}
    ~WipedOnExit();
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    std::string& secret_;
};

// A password typed once and held until it is typed again to confirm it; its
// bytes are wiped when it is replaced, forgotten or goes.
class HeldPassword {
public:
    HeldPassword() = default;
    ~HeldPassword() { forget(); }
    HeldPassword(const HeldPassword&) = delete;
    HeldPassword& operator=(const HeldPassword&) = delete;

    bool held() const { return held_; }
    void hold(std::string_view typed);
    // Compared in constant time; false when nothing is held.
    bool matches(std::string_view typed) const;
    void forget();

private:
    std::string typed_;
    bool held_ = false;
};

}  // namespace vorda::storage
