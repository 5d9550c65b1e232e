// MainWindow's own behaviour: the page links and the settings button,
// minimize, the close button, Esc, and signing out back to LoginWindow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/main_window_form.h"
#include "signin/login_window.h"
#include "datafiles/store_files.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"
#include "ui/tab_order.h"

namespace vorda::mainwindow {
namespace {

using namespace shared;

using testing::Row;
using testing::Rows;
using testing::u8;

const ui::Color kActive{51, 92, 203};
const ui::Color kInactive{121, 125, 167};

class MainWindowNavigationTest : public testing::MainWindowTest {
protected:
    std::vector<ui::Color> linkColors() const {
        return {w().超级链接框1.textColor(), w().超级链接框2.textColor(), w().超级链接框3.textColor()};
    }
    ui::ControlId loginId() { return ui.findWindow(GB("Vorda登陆")); }
};

TEST_F(MainWindowNavigationTest, LinksAndTheSettingsButtonSwitchPages) {
    writeStores();
    openMain();
    struct Step {
        const char* what;
        const ui::Control* target;
        int page;
        bool indicator;
        int indicatorLeft;
        std::vector<ui::Color> colors;
    };
    // Starts on the password library; every move is made from a different page.
    const Step steps[] = {
        {"custom link", &w().超级链接框1, kCustomPage, true, 29, {kActive, kInactive, kInactive}},
        {"password link", &w().超级链接框2, kPasswordPage, true, 111, {kInactive, kActive, kInactive}},
        {"settings", &w().图形按钮1, kSettingsPage, false, 111, {kInactive, kInactive, kInactive}},
        {"custom link after settings", &w().超级链接框1, kCustomPage, true, 29, {kActive, kInactive, kInactive}},
        {"custom link again", &w().超级链接框1, kCustomPage, true, 29, {kActive, kInactive, kInactive}},
        {"settings from custom", &w().图形按钮1, kSettingsPage, false, 29, {kInactive, kInactive, kInactive}},
        {"password link after settings", &w().超级链接框2, kPasswordPage, true, 111,
         {kInactive, kActive, kInactive}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The links react to the button going down, which is all the backend
        // raises for a click on a link.
        ui.click(s.target->id());
        EXPECT_EQ(w().高级选择夹1.currentPage(), s.page);
        EXPECT_EQ(w().图片框1.visible(), s.indicator);
        if (s.indicator) {
            EXPECT_EQ(w().图片框1.left(), s.indicatorLeft);
            EXPECT_EQ(w().图片框1.top(), 1);
        }
        EXPECT_EQ(linkColors(), s.colors);
    }
}

// Text typed after a Tab lands in the next box: each page's edit boxes come in
// reading order, then its buttons, the search box and the list, then the
// sidebar and top bar; Tab goes round, Shift+Tab the other way.
TEST_F(MainWindowNavigationTest, TabVisitsAPagesBoxesBeforeItsButtons) {
    writeStores({{"c0"}}, {{"p0"}});
    openMain();
    const std::vector<std::string> common = {"注销按钮", "超级按钮1", "超级按钮2"};
    struct Case {
        const char* what;
        const ui::Control* link;
        std::vector<std::string> stops;
    };
    const Case cases[] = {
        {"custom library", &w().超级链接框1,
         {"编辑框1", "编辑框2", "编辑框3", "编辑框4", "编辑框5", "编辑框6", "超级按钮5", "超级按钮7", "超级按钮3",
          "超级按钮8", "超级按钮6", "超级按钮9", "超级按钮4", "超级按钮10", "编辑框7", "超级列表框1"}},
        {"password library", &w().超级链接框2,
         {"编辑1", "编辑2", "编辑3", "编辑4", "编辑5", "超级按钮13", "超级按钮14", "超级按钮15", "超级按钮16",
          "超级按钮17", "超级按钮18", "超级按钮19", "编辑6", "超级列表框2"}},
        {"settings", &w().图形按钮1,
         {"编辑框17", "编辑框16", "编辑框9", "编辑框10", "编辑框11", "编辑框12", "编辑框13", "超级按钮12",
          "超级按钮11", "超级按钮21"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.click(c.link->id());
        std::vector<std::string> expected = c.stops;
        expected.insert(expected.end(), common.begin(), common.end());
        ui.focus(control(expected.front()));

        std::vector<std::string> forward;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            forward.push_back(ui.desc(ui.focused()).name);
            ui.pressKey(ui.focused(), ui::Key::Tab);
        }
        EXPECT_EQ(forward, expected);
        EXPECT_EQ(ui.desc(ui.focused()).name, expected.front()) << "Tab goes round";

        std::vector<std::string> backward;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ui.pressShiftTab(ui.focused());
            backward.push_back(ui.desc(ui.focused()).name);
        }
        EXPECT_EQ(backward, std::vector<std::string>(expected.rbegin(), expected.rend()));
    }
}

// The whole order, hidden stops and other pages included: the custom library,
// the password library, the memo page and the settings page, each with its
// edit boxes first; the sidebar's and top bar's buttons; then the stops the
// order leaves out, in the order of creation.
TEST(MainWindowFormTest, TabOrderOfTheWholeForm) {
    const std::vector<std::string> expected = {
        "编辑框1", "编辑框2", "编辑框3", "编辑框4", "编辑框5", "编辑框6",                    //
        "超级按钮5", "超级按钮7", "超级按钮3", "超级按钮8", "超级按钮6", "超级按钮9",  //
        "超级按钮4", "超级按钮10", "编辑框7", "超级列表框1",                              //
        "编辑1", "编辑2", "编辑3", "编辑4", "编辑5",                                       //
        "超级按钮13", "超级按钮14", "超级按钮15", "超级按钮16", "超级按钮17",              //
        "超级按钮18", "超级按钮19", "编辑6", "超级列表框2",                               //
        "编辑框8", "超级列表框3",                                                         //
        "编辑框17", "编辑框16", "编辑框9", "编辑框10", "编辑框11", "编辑框12", "编辑框13",  //
        "超级按钮12", "超级按钮11", "超级按钮21",                                         //
        "注销按钮", "超级按钮1", "超级按钮2",                                             //
        "加载按钮", "刷新按钮", "加载按钮1", "刷新按钮1",
    };
    EXPECT_EQ(ui::tabSequence(mainWindowForm()), expected);
}

// Tab raises no key event: the search box's Enter and the list's Delete are
// the only keys the handlers act on, and a Tab out of the search box leaves
// the list as it was.
TEST_F(MainWindowNavigationTest, TabOutOfTheSearchBoxDoesNotSearch) {
    writeStores({}, {{"p0"}, {"p1"}});
    openMain();
    ui.typeText(w().编辑6.id(), "p1");
    ui.pressKey(w().编辑6.id(), ui::Key::Tab);
    EXPECT_TRUE(w().超级列表框2.hasFocus());
    EXPECT_TRUE(w().超级列表框2.selectedRows().empty());
    EXPECT_EQ(w().超级列表框2.rowCount(), 2);
}

TEST_F(MainWindowNavigationTest, ShowingAPageLeavesThePagesAsTheyWere) {
    writeStores({{"c0"}, {"c1"}}, {{"p0"}, {"p1"}, {"p2"}});
    openMain();
    ui.clickRow(w().超级列表框2.id(), 2);
    ui.typeText(w().编辑3.id(), "typed");
    ui.click(w().超级链接框1.id());
    ui.clickRow(w().超级列表框1.id(), 1);
    ui.click(w().图形按钮1.id());
    ui.click(w().超级链接框2.id());

    EXPECT_EQ(w().超级列表框2.selectedRows(), std::vector<int>{2});
    EXPECT_EQ(w().编辑1.text(), "p2");
    EXPECT_EQ(w().编辑3.text(), "typed");
    EXPECT_EQ(w().超级列表框1.selectedRows(), std::vector<int>{1});
    EXPECT_EQ(w().编辑框1.text(), "c1");
}

TEST_F(MainWindowNavigationTest, MinimizeKeepsTheWindow) {
    writeStores();
    openMain();
    ui.click(w().超级按钮1.id());

    EXPECT_TRUE(ui.minimized(mainId()));
    EXPECT_TRUE(ui.exists(mainId()));
    EXPECT_FALSE(ui.ended());
}

TEST_F(MainWindowNavigationTest, TheCloseButtonEndsTheProgramAtOnce) {
    writeStores({{"c0"}}, {{"p0"}});
    openMain();
    const auto data = fileBytes(datafiles::kDataFile), dataEx = fileBytes(datafiles::kDataExFile);
    ui.click(w().超级按钮2.id());

    EXPECT_TRUE(ui.ended());
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(fileBytes(datafiles::kDataFile), data);
    EXPECT_EQ(fileBytes(datafiles::kDataExFile), dataEx);
}

TEST_F(MainWindowNavigationTest, EscClosesTheWindowAndEndsTheProgram) {
    writeStores({{"c0"}}, {{"p0"}});
    // From a list and from an edit box: Esc belongs to the window.
    for (bool fromList : {true, false}) {
        SCOPED_TRACE(fromList ? "list" : "edit box");
        reopen();
        const ui::ControlId main = mainId();
        ui.pressKey(fromList ? w().超级列表框2.id() : w().编辑2.id(), ui::Key::Escape);
        EXPECT_FALSE(ui.exists(main));
        EXPECT_TRUE(ui.ended());
    }
}

TEST_F(MainWindowNavigationTest, SignOutRemovesTheMarkerAndReturnsToLoginWindow) {
    const std::pair<const char*, const char*> cases[] = {{"*1*Alice", "Alice"}, {"Alice", "Alice"}};
    for (const auto& [stored, name] : cases) {
        SCOPED_TRACE(stored);
        restartProgram();
        writeData(dataHeader(stored, "pw1"), {{"c0"}});
        writeDataEx(dataExHeader(), {{"p0"}});
        openMain();
        const ui::ControlId main = mainId();
        const auto before = fileBytes(datafiles::kDataFile);
        ui.click(w().注销按钮.id());

        EXPECT_FALSE(ui.exists(main));
        EXPECT_FALSE(ui.ended());
        ASSERT_NE(loginId(), ui::kNoControl);
        EXPECT_TRUE(ui.shown(loginId()));
        EXPECT_EQ(ui.windows(), std::vector<ui::ControlId>{loginId()});
        signin::LoginWindow login = signin::bindLoginWindow(ui, loginId());
        EXPECT_EQ(login.编辑框1.text(), name);
        EXPECT_EQ(login.编辑框2.text(), "");
        EXPECT_EQ(u8(login.初始登录.text()), "登录");

        // Only the marker goes: password, titles and entries stay.
        Row header = dataHeader(name, "pw1");
        EXPECT_EQ(dataRecords(), (Rows{header, Row{"c0", "", "", "", "", "", ""}}));
        if (std::string(stored) == name) {
            EXPECT_EQ(fileBytes(datafiles::kDataFile), before) << "rewritten";
        }
    }
}

TEST_F(MainWindowNavigationTest, SigningInAgainAfterSignOutOpensAFreshMainWindow) {
    writeData(dataHeader("*1*Alice", "pw1"), {{"c0"}});
    writeDataEx(dataExHeader(), {{"p0"}});
    openMain();
    ui.click(w().超级链接框1.id());
    ui.click(w().注销按钮.id());

    signin::LoginWindow login = signin::bindLoginWindow(ui, loginId());
    ui.typeText(login.编辑框2.id(), "pw1");
    ui.click(login.初始登录.id());

    ASSERT_TRUE(mainOpen());
    EXPECT_EQ(loginId(), ui::kNoControl);
    const MainWindowControls again = bindMainWindowControls(ui, mainId());
    EXPECT_EQ(again.高级选择夹1.currentPage(), kPasswordPage);
    EXPECT_EQ(again.透明标签2.text(), "Alice");
    EXPECT_EQ(again.超级列表框1.rowCount(), 1);
}

}  // namespace
}  // namespace vorda::mainwindow
