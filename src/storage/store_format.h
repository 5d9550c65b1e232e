#pragma once
// The layout of a store file, apart from the cipher.
//
//   offset  size  header (plain; authenticated as associated data)
//        0     8  magic "VRDSTOR\x1A"
//        8     2  layout: 1, or 2 for a store with sealed entries
//       10     1  key derivation: 1 = PBKDF2-HMAC-SHA256
//       11     1  flags: bit 0 = protected by a password, bit 1 = entries sealed
//       12     4  KDF iterations
//       16    16  salt
//       32    12  nonce
//       44     4  layout 2 only: E, the size of the sealed entries
//        h     n  body, AES-256-GCM ciphertext under the access password's key
//      h+n    16  GCM tag
//   layout 2 only:
//   h+n+16     E  the sealed entries
//
// Body (plain text after decryption), integers little-endian:
//   u16 field count F, then per field: u8 name length, name, u8 kind, u16 max length
//   u32 record count R
//   R bytes of record flags (bit 0 = marked deleted)
//   R*F u16 text lengths, record by record
//   the texts, concatenated in the same order
// Lengths sit apart from the texts so one scan of the text area shows that no
// text holds a zero byte.
//
// With entries sealed, the body is instead
//   u32 P, then P bytes: the body above holding the header record only
//   u8 key slot count, then per slot: u8 kind, u16 size, the bytes
//   layout 1: the sealed entries
//   layout 2: the entries' check: their 16-byte tag, a 12-byte nonce, and a
//             16-byte GMAC of all E bytes of them under the access password's key
// and the sealed entries are a 12-byte nonce, records 2..N sealed under the
// data key (AES-256-GCM, the field definitions' bytes as associated data),
// and the 16-byte tag, where records 2..N are the record part above: u32
// count, flags, lengths, texts.
// Everything but the entries reads with the access password alone. Layout 2
// encrypts each byte once: the entries lie outside the access password's
// seal, which vouches for them by the check (for a reader without the data
// key) and by their tag (for one with it, whose decryption checks them).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/schema.h"

namespace vorda::storage::format {

inline constexpr char kMagic[8] = {'V', 'R', 'D', 'S', 'T', 'O', 'R', '\x1A'};
// Layout 1 seals the whole body once more, entries included; stores without
// sealed entries keep it.
inline constexpr std::uint16_t kLayoutWhole = 1;
inline constexpr std::uint16_t kLayoutEntriesApart = 2;
inline constexpr std::uint8_t kKdfPbkdf2Sha256 = 1;
inline constexpr std::uint8_t kFlagProtected = 0x01;
inline constexpr std::uint8_t kFlagSealedEntries = 0x02;
inline constexpr std::size_t kMaxKeySlots = 16;
inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kHeaderSize = 44;  // layout 1
inline constexpr std::size_t kHeaderSizeApart = 48;  // layout 2
inline constexpr std::size_t kTagSize = 16;
// The entries' check in a layout 2 body: their tag, a nonce and a GMAC.
inline constexpr std::size_t kEntriesCheckSize = kTagSize + kNonceSize + kTagSize;
// A hostile header must not stall open in the KDF for minutes.
inline constexpr std::uint32_t kMaxIterations = 4'000'000;

inline constexpr std::size_t kMaxFields = 256;
inline constexpr std::size_t kMaxNameBytes = 16;
inline constexpr int kMaxTextLength = 1024;

struct FileHeader {
    std::uint16_t layout = kLayoutWhole;
    bool isProtected = false;
    bool sealedEntries = false;
    std::uint32_t iterations = 0;
    std::array<std::uint8_t, kSaltSize> salt{};
    std::array<std::uint8_t, kNonceSize> nonce{};
    std::uint32_t entriesSize = 0;  // layout 2

    std::size_t size() const { return layout == kLayoutEntriesApart ? kHeaderSizeApart : kHeaderSize; }
};

// Checks magic, layout, KDF, flags, iteration bounds and that the file is
// long enough to hold a tag and, in layout 2, its entries. Says nothing about
// the body.
std::optional<FileHeader> parseHeader(std::string_view file);
void writeHeader(const FileHeader& header, char* out);  // header.size() bytes

// A text of one field of one record, inside a buffer the store owns (the
// decrypted file or the store's own text arena). Never shared between cells, so
// a shorter text may overwrite a longer one in place.
struct Cell {
    char* data = nullptr;
    std::uint32_t size = 0;
    std::string_view view() const { return {data, size}; }
};

struct StoreContent {
    std::vector<FieldDefinition> fields;
    std::vector<std::uint8_t> deleted;  // one per record
    std::vector<Cell> cells;            // record by record, fields.size() each

    std::size_t recordCount() const { return deleted.size(); }
};

// A field name: 1..16 bytes, not starting with an ASCII digit, made of GB18030
// double-byte characters, ASCII letters, digits, '_' and other bytes from 0x80.
bool validFieldName(std::string_view name);
// Valid names, kinds and lengths, at least one and at most kMaxFields fields,
// names unique ignoring ASCII letter case.
bool validSchema(const std::vector<FieldDefinition>& fields);
// ASCII letter case folded in single-byte characters only: a trail byte
// may look like a letter but belongs to its character.
bool sameFieldName(std::string_view a, std::string_view b);

// Whether the first size bytes of a decrypted body cannot be the start of a
// payload (sealedLayout: of one with sealed entries). Bytes that end before
// the first field definition does contradict nothing.
bool contradictsPayloadStart(const char* data, std::size_t size, bool sealedLayout);
// Enough bytes for contradictsPayloadStart to judge a whole field definition.
inline constexpr std::size_t kPayloadStartSize = 32;

// Parses a decrypted payload in place; the cells point into data, which must
// outlive them. False, with out unspecified, on anything malformed.
bool parsePayload(char* data, std::size_t size, StoreContent& out);
// Appends the records of a record part (count, flags, lengths, texts) to out,
// whose fields are set. False on anything malformed.
bool parseRecords(char* data, std::size_t size, StoreContent& out);
// The same in two steps, for a reader that has the part's bytes a piece at a
// time: the bytes before the texts, known from the first four; the cells,
// from those bytes alone. What is left to check is that the texts hold no
// zero byte.
std::optional<std::size_t> recordsFrontSize(const char* data, std::size_t size, std::size_t fieldCount);
bool indexRecords(char* data, std::size_t size, StoreContent& out);

// The field definitions and records [0, recordEnd) as a payload; recordEnd
// past the end means all.
std::size_t fieldsSize(const StoreContent& content);
std::size_t payloadSize(const StoreContent& content, std::size_t recordEnd = SIZE_MAX);
// Writes exactly payloadSize(content, recordEnd) bytes.
void writePayload(const StoreContent& content, char* out, std::size_t recordEnd = SIZE_MAX);
// Records [first, recordCount) as a record part.
std::size_t recordsSize(const StoreContent& content, std::size_t first);
void writeRecords(const StoreContent& content, std::size_t first, char* out);

// A sealed-entries body cut into its parts, pointing into the body.
struct SealedParts {
    char* plain = nullptr;
    std::size_t plainSize = 0;
    std::vector<StoredSlot> slots;
    // Layout 1: nonce, sealed records, tag. Layout 2: the entries' check.
    char* entries = nullptr;
    std::size_t entriesSize = 0;
};
// A sealed-entries body: the plain payload's size (u32) and the payload (the
// field definitions and record 1) in the clear, the key slots, then the
// entries part. Written by writeSealedFront up to that part (it returns where
// the part goes), read by splitSealedPayload whole.
constexpr std::size_t kSealedPlainAt = 4;
std::size_t sealedFrontSize(const StoreContent& content, const std::vector<StoredSlot>& slots);
char* writeSealedFront(const StoreContent& content, const std::vector<StoredSlot>& slots, char* body);
bool splitSealedPayload(char* data, std::size_t size, std::uint16_t layout, SealedParts& out);
// The bytes in front of the plain payload and between it and the entries.
std::size_t slotsSize(const std::vector<StoredSlot>& slots);
void writeSlots(const std::vector<StoredSlot>& slots, char* out);
void putU32(char* p, std::uint32_t v);

}  // namespace vorda::storage::format
