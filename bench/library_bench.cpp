// The libraries' load, save and one editing action against the floor of their
// own I/O, on the memory backend over the real file system.
//
//   BM_LoadLibrary/N   loadLibrary of the custom library: the list rebuilt from
//                      a store of N entries
//   BM_SaveLibrary/N   saveLibrary after one cell of the list changed: every
//                      entry record rewritten, the file committed
//   BM_AddEntry/N      one click of the add button: the name compared with
//                      every row, the add question answered, the row appended,
//                      saved and reloaded (the row is taken out again untimed,
//                      as a deletion does it)
//   BM_DeleteEntries/N/M  M of N rows selected (evenly spread) and deleted:
//                      the question answered, the rows taken out, saved and
//                      reloaded (the entries are put back untimed)
//   BM_SearchEntries/N "项目0001" searched: its 1,000 matches selected and
//                      scrolled to (the selection is cleared untimed)
//   BM_SearchEntriesByPinyin/N  the same rows found by "xm0001", the initials
//                      of 项目 and the digits
//   BM_ImportEntries/N a file of N lines (the custom library's export)
//                      imported into the empty password library, then loaded
//                      (the library is emptied again untimed)
//   BM_ImportCsv/N     a browser's export of N logins (quoted notes with line
//                      breaks now and then) imported likewise
//   BM_ExportEntries/N the custom library of N entries written to a file
//   BM_LibraryFloor/N  write and flush the bytes of that store file to a temp
//                      file, rename it over the file, and read it back: what
//                      any save followed by a load must at least cost
//
// Each library benchmark also reports floor_ratio, its time per iteration over
// BM_LibraryFloor's for the same N, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/vorda_program.h"
#include "libraries/editing.h"
#include "libraries/import_export.h"
#include "libraries/library.h"
#include "mainwindow/main_window.h"
#include "shared/main_window_state.h"
#include "platform/filesystem.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "text/gb18030.h"
#include "ui/memory/memory_backend.h"

namespace {

using namespace vorda;
using Clock = std::chrono::steady_clock;
using storage::RecordStore;

std::string gbkPath(const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return text::gbFromUtf8(std::string(u8.begin(), u8.end()));
}

// About 20 bytes a cell, the names partly Chinese.
std::string cellText(int entry, int column) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%07d-c%d-%08d", entry, column, entry * 7 + column);
    return column == 0 ? GB("项目") + buf : std::string(buf);
}

// A run directory with data.edb holding N custom entries and dataex.edb with
// its header only, and MainWindow open on them.
class Library {
public:
    explicit Library(int entries) : entries_(entries) {
        std::mt19937_64 rng(static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()));
        native_ = std::filesystem::temp_directory_path() /
                  ("vorda-libbench-" + std::to_string(entries) + "-" + std::to_string(rng() % 1000000000));
        std::filesystem::create_directories(native_);
        dir_ = gbkPath(native_);
        use();
        bool ok = datafiles::createDataStore() && datafiles::createDataExStoreWithHeader();
        auto store = ok ? datafiles::openStore(datafiles::kDataFile, storage::DataKey()) : std::nullopt;
        ok = store && store->addBlank() && store->write(datafiles::fieldName(1), "bench") &&
             store->write(datafiles::fieldName(2), "pw");
        for (int e = 0; ok && e < entries; ++e) {
            ok = store->addBlank();
            for (int k = 0; k < 6; ++k) ok = store->write(datafiles::fieldName(k + 1), cellText(e, k)) && ok;
        }
        // Sealed under a data key, as after a sign-in.
        const auto key = storage::DataKey::generate();
        ok = ok && store->sealEntries(key) && store->close();
        auto dataEx = ok ? datafiles::openStore(datafiles::kDataExFile, storage::DataKey()) : std::nullopt;
        ok = dataEx && dataEx->sealEntries(key) && dataEx->close();
        if (!ok) std::fprintf(stderr, "cannot make the stores for %d entries\n", entries);

        program.openMainWindow(key);
        const ui::ControlId id = ui.findWindow("Vorda");
        static_cast<shared::MainWindowControls&>(w) = shared::bindMainWindowControls(ui, id);
        w.通用对话框1 = ui::FileDialog(ui);
        w.通用对话框2 = ui::FileDialog(ui);
        w.dataKey = key;
        // Through these handles too, so they know what the list came from.
        libraries::loadLibrary(w, libraries::customLibrary());
    }
    ~Library() {
        std::error_code ec;
        std::filesystem::remove_all(native_, ec);
    }

    // Points the storage at this library's directory.
    void use() const { datafiles::setRunDirectory(dir_); }
    std::string dataPath() const { return dir_ + "\\" + datafiles::kDataFile; }
    std::string dataExPath() const { return dir_ + "\\" + datafiles::kDataExFile; }
    std::string filePath(const std::string& name) const { return dir_ + "\\" + name; }
    // Puts a store file's bytes back as they were and reloads its list.
    void restore(const std::string& path, const std::string& bytes, const libraries::LibraryDescriptor& lib) {
        platform::fileSystem().writeAll(path, bytes);
        libraries::loadLibrary(w, lib);
    }
    int entries() const { return entries_; }
    // Problems the backend saw (unexpected dialogs and the like).
    bool healthy() { return ui.finish().empty(); }

    ui::MemoryBackend ui;
    app::VordaProgram program{ui};
    shared::MainWindow w;  // handles only; the window's own object lives in the backend

private:
    int entries_;
    std::filesystem::path native_;
    std::string dir_;
};

Library& library(int entries) {
    static std::map<int, std::unique_ptr<Library>> made;
    auto& slot = made[entries];
    if (!slot) slot = std::make_unique<Library>(entries);
    slot->use();
    return *slot;
}

double rewriteAndRead(const std::string& path, const std::string& bytes, std::string& back) {
    platform::FileSystem& fs = platform::fileSystem();
    const auto start = Clock::now();
    const bool ok = fs.writeAll(path + ".tmp", bytes) && fs.replace(path + ".tmp", path) == platform::ReplaceResult::Done &&
                    fs.readAll(path, back);
    const std::chrono::duration<double> took = Clock::now() - start;
    return ok ? took.count() : -1;
}

const std::string& importFilter() { return GB("文本文档（*.txt）|*.txt|CSV 文件（*.csv）|*.csv"); }

std::string floorPath(Library& lib) { return lib.dataPath() + ".floor"; }

// Mean seconds of one rewrite and read-back of the library's store file, per
// N: BM_LibraryFloor's own figure when it ran before, else measured here.
std::map<int, double>& floorMeans() {
    static std::map<int, double> means;
    return means;
}

double floorSeconds(Library& lib) {
    auto it = floorMeans().find(lib.entries());
    if (it != floorMeans().end()) return it->second;
    std::string bytes, back;
    platform::fileSystem().readAll(lib.dataPath(), bytes);
    double total = 0;
    const int runs = 10;
    for (int i = 0; i < runs; ++i) total += rewriteAndRead(floorPath(lib), bytes, back);
    return floorMeans()[lib.entries()] = total / runs;
}

void reportRatio(benchmark::State& state, Library& lib, double timedSeconds) {
    if (state.iterations() == 0) return;
    state.counters["floor_ratio"] = timedSeconds / static_cast<double>(state.iterations()) / floorSeconds(lib);
    state.counters["entries"] = static_cast<double>(lib.entries());
    if (!lib.healthy()) state.SkipWithError("the backend saw problems");
}

void BM_LibraryFloor(benchmark::State& state) {
    Library& lib = library(static_cast<int>(state.range(0)));
    std::string bytes, back;
    platform::fileSystem().readAll(lib.dataPath(), bytes);
    double timed = 0;
    for (auto _ : state) {
        const double took = rewriteAndRead(floorPath(lib), bytes, back);
        if (took < 0) state.SkipWithError("write failed");
        timed += took;
        benchmark::DoNotOptimize(back.data());
    }
    if (state.iterations() > 0) floorMeans()[lib.entries()] = timed / static_cast<double>(state.iterations());
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_LoadLibrary(benchmark::State& state) {
    Library& lib = library(static_cast<int>(state.range(0)));
    double timed = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!libraries::loadLibrary(lib.w, libraries::customLibrary())) state.SkipWithError("load failed");
        timed += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (lib.w.超级列表框1.rowCount() != lib.entries()) state.SkipWithError("wrong row count");
    reportRatio(state, lib, timed);
}

void BM_SaveLibrary(benchmark::State& state) {
    Library& lib = library(static_cast<int>(state.range(0)));
    const ui::ListView& list = lib.w.超级列表框1;
    const int last = lib.entries() - 1;
    const std::string texts[2] = {cellText(last, 0), cellText(last, 0) + "*"};
    int variant = 0;
    double timed = 0;
    for (auto _ : state) {
        variant ^= 1;
        list.setCell(last, 0, texts[variant]);  // one real change: the whole file is committed
        const auto start = Clock::now();
        if (!libraries::saveLibrary(lib.w, libraries::customLibrary())) state.SkipWithError("save failed");
        timed += std::chrono::duration<double>(Clock::now() - start).count();
    }
    list.setCell(last, 0, texts[0]);
    libraries::saveLibrary(lib.w, libraries::customLibrary());
    reportRatio(state, lib, timed);
}

void BM_AddEntry(benchmark::State& state) {
    Library& lib = library(static_cast<int>(state.range(0)));
    libraries::loadLibrary(lib.w, libraries::customLibrary());
    const ui::ListView& list = lib.w.超级列表框1;
    lib.w.编辑框1.setText(GB("新的项目"));
    lib.w.编辑框2.setText("https://example.org/login");
    lib.w.编辑框3.setText("someone@example.org");
    double timed = 0;
    for (auto _ : state) {
        lib.ui.expectMessage(GB("确认添加新项目吗？"), GB("询问"), ui::MessageKind::Question, ui::Answer::Ok);
        const auto start = Clock::now();
        libraries::addOrUpdateEntry(lib.w, libraries::customLibrary());
        timed += std::chrono::duration<double>(Clock::now() - start).count();

        state.PauseTiming();
        if (list.rowCount() != lib.entries() + 1) state.SkipWithError("the entry was not added");
        list.deleteRow(lib.entries());
        libraries::saveAndReload(lib.w, libraries::customLibrary());
        state.ResumeTiming();
    }
    reportRatio(state, lib, timed);
}

void BM_DeleteEntries(benchmark::State& state) {
    Library& lib = library(static_cast<int>(state.range(0)));
    const int selected = static_cast<int>(state.range(1));
    const auto& custom = libraries::customLibrary();
    const ui::ListView& list = lib.w.超级列表框1;
    std::string original;
    platform::fileSystem().readAll(lib.dataPath(), original);
    lib.restore(lib.dataPath(), original, custom);
    double timed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < selected; ++i)
            list.select(static_cast<int>(static_cast<long long>(i) * lib.entries() / selected));
        lib.ui.expectMessage(GB("确认要删除选中项吗？"), GB("提示"), ui::MessageKind::OkCancel, ui::Answer::Ok);
        state.ResumeTiming();
        const auto start = Clock::now();
        libraries::deleteSelectedEntries(lib.w, custom);
        timed += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        if (list.rowCount() != lib.entries() - selected) {
            state.SkipWithError("wrong rows left");
            break;
        }
        lib.restore(lib.dataPath(), original, custom);
        state.ResumeTiming();
    }
    reportRatio(state, lib, timed);
    state.counters["deleted"] = selected;
}

void searchBench(benchmark::State& state, const std::string& typed) {
    Library& lib = library(static_cast<int>(state.range(0)));
    const auto& custom = libraries::customLibrary();
    libraries::loadLibrary(lib.w, custom);
    const ui::ListView& list = lib.w.超级列表框1;
    lib.w.编辑框7.setText(typed);
    std::size_t found = 0;
    double timed = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        libraries::searchEntries(lib.w, custom);
        timed += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        const std::vector<int> rows = list.selectedRows();
        found = rows.size();
        for (int r : rows) list.deselect(r);
        state.ResumeTiming();
    }
    if (found != 1000) state.SkipWithError("wrong match count");
    reportRatio(state, lib, timed);
}

void BM_SearchEntries(benchmark::State& state) { searchBench(state, GB("项目0001")); }
// Every name that the plain search does not find is read by pinyin.
void BM_SearchEntriesByPinyin(benchmark::State& state) { searchBench(state, "xm0001"); }

// The library's export text in a file beside its stores.
std::string exportFile(Library& lib) {
    const std::string path = lib.filePath("export.txt");
    if (!platform::fileSystem().exists(path))
        platform::fileSystem().writeAll(path, libraries::libraryText(lib.w.超级列表框1, 7));
    return path;
}

// Imports file into the empty password library once an iteration, timed;
// the library is emptied again untimed. said: the report the import gives.
void timeImports(benchmark::State& state, Library& lib, const std::string& file, const std::string& emptyStore,
                 const std::optional<std::string>& said) {
    const auto& password = libraries::passwordLibrary();
    double timed = 0;
    for (auto _ : state) {
        lib.ui.expectFileDialog({false, datafiles::runDirectory(), importFilter(), lib.w.通用对话框2.fileName}, file);
        if (said) lib.ui.expectMessage(*said, GB("信息："), ui::MessageKind::Ok);
        const auto start = Clock::now();
        libraries::importLibrary(lib.w);
        timed += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        if (lib.w.超级列表框2.rowCount() != lib.entries()) {
            for (const std::string& p : lib.ui.finish()) std::fprintf(stderr, "%s\n", p.c_str());
            state.SkipWithError("wrong row count");
            break;
        }
        lib.restore(lib.dataExPath(), emptyStore, password);
        state.ResumeTiming();
    }
    reportRatio(state, lib, timed);
}

void BM_ImportEntries(benchmark::State& state) {
    Library& lib = library(static_cast<int>(state.range(0)));
    const auto& password = libraries::passwordLibrary();
    const std::string file = exportFile(lib);
    std::string emptyStore;
    platform::fileSystem().readAll(lib.dataExPath(), emptyStore);
    lib.ui.setCurrentPage(lib.w.高级选择夹1.id(), password.page);
    timeImports(state, lib, file, emptyStore, {});
}

// A browser's export of N logins, about as long a line as the library's own.
std::string chromeExport(Library& lib) {
    const std::string path = lib.filePath("chrome.csv");
    if (platform::fileSystem().exists(path)) return path;
    std::string text = "name,url,username,password,note\r\n";
    for (int e = 0; e < lib.entries(); ++e) {
        text += cellText(e, 0) + ",https://" + cellText(e, 1) + ".example.com/login," + cellText(e, 2) + "," +
                cellText(e, 3);
        // Now and then a note that needs its quotes.
        text += e % 3 == 0 ? ",\"" + cellText(e, 4) + ", \"\"quoted\"\"\r\nline two\"\r\n" : "," + cellText(e, 4) + "\r\n";
    }
    platform::fileSystem().writeAll(path, text);
    return path;
}

void BM_ImportCsv(benchmark::State& state) {
    Library& lib = library(static_cast<int>(state.range(0)));
    const auto& password = libraries::passwordLibrary();
    const std::string file = chromeExport(lib);
    std::string emptyStore;
    platform::fileSystem().readAll(lib.dataExPath(), emptyStore);
    lib.ui.setCurrentPage(lib.w.高级选择夹1.id(), password.page);
    const std::string said = GB("已从 Chrome 导出的 CSV 文件导入 ") + std::to_string(lib.entries()) + GB(" 个项目。");
    timeImports(state, lib, file, emptyStore, said);
}

void BM_ExportEntries(benchmark::State& state) {
    Library& lib = library(static_cast<int>(state.range(0)));
    libraries::loadLibrary(lib.w, libraries::customLibrary());
    lib.ui.setCurrentPage(lib.w.高级选择夹1.id(), libraries::customLibrary().page);
    const std::string chosen = lib.filePath("exported");
    double timed = 0;
    for (auto _ : state) {
        lib.ui.expectFileDialog({true, datafiles::runDirectory(), GB("文本文档（*.txt）|*.txt"), lib.w.通用对话框1.fileName},
                                chosen);
        lib.ui.expectMessage(GB("导出成功"), GB("信息："), ui::MessageKind::Ok);
        const auto start = Clock::now();
        libraries::exportLibrary(lib.w);
        timed += std::chrono::duration<double>(Clock::now() - start).count();
    }
    reportRatio(state, lib, timed);
}

}  // namespace

BENCHMARK(BM_LibraryFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLibrary)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLibrary)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddEntry)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteEntries)->Args({10000, 1000})->Args({100000, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchEntries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchEntriesByPinyin)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportEntries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCsv)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportEntries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
