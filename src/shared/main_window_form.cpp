#include "shared/main_window_form.h"

namespace vorda::shared {

namespace {

using namespace ui::form;

using ui::ControlSpec;
using ui::palette::kBlue;
using ui::palette::kInactive;
using ui::palette::kWhite;

// Sidebar texts stand on the blue background.
const Trait sidebarText = [](ControlSpec& c) {
    c.textColor = kWhite;
    c.font = ui::Font{15, 400, {}};
};
const Trait sidebarTitle = [](ControlSpec& c) {
    sidebarText(c);
    c.font.weight = 700;
};

const Trait pageLink = [](ControlSpec& c) {
    font(13, 400, "微软雅黑")(c);
    c.background = kWhite;
    c.textColor = kInactive;
    c.hoverColor = kBlue;
};

// A library page's fields as tab stops: every edit box, then every copy button.
#define VORDA_FIELD_EDIT(X, page, n, caption, edit, copy, text) #edit,
#define VORDA_FIELD_COPY(X, page, n, caption, edit, copy, text) #copy,

// Typing after a Tab goes to the next box, not to a button: each page's edit
// boxes in reading order, then its buttons, the search box and the list; the
// sidebar and the top bar's buttons last.
std::vector<std::string> tabOrder() {
    return {
        VORDA_CUSTOM_LIBRARY_FIELDS(VORDA_FIELD_EDIT, _, _)    //
        VORDA_CUSTOM_LIBRARY_FIELDS(VORDA_FIELD_COPY, _, _)    //
        "超级按钮4", "超级按钮10", "编辑框7", "超级列表框1",  //
        VORDA_PASSWORD_LIBRARY_FIELDS(VORDA_FIELD_EDIT, _, _)  //
        VORDA_PASSWORD_LIBRARY_FIELDS(VORDA_FIELD_COPY, _, _)  //
        "超级按钮18", "超级按钮19", "编辑6", "超级列表框2",    //
        "编辑框8", "超级列表框3",                              //
        "编辑框17", "编辑框16", "编辑框9", "编辑框10", "编辑框11", "编辑框12", "编辑框13",
        "超级按钮12", "超级按钮11", "超级按钮21",  //
        "注销按钮", "超级按钮1", "超级按钮2",
    };
}

}  // namespace

ui::FormSpec mainWindowForm() {
    ui::FormSpec f;
    f.title = "Vorda";
    f.width = 846;
    f.height = 523;
    f.centred = true;
    f.frameless = true;
    f.closeOnEscape = true;
    f.background = kBlue;
    f.controls = {VORDA_MAIN_WINDOW_CONTROLS(VORDA_FORM_SPEC)};
    f.tabOrder = tabOrder();
    return f;
}

MainWindowControls bindMainWindowControls(ui::Backend& backend, ui::ControlId window) {
    MainWindowControls controls;
    controls.window = ui::Window(backend, window);
    VORDA_MAIN_WINDOW_CONTROLS(VORDA_FORM_BIND)
    return controls;
}

}  // namespace vorda::shared
