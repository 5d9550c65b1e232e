#pragma once
// Protects a secret for the current user of this computer, as automatic
// sign-in keeps the data key: on Windows the user's data protection, which
// only this Windows account on this machine can undo. Tests install a double
// with setUserProtection().
#include <optional>
#include <string>
#include <string_view>

namespace vorda::platform {

class UserProtection {
public:
    virtual ~UserProtection() = default;
    // The protected form of secret; nothing when the system cannot protect it.
    virtual std::optional<std::string> protect(std::string_view secret) = 0;
    // The secret back; nothing when this user on this computer cannot open
    // blob (another account or machine, damage). Never asks the user.
    virtual std::optional<std::string> unprotect(std::string_view blob) = 0;
};

// The protection in use: the real one unless a test installed another.
UserProtection& userProtection();
// Installs p (not owned); nullptr restores the real one.
void setUserProtection(UserProtection* p);
// The real protection of this platform; outside Windows it protects nothing.
UserProtection& realUserProtection();

}  // namespace vorda::platform
