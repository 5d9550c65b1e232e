#pragma once
// LoginWindow: the first window. Its creation makes sure both store files
// exist and offers registration or sign-in, or signs in at once when the
// account is marked for automatic sign-in; a successful registration or
// sign-in hands over to MainWindow.
#include "shared/program.h"
#include "ui/form.h"
#include "ui/ui.h"

// LoginWindow's controls in the order of creation, in the lines of ui/form.h;
// the handles, their binding and loginWindowForm() are expanded from it.
#define VORDA_LOGIN_WINDOW_CONTROLS(X)                                                               \
    X(Label, 透明标签1, "", 27, 40, 56, 40, "用户名", font(16, 700))                                 \
    X(Edit, 编辑框1, "", 88, 48, 208, 32, "", font(19), background(kWhite)) /* user name */          \
    X(Label, 透明标签2, "", 27, 91, 56, 40, "密码", font(16, 700))                                   \
    X(Edit, 编辑框2, "", 88, 96, 208, 32, "", font(19), background(kWhite), password) /* password */ \
    X(CheckBox, 选择框1, "", 136, 136, 72, 22, "自动登录") /* automatic sign-in */                   \
    X(Button, 初始登录, "", 128, 176, 88, 32, "") /* "注册" or "登录", set at creation */

namespace vorda::signin {

ui::FormSpec loginWindowForm();

struct LoginWindow {
    ui::Window window;
    VORDA_LOGIN_WINDOW_CONTROLS(VORDA_FORM_HANDLE)
};

LoginWindow bindLoginWindow(ui::Backend& b, ui::ControlId window);

// Creates LoginWindow, runs its creation steps and shows it, unless creation
// already handed over to MainWindow.
void openLoginWindow(shared::Program& program);

}  // namespace vorda::signin
