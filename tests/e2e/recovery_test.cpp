// A store file damaged from outside the program: the next start offers the
// newest backup, and yes brings the entries back.
#include <string>
#include <vector>

#include "files_and_dialogs.h"
#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

using namespace main_form;

class RecoveryTest : public AppTest {};

std::vector<std::wstring> filesIn(const std::wstring& dir) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileW(f, &fd));
    FindClose(f);
    return names;
}

TEST_F(RecoveryTest, ATruncatedDataFileComesBackFromItsBackup) {
    App& app = launch(settings().vordaExe);
    HWND main = registerAndOpenMain(app, L"alice", L"secret", true);
    ASSERT_TRUE(main);
    HWND customLink = control(main, L"VordaLabel", kCustomLink);
    ASSERT_TRUE(customLink);
    postMouse(customLink, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    postMouse(customLink, WM_LBUTTONUP, 5, 5, 0);
    auto page = libraryPage(main, true);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(page->page) != FALSE; }));
    for (const wchar_t* name : {L"邮箱", L"银行"}) {
        setText(page->edits[0], name);
        click(page->addOrUpdate);
        ASSERT_TRUE(expectBox(app, L"确认添加新项目吗？", IDOK)) << utf8(name);
    }
    ASSERT_TRUE(waitFor([&] { return rowCount(page->list) == 2; }));
    // Signing out writes data.edb once more: the backup it keeps holds both entries.
    HWND signOut = control(main, L"Button", kSignOut);
    ASSERT_TRUE(signOut);
    click(signOut);
    ASSERT_TRUE(waitLogin(app));
    app.kill();

    const std::string whole = readFile(app.path(L"data.edb"));
    ASSERT_GT(whole.size(), 100u);
    ASSERT_TRUE(writeFile(app.path(L"data.edb"), whole.substr(0, whole.size() / 2)));

    app.start();
    auto box = app.waitMessageBox();
    ASSERT_TRUE(box) << "no recovery question";
    const std::wstring start = L"数据文件 data.edb 无法打开，可能已损坏。是否从 ", end = L" 的备份恢复？";
    EXPECT_EQ(box->text.substr(0, start.size()), start) << utf8(box->text);
    EXPECT_TRUE(box->text.size() > start.size() + end.size() &&
                box->text.substr(box->text.size() - end.size()) == end)
        << utf8(box->text);
    answer(*box, IDOK);

    // The backup holds the account as the sign-out left it: automatic sign-in off.
    main = signIn(app, L"alice", L"secret");
    ASSERT_TRUE(main) << "the restored data.edb does not sign in";
    page = libraryPage(main, true);
    ASSERT_TRUE(page);
    EXPECT_TRUE(waitFor([&] { return rowCount(page->list) == 2; })) << "the entries did not come back";

    bool keptAside = false;
    for (const std::wstring& name : filesIn(app.path(L"backup")))
        if (name.size() > 8 && name.substr(name.size() - 8) == L".damaged")
            keptAside = readFile(app.path(L"backup") + L"\\" + name) == whole.substr(0, whole.size() / 2);
    EXPECT_TRUE(keptAside) << "the damaged file was not kept aside";
}

}  // namespace
}  // namespace vorda::e2e
