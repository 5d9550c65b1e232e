// The tab rule both backends follow: the order of a form's stops, and which
// stop Tab and Shift+Tab move the focus to, given those that can take it now.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ui/tab_order.h"

namespace vorda::ui {
namespace {

// Builds a form from each case's lines and compares tabSequence's names with the expected ones.
// The first case shows that only Edit, Button, CheckBox and ListView controls become stops.
TEST(TabOrderTest, SequenceIsTheStopsByPositionThenInTheOrderOfCreation) {
    struct Line {
        Kind kind;
        const char* name;
        // No value means no position; such controls follow every positioned stop.
        std::optional<int> tab;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
        std::vector<std::string> expected;
    };
    // In the second case c has position 2 and b has 5, so the order is c, b, then the unpositioned
    // a and d as created.
    const Case cases[] = {
        {"no positions: edits, buttons, check boxes and lists as created",
         {{Kind::Edit, "edit", {}},
          {Kind::Label, "label", {}},
          {Kind::Button, "button", {}},
          {Kind::PictureButton, "picture", {}},
          {Kind::CheckBox, "check", {}},
          {Kind::PageControl, "pages", {}},
          {Kind::Page, "page", {}},
          {Kind::GroupBox, "group", {}},
          {Kind::ListView, "list", {}},
          {Kind::LinkLabel, "link", {}}},
         {"edit", "button", "check", "list"}},
        {"positions first, lowest first, then the rest as created",
         {{Kind::Edit, "a", {}}, {Kind::Edit, "b", 5}, {Kind::Button, "c", 2}, {Kind::Edit, "d", {}}},
         {"c", "b", "a", "d"}},
        {"equal positions keep the order of creation",
         {{Kind::Edit, "a", 1}, {Kind::Edit, "b", 0}, {Kind::Edit, "c", 1}},
         {"b", "a", "c"}},
        {"a position makes no stop of what takes no tab",
         {{Kind::Label, "label", 0}, {Kind::PageControl, "pages", 1}, {Kind::Edit, "edit", {}}},
         {"edit"}},
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the case's description.
        SCOPED_TRACE(c.what);
        FormSpec f;
        for (const Line& line : c.lines) {
            ControlSpec control;
            control.kind = line.kind;
            control.name = line.name;
            control.tab = line.tab;
            f.controls.push_back(control);
        }
        EXPECT_EQ(tabSequence(f), c.expected);
    }
}

// Stops 1 to 5 in order; each case gives a starting control, a direction and the stops that cannot
// take the focus.
TEST(TabOrderTest, NextStopGoesRoundOverTheStopsThatCanTakeTheFocus) {
    const std::vector<ControlId> stops = {1, 2, 3, 4, 5};
    struct Case {
        const char* what;
        ControlId from;
        bool back;
        std::vector<ControlId> closed;  // hidden, disabled, on another page
        // kNoControl when every stop is closed.
        ControlId expected;
    };
    // In "round and skipping at once", forward from 4 passes the closed 5, wraps to the closed 1
    // and lands on 2.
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
        // The predicate nextTabStop asks: a stop is open unless the case lists it as closed.
        auto open = [&](ControlId id) { return std::find(c.closed.begin(), c.closed.end(), id) == c.closed.end(); };
        EXPECT_EQ(nextTabStop(stops, c.from, c.back, open), c.expected);
    }
    // An empty stop list gives kNoControl even though every control would count as open.
    EXPECT_EQ(nextTabStop({}, 1, false, [](ControlId) { return true; }), kNoControl) << "a window without stops";
}

// A window's stops are the controls it has by the form's names: one that
// failed to come into being is no stop.
TEST(TabOrderTest, StopsAreTheWindowsControlsByName) {
    // The form has edits a, b and c, but the window's map knows only a and c plus "other". The
    // result is 10 then 30 in form order: b is dropped and "other" is ignored.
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
