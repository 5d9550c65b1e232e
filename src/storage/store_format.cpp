/*
 * Reads and writes the store file's byte layout: the fixed header, the payload of field
 * definitions and records, and the sealed-entries body with its key slots. All integers are
 * little-endian, and every parse reads through Reader, which refuses any read past its buffer.
 * Parsing works in place, so cells point into the caller's buffer, which must outlive the
 * StoreContent. Each writer has a matching size function (payloadSize/writePayload,
 * recordsSize/writeRecords, slotsSize/writeSlots). The caller sizes the buffer first, then writes
 * exactly that many bytes.
 */
#include "storage/store_format.h"

#include <algorithm>
#include <cstring>

#include "text/gb18030.h"

namespace vorda::storage::format {

namespace {

// Low byte first: 0x1234 becomes the bytes 34 12.
void putU16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

std::uint16_t getU16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}

std::uint32_t getU32(const char* p) {
    std::uint32_t v = 0;
    // Assembles from the highest-addressed byte down, so the bytes 01 00 00 00 give 1.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

bool isAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
unsigned char lowerAscii(unsigned char c) {
    // Adds 32 to 'A'..'Z' only, e.g. 'G' (71) becomes 'g' (103); bytes from 0x80 pass unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Reads forward through a buffer; every read checks the bytes left first.
class Reader {
public:
    Reader(char* data, std::size_t size) : p_(data), left_(size) {}
    std::size_t left() const { return left_; }
    bool u8(std::uint8_t& v) {
        if (left_ < 1) return false;
        v = static_cast<std::uint8_t>(*p_);
        advance(1);
        return true;
    }
    bool u16(std::uint16_t& v) {
        if (left_ < 2) return false;
        v = getU16(p_);
        advance(2);
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (left_ < 4) return false;
        v = getU32(p_);
        advance(4);
        return true;
    }
    // Returns the next n bytes and skips them, or nullptr without moving when fewer remain; n = 0
    // returns the current position, not null.
    char* take(std::size_t n) {
        if (left_ < n) return nullptr;
        char* at = p_;
        advance(n);
        return at;
    }

private:
    // Every caller has checked left_ first, so left_ never wraps below zero.
    void advance(std::size_t n) {
        p_ += n;
        left_ -= n;
    }
    char* p_;
    std::size_t left_;
};

}  // namespace

void putU32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::optional<FileHeader> parseHeader(std::string_view file) {
    // Even layout 1 needs its 44-byte header plus a tag; the larger layout 2 minimum is checked
    // once the layout is known.
    if (file.size() < kHeaderSize + kTagSize) return std::nullopt;
    const char* p = file.data();
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0) return std::nullopt;
    const std::uint16_t layout = getU16(p + 8);
    if (layout != kLayoutWhole && layout != kLayoutEntriesApart) return std::nullopt;
    if (static_cast<std::uint8_t>(p[10]) != kKdfPbkdf2Sha256) return std::nullopt;
    const auto flags = static_cast<std::uint8_t>(p[11]);
    // Any flag bit besides the two known ones rejects the file.
    if ((flags & ~(kFlagProtected | kFlagSealedEntries)) != 0) return std::nullopt;
    FileHeader h;
    h.layout = layout;
    h.isProtected = (flags & kFlagProtected) != 0;
    h.sealedEntries = (flags & kFlagSealedEntries) != 0;
    h.iterations = getU32(p + 12);
    // Zero or more than kMaxIterations rejects the header before any key derivation could run.
    if (h.iterations == 0 || h.iterations > kMaxIterations) return std::nullopt;
    std::memcpy(h.salt.data(), p + 16, kSaltSize);
    std::memcpy(h.nonce.data(), p + 32, kNonceSize);
    if (layout == kLayoutEntriesApart) {
        // Layout 2 requires the sealed-entries flag and room for its 48-byte header.
        if (!h.sealedEntries || file.size() < kHeaderSizeApart + kTagSize) return std::nullopt;
        h.entriesSize = getU32(p + 44);
        // E must hold at least a nonce, the u32 record count and a tag (12 + 4 + 16 = 32 bytes)
        // and fit after the header and body tag. The subtraction cannot wrap, because the size was
        // checked just above.
        if (h.entriesSize < kNonceSize + 4 + kTagSize ||
            file.size() - kHeaderSizeApart - kTagSize < h.entriesSize)
            return std::nullopt;
    }
    return h;
}

// Writes h.size() bytes. The flags byte is rebuilt from the two bools, the KDF byte is always
// PBKDF2, and entriesSize is written only in layout 2.
void writeHeader(const FileHeader& h, char* out) {
    std::memcpy(out, kMagic, sizeof kMagic);
    putU16(out + 8, h.layout);
    out[10] = static_cast<char>(kKdfPbkdf2Sha256);
    out[11] = static_cast<char>((h.isProtected ? kFlagProtected : 0) | (h.sealedEntries ? kFlagSealedEntries : 0));
    putU32(out + 12, h.iterations);
    std::memcpy(out + 16, h.salt.data(), kSaltSize);
    std::memcpy(out + 32, h.nonce.data(), kNonceSize);
    if (h.layout == kLayoutEntriesApart) putU32(out + 44, h.entriesSize);
}

bool validFieldName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    if (isAsciiDigit(static_cast<unsigned char>(name[0]))) return false;
    for (std::size_t pos = 0; pos < name.size();) {
        // A multi-byte character is skipped whole; only single bytes must be '_', an ASCII letter
        // or digit, or a byte from 0x80.
        const std::size_t len = text::charLength(name, pos);
        const auto c = static_cast<unsigned char>(name[pos]);
        // A double-byte character is taken whole: its trail byte may be '@' or '['.
        if (len == 1 && !(c >= 0x80 || c == '_' || isAsciiDigit(c) || isAsciiLetter(c))) return false;
        pos += len;
    }
    return true;
}

bool sameFieldName(std::string_view a, std::string_view b) {
    // Equal byte lengths are required, so "Ab" and "aB" match, but a double-byte character is
    // compared exactly and its trail byte is never case-folded.
    if (a.size() != b.size()) return false;
    std::size_t pos = 0;
    while (pos < a.size()) {
        std::size_t len = text::charLength(a, pos);
        if (len > 1) {
            if (a.compare(pos, len, b, pos, len) != 0) return false;
        } else if (lowerAscii(static_cast<unsigned char>(a[pos])) !=
                   lowerAscii(static_cast<unsigned char>(b[pos]))) {
            return false;
        }
        pos += len;
    }
    return true;
}

bool validSchema(const std::vector<FieldDefinition>& fields) {
    if (fields.empty() || fields.size() > kMaxFields) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDefinition& f = fields[i];
        if (!validFieldName(f.name)) return false;
        if (f.kind != FieldKind::Text) return false;
        if (f.maxLength < 1 || f.maxLength > kMaxTextLength) return false;
        // Each name is compared with every earlier one, at most 256 * 255 / 2 comparisons.
        for (std::size_t j = 0; j < i; ++j) {
            if (sameFieldName(fields[j].name, f.name)) return false;
        }
    }
    return true;
}

bool contradictsPayloadStart(const char* data, std::size_t size, bool sealedLayout) {
    std::array<char, kPayloadStartSize> copy{};
    // Only the first kPayloadStartSize bytes are judged; a longer size is cut down to them.
    size = std::min(size, copy.size());
    std::copy_n(data, size, copy.begin());
    Reader r(copy.data(), size);
    std::uint32_t plainSize = 0;
    std::uint16_t fieldCount = 0, maxLength = 0;
    std::uint8_t nameLength = 0, kind = 0;
    // Running out of bytes returns false, while an out-of-range value returns true: a field count
    // of 0 or 300 contradicts, but a one-byte input does not. In the sealed layout the u32 P comes
    // first, and any value of it is accepted.
    if (sealedLayout && !r.u32(plainSize)) return false;
    if (!r.u16(fieldCount)) return false;
    if (fieldCount == 0 || fieldCount > kMaxFields) return true;
    if (!r.u8(nameLength)) return false;
    if (nameLength == 0 || nameLength > kMaxNameBytes) return true;
    const char* name = r.take(nameLength);
    if (!name || !r.u8(kind) || !r.u16(maxLength)) return false;
    // Only field definitions, nothing secret, sit in the copy.
    return !validFieldName(std::string_view(name, nameLength)) || kind != static_cast<std::uint8_t>(FieldKind::Text) ||
           maxLength < 1 || maxLength > kMaxTextLength;
}

bool parsePayload(char* data, std::size_t size, StoreContent& out) {
    // Cleared, not replaced: a caller may hand in vectors with room to spare.
    out.fields.clear();
    out.deleted.clear();
    out.cells.clear();
    Reader r(data, size);
    std::uint16_t fieldCount = 0;
    if (!r.u16(fieldCount) || fieldCount == 0 || fieldCount > kMaxFields) return false;
    out.fields.reserve(fieldCount);
    for (std::uint16_t i = 0; i < fieldCount; ++i) {
        std::uint8_t nameLength = 0, kind = 0;
        std::uint16_t maxLength = 0;
        // A zero name length passes here and is rejected later by validSchema through
        // validFieldName.
        if (!r.u8(nameLength) || nameLength > kMaxNameBytes) return false;
        const char* name = r.take(nameLength);
        if (!name || !r.u8(kind) || !r.u16(maxLength)) return false;
        FieldDefinition f;
        f.name.assign(name, nameLength);
        // The kind byte is cast without a check; validSchema rejects anything but Text.
        f.kind = static_cast<FieldKind>(kind);
        f.maxLength = maxLength;
        out.fields.push_back(std::move(f));
    }
    if (!validSchema(out.fields)) return false;
    // used is the byte count the definitions took; the rest must be exactly one record part.
    const std::size_t used = size - r.left();
    return parseRecords(data + used, size - used, out);
}

std::optional<std::size_t> recordsFrontSize(const char* data, std::size_t size, std::size_t fieldCount) {
    if (size < 4 || fieldCount == 0) return std::nullopt;
    const std::uint32_t recordCount = getU32(data);
    // Flags and lengths must fit in what is left before anything is allocated.
    const std::size_t perRecord = 1 + 2 * fieldCount;
    // Compares by division so R * perRecord cannot overflow. With 3 fields, perRecord is 7, and 74
    // bytes allow at most (74 - 4) / 7 = 10 records.
    if (recordCount > (size - 4) / perRecord) return std::nullopt;
    return 4 + static_cast<std::size_t>(recordCount) * perRecord;
}

bool indexRecords(char* data, std::size_t size, StoreContent& out) {
    const std::size_t fieldCount = out.fields.size();
    const auto front = recordsFrontSize(data, size, fieldCount);
    if (!front) return false;
    const std::uint32_t recordCount = getU32(data);
    const std::size_t cellCount = static_cast<std::size_t>(recordCount) * fieldCount;
    const char* flags = data + 4;
    const char* lengths = flags + recordCount;
    // New records are appended after any already in out, so deleted and cells grow rather than
    // being replaced.
    const std::size_t firstRecord = out.deleted.size();
    out.deleted.resize(firstRecord + recordCount);
    for (std::size_t i = 0; i < recordCount; ++i) {
        const auto f = static_cast<std::uint8_t>(flags[i]);
        // Flag bytes above 1 make the part malformed.
        if (f > 1) return false;
        out.deleted[firstRecord + i] = f;
    }

    char* texts = data + *front;
    const std::size_t textBytes = size - *front;
    out.cells.reserve(out.cells.size() + cellCount);
    // A fixed array of kMaxFields entries, so out.fields must hold no more than that.
    std::uint16_t maxLengths[kMaxFields];
    for (std::size_t f = 0; f < fieldCount; ++f)
        maxLengths[f] = static_cast<std::uint16_t>(out.fields[f].maxLength);
    std::size_t offset = 0;
    const char* length = lengths;
    for (std::size_t r = 0; r < recordCount; ++r) {
        for (std::size_t f = 0; f < fieldCount; ++f, length += 2) {
            const std::uint16_t len = getU16(length);
            // Written as len > textBytes - offset, which cannot wrap because offset never exceeds
            // textBytes.
            if (len > maxLengths[f] || len > textBytes - offset) return false;
            // An empty text gets a null data pointer.
            out.cells.push_back(Cell{len ? texts + offset : nullptr, len});
            offset += len;
        }
    }
    // The lengths must account for every text byte; leftover bytes make the part malformed.
    return offset == textBytes;
}

bool parseRecords(char* data, std::size_t size, StoreContent& out) {
    if (!indexRecords(data, size, out)) return false;
    // Texts are stored up to their first zero byte; our writer never stores one.
    const std::size_t front = *recordsFrontSize(data, size, out.fields.size());
    return std::memchr(data + front, 0, size - front) == nullptr;
}

std::size_t fieldsSize(const StoreContent& c) {
    // Per field: a length byte, the name, a kind byte and a u16 maximum. Two 3-byte names give 2 +
    // 2 * (1 + 3 + 1 + 2) = 16.
    std::size_t n = 2;
    for (const FieldDefinition& f : c.fields) n += 1 + f.name.size() + 1 + 2;
    return n;
}

namespace {

std::size_t recordsSize(const StoreContent& c, std::size_t first, std::size_t end) {
    const std::size_t fields = c.fields.size();
    // Records [1, 3) with 2 fields take 4 + 2 * 5 = 14 bytes plus the text sizes of their 4 cells.
    std::size_t n = 4 + (end - first) * (1 + 2 * fields);
    for (std::size_t i = first * fields; i < end * fields; ++i) n += c.cells[i].size;
    return n;
}

void writeRecords(const StoreContent& c, std::size_t first, std::size_t end, char* p) {
    const std::size_t fields = c.fields.size();
    putU32(p, static_cast<std::uint32_t>(end - first));
    p += 4;
    // Count, flags copied straight from deleted, all lengths, then all texts: the order
    // indexRecords reads. The copy is skipped for an empty range.
    if (end > first) std::memcpy(p, c.deleted.data() + first, end - first);
    p += end - first;
    const Cell* cells = c.cells.data();
    for (std::size_t i = first * fields; i < end * fields; ++i) {
        putU16(p, static_cast<std::uint16_t>(cells[i].size));
        p += 2;
    }
    for (std::size_t i = first * fields; i < end * fields; ++i) {
        if (cells[i].size) std::memcpy(p, cells[i].data, cells[i].size);
        p += cells[i].size;
    }
}

}  // namespace

std::size_t payloadSize(const StoreContent& c, std::size_t recordEnd) {
    // recordEnd is clamped to the record count, so SIZE_MAX means all records and 1 means the
    // definitions plus the first record.
    return fieldsSize(c) + recordsSize(c, 0, std::min(recordEnd, c.recordCount()));
}

std::size_t recordsSize(const StoreContent& c, std::size_t first) {
    // Clamping first makes a start past the end give an empty part: 4 bytes holding a zero count.
    return recordsSize(c, std::min(first, c.recordCount()), c.recordCount());
}

void writeRecords(const StoreContent& c, std::size_t first, char* out) {
    writeRecords(c, std::min(first, c.recordCount()), c.recordCount(), out);
}

void writePayload(const StoreContent& c, char* out, std::size_t recordEnd) {
    char* p = out;
    putU16(p, static_cast<std::uint16_t>(c.fields.size()));
    p += 2;
    for (const FieldDefinition& f : c.fields) {
        *p++ = static_cast<char>(f.name.size());
        std::memcpy(p, f.name.data(), f.name.size());
        p += f.name.size();
        *p++ = static_cast<char>(f.kind);
        putU16(p, static_cast<std::uint16_t>(f.maxLength));
        p += 2;
    }
    writeRecords(c, 0, std::min(recordEnd, c.recordCount()), p);
}

std::size_t sealedFrontSize(const StoreContent& c, const std::vector<StoredSlot>& slots) {
    // Counts the u32 P, the payload holding record 1 only, and the slots; the entries part is not
    // included.
    return kSealedPlainAt + payloadSize(c, 1) + slotsSize(slots);
}

char* writeSealedFront(const StoreContent& c, const std::vector<StoredSlot>& slots, char* body) {
    const std::size_t plainSize = payloadSize(c, 1);
    // P precedes the payload so that splitSealedPayload can find where the slots begin.
    putU32(body, static_cast<std::uint32_t>(plainSize));
    writePayload(c, body + kSealedPlainAt, 1);
    char* slotsAt = body + kSealedPlainAt + plainSize;
    writeSlots(slots, slotsAt);
    // Points just past the slots, where the caller places the entries part.
    return slotsAt + slotsSize(slots);
}

bool splitSealedPayload(char* data, std::size_t size, std::uint16_t layout, SealedParts& out) {
    Reader r(data, size);
    std::uint32_t plainSize = 0;
    if (!r.u32(plainSize)) return false;
    // take fails when P exceeds what the body holds.
    out.plain = r.take(plainSize);
    out.plainSize = plainSize;
    std::uint8_t slotCount = 0;
    if (!out.plain || !r.u8(slotCount) || slotCount > kMaxKeySlots) return false;
    out.slots.clear();
    for (std::uint8_t i = 0; i < slotCount; ++i) {
        StoredSlot slot;
        std::uint16_t length = 0;
        if (!r.u8(slot.kind) || !r.u16(length)) return false;
        const char* bytes = r.take(length);
        if (!bytes) return false;
        for (const StoredSlot& s : out.slots)
            if (s.kind == slot.kind) return false;
        slot.bytes.assign(bytes, length);
        out.slots.push_back(std::move(slot));
    }
    // Layout 2 must end with exactly the 44-byte check; layout 1 needs at least a nonce, a record
    // count and a tag (32 bytes).
    if (layout == kLayoutEntriesApart ? r.left() != kEntriesCheckSize : r.left() < kNonceSize + 4 + kTagSize)
        return false;
    out.entriesSize = r.left();
    out.entries = r.take(out.entriesSize);
    return true;
}

std::size_t slotsSize(const std::vector<StoredSlot>& slots) {
    std::size_t n = 1;
    // One count byte, then per slot a kind byte, a u16 size and the bytes: two 32-byte slots take
    // 1 + 2 * 35 = 71.
    for (const StoredSlot& s : slots) n += 3 + s.bytes.size();
    return n;
}

void writeSlots(const std::vector<StoredSlot>& slots, char* p) {
    *p++ = static_cast<char>(slots.size());
    for (const StoredSlot& s : slots) {
        *p++ = static_cast<char>(s.kind);
        putU16(p, static_cast<std::uint16_t>(s.bytes.size()));
        p += 2;
        if (!s.bytes.empty()) std::memcpy(p, s.bytes.data(), s.bytes.size());
        p += s.bytes.size();
    }
}

}  // namespace vorda::storage::format
