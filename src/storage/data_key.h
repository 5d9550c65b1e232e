#pragma once
// The key that seals the entries (records 2..N) of both store files, under the
// sealing of the access password. It is random, made once for an account, and
// is on disk only wrapped: under a key from the login password and, with
// automatic sign-in, protected for the Windows user. In memory it lives with
// MainWindow and is wiped with it.
#include <string>
#include <string_view>

#include "storage/key_bytes.h"

namespace vorda::storage {

class DataKey {
public:
    // No key: files of the older layout open without one.
    DataKey() = default;
    // A fresh random key; none when libgcrypt cannot be used.
    static DataKey generate();
    // A key from its 32 raw bytes; none for any other length.
    static DataKey fromBytes(std::string_view raw);

    DataKey(const DataKey& other) = default;
    DataKey& operator=(const DataKey& other) = default;
    ~DataKey();

    bool present() const { return present_; }
    // Names the key without revealing it (an HMAC under it): a sealed file
    // records which key seals it, so that nothing ever takes a file of one
    // key for one of another. Empty without a key.
    std::string id() const;
    const crypto::Key& bytes() const { return key_; }
    std::string_view raw() const { return {reinterpret_cast<const char*>(key_.data()), key_.size()}; }

private:
    crypto::Key key_{};
    bool present_ = false;
};

void forgetKeptContent();  // record_store.h

// Held beside a key: what the stores keep decrypted between opens is wiped
// when the key goes.
struct KeptContentGoesWithKey {
    KeptContentGoesWithKey() = default;
    KeptContentGoesWithKey(const KeptContentGoesWithKey&) = delete;
    KeptContentGoesWithKey& operator=(const KeptContentGoesWithKey&) = delete;
    ~KeptContentGoesWithKey() { forgetKeptContent(); }
};

// The key sealed under wrapKey (AES-256-GCM): nonce, sealed key, tag.
std::string wrapDataKey(const DataKey& key, const crypto::Key& wrapKey);
// None when wrapped is not a key sealed under wrapKey.
DataKey unwrapDataKey(std::string_view wrapped, const crypto::Key& wrapKey);

}  // namespace vorda::storage
