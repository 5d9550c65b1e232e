/*
 * Lets a row of the custom or password list be dragged onto another row. A press records the
 * pointer's y and starts a drag. The first move builds a caption from the current row's cells, and
 * later moves draw it on 画板1 next to the pointer. On release, the row moves to the row under the
 * pointer and the library is saved and reloaded. Pointer moves over the main window or the page
 * control cancel a drag.
 */
#include "libraries/drag.h"

#include <cmath>

#include "libraries/editing.h"

namespace vorda::libraries {

namespace {

constexpr int kCaptionX = 195;
constexpr int kCaptionY = 75;
constexpr int kPixelsPerCaptionByte = 15;
constexpr int kCaptionHeight = 16;
// moveRow carries only this many columns of a row across.
constexpr int kMovedColumns = 6;
const ui::Color kCaptionColor = ui::palette::kBlack;

}  // namespace

void cancelDrag(MainWindow& w) {
    w.画板1.clear();
    w.画板1.setHeight(0);
    w.画板1.setWidth(0);
    shared::DragState& s = w.drag;
    s.dragging = false;
    s.caption.clear();
    // The caption's memory is released as well, not just its text.
    s.caption.shrink_to_fit();
}

void dragPress(MainWindow& w, const LibraryDescriptor&, int, int y) {
    shared::DragState& s = w.drag;
    s.dragging = true;
    s.pressY = y;
}

void dragMove(MainWindow& w, const LibraryDescriptor& lib, int x, int y) {
    shared::DragState& s = w.drag;
    if (!s.dragging) return;
    const ui::ListView& list = w.*lib.list;
    if (s.caption.empty()) {
        const int row = list.currentRow();
        const int columns = list.columnCount();
        // This first move only builds the caption, two spaces before each cell, and returns
        // without drawing anything.
        for (int k = 0; k < columns; ++k) s.caption += "  " + list.cell(row, k);
        return;
    }
    w.画板1.setLeft(list.left() + x + kCaptionX);
    w.画板1.setTop(list.top() + y + kCaptionY);
    // The width is proportional to the caption's bytes; for example, a 20-byte caption is 300
    // pixels wide.
    w.画板1.setWidth(static_cast<int>(s.caption.size()) * kPixelsPerCaptionByte);
    w.画板1.setHeight(kCaptionHeight);
    w.画板1.setTextColor(kCaptionColor);
    w.画板1.writeLine(s.caption);
}

int estimateDropRow(int currentRow, int pressY, int y) {
    if (currentRow < 0) return 0;
    // For example, a pointer 1.5 row pitches below the press rounds to 2, so row 4 gives 6.
    const double rows = (static_cast<double>(y) - pressY) / ui::kRowPitch;
    return currentRow + static_cast<int>(std::lround(rows));
}

void dragDrop(MainWindow& w, const LibraryDescriptor& lib, int x, int y) {
    shared::DragState& s = w.drag;
    const ui::ListView& list = w.*lib.list;
    // The estimate only decides whether to move; the target row comes from the hit test.
    const int estimate = estimateDropRow(list.currentRow(), s.pressY, y);
    if (s.dragging) {
        cancelDrag(w);
        const int from = list.currentRow();
        // Without a selected row there is nothing to move.
        if (estimate < list.rowCount() && from >= 0) {
            list.deselect(from);
            // A hit test of -1 sends the row to the last place, as moveRow reads -1.
            moveRow(list, from, list.hitTest(x, y));
        }
    }
    // The save and reload run even when no drag was under way.
    saveAndReload(w, lib);
}

void moveRow(const ui::ListView& list, int from, int to) {
    if (from == to) return;
    const int rows = list.rowCount();
    if (from < 0 || from >= rows) return;
    if (to == -1) to = rows - 1;
    list.deselect(to);
    const int image = list.stateImage(from);
    std::string texts[kMovedColumns];
    // The image and texts are read before the deletion, which drops them from the list.
    for (int k = 0; k < kMovedColumns; ++k) texts[k] = list.cell(from, k);
    list.deleteRow(from);
    // to counts rows after the deletion; for example, moving row 2 to 5 places it after the row
    // that was at 5.
    list.insertRow(to);
    list.setStateImage(to, image);
    for (int k = 0; k < kMovedColumns; ++k) list.setCell(to, k, texts[k]);
    list.select(to);
}

void bindDragEvents(MainWindow& w) {
    MainWindow* win = &w;
    for (const LibraryDescriptor* lib : {&customLibrary(), &passwordLibrary()}) {
        const ui::ListView& list = w.*lib->list;
        list.on(ui::EventKind::LeftDown, [win, lib](const ui::Event& e) { dragPress(*win, *lib, e.x, e.y); });
        list.on(ui::EventKind::MouseMove, [win, lib](const ui::Event& e) { dragMove(*win, *lib, e.x, e.y); });
        list.on(ui::EventKind::LeftUp, [win, lib](const ui::Event& e) { dragDrop(*win, *lib, e.x, e.y); });
    }
    w.window.on(ui::EventKind::MouseMove, [win](const ui::Event&) { cancelDrag(*win); });
    w.window.on(ui::EventKind::LeftUp, [win](const ui::Event&) {
        // A release only cancels when a drag is in progress, unlike a move, which always cancels.
        if (win->drag.dragging) cancelDrag(*win);
    });
    w.高级选择夹1.on(ui::EventKind::MouseMove, [win](const ui::Event&) { cancelDrag(*win); });
}

}  // namespace vorda::libraries
