/*
 * Wires the controls of one library to the library functions, once for the custom library and once
 * for the password library, and adds the G shortcut for generated passwords. Every handler
 * captures the window and the descriptor by pointer and reaches its controls through the
 * descriptor's member pointers, so one function serves both libraries. The descriptors are
 * dereferenced each time a handler fires, so they must outlive the window.
 */
#include "libraries/drag.h"
#include "libraries/editing.h"
#include "libraries/library.h"
#include "libraries/password_generator.h"
#include "shared/field_limits.h"
#include "text/gb18030.h"

namespace vorda::libraries {

namespace {

// The popup menu opens just off the pointer.
constexpr int kMenuOffset = 3;

void bindLibrary(MainWindow& w, const LibraryDescriptor& lib) {
    // Stores the as-built positions of the count label and its unit in the window member that the
    // descriptor names, before any handler can move them.
    w.*lib.countPlace = {(w.*lib.countLabel).left(), (w.*lib.countLabel).width(), (w.*lib.countUnit).left()};
    MainWindow* win = &w;
    const LibraryDescriptor* l = &lib;
    // Wraps a function that takes only the window and the descriptor into a handler that ignores
    // the event.
    auto handle = [win, l](void (*fn)(MainWindow&, const LibraryDescriptor&)) {
        return [win, l, fn](const ui::Event&) { fn(*win, *l); };
    };
    (w.*lib.loadButton).on(ui::EventKind::Click, [win, l](const ui::Event&) { loadLibrary(*win, *l); });
    (w.*lib.saveButton).on(ui::EventKind::Click, [win, l](const ui::Event&) { saveLibrary(*win, *l); });
    (w.*lib.addButton).on(ui::EventKind::Click, handle(addOrUpdateEntry));
    (w.*lib.deleteButton).on(ui::EventKind::Click, handle(deleteSelectedEntries));
    (w.*lib.searchButton).on(ui::EventKind::Click, handle(searchEntries));

    const ui::ListView& list = w.*lib.list;
    list.on(ui::EventKind::Click, [win, l](const ui::Event&) {
        // A click on the list first ends any drag in progress, and only then shows the clicked
        // entry.
        cancelDrag(*win);
        showSelectedEntry(*win, *l);
    });
    // The menu opens at screen coordinates just below and right of the pointer: a click at (100,
    // 200) opens it at (103, 203).
    list.on(ui::EventKind::RightClick, [win, l](const ui::Event& e) {
        (win->*l->menu).popup(e.screenX + kMenuOffset, e.screenY + kMenuOffset);
    });
    list.on(ui::EventKind::KeyDown, [win, l](const ui::Event& e) {
        // The Delete key does the same as the delete button.
        if (e.key == ui::Key::Delete) deleteSelectedEntries(*win, *l);
    });

    const ui::Edit& search = w.*lib.searchBox;
    // Each descriptor chooses whether Enter is taken on key release or on key press, so the two
    // libraries can differ.
    search.on(lib.searchOnEnterRelease ? ui::EventKind::KeyUp : ui::EventKind::KeyDown,
              [win, l](const ui::Event& e) {
                  if (e.key == ui::Key::Enter) searchEntries(*win, *l);
              });
    search.on(ui::EventKind::FocusIn, [win, l](const ui::Event&) {
        const ui::Edit& box = win->*l->searchBox;
        // Focus clears the box only while it holds the hint itself, so text the user typed stays.
        if (box.text() == searchHint()) box.setText(std::string());
    });
    search.on(ui::EventKind::FocusOut, [win, l](const ui::Event&) {
        const ui::Edit& box = win->*l->searchBox;
        // Leaving the box empty puts the hint back.
        if (box.text().empty()) box.setText(searchHint());
    });

    for (const auto edit : lib.edits) {
        shared::limitToField(w.*edit);
        const ui::Edit* box = &(w.*edit);
        // The item fills only this box. box points at the control inside w, so the item relies on
        // the window's controls staying alive.
        box->backend().addEditMenuItem(box->id(), GB("生成密码"), [box](const ui::Event&) { putGeneratedPassword(*box); });
    }
    // k is copied into each handler, so button k copies field k. Only the first dataFields buttons
    // get a handler.
    for (int k = 0; k < lib.dataFields; ++k)
        (w.*lib.copyButtons[k]).on(ui::EventKind::Click, [win, l, k](const ui::Event&) { copyField(*win, *l, k); });
}

}  // namespace

// The G shortcut looks through the edit boxes of both libraries for the one with focus, and does
// nothing when none has it.
void bindLibraryEvents(MainWindow& w) {
    bindLibrary(w, customLibrary());
    bindLibrary(w, passwordLibrary());
    MainWindow* win = &w;
    w.backend().addShortcut(w.window.id(), 'G', [win](const ui::Event&) { putGeneratedPassword(*win); });
}

}  // namespace vorda::libraries
