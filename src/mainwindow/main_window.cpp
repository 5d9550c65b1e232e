/*
 * Builds MainWindow: it creates the native window, fills the shared window state, binds every
 * group of handlers, runs the creation sequence and then shows the window. The state lives in a
 * shared pointer that is handed to the backend with the window id, and each handler captures a raw
 * pointer to that same object. During creation the header records are read and both libraries are
 * loaded, and each store file that will not open is reported only once.
 */
#include "mainwindow/main_window.h"

#include <memory>
#include <set>
#include <string>

#include "libraries/checkup_dialog.h"
#include "libraries/drag.h"
#include "libraries/editing.h"
#include "libraries/import_export.h"
#include "libraries/library.h"
#include "mainwindow/away.h"
#include "mainwindow/creation.h"
#include "shared/main_window_state.h"
#include "mainwindow/navigation.h"
#include "settings/settings_page.h"
#include "text/gb18030.h"

namespace vorda::mainwindow {

using namespace shared;

namespace {

void bindWindowEvents(MainWindow& w) {
    MainWindow* win = &w;
    // Links react to the button going down, not to a completed click.
    w.超级链接框1.on(ui::EventKind::LeftDown, [win](const ui::Event&) { showLibraryPage(*win, kCustomPage); });
    w.超级链接框2.on(ui::EventKind::LeftDown, [win](const ui::Event&) { showLibraryPage(*win, kPasswordPage); });
    w.超级链接框3.on(ui::EventKind::LeftDown, [win](const ui::Event&) { showLibraryPage(*win, kMemoPage); });
    w.图形按钮1.on(ui::EventKind::Click, [win](const ui::Event&) {
        showSettingsPage(*win);
        settings::fillColumnTitleBoxes(*win);
    });
    w.超级按钮1.on(ui::EventKind::Click, [win](const ui::Event&) { win->window.minimize(); });
    w.超级按钮2.on(ui::EventKind::Click, [win](const ui::Event&) { win->backend().quit(); });
    w.注销按钮.on(ui::EventKind::Click, [win](const ui::Event&) { win->program->signOut(*win); });
    w.图形按钮2.on(ui::EventKind::Click, [win](const ui::Event&) { libraries::exportLibrary(*win); });
    w.图形按钮3.on(ui::EventKind::Click, [win](const ui::Event&) { libraries::importLibrary(*win); });
    // Both menus share one handler that compares item numbers with the kMenu constants. The
    // check-up exists only in 菜单2, so it never arrives from 菜单1.
    for (const ui::PopupMenu* menu : {&w.菜单1, &w.菜单2})
        menu->onItem([win](const ui::Event& e) {
            if (e.item == kMenuDelete) libraries::deleteByPage(*win);
            if (e.item == kMenuImport) libraries::importLibrary(*win);
            if (e.item == kMenuExport) libraries::exportLibrary(*win);
            // When the check-up finishes, its callback shows the password page again.
            if (e.item == kMenuCheckUp)
                libraries::openCheckUp(*win, [win] { showLibraryPage(*win, kPasswordPage); });
        });
}

void createMainWindow(MainWindow& w) {
    // The drag caption stays invisible until a drag shows it.
    w.画板1.setHeight(0);
    w.画板1.setWidth(0);
    w.program->applySkin(2);
    // These files were already reported by showHeaderRecords, so loadLibrary is told not to report
    // them a second time.
    const std::set<std::string> unopenable = showHeaderRecords(w);
    // A file already reported by this creation is not reported again.
    for (const libraries::LibraryDescriptor* lib : {&libraries::passwordLibrary(), &libraries::customLibrary()})
        libraries::loadLibrary(w, *lib, !unopenable.contains(lib->storeFile));
}

}  // namespace

void openMainWindow(shared::Program& program, const storage::DataKey& dataKey) {
    ui::Backend& b = program.backend();
    const ui::ControlId id = b.createWindow(mainWindowForm());
    auto w = std::make_shared<MainWindow>();
    // The assignment goes through the MainWindowControls base, so only the bound controls are
    // copied in; the remaining members are set on the following lines.
    static_cast<MainWindowControls&>(*w) = bindMainWindowControls(b, id);
    w->program = &program;
    w->dataKey = dataKey;
    w->通用对话框1 = ui::FileDialog(b);
    w->通用对话框2 = ui::FileDialog(b);
    w->菜单1 = ui::PopupMenu(b, id, {GB("删除选中项"), GB("导入"), GB("导出")});
    // The empty string is the fourth item, which makes the check-up the fifth item, and it appears
    // in 菜单2 only.
    w->菜单2 = ui::PopupMenu(b, id, {GB("删除选中项"), GB("导入"), GB("导出"), std::string(), GB("密码体检…")});
    // The backend keeps the shared pointer with the window id, while the handlers bound below hold
    // only raw pointers to the same object.
    b.keepWithWindow(id, w);
    bindWindowEvents(*w);
    libraries::bindLibraryEvents(*w);
    libraries::bindDragEvents(*w);
    settings::bindSettingsEvents(*w);
    bindAwayEvents(*w);
    // Creation runs only after every handler is bound, and the window is shown after it, so
    // titles, captions and library contents are in place when the window first appears.
    b.runHandler([&] { createMainWindow(*w); });
    w->window.show();
}

}  // namespace vorda::mainwindow
