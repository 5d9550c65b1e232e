// Library text files from hostile bytes. Each input is tried two ways:
//   1. splitPieces at CR LF, LF and TAB, and splitLines, against a plain
//      byte-by-byte reading of the split rule; the file's text as import
//      decodes it;
//   2. the whole import into a MainWindow on the memory backend over a memory
//      file system: the first byte picks the library, the rest is the file.
//      The list and the store file must then hold exactly the entries the
//      file gives (its lines, or a browser's export by its columns), and
//      nothing may be shown but the open dialog and, when a field was cut
//      or put on one line, a line filled or an export read, one report
//      after it.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/vorda_program.h"
#include "libraries/csv_import.h"
#include "libraries/import_export.h"
#include "libraries/library.h"
#include "mainwindow/main_window.h"
#include "shared/main_window_form.h"
#include "platform/filesystem.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "storage/store_tuning.h"
#include "text/gb18030.h"
#include "text/one_line.h"
#include "ui/memory/memory_backend.h"

namespace {

using namespace vorda;
using storage::RecordStore;

class NoLock : public platform::FileLock {};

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
        std::string moved = std::move(it->second);
        files.erase(it);
        files[to] = std::move(moved);
        return platform::ReplaceResult::Done;
    }
    bool remove(const std::string& path) override { return files.erase(path) != 0; }
    bool setAttributes(const std::string&, std::uint32_t) override { return true; }
    std::optional<std::uint32_t> attributes(const std::string&) override { return platform::kAttrNormal; }
    std::unique_ptr<platform::FileLock> tryLock(const std::string&) override { return std::make_unique<NoLock>(); }

    std::map<std::string, std::string> files;
};

const std::string kDirectory = "C:\\fuzz";
const std::string kInput = kDirectory + "\\in.txt";

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The split rule read literally: walk the bytes, end a piece at every
// separator, keep the rest only when it is not empty.
std::vector<std::string> referenceSplit(std::string_view text, std::string_view sep) {
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, sep.size(), sep) == 0) {
            pieces.push_back(piece);
            piece.clear();
            i += sep.size();
        } else {
            piece += text[i++];
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

// Lines end at LF; a CR right before that LF is not part of the line.
std::vector<std::string> referenceLines(std::string_view text) {
    std::vector<std::string> lines = referenceSplit(text, "\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool endedByLf = i + 1 < lines.size() || (!text.empty() && text.back() == '\n');
        if (endedByLf && !lines[i].empty() && lines[i].back() == '\r') lines[i].pop_back();
    }
    return lines;
}

void checkLines(std::string_view text) {
    const auto lines = libraries::splitLines(text);
    const auto expected = referenceLines(text);
    if (lines.size() != expected.size()) fail("line count differs from the line rule");
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != expected[i]) fail("line differs from the line rule");
}

// Text import reads as its own holds no zero byte; other bytes it keeps as they are.
void checkDecoding(std::string_view bytes) {
    const std::string text = libraries::importedText(bytes);
    if (text.find('\0') != std::string::npos) fail("decoded text holds a zero byte");
    bool multiByte = false;
    const bool utf8 = text::isUtf8(bytes, &multiByte) && multiByte;
    if (!utf8 && !bytes.starts_with("\xEF\xBB\xBF") && !bytes.starts_with("\xFF\xFE") &&
        text != bytes.substr(0, bytes.find('\0')))
        fail("bytes of our own text changed by the import");
    // What import decodes, export writes back as it stands.
    if (text::gbFromUtf16(text::utf16FromGb(text)) != text && text::utf16FromGb(text).find(u'\xFFFD') == std::u16string::npos)
        fail("decoded text does not convert back to itself");
}

void checkSplit(std::string_view text, std::string_view sep) {
    const auto pieces = libraries::splitPieces(text, sep);
    const auto expected = referenceSplit(text, sep);
    if (pieces.size() != expected.size()) fail("piece count differs from the split rule");
    const char* next = text.data();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i] != expected[i]) fail("piece differs from the split rule");
        // Pieces are views into the text, in order.
        if (!pieces[i].empty() && (pieces[i].data() < next || pieces[i].data() + pieces[i].size() > text.data() + text.size()))
            fail("piece lies outside the text or out of order");
        if (!pieces[i].empty()) next = pieces[i].data() + pieces[i].size();
    }
}

// The entries of both files are sealed under it, as after a sign-in.
const storage::DataKey& dataKey() {
    static const auto key = storage::DataKey::fromBytes(std::string(storage::crypto::kKeySize, 'f'));
    return key;
}

struct Program {
    FuzzFileSystem fs;
    ui::MemoryBackend ui;
    app::VordaProgram windows{ui};
    shared::MainWindowControls w;
    std::string data, dataEx;  // the store files before any import
    std::string lastPath;      // what the open dialog offers
};

Program& program() {
    static Program* p = [] {
        auto* p = new Program;
        platform::setFileSystem(&p->fs);
        datafiles::setRunDirectory(kDirectory);
        storage::setLockWait(std::chrono::milliseconds(0));
        storage::setKdfIterationsForNewFiles(1);
        if (!datafiles::createDataStore() || !datafiles::createDataExStoreWithHeader())
            fail("cannot create the store files");
        auto store = datafiles::openStore(datafiles::kDataFile, storage::DataKey());
        if (!store || !store->addBlank() || !store->write(datafiles::fieldName(1), "fuzz") ||
            !store->write(datafiles::fieldName(2), "pw") || !store->sealEntries(dataKey()) || !store->close())
            fail("cannot register the account");
        auto dataEx = datafiles::openStore(datafiles::kDataExFile, storage::DataKey());
        if (!dataEx || !dataEx->sealEntries(dataKey()) || !dataEx->close()) fail("cannot seal dataex.edb");
        p->data = p->fs.files.at(kDirectory + "\\" + datafiles::kDataFile);
        p->dataEx = p->fs.files.at(kDirectory + "\\" + datafiles::kDataExFile);
        return p;
    }();
    return *p;
}

// The backend keeps every dialog it showed; a fresh run now and then keeps
// long fuzzing sessions from growing.
void startRun(Program& p) {
    p.ui.reset();
    p.lastPath.clear();
    p.windows.openMainWindow(dataKey());
    p.w = shared::bindMainWindowControls(p.ui, p.ui.findWindow("Vorda"));
    if (!p.ui.finish().empty()) fail("MainWindow did not open cleanly");
}

void importWhole(bool custom, std::string_view file) {
    Program& p = program();
    static int runs = 0;
    if (runs++ % 10000 == 0) startRun(p);
    p.fs.files[kDirectory + "\\" + datafiles::kDataFile] = p.data;
    p.fs.files[kDirectory + "\\" + datafiles::kDataExFile] = p.dataEx;
    p.fs.files[kInput] = std::string(file);

    const libraries::LibraryDescriptor& lib = custom ? libraries::customLibrary() : libraries::passwordLibrary();
    p.ui.setCurrentPage(p.w.高级选择夹1.id(), lib.page);

    // What the file gives: a browser's export by its columns, else a line
    // per entry. A field cut or a line filled is told once, after the import.
    const std::string text = libraries::importedText(file);
    const std::size_t eol = text.find('\n');
    const bool csv = libraries::parseKnownCsv(text.substr(0, eol == std::string::npos ? eol : eol + 1)).has_value();
    std::vector<std::vector<std::string>> expected;
    bool told = csv;
    // A field holds one line: each run of TABs and line breaks becomes a
    // space, then the field is cut.
    auto cut = [&told](std::string_view piece) {
        std::string line(piece);
        if (text::makeOneLine(line)) told = true;
        const std::string_view kept = text::cutToBytes(line, datafiles::kStoreFieldLength);
        if (kept.size() < line.size()) told = true;
        return std::string(kept);
    };
    if (csv) {
        for (const libraries::CsvEntry& e : libraries::parseKnownCsv(text)->entries) {
            std::vector<std::string> row(static_cast<std::size_t>(lib.dataFields));
            const std::string* cells[] = {&e.name, &e.url, &e.username, &e.password, &e.note};
            for (std::size_t k = 0; k < 5; ++k) row[k] = cut(*cells[k]);
            expected.push_back(std::move(row));
        }
    } else {
        for (const std::string& line : referenceLines(text)) {
            if (line.empty()) continue;
            std::vector<std::string> row(static_cast<std::size_t>(lib.dataFields));
            const auto pieces = referenceSplit(line, "\t");
            if (pieces.size() < row.size()) told = true;
            // A single space is the export's mark of an empty cell.
            for (std::size_t k = 0; k < row.size() && k < pieces.size(); ++k)
                row[k] = pieces[k] == " " ? std::string() : cut(pieces[k]);
            expected.push_back(std::move(row));
        }
    }
    const ui::FileDialogRequest offered{false, kDirectory, text::gbFromUtf8("文本文档（*.txt）|*.txt|CSV 文件（*.csv）|*.csv"),
                                        p.lastPath};
    std::vector<ui::MemoryBackend::ShownMessage> shown;
    p.ui.respondWith(
        [&shown](const ui::MemoryBackend::ShownMessage& m) {
            shown.push_back(m);
            return ui::Answer::Ok;
        },
        [&offered](const ui::FileDialogRequest& r) {
            if (r.save != offered.save || r.initialDirectory != offered.initialDirectory || r.filter != offered.filter ||
                r.fileName != offered.fileName)
                fail("the open dialog was not offered as it should be");
            return std::optional<std::string>(kInput);
        });
    p.lastPath = kInput;
    p.ui.click(p.w.图形按钮3.id());
    p.ui.respondWith({}, {});
    for (const std::string& problem : p.ui.finish()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        fail("the import went wrong in the toolkit");
    }
    if (shown.size() != (told ? 1u : 0u)) fail("the import said something, or nothing, where it should not");
    if (told && (shown[0].title != text::gbFromUtf8("信息：") ||
                 !shown[0].text.starts_with(text::gbFromUtf8(csv ? "已从 " : "已导入 "))))
        fail("the import's report is not what it should be");

    const ui::ListView& list = p.w.*lib.list;
    if (list.rowCount() != static_cast<int>(expected.size())) fail("list row count differs from the file's lines");
    auto store = datafiles::openStore(lib.storeFile, dataKey());
    if (!store) fail("store does not open after the import");
    if (store->recordCount() != static_cast<int>(expected.size()) + 1) fail("store record count differs");
    store->first();
    for (std::size_t r = 0; r < expected.size(); ++r) {
        store->skip();
        for (int k = 0; k < lib.dataFields; ++k) {
            const std::string& want = expected[r][static_cast<std::size_t>(k)];
            if (list.cell(static_cast<int>(r), k) != want) fail("list cell differs from the file");
            if (store->read(datafiles::fieldName(k + 1)) != want) fail("stored field differs from the file");
        }
        // Fields past the library's are never written.
        if (custom && !store->read(datafiles::fieldName(7)).empty()) fail("field 7 written");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkSplit(input, "\r\n");
    checkSplit(input, "\n");
    checkSplit(input, "\t");
    checkLines(input);
    checkDecoding(input);
    for (std::string_view line : vorda::libraries::splitLines(input)) checkSplit(line, "\t");

    // Records are cheap, but keep each run short.
    if (size >= 1 && size <= 64 * 1024) importWhole((data[0] & 1) != 0, input.substr(1));
    return 0;
}
