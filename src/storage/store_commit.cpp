#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/whole_file.h"
#include "storage/backups.h"
#include "storage/piece_progress.h"
#include "storage/store_io.h"
#include "storage/store_tuning.h"

namespace vorda::storage {

namespace {

using format::StoreContent;

// Layout 2's entries, sealed under the data key at out (nonce, records 2..N,
// tag) a piece at a time, while a second thread authenticates each sealed
// piece under the access key for the check and writes it to the file: the
// two passes and the write overlap. Small files stay on one thread.
class EntriesWriter {
public:
    EntriesWriter(const Commit& c, const crypto::Key& accessKey, char* out, std::size_t size, char* check,
                  std::uint64_t offset, platform::FileWriter& file)
        : c_(c), accessKey_(accessKey), out_(out), size_(size), check_(check), offset_(offset), file_(file) {}

    bool run(const char* plain) {
        std::array<std::uint8_t, format::kNonceSize> nonce;
        crypto::randomNonce(nonce);
        std::memcpy(out_, nonce.data(), nonce.size());
        char* records = out_ + nonce.size();
        const std::size_t recordsSize = size_ - nonce.size() - format::kTagSize;
        format::writeRecords(c_.content, 1, records);
        progress_.publish(nonce.size());
        std::thread helper;
        const std::size_t pieceSize = entriesPiece();
        if (size_ >= 2 * pieceSize) {
            try {
                helper = std::thread([this] { checkAndWrite(); });
            } catch (const std::system_error&) {
                // One thread does it all, afterwards.
            }
        }
        crypto::GcmStream seal(c_.dataKey->bytes(), nonce, fieldBytes(plain, c_.content));
        bool ok = true;
        for (std::size_t at = 0; ok && at < recordsSize; at += pieceSize) {
            const std::size_t piece = std::min(pieceSize, recordsSize - at);
            ok = seal.seal(records + at, piece, at + piece == recordsSize);
            if (ok && at + piece < recordsSize) progress_.publish(nonce.size() + at + piece);
        }
        ok = ok && seal.tag(reinterpret_cast<std::uint8_t*>(records + recordsSize));
        if (ok)
            progress_.publish(size_);
        else
            progress_.fail();
        if (helper.joinable())
            helper.join();
        else
            checkAndWrite();
        return ok && checked_;
    }

private:
    // The check (the entries' tag, a nonce and their GMAC) and the file's
    // copy of each piece as it is sealed.
    void checkAndWrite() {
        std::array<std::uint8_t, format::kNonceSize> nonce;
        crypto::randomNonce(nonce);
        crypto::GcmStream gmac(accessKey_, nonce);
        std::size_t taken = 0;
        bool ok = true;
        while (ok && taken < size_) {
            const std::optional<std::size_t> ready = progress_.waitBeyond(taken);
            if (!ready) return;
            const std::string_view piece(out_ + taken, *ready - taken);
            ok = gmac.authenticate(piece) && file_.writeAt(offset_ + taken, piece);
            taken = *ready;
        }
        if (!ok) return;
        std::memcpy(check_, out_ + size_ - format::kTagSize, format::kTagSize);
        std::memcpy(check_ + format::kTagSize, nonce.data(), nonce.size());
        checked_ = gmac.tag(reinterpret_cast<std::uint8_t*>(check_ + format::kTagSize + format::kNonceSize));
    }

    const Commit& c_;
    const crypto::Key& accessKey_;
    char* out_;
    std::size_t size_;
    char* check_;
    std::uint64_t offset_;
    platform::FileWriter& file_;
    PieceProgress progress_;
    bool checked_ = false;
};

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

// The whole file in bytes, sealed under key, and in file; tagAt: where the
// access tag lies.
bool writeFile(const Commit& c, const crypto::Key& key, format::FileHeader& header, std::string& bytes,
               std::size_t& tagAt, platform::FileWriter& file) {
    const bool apart = header.layout == format::kLayoutEntriesApart;
    const std::size_t entries = header.sealedEntries ? entriesSizeOf(c) : 0;
    const std::size_t front = header.sealedEntries
                                  ? format::sealedFrontSize(c.content, slotsOf(c))
                                  : format::payloadSize(c.content);
    const std::size_t bodySize = front + (apart ? format::kEntriesCheckSize : entries);
    if (apart && entries > UINT32_MAX) return false;
    if (apart) header.entriesSize = static_cast<std::uint32_t>(entries);
    bytes.resize(header.size() + bodySize + format::kTagSize + (apart ? entries : 0));
    tagAt = header.size() + bodySize;
    format::writeHeader(header, bytes.data());
    char* body = bytes.data() + header.size();
    bool sealed = true;
    bool written = false;  // whether the entries are in file already
    if (!header.sealedEntries) {
        format::writePayload(c.content, body);
    } else if (!apart) {
        sealed = writeEntries(c, body + format::kSealedPlainAt, format::writeSealedFront(c.content, slotsOf(c), body));
    } else {
        char* check = format::writeSealedFront(c.content, slotsOf(c), body);
        char* sealedEntries = body + bodySize + format::kTagSize;
        if (c.dataKey && c.dataKey->present()) {
            EntriesWriter writer(c, key, sealedEntries, entries, check, tagAt + format::kTagSize, file);
            sealed = writer.run(body + format::kSealedPlainAt);
            written = true;
        } else {
            sealed = writeEntries(c, body + format::kSealedPlainAt, sealedEntries) &&
                     writeEntriesCheck(key, std::string_view(sealedEntries, entries), check);
        }
    }
    sealed = sealed && crypto::seal(key, header.nonce, std::string_view(bytes.data(), header.size()), body, bodySize,
                                    reinterpret_cast<std::uint8_t*>(body + bodySize));
    if (!sealed) return false;
    const std::size_t ahead = written ? tagAt + format::kTagSize : bytes.size();
    return file.writeAt(0, std::string_view(bytes.data(), ahead));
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

    platform::FileSystem& fs = platform::fileSystem();
    std::string bytes = spareBuffers().takeBytes();
    std::string newVersion;
    FileMark newMark;
    std::string kept;
    const auto write = [&](const std::string& temp) {
        std::unique_ptr<platform::FileWriter> file = fs.createFile(temp);
        std::size_t tagAt = 0;
        const bool sealed = file && writeFile(c, key, header, bytes, tagAt, *file);
        crypto::wipe(key.data(), key.size());
        if (!sealed) {
            crypto::wipe(bytes.data(), bytes.size());
            return false;
        }
        // As a load reads it: the nonce, then the tag after the access-sealed body.
        newVersion.assign(reinterpret_cast<const char*>(header.nonce.data()), format::kNonceSize);
        newVersion.append(bytes.data() + tagAt, format::kTagSize);
        if (mark && header.layout == format::kLayoutEntriesApart) {
            newMark.front.assign(bytes.data(), tagAt + format::kTagSize);
            newMark.size = bytes.size();
            std::memcpy(newMark.tail.data(), bytes.data() + bytes.size() - format::kTagSize, format::kTagSize);
        }
        if (!file->finish()) return false;
        file.reset();
        // Set on the temp file: the swap keeps it, so no moment shows another.
        return !c.writtenAt || fs.setLastWriteTime(temp, *c.writtenAt);
    };
    // The old file gets its second name before the swap takes its first; a
    // backup that cannot be kept costs the commit nothing.
    const auto keepOld = [&] {
        if (c.keepBackup) kept = keepBackup(path);
        return true;
    };
    const bool written = platform::writeThenReplace(fs, path, write, keepOld, replaceWait());
    spareBuffers().giveBytes(std::move(bytes));
    if (!written) {
        if (!kept.empty()) fs.remove(kept);
        return false;
    }
    if (c.keepBackup) pruneBackups(path);
    if (version) *version = std::move(newVersion);
    if (mark) *mark = std::move(newMark);
    return true;
}

}  // namespace vorda::storage
