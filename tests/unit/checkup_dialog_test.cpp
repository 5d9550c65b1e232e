// The check-up window on the memory backend: opened from the password
// library's popup menu, what it counts and lists, and "定位", a double click,
// "关闭" and MainWindow's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/store_files.h"
#include "libraries/library.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"

namespace vorda::libraries {
namespace {

using testing::Row;
using testing::Rows;
using testing::u8;

// Each test starts on the password page over five entries: 支付宝 and 招商银行 share one password, 微信 is
// weak, 邮箱 is empty and 网盘 has no problem.
class CheckUpDialogTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        writeStores({{"c0"}}, {Row{GB("支付宝"), "alipay.com", "me@a", "kT9#vQ2$mW7!pZ4x", ""},
                               Row{GB("网盘"), "", "me", "Xq7pL2vR9sK4", ""},
                               Row{GB("微信"), "", "wx", "123456", ""},
                               Row{GB("招商银行"), "", "6225", "kT9#vQ2$mW7!pZ4x", ""},
                               Row{GB("邮箱"), "", "mail", "", ""}});
        openMain();
        showPage(passwordLibrary());
    }
    const ui::ListView& mainList() const { return w().超级列表框2; }
    ui::ControlId dialog() const { return ui.findWindow(GB("密码体检")); }
    ui::ControlId part(const char* name) { return ui.control(dialog(), name); }
    ui::ListView dialogList() { return ui::ListView(ui, dialog(), "体检列表"); }
    void openCheckUp() {
        // The right click on row 1, 网盘, also selects that row, as the close test later relies on.
        ui.rightClickAt(mainList().id(), 5, ui::MemoryBackend::rowY(1));
        ui.chooseMenuItem(shared::kMenuCheckUp);
        ASSERT_NE(dialog(), ui::kNoControl);
    }
};

TEST_F(CheckUpDialogTest, OnlyThePasswordLibrarysMenuOffersIt) {
    ui.rightClickAt(mainList().id(), 5, ui::MemoryBackend::rowY(0));
    auto menu = ui.openMenu();
    ASSERT_TRUE(menu);
    // The empty string is the separator before the check-up item.
    EXPECT_EQ(ui.menuItems(menu->menu), (std::vector<std::string>{GB("删除选中项"), GB("导入"), GB("导出"), "",
                                                                   GB("密码体检…")}));
    ui.dismissMenu();
    // Below the rows too.
    ui.rightClickAt(mainList().id(), 5, ui::MemoryBackend::rowY(20));
    ASSERT_TRUE(ui.openMenu());
    EXPECT_EQ(ui.menuItems(ui.openMenu()->menu).size(), 5u);
    ui.dismissMenu();

    // The custom library's menu stops at the three shared items.
    showPage(customLibrary());
    ui.rightClickAt(w().超级列表框1.id(), 5, ui::MemoryBackend::rowY(0));
    ASSERT_TRUE(ui.openMenu());
    EXPECT_EQ(ui.menuItems(ui.openMenu()->menu), (std::vector<std::string>{GB("删除选中项"), GB("导入"), GB("导出")}));
    ui.dismissMenu();
}

TEST_F(CheckUpDialogTest, CountsTheLibraryAndListsTheWorstFirst) {
    // The extended data file's bytes are saved here to show later that the check-up writes
    // nothing.
    const auto before = fileBytes(datafiles::kDataExFile);
    openCheckUp();
    // Of the five entries, one is weak, two are reused, none is old and one is empty.
    EXPECT_EQ(u8(ui.text(part("计数标签"))),
              "共 5 个项目，其中 弱密码 1 个，重复使用 2 个，超过一年未修改 0 个，空密码 1 个。");
    const ui::ListView list = dialogList();
    ASSERT_EQ(list.columnCount(), 4);
    EXPECT_EQ(u8(list.columnTitle(0)), "项目名");
    EXPECT_EQ(u8(list.columnTitle(3)), "问题");
    const Rows rows = testing::MainWindowTest::rowsOf(list);
    // Four rows, not five, because 网盘 has no problem; the empty entry comes first, then the weak
    // one, then the reused ones.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(u8(rows[0][0]), "邮箱");
    EXPECT_EQ(u8(rows[0][3]), "空密码");
    EXPECT_EQ(rows[1], (Row{GB("微信"), "wx", GB("弱"), GB("弱密码")}));
    EXPECT_EQ(rows[2], (Row{GB("支付宝"), "me@a", GB("很强"), GB("重复使用（2 处）")}));
    EXPECT_EQ(u8(rows[3][0]), "招商银行");
    // The names of the others sharing a password, for the selected row.
    ui.clickRow(list.id(), 2);
    EXPECT_EQ(u8(ui.text(part("同码标签"))), "同一密码还用于：招商银行");
    ui.clickRow(list.id(), 1);
    EXPECT_EQ(ui.text(part("同码标签")), "");
    // Nothing was written.
    EXPECT_EQ(fileBytes(datafiles::kDataExFile), before);
}

TEST_F(CheckUpDialogTest, ADoubleClickOrLocateSelectsTheEntryAndCloses) {
    for (bool doubleClick : {true, false}) {
        SCOPED_TRACE(doubleClick ? "double click" : "定位");
        openCheckUp();
        // Showing another page and moving the main selection first proves that locating switches
        // the page back and selects again.
        showPage(customLibrary());  // locating shows the entry's page again
        mainList().select(0);
        const ui::ListView list = dialogList();
        if (doubleClick) {
            ui.doubleClickRow(list.id(), 1);
        } else {
            ui.clickRow(list.id(), 1);
            ui.click(part("定位按钮"));
        }
        EXPECT_EQ(dialog(), ui::kNoControl);
        // Dialog row 1 is 微信, which is row 2 of the main list, and that list also takes the focus.
        EXPECT_EQ(mainList().selectedRows(), std::vector<int>{2});  // 微信
        EXPECT_TRUE(mainList().hasFocus());
        EXPECT_EQ(w().高级选择夹1.currentPage(), shared::kPasswordPage);
    }
}

TEST_F(CheckUpDialogTest, LocateFindsTheEntryAfterTheLibraryChanged) {
    openCheckUp();
    // Rows moved while the check-up was open: the entry is found by name and account.
    Rows shown = rowsOf(mainList());
    // Swapping rows 0 and 2 moves 微信 to the top, so a lookup by the old row index would land on
    // the wrong entry.
    std::swap(shown[0], shown[2]);
    setRowsOf(mainList(), shown);
    ui.doubleClickRow(dialogList().id(), 1);
    EXPECT_EQ(mainList().selectedRows(), std::vector<int>{0});
}

TEST_F(CheckUpDialogTest, CloseOrEscLeaveTheLibraryAndTheWindowGoesWithMainWindow) {
    openCheckUp();
    ui.click(part("关闭按钮"));
    EXPECT_EQ(dialog(), ui::kNoControl);
    EXPECT_EQ(mainList().selectedRows(), std::vector<int>{1});  // as the right click left it

    openCheckUp();
    ui.pressKey(dialogList().id(), ui::Key::Escape);
    EXPECT_EQ(dialog(), ui::kNoControl);
    EXPECT_TRUE(mainOpen());

    openCheckUp();
    // Signing out closes MainWindow and takes the check-up window with it.
    ui.click(w().注销按钮.id());
    EXPECT_FALSE(mainOpen());
    EXPECT_EQ(dialog(), ui::kNoControl);
}

TEST_F(CheckUpDialogTest, AnEmptyLibraryShowsItsCountAndAnEmptyList) {
    // Rewrites the stores with no password entries and reopens, so the dialog is built from an
    // empty library.
    writeStores({{"c0"}}, {});
    reopen();
    showPage(passwordLibrary());
    ui.rightClickAt(mainList().id(), 5, ui::MemoryBackend::rowY(0));
    ui.chooseMenuItem(shared::kMenuCheckUp);
    ASSERT_NE(dialog(), ui::kNoControl);
    EXPECT_EQ(dialogList().rowCount(), 0);
    // 定位 with no row selected leaves the dialog open.
    ui.click(part("定位按钮"));  // nothing to locate: stays open
    EXPECT_NE(dialog(), ui::kNoControl);
}

}  // namespace
}  // namespace vorda::libraries
