#pragma once
// The size and type of every key the store works with (AES-256, HMAC-SHA256).
#include <array>
#include <cstddef>
#include <cstdint>

namespace vorda::storage::crypto {

inline constexpr std::size_t kKeySize = 32;
using Key = std::array<std::uint8_t, kKeySize>;

}  // namespace vorda::storage::crypto
