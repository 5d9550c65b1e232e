#include "mainwindow/sign_out.h"

#include "shared/store_errors.h"
#include "datafiles/header_records.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"

namespace vorda::mainwindow {

using namespace shared;

using storage::RecordStore;

void signOut(MainWindow& w) {
    ui::Backend& b = w.backend();
    bool opened = false, saved = false;
    // The header record is all it changes: no key needed.
    if (auto store = datafiles::openStore(datafiles::kDataFile, storage::DataKey())) {
        opened = true;
        saved = datafiles::dropAutoLoginMarker(*store) && store->close();
    }
    // Automatic sign-in that could not be switched off would sign the user
    // straight back in: say so, and sign out all the same.
    if (!opened)
        showCannotOpenStore(b, datafiles::kDataFile);
    else if (!saved)
        showCannotSaveStore(b, datafiles::kDataFile);
    w.program->openLoginWindow();
    w.window.destroy();
}

}  // namespace vorda::mainwindow
