#pragma once
#include "shared/program.h"

namespace vorda::mainwindow {

// Opens MainWindow, without owner, and runs its creation sequence.
void openMainWindow(shared::Program& program, const storage::DataKey& dataKey);

}  // namespace vorda::mainwindow
