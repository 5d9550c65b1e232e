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

// The sealed entries, written at out: nonce, records 2..N sealed under the
// data key, tag; or, without the key, the sealed entries as read.
bool writeEntries(const Commit& c, const char* plain, char* out) {
    if (!c.dataKey || !c.dataKey->present()) {
        std::memcpy(out, c.sealedEntries.data(), c.sealedEntries.size());
        return true;
    }
    std::array<std::uint8_t, format::kNonceSize> nonce;
    crypto::randomNonce(nonce);
    std::memcpy(out, nonce.data(), nonce.size());
    char* records = out + nonce.size();
    const std::size_t recordsSize = format::recordsSize(c.content, 1);
    format::writeRecords(c.content, 1, records);
    return crypto::seal(c.dataKey->bytes(), nonce, fieldBytes(plain, c.content), records, recordsSize,
                        reinterpret_cast<std::uint8_t*>(records + recordsSize));
}

std::size_t entriesSizeOf(const Commit& c) {
    return c.dataKey && c.dataKey->present()
               ? format::kNonceSize + format::recordsSize(c.content, 1) + format::kTagSize
               : c.sealedEntries.size();
}

const std::vector<StoredSlot>& slotsOf(const Commit& c) {
    static const std::vector<StoredSlot> noSlots;
    return c.slots ? *c.slots : noSlots;
}

// The body of a store with sealed entries up to its last part: the header
// record in the clear and the key slots. Where the last part goes.
char* writeSealedFront(const Commit& c, char* body) {
    const std::size_t plainSize = format::payloadSize(c.content, 1);
    format::putU32(body, static_cast<std::uint32_t>(plainSize));
    format::writePayload(c.content, body + 4, 1);
    char* slots = body + 4 + plainSize;
    format::writeSlots(slotsOf(c), slots);
    return slots + format::slotsSize(slotsOf(c));
}

// The entries' check at out: their tag, and a GMAC of them under the access
// password's key, so that a reader without the data key finds damage too.
bool writeEntriesCheck(const crypto::Key& accessKey, std::string_view entries, char* out) {
    std::memcpy(out, entries.data() + entries.size() - format::kTagSize, format::kTagSize);
    std::array<std::uint8_t, format::kNonceSize> nonce;
    crypto::randomNonce(nonce);
    std::memcpy(out + format::kTagSize, nonce.data(), nonce.size());
    return crypto::authenticate(accessKey, nonce, entries,
                                reinterpret_cast<std::uint8_t*>(out + format::kTagSize + format::kNonceSize));
}

// The whole file in bytes, sealed under key; tagAt: where the access tag lies.
bool writeFile(const Commit& c, const crypto::Key& key, format::FileHeader& header, std::string& bytes,
               std::size_t& tagAt) {
    const bool apart = header.layout == format::kLayoutEntriesApart;
    const std::size_t entries = header.sealedEntries ? entriesSizeOf(c) : 0;
    const std::size_t front = header.sealedEntries
                                  ? 4 + format::payloadSize(c.content, 1) + format::slotsSize(slotsOf(c))
                                  : format::payloadSize(c.content);
    const std::size_t bodySize = front + (apart ? format::kEntriesCheckSize : entries);
    if (apart && entries > UINT32_MAX) return false;
    if (apart) header.entriesSize = static_cast<std::uint32_t>(entries);
    bytes.resize(header.size() + bodySize + format::kTagSize + (apart ? entries : 0));
    tagAt = header.size() + bodySize;
    format::writeHeader(header, bytes.data());
    char* body = bytes.data() + header.size();
    bool sealed = true;
    if (!header.sealedEntries) {
        format::writePayload(c.content, body);
    } else if (!apart) {
        sealed = writeEntries(c, body + 4, writeSealedFront(c, body));
    } else {
        char* check = writeSealedFront(c, body);
        char* sealedEntries = body + bodySize + format::kTagSize;
        sealed = writeEntries(c, body + 4, sealedEntries) &&
                 writeEntriesCheck(key, std::string_view(sealedEntries, entries), check);
    }
    return sealed && crypto::seal(key, header.nonce, std::string_view(bytes.data(), header.size()), body, bodySize,
                                  reinterpret_cast<std::uint8_t*>(body + bodySize));
}

}  // namespace

bool commitFile(const std::string& path, const Commit& c, std::string* version, FileMark* mark) {
    crypto::Key key;
    if (!crypto::deriveKey(c.password, c.salt, c.iterations, key)) return false;
    format::FileHeader header;
    header.isProtected = !c.password.empty();
    header.sealedEntries = c.sealsEntries();
    header.layout = header.sealedEntries ? layoutForCommits() : format::kLayoutWhole;
    header.iterations = c.iterations;
    header.salt = c.salt;
    crypto::randomNonce(header.nonce);

    std::string bytes = spareBuffers().takeBytes();
    std::size_t tagAt = 0;
    const bool sealed = writeFile(c, key, header, bytes, tagAt);
    crypto::wipe(key.data(), key.size());
    if (!sealed) {
        crypto::wipe(bytes.data(), bytes.size());
        spareBuffers().giveBytes(std::move(bytes));
        return false;
    }

    // As a load reads it: the nonce, then the tag after the access-sealed body.
    std::string newVersion(reinterpret_cast<const char*>(header.nonce.data()), format::kNonceSize);
    newVersion.append(bytes.data() + tagAt, format::kTagSize);
    FileMark newMark;
    if (mark && header.layout == format::kLayoutEntriesApart) {
        newMark.front.assign(bytes.data(), tagAt + format::kTagSize);
        newMark.size = bytes.size();
        std::memcpy(newMark.tail.data(), bytes.data() + bytes.size() - format::kTagSize, format::kTagSize);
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
    if (version) *version = std::move(newVersion);
    if (mark) *mark = std::move(newMark);
    return true;
}

}  // namespace vorda::storage
