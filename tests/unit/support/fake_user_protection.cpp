#include "support/fake_user_protection.h"

namespace vorda::testing {

namespace {

// Not secret, only told apart: the owner, then the secret with its bytes flipped.
std::string scramble(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(c ^ 0x5A);
    return out;
}

}  // namespace

std::optional<std::string> FakeUserProtection::protect(std::string_view secret) {
    if (refuse_) return std::nullopt;
    return "protected for " + owner_ + ":" + scramble(secret);
}

std::optional<std::string> FakeUserProtection::unprotect(std::string_view blob) {
    ++unprotectCalls_;
    const std::string prefix = "protected for " + owner_ + ":";
    if (refuse_ || !blob.starts_with(prefix)) return std::nullopt;
    return scramble(blob.substr(prefix.size()));
}

}  // namespace vorda::testing
