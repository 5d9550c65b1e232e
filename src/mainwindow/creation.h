#pragma once
#include <set>
#include <string>

#include "shared/main_window_state.h"

namespace vorda::mainwindow {

using shared::MainWindow;

// Steps 1 to 10 of MainWindow's creation: column titles and captions from the
// header records, balloon tips, page headers hidden, the home library page, the
// user name. Gives the store files that would not open; the user has been told.
std::set<std::string> showHeaderRecords(MainWindow& w);

}  // namespace vorda::mainwindow
