#include "libraries/editing.h"

#include "text/gb18030.h"
#include "text/pinyin.h"

namespace vorda::libraries {

const std::string& searchHint() { return GB("搜索项目"); }

void showSelectedEntry(MainWindow& w, const LibraryDescriptor& lib) {
    const ui::ListView& list = w.*lib.list;
    const std::vector<int> selected = list.selectedRows();
    const int row = selected.empty() ? -1 : selected.front();
    for (int k = 0; k < lib.dataFields; ++k) {
        // Several selected rows leave every box empty.
        const bool one = selected.size() == 1;
        (w.*lib.edits[k]).setText(one ? list.cell(row, k) : std::string());
    }
}

void addOrUpdateEntry(MainWindow& w, const LibraryDescriptor& lib) {
    ui::Backend& b = w.backend();
    const ui::ListView& list = w.*lib.list;
    std::vector<std::string> texts;
    for (int k = 0; k < lib.dataFields; ++k) texts.push_back((w.*lib.edits[k]).text());
    if (texts[0].empty()) {
        b.messageBox(GB("项目名不能为空！"), GB("提示"), ui::MessageKind::Ok);
        return;
    }
    if (!ensureLoaded(w, lib)) return;
    bool updated = false;
    std::span<const ui::Row> rows = list.rowsView();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i][0] != texts[0]) continue;
        const int row = static_cast<int>(i);
        // Several entries may bear the name: the one asked about is in sight.
        for (const int other : list.selectedRows())
            if (other != row) list.deselect(other);
        list.select(row);
        list.ensureVisible(row);
        if (b.messageBox(GB("已存在的项目，确认要更新吗？"), GB("提示"), ui::MessageKind::OkCancel) == ui::Answer::Ok) {
            for (int k = 0; k < lib.dataFields; ++k) list.setCell(row, k, texts[k]);
            updated = true;
        }
        // The question ran the window; the row may have changed.
        rows = list.rowsView();
    }
    if (!updated && b.messageBox(GB("确认添加新项目吗？"), GB("询问"), ui::MessageKind::Question) == ui::Answer::Ok) {
        const int at = list.rowCount();
        list.insertRow(at);
        for (int k = 0; k < lib.dataFields; ++k) list.setCell(at, k, texts[k]);
    }
    saveAndReload(w, lib);
}

void deleteSelectedEntries(MainWindow& w, const LibraryDescriptor& lib) {
    const ui::ListView& list = w.*lib.list;
    const std::vector<int> selected = list.selectedRows();
    if (selected.empty()) return;
    if (w.backend().messageBox(GB("确认要删除选中项吗？"), GB("提示"), ui::MessageKind::OkCancel) != ui::Answer::Ok) {
        if (lib.reloadWhenDeleteDeclined) saveAndReload(w, lib);
        return;
    }
    ui::BusyCursor busy(w.backend());
    // The rows that deleting one by one at s[j] - j leaves, in one pass: one
    // at a time, each deletion redrew the list and reapplied the selection.
    list.deleteRows(selected);
    saveAndReload(w, lib);
}

void deleteByPage(MainWindow& w) {
    if (const LibraryDescriptor* lib = libraryOnPage(w.高级选择夹1.currentPage())) deleteSelectedEntries(w, *lib);
}

void searchEntries(MainWindow& w, const LibraryDescriptor& lib) {
    const ui::ListView& list = w.*lib.list;
    // Taking the focus from the search box may put the hint back into it first.
    list.focus();
    const std::string wanted = (w.*lib.searchBox).text();
    std::span<const ui::Row> rows = list.rowsView();
    if (wanted.empty() || rows.empty()) return;
    ui::BusyCursor busy(w.backend());
    const text::PinyinQuery byPinyin(wanted);
    std::vector<int> matches;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (text::findAtCharStart(rows[i][0], wanted) != std::string_view::npos || byPinyin.matches(rows[i][0]))
            matches.push_back(static_cast<int>(i));
    if (matches.empty()) return;
    list.focus();
    // All at once: a redraw and a scroll for each match took seconds.
    list.selectAndScroll(matches);
}

void copyField(MainWindow& w, const LibraryDescriptor& lib, int column) {
    const std::string value = (w.*lib.edits[column]).text();
    if (value.empty()) return;
    // A clipboard that cannot be opened gets nothing; the notice shows anyway.
    w.backend().setClipboardText(value);
    w.backend().timedNotice(GB("      已复制项目到剪贴板！"), GB("文本复制"), 200);
}

}  // namespace vorda::libraries
