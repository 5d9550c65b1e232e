// Playing the user: clicks, typing, keys, the pointer on lists and menus,
// each refused (and recorded) where the user could not make it, and the
// focus moving as a Win32 window moves it.
#include "ui/memory/memory_backend.h"

#include <algorithm>
#include <utility>

#include "ui/memory/memory_internal.h"
#include "ui/tab_order.h"
#include "ui/text_limit.h"

namespace vorda::ui {

using namespace memory;

// --- what the user can do --------------------------------------------------

bool MemoryBackend::userCanReach(ControlId c, const char* action) {
    // Checks run in this order: the program has ended, the control is gone, a popup menu is open,
    // the control is out of reach.
    if (ended_) {
        fail(std::string(action) + " after the program ended");
        return false;
    }
    const Node* n = live(c, action);
    if (!n) return false;
    if (openMenu_) {
        fail(std::string(action) + " on " + named(n->desc.name) + " while a popup menu is open");
        return false;
    }
    // The attempt counts as user input even when the reachability check below refuses it: it
    // resets the idle clock and clears each watched window's idleTold.
    lastInput_ = now_;
    for (auto& [window, watch] : awayWatch_) watch.idleTold = false;
    if (!reachable(c)) {
        // A window is named by its quoted title, any other control by its form name.
        fail(std::string(action) + " on " + (n->kind == Kind::Window ? quoted(n->text) : named(n->desc.name)) +
             ", which the user cannot reach (hidden, on another page, or its window is not shown)");
        return false;
    }
    return true;
}

Event MemoryBackend::pointerEvent(EventKind kind, ControlId c, int x, int y) const {
    Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    // Screen coordinates are the control's screen origin plus the client offset: left 100 and x 5
    // give screenX 105.
    const Rect r = screenRect(c);
    e.screenX = r.left + x;
    e.screenY = r.top + y;
    return e;
}

void MemoryBackend::moveFocus(ControlId to) {
    // Focusing the control that already has focus raises no events.
    if (focused_ == to) return;
    const ControlId from = focused_;
    focused_ = to;
    // The tip aimed at the control that loses focus goes, as showTip promises.
    if (shownTip_ && shownTip_->target == from) shownTip_.reset();
    // Looks the handler up at the moment it is raised, and skips controls that are gone or have no
    // handler for this kind.
    auto raise = [this](ControlId c, EventKind kind) {
        auto it = nodes_.find(c);
        if (it == nodes_.end() || !it->second.alive) return;
        auto h = it->second.handlers.find(kind);
        if (h == it->second.handlers.end()) return;
        // A copy, so the handler can replace or destroy itself while it runs.
        Handler copy = h->second;
        Event e;
        e.kind = kind;
        runHandler([&] { copy(e); });
    };
    raise(from, EventKind::FocusOut);
    // FocusIn comes only if no FocusOut handler moved the focus elsewhere.
    if (focused_ == to) raise(to, EventKind::FocusIn);
}

void MemoryBackend::fire(ControlId c, const Event& e) {
    if (ended_) {
        fail("event on #" + std::to_string(c) + " after the program ended");
        return;
    }
    Node* n = live(c, "fire");
    if (!n) return;
    auto it = n->handlers.find(e.kind);
    // An event kind with no handler is ignored.
    if (it == n->handlers.end()) return;
    // The handler may replace itself or destroy its window while it runs.
    Handler h = it->second;
    runHandler([&] { h(e); });
}

// --- clicks, typing and keys -----------------------------------------------

void MemoryBackend::click(ControlId c) {
    // List views are refused; link labels get only LeftDown at their centre, with no focus and no
    // Click; buttons and check boxes take focus first; other kinds get Click without a focus
    // change.
    if (!userCanReach(c, "click")) return;
    const Kind k = nodes_.at(c).kind;
    switch (k) {
        case Kind::ListView:
            fail("click on a list view: say where, with clickRow or clickAt");
            return;
        case Kind::LinkLabel: {
            const Rect r = nodes_.at(c).rect;
            // Centre of the control: width 80 and height 23 give (40, 11).
            fire(c, pointerEvent(EventKind::LeftDown, c, r.width / 2, r.height / 2));
            return;
        }
        case Kind::Button:
        case Kind::CheckBox:
            moveFocus(c);
            // The FocusOut or FocusIn handlers may have destroyed the control.
            if (!exists(c)) return;
            // The box is toggled before Click, so its handler reads the new state.
            if (k == Kind::CheckBox) nodes_.at(c).checked = !nodes_.at(c).checked;
            break;
        default:
            break;
    }
    const Rect r = nodes_.at(c).rect;
    fire(c, pointerEvent(EventKind::Click, c, r.width / 2, r.height / 2));
}

// Replaces the whole text, cut at its first zero byte; pasteText appends to the current text
// instead.
void MemoryBackend::typeText(ControlId edit, const std::string& text) {
    if (!userCanReach(edit, "typeText")) return;
    if (nodes_.at(edit).kind != Kind::Edit) {
        fail("typeText on " + named(nodes_.at(edit).desc.name) + ", which is not an edit box");
        return;
    }
    moveFocus(edit);
    // Typing into a control closes the tip that points at it.
    if (shownTip_ && shownTip_->target == edit) shownTip_.reset();
    if (exists(edit)) putUserText(edit, windowText(text));
}

void MemoryBackend::pasteText(ControlId edit, const std::string& text) {
    if (!userCanReach(edit, "pasteText")) return;
    moveFocus(edit);
    if (shownTip_ && shownTip_->target == edit) shownTip_.reset();
    if (exists(edit)) putUserText(edit, nodes_.at(edit).text + windowText(text));
}

void MemoryBackend::putUserText(ControlId edit, const std::string& text) {
    Node& n = nodes_.at(edit);
    // A limit of 0 means no limit: the text goes in as is, and is not made one line either.
    if (n.textLimit == 0) {
        n.text = text;
        return;
    }
    // Typed or pasted at the end: the caret stands behind it.
    FittedText fitted = fitFieldText(n.text, text, text.size(), n.textLimit);
    // fitted.caret is not kept; only the text and the cut flag are used.
    n.text = std::move(fitted.text);
    // The tip shows only when something was left out; with a limit of 4, pasting de behind abc
    // keeps abcd and shows it.
    if (fitted.cut) showTip(edit, n.limitTip);
}

void MemoryBackend::pressKey(ControlId c, Key key) {
    if (!userCanReach(c, "pressKey")) return;
    // Taken before any handler runs, since a handler may destroy the control.
    const ControlId window = nodes_.at(c).window;
    moveFocus(c);
    // Tab raises no key events; it only moves the focus.
    if (key == Key::Tab) {
        tabFrom(c, false);
        return;
    }
    if (shownTip_ && shownTip_->target == c) shownTip_.reset();
    Event e;
    e.kind = EventKind::KeyDown;
    e.key = key;
    if (exists(c)) fire(c, e);
    e.kind = EventKind::KeyUp;
    // KeyUp is skipped if the KeyDown handler destroyed the control or ended the program.
    if (exists(c) && !ended_) fire(c, e);
    // Escape closes the window only after the key handlers have run, and only on forms with
    // closeOnEscape.
    if (key == Key::Escape && exists(window) && !ended_ && windows_.at(window).form.closeOnEscape) closeWindow(window);
}

void MemoryBackend::pressShiftTab(ControlId c) {
    if (!userCanReach(c, "pressShiftTab")) return;
    moveFocus(c);
    tabFrom(c, true);
}

// As the Win32 backend does: Tab never reaches the handlers, it moves the
// focus.
void MemoryBackend::tabFrom(ControlId c, bool back) {
    // moveFocus may have run handlers that destroyed the control.
    if (!exists(c)) return;
    const WindowState& ws = windows_.at(nodes_.at(c).window);
    // reachable decides which stops can take focus; the order comes from the form, and the ids
    // from the window's names.
    const ControlId next =
        nextTabStop(tabStops(ws.form, ws.byName), c, back, [this](ControlId id) { return reachable(id); });
    // When no stop can be reached, the focus stays where it is.
    if (next != kNoControl) moveFocus(next);
}

void MemoryBackend::focus(ControlId c) {
    if (userCanReach(c, "focus")) moveFocus(c);
}

void MemoryBackend::closeWindow(ControlId window) {
    if (!userCanReach(window, "closeWindow") || !kindNode(window, Kind::Window, "closeWindow")) return;
    // Runs as a handler, so the destruction waits until the lambda returns, as the Backend
    // contract describes.
    runHandler([&] { destroyWindow(window); });
}

void MemoryBackend::pressShortcut(ControlId window, char letter) {
    if (!userCanReach(window, "pressShortcut")) return;
    auto w = shortcuts_.find(window);
    // A window or letter with no shortcut does nothing and records no failure.
    if (w == shortcuts_.end()) return;
    auto it = w->second.find(letter);
    if (it == w->second.end()) return;
    Handler h = it->second;
    Event e;
    runHandler([&] { h(e); });
}

void MemoryBackend::chooseEditMenuItem(ControlId edit, const std::string& text) {
    if (!userCanReach(edit, "chooseEditMenuItem")) return;
    moveFocus(edit);
    // The first item with the matching text wins.
    for (const auto& [item, handler] : nodes_.at(edit).editMenu)
        if (item == text) {
            Handler h = handler;
            Event e;
            runHandler([&] { h(e); });
            return;
        }
    fail("the edit menu has no item " + quoted(text));
}

// --- lists and menus -------------------------------------------------------

void MemoryBackend::listPress(Node& list, int x, int y, SelectMode mode, bool keepSelectedRow) {
    // hitTest gives -1 when no row is under the point; only the list's id is taken from the list
    // argument.
    const ControlId id = list.id;
    const int row = hitTest(id, x, y);
    auto& rows = nodes_.at(id).rowStates;
    // Pressing a row that is already selected leaves the whole selection as it is.
    if (keepSelectedRow && row >= 0 && rows[static_cast<std::size_t>(row)].selected) return;
    switch (mode) {
        // Clears every row, then selects the one hit, so clicking below the rows leaves nothing
        // selected.
        case SelectMode::Only:
            for (auto& r : rows) r.selected = false;
            if (row >= 0) rows[static_cast<std::size_t>(row)].selected = true;
            break;
        case SelectMode::Toggle:
            if (row >= 0) rows[static_cast<std::size_t>(row)].selected = !rows[static_cast<std::size_t>(row)].selected;
            break;
        case SelectMode::Range: {
            if (row < 0) break;
            // The anchor is the lowest selected row, or the clicked row when none is selected:
            // with {2} selected, clicking row 5 selects 2 to 5; with {4, 7}, clicking 1 selects 1
            // to 4.
            int anchor = row;
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i].selected) {
                    anchor = static_cast<int>(i);
                    break;
                }
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const int k = static_cast<int>(i);
                rows[i].selected = k >= std::min(anchor, row) && k <= std::max(anchor, row);
            }
            break;
        }
    }
}

void MemoryBackend::clickAt(ControlId list, int x, int y, SelectMode mode) {
    if (!userCanReach(list, "clickAt") || !listNode(list, "clickAt")) return;
    // LeftDown comes before the focus moves and the selection changes, and its handler may destroy
    // the list.
    fire(list, pointerEvent(EventKind::LeftDown, list, x, y));
    if (!exists(list)) return;
    moveFocus(list);
    if (!exists(list)) return;
    listPress(nodes_.at(list), x, y, mode, false);
    // Click comes after the selection has settled.
    fire(list, pointerEvent(EventKind::Click, list, x, y));
}

void MemoryBackend::clickRow(ControlId list, int row, SelectMode mode) { clickAt(list, 1, rowY(row), mode); }

void MemoryBackend::doubleClickRow(ControlId list, int row) {
    clickRow(list, row);
    // DoubleClick follows the Click of the first press, with no second Click.
    if (exists(list)) fire(list, pointerEvent(EventKind::DoubleClick, list, 1, rowY(row)));
}

// Like clickAt, but raises no Click and keeps a pressed row's existing selection.
void MemoryBackend::pressAt(ControlId list, int x, int y) {
    if (!userCanReach(list, "pressAt") || !listNode(list, "pressAt")) return;
    fire(list, pointerEvent(EventKind::LeftDown, list, x, y));
    if (!exists(list)) return;
    moveFocus(list);
    if (exists(list)) listPress(nodes_.at(list), x, y, SelectMode::Only, true);
}

// Raises MouseMove only, with no focus or selection change.
void MemoryBackend::moveMouse(ControlId c, int x, int y) {
    if (userCanReach(c, "moveMouse")) fire(c, pointerEvent(EventKind::MouseMove, c, x, y));
}

void MemoryBackend::releaseAt(ControlId c, int x, int y) {
    if (userCanReach(c, "releaseAt")) fire(c, pointerEvent(EventKind::LeftUp, c, x, y));
}

void MemoryBackend::rightClickAt(ControlId list, int x, int y) {
    if (!userCanReach(list, "rightClickAt") || !listNode(list, "rightClickAt")) return;
    // No LeftDown is raised; the focus moves, the selection settles with a selected row kept, and
    // then RightClick comes.
    moveFocus(list);
    if (!exists(list)) return;
    listPress(nodes_.at(list), x, y, SelectMode::Only, true);
    fire(list, pointerEvent(EventKind::RightClick, list, x, y));
}

void MemoryBackend::chooseMenuItem(int item) {
    if (!openMenu_) {
        fail("chooseMenuItem with no popup menu open");
        return;
    }
    const ControlId menu = openMenu_->menu;
    // The menu closes before the index is checked, so a bad choice still closes it.
    openMenu_.reset();
    if (item < 0 || item >= static_cast<int>(nodes_.at(menu).items.size())) {
        fail("chooseMenuItem: the menu has no item " + std::to_string(item));
        return;
    }
    // An empty item is a separator and cannot be chosen.
    if (nodes_.at(menu).items[item].empty()) {
        fail("chooseMenuItem: item " + std::to_string(item) + " is a separator");
        return;
    }
    Event e;
    e.kind = EventKind::MenuItem;
    e.item = item;
    // The menu id itself receives MenuItem, with the chosen index in item.
    fire(menu, e);
}

void MemoryBackend::dismissMenu() {
    if (!openMenu_) fail("dismissMenu with no popup menu open");
    // The menu is cleared even when the call fails.
    openMenu_.reset();
}

}  // namespace vorda::ui
