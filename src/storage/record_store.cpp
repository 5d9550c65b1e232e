#include "storage/record_store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>

#include "platform/filesystem.h"
#include "storage/backups.h"
#include "storage/header_records.h"
#include "storage/store_crypto.h"
#include "storage/store_files.h"
#include "storage/store_format.h"
#include "storage/store_tuning.h"
#include "text/gb18030.h"

namespace vorda::storage {

namespace {

using format::Cell;
using format::StoreContent;

std::chrono::milliseconds lockWait = kDefaultLockWait;
std::chrono::milliseconds replaceWait = kDefaultReplaceWait;
std::string runDirectoryOverride;

// Texts written while a store is open. Blocks never move, so cells may point
// into them; every text fits in one block.
class TextArena {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static_assert(kBlockSize >= static_cast<std::size_t>(format::kMaxTextLength));

    ~TextArena() {
        for (auto& b : blocks_) crypto::wipe(b.get(), kBlockSize);
    }
    char* store(std::string_view text) {
        if (blocks_.empty() || kBlockSize - used_ < text.size()) {
            blocks_.push_back(std::make_unique<char[]>(kBlockSize));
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
    std::vector<Cell> takeCells() { return take(cells_); }
    void giveCells(std::vector<Cell>&& c) { give(cells_, std::move(c), 1); }

private:
    template <typename T>
    static T take(std::vector<T>& spares) {
        if (spares.empty()) return T();
        T t = std::move(spares.back());
        spares.pop_back();
        return t;
    }
    // Byte buffers keep their size, so the next resize fills nothing; readers
    // clear them anyway.
    template <typename T>
    static void give(std::vector<T>& spares, T&& t, std::size_t keep) {
        if constexpr (!std::is_same_v<T, std::string>) t.clear();
        if (spares.size() < keep && t.capacity() > 0) spares.push_back(std::move(t));
    }
    std::vector<std::string> bytes_;
    std::vector<std::vector<Cell>> cells_;
};

// Declared before the open stores, which give their buffers back when destroyed.
SpareBuffers spares;

// Field names are a few bytes; an inline loop beats a call to memcmp.
bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace

struct RecordStore::Open {
    std::string path;
    std::string pathKey;
    std::unique_ptr<platform::FileLock> lock;
    // The file as read; after decryption its body is the plain payload that
    // the cells of unchanged texts point into.
    std::string fileBytes;
    StoreContent content;
    TextArena arena;
    std::size_t cursor = 0;  // record index; recordCount() is the end position
    std::string password;    // empty: unprotected
    std::array<std::uint8_t, format::kSaltSize> salt{};
    std::uint32_t iterations = 0;
    std::string version;     // the nonce and tag of the file as opened
    bool dirty = false;
    // Entries: sealed under dataKey at commit when it is present; else, when
    // the file had them sealed, written back as read (sealedEntries, a view
    // into fileBytes).
    DataKey dataKey;
    bool sealedOnDisk = false;
    std::string_view sealedEntries;
    std::vector<format::KeySlot> slots;
    bool slotsChanged = false;
    bool keepBackups = false;
    std::vector<std::string> sharedFields;  // of record 1, with the slots, in every backup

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
    Cell& cell(std::size_t record, std::size_t field) { return content.cells[record * fieldCount() + field]; }
};

namespace {

using Open = RecordStore::Open;

// The files this process has open, by pathKey: each at most once.
std::vector<std::string> openPaths;

// Windows paths ignore letter case and take either separator. Only single-byte
// characters are folded: a trail byte may look like a letter or '\'.
std::string pathKey(const std::string& path) {
    std::string key;
    key.reserve(path.size());
    for (std::size_t pos = 0; pos < path.size();) {
        std::size_t len = text::charLength(path, pos);
        if (len == 1) {
            char c = path[pos];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (c == '/') c = '\\';
            key.push_back(c);
        } else {
            key.append(path, pos, len);
        }
        pos += len;
    }
    return key;
}

bool openHere(const std::string& key) {
    return std::find(openPaths.begin(), openPaths.end(), key) != openPaths.end();
}

// Another process may hold the store for the length of one handler; wait a
// little before giving up.
std::unique_ptr<platform::FileLock> lockStore(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    const std::string lockPath = path + ".lock";
    for (;;) {
        if (auto lock = platform::fileSystem().tryLock(lockPath)) return lock;
        if (std::chrono::steady_clock::now() >= deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A virus scanner, an indexer or a cloud folder opens files for a moment all
// the time; a swap they block is tried again for a while.
bool replaceSoon(platform::FileSystem& fs, const std::string& from, const std::string& to) {
    const auto deadline = std::chrono::steady_clock::now() + replaceWait;
    for (;;) {
        const platform::ReplaceResult r = fs.replace(from, to);
        if (r != platform::ReplaceResult::InUse) return r == platform::ReplaceResult::Done;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// What a commit writes.
struct Commit {
    const StoreContent& content;
    const std::string& password;
    const std::array<std::uint8_t, format::kSaltSize>& salt;
    std::uint32_t iterations = 0;
    const DataKey* dataKey = nullptr;                    // seals the entries when present
    std::string_view sealedEntries;                      // else these, when not empty
    const std::vector<format::KeySlot>* slots = nullptr;  // with sealed entries only
    bool keepBackup = false;  // the replaced file goes to the backup folder

    bool sealsEntries() const { return (dataKey && dataKey->present()) || !sealedEntries.empty(); }
};

// Associated data of the sealed entries: the field definitions, so that the
// entries of one file do not open as those of the other.
std::string_view fieldBytes(const char* plain, const StoreContent& content) {
    return {plain, format::fieldsSize(content)};
}

// The payload of a store with sealed entries: the header record in the
// clear, the key slots, the entries sealed under the data key.
bool writeSealedPayload(const Commit& c, char* body) {
    static const std::vector<format::KeySlot> noSlots;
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
    static const std::vector<format::KeySlot> noSlots;
    const std::size_t entries = c.dataKey && c.dataKey->present()
                                    ? format::kNonceSize + format::recordsSize(c.content, 1) + format::kTagSize
                                    : c.sealedEntries.size();
    return 4 + format::payloadSize(c.content, 1) + format::slotsSize(c.slots ? *c.slots : noSlots) + entries;
}

// Writes content as the whole new file at path: a temp file beside it, flushed,
// then swapped in. The old file is never touched unless the swap succeeds.
bool commit(const std::string& path, const Commit& c) {
    crypto::Key key;
    if (!crypto::deriveKey(c.password, c.salt, c.iterations, key)) return false;
    format::FileHeader header;
    header.isProtected = !c.password.empty();
    header.sealedEntries = c.sealsEntries();
    header.iterations = c.iterations;
    header.salt = c.salt;
    crypto::randomNonce(header.nonce);

    const std::size_t bodySize = bodySizeOf(c);
    std::string bytes = spares.takeBytes();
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
        spares.giveBytes(std::move(bytes));
        return false;
    }

    platform::FileSystem& fs = platform::fileSystem();
    const std::string temp = path + ".tmp";
    bool written = fs.writeAll(temp, bytes);
    spares.giveBytes(std::move(bytes));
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

// Reads, authenticates and parses the file into store: nothing when it
// loaded, else why not.
std::optional<OpenFailure> load(Open& store, const std::optional<std::string>& password) {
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

}  // namespace

RecordStore::Open::Open(std::string path_, std::string key, std::unique_ptr<platform::FileLock> lock_)
    : path(std::move(path_)), pathKey(std::move(key)), lock(std::move(lock_)), fileBytes(spares.takeBytes()) {
    content.cells = spares.takeCells();
    openPaths.push_back(pathKey);
}

RecordStore::Open::~Open() {
    crypto::wipe(fileBytes.data(), fileBytes.size());
    crypto::wipe(password.data(), password.size());
    spares.giveBytes(std::move(fileBytes));
    spares.giveCells(std::move(content.cells));
    openPaths.erase(std::find(openPaths.begin(), openPaths.end(), pathKey));
}

void setLockWait(std::chrono::milliseconds wait) {
    lockWait = wait;
}

void setReplaceWait(std::chrono::milliseconds wait) {
    replaceWait = wait;
}

bool RecordStore::create(const std::string& path, const std::vector<FieldDefinition>& fields) {
    if (path.empty() || !format::validSchema(fields) || !crypto::ready()) return false;
    if (openHere(pathKey(path))) return false;
    auto lock = lockStore(path);
    if (!lock || lock->readOnly()) return false;
    StoreContent content;
    content.fields = fields;
    std::array<std::uint8_t, format::kSaltSize> salt;
    crypto::randomSalt(salt);
    return commit(path, Commit{content, std::string(), salt, static_cast<std::uint32_t>(kdfIterationsForNewFiles()),
                               nullptr, {}, nullptr, false});
}

namespace {

// The file at path, claimed for this process: nullptr when it is open here
// already or another process keeps it locked.
std::unique_ptr<Open> claim(const std::string& path) {
    std::string key = pathKey(path);
    if (openHere(key)) return nullptr;
    auto lock = lockStore(path);
    if (!lock) return nullptr;
    return std::make_unique<Open>(path, std::move(key), std::move(lock));
}

}  // namespace

RecordStore::RecordStore(std::unique_ptr<Open> open) : open_(std::move(open)) {}
RecordStore::RecordStore(RecordStore&&) noexcept = default;
RecordStore& RecordStore::operator=(RecordStore&&) noexcept = default;
RecordStore::~RecordStore() = default;

std::optional<RecordStore> RecordStore::open(const std::string& path, const std::optional<std::string>& password,
                                             const DataKey& dataKey) {
    return tryOpen(path, password, dataKey).store;
}

OpenResult RecordStore::tryOpen(const std::string& path, const std::optional<std::string>& password,
                                const DataKey& dataKey) {
    OpenResult result;
    if (path.empty()) return result;
    // Nothing can be read: the file is left alone, as one in use is.
    result.failure = OpenFailure::InUse;
    if (!crypto::ready()) return result;
    auto store = claim(path);
    if (!store) return result;
    store->dataKey = dataKey;
    if (const auto failure = load(*store, password)) {
        result.failure = *failure;
        return result;
    }
    result.store = RecordStore(std::move(store));
    return result;
}

std::optional<RecordStore> RecordStore::openNew(const std::string& path, const std::vector<FieldDefinition>& fields) {
    if (path.empty() || !format::validSchema(fields) || !crypto::ready()) return std::nullopt;
    auto store = claim(path);
    if (!store) return std::nullopt;
    store->content.fields = fields;
    crypto::randomSalt(store->salt);
    store->iterations = static_cast<std::uint32_t>(kdfIterationsForNewFiles());
    store->dirty = true;  // written at close even when nothing is added
    return RecordStore(std::move(store));
}

bool RecordStore::setPassword(const std::string& password) {
    if (!open_) return false;
    crypto::wipe(open_->password.data(), open_->password.size());
    open_->password = password;
    crypto::randomSalt(open_->salt);
    open_->iterations = static_cast<std::uint32_t>(kdfIterationsForNewFiles());
    open_->dirty = true;
    return true;
}

namespace {

std::string slotBytes(const std::vector<format::KeySlot>& slots, KeySlot slot) {
    for (const format::KeySlot& s : slots)
        if (s.kind == static_cast<std::uint8_t>(slot)) return s.bytes;
    return {};
}

}  // namespace

bool RecordStore::close() {
    if (!open_) return true;
    if (open_->dirty && open_->dataKey.present()) {
        const std::string id = open_->dataKey.id();
        if (!id.empty()) setKeySlot(KeySlot::KeyId, id);
    }
    const std::unique_ptr<Open> store = std::move(open_);
    if (!store->dirty) return true;
    // Opened in a read-only folder: the file stays as it is.
    if (store->lock->readOnly()) return false;
    const bool sealing = store->dataKey.present() && !store->sealedOnDisk;
    // What opens the entries changes: every backup is to follow, and a copy
    // of the new file goes beside them. Marked first, so that a crash before
    // the end leaves the work for the next start.
    // A backup folder that cannot be written does not stop the save.
    const bool aftercare = store->keepBackups && (store->slotsChanged || sealing);
    // A mark left by an earlier commit stays for its own unfinished work.
    const bool ownMark = aftercare && !isPending(store->path);
    if (aftercare) markPending(store->path);
    if (!commit(store->path, Commit{store->content, store->password, store->salt, store->iterations,
                                    &store->dataKey, store->sealedEntries, &store->slots, store->keepBackups})) {
        if (ownMark) clearPending(store->path);
        return false;
    }
    if (aftercare) finishAftercare(*store);
    return true;
}

void RecordStore::finishAftercare(const Open& store) {
    // The copy first: it is then the newest backup, so that a restore the
    // start offers while the rest is unfinished brings back this file.
    // Unmarked only when all of it is done; else the next start tries again.
    // Tried twice: the key must not wait in one file for the next start
    // because a scanner held the folder for a moment.
    const bool copied = !keepCopy(store.path).empty() || !keepCopy(store.path).empty();
    if (alignBackups(store) && copied) clearPending(store.path);
}

bool RecordStore::finishPendingWork() {
    if (!open_ || !open_->keepBackups || !isPending(open_->path)) return false;
    finishAftercare(*open_);
    return true;
}

bool RecordStore::alignBackups(const Open& store) {
    platform::FileSystem& fs = platform::fileSystem();
    bool done = true;
    const bool sealed = store.dataKey.present() || !store.sealedEntries.empty();
    const std::string id = store.dataKey.present() ? store.dataKey.id() : slotBytes(store.slots, KeySlot::KeyId);
    bool removed = false;
    auto backups = listBackups(store.path);
    if (!backups) return false;
    // Put aside as an earlier account's are only those of another key:
    // they are never touched, and those of this key follow like the rest.
    const std::size_t own = backups->size();
    if (sealed) {
        const std::vector<Backup> aside = putAsideBackups(store.path);
        backups->insert(backups->end(), aside.begin(), aside.end());
    }
    for (std::size_t i = 0; i < backups->size(); ++i) {
        const Backup& b = (*backups)[i];
        const bool putAside = i >= own;
        {
            auto backup = RecordStore::open(b.path, store.password);
            if (!backup) {
                // Unreadable for now, or not one of ours: tried again next time.
                done = done && putAside;
                continue;
            }
            Open* old = backup->open_.get();
            if (putAside && !old->sealedOnDisk) {
                // Not ours to remove.
            } else if (!old->sealedOnDisk) {
                // An older layout shows its entries to the access password alone.
                backup.reset();
                const bool gone = fs.remove(b.path);
                removed = removed || gone;
                done = done && gone;
            } else if (sealed) {
                // Only a backup of the same key follows; one of another key
                // belongs to another account and is never touched.
                const std::string oldId = slotBytes(old->slots, KeySlot::KeyId);
                if (oldId.empty() && store.dataKey.present()) {
                    // From before keys had names: the key tells by opening it.
                    backup.reset();
                    fs.remove(b.path + ".lock");
                    backup = RecordStore::open(b.path, store.password, store.dataKey);
                    old = backup ? backup->open_.get() : nullptr;
                } else if (oldId.empty() || oldId != id) {
                    old = nullptr;
                }
                if (old) {
                    old->slots = store.slots;
                    old->dirty = true;
                    if (old->recordCount() > 0 && store.recordCount() > 0) {
                        for (const std::string& name : store.sharedFields) {
                            const int from = store.fieldIndex(name), to = old->fieldIndex(name);
                            if (from < 0 || to < 0) continue;
                            backup->first();
                            backup->write(to, store.content.cells[static_cast<std::size_t>(from)].view());
                        }
                    }
                    done = backup->close() && done;
                }
            }
        }
        fs.remove(b.path + ".lock");
    }
    if (removed) fs.syncDirectory(backupFolder(store.path));
    return done;
}

bool RecordStore::wouldOpen(const std::string& path, const std::optional<std::string>& password) {
    if (!crypto::ready()) return false;
    Open probe(path, "", nullptr);
    return !load(probe, password).has_value();
}

bool RecordStore::entriesSealed() const {
    return open_ && open_->sealedOnDisk;
}

bool RecordStore::sealEntries(const DataKey& key) {
    if (!open_ || !key.present()) return false;
    if (open_->dataKey.present() ? open_->dataKey.raw() != key.raw() : open_->sealedOnDisk) return false;
    open_->dataKey = key;
    if (!open_->sealedOnDisk) open_->dirty = true;
    return true;
}

std::string RecordStore::keySlot(KeySlot slot) const {
    if (!open_) return {};
    for (const format::KeySlot& s : open_->slots)
        if (s.kind == static_cast<std::uint8_t>(slot)) return s.bytes;
    return {};
}

bool RecordStore::setKeySlot(KeySlot slot, std::string_view bytes) {
    if (!open_ || bytes.size() > 0xFFFF) return false;
    auto& slots = open_->slots;
    const auto kind = static_cast<std::uint8_t>(slot);
    auto it = std::find_if(slots.begin(), slots.end(), [&](const format::KeySlot& s) { return s.kind == kind; });
    if (it == slots.end()) {
        if (bytes.empty()) return true;
        if (!open_->dataKey.present() && open_->sealedEntries.empty()) return false;
        if (slots.size() >= format::kMaxKeySlots) return false;
        slots.push_back({kind, std::string(bytes)});
        open_->slotsChanged = true;
    } else if (bytes.empty()) {
        crypto::wipe(it->bytes.data(), it->bytes.size());
        slots.erase(it);
        open_->slotsChanged = true;
    } else {
        if (it->bytes == bytes) return true;
        it->bytes.assign(bytes);
        open_->slotsChanged = true;
    }
    open_->dirty = true;
    return true;
}

std::vector<FieldDefinition> RecordStore::fields() const {
    return open_ ? open_->content.fields : std::vector<FieldDefinition>();
}

std::string RecordStore::version() const {
    return open_ ? open_->version : std::string();
}

int RecordStore::recordCount() const {
    return open_ ? static_cast<int>(open_->recordCount()) : 0;
}

void RecordStore::first() {
    if (open_) open_->cursor = 0;
}

bool RecordStore::skip(int count) {
    if (!open_ || count < 1 || open_->atEnd()) return false;
    const std::size_t left = open_->recordCount() - open_->cursor;
    open_->cursor += std::min<std::size_t>(static_cast<std::size_t>(count), left);
    return true;
}

bool RecordStore::addBlank() {
    if (!open_) return false;
    // Behind record 1 only sealed entries go, which this store cannot seal.
    if (!open_->sealedEntries.empty() && open_->recordCount() >= 1) return false;
    open_->content.cells.resize(open_->content.cells.size() + open_->fieldCount());
    open_->content.deleted.push_back(0);
    open_->cursor = open_->recordCount() - 1;
    open_->dirty = true;
    return true;
}

std::string RecordStore::read(std::string_view field) const {
    return std::string(readView(field));
}

std::string_view RecordStore::readView(std::string_view field) const {
    return readView(fieldIndex(field));
}

int RecordStore::fieldIndex(std::string_view field) const {
    return open_ ? open_->fieldIndex(field) : -1;
}

std::string_view RecordStore::readView(int field) const {
    if (!open_ || open_->atEnd() || field < 0 || static_cast<std::size_t>(field) >= open_->fieldCount()) return {};
    return open_->cell(open_->cursor, static_cast<std::size_t>(field)).view();
}

std::string_view storedText(std::string_view text, std::size_t maxLength) {
    // Only the bytes before a zero byte come back from a read.
    if (text.empty()) return text;
    if (const void* zero = std::memchr(text.data(), 0, text.size()))
        text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
    return text.size() > maxLength ? text::cutToBytes(text, maxLength) : text;
}

bool RecordStore::write(std::string_view field, std::string_view value) {
    return write(fieldIndex(field), value);
}

bool RecordStore::write(int index, std::string_view value) {
    Open* store = open_.get();
    if (!store || store->atEnd() || index < 0 || static_cast<std::size_t>(index) >= store->fieldCount()) return false;
    Cell& cell = store->cell(store->cursor, static_cast<std::size_t>(index));
    // Most saves write back what is there. A stored text fits its field and
    // holds no zero byte, so an equal one needs no cutting.
    if (value.size() == cell.size && (value.empty() || std::memcmp(value.data(), cell.data, value.size()) == 0))
        return true;
    const std::string_view text = storedText(
        value, static_cast<std::size_t>(store->content.fields[static_cast<std::size_t>(index)].maxLength));
    if (text.size() != value.size() && text.size() == cell.size &&
        (text.empty() || std::memcmp(text.data(), cell.data, text.size()) == 0))
        return true;
    if (text.size() <= cell.size) {
        // The cell's bytes are its own; reuse them.
        if (text.empty()) {
            cell.data = nullptr;
        } else {
            std::memcpy(cell.data, text.data(), text.size());
        }
    } else {
        cell.data = store->arena.store(text);
    }
    cell.size = static_cast<std::uint32_t>(text.size());
    store->dirty = true;
    return true;
}

bool RecordStore::deleteCurrent() {
    if (!open_ || open_->atEnd()) return false;
    if (!open_->content.deleted[open_->cursor]) {
        open_->content.deleted[open_->cursor] = 1;
        open_->dirty = true;
    }
    return true;
}

bool RecordStore::purgeDeleted() {
    if (!open_) return false;
    StoreContent& c = open_->content;
    const std::size_t fields = open_->fieldCount();
    // The first sealed entry would move in front as the header record.
    if (!open_->sealedEntries.empty() && c.recordCount() > 0 && c.deleted[0]) return false;
    std::size_t kept = 0;
    for (std::size_t r = 0; r < c.recordCount(); ++r) {
        if (c.deleted[r]) continue;
        if (kept != r) {
            std::copy_n(c.cells.begin() + static_cast<std::ptrdiff_t>(r * fields), fields,
                        c.cells.begin() + static_cast<std::ptrdiff_t>(kept * fields));
        }
        c.deleted[kept] = 0;
        ++kept;
    }
    if (kept != c.recordCount()) {
        c.cells.resize(kept * fields);
        c.deleted.resize(kept);
        open_->dirty = true;
    }
    open_->cursor = 0;
    return true;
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

std::string runDirectory() {
    return runDirectoryOverride.empty() ? platform::programDirectory() : runDirectoryOverride;
}

void setRunDirectory(const std::string& directory) {
    // Drops trailing separators, but not a backslash that is the trail byte of a
    // double-byte character.
    std::size_t end = 0, pos = 0;
    while (pos < directory.size()) {
        const std::size_t len = text::charLength(directory, pos);
        pos += len;
        const char c = directory[pos - 1];
        if (len == 2 || (c != '\\' && c != '/')) end = pos;
    }
    if (end == 0 && !directory.empty()) end = 1;  // the root "/" or "\\" itself
    runDirectoryOverride = directory.substr(0, end);
}

void RecordStore::keepBackups(std::vector<std::string> sharedFields) {
    if (!open_) return;
    open_->keepBackups = true;
    open_->sharedFields = std::move(sharedFields);
}

std::optional<RecordStore> openStore(const std::string& fileName, const DataKey& dataKey) {
    return tryOpenStore(fileName, dataKey).store;
}

OpenResult tryOpenStore(const std::string& fileName, const DataKey& dataKey) {
    OpenResult opened = RecordStore::tryOpen(runDirectory() + "\\" + fileName, accessPassword(), dataKey);
    // The account goes with the wrapped data key: the name with its
    // auto-login marker, and the login password's verifier.
    if (opened.store) opened.store->keepBackups(fileName == kDataFile ? accountFields() : std::vector<std::string>{});
    return opened;
}

}  // namespace vorda::storage
