// Report list views: an owner-data list over the rows kept in the node, and
// the press, drag, release and click reporting described in the header.
#include "ui/win32/win32_backend.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

// Each list call below looks its control up here and treats a null result as no such list: counts
// come back 0, texts empty, hit tests -1, and setters do nothing.
Win32Backend::Node* Win32Backend::listNode(ControlId c) { return kindNode(c, Kind::ListView); }

// Builds an owner-data report list: the control keeps only a row count, and each cell's text and
// state image are asked for through LVN_GETDISPINFOW in onNotify. Columns come from the spec, and
// the row pitch is measured last, once the font is in place.
void Win32Backend::createListView(Node& n, HWND parent, const dpi::Box& at) {
    const ControlSpec& desc = n.desc;
    const int d = dpiOf(n);
    // No LVS_SHOWSELALWAYS: the selection shows only while the list has the focus.
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_NOSORTHEADER;
    // If creation fails, n.hwnd stays null and no columns or titles are recorded, so columnCount
    // reports 0 for this list.
    n.hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", style, at.left, at.top, at.width, at.height,
                             parent, nullptr, instance_, nullptr);
    if (!n.hwnd) return;
    SendMessageW(n.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The font has to be set before measureRowPitch runs, because the row height follows from it.
    SendMessageW(n.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(n.font), FALSE);
    // State images live in the row model; the list asks for them.
    SendMessageW(n.hwnd, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
    for (std::size_t i = 0; i < desc.columns.size(); ++i) {
        std::wstring title = wide(desc.columns[i].title);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        // Column widths are given in form units and scaled to device pixels at the list's DPI;
        // changing the width later is not done here.
        col.cx = dpi::toDevice(desc.columns[i].width, d);
        // pszText points into the local wide string, which lives until the end of the iteration,
        // so past the send that inserts the column.
        col.pszText = title.data();
        col.iSubItem = static_cast<int>(i);
        SendMessageW(n.hwnd, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
        // The stored titles keep the program's own encoding, and their count is the number of
        // cells each row is sized to in insertRow and setRows.
        n.columnTitles.push_back(desc.columns[i].title);
    }
    measureRowPitch(n);
}

// Rows are as tall as the font makes them; a small image list of the right
// height stretches them to the pitch the program's drag estimate assumes
// (kRowPitch form units, scaled to the list's DPI). A
// list's pitch is the taller of text and image plus a padding of its own, so
// one measurement with a full-pitch image gives the height to use; the search
// upward from there only runs should a list count otherwise.
void Win32Backend::measureRowPitch(Node& n) {
    // Pitch is the distance between the tops of rows 0 and 1, so it includes any spacing between
    // rows; it needs two rows to exist, hence the temporary count below.
    auto pitch = [&]() {
        RECT a{LVIR_BOUNDS, 0, 0, 0}, b{LVIR_BOUNDS, 0, 0, 0};
        SendMessageW(n.hwnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
        SendMessageW(n.hwnd, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
        return b.top - a.top;
    };
    // Puts in a fresh image list of 1-pixel-wide images of the given height, destroys the one it
    // replaces, and measures again.
    auto useImageHeight = [&](int height) {
        HIMAGELIST images = ImageList_Create(1, height, ILC_COLOR32, 1, 0);
        HIMAGELIST old = reinterpret_cast<HIMAGELIST>(
            SendMessageW(n.hwnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)));
        if (old) ImageList_Destroy(old);
        return pitch();
    };
    const int want = dpi::toDevice(kRowPitch, dpiOf(n));
    // Two rows only to measure; LVSICF_NOINVALIDATEALL keeps the list from repainting for them.
    SendMessageW(n.hwnd, LVM_SETITEMCOUNT, 2, LVSICF_NOINVALIDATEALL);
    // A new DPI measures again from the font alone.
    if (HIMAGELIST old = reinterpret_cast<HIMAGELIST>(SendMessageW(n.hwnd, LVM_SETIMAGELIST, LVSIL_SMALL, 0)))
        ImageList_Destroy(old);
    // The pitch the font alone gives, with no image list in place.
    int current = pitch();
    // Only a pitch short of the target is raised; a font that already reaches it leaves the list
    // with no image list at all. A pitch of 0 or less also skips the search.
    if (current > 0 && current < want) {
        // One measurement at full height gives the list's own padding: if want is 24 and a
        // 24-pixel image gives a pitch of 26, the padding is 2 and the first try is a 22-pixel
        // image.
        const int padding = useImageHeight(want) - want;
        // The clamp keeps the first try between 1 pixel and the full target, also when the
        // measured padding comes out negative.
        int height = std::clamp(want - padding, 1, want);
        // Should the first try still fall short, the image grows one pixel at a time until the
        // pitch reaches the target or the image itself is as tall as the target.
        for (current = useImageHeight(height); current > 0 && current < want && height < want;)
            current = useImageHeight(++height);
    }
    // The two measuring rows go away again; the real count is set by refreshList.
    SendMessageW(n.hwnd, LVM_SETITEMCOUNT, 0, 0);
}

namespace {

// Takes a state off the rows that carry it. Item -1 would do it in one call,
// but the list then visits every row: seconds for a large library under Wine.
void clearItemState(HWND list, UINT state, UINT which) {
    // Rows are collected first and changed afterwards, so clearing a state does not disturb the
    // search for the next row.
    std::vector<int> rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // Searching from -1 finds the first row that carries the state.
    for (int i = -1;;) {
        i = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), which));
        // Stops at the end of the search, at a row past the count, or when the search does not
        // move forward, so a search that wraps around cannot loop forever.
        if (i < 0 || i >= count || (!rows.empty() && i <= rows.back())) break;
        rows.push_back(i);
    }
    // A zero state with the state as its mask clears just those bits and leaves the row's other
    // states alone.
    LVITEMW clear{};
    clear.stateMask = state;
    for (int row : rows) SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&clear));
}

// Holds a list's drawing while rows change many at a time: one redraw at the
// end instead of one for each row.
class Redraw {
public:
    // WM_SETREDRAW FALSE stops the list from painting until the destructor turns it back on.
    explicit Redraw(HWND list) : list_(list) { SendMessageW(list_, WM_SETREDRAW, FALSE, 0); }
    // Turning drawing back on does not repaint by itself, so the whole client area is invalidated
    // once; FALSE leaves the background unerased.
    ~Redraw() {
        SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list_, nullptr, FALSE);
    }
    // Not copyable, so each hold is lifted exactly once.
    Redraw(const Redraw&) = delete;
    Redraw& operator=(const Redraw&) = delete;

private:
    HWND list_;
};

}  // namespace

// Tells the list the node's row count and puts the given selection back. Callers read the
// selection before they change the rows, since it lives in the control and this call drops it.
void Win32Backend::refreshList(Node& n, const std::vector<int>& selection) {
    Redraw off(n.hwnd);
    // An empty list holds no selection: emptying it first drops every selected
    // row at once, where clearing them costs notifications for each.
    SendMessageW(n.hwnd, LVM_SETITEMCOUNT, 0, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    // The real count; LVSICF_NOSCROLL keeps the scroll position where it was.
    SendMessageW(n.hwnd, LVM_SETITEMCOUNT, n.rows.size(), LVSICF_NOSCROLL);
    // Should any selection survive the emptying, it is cleared row by row.
    if (SendMessageW(n.hwnd, LVM_GETSELECTEDCOUNT, 0, 0) != 0) clearItemState(n.hwnd, LVIS_SELECTED, LVNI_SELECTED);
    // Rows past the new count or negative are skipped; setting a row twice does no harm.
    for (int row : selection) {
        if (row < 0 || row >= static_cast<int>(n.rows.size())) continue;
        LVITEMW s{};
        s.state = LVIS_SELECTED;
        s.stateMask = LVIS_SELECTED;
        SendMessageW(n.hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&s));
    }
}

int Win32Backend::rowCount(ControlId c) {
    Node* n = listNode(c);
    return n ? static_cast<int>(n->rows.size()) : 0;
}

int Win32Backend::columnCount(ControlId c) {
    Node* n = listNode(c);
    // The number of stored titles, which is the number of columns created.
    return n ? static_cast<int>(n->columnTitles.size()) : 0;
}

// Read from the node's copy, not from the header, so it comes back in the program's own encoding.
std::string Win32Backend::columnTitle(ControlId c, int column) {
    Node* n = listNode(c);
    if (!n || column < 0 || column >= static_cast<int>(n->columnTitles.size())) return {};
    return n->columnTitles[static_cast<std::size_t>(column)];
}

// Both the stored copy and the header change; with only LVCF_TEXT in the mask the column's width
// stays as it was.
void Win32Backend::setColumnTitle(ControlId c, int column, const std::string& title) {
    Node* n = listNode(c);
    if (!n || column < 0 || column >= static_cast<int>(n->columnTitles.size())) return;
    n->columnTitles[static_cast<std::size_t>(column)] = title;
    std::wstring w = wide(title);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT;
    col.pszText = w.data();
    SendMessageW(n->hwnd, LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col));
}

// An owned copy of cellView, for callers that keep the text.
std::string Win32Backend::cell(ControlId c, int row, int column) {
    return std::string(cellView(c, row, column));
}

// Any row or column out of range gives an empty view; a row with fewer cells than the column asked
// for counts as out of range too.
std::string_view Win32Backend::cellView(ControlId c, int row, int column) {
    Node* n = listNode(c);
    if (!n || row < 0 || row >= static_cast<int>(n->rows.size())) return {};
    const Row& r = n->rows[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<int>(r.size())) return {};
    return r[static_cast<std::size_t>(column)];
}

// Only an existing cell can change. Redrawing that one row makes the list ask for its texts again
// through LVN_GETDISPINFOW.
void Win32Backend::setCell(ControlId c, int row, int column, const std::string& t) {
    Node* n = listNode(c);
    if (!n || row < 0 || row >= static_cast<int>(n->rows.size())) return;
    Row& r = n->rows[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<int>(r.size())) return;
    r.set(static_cast<std::size_t>(column), t);
    SendMessageW(n->hwnd, LVM_REDRAWITEMS, static_cast<WPARAM>(row), row);
}

// The new row has one empty cell for each column and state image 0. Selected rows at or past the
// position move down one: with rows 2 and 5 selected, inserting at 3 leaves 2 and 6 selected.
void Win32Backend::insertRow(ControlId c, int at) {
    Node* n = listNode(c);
    if (!n || at < 0) return;
    // Like the list view itself, an index past the end appends.
    const int pos = std::min(at, static_cast<int>(n->rows.size()));
    // Read from the control before the rows change, because refreshList resets the count and with
    // it the selection.
    std::vector<int> selection = selectedRows(c);
    for (int& s : selection)
        if (s >= pos) ++s;
    n->rows.insert(n->rows.begin() + pos, Row(n->columnTitles.size()));
    n->stateImages.insert(n->stateImages.begin() + pos, 0);
    refreshList(*n, selection);
}

// Selected rows above the deleted one keep their index, those below move up one and the deleted
// row's own selection goes: with 1, 3 and 4 selected, deleting 3 leaves 1 and 3.
void Win32Backend::deleteRow(ControlId c, int row) {
    Node* n = listNode(c);
    if (!n || row < 0 || row >= static_cast<int>(n->rows.size())) return;
    std::vector<int> selection;
    for (int s : selectedRows(c)) {
        if (s < row) selection.push_back(s);
        if (s > row) selection.push_back(s - 1);
    }
    n->rows.erase(n->rows.begin() + row);
    n->stateImages.erase(n->stateImages.begin() + row);
    refreshList(*n, selection);
}

// Out-of-range and repeated indexes in rows are ignored; the remaining rows keep their order,
// their state images and their selection.
void Win32Backend::deleteRows(ControlId c, std::span<const int> rows) {
    Node* n = listNode(c);
    if (!n || rows.empty()) return;
    std::vector<bool> gone(n->rows.size());
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(gone.size())) gone[static_cast<std::size_t>(r)] = true;
    // The rows that stay keep their selection, renumbered.
    std::vector<int> selection;
    // selectedRows comes in ascending order, so next only moves forward and removedBefore counts
    // the deleted rows below each selected one. Deleting 1 and 3 with 2, 3 and 5 selected: 2
    // becomes 1, 3 goes, 5 becomes 3.
    int removedBefore = 0, next = 0;
    for (int s : selectedRows(c)) {
        for (; next < s; ++next) removedBefore += gone[static_cast<std::size_t>(next)];
        if (!gone[static_cast<std::size_t>(s)]) selection.push_back(s - removedBefore);
    }
    // Compaction in place: each kept row moves down to the next free slot, and its state image
    // moves with it, so the two vectors stay the same length.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n->rows.size(); ++i) {
        if (gone[i]) continue;
        if (kept != i) {
            n->rows[kept] = std::move(n->rows[i]);
            n->stateImages[kept] = n->stateImages[i];
        }
        ++kept;
    }
    n->rows.resize(kept);
    n->stateImages.resize(kept);
    refreshList(*n, selection);
}

// Every row is sized to the column count, state images start at 0, and selection, focus and
// selection mark are all cleared; a non-empty list is scrolled to its first row.
void Win32Backend::setRows(ControlId c, std::vector<Row> rows) {
    Node* n = listNode(c);
    if (!n) return;
    for (Row& r : rows) r.resize(n->columnTitles.size());
    n->rows = std::move(rows);
    n->stateImages.assign(n->rows.size(), 0);
    refreshList(*n, {});
    // refreshList clears only the selection, so the focused row is cleared here as well.
    clearItemState(n->hwnd, LVIS_FOCUSED, LVNI_FOCUSED);
    // A mark of -1 leaves no anchor, so a shift-click does not extend from a row of the old
    // contents.
    SendMessageW(n->hwnd, LVM_SETSELECTIONMARK, 0, -1);
    if (!n->rows.empty()) SendMessageW(n->hwnd, LVM_ENSUREVISIBLE, 0, FALSE);
}

// Hands the rows to the caller and leaves the list empty.
std::vector<Row> Win32Backend::takeRows(ControlId c) {
    Node* n = listNode(c);
    if (!n) return {};
    std::vector<Row> rows = std::move(n->rows);
    n->rows.clear();
    n->stateImages.clear();
    refreshList(*n, {});
    return rows;
}

// A view of the node's own rows, not a copy; a change to the rows can leave it pointing at storage
// that has gone.
std::span<const Row> Win32Backend::rowsView(ControlId c) {
    Node* n = listNode(c);
    return n ? std::span<const Row>(n->rows) : std::span<const Row>();
}

// Asked from the control, since selection is kept there, not in the node.
bool Win32Backend::selected(ControlId c, int row) {
    Node* n = listNode(c);
    if (!n || row < 0 || row >= static_cast<int>(n->rows.size())) return false;
    return (SendMessageW(n->hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

// Other rows keep their selection; a row out of range is ignored.
void Win32Backend::setSelected(ControlId c, int row, bool sel) {
    Node* n = listNode(c);
    if (!n || row < 0 || row >= static_cast<int>(n->rows.size())) return;
    LVITEMW s{};
    s.state = sel ? LVIS_SELECTED : 0;
    s.stateMask = LVIS_SELECTED;
    SendMessageW(n->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&s));
}

// Ascending indexes; the search stops at a row past the node's count or one that does not move
// forward, as in clearItemState.
std::vector<int> Win32Backend::selectedRows(ControlId c) {
    std::vector<int> out;
    Node* n = listNode(c);
    if (!n || SendMessageW(n->hwnd, LVM_GETSELECTEDCOUNT, 0, 0) == 0) return out;
    for (int i = -1;;) {
        i = static_cast<int>(SendMessageW(n->hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED));
        if (i < 0 || i >= static_cast<int>(n->rows.size())) break;
        if (!out.empty() && i <= out.back()) break;
        out.push_back(i);
    }
    return out;
}

int Win32Backend::stateImage(ControlId c, int row) {
    Node* n = listNode(c);
    if (!n || row < 0 || row >= static_cast<int>(n->stateImages.size())) return 0;
    return n->stateImages[static_cast<std::size_t>(row)];
}

// Stored only in the node; the list picks it up the next time it asks for the row's state in
// onNotify.
void Win32Backend::setStateImage(ControlId c, int row, int image) {
    Node* n = listNode(c);
    if (!n || row < 0 || row >= static_cast<int>(n->stateImages.size())) return;
    n->stateImages[static_cast<std::size_t>(row)] = image;
}

// x and y come in form points and are scaled to the list's DPI. A point outside the client area,
// on empty space below the rows, or off a row's item gives -1.
int Win32Backend::hitTest(ControlId c, int x, int y) {
    Node* n = listNode(c);
    if (!n) return -1;
    const int d = dpiOf(*n);
    x = dpi::pointToDevice(x, d);
    y = dpi::pointToDevice(y, d);
    RECT client;
    GetClientRect(n->hwnd, &client);
    if (x < 0 || y < 0 || x >= client.right || y >= client.bottom) return -1;
    LVHITTESTINFO ht{};
    ht.pt = {x, y};
    const int row = static_cast<int>(SendMessageW(n->hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)));
    if (row < 0 || row >= static_cast<int>(n->rows.size()) || !(ht.flags & LVHT_ONITEM)) return -1;
    return row;
}

// FALSE asks for the whole row to be visible, not just part of it.
void Win32Backend::ensureVisible(ControlId c, int row) {
    Node* n = listNode(c);
    if (!n || row < 0 || row >= static_cast<int>(n->rows.size())) return;
    SendMessageW(n->hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

// Adds the rows to the selection, leaving rows already selected as they are, and scrolls once to
// where ensureVisible on each row in turn would end. With 10 rows a page from top 0 and rows 5, 25
// and 3: 5 is in view, 25 moves top to 16, and 3 moves it back to 3.
void Win32Backend::selectAndScroll(ControlId c, std::span<const int> rows) {
    Node* n = listNode(c);
    if (!n || rows.empty()) return;
    const int count = static_cast<int>(n->rows.size());
    // Where ensureVisible on each row in turn would leave the list.
    const int perPage = std::max(1, static_cast<int>(SendMessageW(n->hwnd, LVM_GETCOUNTPERPAGE, 0, 0)));
    const int oldTop = static_cast<int>(SendMessageW(n->hwnd, LVM_GETTOPINDEX, 0, 0));
    int top = oldTop;
    {
        // The hold ends before scrolling, so the selection changes repaint once.
        Redraw off(n->hwnd);
        LVITEMW s{};
        s.state = LVIS_SELECTED;
        s.stateMask = LVIS_SELECTED;
        for (int r : rows) {
            if (r < 0 || r >= count) continue;
            SendMessageW(n->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&s));
            if (r < top) top = r;
            else if (r >= top + perPage) top = r - perPage + 1;
        }
    }
    // The row that ends at the top when scrolling up, at the bottom when down.
    if (top < oldTop) SendMessageW(n->hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(top), FALSE);
    // In the example, top 3 is past the old top 0, so row 12 is made visible at the bottom, which
    // leaves row 3 at the top; the last row bounds it near the end of the list.
    if (top > oldTop)
        SendMessageW(n->hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(std::min(count - 1, top + perPage - 1)), FALSE);
}

// --- events ----------------------------------------------------------------

void Win32Backend::onListClick(ControlId list, POINT client) {
    // The click arrives posted, so the list may have gone in between; it is looked up again.
    if (listNode(list)) raisePointer(list, EventKind::Click, client);
}

// Ends a drag begun at LVN_BEGINDRAG. Only a real release reports LeftUp, and only to a list or a
// window under the pointer, in that target's client coordinates.
void Win32Backend::endDrag(Node& list, POINT screen, bool released) {
    list.dragging = false;
    if (GetCapture() == list.hwnd) ReleaseCapture();
    if (!released) return;
    Node* target = pointerTarget(screen);
    if (!target) return;
    if (target->kind == Kind::ListView || target->kind == Kind::Window)
        raisePointer(target->id, EventKind::LeftUp, toClient(*target, screen));
}

// The list's subclass procedure: it reports presses, moves, releases and keys, and takes over
// moves and the release while a drag is on.
LRESULT Win32Backend::onListMessage(Node& n, UINT msg, WPARAM wp, LPARAM lp) {
    HWND h = n.hwnd;
    const ControlId id = n.id;
    // Meaningful only for the mouse messages below.
    const POINT client{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            n.pressPending = true;
            n.dragging = false;
            // LeftDown is raised before the default procedure runs, so it comes before the list
            // changes its selection for the press; a double-click press counts as a press too.
            // pressPending is cleared by NM_CLICK, by the release fallback or by a drag.
            raisePointer(id, EventKind::LeftDown, client);
            break;
        case WM_MOUSEMOVE: {
            if (n.dragging) {
                // The drag is ours: its moves go to whatever lies under the pointer.
                POINT screen = client;
                ClientToScreen(h, &screen);
                // A point over nothing the backend knows raises nothing.
                if (Node* target = pointerTarget(screen))
                    raisePointer(target->id, EventKind::MouseMove, toClient(*target, screen));
                return 0;
            }
            raisePointer(id, EventKind::MouseMove, client);
            // The handler may have destroyed the list, leaving n dangling; if so, the default
            // procedure is skipped.
            if (!find(id)) return 0;
            break;
        }
        case WM_LBUTTONUP: {
            if (n.dragging) {
                POINT screen = client;
                ClientToScreen(h, &screen);
                endDrag(n, screen, true);
                return 0;
            }
            // The default procedure runs first, since the list's own NM_CLICK comes while it
            // handles the release and clears pressPending.
            const LRESULT r = DefSubclassProc(h, msg, wp, lp);
            // The list sends NM_CLICK on release; should it not, the press
            // still ends in a click.
            if (Node* again = find(id); again && again->pressPending) {
                again->pressPending = false;
                // Posted, so the click is raised after the list has finished with the release.
                PostMessageW(messageWindow_, kMsgListClick, static_cast<WPARAM>(id), MAKELPARAM(client.x, client.y));
            }
            return r;
        }
        case WM_CAPTURECHANGED:
            // lp is the window taking the capture; losing it to another window ends the drag with
            // no LeftUp.
            if (n.dragging && reinterpret_cast<HWND>(lp) != h) endDrag(n, {}, false);
            break;
        case WM_KEYDOWN: {
            Event e;
            e.key = keyOf(wp);
            // KeyDown is raised before the list sees the key, which it gets only if the handler
            // left the list in place.
            raise(id, EventKind::KeyDown, e);
            if (!find(id)) return 0;
            break;
        }
        default:
            break;
    }
    return DefSubclassProc(h, msg, wp, lp);
}

// Finds the sender among the backend's controls. A true return means result is the answer to
// WM_NOTIFY; false lets the default procedure answer.
bool Win32Backend::onNotify(const NMHDR& hdr, LRESULT& result) {
    auto it = byHwnd_.find(hdr.hwndFrom);
    if (it == byHwnd_.end()) return false;
    Node* n = find(it->second);
    if (!n) return false;
    // A page control follows its tab's selection but returns false, so the tab's default handling
    // still runs.
    if (n->kind == Kind::PageControl && hdr.hwndFrom == n->tabs) {
        if (hdr.code == static_cast<UINT>(TCN_SELCHANGE))
            setCurrentPage(n->id, static_cast<int>(SendMessageW(n->tabs, TCM_GETCURSEL, 0, 0)));
        return false;
    }
    if (n->kind != Kind::ListView) return false;
    switch (hdr.code) {
        case LVN_GETDISPINFOW: {
            auto& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(hdr)).item;
            if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
                // The text goes through the node's buffer into the list's own, cut to cchTextMax
                // characters by lstrcpynW.
                n->cellBuffer = wide(cell(n->id, item.iItem, item.iSubItem));
                lstrcpynW(item.pszText, n->cellBuffer.c_str(), item.cchTextMax);
            }
            if (item.mask & LVIF_STATE) {
                // Only the state-image bits are replaced, by the row's image index; index 0 shows
                // no state image.
                item.state = (item.state & ~LVIS_STATEIMAGEMASK) |
                             INDEXTOSTATEIMAGEMASK(static_cast<UINT>(stateImage(n->id, item.iItem)));
                item.stateMask |= LVIS_STATEIMAGEMASK;
            }
            result = 0;
            return true;
        }
        case LVN_ODFINDITEMW:
            // -1 means no match, so typing in the list never moves to a row by its text.
            result = -1;
            return true;
        case LVN_BEGINDRAG:
            // The press became a drag and ends in no click; capture keeps its moves and release
            // coming to the list even outside it.
            n->pressPending = false;
            n->dragging = true;
            SetCapture(n->hwnd);
            result = 0;
            return true;
        case NM_CLICK: {
            // Under Wine the selection of a press inside a multiple selection
            // collapses only after NM_CLICK: report the click once it has.
            if (n->pressPending && !n->dragging) {
                n->pressPending = false;
                const POINT p = reinterpret_cast<const NMITEMACTIVATE&>(hdr).ptAction;
                PostMessageW(messageWindow_, kMsgListClick, static_cast<WPARAM>(n->id), MAKELPARAM(p.x, p.y));
            }
            result = 0;
            return true;
        }
        case NM_DBLCLK:
            // After the click of the first press, which is posted too.
            n->doubleClick = reinterpret_cast<const NMITEMACTIVATE&>(hdr).ptAction;
            PostMessageW(messageWindow_, kMsgListDoubleClick, static_cast<WPARAM>(n->id), 0);
            result = 0;
            return true;
        case NM_RCLICK:
            // Kept like the double-click point and raised later with it.
            n->rightClick = reinterpret_cast<const NMITEMACTIVATE&>(hdr).ptAction;
            PostMessageW(messageWindow_, kMsgListRightClick, static_cast<WPARAM>(n->id), 0);
            result = 0;
            return true;
        default:
            return false;
    }
}

}  // namespace vorda::ui
