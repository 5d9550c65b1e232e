#include "libraries/library.h"

#include <algorithm>
#include <cstring>

#include "shared/store_errors.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "text/gb18030.h"
#include "text/one_line.h"

namespace vorda::libraries {

using storage::RecordStore;
using W = MainWindowControls;

namespace {

// A digest of a sequence of texts, the entries' cells in order; 0 for none.
// Not for an adversary: it tells whether the entries changed.
class EntriesDigest {
public:
    EntriesDigest() = default;
    // Goes on from the digest of the texts before.
    explicit EntriesDigest(std::uint64_t before) : h_(before) {}
    void add(std::string_view text) {
        const char* p = text.data();
        const std::size_t n = text.size();
        mix(n + 1);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) mix(load<std::uint64_t>(p + i));
        if (i == n) return;
        // The last bytes are read in fixed-size pieces, which may overlap
        // bytes already taken: a copy of variable length costs more than
        // the rest of the text.
        if (n >= 8) {
            mix(load<std::uint64_t>(p + n - 8));
        } else if (n >= 4) {
            mix(std::uint64_t{load<std::uint32_t>(p)} << 32 | load<std::uint32_t>(p + n - 4));
        } else {
            const auto byte = [&](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(p[at])}; };
            mix(byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1));
        }
    }
    std::uint64_t value() const { return h_; }

private:
    template <typename T>
    static T load(const char* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    void mix(std::uint64_t v) {
        h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ULL;
        h_ ^= h_ >> 32;
    }
    std::uint64_t h_ = 0;
};

// A stored field as the list shows it: one line. Earlier versions kept the
// line breaks of a browser's export; the next save writes them as shown.
std::string_view shownText(std::string_view stored, std::string& scratch) {
    if (text::isOneLine(stored)) return stored;
    scratch = text::oneLine(stored);
    return scratch;
}

// The entry records of the store, records 2..records, as the list shows them.
std::uint64_t storedEntriesDigest(RecordStore& store, const std::vector<int>& fields, int records) {
    EntriesDigest d;
    std::string scratch;
    store.first();
    store.skip();
    for (int i = 1; i < records; ++i) {
        for (int f : fields) d.add(shownText(store.readView(f), scratch));
        store.skip();
    }
    return d.value();
}

bool rowIsRecord(const RecordStore& store, const ui::Row& row, const std::vector<int>& fields) {
    ui::RowCursor cells(row);
    for (const int field : fields)
        if (cells.next() != store.readView(field)) return false;
    return true;
}

// When the rows are the stored entries with some taken out, as after a
// deletion, marks the records of those deleted and purges them: the file
// rewriting every record gives, without moving every text after the first
// one taken out. False, with nothing changed, when the rows are not that.
bool keepOnlyTheRows(RecordStore& store, const std::vector<int>& fields, std::span<const ui::Row> rows, int records) {
    std::vector<int> removed;
    std::size_t next = 0;
    store.first();
    store.skip();
    for (int entry = 0; entry < records - 1; ++entry, store.skip()) {
        if (next < rows.size() && rowIsRecord(store, rows[next], fields)) {
            ++next;
            continue;
        }
        removed.push_back(entry);
        if (removed.size() > static_cast<std::size_t>(records - 1) - rows.size()) return false;
    }
    if (next != rows.size()) return false;
    store.first();
    int at = 0;
    for (int entry : removed) {
        store.skip(entry + 1 - at);
        at = entry + 1;
        store.deleteCurrent();
    }
    return store.purgeDeleted();
}

std::uint64_t listDigest(const ui::ListView& list, int dataFields) {
    EntriesDigest d;
    for (const ui::Row& row : list.rowsView()) {
        ui::RowCursor cells(row);
        for (int k = 0; k < dataFields; ++k) d.add(cells.next());
    }
    return d.value();
}

void showChangedSinceLoaded(ui::Backend& b, const std::string& fileName) {
    b.messageBox(GB("数据文件 ") + fileName +
                     GB(" 中的条目与列表加载时的不同，可能已被另一个运行中的 Vorda 更改。为免覆盖这些条目，"
                         "本次更改没有保存；请在重新加载的列表中重做。"),
                 GB("错误"), ui::MessageKind::Warning);
}

}  // namespace

std::vector<int> dataFieldIndexes(const RecordStore& store, const LibraryDescriptor& lib) {
    std::vector<int> fields;
    for (int k = 0; k < lib.dataFields; ++k) fields.push_back(store.fieldIndex(datafiles::fieldName(k + 1)));
    return fields;
}

const LibraryDescriptor& customLibrary() {
    static const LibraryDescriptor lib{
        shared::kCustomPage,
        datafiles::kDataFile,
        6,
        &W::超级列表框1,
        {&W::编辑框1, &W::编辑框2, &W::编辑框3, &W::编辑框4, &W::编辑框5, &W::编辑框6},
        {&W::超级按钮5, &W::超级按钮7, &W::超级按钮3, &W::超级按钮8, &W::超级按钮6, &W::超级按钮9},
        // The row captioned "自定义库已存 " shows this library's count.
        &W::透明标签18,
        &W::透明标签20,
        &W::透明标签22,
        &MainWindow::customCountPlace,
        &W::加载按钮,
        &W::刷新按钮,
        &W::超级按钮4,
        &W::超级按钮10,
        &W::编辑框7,
        &W::搜索按钮1,
        true,
        false,
        &MainWindow::customEntries,
        &MainWindow::菜单1,
    };
    return lib;
}

const LibraryDescriptor& passwordLibrary() {
    static const LibraryDescriptor lib{
        shared::kPasswordPage,
        datafiles::kDataExFile,
        5,
        &W::超级列表框2,
        {&W::编辑1, &W::编辑2, &W::编辑3, &W::编辑4, &W::编辑5},
        {&W::超级按钮13, &W::超级按钮14, &W::超级按钮15, &W::超级按钮16, &W::超级按钮17},
        // The row captioned "密码库已存 " shows this library's count.
        &W::透明标签4,
        &W::透明标签19,
        &W::透明标签21,
        &MainWindow::passwordCountPlace,
        &W::加载按钮1,
        &W::刷新按钮1,
        &W::超级按钮18,
        &W::超级按钮19,
        &W::编辑6,
        &W::搜索按钮2,
        false,
        true,
        &MainWindow::passwordEntries,
        &MainWindow::菜单2,
    };
    return lib;
}

const LibraryDescriptor* libraryOnPage(int page) {
    if (page == shared::kCustomPage) return &customLibrary();
    if (page == shared::kPasswordPage) return &passwordLibrary();
    return nullptr;
}

void showEntryCount(MainWindow& w, const LibraryDescriptor& lib, std::size_t count) {
    const ui::Label& label = w.*lib.countLabel;
    const ui::Label& unit = w.*lib.countUnit;
    const shared::CountPlace& place = w.*lib.countPlace;
    const std::string text = std::to_string(count);
    int width = place.width, shift = 0;
    if (text.size() > 3) {
        width = std::max(place.width, label.textWidth(text));
        const ui::Label& caption = w.*lib.countCaption;
        std::string captionText = caption.text();
        while (!captionText.empty() && captionText.back() == ' ') captionText.pop_back();
        const int captionEnd = caption.left() + caption.textWidth(captionText);
        const int rowEnd = place.unitLeft + width - place.width + unit.textWidth(unit.text());
        // Six digits fill the sidebar's whole width: take the room the caption leaves.
        shift = std::clamp(rowEnd - w.图片框3.width(), 0, std::max(0, place.left - captionEnd - 1));
    }
    label.setText(text);
    const ui::Backend::Rect r = label.backend().rect(label.id());
    if (r.left != place.left - shift || r.width != width)
        label.backend().setRect(label.id(), {place.left - shift, r.top, width, r.height});
    const int unitLeft = place.unitLeft + width - place.width - shift;
    if (unit.left() != unitLeft) unit.setLeft(unitLeft);
}

bool loadLibrary(MainWindow& w, const LibraryDescriptor& lib, bool reportFailure) {
    auto opened = datafiles::openStore(lib.storeFile, w.dataKey);
    // Sealed since the window opened, the file shows no entry to it.
    const bool sealedElsewhere = opened && shared::sealedWithoutKey(*opened, w.dataKey);
    if (!opened || sealedElsewhere) {
        opened.reset();
        // Rows the file held when last read stay in sight; a change it never
        // took does not.
        const ui::ListView& list = w.*lib.list;
        shared::LoadedEntries& loaded = w.*lib.loaded;
        if (loaded.version.empty() || listDigest(list, lib.dataFields) != loaded.digest) {
            list.setRows({});
            loaded = {};
        }
        loaded.unavailable = true;
        showEntryCount(w, lib, list.rowsView().size());
        if (reportFailure && sealedElsewhere) shared::showSealedElsewhere(w.backend(), lib.storeFile);
        else if (reportFailure) shared::showCannotOpenStore(w.backend(), lib.storeFile);
        return false;
    }
    RecordStore& store = *opened;
    const int records = store.recordCount();
    // An open store stands on record 1; the entries start at record 2.
    store.skip();
    const ui::ListView& list = w.*lib.list;
    const std::vector<int> fields = dataFieldIndexes(store, lib);
    // Rows as wide as the list, so that the list need not widen each of them
    // for the untitled column.
    const auto columns = std::max<std::size_t>(fields.size(), static_cast<std::size_t>(list.columnCount()));
    // The old rows' memory takes the new texts.
    std::vector<ui::Row> rows = list.takeRows();
    rows.resize(records > 1 ? static_cast<std::size_t>(records - 1) : 0);
    EntriesDigest digest;
    std::vector<std::string_view> texts(fields.size());
    std::vector<std::string> scratch(fields.size());
    for (ui::Row& row : rows) {
        std::size_t bytes = columns;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            texts[k] = shownText(store.readView(fields[k]), scratch[k]);
            bytes += texts[k].size();
        }
        row.clear();
        row.reserve(bytes);
        for (const std::string_view text : texts) {
            row.push_back(text);
            digest.add(text);
        }
        row.resize(columns);
        store.skip();
    }
    w.*lib.loaded = {digest.value(), store.version()};
    store.close();
    list.setRows(std::move(rows));
    showEntryCount(w, lib, records > 1 ? static_cast<std::size_t>(records - 1) : 0);
    return true;
}

bool ensureLoaded(MainWindow& w, const LibraryDescriptor& lib) {
    return !(w.*lib.loaded).unavailable || loadLibrary(w, lib);
}

namespace {

// saveLibrary; rowsStored tells that the file now holds exactly the list's
// rows, as a reload would show them.
bool saveRows(MainWindow& w, const LibraryDescriptor& lib, bool& rowsStored) {
    rowsStored = false;
    ui::Backend& b = w.backend();
    const ui::ListView& list = w.*lib.list;
    auto opened = datafiles::openStore(lib.storeFile, w.dataKey);
    if (!opened) {
        shared::showCannotOpenStore(b, lib.storeFile);
        return false;
    }
    if (shared::sealedWithoutKey(*opened, w.dataKey)) {
        opened.reset();
        shared::showSealedElsewhere(b, lib.storeFile);
        return false;
    }
    RecordStore& store = *opened;
    const std::vector<int> fields = dataFieldIndexes(store, lib);
    // What the entries are once written, for the next save to compare with.
    EntriesDigest written;
    bool asWritten = true;  // every cell went in whole
    // Writes a row's cells; false when its first cell could not be written.
    auto writeRow = [&](const ui::Row& row) {
        auto cell = row.begin();
        bool firstWritten = true;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            std::string_view text;
            if (cell != row.end()) text = *cell++;
            const std::size_t given = text.size();
            const bool wrote = store.write(fields[k], text);
            // A list cell holds no zero byte: only its length may cut it.
            if (!wrote) text = {};
            if (text.size() > datafiles::kStoreFieldLength) text = storage::storedText(text, datafiles::kStoreFieldLength);
            if (!wrote || text.size() != given) asWritten = false;
            written.add(text);
            if (k == 0) firstWritten = wrote;
        }
        return firstWritten;
    };
    const int records = store.recordCount();
    const int rows = static_cast<int>(list.rowsView().size());
    if (records < 1) {
        // Without its header record the file is not a library store; entries
        // written now would take the header's place.
        store.close();
        shared::showCannotSaveStore(b, lib.storeFile);
        return false;
    }
    // The list stands for the entries it was filled from. When the store's
    // differ, another instance saved or imported since (or the list never came
    // from the store), and writing the list would undo that.
    shared::LoadedEntries& loaded = w.*lib.loaded;
    // An unchanged file holds them still; after any commit, ours too, only
    // their texts tell.
    const bool sameFile = !loaded.version.empty() && store.version() == loaded.version;
    if (!sameFile && storedEntriesDigest(store, fields, records) != loaded.digest) {
        store.close();
        // Nothing changed in the list: nothing is lost by keeping the store's.
        if (listDigest(list, lib.dataFields) == loaded.digest) return true;
        showChangedSinceLoaded(b, lib.storeFile);
        return false;
    }
    const std::span<const ui::Row> listRows = list.rowsView();
    int refusedNames = 0;  // appended rows whose name the store refused
    if (records >= rows + 2 && keepOnlyTheRows(store, fields, listRows, records)) {
        for (const ui::Row& row : listRows) {
            ui::RowCursor cells(row);
            for (std::size_t k = 0; k < fields.size(); ++k) written.add(cells.next());
        }
    } else if (records >= rows + 2) {
        store.first();
        store.skip();
        for (int i = 0; i < rows; ++i) {
            writeRow(listRows[static_cast<std::size_t>(i)]);
            store.skip();
        }
        for (int i = rows; i <= records - 2; ++i) {
            store.deleteCurrent();
            store.skip();
        }
        store.purgeDeleted();
    } else {
        store.first();
        store.skip();
        for (int i = 0; i <= records - 2; ++i) {
            writeRow(listRows[static_cast<std::size_t>(i)]);
            store.skip();
        }
        for (int i = records - 1; i < rows; ++i) {
            // Without its record the row would go nowhere, or into the one before.
            if (!store.addBlank()) {
                opened.reset();
                shared::showCannotSaveStore(b, lib.storeFile);
                return false;
            }
            if (!writeRow(listRows[static_cast<std::size_t>(i)])) ++refusedNames;
            store.skip();
        }
    }
    std::string version;
    const bool committed = store.close(&version);
    // Told once the store is closed: a message box runs the window, and a
    // handler run from it may open and close stores of its own.
    for (int i = 0; i < refusedNames; ++i) b.messageBox(GB("失败"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
    if (!committed) {
        shared::showCannotSaveStore(b, lib.storeFile);
        return false;
    }
    loaded = {written.value(), version};
    rowsStored = asWritten && refusedNames == 0;
    return true;
}

}  // namespace

bool saveLibrary(MainWindow& w, const LibraryDescriptor& lib) {
    bool rowsStored = false;
    return saveRows(w, lib, rowsStored);
}

bool listShowsStore(MainWindow& w, const LibraryDescriptor& lib, const RecordStore& store) {
    const shared::LoadedEntries& loaded = w.*lib.loaded;
    return !loaded.version.empty() && store.version() == loaded.version &&
           listDigest(w.*lib.list, lib.dataFields) == loaded.digest;
}

std::vector<ui::Row> storedRows(MainWindow& w, const LibraryDescriptor& lib, RecordStore& store, int from) {
    const std::vector<int> fields = dataFieldIndexes(store, lib);
    const auto columns = std::max<std::size_t>(fields.size(), static_cast<std::size_t>((w.*lib.list).columnCount()));
    std::vector<ui::Row> rows;
    const int entries = store.recordCount() - 1;
    if (from >= entries) return rows;
    rows.resize(static_cast<std::size_t>(entries - from));
    store.first();
    store.skip(from + 1);
    std::string scratch;
    for (ui::Row& row : rows) {
        std::size_t bytes = columns;
        for (int f : fields) bytes += store.readView(f).size();
        row.reserve(bytes);
        for (int f : fields) row.push_back(shownText(store.readView(f), scratch));
        row.resize(columns);
        store.skip();
    }
    return rows;
}

void showAppended(MainWindow& w, const LibraryDescriptor& lib, std::vector<ui::Row> rows, const std::string& version) {
    shared::LoadedEntries& loaded = w.*lib.loaded;
    EntriesDigest digest(loaded.digest);
    for (const ui::Row& row : rows) {
        ui::RowCursor cells(row);
        for (int k = 0; k < lib.dataFields; ++k) digest.add(cells.next());
    }
    loaded = {digest.value(), version};
    const ui::ListView& list = w.*lib.list;
    std::vector<ui::Row> all = list.takeRows();
    all.reserve(all.size() + rows.size());
    for (ui::Row& row : rows) all.push_back(std::move(row));
    const std::size_t count = all.size();
    list.setRows(std::move(all));
    showEntryCount(w, lib, count);
}

void saveAndReload(MainWindow& w, const LibraryDescriptor& lib) {
    bool rowsStored = false;
    const bool told = !saveRows(w, lib, rowsStored);
    if (!rowsStored) {
        loadLibrary(w, lib, !told);
        return;
    }
    // The file holds the rows as they stand: reading it again would show the
    // same. The list starts over as a reload leaves it, nothing selected.
    const ui::ListView& list = w.*lib.list;
    list.setRows(list.takeRows());
    showEntryCount(w, lib, list.rowsView().size());
}

}  // namespace vorda::libraries
