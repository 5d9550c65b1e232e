/*
 * Makes, names, wraps and unwraps the random key that seals store entries. generate and fromBytes
 * set present_ only when they succeed, and id and wrapDataKey give empty results without a key.
 * wrapDataKey lays out nonce, sealed key and tag in one fixed-size string, and unwrapDataKey
 * splits it the same way, so the two must agree on that layout.
 */
#include "storage/data_key.h"

#include <cstring>

#include "storage/store_crypto.h"

namespace vorda::storage {

namespace {

// Tells a wrapped data key apart from anything else sealed under the same key.
constexpr std::string_view kWrapLabel = "vorda data key";
// This is exactly the size wrapDataKey writes, and unwrapDataKey refuses any other length, so a
// truncated or padded string yields no key.
constexpr std::size_t kWrappedSize = format::kNonceSize + crypto::kKeySize + format::kTagSize;

}  // namespace

DataKey DataKey::generate() {
    DataKey k;
    k.present_ = crypto::randomKey(k.key_);
    return k;
}

DataKey DataKey::fromBytes(std::string_view raw) {
    DataKey k;
    if (raw.size() != k.key_.size()) return k;
    std::memcpy(k.key_.data(), raw.data(), raw.size());
    k.present_ = true;
    return k;
}

std::string DataKey::id() const {
    if (!present_) return {};
    constexpr std::string_view kIdLabel = "vorda key id";
    constexpr std::size_t kIdSize = 16;
    crypto::Key mac;
    // The id is the first 16 bytes of an HMAC-SHA256 made under the key itself, and a failed HMAC
    // gives an empty id, the same as having no key.
    if (!crypto::hmacSha256(key_, kIdLabel, mac.data())) return {};
    return std::string(reinterpret_cast<const char*>(mac.data()), kIdSize);
}

DataKey::~DataKey() {
    crypto::wipe(key_.data(), key_.size());
}

std::string wrapDataKey(const DataKey& key, const crypto::Key& wrapKey) {
    if (!key.present()) return {};
    std::array<std::uint8_t, format::kNonceSize> nonce;
    crypto::randomNonce(nonce);
    std::string out(kWrappedSize, '\0');
    std::memcpy(out.data(), nonce.data(), nonce.size());
    char* body = out.data() + nonce.size();
    std::memcpy(body, key.bytes().data(), crypto::kKeySize);
    if (!crypto::seal(wrapKey, nonce, kWrapLabel, body, crypto::kKeySize,
                      reinterpret_cast<std::uint8_t*>(body + crypto::kKeySize))) {
        // The buffer already holds the plain key by now, so it is wiped before the empty result is
        // returned.
        crypto::wipe(out.data(), out.size());
        return {};
    }
    return out;
}

DataKey unwrapDataKey(std::string_view wrapped, const crypto::Key& wrapKey) {
    if (wrapped.size() != kWrappedSize) return {};
    std::array<std::uint8_t, format::kNonceSize> nonce;
    std::memcpy(nonce.data(), wrapped.data(), nonce.size());
    crypto::Key plain;
    std::memcpy(plain.data(), wrapped.data() + nonce.size(), plain.size());
    const auto* tag = reinterpret_cast<const std::uint8_t*>(wrapped.data() + nonce.size() + plain.size());
    DataKey k;
    if (crypto::unseal(wrapKey, nonce, kWrapLabel, reinterpret_cast<char*>(plain.data()), plain.size(), tag))
        k = DataKey::fromBytes(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
    // The local copy is wiped whether or not unseal succeeded, because k holds its own copy made
    // by fromBytes.
    crypto::wipe(plain.data(), plain.size());
    return k;
}

}  // namespace vorda::storage
