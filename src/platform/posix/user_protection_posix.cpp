#include "platform/user_protection.h"

namespace vorda::platform {

namespace {

// The native build runs tests only; they install a double.
class NoProtection : public UserProtection {
public:
    std::optional<std::string> protect(std::string_view) override { return std::nullopt; }
    std::optional<std::string> unprotect(std::string_view) override { return std::nullopt; }
};

}  // namespace

UserProtection& realUserProtection() {
    static NoProtection none;
    return none;
}

}  // namespace vorda::platform
