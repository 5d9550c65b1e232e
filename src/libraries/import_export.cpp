#include "libraries/import_export.h"

#include <cstring>
#include <optional>
#include <span>

#include "libraries/csv_import.h"

#include "shared/store_errors.h"
#include "platform/filesystem.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "text/gb18030.h"
#include "text/one_line.h"

namespace vorda::libraries {

using storage::RecordStore;

namespace {

const std::string& filterText() { return GB("文本文档（*.txt）|*.txt"); }
// The library's own text file first, as before; then the exports of others.
const std::string& importFilterText() { return GB("文本文档（*.txt）|*.txt|CSV 文件（*.csv）|*.csv"); }

}  // namespace

std::vector<std::string_view> splitPieces(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

void splitPieces(std::string_view text, char separator, std::vector<std::string_view>& pieces) {
    pieces.clear();
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const void* at = std::memchr(p, separator, static_cast<std::size_t>(end - p));
        if (!at) break;
        const char* stop = static_cast<const char*>(at);
        pieces.emplace_back(p, static_cast<std::size_t>(stop - p));
        p = stop + 1;
    }
    if (p != end) pieces.emplace_back(p, static_cast<std::size_t>(end - p));
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    splitPieces(text, '\n', lines);
    // Only a line that an LF ended loses the CR before it.
    const bool lastEnded = !text.empty() && text.back() == '\n';
    for (std::size_t i = 0; i < lines.size(); ++i)
        if ((i + 1 < lines.size() || lastEnded) && lines[i].ends_with('\r')) lines[i].remove_suffix(1);
    return lines;
}

namespace {

// The export's own shape: every line ends with a TAB before its CR LF.
bool exportShaped(std::string_view bytes) {
    if (!bytes.ends_with("\t\r\n")) return false;
    for (std::size_t at = bytes.find("\r\n"); at != std::string_view::npos; at = bytes.find("\r\n", at + 2))
        if (at == 0 || bytes[at - 1] != '\t') return false;
    return true;
}

}  // namespace

std::string importedText(std::string_view bytes) {
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF", kUtf16Mark = "\xFF\xFE";
    // The export writes the fields' bytes without a mark, and a few texts
    // are valid UTF-8 too, or begin with the bytes of a UTF-8 mark: a file in
    // the export's shape is read as it was written, unless it has a mark
    // followed by UTF-8.
    const bool ownExport = exportShaped(bytes);
    std::string out;
    bool multiByte = false;
    const bool utf8Marked =
        bytes.starts_with(kUtf8Mark) && (!ownExport || text::isUtf8(bytes.substr(kUtf8Mark.size())));
    if (utf8Marked) {
        out = text::gbFromUtf8(bytes.substr(kUtf8Mark.size()));
    } else if (bytes.starts_with(kUtf16Mark)) {
        bytes.remove_prefix(kUtf16Mark.size());
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        out = text::gbFromUtf16(units);
    } else if (!ownExport && text::isUtf8(bytes, &multiByte) && multiByte) {
        out = text::gbFromUtf8(bytes);
    } else {
        out = bytes;
    }
    // The program's texts end at a zero byte, as window texts do.
    if (const std::size_t zero = out.find('\0'); zero != std::string::npos) out.resize(zero);
    return out;
}

std::string libraryText(const ui::ListView& list, int columns) {
    std::span<const ui::Row> rows = list.rowsView();
    std::size_t bytes = 0;
    for (const ui::Row& row : rows) {
        ui::RowCursor cells(row);
        for (int k = 0; k < columns; ++k) bytes += cells.next().size();
    }
    std::string out;
    out.reserve(bytes + rows.size() * (static_cast<std::size_t>(columns) * 2 + 2));
    for (const ui::Row& row : rows) {
        ui::RowCursor cells(row);
        for (int k = 0; k < columns; ++k) {
            const std::string_view cell = cells.next();
            if (cell.empty()) out += ' ';
            // A field holds one line; were a break or TAB left in one, it
            // would split the cell when the file is read back.
            else if (text::isOneLine(cell)) out += cell;
            else out += text::oneLine(cell);
            out += '\t';
        }
        out += "\r\n";
    }
    return out;
}

void exportLibrary(MainWindow& w) {
    ui::FileDialog& dialog = w.通用对话框1;
    dialog.save = true;
    dialog.initialDirectory = datafiles::runDirectory();
    dialog.filter = filterText();
    const LibraryDescriptor* lib = libraryOnPage(w.高级选择夹1.currentPage());
    if (!lib) return;
    ui::Backend& b = w.backend();
    std::optional<ui::BusyCursor> busy(std::in_place, b);
    // Every data column and the untitled one.
    const std::string text = libraryText(w.*lib->list, lib->dataFields + 1);
    busy.reset();
    if (!dialog.open()) return;
    const std::string path = dialog.fileName + ".txt";
    busy.emplace(b);
    const bool written = platform::fileSystem().writeAll(path, text);
    busy.reset();
    if (written)
        b.messageBox(GB("导出成功"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
    else
        b.messageBox(GB("导出失败：无法写入文件 ") + path, ui::defaultMessageTitle(), ui::MessageKind::Warning);
}

namespace {

// What an import brought, for the one message after it.
struct Imported {
    int entries = 0;
    int cutFields = 0;    // longer than their field: cut as the store cuts
    int filledLines = 0;  // fewer pieces than the library has fields
    int joinedFields = 0;  // TABs or line breaks in them, each run now a space
};

bool endsWithCsv(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return end == ".csv";
}

// Appends the cells of one entry; false when its record could not be added.
bool appendEntry(RecordStore& store, const std::vector<int>& fields, std::span<const std::string_view> cells,
                 Imported& imported) {
    // A record not added leaves the cursor where it was: on the header
    // record, or an entry imported before.
    if (!store.addBlank()) return false;
    std::string joined;
    for (std::size_t k = 0; k < fields.size() && k < cells.size(); ++k) {
        std::string_view cell = cells[k];
        // A field holds one line.
        if (!text::isOneLine(cell)) {
            joined = text::oneLine(cell);
            cell = joined;
            ++imported.joinedFields;
        }
        if (cell.size() > datafiles::kStoreFieldLength &&
            storage::storedText(cell, datafiles::kStoreFieldLength).size() < cell.size())
            ++imported.cutFields;
        store.write(fields[k], cell);
    }
    ++imported.entries;
    return true;
}

// The library text file: a line per entry, its pieces in field order.
bool appendTextLines(RecordStore& store, const std::vector<int>& fields, std::string_view text, Imported& imported) {
    std::vector<std::string_view> pieces;
    for (std::string_view line : splitLines(text)) {
        // An empty line holds no entry.
        if (line.empty()) continue;
        splitPieces(line, '\t', pieces);
        // The export writes a single space for an empty cell.
        for (std::string_view& piece : pieces)
            if (piece == " ") piece = {};
        // Missing pieces leave their fields empty.
        if (pieces.size() < fields.size()) ++imported.filledLines;
        if (!appendEntry(store, fields, pieces, imported)) return false;
    }
    return true;
}

// An export of a browser or password manager: name, address, account,
// password and note into the library's first five fields. nullopt when it
// is none.
std::optional<CsvFormat> appendCsvEntries(RecordStore& store, const std::vector<int>& fields, std::string_view text,
                                          Imported& imported) {
    return readKnownCsv(text, [&](const CsvEntryView& e) {
        const std::string_view cells[] = {e.name, e.url, e.username, e.password, e.note};
        return appendEntry(store, fields, cells, imported);
    });
}

std::string importReport(const Imported& imported, const std::optional<CsvFormat>& csv) {
    std::string text;
    if (csv) {
        text = GB("已从 ") + csv->name + GB(" 导出的 CSV 文件导入 ") + std::to_string(imported.entries) + GB(" 个项目。");
        if (csv->skipped > 0)
            text += GB("另有 ") + std::to_string(csv->skipped) + GB(" 个不是登录信息的项目（如卡片、笔记）未导入。");
    } else {
        text = GB("已导入 ") + std::to_string(imported.entries) + GB(" 个项目。");
    }
    if (imported.cutFields > 0)
        text += GB("其中 ") + std::to_string(imported.cutFields) + GB(" 个字段超过 ") +
                std::to_string(datafiles::kStoreFieldLength) + GB(" 字节，超出部分未保留。");
    if (imported.joinedFields > 0)
        text += GB("其中 ") + std::to_string(imported.joinedFields) + GB(" 个字段中的制表符或换行已替换为空格。");
    if (imported.filledLines > 0)
        text += std::to_string(imported.filledLines) + GB(" 行的字段不足，缺少的字段留空。");
    return text;
}

}  // namespace

void importLibrary(MainWindow& w) {
    ui::FileDialog& dialog = w.通用对话框2;
    dialog.initialDirectory = datafiles::runDirectory();
    dialog.filter = importFilterText();
    const LibraryDescriptor* lib = libraryOnPage(w.高级选择夹1.currentPage());
    if (!lib) return;
    ui::Backend& b = w.backend();
    bool told = false;
    std::optional<std::string> report;
    // The new entries as rows, when they join a list that showed the file.
    std::optional<std::vector<ui::Row>> appended;
    std::string version;
    if (dialog.open()) {
        std::optional<ui::BusyCursor> busy(std::in_place, b);
        std::string bytes;
        platform::fileSystem().readAll(dialog.fileName, bytes);
        const std::string text = importedText(bytes);
        bytes = std::string();
        // The header alone tells a known export; the entries are read as
        // they go into the store.
        const std::size_t eol = text.find('\n');
        const std::string_view header = std::string_view(text).substr(0, eol == std::string::npos ? eol : eol + 1);
        const bool known = readKnownCsv(header, [](const CsvEntryView&) { return true; }).has_value();
        std::optional<CsvFormat> csv;
        Imported imported;
        if (!known && endsWithCsv(dialog.fileName)) {
            busy.reset();
            b.messageBox(GB("无法识别此 CSV 文件的格式：") + dialog.fileName, GB("错误"), ui::MessageKind::Warning);
            told = true;
        } else if (auto store = datafiles::openStore(lib->storeFile, w.dataKey); !store) {
            busy.reset();
            shared::showCannotOpenStore(b, lib->storeFile);
            told = true;
        } else if (shared::sealedWithoutKey(*store, w.dataKey)) {
            store.reset();
            busy.reset();
            shared::showSealedElsewhere(b, lib->storeFile);
            told = true;
        } else {
            const std::vector<int> fields = dataFieldIndexes(*store, *lib);
            const bool listShown = listShowsStore(w, *lib, *store);
            const int entriesBefore = store->recordCount() - 1;
            // Without its header record the file is not a library store: the
            // first entry would take the header's place.
            bool added = store->recordCount() >= 1;
            if (added && known) {
                csv = appendCsvEntries(*store, fields, text, imported);
                added = csv && !csv->stopped;
            } else if (added) {
                added = appendTextLines(*store, fields, text, imported);
            }
            if (added && listShown) appended = storedRows(w, *lib, *store, entriesBefore);
            // All entries reach the file in one commit, or none do.
            const bool committed = added && store->close(&version);
            store.reset();
            if (!committed) {
                appended.reset();
                busy.reset();
                shared::showCannotSaveStore(b, lib->storeFile);
                told = true;
            } else if (csv || imported.cutFields > 0 || imported.filledLines > 0 || imported.joinedFields > 0) {
                // A file of the program's own, taken whole, needs no word.
                report = importReport(imported, csv);
            }
        }
    }
    {
        ui::BusyCursor busy(b);
        if (appended) showAppended(w, *lib, std::move(*appended), version);
        // The user hears about the file once per import.
        else loadLibrary(w, *lib, !told);
    }
    if (report) b.messageBox(*report, ui::defaultMessageTitle(), ui::MessageKind::Ok);
}

}  // namespace vorda::libraries
