#include <cstring>

#include "storage/store_io.h"
#include "storage/store_locks.h"

namespace vorda::storage {

namespace {

using Open = RecordStore::Open;

// The entries of a sealed store: opened with the store's data key when it
// has one, else kept as they are, in entries (nonce, sealed records, tag).
// check: layout 2's entries' check, which the access key vouches for; null
// in layout 1, whose access seal covers the entries. Nothing when they
// loaded, else why not.
std::optional<OpenFailure> loadEntries(Open& store, const format::SealedParts& parts, char* entries,
                                       std::size_t entriesSize, const char* check, const crypto::Key& accessKey) {
    if (entriesSize < format::kNonceSize + 4 + format::kTagSize) return OpenFailure::Damaged;
    const std::string_view sealed(entries, entriesSize);
    // Not every reader decrypts the entries, but every one finds them damaged.
    auto checked = [&] {
        std::array<std::uint8_t, format::kNonceSize> nonce;
        std::memcpy(nonce.data(), check + format::kTagSize, nonce.size());
        return crypto::authentic(accessKey, nonce, sealed,
                                 reinterpret_cast<const std::uint8_t*>(check + format::kTagSize + format::kNonceSize));
    };
    char* tag = entries + entriesSize - format::kTagSize;
    if (check && std::memcmp(check, tag, format::kTagSize) != 0) return OpenFailure::Damaged;
    if (!store.dataKey.present()) {
        if (check && !checked()) return OpenFailure::Damaged;
        store.sealedEntries = sealed;
        return std::nullopt;
    }
    std::array<std::uint8_t, format::kNonceSize> nonce;
    std::memcpy(nonce.data(), entries, nonce.size());
    char* records = entries + nonce.size();
    const std::size_t recordsSize = entriesSize - nonce.size() - format::kTagSize;
    // Entries that do not open are damaged when the key is theirs. Which key
    // seals them the file names; one from before keys had names is checked
    // first, as decryption in place leaves nothing to check afterwards.
    const std::string_view id = slotBytes(store.slots, KeySlot::KeyId);
    const bool checkFirst = check && id.empty();
    const bool intact = !checkFirst || checked();
    const RecordsOpened opened = openRecords(store.dataKey.bytes(), nonce, fieldBytes(parts.plain, store.content),
                                             records, recordsSize, reinterpret_cast<const std::uint8_t*>(tag),
                                             store.content);
    if (opened == RecordsOpened::NotAuthentic) {
        // In layout 1 the access key vouched for them.
        if (!check) return OpenFailure::WrongKey;
        if (checkFirst) return intact ? OpenFailure::WrongKey : OpenFailure::Damaged;
        return id == store.dataKey.id() ? OpenFailure::Damaged : OpenFailure::WrongKey;
    }
    if (opened == RecordsOpened::Malformed) return OpenFailure::Damaged;
    return std::nullopt;
}

// The parts of a body with sealed entries.
std::optional<OpenFailure> loadSealed(Open& store, const format::FileHeader& header, char* body,
                                      std::size_t bodySize, const crypto::Key& accessKey) {
    format::SealedParts parts;
    if (!format::splitSealedPayload(body, bodySize, header.layout, parts)) return OpenFailure::Damaged;
    if (!format::parsePayload(parts.plain, parts.plainSize, store.content)) return OpenFailure::Damaged;
    const std::size_t headerRecords = store.content.recordCount();
    if (headerRecords > 1) return OpenFailure::Damaged;
    store.slots = std::move(parts.slots);
    const bool apart = header.layout == format::kLayoutEntriesApart;
    char* entries = apart ? body + bodySize + format::kTagSize : parts.entries;
    const std::size_t entriesSize = apart ? header.entriesSize : parts.entriesSize;
    if (auto failure = loadEntries(store, parts, entries, entriesSize, apart ? parts.entries : nullptr, accessKey))
        return failure;
    // Entries without a header record in front would be taken for one.
    if (headerRecords != 1 && store.content.recordCount() != 0) return OpenFailure::Damaged;
    return std::nullopt;
}

}  // namespace

std::optional<OpenFailure> loadFile(RecordStore::Open& store, const std::optional<std::string>& password) {
    platform::FileSystem& fs = platform::fileSystem();
    if (!fs.readAll(store.path, store.fileBytes)) {
        // There but unreadable: held by another program, never taken for damage.
        if (fs.exists(store.path)) return OpenFailure::InUse;
        return store.lock && store.lock->readOnly() ? OpenFailure::ReadOnly : OpenFailure::Missing;
    }
    const std::string& bytes = store.fileBytes;
    const auto header = format::parseHeader(bytes);
    if (!header) return OpenFailure::Damaged;
    store.password = password.value_or(std::string());  // wiped with the store
    if (header->isProtected == store.password.empty()) return OpenFailure::WrongKey;

    crypto::Key key;
    if (!crypto::deriveKey(store.password, header->salt, header->iterations, key)) return OpenFailure::Damaged;
    struct Wiped {
        crypto::Key& key;
        ~Wiped() { crypto::wipe(key.data(), key.size()); }
    } wiped{key};
    const std::size_t headerSize = header->size();
    char* body = store.fileBytes.data() + headerSize;
    const std::size_t bodySize = bytes.size() - headerSize - format::kTagSize - header->entriesSize;
    if (header->layout == format::kLayoutEntriesApart) {
        store.mark.front.assign(bytes.data(), headerSize + bodySize + format::kTagSize);
        store.mark.size = bytes.size();
        std::memcpy(store.mark.tail.data(), bytes.data() + bytes.size() - format::kTagSize, format::kTagSize);
    }
    std::array<char, format::kPayloadStartSize> start{};
    const std::size_t startSize = std::min(bodySize, start.size());
    std::memcpy(start.data(), body, startSize);
    const bool authentic = crypto::unseal(key, header->nonce, std::string_view(bytes.data(), headerSize), body,
                                          bodySize, reinterpret_cast<const std::uint8_t*>(body + bodySize));
    // A wrong key decrypts to noise; a damaged file still begins as a payload.
    const bool wrongKey = !authentic && crypto::decryptUnchecked(key, header->nonce, start.data(), startSize) &&
                          format::contradictsPayloadStart(start.data(), startSize, header->sealedEntries);
    crypto::wipe(start.data(), start.size());
    if (!authentic) return wrongKey ? OpenFailure::WrongKey : OpenFailure::Damaged;
    store.sealedOnDisk = header->sealedEntries;
    store.layout = header->layout;
    if (store.sealedOnDisk) {
        if (auto failure = loadSealed(store, *header, body, bodySize, key)) return failure;
    } else if (!format::parsePayload(body, bodySize, store.content)) {
        return OpenFailure::Damaged;
    }

    store.salt = header->salt;
    store.iterations = header->iterations;
    // A fresh nonce seals every commit, and the tag holds the rest of the
    // file (in layout 2 the entries by their check).
    store.version.assign(reinterpret_cast<const char*>(header->nonce.data()), format::kNonceSize);
    store.version.append(body + bodySize, format::kTagSize);
    return std::nullopt;
}

void prepareKey(const std::string& path, const std::string& password) {
    if (password.empty()) return;
    std::string bytes;
    {
        // As an open does: on Windows a file being read cannot be replaced,
        // and a commit must not fail for a read ahead.
        auto lock = lockStore(path);
        if (!lock || !platform::fileSystem().readAll(path, bytes)) return;
    }
    const auto header = format::parseHeader(bytes);
    crypto::wipe(bytes.data(), bytes.size());
    if (!header || !header->isProtected) return;
    crypto::Key key;
    if (crypto::deriveKey(password, header->salt, header->iterations, key)) crypto::wipe(key.data(), key.size());
}

}  // namespace vorda::storage
