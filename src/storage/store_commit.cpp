#include <chrono>
#include <cstring>
#include <thread>

#include "storage/backups.h"
#include "storage/store_io.h"
#include "storage/store_tuning.h"

namespace vorda::storage {

namespace {

using format::StoreContent;

// A virus scanner, an indexer or a cloud folder opens files for a moment all
// the time; a swap they block is tried again for a while.
bool replaceSoon(platform::FileSystem& fs, const std::string& from, const std::string& to) {
    const auto deadline = std::chrono::steady_clock::now() + replaceWait();
    for (;;) {
        const platform::ReplaceResult r = fs.replace(from, to);
        if (r != platform::ReplaceResult::InUse) return r == platform::ReplaceResult::Done;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The payload of a store with sealed entries: the header record in the
// clear, the key slots, the entries sealed under the data key.
bool writeSealedPayload(const Commit& c, char* body) {
    static const std::vector<StoredSlot> noSlots;
    const auto& slots = c.slots ? *c.slots : noSlots;
    const std::size_t plainSize = format::payloadSize(c.content, 1);
    format::putU32(body, static_cast<std::uint32_t>(plainSize));
    char* plain = body + 4;
    format::writePayload(c.content, plain, 1);
    char* entries = plain + plainSize;
    format::writeSlots(slots, entries);
    entries += format::slotsSize(slots);
    if (!c.dataKey || !c.dataKey->present()) {
        std::memcpy(entries, c.sealedEntries.data(), c.sealedEntries.size());
        return true;
    }
    std::array<std::uint8_t, format::kNonceSize> nonce;
    crypto::randomNonce(nonce);
    std::memcpy(entries, nonce.data(), nonce.size());
    char* records = entries + nonce.size();
    const std::size_t recordsSize = format::recordsSize(c.content, 1);
    format::writeRecords(c.content, 1, records);
    return crypto::seal(c.dataKey->bytes(), nonce, fieldBytes(plain, c.content), records, recordsSize,
                        reinterpret_cast<std::uint8_t*>(records + recordsSize));
}

std::size_t bodySizeOf(const Commit& c) {
    if (!c.sealsEntries()) return format::payloadSize(c.content);
    static const std::vector<StoredSlot> noSlots;
    const std::size_t entries = c.dataKey && c.dataKey->present()
                                    ? format::kNonceSize + format::recordsSize(c.content, 1) + format::kTagSize
                                    : c.sealedEntries.size();
    return 4 + format::payloadSize(c.content, 1) + format::slotsSize(c.slots ? *c.slots : noSlots) + entries;
}

}  // namespace

bool commitFile(const std::string& path, const Commit& c) {
    crypto::Key key;
    if (!crypto::deriveKey(c.password, c.salt, c.iterations, key)) return false;
    format::FileHeader header;
    header.isProtected = !c.password.empty();
    header.sealedEntries = c.sealsEntries();
    header.iterations = c.iterations;
    header.salt = c.salt;
    crypto::randomNonce(header.nonce);

    const std::size_t bodySize = bodySizeOf(c);
    std::string bytes = spareBuffers().takeBytes();
    bytes.resize(format::kHeaderSize + bodySize + format::kTagSize);
    format::writeHeader(header, bytes.data());
    char* body = bytes.data() + format::kHeaderSize;
    bool sealed = true;
    if (header.sealedEntries)
        sealed = writeSealedPayload(c, body);
    else
        format::writePayload(c.content, body);
    sealed = sealed && crypto::seal(key, header.nonce, std::string_view(bytes.data(), format::kHeaderSize), body,
                                    bodySize, reinterpret_cast<std::uint8_t*>(body + bodySize));
    crypto::wipe(key.data(), key.size());
    if (!sealed) {
        crypto::wipe(bytes.data(), bytes.size());
        spareBuffers().giveBytes(std::move(bytes));
        return false;
    }

    platform::FileSystem& fs = platform::fileSystem();
    const std::string temp = path + ".tmp";
    bool written = fs.writeAll(temp, bytes);
    spareBuffers().giveBytes(std::move(bytes));
    // The old file gets its second name before the swap takes its first; a
    // backup that cannot be kept costs the commit nothing.
    const std::string kept = written && c.keepBackup ? keepBackup(path) : std::string();
    written = written && replaceSoon(fs, temp, path);
    if (!written) {
        fs.remove(temp);
        if (!kept.empty()) fs.remove(kept);
        return false;
    }
    if (c.keepBackup) pruneBackups(path);
    return true;
}


}  // namespace vorda::storage
