/*
 * Keeps the protection a test installed and hands it out instead of the platform's real one until
 * it is cleared.
 */
#include "platform/user_protection.h"

namespace vorda::platform {

namespace {
UserProtection* installed = nullptr;
}

UserProtection& userProtection() { return installed ? *installed : realUserProtection(); }

void setUserProtection(UserProtection* p) { installed = p; }

}  // namespace vorda::platform
