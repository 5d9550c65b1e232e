// Store files from hostile bytes. Each input is tried these ways:
//   1. as a whole store file, opened with and without the access password,
//      and with and without a known data key;
//   2. as a plain payload, straight into the parser;
//   3. as a payload sealed under the access password, so the open path past
//      the authentication (which random bytes never pass) is reached too:
//      read as a plain payload and as one with sealed entries;
//   4. as the records of sealed entries under the known data key, behind a
//      valid header record.
// Whatever opens has every field of every record read. Open must never change
// the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/filesystem.h"
#include "storage/record_store.h"
#include "storage/store_crypto.h"
#include "datafiles/store_files.h"
#include "storage/store_format.h"
#include "storage/store_tuning.h"

namespace {

using namespace vorda;
using storage::RecordStore;

class NoLock : public platform::FileLock {};

// Just enough of a file system for one store file, in memory.
class FuzzFileSystem : public platform::FileSystem {
public:
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    bool readAll(const std::string& path, std::string& out) override {
        auto it = files.find(path);
        if (it == files.end()) return false;
        out = it->second;
        return true;
    }
    bool writeAll(const std::string& path, std::string_view bytes) override {
        files[path] = std::string(bytes);
        return true;
    }
    platform::ReplaceResult replace(const std::string& from, const std::string& to) override {
        auto it = files.find(from);
        if (it == files.end()) return platform::ReplaceResult::Failed;
        files[to] = std::move(it->second);
        files.erase(from);
        return platform::ReplaceResult::Done;
    }
    bool remove(const std::string& path) override { return files.erase(path) != 0; }
    bool setAttributes(const std::string&, std::uint32_t) override { return true; }
    std::optional<std::uint32_t> attributes(const std::string&) override { return platform::kAttrNormal; }
    std::unique_ptr<platform::FileLock> tryLock(const std::string&) override {
        return std::make_unique<NoLock>();
    }

    std::map<std::string, std::string> files;
};

const std::string kPath = "C:\\fuzz\\store.edb";
// Iteration counts above this are refused by the harness only to keep runs fast.
constexpr std::uint32_t kHarnessIterationLimit = 64;

FuzzFileSystem& fs() {
    static FuzzFileSystem* instance = [] {
        auto* f = new FuzzFileSystem;
        platform::setFileSystem(f);
        storage::setLockWait(std::chrono::milliseconds(0));
        // Entries of two pieces or more are parsed on a second thread
        // while they are decrypted; small pieces take most inputs there.
        storage::setEntriesPiece(16);
        return f;
    }();
    return *instance;
}

void readEverything(RecordStore& store) {
    const auto fields = store.fields();
    store.first();
    std::size_t total = 0;
    for (int r = 0; r < store.recordCount(); ++r) {
        for (const auto& f : fields) {
            const std::string text = store.read(f.name);
            if (text.size() > static_cast<std::size_t>(f.maxLength) || text.find('\0') != std::string::npos)
                abort();
            total += text.size();
        }
        store.skip();
    }
    if (store.skip()) abort();
    (void)total;
}

const storage::DataKey& dataKey() {
    static const auto key = storage::DataKey::fromBytes(std::string(storage::crypto::kKeySize, 'f'));
    return key;
}

void openAndRead(const std::string& bytes) {
    fs().files.clear();
    fs().files[kPath] = bytes;
    const storage::DataKey none;
    for (const auto& password :
         {std::optional<std::string>(), std::optional<std::string>(datafiles::accessPassword())}) {
        for (const storage::DataKey* key : {&none, &dataKey()}) {
            if (auto store = RecordStore::open(kPath, password, *key)) {
                readEverything(*store);
                (void)store->keySlot(storage::KeySlot::LoginPassword);
                if (!store->close()) abort();  // nothing changed, nothing to write
            }
            if (fs().files[kPath] != bytes) abort();
        }
    }
}

// Seals payload as a protected store file under the access password.
std::string sealed(const std::string& payload, bool sealedEntries) {
    static const std::array<std::uint8_t, storage::format::kSaltSize> salt{1, 2, 3};
    storage::format::FileHeader header;
    header.isProtected = true;
    header.sealedEntries = sealedEntries;
    header.iterations = 1;
    header.salt = salt;
    std::string file(storage::format::kHeaderSize + payload.size() + storage::format::kTagSize, '\0');
    storage::format::writeHeader(header, file.data());
    char* body = file.data() + storage::format::kHeaderSize;
    if (!payload.empty()) std::memcpy(body, payload.data(), payload.size());
    storage::crypto::Key key;
    if (!storage::crypto::deriveKey(datafiles::accessPassword(), salt, header.iterations, key)) abort();
    if (!storage::crypto::seal(key, header.nonce, std::string_view(file.data(), storage::format::kHeaderSize),
                               body, payload.size(), reinterpret_cast<std::uint8_t*>(body + payload.size())))
        abort();
    return file;
}

// A payload with sealed entries: a header record of two fields, no key slot,
// and records sealed under the data key.
std::string withSealedEntries(const std::string& records) {
    static char head[] = "head";
    static const std::string plain = [] {
        storage::format::StoreContent content;
        content.fields = {{"a", storage::FieldKind::Text, 100}, {"b", storage::FieldKind::Text, 4}};
        content.deleted = {0};
        content.cells = {{head, 4}, {nullptr, 0}};
        std::string out(storage::format::payloadSize(content), '\0');
        storage::format::writePayload(content, out.data());
        return out;
    }();
    // The field definitions: a count, then name length, name, kind, max length each.
    constexpr std::size_t kFieldBytes = 2 + (1 + 1 + 1 + 2) * 2;
    std::string out(4, '\0');
    storage::format::putU32(out.data(), static_cast<std::uint32_t>(plain.size()));
    out += plain;
    out.push_back('\0');  // no key slots
    const std::array<std::uint8_t, storage::format::kNonceSize> nonce{9};
    out.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    const std::size_t at = out.size();
    out += records;
    out.append(storage::format::kTagSize, '\0');
    char* body = out.data() + at;
    if (!storage::crypto::seal(dataKey().bytes(), nonce, std::string_view(plain.data(), kFieldBytes), body,
                               records.size(), reinterpret_cast<std::uint8_t*>(body + records.size())))
        abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    const auto header = storage::format::parseHeader(input);
    if (!header || header->iterations <= kHarnessIterationLimit) openAndRead(input);

    std::string copy = input;
    storage::format::StoreContent content;
    if (storage::format::parsePayload(copy.data(), copy.size(), content)) {
        // What parses must serialize back to the same bytes.
        std::string again(storage::format::payloadSize(content), '\0');
        storage::format::writePayload(content, again.data());
        if (again != input) abort();
    }

    openAndRead(sealed(input, false));
    openAndRead(sealed(input, true));
    const std::string withEntries = sealed(withSealedEntries(input), true);
    openAndRead(withEntries);

    // Sealed records open, a piece at a time, exactly when they parse whole.
    std::string records = input;
    storage::format::StoreContent recordsContent;
    recordsContent.fields = {{"a", storage::FieldKind::Text, 100}, {"b", storage::FieldKind::Text, 4}};
    const bool parses = storage::format::parseRecords(records.data(), records.size(), recordsContent);
    storage::forgetKeptContent();
    fs().files[kPath] = withEntries;
    if (parses != RecordStore::open(kPath, datafiles::accessPassword(), dataKey()).has_value()) abort();
    return 0;
}
