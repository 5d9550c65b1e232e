#pragma once
// Inside the room: what an open store holds, shared by the object, the load
// and the commit.
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/filesystem.h"
#include "storage/record_store.h"
#include "storage/store_crypto.h"
#include "storage/store_format.h"

namespace vorda::storage {

// Texts written while a store is open. Blocks never move, so cells may point
// into them; every text fits in one block.
class TextArena {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static_assert(kBlockSize >= static_cast<std::size_t>(format::kMaxTextLength));

    TextArena() = default;
    TextArena(TextArena&&) noexcept = default;
    TextArena& operator=(TextArena&& other) noexcept {
        std::swap(blocks_, other.blocks_);
        std::swap(used_, other.used_);
        return *this;
    }
    ~TextArena() {
        for (auto& b : blocks_) crypto::wipe(b.get(), kBlockSize);
    }
    std::size_t bytes() const { return blocks_.size() * kBlockSize; }
    char* store(std::string_view text) {
        if (blocks_.empty() || kBlockSize - used_ < text.size()) {
            // Every byte is written before it is read; filling blocks first costs a pass.
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        std::memcpy(at, text.data(), text.size());
        used_ += text.size();
        return at;
    }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;
};

// Multi-megabyte buffers are kept for the next store instead of being freed:
// every handler opens and closes its stores, and fresh memory costs a page
// fault per page each time. Byte buffers come back wiped or holding ciphertext.
class SpareBuffers {
public:
    std::string takeBytes() { return take(bytes_); }
    void giveBytes(std::string&& b) { give(bytes_, std::move(b), 2); }
    std::vector<format::Cell> takeCells() { return take(cells_); }
    void giveCells(std::vector<format::Cell>&& c) { give(cells_, std::move(c), 1); }

private:
    template <typename T>
    static T take(std::vector<T>& spares) {
        if (spares.empty()) return T();
        T t = std::move(spares.back());
        spares.pop_back();
        return t;
    }
    // Byte buffers keep their size, so the next resize fills nothing; readers
    // clear them anyway. Small ones, such as a string moved from, would only
    // take the place of a large one.
    template <typename T>
    static void give(std::vector<T>& spares, T&& t, std::size_t keep) {
        if constexpr (!std::is_same_v<T, std::string>) t.clear();
        if (spares.size() < keep && t.capacity() * sizeof(typename T::value_type) >= kWorthKeeping)
            spares.push_back(std::move(t));
    }
    static constexpr std::size_t kWorthKeeping = 64 * 1024;
    std::vector<std::string> bytes_;
    std::vector<std::vector<format::Cell>> cells_;
};

// Declared before the open stores, which give their buffers back when destroyed.
SpareBuffers& spareBuffers();

// Field names are a few bytes; an inline loop beats a call to memcmp.
inline bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// What tells one file of layout 2 from every other: its bytes up to the
// entries (the header, the access-sealed body and its tag, which hold a fresh
// nonce for every commit), its size and its last bytes (the entries' tag).
struct FileMark {
    std::string front;
    std::uint64_t size = 0;
    std::array<char, format::kTagSize> tail{};

    bool known() const { return !front.empty(); }
};

struct RecordStore::Open {
    std::string path;
    std::string pathKey;
    std::unique_ptr<platform::FileLock> lock;
    // The file as read; after decryption its body is the plain payload that
    // the cells of unchanged texts point into.
    std::string fileBytes;
    format::StoreContent content;
    TextArena arena;
    std::size_t cursor = 0;  // record index; recordCount() is the end position
    std::string password;    // empty: unprotected
    std::array<std::uint8_t, format::kSaltSize> salt{};
    std::uint32_t iterations = 0;
    std::string version;     // the nonce and tag of the file as opened
    FileMark mark;           // of the file as opened, in layout 2
    bool dirty = false;
    // Entries: sealed under dataKey at commit when it is present; else, when
    // the file had them sealed, written back as read (sealedEntries, a view
    // into fileBytes).
    DataKey dataKey;
    bool sealedOnDisk = false;
    std::uint16_t layout = format::kLayoutWhole;  // of the file as read
    std::string_view sealedEntries;
    std::vector<StoredSlot> slots;
    bool slotsChanged = false;
    bool keepBackups = false;
    std::vector<std::string> sharedFields;  // of record 1, with the slots, in every backup
    std::string followedFolders;            // Aftercare::followedFolders
    AftercareWork aftercare = nullptr;
    // The file as committed keeps this last write time (keepWriteTime).
    std::optional<platform::LocalTime> writtenAt;

    // Callers go through the fields in order: the field after the last one
    // found is tried first.
    mutable std::size_t lastField = 0;

    Open(std::string path, std::string key, std::unique_ptr<platform::FileLock> lock);
    ~Open();
    std::size_t fieldCount() const { return content.fields.size(); }
    std::size_t recordCount() const { return content.recordCount(); }
    bool atEnd() const { return cursor >= recordCount(); }
    int fieldIndex(std::string_view name) const {
        const auto& fields = content.fields;
        const std::size_t count = fields.size();
        std::size_t i = lastField;
        for (std::size_t step = 0; step < count; ++step) {
            if (++i == count) i = 0;
            if (sameBytes(fields[i].name, name)) {
                lastField = i;
                return static_cast<int>(i);
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (format::sameFieldName(fields[i].name, name)) return static_cast<int>(i);
        }
        return -1;
    }
    format::Cell& cell(std::size_t record, std::size_t field) { return content.cells[record * fieldCount() + field]; }
};

}  // namespace vorda::storage
