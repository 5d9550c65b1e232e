#pragma once
// A file of records with named text fields, protected by an access password and
// worked through a cursor. Opening a file gives a RecordStore that owns it:
// changes are kept in memory and reach the disk only by close(), as one atomic
// replacement of the whole file. Destroying a store without close() abandons
// its changes and releases the file; without changes, it is a close. A file is open at most once in a process.
// In a read-only folder a file opens for reading only: close() then fails for
// any change and leaves the file as it is. A commit another process blocks
// for a moment (a sharing violation) is tried again for a while.
//
// Records 2..N (the entries) may be sealed once more, under a data key. A
// store opened with the data key shows every record and seals the entries at
// its commit (files of the older layout are sealed so). One opened without it
// shows record 1 only, can change that record and the key slots, and writes
// the sealed entries back as they were; it cannot add records.
//
// A store opened with the data key leaves its content decrypted in memory
// when it closes; the next open of the same, unchanged file with the same
// password and key takes it instead of reading the file again.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/aftercare.h"
#include "storage/data_key.h"
#include "storage/schema.h"

namespace vorda::storage {

// What a field of maxLength bytes keeps of a text: up to its first zero byte,
// cut without splitting a character.
std::string_view storedText(std::string_view text, std::size_t maxLength);

// Why a file did not open.
enum class OpenFailure : std::uint8_t {
    Missing,   // no file at the path
    InUse,     // open in this process already, locked by another process, or
               // there but not readable now (held without sharing)
    ReadOnly,  // no file, in a folder where none can be made
    Damaged,   // truncated, tampered with, or not a store file
    // The password or the data key does not open it. A wrong password is
    // told from damage by what the payload's first bytes decrypt to, so a
    // damaged file header may look like one too.
    WrongKey,
};

struct OpenResult;

class RecordStore {
public:
    // Writes a new, empty store file without password, replacing any file of that
    // name. The new file is not opened.
    static bool create(const std::string& path, const std::vector<FieldDefinition>& fields);
    // Opens path with the cursor on record 1. A protected store needs its
    // password; an unprotected one needs none (an empty password counts as
    // none). Nothing for a missing, unreadable, damaged or foreign file, a
    // password mismatch, a file already open in this process, or one another
    // process keeps locked.
    // A wrong data key fails like a wrong password.
    static std::optional<RecordStore> open(const std::string& path,
                                           const std::optional<std::string>& password = std::nullopt,
                                           const DataKey& dataKey = DataKey());
    // The same, telling why the file did not open.
    static OpenResult tryOpen(const std::string& path, const std::optional<std::string>& password = std::nullopt,
                              const DataKey& dataKey = DataKey());
    // A new store with this schema and no records, owned as open owns a file;
    // no password until setPassword. Nothing reaches the disk before close,
    // which writes the whole file in one step, replacing any file of that name:
    // a file built this way is never seen half made.
    static std::optional<RecordStore> openNew(const std::string& path, const std::vector<FieldDefinition>& fields);

    // Whether the file at path is a store that opens with password: read
    // without a lock, changing nothing (for backups, which nothing writes).
    static bool wouldOpen(const std::string& path, const std::optional<std::string>& password);

    RecordStore(RecordStore&&) noexcept;
    RecordStore& operator=(RecordStore&&) noexcept;
    ~RecordStore();

    // Protects the store with this password from its next commit on; an empty
    // password leaves it unprotected.
    bool setPassword(const std::string& password);
    // Commits the changes and closes. False when changes could not be written;
    // the file on disk is then as it was before the open. Either way the store
    // is closed afterwards, and every operation but close fails or reads empty.
    // A store without changes writes nothing; closing a closed store does nothing.
    // version, when given and the close succeeds on an open store, receives
    // the version of the file as it now stands, as a later open would tell it.
    bool close(std::string* version = nullptr);
    bool isOpen() const { return open_ != nullptr; }

    // Whether the file as opened had its entries sealed.
    bool entriesSealed() const;
    // Seals the entries under key from the next commit on. Fails when the
    // entries are sealed already under a key the store was not opened with.
    bool sealEntries(const DataKey& key);
    // Whether the file as opened keeps its sealed entries in an earlier layout
    // than commits write (store_format.h).
    bool olderLayout() const;
    // Commits the file in today's layout at close, even with nothing else
    // changed; false when it is in today's layout already.
    bool upgradeLayout();
    // A slot's bytes; empty when the store has no such slot.
    std::string keySlot(KeySlot slot) const;
    // Empty bytes remove the slot. Only a store whose entries are or will be
    // sealed keeps slots.
    bool setKeySlot(KeySlot slot, std::string_view bytes);
    // Each commit from now on keeps the file it replaces in the backup folder
    // (backups.h); a backup that cannot be kept does not fail the commit.
    // Backups open only as the store does: a commit that changes the key
    // slots gives every backup of the same data key the same slots and the
    // same texts of these fields of record 1, and one that seals the entries
    // removes the backups of the older layout. Backups of another key are
    // never touched. Such a commit also keeps a copy of the new file.
    // That work is handed in (backup_alignment.h: finishAftercare), since it
    // opens the backups as stores; followedFolders: see Aftercare.
    void keepBackups(AftercareWork aftercare, std::vector<std::string> sharedFields = {},
                     std::string followedFolders = {});
    // Commits keep the file's last write time as it is now, so that a backup
    // rewritten to open as its store does still tells when its content was
    // saved. False when that time cannot be read; commits then set none.
    bool keepWriteTime();
    // Finishes what a commit of this file left for its backups when a crash
    // cut it short (backups.h: the pending mark). True when there was some.
    bool finishPendingWork();

    std::vector<FieldDefinition> fields() const;
    // Tells the commits of the file apart: two opens give the same text only
    // when the file was not committed in between. Empty for a store made by
    // openNew.
    std::string version() const;
    int recordCount() const;
    void first();
    // Forward by count (at least 1), stopping at the end position; false and no
    // move from the end position, on an empty store or for count < 1.
    bool skip(int count = 1);
    bool addBlank();
    // Field names match ignoring ASCII letter case. Texts end at their first zero
    // byte; a text longer than the field holds is cut without splitting a
    // character.
    std::string read(std::string_view field) const;
    // The same text without a copy: valid until the store next changes or closes.
    std::string_view readView(std::string_view field) const;
    bool write(std::string_view field, std::string_view text);
    // For loops over many records: a field's index (-1 when the store has no
    // such field) stands for its name in the calls below.
    int fieldIndex(std::string_view field) const;
    std::string_view readView(int field) const;
    bool write(int field, std::string_view text);
    bool deleteCurrent();
    bool purgeDeleted();

    struct Open;

private:
    explicit RecordStore(std::unique_ptr<Open> open);
    std::unique_ptr<Open> open_;
};

struct OpenResult {
    std::optional<RecordStore> store;
    OpenFailure failure = OpenFailure::Missing;  // when there is no store
};

// Wipes what closed stores keep of their files for the next open (at
// sign-out: the key that opened them goes too).
void forgetKeptContent();

// What closed stores keep belongs to one process. Where a test plays a second
// program in this one, or reads the disk as anyone else would, it gives that
// a space of its own, so nothing one keeps reaches the other.
class KeptContentSpace {
public:
    KeptContentSpace();
    ~KeptContentSpace();  // wipes what it keeps; not in use by then
    KeptContentSpace(const KeptContentSpace&) = delete;
    KeptContentSpace& operator=(const KeptContentSpace&) = delete;
    struct Files;

private:
    friend class UsingKeptContentSpace;
    std::unique_ptr<Files> files_;
};
// Opens and closes use space while this lives; then the one before again.
class UsingKeptContentSpace {
public:
    explicit UsingKeptContentSpace(KeptContentSpace& space);
    ~UsingKeptContentSpace();
    UsingKeptContentSpace(const UsingKeptContentSpace&) = delete;
    UsingKeptContentSpace& operator=(const UsingKeptContentSpace&) = delete;

private:
    KeptContentSpace::Files* before_;
};

// Makes the key that opening path with this password needs, so that the open
// finds it made. Only reads the file; may run on a thread of its own.
void prepareKey(const std::string& path, const std::string& password);

}  // namespace vorda::storage
