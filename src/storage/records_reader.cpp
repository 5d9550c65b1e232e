#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "storage/piece_progress.h"
#include "storage/store_io.h"
#include "storage/store_tuning.h"

namespace vorda::storage {

namespace {

// Large entries are decrypted a piece at a time while a second thread parses
// what is decrypted: the cells need only the front (count, flags, lengths),
// and the texts are scanned for zero bytes as they come. What the parser
// sees is not vouched for until the tag holds; it is discarded when it does
// not, and it is the same parser that takes any bytes.
class RecordsReader {
public:
    RecordsReader(char* records, std::size_t size, format::StoreContent& out)
        : records_(records), size_(size), out_(out) {}

    bool decrypt(crypto::GcmStream& stream, std::size_t pieceSize, const std::uint8_t* tag) {
        bool ok = true;
        for (std::size_t at = 0; ok && at < size_; at += pieceSize) {
            const std::size_t piece = std::min(pieceSize, size_ - at);
            ok = stream.open(records_ + at, piece, at + piece == size_);
            if (ok) progress_.publish(at + piece);
        }
        ok = ok && stream.checkTag(tag);
        if (!ok) progress_.fail();
        return ok;
    }

    void parse() {
        std::size_t have = 0;
        auto waitFor = [&](std::size_t bytes) {
            while (have < bytes) {
                const std::optional<std::size_t> ready = progress_.waitBeyond(have);
                if (!ready) return false;
                have = *ready;
            }
            return true;
        };
        if (!waitFor(std::min<std::size_t>(4, size_))) return;
        const std::optional<std::size_t> front = format::recordsFrontSize(records_, size_, out_.fields.size());
        if (!front || !waitFor(*front) || !format::indexRecords(records_, size_, out_)) return;
        // Texts are stored up to their first zero byte; our writer never stores one.
        for (std::size_t scanned = *front; scanned < size_; scanned = have) {
            if (!waitFor(scanned + 1) || std::memchr(records_ + scanned, 0, have - scanned) != nullptr) return;
        }
        parsed_ = true;
    }

    bool parsed() const { return parsed_; }

private:
    char* records_;
    std::size_t size_;
    format::StoreContent& out_;
    PieceProgress progress_;
    bool parsed_ = false;
};

}  // namespace

RecordsOpened openRecords(const crypto::Key& key, const std::array<std::uint8_t, format::kNonceSize>& nonce,
                          std::string_view associated, char* records, std::size_t size, const std::uint8_t* tag,
                          format::StoreContent& out) {
    const std::size_t pieceSize = entriesPiece();
    if (size < 2 * pieceSize) {
        if (!crypto::unseal(key, nonce, associated, records, size, tag)) return RecordsOpened::NotAuthentic;
        return format::parseRecords(records, size, out) ? RecordsOpened::Whole : RecordsOpened::Malformed;
    }
    RecordsReader reader(records, size, out);
    std::thread parser;
    try {
        parser = std::thread([&reader] { reader.parse(); });
    } catch (const std::system_error&) {
        // One thread does it all, afterwards.
    }
    crypto::GcmStream stream(key, nonce, associated);
    const bool authentic = reader.decrypt(stream, pieceSize, tag);
    if (parser.joinable())
        parser.join();
    else
        reader.parse();
    if (!authentic) {
        crypto::wipe(records, size);
        return RecordsOpened::NotAuthentic;
    }
    return reader.parsed() ? RecordsOpened::Whole : RecordsOpened::Malformed;
}

}  // namespace vorda::storage
