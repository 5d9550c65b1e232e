/*
 * Protects secrets with the Windows user data protection calls. protect passes the secret to
 * CryptProtectData under a fixed description and copies out the blob. unprotect reverses this and
 * zeroes the system's plaintext buffer before freeing it. Neither call may show a prompt, and any
 * failure yields nothing.
 */
#include <windows.h>
#include <wincrypt.h>

#include <cstring>

#include "platform/user_protection.h"

namespace vorda::platform {

namespace {

// Told apart from other secrets of this user that the same system protects.
const wchar_t kDescription[] = L"Vorda data key";

void wipe(void* p, std::size_t n) {
    if (p && n) SecureZeroMemory(p, n);
}

class WindowsUserProtection : public UserProtection {
public:
    std::optional<std::string> protect(std::string_view secret) override {
        DATA_BLOB in{static_cast<DWORD>(secret.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::nullopt;
        std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
        LocalFree(out.pbData);
        return blob;
    }

    std::optional<std::string> unprotect(std::string_view blob) override {
        // An empty blob is refused before the system call, so it never opens as a secret.
        if (blob.empty()) return std::nullopt;
        DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::nullopt;
        std::string secret(reinterpret_cast<const char*>(out.pbData), out.cbData);
        // The plaintext now lives in secret, and only the system's own buffer is zeroed before
        // LocalFree releases it.
        wipe(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return secret;
    }
};

}  // namespace

UserProtection& realUserProtection() {
    static WindowsUserProtection protection;
    return protection;
}

}  // namespace vorda::platform
