#include "mainwindow/away.h"

#include "datafiles/header_records.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"

namespace vorda::mainwindow {

namespace {

// As data.edb says now: the tick may have changed since the window opened.
// A file that cannot be read says nothing, and the window locks.
bool automaticSignInOn() {
    auto store = datafiles::openStore(datafiles::kDataFile, storage::DataKey());
    return store && store->recordCount() > 0 && datafiles::readDataHeader(*store).autoLogin();
}

}  // namespace

void lockWhenAway(MainWindow& w) {
    if (automaticSignInOn()) return;
    w.backend().forgetClipboardCopy();
    w.program->signOut(w);
}

void bindAwayEvents(MainWindow& w) {
    MainWindow* win = &w;
    ui::Backend& b = w.backend();
    b.watchAway(w.window.id(), kAwayIdleMs);
    w.window.on(ui::EventKind::Away, [win](const ui::Event&) { lockWhenAway(*win); });
    b.addShortcut(w.window.id(), 'L', [win](const ui::Event&) { lockWhenAway(*win); });
}

}  // namespace vorda::mainwindow
