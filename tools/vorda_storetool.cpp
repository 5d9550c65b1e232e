// Writes and checks a known pair of store files, so a file written by one build
// (native or Windows) can be checked by the other; also writes fuzz seeds.
//
//   vorda_storetool write <dir> [--cheap-kdf]   data.edb and dataex.edb in <dir> (made when missing),
//                                               as the program leaves them after a sign-in
//   vorda_storetool check <dir>                 exit 0 when both hold what write wrote
//   vorda_storetool seeds <dir>                 seed inputs for fuzz_store_reader
//   vorda_storetool big <dir> <entries>         an account "bench" / "bench" (no automatic
//                                               sign-in) and <entries> entries in each library
//   vorda_storetool legacy <dir>                what write writes, in the layout of before the
//                                               data key: entries under the access password only,
//                                               the password in "名2" as typed
//   vorda_storetool dump <dir>                  every text of both files that the access password
//                                               alone opens, as anyone with the files and the
//                                               program could read them: one line per record and
//                                               field, "file<TAB>record<TAB>field<TAB>text" (UTF-8)
//
// Exit codes: 0 success, 1 check or write failed, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "signin/account.h"
#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "storage/store_format.h"
#include "storage/store_tuning.h"
#include "text/gb18030.h"

namespace {

using namespace vorda;
using datafiles::fieldName;
using storage::RecordStore;

using Row = std::vector<std::string>;

// Header record of data.edb, then entries. The tool writes each row as given;
// the stored form is what the check expects.
const char* const kPassword = "pass word";

Row dataHeader() {
    return {"*1*" + GB("用户甲"), kPassword, GB("网站"), GB("邮箱"), "", "PIN", GB("备注栏")};
}

std::vector<Row> dataEntries() {
    return {
        {GB("银行"), "bank.example", "alice", GB("密码一二三"), "", GB("无")},
        {"tab\there", "", "", "", "", ""},
        // 99 ASCII bytes and a double-byte character: cut before the character.
        {std::string(99, 'a') + GB("中"), std::string(150, 'b'), "", "", "", ""},
    };
}

std::vector<Row> dataExEntries() {
    return {{GB("项目"), "https://example.org/", "bob", "s3cr3t!", GB("备注：中文")}};
}

Row stored(Row row) {
    for (auto& cell : row) cell = std::string(text::cutToBytes(cell, datafiles::kStoreFieldLength));
    return row;
}

bool appendRows(RecordStore& store, const std::vector<Row>& rows) {
    bool ok = true;
    for (const Row& row : rows) {
        ok = store.addBlank() && ok;
        for (std::size_t i = 0; i < row.size(); ++i) ok = store.write(fieldName(int(i) + 1), row[i]) && ok;
    }
    return ok;
}

// Both files in the layout of before the data key.
bool writeLegacy(bool cheapKdf) {
    if (cheapKdf) {
        storage::setKdfIterationsForNewFiles(16);
        storage::setLoginIterations(16);
        storage::setLoginArgon2Cost({8, 1, 1});
    }
    const std::string dir = datafiles::runDirectory();
    for (const char* name : {datafiles::kDataFile, datafiles::kDataExFile})
        platform::fileSystem().remove(dir + "\\" + name);
    bool ok = datafiles::createDataStore() && datafiles::createDataExStoreWithHeader();
    auto data = ok ? datafiles::openStore(datafiles::kDataFile, storage::DataKey()) : std::nullopt;
    ok = data && appendRows(*data, {dataHeader()}) && appendRows(*data, dataEntries());
    // One record marked deleted stays in the file until purged.
    ok = ok && appendRows(*data, {{"deleted"}}) && data->deleteCurrent() && data->close();
    auto dataEx = ok ? datafiles::openStore(datafiles::kDataExFile, storage::DataKey()) : std::nullopt;
    return dataEx && appendRows(*dataEx, dataExEntries()) && dataEx->close();
}

// The program's own sign-in seals the files under a new data key.
int write(bool cheapKdf) {
    const Row header = dataHeader();
    const bool ok = writeLegacy(cheapKdf) &&
                    signin::signIn(datafiles::userNameOf(header[0]), kPassword, true).result ==
                        signin::AccountResult::SignedIn;
    if (!ok) std::fprintf(stderr, "write failed\n");
    return ok ? 0 : 1;
}

int legacy() {
    const bool ok = writeLegacy(true);
    if (!ok) std::fprintf(stderr, "write failed\n");
    return ok ? 0 : 1;
}

// The data key as a sign-in with the password finds it.
storage::DataKey dataKey() {
    auto store = datafiles::openStore(datafiles::kDataFile, storage::DataKey());
    if (!store || !store->entriesSealed()) return {};
    const datafiles::LoginMatch match = datafiles::checkLogin(datafiles::readDataHeader(*store).passwordCheck, kPassword);
    return match.hasWrapKey ? storage::unwrapDataKey(store->keySlot(storage::KeySlot::LoginPassword), match.wrapKey)
                            : storage::DataKey();
}

bool expectRows(const char* file, std::vector<Row> want, int fieldCount, const storage::DataKey& key) {
    auto store = datafiles::openStore(file, key);
    if (!store) {
        std::fprintf(stderr, "%s: cannot open\n", file);
        return false;
    }
    bool ok = store->recordCount() == static_cast<int>(want.size());
    for (std::size_t r = 0; ok && r < want.size(); ++r) {
        want[r].resize(static_cast<std::size_t>(fieldCount));
        for (int f = 0; f < fieldCount; ++f) {
            std::string got = store->read(fieldName(f + 1));
            // The password is kept as a verifier of it.
            if (r == 0 && f == 1 && std::string(file) == datafiles::kDataFile && datafiles::isLoginVerifier(got) &&
                datafiles::matchesLogin(got, kPassword))
                got = kPassword;
            if (got != want[r][static_cast<std::size_t>(f)]) {
                std::fprintf(stderr, "%s: record %zu field %d: got \"%s\"\n", file, r + 1, f + 1,
                             text::utf8FromGb(got).c_str());
                ok = false;
            }
        }
        store->skip();
    }
    if (store->recordCount() != static_cast<int>(want.size()))
        std::fprintf(stderr, "%s: %d records\n", file, store->recordCount());
    return ok;
}

int check() {
    std::vector<Row> data = {stored(dataHeader())};
    for (const Row& row : dataEntries()) data.push_back(stored(row));
    data.push_back({"deleted"});
    std::vector<Row> dataEx = {{GB("密码库2"), "1"}};
    for (const Row& row : dataExEntries()) dataEx.push_back(stored(row));
    const storage::DataKey key = dataKey();
    bool ok = key.present();
    if (!ok) std::fprintf(stderr, "data.edb: no data key for the password\n");
    ok = ok && expectRows(datafiles::kDataFile, data, datafiles::kDataFieldCount, key) &&
         expectRows(datafiles::kDataExFile, dataEx, datafiles::kDataExFieldCount, key);
    // The deleted mark came across too: purging drops exactly that record.
    if (auto store = ok ? datafiles::openStore(datafiles::kDataFile, key) : std::nullopt) {
        // Never closed: the file stays as it is.
        store->purgeDeleted();
        if (store->recordCount() != static_cast<int>(data.size()) - 1) {
            std::fprintf(stderr, "data.edb: deleted mark lost\n");
            ok = false;
        }
    }
    std::fprintf(stderr, ok ? "check passed\n" : "check failed\n");
    return ok ? 0 : 1;
}

bool writeBytes(const std::string& path, const std::string& bytes) {
    return platform::fileSystem().writeAll(path, bytes);
}

std::string payloadOf(std::vector<storage::FieldDefinition> fields, std::vector<Row> rows,
                      std::vector<std::uint8_t> deleted) {
    storage::format::StoreContent content;
    content.fields = std::move(fields);
    content.deleted = std::move(deleted);
    for (Row& row : rows) {
        row.resize(content.fields.size());
        for (std::string& cell : row)
            content.cells.push_back({cell.data(), static_cast<std::uint32_t>(cell.size())});
    }
    std::string out(storage::format::payloadSize(content), '\0');
    storage::format::writePayload(content, out.data());
    return out;
}

int seeds() {
    storage::setKdfIterationsForNewFiles(16);
    const std::string dir = datafiles::runDirectory();
    const auto two = std::vector<storage::FieldDefinition>{{"a", storage::FieldKind::Text, 100},
                                                           {GB("名1"), storage::FieldKind::Text, 4}};
    bool ok = writeBytes(dir + "\\payload-empty.bin", payloadOf(two, {}, {})) &&
              writeBytes(dir + "\\payload-records.bin",
                         payloadOf(two, {{"x", GB("中文")}, {"", "yz"}, {"deleted", ""}}, {0, 0, 1}));
    // Store files, cheap to open: one unprotected, one under the access password.
    ok = RecordStore::create(dir + "\\store-empty.edb", two) && ok;
    const std::string full = dir + "\\store-records.edb";
    auto store = RecordStore::openNew(full, datafiles::dataExSchema());
    ok = ok && store && store->setPassword(datafiles::accessPassword()) &&
         appendRows(*store, {{GB("密码库2"), "1"}}) && appendRows(*store, dataExEntries()) && store->close();
    // Entries sealed under the fuzz target's data key, a key slot beside them.
    const std::string sealedPath = dir + "\\store-sealed.edb";
    const auto fuzzKey = storage::DataKey::fromBytes(std::string(storage::crypto::kKeySize, 'f'));
    auto sealedStore = RecordStore::openNew(sealedPath, datafiles::dataExSchema());
    ok = ok && sealedStore && sealedStore->setPassword(datafiles::accessPassword()) &&
         appendRows(*sealedStore, {{GB("密码库2"), "1"}}) && appendRows(*sealedStore, dataExEntries()) &&
         sealedStore->sealEntries(fuzzKey) && sealedStore->setKeySlot(storage::KeySlot::LoginPassword, "slot") &&
         sealedStore->close();
    platform::fileSystem().remove(sealedPath + ".lock");
    platform::fileSystem().remove(dir + "\\store-empty.edb.lock");
    platform::fileSystem().remove(full + ".lock");
    if (!ok) std::fprintf(stderr, "seeds failed\n");
    return ok ? 0 : 1;
}

// About 20 bytes a cell, the names partly Chinese, as a full library might be.
std::string bigCell(int entry, int column) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%07d-c%d-%08d", entry, column, entry * 7 + column);
    return column == 0 ? GB("项目") + buf : std::string(buf);
}

int big(int entries) {
    const std::string dir = datafiles::runDirectory();
    for (const char* name : {datafiles::kDataFile, datafiles::kDataExFile})
        platform::fileSystem().remove(dir + "\\" + name);
    bool ok = datafiles::createDataStore() && datafiles::createDataExStoreWithHeader();
    auto fill = [&](const char* file, int fields, const Row* header) {
        auto store = ok ? datafiles::openStore(file, storage::DataKey()) : std::nullopt;
        if (!store) return false;
        bool done = !header || appendRows(*store, {*header});
        for (int e = 0; done && e < entries; ++e) {
            done = store->addBlank();
            for (int k = 0; k < fields; ++k) done = store->write(fieldName(k + 1), bigCell(e, k)) && done;
        }
        return done && store->close();
    };
    const Row header = {"bench", "bench", GB("网站"), GB("账号"), GB("密码"), GB("邮箱"), GB("备注")};
    ok = fill(datafiles::kDataFile, 6, &header) && fill(datafiles::kDataExFile, 5, nullptr);
    // Sealed as a first sign-in seals them, so that the program's own sign-ins
    // find the layout they always find.
    ok = ok && signin::signIn("bench", "bench", false).result == signin::AccountResult::SignedIn;
    if (!ok) std::fprintf(stderr, "big failed\n");
    return ok ? 0 : 1;
}

int dump() {
    bool ok = true;
    for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile}) {
        auto store = datafiles::openStore(file, storage::DataKey());
        if (!store) {
            std::fprintf(stderr, "%s: cannot open\n", file);
            ok = false;
            continue;
        }
        const auto fields = store->fields();
        for (int r = 1; r <= store->recordCount(); ++r, store->skip()) {
            for (const auto& f : fields)
                std::printf("%s\t%d\t%s\t%s\n", file, r, text::utf8FromGb(f.name).c_str(),
                            text::utf8FromGb(store->read(f.name)).c_str());
        }
    }
    return ok ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: vorda_storetool write <dir> [--cheap-kdf] | legacy <dir> | check <dir> | seeds <dir> | "
                 "big <dir> <entries> | dump <dir>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
#ifdef _WIN32
    const std::string dir = argv[2];  // already in the ANSI code page (936)
#else
    const std::string dir = text::gbFromUtf8(argv[2]);
#endif
    datafiles::setRunDirectory(dir);
    if (command == "write" || command == "legacy" || command == "seeds" || command == "big") {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(text::utf16FromGb(dir)), ec);
    }
    const bool cheap = argc > 3 && std::string(argv[3]) == "--cheap-kdf";
    if (command == "write" && (argc == 3 || (argc == 4 && cheap))) return write(cheap);
    if (command == "legacy" && argc == 3) return legacy();
    if (command == "check" && argc == 3) return check();
    if (command == "seeds" && argc == 3) return seeds();
    if (command == "big" && argc == 4) return big(std::atoi(argv[3]));
    if (command == "dump" && argc == 3) return dump();
    return usage();
}
