#pragma once
#include "shared/main_window_state.h"

namespace vorda::mainwindow {

using shared::MainWindow;

// Switches automatic sign-in off, opens LoginWindow and destroys MainWindow.
void signOut(MainWindow& w);

}  // namespace vorda::mainwindow
