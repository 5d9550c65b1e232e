#pragma once
// Locking when the user leaves: while automatic sign-in is off, MainWindow
// signs out by itself when the Windows session is locked or switched, the
// computer goes to sleep, nothing was typed or clicked for a while, or on
// Ctrl+L. With automatic sign-in on it stays: whoever can use this Windows
// account can start the program and be signed in anyway.
#include <cstdint>

#include "shared/main_window_state.h"

namespace vorda::mainwindow {

using shared::MainWindow;

inline constexpr std::int64_t kAwayIdleMs = 15 * 60 * 1000;

void bindAwayEvents(MainWindow& w);
// Signs out as "注销" does and takes a copy of ours off the clipboard, unless
// automatic sign-in is on.
void lockWhenAway(MainWindow& w);

}  // namespace vorda::mainwindow
