#include "libraries/import_export.h"

#include "shared/store_errors.h"
#include "platform/filesystem.h"
#include "storage/record_store.h"
#include "storage/store_files.h"
#include "text/gb18030.h"

namespace vorda::libraries {

using storage::RecordStore;

namespace {

const std::string& filterText() { return GB("文本文档（*.txt）|*.txt"); }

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

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines = splitPieces(text, "\n");
    // Only a line that an LF ended loses the CR before it.
    const bool lastEnded = !text.empty() && text.back() == '\n';
    for (std::size_t i = 0; i < lines.size(); ++i)
        if ((i + 1 < lines.size() || lastEnded) && lines[i].ends_with('\r')) lines[i].remove_suffix(1);
    return lines;
}

std::string importedText(std::string_view bytes) {
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF", kUtf16Mark = "\xFF\xFE";
    std::string out;
    bool multiByte = false;
    if (bytes.starts_with(kUtf8Mark)) {
        out = text::gbFromUtf8(bytes.substr(kUtf8Mark.size()));
    } else if (bytes.starts_with(kUtf16Mark)) {
        bytes.remove_prefix(kUtf16Mark.size());
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        out = text::gbFromUtf16(units);
    } else if (text::isUtf8(bytes, &multiByte) && multiByte) {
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
    for (const ui::Row& row : rows)
        for (int k = 0; k < columns && k < static_cast<int>(row.size()); ++k) bytes += row[static_cast<std::size_t>(k)].size();
    std::string out;
    out.reserve(bytes + rows.size() * (static_cast<std::size_t>(columns) * 2 + 2));
    for (const ui::Row& row : rows) {
        for (int k = 0; k < columns; ++k) {
            const std::string_view cell = k < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(k)] : std::string_view();
            if (cell.empty()) out += ' ';
            else out += cell;
            out += '\t';
        }
        out += "\r\n";
    }
    return out;
}

void exportLibrary(MainWindow& w) {
    ui::FileDialog& dialog = w.通用对话框1;
    dialog.save = true;
    dialog.initialDirectory = storage::runDirectory();
    dialog.filter = filterText();
    const LibraryDescriptor* lib = libraryOnPage(w.高级选择夹1.currentPage());
    if (!lib) return;
    // Every data column and the untitled one.
    const std::string text = libraryText(w.*lib->list, lib->dataFields + 1);
    if (!dialog.open()) return;
    const std::string path = dialog.fileName + ".txt";
    ui::Backend& b = w.backend();
    if (platform::fileSystem().writeAll(path, text))
        b.messageBox(GB("导出成功"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
    else
        b.messageBox(GB("导出失败：无法写入文件 ") + path, ui::defaultMessageTitle(), ui::MessageKind::Warning);
}

void importLibrary(MainWindow& w) {
    ui::FileDialog& dialog = w.通用对话框2;
    dialog.initialDirectory = storage::runDirectory();
    dialog.filter = filterText();
    const LibraryDescriptor* lib = libraryOnPage(w.高级选择夹1.currentPage());
    if (!lib) return;
    bool told = false;
    if (dialog.open()) {
        std::string bytes;
        platform::fileSystem().readAll(dialog.fileName, bytes);
        const std::string text = importedText(bytes);
        bytes = std::string();
        ui::Backend& b = w.backend();
        auto store = storage::openStore(lib->storeFile, w.dataKey);
        if (!store) {
            shared::showCannotOpenStore(b, lib->storeFile);
            told = true;
        } else if (shared::sealedWithoutKey(*store, w.dataKey)) {
            store.reset();
            shared::showSealedElsewhere(b, lib->storeFile);
            told = true;
        } else {
            const std::vector<int> fields = dataFieldIndexes(*store, *lib);
            // Without its header record the file is not a library store: the
            // first line would take the header's place.
            bool added = store->recordCount() >= 1;
            for (std::string_view line : splitLines(text)) {
                if (!added) break;
                // An empty line holds no entry.
                if (line.empty()) continue;
                const std::vector<std::string_view> pieces = splitPieces(line, "\t");
                // A record not added leaves the cursor where it was: on the
                // header record, or an entry imported before.
                added = store->addBlank();
                if (!added) break;
                // Missing pieces leave their fields empty.
                for (std::size_t k = 0; k < fields.size() && k < pieces.size(); ++k)
                    store->write(fields[k], pieces[k]);
            }
            // All lines reach the file in one commit, or none do.
            const bool committed = added && store->close();
            store.reset();
            if (!committed) {
                shared::showCannotSaveStore(b, lib->storeFile);
                told = true;
            }
        }
    }
    // The user hears about the file once per import.
    loadLibrary(w, *lib, !told);
}

}  // namespace vorda::libraries
