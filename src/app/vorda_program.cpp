/*
 * Routes each Program request to the login or main-window module, passing itself so those windows
 * can call back into it.
 */
#include "app/vorda_program.h"

#include "mainwindow/main_window.h"
#include "mainwindow/sign_out.h"
#include "signin/login_window.h"

namespace vorda::app {

void VordaProgram::applySkin(int skin) {
    if (applySkin_) applySkin_(skin);
}

void VordaProgram::openMainWindow(const storage::DataKey& dataKey) { mainwindow::openMainWindow(*this, dataKey); }

void VordaProgram::signOut(shared::MainWindow& w) { mainwindow::signOut(w); }

void VordaProgram::openLoginWindow() { signin::openLoginWindow(*this); }

}  // namespace vorda::app
