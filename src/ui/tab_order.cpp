/*
 * Works out where Tab moves the focus. tabSequence orders the form's tab-taking controls by their
 * tab positions, tabStops maps those names to a window's ids, and nextTabStop keeps only the stops
 * that can take focus now and steps round them.
 */
#include "ui/tab_order.h"

#include <algorithm>

namespace vorda::ui {

std::vector<std::string> tabSequence(const FormSpec& form) {
    std::vector<const ControlSpec*> stops;
    for (const ControlSpec& c : form.controls)
        if (takesTab(c.kind)) stops.push_back(&c);
    // Stable, so controls with equal tab positions, and those without one, keep their order of
    // creation.
    std::stable_sort(stops.begin(), stops.end(), [](const ControlSpec* a, const ControlSpec* b) {
        if (a->tab && b->tab) return *a->tab < *b->tab;
        return a->tab && !b->tab;
    });
    std::vector<std::string> names;
    for (const ControlSpec* c : stops)
        if (std::find(names.begin(), names.end(), c->name) == names.end()) names.push_back(c->name);
    return names;
}

std::vector<ControlId> tabStops(const FormSpec& form, const std::map<std::string, ControlId>& byName) {
    std::vector<ControlId> ids;
    for (const std::string& name : tabSequence(form))
        if (auto it = byName.find(name); it != byName.end()) ids.push_back(it->second);
    return ids;
}

ControlId nextTabStop(std::span<const ControlId> stops, ControlId from, bool back,
                      const std::function<bool(ControlId)>& canTakeFocus) {
    std::vector<ControlId> open;
    for (ControlId id : stops)
        if (canTakeFocus(id)) open.push_back(id);
    if (open.empty()) return kNoControl;
    const std::size_t n = open.size();
    const auto at = std::find(open.begin(), open.end(), from);
    // From a control outside the open stops, Tab goes to the first stop and Shift+Tab to the last.
    if (at == open.end()) return back ? open[n - 1] : open[0];
    const auto i = static_cast<std::size_t>(at - open.begin());
    // Wraps round: with 3 open stops, back from index 0 gives (0+3-1)%3 = 2.
    return open[back ? (i + n - 1) % n : (i + 1) % n];
}

}  // namespace vorda::ui
