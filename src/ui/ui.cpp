#include "ui/ui.h"

#include <algorithm>

#include "text/gb18030.h"

namespace vorda::ui {

const std::string& defaultMessageTitle() { return GB("信息："); }

std::vector<std::string> tabSequence(const FormSpec& form) {
    std::vector<std::string> names;
    auto stops = [&](const std::string& name) {
        for (const ControlSpec& c : form.controls)
            if (c.name == name) return takesTab(c.kind);
        return false;
    };
    for (const std::string& name : form.tabOrder)
        if (stops(name) && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    for (const ControlSpec& c : form.controls)
        if (takesTab(c.kind) && std::find(names.begin(), names.end(), c.name) == names.end()) names.push_back(c.name);
    return names;
}

}  // namespace vorda::ui
