/*
 * Holds typed secrets in memory: HeldPassword keeps a password until it is typed again, compares
 * through sameInConstantTime and wipes its bytes in forget.
 */
#include "storage/held_secrets.h"

#include <algorithm>

#include "storage/store_crypto.h"

namespace vorda::storage {

bool sameInConstantTime(std::string_view a, std::string_view b) {
    // A length mismatch sets diff before the loop, which still runs to the longer length with zero
    // padding, so "ab" and "abc" stay unequal.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

WipedOnExit::~WipedOnExit() {
    crypto::wipe(secret_.data(), secret_.size());
}

void HeldPassword::hold(std::string_view typed) {
    // Wipes any earlier password before the new one takes its buffer.
    forget();
    typed_.assign(typed);
    held_ = true;
}

bool HeldPassword::matches(std::string_view typed) const {
    return held_ && sameInConstantTime(typed_, typed);
}

void HeldPassword::forget() {
    crypto::wipe(typed_.data(), typed_.size());
    typed_.clear();
    held_ = false;
}

}  // namespace vorda::storage
