#pragma once
// Where Tab takes the keyboard focus, one rule for every backend: the form
// gives the order, the backend says which controls can take the focus now.
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace vorda::ui {

// The kinds Tab stops at; containers, labels and pictures never.
inline bool takesTab(Kind k) {
    return k == Kind::Edit || k == Kind::Button || k == Kind::CheckBox || k == Kind::ListView;
}

// The form's tab stops by name, in the order Tab visits them: by their tab
// positions, then those without one in the order of creation.
std::vector<std::string> tabSequence(const FormSpec& form);

// The same stops as a window's controls, those it has by that name.
std::vector<ControlId> tabStops(const FormSpec& form, const std::map<std::string, ControlId>& byName);

// Where Tab (back: Shift+Tab) moves the focus from `from`: the next of the
// stops that can take it now, round; from a control that is none of those,
// the first (back: the last). kNoControl when none can.
ControlId nextTabStop(std::span<const ControlId> stops, ControlId from, bool back,
                      const std::function<bool(ControlId)>& canTakeFocus);

}  // namespace vorda::ui
