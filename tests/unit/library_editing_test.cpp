// Single entries on a library page: showing the clicked entry, adding and
// updating, deleting (button, Delete key, popup menu), searching, the search
// hint, and copying fields to the clipboard. Each case runs on both libraries
// unless they are meant to differ.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "libraries/library.h"
#include "datafiles/store_files.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"

namespace vorda::libraries {
namespace {

using testing::Row;
using testing::Rows;
using testing::u8;
using Mode = ui::MemoryBackend::SelectMode;

// Tests the editing of single entries on each library page through a scripted user interface. A
// test writes the stores, reopens the main window on a page and drives clicks, typing and keys,
// queuing each expected question and its answer before the action. Every page-specific control is
// reached through the library descriptor's member pointers, so one test body runs on both
// libraries. Rows from entry have a distinct text in each field, so a field landing in the wrong
// column shows. The answers are given short names for the question helpers below.
constexpr ui::Answer kOk = ui::Answer::Ok;
constexpr ui::Answer kCancel = ui::Answer::Cancel;

// Pairs a trace name with the function returning a library's descriptor, so the tests can loop
// over both libraries.
struct Lib {
    const char* name;
    const LibraryDescriptor& (*get)();
};
const Lib kLibs[] = {{"custom", customLibrary}, {"password", passwordLibrary}};

// An entry of the library's width: the name, then "<name>.1", "<name>.2", ...
Row entry(const LibraryDescriptor& lib, const std::string& name) {
    // For a library of five fields, entry(lib, "a") gives {"a", "a.1", "a.2", "a.3", "a.4"}.
    Row row{name};
    for (int k = 1; k < lib.dataFields; ++k) row.push_back(name + "." + std::to_string(k));
    return row;
}

Rows entriesNamed(const LibraryDescriptor& lib, const std::vector<std::string>& names) {
    Rows rows;
    for (const auto& n : names) rows.push_back(entry(lib, n));
    return rows;
}

class LibraryEditingTest : public testing::MainWindowTest {
protected:
    // The library's file holds these entries; MainWindow opens afresh on its page.
    void start(const LibraryDescriptor& lib, const Rows& stored) {
        writeStores();
        writeEntries(lib, stored);
        reopen();
        showPage(lib);
    }
    const ui::ListView& list(const LibraryDescriptor& lib) const { return listOf(lib); }
    // Reads only the data columns, leaving out the untitled column after them.
    Rows shown(const LibraryDescriptor& lib) const { return rowsOf(listOf(lib), lib.dataFields); }
    void typeEntry(const LibraryDescriptor& lib, const Row& texts) {
        // Types into the first texts.size() edit boxes, in order.
        for (std::size_t k = 0; k < texts.size(); ++k) ui.typeText(editsOf(lib)[k]->id(), texts[k]);
    }
    void clickAdd(const LibraryDescriptor& lib) { ui.click((w().*lib.addButton).id()); }
    void clickDelete(const LibraryDescriptor& lib) { ui.click((w().*lib.deleteButton).id()); }
    // The first click replaces the selection and every later one toggles like a Ctrl-click, so the
    // list ends with exactly these rows selected.
    void select(const LibraryDescriptor& lib, const std::vector<int>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            ui.clickRow(list(lib).id(), rows[i], i == 0 ? Mode::Only : Mode::Toggle);
    }

    // The question helpers queue one message with the answer it will get; their order in a test is
    // the order the program must ask.
    void expectUpdateQuestion(ui::Answer answer) {
        ui.expectMessage(GB("已存在的项目，确认要更新吗？"), GB("提示"), ui::MessageKind::OkCancel, answer);
    }
    void expectAddQuestion(ui::Answer answer) {
        ui.expectMessage(GB("确认添加新项目吗？"), GB("询问"), ui::MessageKind::Question, answer);
    }
    void expectDeleteQuestion(ui::Answer answer) {
        ui.expectMessage(GB("确认要删除选中项吗？"), GB("提示"), ui::MessageKind::OkCancel, answer);
    }
    void expectCopyNotice() { ui.expectNotice(GB("      已复制项目到剪贴板！"), GB("文本复制"), 200); }
};

// The boxes show an entry only while exactly one row is selected; any other selection empties
// them.
TEST_F(LibraryEditingTest, AClickShowsTheOneSelectedEntryAndNothingElse) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        const Rows stored = entriesNamed(lib, {"a", "b", "c"});
        start(lib, stored);
        const ui::ControlId id = list(lib).id();
        const std::vector<std::string> empty(static_cast<std::size_t>(lib.dataFields), "");

        ui.clickRow(id, 1);
        EXPECT_EQ(editTexts(lib), stored[1]);
        // Row 10 is below the three rows, so the click hits no row and clears the selection.
        ui.clickAt(id, 5, ui::MemoryBackend::rowY(10));  // empty space below the rows
        EXPECT_TRUE(list(lib).selectedRows().empty());
        EXPECT_EQ(editTexts(lib), empty);
        ui.clickRow(id, 0);
        ui.clickRow(id, 2, Mode::Toggle);  // Ctrl and a click
        EXPECT_EQ(editTexts(lib), empty);
        // Toggling row 2 off leaves row 0 alone, and its entry comes back.
        ui.clickRow(id, 2, Mode::Toggle);  // back to one selected row
        EXPECT_EQ(editTexts(lib), stored[0]);
        ui.clickRow(id, 0, Mode::Range);  // Shift on the same row
        EXPECT_EQ(editTexts(lib), stored[0]);
    }
}

// The typed entry is appended after the last row, saved, and left in the boxes.
TEST_F(LibraryEditingTest, AddingAppendsTheBoxesAfterTheLastRowAndSaves) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        start(lib, entriesNamed(lib, {"a", "b"}));
        ui.clickRow(list(lib).id(), 0);
        Row typed = entry(lib, GB("新项目"));
        // A later field left empty does not stop the add; only the name is required.
        typed[1] = "";  // empty cells are fine but the name
        typeEntry(lib, typed);

        expectAddQuestion(kOk);
        clickAdd(lib);
        expectScriptDone();

        const Rows wanted = {entry(lib, "a"), entry(lib, "b"), typed};
        EXPECT_EQ(storedEntries(lib), wanted);
        EXPECT_EQ(shown(lib), wanted);
        // The appended row's untitled column stays empty.
        EXPECT_EQ(list(lib).cell(2, lib.dataFields), "");  // the untitled column
        EXPECT_EQ((w().*lib.countLabel).text(), "3");
        // The list is reloaded after the save, so no row is selected, yet the boxes still hold
        // what was typed.
        EXPECT_TRUE(list(lib).selectedRows().empty());
        EXPECT_EQ(editTexts(lib), typed);
    }
}

// An empty name stops the add before anything is asked or written.
TEST_F(LibraryEditingTest, AnEmptyNameIsRefusedAndNothingElseHappens) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        start(lib, entriesNamed(lib, {"a", "b"}));
        ui.clickRow(list(lib).id(), 1);
        ui.typeText(editsOf(lib)[0]->id(), "");
        ui.typeText(editsOf(lib)[2]->id(), "other");
        const auto before = fileBytes(lib.storeFile);

        ui.expectMessage(GB("项目名不能为空！"), GB("提示"), ui::MessageKind::Ok);
        clickAdd(lib);
        expectScriptDone();

        EXPECT_EQ(fileBytes(lib.storeFile), before);
        EXPECT_EQ(shown(lib), entriesNamed(lib, {"a", "b"}));
        // The store is unchanged and row 1 stays selected, so the list was not reloaded.
        EXPECT_EQ(list(lib).selectedRows(), std::vector<int>{1});
    }
}

// Rows 0 and 2 bear the name; each is asked about in turn, and only when no
// update was confirmed does the add question follow.
TEST_F(LibraryEditingTest, EveryRowWithTheNameIsAskedAboutInTurn) {
    struct Case {
        std::vector<ui::Answer> answers;  // update row 0, update row 2, then the add question if any
        std::vector<bool> updated;
        bool appended;
    };
    // The add question is queued only when both update questions are declined; with {Cancel,
    // Cancel, Ok} the typed entry becomes a fourth row.
    const Case cases[] = {
        {{kOk, kOk}, {true, true}, false},
        {{kOk, kCancel}, {true, false}, false},
        {{kCancel, kOk}, {false, true}, false},
        {{kCancel, kCancel, kOk}, {false, false}, true},
        {{kCancel, kCancel, kCancel}, {false, false}, false},
    };
    for (const Lib& l : kLibs) {
        const LibraryDescriptor& lib = l.get();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + ", answers " + ::testing::PrintToString(c.answers));
            const Rows stored = entriesNamed(lib, {"mail", "other", "mail"});
            start(lib, stored);
            Row typed = entry(lib, "mail");
            // Fields other than the name are changed, so an updated row differs from the stored
            // one.
            for (std::size_t k = 1; k < typed.size(); ++k) typed[k] = "new" + std::to_string(k);
            typeEntry(lib, typed);

            expectUpdateQuestion(c.answers[0]);
            expectUpdateQuestion(c.answers[1]);
            if (c.answers.size() > 2) expectAddQuestion(c.answers[2]);
            clickAdd(lib);
            expectScriptDone();

            Rows wanted = stored;
            if (c.updated[0]) wanted[0] = typed;
            if (c.updated[1]) wanted[2] = typed;
            if (c.appended) wanted.push_back(typed);
            EXPECT_EQ(storedEntries(lib), wanted);
            EXPECT_EQ(shown(lib), wanted);
        }
    }
}

// While each update question is shown, the row it is about is the only selected row and the list
// is scrolled to it.
TEST_F(LibraryEditingTest, TheRowAQuestionIsAboutIsSelectedAndInView) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        std::vector<std::string> names(40, "other");
        names[3] = names[35] = "mail";
        start(lib, entriesNamed(lib, names));
        // A selection of two rows, which the questions must replace.
        select(lib, {0, 20});
        typeEntry(lib, entry(lib, "mail"));
        const ui::ControlId id = list(lib).id();
        // The check runs inside the message callback, so it sees the list while the question is on
        // screen; row is captured by value because the loop moves on.
        for (const int row : {3, 35})
            ui.expectMessage(GB("已存在的项目，确认要更新吗？"), GB("提示"), ui::MessageKind::OkCancel, kCancel, [&, row] {
                EXPECT_EQ(list(lib).selectedRows(), std::vector<int>{row});
                EXPECT_EQ(ui.scrolledTo(id), row);
            });
        expectAddQuestion(kCancel);
        clickAdd(lib);
        expectScriptDone();
        // All answers were Cancel, so the store is unchanged.
        EXPECT_EQ(storedEntries(lib), entriesNamed(lib, names));
    }
}

// Names are compared exactly: a difference in case or a leading or trailing space makes a new
// entry.
TEST_F(LibraryEditingTest, NamesDifferingInCaseOrSpacesAreNewEntries) {
    const char* const typedNames[] = {"Mail", "mail ", " mail"};
    for (const Lib& l : kLibs) {
        const LibraryDescriptor& lib = l.get();
        for (const char* name : typedNames) {
            SCOPED_TRACE(std::string(l.name) + ", '" + name + "'");
            start(lib, entriesNamed(lib, {"mail"}));
            typeEntry(lib, entry(lib, name));

            expectAddQuestion(kOk);  // and no update question before it
            clickAdd(lib);
            expectScriptDone();
            EXPECT_EQ(storedEntries(lib), (Rows{entry(lib, "mail"), entry(lib, name)}));
        }
    }
}

// After a declined add the list is reloaded, which clears the selection; the store bytes are the
// same as before.
TEST_F(LibraryEditingTest, DecliningTheAddStillSavesAndReloads) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        start(lib, entriesNamed(lib, {"a", "b"}));
        ui.clickRow(list(lib).id(), 1);
        ui.typeText(editsOf(lib)[0]->id(), "c");
        const auto before = fileBytes(lib.storeFile);

        expectAddQuestion(kCancel);
        clickAdd(lib);
        expectScriptDone();

        EXPECT_EQ(shown(lib), entriesNamed(lib, {"a", "b"}));
        EXPECT_TRUE(list(lib).selectedRows().empty()) << "not reloaded";
        EXPECT_EQ(fileBytes(lib.storeFile), before);
    }
}

// Rows 1, 3 and 4 of six go, whichever way the delete is started.
TEST_F(LibraryEditingTest, DeletingRemovesExactlyTheSelectedRows) {
    enum class Trigger { Button, DeleteKey, Popup };
    const Trigger triggers[] = {Trigger::Button, Trigger::DeleteKey, Trigger::Popup};
    for (const Lib& l : kLibs) {
        const LibraryDescriptor& lib = l.get();
        for (Trigger t : triggers) {
            SCOPED_TRACE(std::string(l.name) + ", trigger " + std::to_string(static_cast<int>(t)));
            start(lib, entriesNamed(lib, {"r0", "r1", "r2", "r3", "r4", "r5"}));
            select(lib, {1, 3, 4});
            // The typed box text survives the delete: deleting does not touch the edit boxes.
            ui.typeText(editsOf(lib)[1]->id(), "kept");

            expectDeleteQuestion(kOk);
            switch (t) {
                case Trigger::Button:
                    clickDelete(lib);
                    break;
                case Trigger::DeleteKey:
                    ui.pressKey(list(lib).id(), ui::Key::Delete);
                    break;
                case Trigger::Popup:
                    // The right-click lands on row 3, which is already selected, so the selection
                    // stays {1, 3, 4}.
                    ui.rightClickAt(list(lib).id(), 5, ui::MemoryBackend::rowY(3));
                    ui.chooseMenuItem(shared::kMenuDelete);
                    break;
            }
            expectScriptDone();

            const Rows wanted = entriesNamed(lib, {"r0", "r2", "r5"});
            EXPECT_EQ(storedEntries(lib), wanted);
            EXPECT_EQ(shown(lib), wanted);
            EXPECT_EQ((w().*lib.countLabel).text(), "3");
            EXPECT_EQ(editsOf(lib)[1]->text(), "kept");
        }
    }
}

// Each selection is checked against a model that deletes its rows one at a time, ascending.
TEST_F(LibraryEditingTest, DeletingManyRowsLeavesWhatDeletingThemOneByOneLeaves) {
    const std::vector<std::vector<int>> selections = {
        {0}, {9}, {0, 9}, {3, 4, 5, 6}, {0, 2, 4, 6, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    };
    const LibraryDescriptor& lib = passwordLibrary();
    const std::vector<std::string> names = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"};
    for (const auto& selection : selections) {
        SCOPED_TRACE(::testing::PrintToString(selection));
        start(lib, entriesNamed(lib, names));
        select(lib, selection);
        // Row s[j] - j, one at a time.
        std::vector<std::string> left = names;
        // Each earlier erase moves later rows up by one: {3, 4, 5, 6} erases index 3 four times.
        for (std::size_t j = 0; j < selection.size(); ++j)
            left.erase(left.begin() + (selection[j] - static_cast<int>(j)));

        expectDeleteQuestion(kOk);
        clickDelete(lib);
        expectScriptDone();

        EXPECT_EQ(storedEntries(lib), entriesNamed(lib, left));
        EXPECT_EQ(shown(lib), entriesNamed(lib, left));
        // The list is reloaded after the delete, so nothing is selected.
        EXPECT_TRUE(list(lib).selectedRows().empty());
    }
}

// With no row selected, the button and the Delete key neither ask nor touch the store.
TEST_F(LibraryEditingTest, DeletingWithNothingSelectedAsksNothing) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        start(lib, entriesNamed(lib, {"a", "b"}));
        // The fault log is emptied so only file access from these two actions would show.
        faults().reset();
        clickDelete(lib);
        ui.pressKey(list(lib).id(), ui::Key::Delete);
        EXPECT_TRUE(faults().log().empty()) << "the store was opened";
        EXPECT_EQ(shown(lib), entriesNamed(lib, {"a", "b"}));
    }
}

// Declining keeps the custom list as it is, but the password library saves
// and reloads all the same, which clears the selection.
TEST_F(LibraryEditingTest, DecliningADeleteKeepsTheEntries) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        // The descriptors are told apart by address.
        const bool reloads = &lib == &passwordLibrary();
        start(lib, entriesNamed(lib, {"a", "b", "c"}));
        select(lib, {0, 2});
        const auto before = fileBytes(lib.storeFile);

        expectDeleteQuestion(kCancel);
        clickDelete(lib);
        expectScriptDone();

        EXPECT_EQ(shown(lib), entriesNamed(lib, {"a", "b", "c"}));
        EXPECT_EQ(fileBytes(lib.storeFile), before);
        // The password library reloads after the declined delete and loses the selection; the
        // custom list keeps rows 0 and 2.
        EXPECT_EQ(list(lib).selectedRows(), (reloads ? std::vector<int>{} : std::vector<int>{0, 2}));
    }
}

// The popup opens 3 pixels right of and below the pointer, selects the row under it, and its
// delete item acts on whatever page is shown when it fires.
TEST_F(LibraryEditingTest, ThePopupMenuOpensBesideThePointerAndDeletesOnTheShownPage) {
    writeStores({{"c0"}, {"c1"}}, {{"p0"}, {"p1"}});
    reopen();
    showPage(customLibrary());
    const ui::ControlId customList = w().超级列表框1.id();
    // The right-click on row 1 of the custom list.
    ui.rightClickAt(customList, 40, ui::MemoryBackend::rowY(1));

    const auto menu = ui.openMenu();
    ASSERT_TRUE(menu);
    const auto r = ui.screenRect(customList);
    // The menu position is in screen coordinates: the list's screen rectangle plus the click point
    // plus 3.
    EXPECT_EQ(menu->screenX, r.left + 40 + 3);
    EXPECT_EQ(menu->screenY, r.top + ui::MemoryBackend::rowY(1) + 3);
    EXPECT_EQ(ui.menuItems(menu->menu), (std::vector<std::string>{GB("删除选中项"), GB("导入"), GB("导出")}));
    EXPECT_EQ(w().超级列表框1.selectedRows(), std::vector<int>{1});

    // The item acts on the page shown when it is chosen; the settings page has
    // no library, so nothing is asked.
    ui.dismissMenu();
    // A password row is selected in code, ready for the second firing.
    w().超级列表框2.select(0);
    // Switches to the settings page before the item fires.
    ui.click(w().图形按钮1.id());
    ui::Event e;
    e.kind = ui::EventKind::MenuItem;
    e.item = shared::kMenuDelete;
    // Fires the delete item on the kept menu after it was dismissed; on the settings page nothing
    // is asked and no store loses a row.
    ui.fire(menu->menu, e);
    expectScriptDone();
    EXPECT_EQ(customEntries().size(), 2u);
    EXPECT_EQ(passwordEntries().size(), 2u);

    // On the password page the same item asks and deletes the selected password row p0; the custom
    // rows stay.
    ui.click(w().超级链接框2.id());
    expectDeleteQuestion(kOk);
    ui.fire(menu->menu, e);
    expectScriptDone();
    EXPECT_EQ(customEntries(), (Rows{Row{"c0", "", "", "", "", ""}, Row{"c1", "", "", "", "", ""}}));
    EXPECT_EQ(passwordEntries(), (Rows{Row{"p1", "", "", "", ""}}));
}

// Search adds every row whose name holds the text, by exact byte match, to the selection, focuses
// the list, scrolls to the last match and leaves the boxes alone.
TEST_F(LibraryEditingTest, SearchSelectsEveryNameContainingTheTextAndKeepsEarlierSelections) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        Rows stored = entriesNamed(lib, {"Abc", "x", "cab", "ab", "xAB", "y"});
        // Row 5 holds the text only outside its name, so it is not selected.
        stored[5][1] = "ab";  // other columns are not searched
        start(lib, stored);
        ui.clickRow(list(lib).id(), 1);
        const auto boxes = editTexts(lib);

        ui.typeText((w().*lib.searchBox).id(), "ab");
        ui.click((w().*lib.searchButton).id());

        // Row 1 was selected before; rows 2 and 3 match, while "Abc" and "xAB" differ in case and
        // are not selected.
        EXPECT_EQ(list(lib).selectedRows(), (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(list(lib).hasFocus());
        EXPECT_EQ(ui.scrolledTo(list(lib).id()), 3);  // the last match
        EXPECT_EQ(editTexts(lib), boxes);
        EXPECT_EQ((w().*lib.searchBox).text(), "ab");
    }
}

TEST_F(LibraryEditingTest, SearchMatchesOnlyWholeCharacters) {
    // "形" is D0 CE, the bytes that stand across "中文" (D6 D0 CE C4).
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        start(lib, entriesNamed(lib, {GB("中文"), GB("形状"), GB("图形")}));
        ui.typeText((w().*lib.searchBox).id(), GB("形"));
        ui.click((w().*lib.searchButton).id());
        EXPECT_EQ(list(lib).selectedRows(), (std::vector<int>{1, 2}));
    }
}

// Pinyin matches ignore case and may start anywhere: "ZSYH" and "yh" find the bank's name, while
// the plain match stays exact, so "zfb" selects "zfb" but not "ZFB".
TEST_F(LibraryEditingTest, SearchFindsNamesByPinyinBesideThePlainMatches) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        start(lib, entriesNamed(lib, {GB("支付宝"), GB("招商银行"), GB("微信"), "zfb", "ZFB"}));
        const struct {
            const char* typed;
            std::vector<int> selected;
        } cases[] = {{"zfb", {0, 3}}, {"zhaoshang", {1}}, {"ZSYH", {1}}, {"wx", {2}}, {"yh", {1}}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            // Search keeps earlier selections, so each case first clears the list's.
            for (int r : list(lib).selectedRows()) list(lib).deselect(r);
            ui.typeText((w().*lib.searchBox).id(), c.typed);
            ui.click((w().*lib.searchButton).id());
            EXPECT_EQ(list(lib).selectedRows(), c.selected);
        }
    }
}

// An empty box is searched as if it held the hint, which reappears in the box; only the name
// containing it is selected.
TEST_F(LibraryEditingTest, AnEmptySearchBoxSearchesTheHint) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        start(lib, entriesNamed(lib, {"x", GB("搜索项目一"), "y"}));
        ui.typeText((w().*lib.searchBox).id(), "");
        ui.click((w().*lib.searchButton).id());

        EXPECT_EQ(u8((w().*lib.searchBox).text()), "搜索项目");
        EXPECT_EQ(list(lib).selectedRows(), std::vector<int>{1});
    }
}

// The hint leaves the box when it gains focus and comes back on leaving only if the box is empty.
TEST_F(LibraryEditingTest, TheHintLeavesOnFocusAndComesBackWhenEmpty) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        start(lib, {});
        const ui::Edit& box = w().*lib.searchBox;
        const ui::ControlId elsewhere = editsOf(lib)[0]->id();
        EXPECT_EQ(u8(box.text()), "搜索项目");

        ui.focus(box.id());
        EXPECT_EQ(box.text(), "");
        ui.focus(elsewhere);
        EXPECT_EQ(u8(box.text()), "搜索项目");

        ui.typeText(box.id(), "abc");
        ui.focus(elsewhere);
        EXPECT_EQ(box.text(), "abc");
        // A text that only starts with the hint is kept as typed.
        ui.typeText(box.id(), GB("搜索项目 "));  // not exactly the hint: stays
        ui.focus(elsewhere);
        ui.focus(box.id());
        EXPECT_EQ(u8(box.text()), "搜索项目 ");
    }
}

// Enter searches on key release in the custom library and on key press in the password library;
// every other event and key combination selects nothing.
TEST_F(LibraryEditingTest, EnterSearchesOnReleaseInTheCustomAndOnPressInThePasswordLibrary) {
    struct Case {
        const Lib& lib;
        ui::EventKind searchesOn;
    };
    const Case cases[] = {{kLibs[0], ui::EventKind::KeyUp}, {kLibs[1], ui::EventKind::KeyDown}};
    for (const Case& c : cases) {
        const LibraryDescriptor& lib = c.lib.get();
        for (ui::EventKind kind : {ui::EventKind::KeyDown, ui::EventKind::KeyUp}) {
            for (ui::Key key : {ui::Key::Enter, ui::Key::Other}) {
                SCOPED_TRACE(std::string(c.lib.name) + (kind == ui::EventKind::KeyUp ? ", up" : ", down") +
                             ", key " + std::to_string(static_cast<int>(key)));
                start(lib, entriesNamed(lib, {"ab", "cd"}));
                ui.typeText((w().*lib.searchBox).id(), "ab");
                ui::Event e;
                e.kind = kind;
                e.key = key;
                ui.fire((w().*lib.searchBox).id(), e);
                // Only the library's own event kind with Enter searches, selecting "ab" at row 0.
                const bool searched = kind == c.searchesOn && key == ui::Key::Enter;
                EXPECT_EQ(list(lib).selectedRows(), searched ? std::vector<int>{0} : std::vector<int>{});
            }
        }
    }
}

// The k-th copy button copies the k-th box and shows the notice each time.
TEST_F(LibraryEditingTest, EachCopyButtonCopiesTheBoxBesideIt) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        start(lib, {});
        const Row typed = entry(lib, GB("名字"));
        typeEntry(lib, typed);
        for (int k = 0; k < lib.dataFields; ++k) {
            SCOPED_TRACE(k);
            expectCopyNotice();
            ui.click((w().*lib.copyButtons[static_cast<std::size_t>(k)]).id());
            expectScriptDone();
            EXPECT_EQ(ui.clipboard(), typed[static_cast<std::size_t>(k)]);
        }
    }
}

// An empty box copies nothing and shows nothing; when the clipboard cannot be opened, the notice
// still shows but the clipboard keeps its text.
TEST_F(LibraryEditingTest, CopyingAnEmptyBoxDoesNothingAndABusyClipboardStillGetsTheNotice) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        start(lib, {});
        expectCopyNotice();
        ui.typeText(editsOf(lib)[0]->id(), "before");
        ui.click((w().*lib.copyButtons[0]).id());
        expectScriptDone();

        ui.typeText(editsOf(lib)[0]->id(), "");
        ui.click((w().*lib.copyButtons[0]).id());  // no notice expected
        expectScriptDone();
        EXPECT_EQ(ui.clipboard(), "before");

        ui.setClipboardAvailable(false);
        ui.typeText(editsOf(lib)[0]->id(), "after");
        expectCopyNotice();
        ui.click((w().*lib.copyButtons[0]).id());
        expectScriptDone();
        EXPECT_EQ(ui.clipboard(), "before");
        ui.setClipboardAvailable(true);
    }
}

// The copied text leaves the clipboard when its timer runs out, on the close button, on Esc in an
// edit box, or when signing out ends with the login window closed; a text copied elsewhere in the
// meantime stays.
TEST_F(LibraryEditingTest, ACopyLeavesTheClipboardWhenItsTimeComesOrTheProgramEndsUnlessSomethingElseWasCopied) {
    // Set before each library's cases because the Esc way reads it by reference.
    const LibraryDescriptor* shownLib = nullptr;
    struct Way {
        const char* what;
        std::function<void()> act;
    };
    const Way ways[] = {
        {"time", [&] { ui.advanceClock(1); }},
        {"close button", [&] { ui.click(w().超级按钮2.id()); }},
        {"Esc", [&] { ui.pressKey(editsOf(*shownLib)[0]->id(), ui::Key::Escape); }},
        {"sign out, then LoginWindow closed",
         [&] {
             ui.click(w().注销按钮.id());
             // Signing out opens the login window, found by its title, and closing it is what ends
             // the program here.
             const ui::ControlId login = ui.findWindow(GB("Vorda登陆"));
             ASSERT_NE(login, ui::kNoControl);
             ui.closeWindow(login);
         }},
    };
    for (const Lib& l : kLibs) {
        const LibraryDescriptor& lib = l.get();
        shownLib = &lib;
        for (const Way& way : ways) {
            for (bool elsewhere : {false, true}) {
                SCOPED_TRACE(std::string(l.name) + ", " + way.what + (elsewhere ? ", something else copied" : ""));
                start(lib, {});
                ui.typeText(editsOf(lib)[0]->id(), "secret");
                expectCopyNotice();
                ui.click((w().*lib.copyButtons[0]).id());
                expectScriptDone();
                // One millisecond before the timer is due the text is still there; the time way
                // then advances the last millisecond.
                ui.advanceClock(ui::kClipboardForgetMs - 1);
                ASSERT_EQ(ui.clipboard(), "secret");
                if (elsewhere) ui.copyElsewhere("mine");
                way.act();
                // Without another copy the clipboard ends empty; with one, the other program's
                // text is left alone.
                EXPECT_EQ(ui.clipboard(), elsewhere ? std::optional<std::string>("mine") : std::nullopt);
            }
        }
    }
}

}  // namespace
}  // namespace vorda::libraries
