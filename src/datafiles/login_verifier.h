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

namespace vorda::datafiles {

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
    storage::crypto::Key wrapKey{};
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
    storage::crypto::Key wrapKey{};
    ~LoginMatch();
};
LoginMatch checkLogin(std::string_view stored, std::string_view password);
// How many of these slow derivations ran since the process started.
std::uint64_t loginDerivationCount();

}  // namespace vorda::datafiles
