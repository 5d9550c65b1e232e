// Finding entries by pinyin and the password check-up, on the real program:
// the search selects by initials and by full pinyin, and the check-up window,
// opened from the password library's popup menu, lists the entries with a
// weak or shared password and a double click selects the entry in the library.
#include <algorithm>
#include <string>
#include <vector>

#include "files_and_dialogs.h"
#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

using namespace main_form;

class CheckUpTest : public AppTest {
protected:
    void SetUp() override {
        app_ = &launch(settings().vordaExe);
        main_ = registerAndOpenMain(*app_, L"alice", L"secret", true);
        ASSERT_TRUE(main_) << "MainWindow did not open after registration";
        auto p = libraryPage(main_, false);
        ASSERT_TRUE(p);
        page_ = *p;
        // Three entries by import, in UTF-8: 支付宝 and 招商银行 share a password, 微信 has 123456.
        const std::wstring path = app_->path(L"entries.txt");
        ASSERT_TRUE(writeFile(path, "\xE6\x94\xAF\xE4\xBB\x98\xE5\xAE\x9D\thttps://alipay.com\tme@a\tkT9#vQ2$mW7!pZ4x\tnote\n"
                                    "\xE6\x8B\x9B\xE5\x95\x86\xE9\x93\xB6\xE8\xA1\x8C\t\t6225\tkT9#vQ2$mW7!pZ4x\tnote\n"
                                    "\xE5\xBE\xAE\xE4\xBF\xA1\t\twx\t123456\tnote\n"));
        HWND button = control(main_, L"Button", kImportButton);
        ASSERT_TRUE(button);
        PostMessageW(button, BM_CLICK, 0, 0);
        auto dialog = waitFileDialog(*app_, kOpenTitle);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(choose(*dialog, path));
        ASSERT_TRUE(waitFor([&] { return rowCount(page_.list) == 3; }));
    }

    // Whether a search for typed selects exactly `rows` beside row 2, selected
    // by a click first (a search adds to the selection).
    bool searchSelects(const std::wstring& typed, std::vector<int> rows) {
        clickRow(*app_, page_.list, 2);
        if (!waitFor([&] { return selectedRows(page_.list) == std::vector<int>{2}; })) return false;
        setText(page_.searchBox, typed);
        click(page_.searchButton);
        rows.push_back(2);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return waitFor([&] { return selectedRows(page_.list) == rows; });
    }

    // The popup menu by a posted right click and its keys: "密码体检…" is the
    // fourth item that can be chosen. A menu that a focus change ends early
    // is opened again.
    HWND openCheckUp() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const POINT p = rowPoint(*app_, page_.list, 0);
            PostMessageW(page_.list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
            PostMessageW(page_.list, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
            HWND menu = nullptr;
            if (!waitFor([&] {
                    for (HWND h : app_->windows())
                        if (className(h) == L"#32768") menu = h;
                    return menu != nullptr;
                }))
                continue;
            for (int i = 0; i < 4; ++i) postKey(menu, VK_DOWN);
            postKey(menu, VK_RETURN);
            if (HWND d = app_->waitWindow(L"密码体检", 5000)) return d;
        }
        return nullptr;
    }

    App* app_ = nullptr;
    HWND main_ = nullptr;
    LibraryPage page_;
};

TEST_F(CheckUpTest, SearchFindsNamesByPinyin) {
    EXPECT_TRUE(searchSelects(L"zfb", {0}));
    EXPECT_TRUE(searchSelects(L"zhaoshang", {1}));
    EXPECT_TRUE(searchSelects(L"ZSYH", {1}));
    EXPECT_TRUE(searchSelects(L"weixin", {2}));
}

TEST_F(CheckUpTest, CheckUpListsWeakAndSharedPasswordsAndADoubleClickSelectsTheEntry) {
    HWND dialog = openCheckUp();
    ASSERT_TRUE(dialog) << "no check-up window";
    HWND list = controls(dialog, L"SysListView32").at(0);
    ASSERT_TRUE(waitFor([&] { return rowCount(list) == 3; })) << rowCount(list);
    HWND count = nullptr;
    for (HWND h : controls(dialog, L"VordaLabel"))
        if (text(h).starts_with(L"共 ")) count = h;
    ASSERT_TRUE(count);
    EXPECT_EQ(text(count), L"共 3 个项目，其中 弱密码 1 个，重复使用 2 个，超过一年未修改 0 个，空密码 0 个。");
    EXPECT_EQ(cell(*app_, list, 0, 0), L"微信");
    EXPECT_EQ(cell(*app_, list, 0, 2), L"弱");
    EXPECT_EQ(cell(*app_, list, 0, 3), L"弱密码");
    EXPECT_EQ(cell(*app_, list, 1, 3), L"重复使用（2 处）");
    EXPECT_EQ(cell(*app_, list, 2, 3), L"重复使用（2 处）");
    std::vector<std::wstring> shared = {cell(*app_, list, 1, 0), cell(*app_, list, 2, 0)};
    std::sort(shared.begin(), shared.end());
    EXPECT_EQ(shared, (std::vector<std::wstring>{L"招商银行", L"支付宝"}));
    if (!settings().screenshotDir.empty()) {
        paintSettled(dialog);
        screenshot(settings().screenshotDir + L"\\checkup.png");
    }

    // A double click on 微信 selects it in the library and closes the window.
    const POINT p = rowPoint(*app_, list, 0);
    postMouse(list, WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    postMouse(list, WM_LBUTTONUP, p.x, p.y, 0);
    postMouse(list, WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
    postMouse(list, WM_LBUTTONUP, p.x, p.y, 0);
    EXPECT_TRUE(app_->waitNoWindow(L"密码体检"));
    EXPECT_TRUE(waitFor([&] { return selectedRows(page_.list) == std::vector<int>{2}; }));
}

}  // namespace
}  // namespace vorda::e2e
