// A store file damaged from outside the program: the next start offers the
// newest backup, and yes brings the entries back.
#include <string>

#include "files_and_dialogs.h"
#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

using namespace main_form;

class RecoveryTest : public AppTest {};

TEST_F(RecoveryTest, ATruncatedDataFileComesBackFromItsBackup) {
    App& app = launch(settings().vordaExe);
    HWND main = registerAndOpenMain(app, L"alice", L"secret", true);
    ASSERT_TRUE(main);
    auto page = showLibraryPage(main, true);
    ASSERT_TRUE(page) << "the custom library's page did not show";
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
    main = signIn(app, L"alice", L"secret");
    ASSERT_TRUE(main);
    // Once the clock has passed the second data.edb was last saved in, a
    // third entry: its commit keeps that file as a backup named after this
    // later time.
    auto secondOf = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10'000'000;
    };
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(GetFileAttributesExW(app.path(L"data.edb").c_str(), GetFileExInfoStandard, &before));
    ASSERT_TRUE(waitFor([&] {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        return secondOf(now) > secondOf(before.ftLastWriteTime);
    }));
    page = showLibraryPage(main, true);
    ASSERT_TRUE(page);
    setText(page->edits[0], L"第三");
    click(page->addOrUpdate);
    ASSERT_TRUE(expectBox(app, L"确认添加新项目吗？", IDOK));
    ASSERT_TRUE(waitFor([&] { return rowCount(page->list) == 3; }));
    app.kill();

    const std::string whole = readFile(app.path(L"data.edb"));
    ASSERT_GT(whole.size(), 100u);
    ASSERT_TRUE(writeFile(app.path(L"data.edb"), whole.substr(0, whole.size() / 2)));

    // The question names the time the newest backup's content was saved:
    // its file's last write time, not the time in its name.
    std::wstring newest;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(app.path(L"backup\\data.edb.*.bak").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        if (std::wstring(found.cFileName) > newest) newest = found.cFileName;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(app.path(L"backup\\" + newest).c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(secondOf(data.ftLastWriteTime), secondOf(before.ftLastWriteTime)) << utf8(newest) << " is not the file as saved";
    SYSTEMTIME utc, local;
    ASSERT_TRUE(FileTimeToSystemTime(&data.ftLastWriteTime, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    wchar_t saved[32];
    swprintf(saved, 32, L"%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
             local.wMinute, local.wSecond);

    app.start();
    auto box = app.waitMessageBox();
    ASSERT_TRUE(box) << "no recovery question";
    EXPECT_EQ(box->text, std::wstring(L"数据文件 data.edb 无法打开，可能已损坏。是否从 ") + saved + L" 的备份恢复？")
        << utf8(newest);
    answer(*box, IDOK);

    // The backup holds the account as the sign-out left it: automatic sign-in off.
    main = signIn(app, L"alice", L"secret");
    ASSERT_TRUE(main) << "the restored data.edb does not sign in";
    page = libraryPage(main, true);
    ASSERT_TRUE(page);
    EXPECT_TRUE(waitFor([&] { return rowCount(page->list) == 2; })) << "the entries did not come back";

    bool keptAside = false;
    for (const auto& [name, bytes] : filesIn(app.path(L"backup")))
        if (name.size() > 8 && name.substr(name.size() - 8) == L".damaged")
            keptAside = bytes == whole.substr(0, whole.size() / 2);
    EXPECT_TRUE(keptAside) << "the damaged file was not kept aside";
}

// data.edb damaged with no backup of it at all: the start says so, keeps the
// file aside in backup\ and offers registration, which works.
TEST_F(RecoveryTest, ADamagedDataFileWithoutBackupsIsKeptAsideAndANewAccountRegisters) {
    App& app = launch(settings().vordaExe);
    ASSERT_TRUE(waitLogin(app));  // the first start made both files, and no backup
    app.kill();
    const std::string damaged = "not a store at all";
    ASSERT_TRUE(writeFile(app.path(L"data.edb"), damaged));

    app.start();
    auto box = app.waitMessageBox();
    ASSERT_TRUE(box) << "no message about data.edb";
    EXPECT_EQ(box->title, L"错误");
    const std::wstring start = L"数据文件 data.edb 无法打开，可能已损坏，也没有可用的备份。它已移到 backup 文件夹（data.edb.",
                       end = L".damaged），现在可以注册新账户。";
    EXPECT_EQ(box->text.substr(0, start.size()), start) << utf8(box->text);
    EXPECT_TRUE(box->text.size() > start.size() + end.size() &&
                box->text.substr(box->text.size() - end.size()) == end)
        << utf8(box->text);
    answer(*box, IDOK);

    HWND main = registerAndOpenMain(app, L"bob", L"secret", false);
    ASSERT_TRUE(main) << "no registration after the fresh start";

    bool keptAside = false;
    for (const auto& [name, bytes] : filesIn(app.path(L"backup")))
        if (name.size() > 8 && name.substr(name.size() - 8) == L".damaged") keptAside = bytes == damaged;
    EXPECT_TRUE(keptAside) << "the damaged file was not kept aside";
}

}  // namespace
}  // namespace vorda::e2e
