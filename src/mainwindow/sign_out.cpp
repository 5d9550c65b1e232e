#include "mainwindow/sign_out.h"

#include "shared/store_errors.h"
#include "storage/header_records.h"
#include "storage/record_store.h"
#include "storage/store_files.h"

namespace vorda::mainwindow {

using namespace shared;

using storage::RecordStore;

void signOut(MainWindow& w) {
    ui::Backend& b = w.backend();
    bool opened = false, saved = false;
    // The header record is all it changes: no key needed.
    if (auto store = storage::openStore(storage::kDataFile, storage::DataKey())) {
        opened = true;
        saved = storage::dropAutoLoginMarker(*store) && store->close();
    }
    // Automatic sign-in that could not be switched off would sign the user
    // straight back in: say so, and sign out all the same.
    if (!opened)
        showCannotOpenStore(b, storage::kDataFile);
    else if (!saved)
        showCannotSaveStore(b, storage::kDataFile);
    w.program->openLoginWindow();
    w.window.destroy();
}

}  // namespace vorda::mainwindow
