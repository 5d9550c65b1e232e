/*
 * Wraps libgcrypt for the store: one-time library setup, random salts, nonces and keys, password
 * key derivation (PBKDF2-SHA256 behind a shared cache, and Argon2id), HMAC-SHA256, and AES-256-GCM
 * both in one call and in pieces. Every entry point calls ready() first; when setup failed, the
 * bool functions return false and the void ones leave their output untouched. deriveKey shares a
 * small cache and an in-progress list under cacheMutex, so threads asking for the same key wait on
 * cacheChanged instead of deriving it twice. GcmStream keeps one handle open so pieces can be fed
 * in order, the last one flagged, with tag or checkTag after.
 */
#include "storage/store_crypto.h"

#include <gcrypt.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>


namespace vorda::storage::crypto {

namespace {

// The program has no console and keeps no log; libgcrypt's notes (such as the
// entropy message under Wine) would only land on stderr.
void quietLog(void*, int, const char*, va_list) {}

// The log handler goes in before the version check so that notes during setup are silenced too;
// gcry_check_version fails when the linked library is older than the header built against.
bool initialise() {
    gcry_set_log_handler(quietLog, nullptr);
    if (!gcry_check_version(GCRYPT_VERSION)) return false;
    // Keys are few and wiped by hand; locked secure memory is not available
    // everywhere (and warns when it is not).
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    // libgcrypt expects this call before any other use; setup ends here.
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
}

// A derivation request as the cache compares it, holding a SHA-256 of the password rather than the
// password; the defaulted == compares all three fields, so the same password under another salt or
// iteration count is a miss.
struct KeyRequest {
    std::array<std::uint8_t, 32> passwordHash;
    std::array<std::uint8_t, format::kSaltSize> salt;
    std::uint32_t iterations;
    bool operator==(const KeyRequest&) const = default;
};

struct CachedKey {
    KeyRequest request;
    Key key;
};

// A key may be made ahead on another thread (prepareKey): the cache and the
// list of keys being made are shared, and whoever needs a key being made
// waits for it instead of making it twice.
std::mutex cacheMutex;
// Notified after every derivation ends, made or not, so waiters look at the cache again.
std::condition_variable cacheChanged;
// Damaged files bring salts of their own; keep the cache small and drop the
// oldest entry first.
constexpr std::size_t kCacheSize = 16;
std::vector<CachedKey> cache;
std::vector<KeyRequest> inProgress;
// Counts successful PBKDF2 runs only; cache hits do not add to it.
std::uint64_t derivations = 0;

// One-shot GCM handle with key, nonce and associated data set at construction; if the open fails,
// h_ stays null and ok() is false, so callers test ok() before handle().
class Cipher {
public:
    explicit Cipher(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce,
                    std::string_view associated) {
        if (gcry_cipher_open(&h_, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0) {
            h_ = nullptr;
            return;
        }
        ok_ = gcry_cipher_setkey(h_, key.data(), key.size()) == 0 &&
              gcry_cipher_setiv(h_, nonce.data(), nonce.size()) == 0 &&
              gcry_cipher_authenticate(h_, associated.data(), associated.size()) == 0;
    }
    ~Cipher() {
        if (h_) gcry_cipher_close(h_);
    }
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;
    bool ok() const { return h_ && ok_; }
    gcry_cipher_hd_t handle() const { return h_; }

private:
    gcry_cipher_hd_t h_ = nullptr;
    bool ok_ = false;
};

}  // namespace

// Runs initialise once on first use (a function-local static); a failed setup is never retried.
bool ready() {
    static const bool ok = initialise();
    return ok;
}

void randomSalt(std::array<std::uint8_t, format::kSaltSize>& salt) {
    if (ready()) gcry_randomize(salt.data(), salt.size(), GCRY_STRONG_RANDOM);
}

bool randomBytes(std::uint8_t* out, std::size_t size) {
    if (!ready()) return false;
    gcry_randomize(out, size, GCRY_STRONG_RANDOM);
    return true;
}

bool randomKey(Key& out) {
    if (!ready()) return false;
    gcry_randomize(out.data(), out.size(), GCRY_VERY_STRONG_RANDOM);
    return true;
}

void randomNonce(std::array<std::uint8_t, format::kNonceSize>& nonce) {
    if (ready()) gcry_create_nonce(nonce.data(), nonce.size());
}

bool pbkdf2Sha256(std::string_view password, const std::uint8_t* salt, std::size_t saltSize,
                  std::uint32_t iterations, Key& out) {
    // Zero iterations is refused here, before libgcrypt sees it.
    if (!ready() || iterations == 0) return false;
    // libgcrypt rejects a null passphrase even when its length is zero.
    const char* pass = password.data() ? password.data() : "";
    return gcry_kdf_derive(pass, password.size(), GCRY_KDF_PBKDF2, GCRY_MD_SHA256, salt, saltSize, iterations,
                           out.size(), out.data()) == 0;
}

bool argon2id(std::string_view password, const std::uint8_t* salt, std::size_t saltSize, std::uint32_t memoryKiB,
              std::uint32_t passes, std::uint32_t lanes, Key& out) {
    if (!ready()) return false;
    // libgcrypt's Argon2 parameter order: output length, passes (time cost), memory in KiB, lanes.
    const unsigned long params[4] = {out.size(), passes, memoryKiB, lanes};
    const char* pass = password.data() ? password.data() : "";
    gcry_kdf_hd_t kdf = nullptr;
    if (gcry_kdf_open(&kdf, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, params, 4, pass, password.size(), salt, saltSize,
                      nullptr, 0, nullptr, 0) != 0)
        return false;
    // The handle is closed whether compute or final failed.
    const bool ok = gcry_kdf_compute(kdf, nullptr) == 0 && gcry_kdf_final(kdf, out.size(), out.data()) == 0;
    gcry_kdf_close(kdf);
    return ok;
}

bool hmacSha256(const Key& key, std::string_view message, std::uint8_t* out) {
    if (!ready()) return false;
    gcry_md_hd_t mac = nullptr;
    bool ok = gcry_md_open(&mac, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC) == 0;
    if (ok) {
        ok = gcry_md_setkey(mac, key.data(), key.size()) == 0;
        gcry_md_write(mac, message.data(), message.size());
        const unsigned char* digest = ok ? gcry_md_read(mac, GCRY_MD_SHA256) : nullptr;
        // Copies kKeySize bytes of the digest; out must hold that many, and it is untouched on
        // failure.
        if (digest) std::memcpy(out, digest, kKeySize);
        ok = ok && digest;
    }
    if (mac) gcry_md_close(mac);
    return ok;
}

bool deriveKey(std::string_view password, const std::array<std::uint8_t, format::kSaltSize>& salt,
               std::uint32_t iterations, Key& out) {
    if (!ready() || iterations == 0) return false;
    KeyRequest request{{}, salt, iterations};
    // The password is hashed before the lock is taken, so the cache key never holds it in clear.
    gcry_md_hash_buffer(GCRY_MD_SHA256, request.passwordHash.data(), password.data(), password.size());
    {
        std::unique_lock lock(cacheMutex);
        // Loops because a request being made may fail: after a wake-up the cache is searched
        // again, and if nobody is making it now, this thread makes it.
        for (;;) {
            const auto hit = std::find_if(cache.begin(), cache.end(),
                                          [&](const CachedKey& c) { return c.request == request; });
            if (hit != cache.end()) {
                out = hit->key;
                return true;
            }
            if (std::find(inProgress.begin(), inProgress.end(), request) == inProgress.end()) break;
            cacheChanged.wait(lock);
        }
        // Listed before the lock drops, so a second caller with the same request waits instead of
        // starting its own run.
        inProgress.push_back(request);
    }
    Key key;
    // PBKDF2 runs outside the lock so other requests, hits included, are not held up.
    const bool made = pbkdf2Sha256(password, salt.data(), salt.size(), iterations, key);
    {
        std::lock_guard lock(cacheMutex);
        // Removed whether or not the key was made; a waiter then finds no hit and no run in
        // progress and derives it itself.
        inProgress.erase(std::find(inProgress.begin(), inProgress.end(), request));
        if (made) {
            ++derivations;
            // Oldest first: with 16 keys cached, a 17th wipes and drops the front entry and goes
            // on the back.
            if (cache.size() >= kCacheSize) {
                wipe(&cache.front(), sizeof(CachedKey));
                cache.erase(cache.begin());
            }
            cache.push_back(CachedKey{request, key});
        }
    }
    cacheChanged.notify_all();
    if (made) out = key;
    // The local copy is wiped; the key lives on only in out and the cache.
    wipe(key.data(), key.size());
    return made;
}

// Touches only the cache: a derivation still running adds its key afterwards.
void clearKeyCache() {
    std::lock_guard lock(cacheMutex);
    for (CachedKey& c : cache) wipe(&c, sizeof c);
    cache.clear();
}

std::uint64_t derivationCount() {
    std::lock_guard lock(cacheMutex);
    return derivations;
}

bool seal(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce,
          std::string_view associated, char* body, std::size_t size, std::uint8_t* tag) {
    if (!ready()) return false;
    Cipher c(key, nonce, associated);
    if (!c.ok()) return false;
    // The whole body is the last and only chunk, so final is declared before the single encrypt,
    // which works in place; the tag follows.
    if (gcry_cipher_final(c.handle()) != 0) return false;
    if (gcry_cipher_encrypt(c.handle(), body, size, nullptr, 0) != 0) return false;
    return gcry_cipher_gettag(c.handle(), tag, format::kTagSize) == 0;
}

GcmStream::GcmStream(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce,
                     std::string_view associated) {
    if (!ready()) return;
    gcry_cipher_hd_t h = nullptr;
    if (gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0) return;
    handle_ = h;
    ok_ = gcry_cipher_setkey(h, key.data(), key.size()) == 0 && gcry_cipher_setiv(h, nonce.data(), nonce.size()) == 0 &&
          gcry_cipher_authenticate(h, associated.data(), associated.size()) == 0;
}

GcmStream::~GcmStream() {
    if (handle_) gcry_cipher_close(static_cast<gcry_cipher_hd_t>(handle_));
}

bool GcmStream::seal(char* piece, std::size_t size, bool last) {
    const auto h = static_cast<gcry_cipher_hd_t>(handle_);
    // ok_ is sticky: once any step fails, each later seal, open, authenticate, tag and checkTag
    // returns false.
    if (ok_ && last) ok_ = gcry_cipher_final(h) == 0;
    ok_ = ok_ && gcry_cipher_encrypt(h, piece, size, nullptr, 0) == 0;
    return ok_;
}

bool GcmStream::open(char* piece, std::size_t size, bool last) {
    const auto h = static_cast<gcry_cipher_hd_t>(handle_);
    if (ok_ && last) ok_ = gcry_cipher_final(h) == 0;
    ok_ = ok_ && gcry_cipher_decrypt(h, piece, size, nullptr, 0) == 0;
    return ok_;
}

bool GcmStream::authenticate(std::string_view piece) {
    // Data fed here is authenticated but not encrypted; with no seal or open afterwards, tag()
    // gives a GMAC over everything fed.
    ok_ = ok_ && gcry_cipher_authenticate(static_cast<gcry_cipher_hd_t>(handle_), piece.data(), piece.size()) == 0;
    return ok_;
}

bool GcmStream::tag(std::uint8_t* out) {
    return ok_ && gcry_cipher_gettag(static_cast<gcry_cipher_hd_t>(handle_), out, format::kTagSize) == 0;
}

bool GcmStream::checkTag(const std::uint8_t* tag) {
    // False both when the stream had failed and when the tag does not match.
    return ok_ && gcry_cipher_checktag(static_cast<gcry_cipher_hd_t>(handle_), tag, format::kTagSize) == 0;
}

bool unseal(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce,
            std::string_view associated, char* body, std::size_t size, const std::uint8_t* tag) {
    if (!ready()) return false;
    Cipher c(key, nonce, associated);
    bool ok = c.ok() && gcry_cipher_final(c.handle()) == 0 &&
              gcry_cipher_decrypt(c.handle(), body, size, nullptr, 0) == 0 &&
              gcry_cipher_checktag(c.handle(), tag, format::kTagSize) == 0;
    // Decryption is in place before the tag is checked, so on any failure the body is wiped and
    // the caller never keeps unauthenticated bytes.
    if (!ok) wipe(body, size);
    return ok;
}

bool authenticate(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce, std::string_view data,
                  std::uint8_t* tag) {
    if (!ready()) return false;
    // The data goes in as associated data with nothing encrypted, so the tag is a GMAC of it.
    Cipher c(key, nonce, data);
    return c.ok() && gcry_cipher_gettag(c.handle(), tag, format::kTagSize) == 0;
}

bool authentic(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce, std::string_view data,
               const std::uint8_t* tag) {
    if (!ready()) return false;
    Cipher c(key, nonce, data);
    return c.ok() && gcry_cipher_checktag(c.handle(), tag, format::kTagSize) == 0;
}

bool decryptUnchecked(const Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce, char* bytes,
                      std::size_t size) {
    if (!ready()) return false;
    // The associated data authenticates only; the key stream does not depend on it.
    Cipher c(key, nonce, std::string_view());
    // No tag is checked: the bytes come back decrypted whether or not they are authentic.
    return c.ok() && gcry_cipher_final(c.handle()) == 0 && gcry_cipher_decrypt(c.handle(), bytes, size, nullptr, 0) == 0;
}

void wipe(void* p, std::size_t n) {
    // With n zero nothing is touched, so p may then be null.
    if (n == 0) return;
    std::memset(p, 0, n);
    // Tells the compiler the zeros are read, so the memset stays.
    asm volatile("" : : "r"(p) : "memory");
}

}  // namespace vorda::storage::crypto
