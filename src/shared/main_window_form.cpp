/*
 * Builds MainWindow's form spec and binds its control handles, both expanded from the one
 * VORDA_MAIN_WINDOW_CONTROLS list, so a control added there is both created and bound. The
 * sidebarText, sidebarTitle and pageLink traits that the list names are defined here.
 */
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
    // Applies sidebarText first, so a title differs from sidebar text only in its bold weight.
    sidebarText(c);
    c.font.weight = 700;
};

const Trait pageLink = [](ControlSpec& c) {
    font(13, 400, "微软雅黑")(c);
    c.background = kWhite;
    c.textColor = kInactive;
    c.hoverColor = kBlue;
};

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
    return f;
}

MainWindowControls bindMainWindowControls(ui::Backend& backend, ui::ControlId window) {
    MainWindowControls controls;
    controls.window = ui::Window(backend, window);
    VORDA_MAIN_WINDOW_CONTROLS(VORDA_FORM_BIND)
    return controls;
}

}  // namespace vorda::shared
