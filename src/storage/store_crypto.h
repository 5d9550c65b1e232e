#pragma once
// libgcrypt behind the storage, and nowhere else: random bytes, the key
// derivations (the access password's with a per-process key cache, the login
// password's), HMAC, and AES-256-GCM sealing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "storage/key_bytes.h"
#include "storage/store_format.h"

namespace vorda::storage::crypto {

// Initialises libgcrypt once; false when it cannot be used.
bool ready();

void randomSalt(std::array<std::uint8_t, format::kSaltSize>& salt);
void randomNonce(std::array<std::uint8_t, format::kNonceSize>& nonce);
// Bytes from libgcrypt's strong random generator; false when it cannot be used.
bool randomBytes(std::uint8_t* out, std::size_t size);
// A key from the very strong generator, for keys that live long.
bool randomKey(Key& out);

// PBKDF2-HMAC-SHA256 of password, uncached.
bool pbkdf2Sha256(std::string_view password, const std::uint8_t* salt, std::size_t saltSize,
                  std::uint32_t iterations, Key& out);
// Argon2id of password, uncached.
bool argon2id(std::string_view password, const std::uint8_t* salt, std::size_t saltSize, std::uint32_t memoryKiB,
              std::uint32_t passes, std::uint32_t lanes, Key& out);
// HMAC-SHA256 of message under key into out (kKeySize bytes).
bool hmacSha256(const Key& key, std::string_view message, std::uint8_t* out);

// The key for password, salt and iteration count. Derived once per process and
// then served from a small cache. False when derivation fails. Safe to call
// from several threads; a caller asking for a key another thread is making
// waits for that one.
bool deriveKey(std::string_view password, const std::array<std::uint8_t, format::kSaltSize>& salt,
               std::uint32_t iterations, Key& out);
// Forgets every cached key (benchmarks measure a first open with it).
void clearKeyCache();
// How many derivations ran since the process started.
std::uint64_t derivationCount();

// Encrypts body in place and writes the tag; associated is authenticated only.
bool seal(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce,
          std::string_view associated, char* body, std::size_t size, std::uint8_t* tag);
// Decrypts body in place and checks the tag. On false the body holds garbage
// (already wiped).
bool unseal(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce,
            std::string_view associated, char* body, std::size_t size, const std::uint8_t* tag);

// A GMAC of data: AES-256-GCM authenticating only. Writes kTagSize bytes.
bool authenticate(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce, std::string_view data,
                  std::uint8_t* tag);
// Whether tag is data's GMAC, compared in constant time.
bool authentic(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce, std::string_view data,
               const std::uint8_t* tag);

// AES-256-GCM over data that comes in pieces, on one thread at a time:
// sealed in place, or only authenticated (a GMAC). Every piece sealed but
// the last is a multiple of 16 bytes; pieces authenticated have any size and
// may not follow sealed ones.
class GcmStream {
public:
    GcmStream(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce,
              std::string_view associated = {});
    ~GcmStream();
    GcmStream(const GcmStream&) = delete;
    GcmStream& operator=(const GcmStream&) = delete;

    bool seal(char* piece, std::size_t size, bool last);
    // Decrypts in place; nothing is vouched for before checkTag.
    bool open(char* piece, std::size_t size, bool last);
    bool authenticate(std::string_view piece);
    // kTagSize bytes, once everything is in; false when any step failed.
    bool tag(std::uint8_t* out);
    bool checkTag(const std::uint8_t* tag);

private:
    void* handle_ = nullptr;
    bool ok_ = false;
};

// Decrypts bytes in place, the first bytes of a body, without checking any
// tag: only to tell a wrong key (noise) from a damaged file (a payload that
// still starts as one) once the tag has failed.
bool decryptUnchecked(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce, char* bytes,
                      std::size_t size);

// Overwrites memory with zeros in a way the compiler keeps.
void wipe(void* p, std::size_t n);

}  // namespace vorda::storage::crypto
