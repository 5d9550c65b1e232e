// The tab rule both backends follow: which stop Tab and Shift+Tab move the
// focus to, given the stops that can take it now.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ui/tab_order.h"

namespace vorda::ui {
namespace {

TEST(TabOrderTest, NextStopGoesRoundOverTheStopsThatCanTakeTheFocus) {
    const std::vector<ControlId> stops = {1, 2, 3, 4, 5};
    struct Case {
        const char* what;
        ControlId from;
        bool back;
        std::vector<ControlId> closed;  // hidden, disabled, on another page
        ControlId expected;
    };
    const Case cases[] = {
        {"forward", 2, false, {}, 3},
        {"back", 2, true, {}, 1},
        {"forward from the last goes round", 5, false, {}, 1},
        {"back from the first goes round", 1, true, {}, 5},
        {"forward skips closed stops", 1, false, {2, 3}, 4},
        {"back skips closed stops", 4, true, {2, 3}, 1},
        {"round and skipping at once", 4, false, {5, 1}, 2},
        {"from a closed stop: the first", 3, false, {3}, 1},
        {"back from a closed stop: the last", 3, true, {3}, 5},
        {"from a control that is no stop: the first", 99, false, {}, 1},
        {"back from a control that is no stop: the last", 99, true, {}, 5},
        {"the first that can take it", 99, false, {1}, 2},
        {"the last that can take it", 99, true, {5}, 4},
        {"a lone open stop keeps the focus", 3, false, {1, 2, 4, 5}, 3},
        {"a lone open stop keeps it backwards too", 3, true, {1, 2, 4, 5}, 3},
        {"none can take it", 2, false, {1, 2, 3, 4, 5}, kNoControl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto open = [&](ControlId id) { return std::find(c.closed.begin(), c.closed.end(), id) == c.closed.end(); };
        EXPECT_EQ(nextTabStop(stops, c.from, c.back, open), c.expected);
    }
    EXPECT_EQ(nextTabStop({}, 1, false, [](ControlId) { return true; }), kNoControl) << "a window without stops";
}

// A window's stops are the controls it has by the form's names: one that
// failed to come into being is no stop.
TEST(TabOrderTest, StopsAreTheWindowsControlsByName) {
    FormSpec f;
    for (const char* name : {"a", "b", "c"}) {
        ControlSpec c;
        c.kind = Kind::Edit;
        c.name = name;
        f.controls.push_back(c);
    }
    EXPECT_EQ(tabStops(f, {{"a", 10}, {"c", 30}, {"other", 40}}), (std::vector<ControlId>{10, 30}));
}

}  // namespace
}  // namespace vorda::ui
