/*
 * Implements RecordStore on top of one Open per file, claimed for this process by path key and
 * file lock. An open first tries the content kept from the last close of that file and otherwise
 * loads and decrypts it; cells then point into the decrypted fileBytes or into the arena for texts
 * written since. Every change sets dirty. close() commits dirty content through commitFile,
 * marking backup work as pending first when it is due, then hands the content to keepContent. Open
 * objects take their large buffers from one shared pool and give them back, wiped, when they go.
 */
#include "storage/record_store.h"

#include <algorithm>
#include <cstring>

#include "storage/backups.h"
#include "storage/kept_content.h"
#include "storage/open_store.h"
#include "storage/store_io.h"
#include "storage/store_locks.h"
#include "storage/store_tuning.h"
#include "text/gb18030.h"

namespace vorda::storage {

namespace {

using Open = RecordStore::Open;
using format::Cell;
using format::StoreContent;

}  // namespace

// One pool for the whole process, since a function-local static is made once; it keeps at most two
// byte buffers and one cell vector.
SpareBuffers& spareBuffers() {
    // Never destroyed: kept content gives its buffers back when a window
    // closes, which may be after the statics at exit.
    static auto* spares = new SpareBuffers();
    return *spares;
}

// Starts with recycled buffers, so a later read can often reuse their capacity; noteOpen here and
// noteClosed in the destructor bracket the object's life under pathKey.
RecordStore::Open::Open(std::string path_, std::string key, std::unique_ptr<platform::FileLock> lock_)
    : path(std::move(path_)), pathKey(std::move(key)), lock(std::move(lock_)), fileBytes(spareBuffers().takeBytes()) {
    content.cells = spareBuffers().takeCells();
    noteOpen(pathKey);
}

// The file bytes and the password are wiped before the buffer goes back to the pool, so the next
// store never receives another file's plaintext.
RecordStore::Open::~Open() {
    crypto::wipe(fileBytes.data(), fileBytes.size());
    crypto::wipe(password.data(), password.size());
    spareBuffers().giveBytes(std::move(fileBytes));
    spareBuffers().giveCells(std::move(content.cells));
    noteClosed(pathKey);
}

// Writes an empty content with no password, a fresh salt and today's iteration count, without data
// key, slots or backups. It refuses a file open in this process or one only readable; the lock is
// held until the commit returns.
bool RecordStore::create(const std::string& path, const std::vector<FieldDefinition>& fields) {
    if (path.empty() || !format::validSchema(fields) || !crypto::ready()) return false;
    if (openHere(pathKey(path))) return false;
    auto lock = lockStore(path);
    if (!lock || lock->readOnly()) return false;
    StoreContent content;
    content.fields = fields;
    std::array<std::uint8_t, format::kSaltSize> salt;
    crypto::randomSalt(salt);
    return commitFile(path, Commit{content, std::string(), salt, static_cast<std::uint32_t>(kdfIterationsForNewFiles()),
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
// A dirty store is dropped without being kept: its content no longer matches the file on disk, so
// it must not serve the next open.
RecordStore::~RecordStore() {
    // Without changes, dropping a store is closing it.
    if (open_ && !open_->dirty) keepContent(*open_);
}

std::optional<RecordStore> RecordStore::open(const std::string& path, const std::optional<std::string>& password,
                                             const DataKey& dataKey) {
    return tryOpen(path, password, dataKey).store;
}

// failure stays Missing only for an empty path; from here on every early return reports InUse. The
// data key is set before takeKeptContent because kept content is matched against it. When loadFile
// fails, the claimed Open is destroyed on return, which releases the lock.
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
    if (takeKeptContent(*store, password)) {
        result.store = RecordStore(std::move(store));
        return result;
    }
    if (const auto failure = loadFile(*store, password)) {
        result.failure = *failure;
        return result;
    }
    result.store = RecordStore(std::move(store));
    return result;
}

// Takes a fresh salt and today's iteration count, just as create does, so the first commit can
// seal with a password set later.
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

// The old password's bytes are wiped before the new one replaces them. A new salt and iteration
// count come with every call, even when the password is the same.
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

// What the backups follow: the store as committed.
Aftercare aftercareOf(const Open& store) {
    Aftercare care;
    care.path = store.path;
    care.password = store.password;
    care.dataKey = store.dataKey;
    care.sealed = store.dataKey.present() || !store.sealedEntries.empty();
    care.keyId = store.dataKey.present() ? store.dataKey.id() : std::string(slotBytes(store.slots, KeySlot::KeyId));
    care.slots = store.slots;
    care.followedFolders = store.followedFolders;
    if (store.recordCount() > 0) {
        for (const std::string& name : store.sharedFields) {
            const int field = store.fieldIndex(name);
            if (field >= 0) care.sharedTexts.emplace_back(name, store.content.cells[static_cast<std::size_t>(field)].view());
        }
    }
    return care;
}

}  // namespace

// The key id goes into its slot before open_ is moved out, because setKeySlot works on open_. From
// the move on, store is destroyed at every return, so the object is closed whether the commit
// succeeds or fails.
bool RecordStore::close(std::string* version) {
    if (!open_) return true;
    if (open_->dirty && open_->dataKey.present()) {
        const std::string id = open_->dataKey.id();
        if (!id.empty()) setKeySlot(KeySlot::KeyId, id);
    }
    const std::unique_ptr<Open> store = std::move(open_);
    if (!store->dirty) {
        if (version) *version = store->version;
        keepContent(*store);
        return true;
    }
    // Opened in a read-only folder: the file stays as it is.
    if (store->lock->readOnly()) return false;
    // A data key on a file whose entries were not sealed on disk means that this commit seals them
    // for the first time.
    const bool sealing = store->dataKey.present() && !store->sealedOnDisk;
    // What opens the entries changes: every backup is to follow, and a copy
    // of the new file goes beside them. Marked first, so that a crash before
    // the end leaves the work for the next start.
    // A backup folder that cannot be written does not stop the save.
    const bool aftercare = store->keepBackups && store->aftercare && (store->slotsChanged || sealing);
    // The mark names this commit's key; one left by an earlier commit is put
    // back should this one fail.
    const bool hadMark = aftercare && isPending(store->path);
    const std::string earlierMark = hadMark ? pendingKey(store->path) : std::string();
    if (aftercare)
        markPending(store->path, store->dataKey.present() ? store->dataKey.id()
                                                           : std::string(slotBytes(store->slots, KeySlot::KeyId)));
    // Example: a mark for key A was pending and this commit fails, so the mark is set back to A.
    // With no earlier mark, the mark made here is cleared, and the next start finds no work.
    if (!commitFile(store->path,
                    Commit{store->content, store->password, store->salt, store->iterations, &store->dataKey,
                           store->sealedEntries, &store->slots, store->keepBackups,
                           store->writtenAt ? &*store->writtenAt : nullptr},
                    &store->version, &store->mark)) {
        if (hadMark) markPending(store->path, earlierMark);
        else if (aftercare) clearPending(store->path);
        return false;
    }
    if (version) *version = store->version;
    if (aftercare) store->aftercare(aftercareOf(*store));
    keepContent(*store);
    return true;
}

// Runs the handed-in work only for a store that keeps backups and finds its file marked pending,
// and only when the marked key is empty or is this store's own.
bool RecordStore::finishPendingWork() {
    if (!open_ || !open_->keepBackups || !open_->aftercare || !isPending(open_->path)) return false;
    const Aftercare care = aftercareOf(*open_);
    // Work marked for another key waits for a file of that key to be back.
    if (const std::string marked = pendingKey(open_->path); !marked.empty() && marked != care.keyId) return false;
    open_->aftercare(care);
    return true;
}

// The probe holds no lock and an empty path key; it is destroyed before returning, so whatever
// loadFile read is wiped.
bool RecordStore::wouldOpen(const std::string& path, const std::optional<std::string>& password) {
    if (!crypto::ready()) return false;
    Open probe(path, "", nullptr);
    return !loadFile(probe, password).has_value();
}

bool RecordStore::entriesSealed() const {
    return open_ && open_->sealedOnDisk;
}

bool RecordStore::olderLayout() const {
    return open_ && open_->sealedOnDisk && open_->layout < layoutForCommits();
}

bool RecordStore::upgradeLayout() {
    if (!olderLayout()) return false;
    open_->dirty = true;
    return true;
}

// With a data key already present, only that same key is accepted. Without one, a file sealed on
// disk is refused, since it is sealed under a key this store was not given. Nothing is rewritten
// when the entries are already sealed.
bool RecordStore::sealEntries(const DataKey& key) {
    if (!open_ || !key.present()) return false;
    if (open_->dataKey.present() ? open_->dataKey.raw() != key.raw() : open_->sealedOnDisk) return false;
    open_->dataKey = key;
    if (!open_->sealedOnDisk) open_->dirty = true;
    return true;
}

std::string RecordStore::keySlot(KeySlot slot) const {
    return open_ ? std::string(slotBytes(open_->slots, slot)) : std::string();
}

// The length must fit in 16 bits. A new slot is added only when entries are sealed or will be, and
// only up to kMaxKeySlots. An empty value removes the slot and wipes its bytes; an unchanged value
// leaves the store clean.
bool RecordStore::setKeySlot(KeySlot slot, std::string_view bytes) {
    if (!open_ || bytes.size() > 0xFFFF) return false;
    auto& slots = open_->slots;
    const auto kind = static_cast<std::uint8_t>(slot);
    auto it = std::find_if(slots.begin(), slots.end(), [&](const StoredSlot& s) { return s.kind == kind; });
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

// Example: 5 records with the cursor on index 3; skip(10) finds 2 left and moves the cursor to 5,
// the end position, and returns true.
bool RecordStore::skip(int count) {
    if (!open_ || count < 1 || open_->atEnd()) return false;
    const std::size_t left = open_->recordCount() - open_->cursor;
    open_->cursor += std::min<std::size_t>(static_cast<std::size_t>(count), left);
    return true;
}

// The new record takes fieldCount more cells at the end of the flat cell array, and the cursor
// moves onto it.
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

// Example: "ab\0cd" with maxLength 10 gives "ab". A text longer than maxLength is cut by
// text::cutToBytes so that no character is split.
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

// Two early returns leave the store clean: the value equals the cell as given, or it equals the
// cell once cut. A text no longer than the cell overwrites the cell's own bytes, which lie in
// fileBytes or the arena. Example: the cell holds "hello" and "hi" is written, so its first 2
// bytes are replaced and its size becomes 2. A longer text is copied into the arena.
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

// Keeps the surviving records in their order by copying each one down over deleted ones. Example:
// deleted flags 0,1,0 move record 3's cells into slot 2 and leave 2 records. The cursor goes back
// to the first record even when nothing was deleted.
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

// Reads the time now, when this is called; a later change to the file on disk is not picked up.
bool RecordStore::keepWriteTime() {
    if (!open_) return false;
    open_->writtenAt = platform::fileSystem().lastWriteTime(open_->path);
    return open_->writtenAt.has_value();
}

// Only sets what close and finishPendingWork check; nothing runs until one of them does.
void RecordStore::keepBackups(AftercareWork aftercare, std::vector<std::string> sharedFields,
                              std::string followedFolders) {
    if (!open_) return;
    open_->keepBackups = true;
    open_->aftercare = aftercare;
    open_->sharedFields = std::move(sharedFields);
    open_->followedFolders = std::move(followedFolders);
}

}  // namespace vorda::storage
