#include <cstring>

#include "storage/store_io.h"
#include "storage/store_locks.h"

namespace vorda::storage {

namespace {

using Open = RecordStore::Open;

// The parts of a payload with sealed entries; the entries are opened with the
// store's data key when it has one, and kept as they are otherwise. Nothing
// when they loaded, else why not.
std::optional<OpenFailure> loadSealed(Open& store, char* body, std::size_t bodySize) {
    format::SealedParts parts;
    if (!format::splitSealedPayload(body, bodySize, parts)) return OpenFailure::Damaged;
    if (!format::parsePayload(parts.plain, parts.plainSize, store.content)) return OpenFailure::Damaged;
    const std::size_t headerRecords = store.content.recordCount();
    if (headerRecords > 1) return OpenFailure::Damaged;
    store.slots = std::move(parts.slots);
    if (!store.dataKey.present()) {
        store.sealedEntries = std::string_view(parts.entries, parts.entriesSize);
        return std::nullopt;
    }
    std::array<std::uint8_t, format::kNonceSize> nonce;
    std::memcpy(nonce.data(), parts.entries, nonce.size());
    char* records = parts.entries + nonce.size();
    const std::size_t recordsSize = parts.entriesSize - nonce.size() - format::kTagSize;
    // The file is authentic by now: entries that do not open are sealed
    // under another key.
    if (!crypto::unseal(store.dataKey.bytes(), nonce, fieldBytes(parts.plain, store.content), records, recordsSize,
                        reinterpret_cast<const std::uint8_t*>(records + recordsSize)))
        return OpenFailure::WrongKey;
    if (!format::parseRecords(records, recordsSize, store.content)) return OpenFailure::Damaged;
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
    char* body = store.fileBytes.data() + format::kHeaderSize;
    const std::size_t bodySize = bytes.size() - format::kHeaderSize - format::kTagSize;
    std::array<char, format::kPayloadStartSize> start{};
    const std::size_t startSize = std::min(bodySize, start.size());
    std::memcpy(start.data(), body, startSize);
    const bool authentic =
        crypto::unseal(key, header->nonce, std::string_view(bytes.data(), format::kHeaderSize), body,
                       bodySize, reinterpret_cast<const std::uint8_t*>(body + bodySize));
    // A wrong key decrypts to noise; a damaged file still begins as a payload.
    const bool wrongKey = !authentic && crypto::decryptUnchecked(key, header->nonce, start.data(), startSize) &&
                          format::contradictsPayloadStart(start.data(), startSize, header->sealedEntries);
    crypto::wipe(start.data(), start.size());
    crypto::wipe(key.data(), key.size());
    if (!authentic) return wrongKey ? OpenFailure::WrongKey : OpenFailure::Damaged;
    store.sealedOnDisk = header->sealedEntries;
    if (store.sealedOnDisk) {
        if (auto failure = loadSealed(store, body, bodySize)) return failure;
    } else if (!format::parsePayload(body, bodySize, store.content)) {
        return OpenFailure::Damaged;
    }

    store.salt = header->salt;
    store.iterations = header->iterations;
    // A fresh nonce seals every commit, and the tag holds the whole file.
    store.version.assign(bytes.data() + format::kHeaderSize - format::kNonceSize, format::kNonceSize);
    store.version.append(bytes.data() + bytes.size() - format::kTagSize, format::kTagSize);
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
