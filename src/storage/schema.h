#pragma once
// What a store file holds, named once: its fields, and the kinds of key slot
// a store with sealed entries keeps beside its header record.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorda::storage {

enum class FieldKind : std::uint8_t { Text = 1 };

struct FieldDefinition {
    std::string name;  // GB18030; an identifier not starting with a digit, at most 16 bytes
    FieldKind kind = FieldKind::Text;
    int maxLength = 100;  // 1..1024 bytes
};

// What a key slot of a sealed store holds: the data key, wrapped.
enum class KeySlot : std::uint8_t {
    LoginPassword = 1,  // under the key from the login password
    WindowsUser = 2,    // protected for the Windows user, for automatic sign-in
    KeyId = 3,          // which data key seals the entries (DataKey::id), in both files
};
inline constexpr KeySlot kKeySlots[] = {KeySlot::LoginPassword, KeySlot::WindowsUser, KeySlot::KeyId};

// A key slot as a file keeps it: its kind byte (any, so that a slot of a
// later kind survives a commit) and its bytes.
struct StoredSlot {
    std::uint8_t kind = 0;
    std::string bytes;
};

// A slot's bytes; empty when there is no such slot.
inline std::string_view slotBytes(const std::vector<StoredSlot>& slots, KeySlot slot) {
    for (const StoredSlot& s : slots)
        if (s.kind == static_cast<std::uint8_t>(slot)) return s.bytes;
    return {};
}

}  // namespace vorda::storage
