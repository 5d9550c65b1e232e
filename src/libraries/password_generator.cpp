#include "libraries/password_generator.h"

#include <array>
#include <cstdint>

#include "libraries/library.h"
#include "storage/store_crypto.h"

namespace vorda::libraries {

namespace {

std::string alphabet() {
    std::string all;
    for (std::string_view c : kGeneratedClasses) all += c;
    return all;
}

bool hasEveryClass(std::string_view password) {
    for (std::string_view c : kGeneratedClasses)
        if (password.find_first_of(c) == std::string_view::npos) return false;
    return true;
}

}  // namespace

std::string generatePassword() {
    static const std::string all = alphabet();
    // Bytes at or above the last whole multiple of the alphabet's size are
    // drawn again, so that every character is as likely as any other; a
    // password missing a class is drawn again whole, for the same reason.
    const unsigned limit = 256 - 256 % static_cast<unsigned>(all.size());
    std::array<std::uint8_t, 64> bytes{};
    std::string password;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        password.clear();
        while (password.size() < kGeneratedLength) {
            if (!storage::crypto::randomBytes(bytes.data(), bytes.size())) return {};
            for (const std::uint8_t b : bytes)
                if (b < limit && password.size() < kGeneratedLength) password += all[b % all.size()];
        }
        if (hasEveryClass(password)) break;
    }
    bytes.fill(0);
    return password;
}

void putGeneratedPassword(const ui::Edit& box) {
    const std::string password = generatePassword();
    if (!password.empty()) box.setText(password);
}

void putGeneratedPassword(MainWindow& w) {
    for (const LibraryDescriptor* lib : {&customLibrary(), &passwordLibrary()})
        for (const auto edit : lib->edits)
            if ((w.*edit).hasFocus()) return putGeneratedPassword(w.*edit);
}

}  // namespace vorda::libraries
