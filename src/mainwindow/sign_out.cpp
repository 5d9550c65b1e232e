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
    if (storage::openStore(storage::kDataFile)) {
        storage::dropAutoLoginMarker();
        // Automatic sign-in that could not be switched off would sign the user
        // straight back in: say so, and sign out all the same.
        if (!RecordStore::close()) showCannotSaveStore(b, storage::kDataFile);
    } else {
        showCannotOpenStore(b, storage::kDataFile);
    }
    w.program->openLoginWindow();
    w.window.destroy();
}

}  // namespace vorda::mainwindow
