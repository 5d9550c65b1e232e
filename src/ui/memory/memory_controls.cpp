// Controls as plain state: what handlers set and read on them, and what
// they attach (tips, limits, popup menus, shortcuts, edit menu items).
#include "ui/memory/memory_backend.h"

#include <algorithm>
#include <utility>

#include "text/gb18030.h"
#include "ui/memory/memory_internal.h"

namespace vorda::ui {

using namespace memory;

// --- any control -----------------------------------------------------------

std::string MemoryBackend::text(ControlId c) {
    // When live finds no usable node it returns null, and each getter below then answers a default
    // (empty text, false, an empty Rect, kBlack, 0 or -1) instead of reading a node.
    const Node* n = live(c, "text");
    return n ? n->text : std::string();
}

void MemoryBackend::setText(ControlId c, const std::string& text) {
    // What is stored is windowText(text), not the argument itself, so text() may later answer
    // something other than what was passed here.
    if (Node* n = live(c, "setText")) n->text = windowText(text);
}

bool MemoryBackend::visible(ControlId c) {
    const Node* n = live(c, "visible");
    return n && n->visible;
}

void MemoryBackend::setVisible(ControlId c, bool visible) {
    if (Node* n = live(c, "setVisible")) n->visible = visible;
}

Backend::Rect MemoryBackend::rect(ControlId c) {
    const Node* n = live(c, "rect");
    return n ? n->rect : Rect{};
}

void MemoryBackend::setRect(ControlId c, const Rect& r) {
    if (Node* n = live(c, "setRect")) n->rect = r;
}

void MemoryBackend::setTextColor(ControlId c, Color color) {
    if (Node* n = live(c, "setTextColor")) n->textColor = color;
}

Color MemoryBackend::textColor(ControlId c) {
    const Node* n = live(c, "textColor");
    return n ? n->textColor : kBlack;
}

// A control that is not live measures 0 wide whatever the text.
int MemoryBackend::textWidth(ControlId c, const std::string& text) {
    if (!live(c, "textWidth")) return 0;
    int width = 0;
    // Steps through the string one character at a time, using the byte length text::charLength
    // reports at each position. A one-byte character adds kNarrowCharWidth and any longer one adds
    // kWideCharWidth, so "a" followed by one two-byte character measures kNarrowCharWidth +
    // kWideCharWidth.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = text::charLength(text, at);
        width += length == 1 ? kNarrowCharWidth : kWideCharWidth;
        at += length;
    }
    return width;
}

void MemoryBackend::setFocus(ControlId c) {
    // Focus goes through moveFocus rather than a plain store, and hasFocus then compares against
    // focused_.
    if (live(c, "setFocus")) moveFocus(c);
}

bool MemoryBackend::hasFocus(ControlId c) { return live(c, "hasFocus") && focused_ == c; }

// --- check boxes -----------------------------------------------------------

bool MemoryBackend::checked(ControlId c) {
    // kindNode yields a node only for a live control of the named kind, so using a page control as
    // a check box reads false and sets nothing.
    const Node* n = kindNode(c, Kind::CheckBox, "checked");
    return n && n->checked;
}

void MemoryBackend::setChecked(ControlId c, bool checked) {
    if (Node* n = kindNode(c, Kind::CheckBox, "setChecked")) n->checked = checked;
}

// --- page controls ---------------------------------------------------------

int MemoryBackend::currentPage(ControlId c) {
    const Node* n = kindNode(c, Kind::PageControl, "currentPage");
    return n ? n->currentPage : -1;
}

void MemoryBackend::setCurrentPage(ControlId c, int page) {
    Node* n = kindNode(c, Kind::PageControl, "setCurrentPage");
    // A page index outside 0..pages.size()-1 is dropped silently and the current page stays as it
    // was.
    if (n && page >= 0 && page < static_cast<int>(n->pages.size())) n->currentPage = page;
}

void MemoryBackend::setPageHeadersVisible(ControlId c, bool visible) {
    if (Node* n = kindNode(c, Kind::PageControl, "setPageHeadersVisible")) n->headersVisible = visible;
}

bool MemoryBackend::pageHeadersVisible(ControlId c) {
    const Node* n = kindNode(c, Kind::PageControl, "pageHeadersVisible");
    return n && n->headersVisible;
}

// --- list views ------------------------------------------------------------

int MemoryBackend::rowCount(ControlId c) {
    const Node* n = listNode(c, "rowCount");
    return n ? static_cast<int>(n->rows.size()) : 0;
}

int MemoryBackend::columnCount(ControlId c) {
    const Node* n = listNode(c, "columnCount");
    return n ? static_cast<int>(n->columnTitles.size()) : 0;
}

std::string MemoryBackend::columnTitle(ControlId c, int column) {
    const Node* n = listNode(c, "columnTitle");
    // A column outside the titles answers an empty string, and setColumnTitle below ignores it the
    // same way.
    if (!n || column < 0 || column >= static_cast<int>(n->columnTitles.size())) return {};
    return n->columnTitles[static_cast<std::size_t>(column)];
}

void MemoryBackend::setColumnTitle(ControlId c, int column, const std::string& title) {
    Node* n = listNode(c, "setColumnTitle");
    if (!n || column < 0 || column >= static_cast<int>(n->columnTitles.size())) return;
    n->columnTitles[static_cast<std::size_t>(column)] = title;
}

std::string MemoryBackend::cell(ControlId c, int row, int column) {
    // Copies out of the view, so the result stays valid after the row changes.
    return std::string(cellView(c, row, column));
}

std::string_view MemoryBackend::cellView(ControlId c, int row, int column) {
    // listWithRow vouches for the row index; here only a negative column is turned away.
    const Node* n = listWithRow(c, row, "cell");
    if (!n || column < 0) return {};
    return n->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void MemoryBackend::setCell(ControlId c, int row, int column, const std::string& text) {
    Node* n = listWithRow(c, row, "setCell");
    if (!n || column < 0) return;
    n->rows[static_cast<std::size_t>(row)].set(static_cast<std::size_t>(column), text);
}

void MemoryBackend::insertRow(ControlId c, int at) {
    Node* n = listNode(c, "insertRow");
    if (!n || at < 0) return;
    // Like the Win32 list view, an index past the end appends.
    const auto pos = static_cast<std::ptrdiff_t>(std::min<std::size_t>(static_cast<std::size_t>(at), n->rows.size()));
    // A new row gets one cell per column title, and rowStates is widened at the same position so
    // the two vectors stay parallel.
    n->rows.insert(n->rows.begin() + pos, Row(n->columnTitles.size()));
    n->rowStates.insert(n->rowStates.begin() + pos, RowState{});
}

void MemoryBackend::deleteRow(ControlId c, int row) {
    Node* n = listWithRow(c, row, "deleteRow");
    if (!n) return;
    // listWithRow has already checked the row, so both erases remove the same index.
    n->rows.erase(n->rows.begin() + row);
    n->rowStates.erase(n->rowStates.begin() + row);
}

void MemoryBackend::deleteRows(ControlId c, std::span<const int> rows) {
    Node* n = listNode(c, "deleteRows");
    if (!n) return;
    // Out-of-range and repeated indices are harmless: they either fall outside gone or set the
    // same flag twice.
    std::vector<bool> gone(n->rows.size());
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(gone.size())) gone[static_cast<std::size_t>(r)] = true;
    // Compacts in one pass, keeping the order of the remaining rows. With five rows and {3, 1, 3,
    // 9}, rows 0, 2 and 4 stay as the new 0, 1 and 2.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n->rows.size(); ++i) {
        if (gone[i]) continue;
        if (kept != i) {
            n->rows[kept] = std::move(n->rows[i]);
            n->rowStates[kept] = n->rowStates[i];
        }
        ++kept;
    }
    n->rows.resize(kept);
    n->rowStates.resize(kept);
}

void MemoryBackend::setRows(ControlId c, std::vector<Row> rows) {
    Node* n = listNode(c, "setRows");
    if (!n) return;
    // Every incoming row is padded or cut to the column count, and every row state (selection,
    // state image) starts fresh.
    for (Row& cells : rows) cells.resize(n->columnTitles.size());
    n->rows = std::move(rows);
    n->rowStates.assign(n->rows.size(), RowState{});
}

std::vector<Row> MemoryBackend::takeRows(ControlId c) {
    Node* n = listNode(c, "takeRows");
    if (!n) return {};
    // The moved-from vector is cleared as well, so the list is left truly empty with no stale row
    // states.
    std::vector<Row> out = std::move(n->rows);
    n->rows.clear();
    n->rowStates.clear();
    return out;
}

std::span<const Row> MemoryBackend::rowsView(ControlId c) {
    const Node* n = listNode(c, "rowsView");
    // The span views the node's own vector, so any later change to the rows can invalidate it.
    return n ? std::span<const Row>(n->rows) : std::span<const Row>();
}

bool MemoryBackend::selected(ControlId c, int row) {
    const Node* n = listWithRow(c, row, "selected");
    return n && n->rowStates[static_cast<std::size_t>(row)].selected;
}

void MemoryBackend::setSelected(ControlId c, int row, bool selected) {
    if (Node* n = listWithRow(c, row, "setSelected")) n->rowStates[static_cast<std::size_t>(row)].selected = selected;
}

std::vector<int> MemoryBackend::selectedRows(ControlId c) {
    std::vector<int> out;
    if (const Node* n = listNode(c, "selectedRows"))
        for (std::size_t i = 0; i < n->rowStates.size(); ++i)
            if (n->rowStates[i].selected) out.push_back(static_cast<int>(i));
    return out;
}

int MemoryBackend::stateImage(ControlId c, int row) {
    const Node* n = listWithRow(c, row, "stateImage");
    return n ? n->rowStates[static_cast<std::size_t>(row)].stateImage : 0;
}

void MemoryBackend::setStateImage(ControlId c, int row, int image) {
    if (Node* n = listWithRow(c, row, "setStateImage")) n->rowStates[static_cast<std::size_t>(row)].stateImage = image;
}

int MemoryBackend::hitTest(ControlId c, int x, int y) {
    const Node* n = listNode(c, "hitTest");
    // A point outside the control's width and height misses. Otherwise the row is y / kRowHeight
    // with no scroll offset, so y = 2 * kRowHeight + 1 hits row 2 if at least three rows exist.
    if (!n || x < 0 || y < 0 || x >= n->rect.width || y >= n->rect.height) return -1;
    const int row = y / kRowHeight;
    return row < static_cast<int>(n->rows.size()) ? row : -1;
}

void MemoryBackend::ensureVisible(ControlId c, int row) {
    Node* n = listNode(c, "ensureVisible");
    // Only records the row in scrolledTo; an out-of-range row leaves it unchanged.
    if (n && row >= 0 && row < static_cast<int>(n->rows.size())) n->scrolledTo = row;
}

void MemoryBackend::selectAndScroll(ControlId c, std::span<const int> rows) {
    Node* n = listNode(c, "selectAndScroll");
    if (!n) return;
    // Adds to the selection without clearing rows already selected, and scrolledTo ends on the
    // last valid row given. {4, -1, 2} selects rows 4 and 2 and leaves scrolledTo at 2.
    for (int r : rows) {
        if (r < 0 || r >= static_cast<int>(n->rows.size())) continue;
        n->rowStates[static_cast<std::size_t>(r)].selected = true;
        n->scrolledTo = r;
    }
}

// --- canvases, tips, menus -------------------------------------------------

void MemoryBackend::clearCanvas(ControlId c) {
    if (Node* n = kindNode(c, Kind::Canvas, "clearCanvas")) n->lines.clear();
}

void MemoryBackend::writeLine(ControlId c, const std::string& text) {
    if (Node* n = kindNode(c, Kind::Canvas, "writeLine")) n->lines.push_back(text);
}

void MemoryBackend::attachTip(ControlId target, const std::string& text) {
    if (Node* n = live(target, "attachTip")) n->tip = text;
}

void MemoryBackend::showTip(ControlId target, const std::string& text) {
    // Any tip already shown is dropped first, so even a dead target clears it. A new tip lasts
    // until now_ + kTipShowMs, when advanceClock resets shownTip_.
    shownTip_.reset();
    if (live(target, "showTip")) shownTip_ = ShownTip{target, text, now_ + kTipShowMs};
}

void MemoryBackend::setTextLimit(ControlId edit, std::size_t bytes, const std::string& tipWhenCut) {
    if (Node* n = live(edit, "setTextLimit")) {
        // The limit is counted in bytes, and the tip is kept alongside it.
        n->textLimit = bytes;
        n->limitTip = tipWhenCut;
    }
}

ControlId MemoryBackend::createPopupMenu(ControlId window, const std::vector<std::string>& items) {
    // Returns kNoControl for a window that is not live.
    if (!live(window, "createPopupMenu")) return kNoControl;
    const ControlId id = nextId_++;
    // The menu node starts hidden, has the window as both owner and parent, and is listed among
    // that window's members.
    Node& n = nodes_[id];
    n.id = id;
    n.window = window;
    n.parent = window;
    n.menu = true;
    n.visible = false;
    n.items = items;
    windows_.at(window).members.push_back(id);
    return id;
}

void MemoryBackend::popupMenu(ControlId menu, int screenX, int screenY) {
    const Node* n = live(menu, "popupMenu");
    if (!n) return;
    // Only nodes made by createPopupMenu carry the menu flag.
    if (!n->menu) {
        fail("popupMenu on " + named(n->desc.name) + ", which is not a popup menu");
        return;
    }
    // The failure is reported, but the new menu still replaces the one in openMenu_.
    if (openMenu_) fail("popupMenu while another popup menu is open");
    openMenu_ = OpenMenu{menu, screenX, screenY};
}

void MemoryBackend::addShortcut(ControlId window, char letter, Handler handler) {
    // One handler per window and letter: adding the same letter again replaces the earlier
    // handler.
    if (live(window, "addShortcut")) shortcuts_[window][letter] = std::move(handler);
}

void MemoryBackend::addEditMenuItem(ControlId edit, const std::string& text, Handler handler) {
    // Items are appended in order, and repeated texts are kept as separate entries.
    if (Node* n = live(edit, "addEditMenuItem")) n->editMenu.emplace_back(text, std::move(handler));
}

}  // namespace vorda::ui
