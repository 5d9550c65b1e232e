#pragma once
// The password check-up ("密码体检…" on the password library's popup menu): a
// window over MainWindow that counts the library's problems and lists the
// entries that have one, worst first; "定位" or a double click selects the
// listed entry in the library and closes it. It reads the list's entries as
// they are, and keeps and writes no password.
#include <functional>

#include "libraries/library.h"
#include "ui/form.h"

// The check-up window's controls in the order of creation, in the lines of ui/form.h.
#define VORDA_CHECKUP_CONTROLS(X)                                                                 \
    X(Label, 计数标签, "", 12, 12, 616, 20, "")                                                   \
    X(ListView, 体检列表, "", 12, 38, 616, 300, "",                                               \
      columns({{"项目名", 170}, {"账户", 160}, {"强度", 60}, {"问题", 206}}), tab(1))             \
    X(Label, 同码标签, "", 12, 346, 616, 20, "") /* the other entries of a reused password */     \
    X(Button, 定位按钮, "", 436, 374, 90, 28, "定位", tab(2))                                     \
    X(Button, 关闭按钮, "", 538, 374, 90, 28, "关闭", tab(3))

namespace vorda::libraries {

ui::FormSpec checkUpForm(ui::ControlId owner);

struct CheckUpWindow {
    ui::Window window;
    VORDA_CHECKUP_CONTROLS(VORDA_FORM_HANDLE)
};

// Opens the check-up of the password library's entries over w.
// showPasswordPage: what a "定位" does first, so the selection it makes is seen.
void openCheckUp(MainWindow& w, std::function<void()> showPasswordPage);

}  // namespace vorda::libraries
