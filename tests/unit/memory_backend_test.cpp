// The memory backend the window tests run on: it must behave like the Win32
// one where handlers can tell (deferred destruction, focus, list selection and
// hit test) and must catch dialogs the test did not expect.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ui_fixture.h"
#include "ui/form.h"
#include "ui/memory/memory_backend.h"

namespace vorda::ui {
namespace {

// Builds a ControlSpec at the top left of its parent, 80 by 24 unless given; an empty parent puts
// the control straight on the window, and the two trailing lists passed to form::control stay
// empty.
ControlSpec desc(Kind kind, const char* name, const char* parent = "", int x = 0, int y = 0, int w = 80, int h = 24) {
    return form::control(kind, name, parent, x, y, w, h, {}, {});
}

// A window with a little of everything.
FormSpec sampleForm(const char* title = "Sample") {
    // The tests lean on this exact set and order: edit1, edit2, button and check are the window's
    // own stops, onPage1 lies on page1, which is not current at first, and the list lies on page0,
    // which is.
    FormSpec f;
    f.title = title;
    f.width = 400;
    f.height = 300;
    f.closeOnEscape = true;
    f.controls = {
        desc(Kind::Edit, "edit1"),
        desc(Kind::Edit, "edit2"),
        desc(Kind::Button, "button", "", 0, 30),
        desc(Kind::CheckBox, "check"),
        desc(Kind::PageControl, "pages", "", 10, 60, 300, 200),
        desc(Kind::Page, "page0", "pages"),
        desc(Kind::Page, "page1", "pages"),
        desc(Kind::Button, "onPage1", "page1"),
        desc(Kind::ListView, "list", "page0", 8, 20, 200, 100),
    };
    // back() is the list view only while it stays last in the list above; moving another control
    // after it would hand these two columns to that control instead.
    f.controls.back().columns = {{"A", 50}, {"B", 50}};
    return f;
}

class MemoryBackendTest : public testing::UiTest {
protected:
    // Shows the window as well as creating it, since a created window that is never shown cannot
    // be clicked.
    ControlId open(const char* title = "Sample") {
        const ControlId w = ui.createWindow(sampleForm(title));
        ui.showWindow(w);
        return w;
    }
    ControlId at(ControlId w, const char* name) { return ui.control(w, name); }
    // Takes the problems recorded so far, so the fixture does not fail on them.
    std::vector<std::string> problems() { return ui.finish(); }
};

// A destroy asked for inside a handler waits until the outermost handler has returned. So, inside
// the click, window a still exists and its edit still answers after the nested handler, and it
// goes only once click() returns.
TEST_F(MemoryBackendTest, DestructionWaitsUntilTheOutermostHandlerReturns) {
    const ControlId a = open("A");
    const ControlId b = open("B");
    // The shared pointer dies with its scope, so afterwards the window holds the only owner, and
    // expired() shows whether destroying the window let go of it.
    std::weak_ptr<int> kept;
    {
        auto data = std::make_shared<int>(7);
        kept = data;
        ui.keepWithWindow(a, data);
    }
    bool aliveAfterNested = false;
    std::string textAfterNested;
    ui.on(at(a, "button"), EventKind::Click, [&](const Event&) {
        ui.runHandler([&] { ui.destroyWindow(a); });
        aliveAfterNested = ui.exists(a);
        textAfterNested = ui.text(at(a, "edit1"));
    });
    ui.setText(at(a, "edit1"), "still here");

    ui.click(at(a, "button"));
    EXPECT_TRUE(aliveAfterNested);
    EXPECT_EQ(textAfterNested, "still here");
    EXPECT_FALSE(ui.exists(a));
    EXPECT_TRUE(kept.expired()) << "data kept with a window outlived it";
    EXPECT_EQ(ui.windows(), std::vector<ControlId>{b});
    EXPECT_FALSE(ui.ended());

    // b is the last window, so removing it also ends the program.
    ui.destroyWindow(b);  // outside any handler: at once
    EXPECT_FALSE(ui.exists(b));
    EXPECT_TRUE(ui.ended());
}

TEST_F(MemoryBackendTest, UseOfADestroyedControlIsReported) {
    const ControlId w = open();
    const ControlId edit = at(w, "edit1");
    // edit keeps the id of a control whose window is gone; the setText below must be recorded as
    // exactly one problem rather than acting on it.
    ui.closeWindow(w);
    ui.setText(edit, "x");
    ASSERT_EQ(problems().size(), 1u);
}

// Each case scripts what it expects and then shows the same OK/Cancel box with text "text" and
// title "title". A mismatch, a box that was not expected, or a scripted item left unused is one
// problem, and a box that does not match answers Cancel.
TEST_F(MemoryBackendTest, MessageScriptAnswersAndCatchesMismatches) {
    struct Case {
        const char* what;
        std::function<void(MemoryBackend&)> expect;
        Answer returned;
        std::size_t problems;
    };
    // All cases run on the same backend one after another, so each case's count counts on the
    // problems() call before it having taken what the earlier case left.
    const Case cases[] = {
        {"as expected", [](MemoryBackend& b) { b.expectMessage("text", "title", MessageKind::OkCancel, Answer::Ok); }, Answer::Ok, 0},
        {"answered Cancel", [](MemoryBackend& b) { b.expectMessage("text", "title", MessageKind::OkCancel, Answer::Cancel); },
         Answer::Cancel, 0},
        {"other text", [](MemoryBackend& b) { b.expectMessage("text!", "title", MessageKind::OkCancel); }, Answer::Cancel, 1},
        {"other title", [](MemoryBackend& b) { b.expectMessage("text", "", MessageKind::OkCancel); }, Answer::Cancel, 1},
        {"other type", [](MemoryBackend& b) { b.expectMessage("text", "title", MessageKind::Question); }, Answer::Cancel, 1},
        {"unexpected", [](MemoryBackend&) {}, Answer::Cancel, 1},
        {"a file dialog was due", [](MemoryBackend& b) { b.expectFileDialog({}, "x.txt"); }, Answer::Cancel, 1},
        {"one more never came",
         [](MemoryBackend& b) {
             // With no answer given, the matching box answers Ok, as the expected result of this
             // case shows; the notice scripted after it never comes, which is the one problem.
             b.expectMessage("text", "title", MessageKind::OkCancel);
             b.expectNotice("copied", "title", 200);
         },
         Answer::Ok, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.expect(ui);
        EXPECT_EQ(ui.messageBox("text", "title", MessageKind::OkCancel), c.returned);
        EXPECT_EQ(problems().size(), c.problems);
    }
}

TEST_F(MemoryBackendTest, FileDialogScriptChecksTheRequest) {
    // The first field is the save flag, as openInstead shows below; the request must match field
    // by field.
    const FileDialogRequest request{true, "C:\\dir", "Text|*.txt", "C:\\dir\\old.txt"};
    ui.expectFileDialog(request, "C:\\dir\\new.txt");
    EXPECT_EQ(ui.chooseFile(request), "C:\\dir\\new.txt");
    // A scripted nullopt gives the same result as the user cancelling the dialog.
    ui.expectFileDialog(request, std::nullopt);
    EXPECT_EQ(ui.chooseFile(request), std::nullopt);
    EXPECT_TRUE(problems().empty());

    FileDialogRequest openInstead = request;
    openInstead.save = false;
    // The request differs only in save, and that alone makes the dialog return nullopt and records
    // one problem.
    ui.expectFileDialog(request, "C:\\dir\\new.txt");
    EXPECT_EQ(ui.chooseFile(openInstead), std::nullopt);
    EXPECT_EQ(problems().size(), 1u);
}

// Each case returns a control that exists but that the user could not reach. A click on it must
// run no handler and must be recorded as one problem.
TEST_F(MemoryBackendTest, TheUserCannotClickWhatIsNotOnScreen) {
    struct Case {
        const char* what;
        std::function<ControlId(MemoryBackend&, ControlId)> target;  // gets the shown window
    };
    const Case cases[] = {
        {"hidden", [](MemoryBackend& b, ControlId w) {
             b.setVisible(b.control(w, "button"), false);
             return b.control(w, "button");
         }},
        {"on a page not shown", [](MemoryBackend& b, ControlId w) { return b.control(w, "onPage1"); }},
        {"window not shown", [](MemoryBackend& b, ControlId) {
             // The new window is never shown; open() below still shows the window it gets.
             return b.control(b.createWindow(sampleForm("Hidden")), "button");
         }},
        {"program ended", [](MemoryBackend& b, ControlId w) {
             // After quit the window still has its controls, but the program has ended.
             b.quit();
             return b.control(w, "button");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins from a fresh backend, since earlier cases hid a control, quit the
        // program or left an extra window.
        ui.reset();
        const ControlId target = c.target(ui, open());
        int clicks = 0;
        ui.on(target, EventKind::Click, [&](const Event&) { ++clicks; });
        ui.click(target);
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(problems().size(), 1u);
    }

    // Once its page is current, the button is there.
    ui.reset();
    const ControlId w = open("Pages");
    // Index 1 is page1, so onPage1 is now on screen.
    ui.setCurrentPage(at(w, "pages"), 1);
    int clicks = 0;
    ui.on(at(w, "onPage1"), EventKind::Click, [&](const Event&) { ++clicks; });
    ui.click(at(w, "onPage1"));
    EXPECT_EQ(clicks, 1);
}

// typeText moves focus into e1 first, and the click takes focus off e1 before the click handler
// runs. setFocus then raises FocusIn on e2 before it returns, so "in e2" comes before "after
// setFocus". The button has no focus handlers, so it logs nothing.
TEST_F(MemoryBackendTest, FocusChangesRaiseEventsInsideTheRunningHandler) {
    const ControlId w = open();
    const ControlId e1 = at(w, "edit1"), e2 = at(w, "edit2"), button = at(w, "button");
    std::vector<std::string> log;
    for (auto [id, name] : {std::pair{e1, "e1"}, std::pair{e2, "e2"}}) {
        ui.on(id, EventKind::FocusIn, [&log, n = std::string(name)](const Event&) { log.push_back("in " + n); });
        ui.on(id, EventKind::FocusOut, [&log, n = std::string(name)](const Event&) { log.push_back("out " + n); });
    }
    ui.on(button, EventKind::Click, [&](const Event&) {
        log.push_back("click");
        ui.setFocus(e2);
        log.push_back("after setFocus");
    });

    ui.typeText(e1, "abc");
    ui.click(button);
    EXPECT_EQ(log, (std::vector<std::string>{"in e1", "out e1", "click", "in e2", "after setFocus"}));
    EXPECT_TRUE(ui.hasFocus(e2));
    EXPECT_EQ(ui.text(e1), "abc");
}

// A tip shown on a box tells the user about the box; it goes as soon as
// they act on the box or leave it, and never outlives its time or window.
TEST_F(MemoryBackendTest, AShownTipGoesWhenTheUserActsOnItsBoxOrLeavesIt) {
    struct Case {
        const char* what;
        std::function<void(ControlId w, ControlId box)> act;
        bool stays;
    };
    // The tip stays only while nothing happens and for less than kTipShowMs. Any typing, key,
    // click, the full time, closing its window or a new tip anywhere takes it away.
    const Case cases[] = {
        {"nothing happens", [](ControlId, ControlId) {}, true},
        {"not all of its time", [this](ControlId, ControlId) { ui.advanceClock(kTipShowMs - 1); }, true},
        {"another box typed in", [this](ControlId w, ControlId) { ui.typeText(at(w, "edit1"), "x"); }, false},
        {"its box is typed in", [this](ControlId, ControlId box) { ui.typeText(box, "x"); }, false},
        {"a key in its box", [this](ControlId, ControlId box) { ui.pressKey(box, Key::Enter); }, false},
        {"Tab out of its box", [this](ControlId, ControlId box) { ui.pressKey(box, Key::Tab); }, false},
        {"a click on a button", [this](ControlId w, ControlId) { ui.click(at(w, "button")); }, false},
        {"its time is up", [this](ControlId, ControlId) { ui.advanceClock(kTipShowMs); }, false},
        {"its window goes", [this](ControlId w, ControlId) { ui.closeWindow(w); }, false},
        {"another tip", [this](ControlId w, ControlId) { ui.showTip(at(w, "button"), "other"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this second window, closing w in the "its window goes" case would end the
        // program.
        const ControlId keep = open("Keep");  // the program goes on when the window is closed
        const ControlId w = open();
        const ControlId box = at(w, "edit2");
        ui.focus(box);
        ui.showTip(box, "again");
        ASSERT_EQ(ui.shownTip(box), "again");
        EXPECT_EQ(ui.shownTip(at(w, "edit1")), "");
        c.act(w, box);
        EXPECT_EQ(ui.shownTip(box), c.stays ? "again" : "");
        // showTip and the hover tip are kept apart; showing one never sets the other.
        EXPECT_EQ(ui.tip(box), "") << "a shown tip is no hover tip";
        // Removing keep as well leaves no window before the next case opens its own two.
        ui.destroyWindow(keep);
        restartProgram();
    }
}

// A row is 19 pixels high with the first at y 0, so row = y / 19. For example, 56 / 19 = 2 hits
// the last row, 57 / 19 = 3 is past the three rows and gives -1. x must lie in 0..199 of the 200
// wide list, and y may not be negative.
TEST_F(MemoryBackendTest, HitTestUsesNineteenPixelRowsFromTheTop) {
    const ControlId w = open();
    const ControlId list = at(w, "list");  // 200 x 100
    ui.setRows(list, {{"r0"}, {"r1"}, {"r2"}});
    const struct {
        int x, y, row;
    } cases[] = {{5, 0, 0}, {5, 18, 0}, {5, 19, 1}, {199, 56, 2}, {5, 57, -1}, {-1, 5, -1}, {200, 5, -1}, {5, -1, -1}};
    for (const auto& c : cases) EXPECT_EQ(ui.hitTest(list, c.x, c.y), c.row) << c.x << "," << c.y;
}

TEST_F(MemoryBackendTest, ListClicksSelectAfterLeftDownAndBeforeClick) {
    const ControlId w = open();
    const ControlId list = at(w, "list");
    ui.setRows(list, {{"a"}, {"b"}, {"c"}, {"d"}});
    std::vector<int> atDown, atClick;
    // LeftDown handlers see the selection from before the press, Click handlers see it after,
    // which is when a list click changes it.
    ui.on(list, EventKind::LeftDown, [&](const Event&) { atDown = ui.selectedRows(list); });
    ui.on(list, EventKind::Click, [&](const Event&) { atClick = ui.selectedRows(list); });

    ui.clickRow(list, 1);
    EXPECT_EQ(atDown, std::vector<int>{});
    EXPECT_EQ(atClick, std::vector<int>{1});
    // Toggle adds row 3 and keeps row 1. The Range below then runs from row 1, the last plain
    // click, to row 2, and replaces the selection; a toggled row does not become where the range
    // starts.
    ui.clickRow(list, 3, MemoryBackend::SelectMode::Toggle);
    EXPECT_EQ(atClick, (std::vector<int>{1, 3}));
    ui.clickRow(list, 2, MemoryBackend::SelectMode::Range);
    EXPECT_EQ(atClick, (std::vector<int>{1, 2}));
    // A press on a selected row keeps the selection, so a drag can carry it.
    ui.pressAt(list, 5, MemoryBackend::rowY(2));
    EXPECT_EQ(ui.selectedRows(list), (std::vector<int>{1, 2}));
    // Rows end at y 57, so 90 hits no row: the selection empties, yet the list still takes focus.
    ui.clickAt(list, 5, 90);  // below the last row
    EXPECT_EQ(atClick, std::vector<int>{});
    EXPECT_TRUE(ui.hasFocus(list));
}

TEST_F(MemoryBackendTest, EscapeClosesOnlyWindowsThatAskForIt) {
    // Same form as the others, but with Escape left to do nothing.
    const ControlId keeps = ui.createWindow([] {
        FormSpec f = sampleForm("Keeps");
        f.closeOnEscape = false;
        return f;
    }());
    ui.showWindow(keeps);
    const ControlId closes = open("Closes");
    std::vector<Key> keys;
    ui.on(at(closes, "edit1"), EventKind::KeyDown, [&](const Event& e) { keys.push_back(e.key); });

    ui.pressKey(at(keeps, "edit1"), Key::Escape);
    EXPECT_TRUE(ui.exists(keeps));
    // The KeyDown handler runs before the window closes. The Keeps window stays, so the program
    // goes on.
    ui.pressKey(at(closes, "edit1"), Key::Escape);
    EXPECT_EQ(keys, std::vector<Key>{Key::Escape});
    EXPECT_FALSE(ui.exists(closes));
    EXPECT_FALSE(ui.ended());
}

// The form's tab order over the stops the user can reach; no key event.
TEST_F(MemoryBackendTest, TabFollowsTheFormsOrderOverReachableStops) {
    FormSpec f = sampleForm();
    for (ControlSpec& c : f.controls) {
        if (c.name == "list") c.tab = 1;
        if (c.name == "edit2") c.tab = 2;
    }
    const ControlId w = ui.createWindow(f);
    ui.showWindow(w);

    std::vector<Key> keys;
    ui.on(at(w, "edit2"), EventKind::KeyDown, [&](const Event& e) { keys.push_back(e.key); });
    std::vector<std::string> visited;
    ui.focus(at(w, "list"));
    for (int i = 0; i < 6; ++i) {
        visited.push_back(ui.desc(ui.focused()).name);
        ui.pressKey(ui.focused(), Key::Tab);
    }
    // onPage1 is on the page not shown.
    EXPECT_EQ(visited, (std::vector<std::string>{"list", "edit2", "edit1", "button", "check", "list"}));
    EXPECT_TRUE(keys.empty());
    ui.pressShiftTab(at(w, "list"));
    EXPECT_EQ(ui.desc(ui.focused()).name, "check");
}

TEST_F(MemoryBackendTest, ClipboardThatCannotBeOpenedKeepsItsText) {
    EXPECT_TRUE(ui.setClipboardText("first"));
    // While unavailable, a copy fails, returns false and leaves the earlier text in place.
    ui.setClipboardAvailable(false);
    EXPECT_FALSE(ui.setClipboardText("second"));
    EXPECT_EQ(ui.clipboard(), "first");
}

// After each step, then gives the expected clipboard text and clearIn the time left before the
// backend clears its own copy; nullopt means no clear is pending. The clear happens only while the
// clipboard still holds that copy, which is told apart by sequence number.
TEST_F(MemoryBackendTest, ACopyIsTakenOffWhenItsTimeComesOnlyWhileItIsTheLastCopy) {
    static constexpr std::int64_t kForget = kClipboardForgetMs;
    enum class Op { Copy, CopyElsewhere, Wait, Busy, Free };
    struct Step {
        Op op;
        std::string text;  // Copy, CopyElsewhere
        std::int64_t ms;   // Wait
        std::optional<std::string> then;
        std::optional<std::int64_t> clearIn;
    };
    // A successful copy holds its text and starts the full kForget wait.
    const auto copy = [](const char* t) { return Step{Op::Copy, t, 0, t, kForget}; };
    const auto wait = [](std::int64_t ms, std::optional<std::string> then, std::optional<std::int64_t> clearIn) {
        return Step{Op::Wait, "", ms, std::move(then), clearIn};
    };
    const std::nullopt_t none = std::nullopt;
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // "alone": after kForget - 1 ms, 1 ms is left; one more millisecond clears the text and drops
    // the timer.
    const Case cases[] = {
        {"alone", {copy("pw"), wait(kForget - 1, "pw", 1), wait(1, none, none)}},
        {"something else copied since",
         {copy("pw"), wait(5000, "pw", kForget - 5000), {Op::CopyElsewhere, "mine", 0, "mine", kForget - 5000},
          wait(kForget, "mine", none)}},
        // Told apart by the sequence number, not by the text.
        {"the same text copied elsewhere since",
         {copy("pw"), {Op::CopyElsewhere, "pw", 0, "pw", kForget}, wait(kForget, "pw", none)}},
        {"a second copy restarts the time",
         {copy("a"), wait(8000, "a", kForget - 8000), copy("b"), wait(kForget - 1, "b", 1), wait(1, none, none)}},
        {"copied again after something else",
         {copy("a"), {Op::CopyElsewhere, "mine", 0, "mine", kForget}, wait(6000, "mine", kForget - 6000), copy("b"),
          wait(kForget, none, none)}},
        {"a copy that failed restarts nothing",
         {copy("a"), wait(6000, "a", kForget - 6000), {Op::Busy, "", 0, "a", kForget - 6000},
          {Op::Copy, "b", 0, "a", kForget - 6000}, {Op::Free, "", 0, "a", kForget - 6000},
          wait(kForget - 6000, none, none)}},
        {"busy when the time comes: the next moment",
         {copy("a"), {Op::Busy, "", 0, "a", kForget}, wait(kForget, "a", 0), {Op::Free, "", 0, "a", 0},
          wait(1, none, none)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBackend b;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& s = c.steps[i];
            switch (s.op) {
                case Op::Copy: b.setClipboardText(s.text); break;
                case Op::CopyElsewhere: b.copyElsewhere(s.text); break;
                case Op::Wait: b.advanceClock(s.ms); break;
                case Op::Busy: b.setClipboardAvailable(false); break;
                case Op::Free: b.setClipboardAvailable(true); break;
            }
            EXPECT_EQ(b.clipboard(), s.then);
            EXPECT_EQ(b.clipboardClearIn(), s.clearIn);
        }
    }
}

// Quitting or closing or destroying the last window clears the program's copy at once, but only
// while it is still the last copy. A reset leaves the text as it is. Either way no clear is
// pending afterwards, so waiting kForget later changes nothing.
TEST_F(MemoryBackendTest, TheProgramsEndTakesItsCopyOffOnlyWhileItIsTheLastCopy) {
    struct Way {
        const char* what;
        std::function<void(MemoryBackend&, ControlId)> end;
        bool clears;  // when nothing else was copied
    };
    const Way ways[] = {
        {"quit", [](MemoryBackend& b, ControlId) { b.quit(); }, true},
        {"last window closed", [](MemoryBackend& b, ControlId w) { b.closeWindow(w); }, true},
        {"last window destroyed in a handler",
         [](MemoryBackend& b, ControlId w) { b.runHandler([&] { b.destroyWindow(w); }); }, true},
        // A new run of the program: the old one was killed, its timer with it.
        {"killed", [](MemoryBackend& b, ControlId) { b.reset(); }, false},
    };
    for (const Way& way : ways) {
        for (bool elsewhere : {false, true}) {
            SCOPED_TRACE(std::string(way.what) + (elsewhere ? ", something else copied since" : ""));
            MemoryBackend b;
            const ControlId w = b.createWindow(sampleForm());
            b.showWindow(w);
            ASSERT_TRUE(b.setClipboardText("pw"));
            b.advanceClock(1000);
            // Same text, but a newer sequence number, so this copy is not the program's.
            if (elsewhere) b.copyElsewhere("pw");  // the same text, copied by someone else
            way.end(b, w);
            EXPECT_EQ(b.clipboard(), way.clears && !elsewhere ? std::nullopt : std::optional<std::string>("pw"));
            EXPECT_EQ(b.clipboardClearIn(), std::nullopt);
            b.advanceClock(kClipboardForgetMs);
            EXPECT_EQ(b.clipboard(), way.clears && !elsewhere ? std::nullopt : std::optional<std::string>("pw"));
        }
    }
}

// Closing one of two windows is not the end of the program: the copy and its full, untouched wait
// remain, since no time has passed.
TEST_F(MemoryBackendTest, ClosingOneOfTwoWindowsLeavesTheCopy) {
    const ControlId first = open("First");
    open("Second");
    ASSERT_TRUE(ui.setClipboardText("pw"));
    ui.closeWindow(first);
    EXPECT_FALSE(ui.ended());
    EXPECT_EQ(ui.clipboard(), "pw");
    EXPECT_EQ(ui.clipboardClearIn(), kClipboardForgetMs);
}

}  // namespace
}  // namespace vorda::ui
