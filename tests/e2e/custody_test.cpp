// No single file holds the only way to the entries, as a new user meets it:
// data.edb damaged after the password library alone changed comes back with
// that library; data.edb gone, its restore declined and a new account made,
// the earlier account comes back by hand as the README tells.
#include <windows.h>

#include <string>

#include "files_and_dialogs.h"
#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

class CustodyTest : public AppTest {
protected:
    // A new user's first session: registration, one entry in the password library.
    void registerWithOneEntry(App& app, const std::wstring& user, const std::wstring& password) {
        HWND main = registerAndOpenMain(app, user, password, false);
        ASSERT_TRUE(main);
        auto page = showLibraryPage(main, false);
        ASSERT_TRUE(page) << "the password library's page did not show";
        setText(page->edits[0], L"邮箱");
        setText(page->edits[3], L"hunter2");
        click(page->addOrUpdate);
        ASSERT_TRUE(expectBox(app, L"确认添加新项目吗？", IDOK));
        ASSERT_TRUE(waitFor([&] { return rowCount(page->list) == 1; }));
        app.kill();
    }
    void answerRestore(App& app, const std::wstring& what, int button) {
        auto box = app.waitMessageBox();
        ASSERT_TRUE(box) << "no restore question";
        const std::wstring start = L"数据文件 data.edb " + what + L"是否从 ";
        EXPECT_EQ(box->text.substr(0, start.size()), start) << utf8(box->text);
        answer(*box, button);
    }
    void expectOneEntry(HWND main) {
        auto page = libraryPage(main, false);
        ASSERT_TRUE(page);
        EXPECT_TRUE(waitFor([&] { return rowCount(page->list) == 1; })) << "the password library did not come back";
    }
};

TEST_F(CustodyTest, ATruncatedDataFileOfANewUserBringsThePasswordLibraryBack) {
    App& app = launch(settings().vordaExe);
    registerWithOneEntry(app, L"alice", L"secret");
    const std::string whole = readFile(app.path(L"data.edb"));
    ASSERT_TRUE(writeFile(app.path(L"data.edb"), whole.substr(0, whole.size() / 2)));

    app.start();
    answerRestore(app, L"无法打开，可能已损坏。", IDOK);
    HWND main = signIn(app, L"alice", L"secret");
    ASSERT_TRUE(main) << "the restored data.edb does not sign in";
    expectOneEntry(main);
}

TEST_F(CustodyTest, ANewAccountAfterADeclinedRestoreWorksAndTheEarlierOneComesBackByHand) {
    App& app = launch(settings().vordaExe);
    registerWithOneEntry(app, L"alice", L"secret");
    ASSERT_TRUE(DeleteFileW(app.path(L"data.edb").c_str()));

    app.start();
    answerRestore(app, L"不存在。", IDCANCEL);
    auto login = waitLogin(app);
    ASSERT_TRUE(login);
    ASSERT_TRUE(waitFor([&] { return text(login->button) == kRegister; }));
    ASSERT_TRUE(registerWith(*login, L"carol", L"other", false));
    // Told where the earlier account went, once the new one is made.
    auto told = app.waitMessageBox();
    ASSERT_TRUE(told) << "no word of the earlier account's files";
    EXPECT_TRUE(told->text.starts_with(L"原账号的文件已保存在 backup\\earlier-account-") &&
                told->text.ends_with(L"，找回方法见使用说明。"))
        << utf8(told->text);
    answer(*told, IDOK);
    HWND main = app.waitWindow(kMainTitle);
    ASSERT_TRUE(main) << "no new account";
    EXPECT_FALSE(app.messageBox()) << utf8(app.messageBox()->text);
    auto page = libraryPage(main, false);
    ASSERT_TRUE(page);
    EXPECT_EQ(rowCount(page->list), 0);
    app.kill();

    // By hand: the earlier account's newest data.edb and its dataex.edb.
    std::wstring folder;
    for (const std::wstring& name : foldersIn(app.path(L"backup")))
        if (name.starts_with(L"earlier-account-")) folder = app.path(L"backup\\" + name);
    ASSERT_FALSE(folder.empty()) << "no folder of the earlier account";
    std::wstring newest;
    for (const auto& [name, bytes] : filesIn(folder))
        if (name.starts_with(L"data.edb.") && name.ends_with(L".bak") && name > newest) newest = name;
    ASSERT_FALSE(newest.empty()) << "no data.edb of the earlier account";
    ASSERT_TRUE(writeFile(app.path(L"data.edb"), readFile(folder + L"\\" + newest)));
    ASSERT_TRUE(writeFile(app.path(L"dataex.edb"), readFile(folder + L"\\dataex.edb")));

    app.start();
    main = signIn(app, L"alice", L"secret");
    ASSERT_TRUE(main) << "the earlier account does not sign in";
    expectOneEntry(main);
}

}  // namespace
}  // namespace vorda::e2e
