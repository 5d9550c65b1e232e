// The record store on the real file system against the floor of its own I/O.
//
//   BM_StoreRead/N/F   open, read every field of every record, close; F = 1
//                      with nothing kept from the last open, as at a sign-in
//   BM_StoreRewrite/N/B  open, rewrite every field of every record, close (commit);
//                      B = 1 keeps the replaced file as a backup, as the program does;
//                      the three steps' times beside it
//   BM_FloorRead/N     read a file as large as that store file
//   BM_FloorReadDecrypt/N  read the store file and take every byte of it once
//                      through AES-256-GCM: the floor of any store that
//                      encrypts each byte
//   BM_FloorRewrite/N  write and flush that many bytes to a temp file, rename it
//                      over the file
//   BM_FloorSealRewrite/N  the file's bytes taken once through AES-256-GCM,
//                      then written and renamed as FloorRewrite: the floor of a
//                      rewrite that encrypts each byte
//   BM_StoreOpenFirst  open and close a small store with the key cache and the
//                      kept content cleared:
//                      the KDF at the program's iteration count, paid once per
//                      file and process
//   BM_StoreOpenCached the same open and close with the key cached
//   BM_LoginCheck      a sign-in's check of the login password (Argon2id at the
//                      program's cost), its memory beside it
//
// N records of 6 fields of about 20 bytes, under the access password with the
// program's KDF iteration count.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "datafiles/login_verifier.h"
#include "storage/record_store.h"
#include "storage/store_crypto.h"
#include "datafiles/store_files.h"
#include "storage/store_format.h"
#include "storage/store_tuning.h"
#include "text/gb18030.h"

namespace {

using namespace vorda;
using storage::RecordStore;

constexpr int kFields = 6;

// The fields' indexes in an open store, looked up once as the libraries do.
std::array<int, kFields> fieldIndexes(const RecordStore& store) {
    std::array<int, kFields> fields{};
    for (int f = 0; f < kFields; ++f) fields[static_cast<std::size_t>(f)] = store.fieldIndex(datafiles::fieldName(f + 1));
    return fields;
}

// The process's peak resident set so far.
double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

class BenchDirectory {
public:
    BenchDirectory() {
        std::mt19937_64 rng(
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        native_ =
            std::filesystem::temp_directory_path() / ("vorda-bench-" + std::to_string(rng() % 1000000000));
        std::filesystem::create_directories(native_);
        const std::u8string u8 = native_.u8string();
        path_ = text::gbFromUtf8(std::string(u8.begin(), u8.end()));
        datafiles::setRunDirectory(path_);
    }
    ~BenchDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(native_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::filesystem::path native_;
    std::string path_;
};

BenchDirectory& directory() {
    static BenchDirectory dir;
    return dir;
}

// About 20 bytes, a few with Chinese text; variant changes the text so every
// rewrite is a real change.
std::string cellText(int record, int field, int variant) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%07d-f%d-%08d", variant ? 'v' : 'e', record, field, record * 7 + field);
    return field == 0 ? GB("项目") + buf : std::string(buf);
}

// The key the stores' entries are sealed under, as after a sign-in.
const storage::DataKey& dataKey() {
    static const storage::DataKey key = storage::DataKey::generate();
    return key;
}

// data-<N>.edb with N records, made once per N.
const std::string& storeWith(int records) {
    static std::map<int, std::string> made;
    auto it = made.find(records);
    if (it != made.end()) return it->second;
    const std::string name = "data-" + std::to_string(records) + ".edb";
    const std::string path = directory().file(name);
    auto store = RecordStore::openNew(path, datafiles::dataExSchema());
    bool ok = store && store->setPassword(datafiles::accessPassword());
    for (int r = 0; ok && r < records; ++r) {
        ok = store->addBlank();
        for (int f = 0; f < kFields; ++f) ok = store->write(datafiles::fieldName(f + 1), cellText(r, f, 0)) && ok;
    }
    ok = ok && store->sealEntries(dataKey()) && store->close();
    if (!ok) std::fprintf(stderr, "cannot make %s\n", name.c_str());
    return made.emplace(records, name).first->second;
}

std::string fileBytes(const std::string& name) {
    std::string bytes;
    platform::fileSystem().readAll(directory().file(name), bytes);
    return bytes;
}

// Opens with the key and reads every field; with the second argument 1 the
// store has kept nothing from the last open, as at a sign-in.
void BM_StoreRead(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const bool fresh = state.range(1) != 0;
    const std::string& name = storeWith(records);
    for (auto _ : state) {
        if (fresh) {
            // What was kept is wiped at the sign-out before, not at this sign-in.
            state.PauseTiming();
            storage::forgetKeptContent();
            state.ResumeTiming();
        }
        auto store = datafiles::openStore(name, dataKey());
        if (!store) state.SkipWithError("open failed");
        const auto fields = fieldIndexes(*store);
        for (int r = 0; r < records; ++r) {
            for (int f : fields) benchmark::DoNotOptimize(store->readView(f));
            store->skip();
        }
        store->close();
    }
    state.counters["file_bytes"] = static_cast<double>(fileBytes(name).size());
}

// Rewrites every record and commits; with the second argument 1 through the
// program's own open, which keeps the replaced file as a backup.
void BM_StoreRewrite(benchmark::State& state) {
    const bool backups = state.range(1) != 0;
    const int records = static_cast<int>(state.range(0));
    const std::string& name = storeWith(records);
    std::vector<std::string> texts[2];
    for (int variant = 0; variant < 2; ++variant) {
        for (int r = 0; r < records; ++r)
            for (int f = 0; f < kFields; ++f) texts[variant].push_back(cellText(r, f, variant));
    }
    int variant = 1;
    // Where the time goes: the floor has no field writes, only the write
    // and flush that the close does.
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double, std::milli> opening{}, writing{}, closing{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto store = backups ? datafiles::openStore(name, dataKey())
                             : RecordStore::open(directory().file(name), datafiles::accessPassword(), dataKey());
        if (!store) state.SkipWithError("open failed");
        const auto t1 = Clock::now();
        const std::string* text = texts[variant].data();
        const auto fields = fieldIndexes(*store);
        for (int r = 0; r < records; ++r) {
            for (int f : fields) store->write(f, *text++);
            store->skip();
        }
        const auto t2 = Clock::now();
        if (!store->close()) state.SkipWithError("commit failed");
        opening += t1 - t0;
        writing += t2 - t1;
        closing += Clock::now() - t2;
        variant ^= 1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = opening.count() / n;
    state.counters["write_ms"] = writing.count() / n;
    state.counters["close_ms"] = closing.count() / n;
    state.counters["file_bytes"] = static_cast<double>(fileBytes(name).size());
}

void BM_FloorRead(benchmark::State& state) {
    const std::string path = directory().file(storeWith(static_cast<int>(state.range(0))));
    std::string bytes;
    for (auto _ : state) {
        if (!platform::fileSystem().readAll(path, bytes)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// The floor of any store that encrypts each byte: read the file and take
// every byte after its header once through AES-256-GCM (encryption costs what
// decryption does, and needs no tag that matches).
void BM_FloorReadDecrypt(benchmark::State& state) {
    const std::string path = directory().file(storeWith(static_cast<int>(state.range(0))));
    std::string bytes;
    for (auto _ : state) {
        if (!platform::fileSystem().readAll(path, bytes)) state.SkipWithError("read failed");
        const auto header = storage::format::parseHeader(bytes);
        storage::crypto::Key key;
        if (!header ||
            !storage::crypto::deriveKey(datafiles::accessPassword(), header->salt, header->iterations, key))
            state.SkipWithError("bad header");
        char* body = bytes.data() + header->size();
        const std::size_t size = bytes.size() - header->size();
        std::array<std::uint8_t, storage::format::kTagSize> tag;
        if (!storage::crypto::seal(key, header->nonce, std::string_view(bytes.data(), header->size()), body, size,
                                   tag.data()))
            state.SkipWithError("encryption failed");
        benchmark::DoNotOptimize(tag.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_FloorRewrite(benchmark::State& state) {
    const std::string bytes = fileBytes(storeWith(static_cast<int>(state.range(0))));
    const std::string path = directory().file("floor-" + std::to_string(state.range(0)) + ".bin");
    for (auto _ : state) {
        if (!platform::fileSystem().writeAll(path + ".tmp", bytes) ||
            platform::fileSystem().replace(path + ".tmp", path) != platform::ReplaceResult::Done)
            state.SkipWithError("write failed");
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// As FloorReadDecrypt is to FloorRead: the file's bytes taken once through
// AES-256-GCM, then written, flushed and swapped in.
void BM_FloorSealRewrite(benchmark::State& state) {
    const std::string original = fileBytes(storeWith(static_cast<int>(state.range(0))));
    const std::string path = directory().file("floor-seal-" + std::to_string(state.range(0)) + ".bin");
    const auto header = storage::format::parseHeader(original);
    storage::crypto::Key key;
    if (!header || !storage::crypto::deriveKey(datafiles::accessPassword(), header->salt, header->iterations, key)) {
        state.SkipWithError("bad header");
        return;
    }
    std::string bytes = original;
    for (auto _ : state) {
        std::array<std::uint8_t, storage::format::kTagSize> tag;
        if (!storage::crypto::seal(key, header->nonce, std::string_view(original.data(), header->size()),
                                   bytes.data() + header->size(), bytes.size() - header->size(), tag.data()))
            state.SkipWithError("encryption failed");
        if (!platform::fileSystem().writeAll(path + ".tmp", bytes) ||
            platform::fileSystem().replace(path + ".tmp", path) != platform::ReplaceResult::Done)
            state.SkipWithError("write failed");
    }
    storage::crypto::wipe(key.data(), key.size());
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_StoreOpenFirst(benchmark::State& state) {
    const std::string& name = storeWith(10);
    for (auto _ : state) {
        // Nothing derived, nothing kept: as the first open of a file in a process.
        storage::crypto::clearKeyCache();
        storage::forgetKeptContent();
        if (!datafiles::openStore(name, dataKey())) state.SkipWithError("open failed");
    }
    state.counters["kdf_iterations"] = storage::kdfIterationsForNewFiles();
}

void BM_StoreOpenCached(benchmark::State& state) {
    const std::string& name = storeWith(10);
    for (auto _ : state) {
        if (!datafiles::openStore(name, dataKey())) state.SkipWithError("open failed");
    }
}

// What a sign-in derives to check the password, at the program's own cost:
// its time and memory (peak_rss_MiB is the whole process's peak: the
// derivation's own when this benchmark runs alone).
void BM_LoginCheck(benchmark::State& state) {
    storage::setLoginIterations(0);
    storage::setLoginArgon2Cost({});
    const std::string verifier = datafiles::makeLoginVerifier("correct horse");
    for (auto _ : state) {
        if (!datafiles::matchesLogin(verifier, "correct horse")) state.SkipWithError("no match");
    }
    const storage::Argon2Cost cost = storage::loginArgon2Cost();
    state.counters["memory_MiB"] = cost.memoryKiB / 1024.0;
    state.counters["passes"] = cost.passes;
    state.counters["lanes"] = cost.lanes;
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}

}  // namespace

BENCHMARK(BM_StoreRead)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"records", "fresh"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadDecrypt)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreRewrite)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"records", "backup"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorRewrite)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSealRewrite)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreOpenFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreOpenCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoginCheck)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
