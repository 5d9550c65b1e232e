// The program's folder as Windows hands it out: a folder nobody may write to,
// and store files another process opens for a moment (a virus scanner, an
// indexer, a cloud folder).
#include <string>

#include "files_and_dialogs.h"
#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

using namespace main_form;

class FolderTest : public AppTest {
protected:
    // Fills a library page's boxes, clicks "新增/更改项" and confirms.
    static void submitEntry(const App& app, const LibraryPage& page, const std::wstring& name) {
        setText(page.edits[0], name);
        setText(page.edits[1], L"field-" + name);
        click(page.addOrUpdate);
        std::wstring seen;
        ASSERT_TRUE(expectBox(app, L"确认添加新项目吗？", IDOK, &seen)) << "saw '" << utf8(seen) << "'";
    }
};

// A read-only share or medium: the files open for reading without their
// lock files; signing in, browsing and copying work, a change is refused with
// the message of any failed write, and no file changes.
TEST_F(FolderTest, AReadOnlyProgramFolderSignsInBrowsesAndCopiesButWritesNothing) {
    const std::wstring base = settings().readOnlyFolder;
    if (base.empty()) GTEST_SKIP() << "no read-only folder given (--readonly-folder=)";
    const std::wstring rw = base + L"\\rw", ro = base + L"\\ro";
    ASSERT_TRUE(fileThere(ro)) << "the read-only view " << utf8(ro) << " is missing";
    apps_.push_back(std::make_unique<App>(settings().vordaExe, rw));
    App& app = *apps_.back();

    app.start();
    HWND main = registerAndOpenMain(app, L"alice", L"secret", false);
    ASSERT_TRUE(main);
    auto page = libraryPage(main, false);
    ASSERT_TRUE(page);
    ASSERT_NO_FATAL_FAILURE(submitEntry(app, *page, L"邮箱"));
    ASSERT_TRUE(waitFor([&] { return rowCount(page->list) == 1; }));
    app.kill();
    const auto before = filesIn(rw);
    ASSERT_TRUE(before.count(L"data.edb") && before.count(L"dataex.edb"));

    app.runFrom(ro);
    app.start();
    main = signIn(app, L"alice", L"secret");
    ASSERT_TRUE(main) << "signing in in a read-only folder failed";
    EXPECT_FALSE(app.messageBox());
    page = libraryPage(main, false);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return rowCount(page->list) == 1; }));
    EXPECT_EQ(cell(app, page->list, 0, 1), L"field-邮箱");

    clickRow(app, page->list, 0);
    ASSERT_TRUE(waitFor([&] { return text(page->edits[1]) == L"field-邮箱"; }));
    auto noticeShown = [&] {
        const auto box = app.messageBox();
        return box && box->title == L"文本复制";
    };
    PostMessageW(controlIn(main, page->page, L"Button", kPasswordCopies[1]), BM_CLICK, 0, 0);
    EXPECT_TRUE(waitFor(noticeShown, kTimeout, 1)) << "no copy notice";
    EXPECT_TRUE(waitFor([&] { return !noticeShown(); })) << "the copy notice did not close itself";
    EXPECT_EQ(clipboardText().value_or(L"<none>"), L"field-邮箱");

    ASSERT_NO_FATAL_FAILURE(submitEntry(app, *page, L"新的"));
    std::wstring seen;
    EXPECT_TRUE(expectBox(app, L"无法写入数据文件 dataex.edb，本次更改没有保存。", IDOK, &seen)) << utf8(seen);
    EXPECT_TRUE(waitFor([&] { return rowCount(page->list) == 1; }));
    EXPECT_TRUE(app.running());
    app.kill();
    EXPECT_EQ(filesIn(rw), before) << "a file of the read-only folder changed";
}

// Another process holds data.edb open while a change is saved: the save
// waits for it to let go and succeeds.
TEST_F(FolderTest, ASaveWaitsForAnotherProcessToLetGoOfTheStoreFile) {
    App& app = launch(settings().vordaExe);
    HWND main = registerAndOpenMain(app, L"alice", L"secret", true);
    ASSERT_TRUE(main);
    auto page = showLibraryPage(main, true);
    ASSERT_TRUE(page) << "the custom library's page did not show";

    // Open for reading without letting anybody delete or replace it, as a
    // scanner does.
    HANDLE held = CreateFileW(app.path(L"data.edb").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    setText(page->edits[0], L"扫描中");
    PostMessageW(page->addOrUpdate, BM_CLICK, 0, 0);
    ASSERT_TRUE(expectBox(app, L"确认添加新项目吗？", IDOK));
    // The new file is written and waits to be swapped in.
    EXPECT_TRUE(waitFor([&] { return fileThere(app.path(L"data.edb.tmp")); }));
    Sleep(1000);  // the other process's moment, not a wait for the program
    CloseHandle(held);

    EXPECT_TRUE(waitFor([&] { return rowCount(page->list) == 1; })) << "the entry was not saved";
    EXPECT_TRUE(waitFor([&] { return !fileThere(app.path(L"data.edb.tmp")); }));
    EXPECT_FALSE(app.messageBox()) << utf8(app.messageBox() ? app.messageBox()->text : L"");
    EXPECT_EQ(cell(app, page->list, 0, 0), L"扫描中");

    // It is in the file: a restart shows it.
    app.kill();
    app.start();
    main = app.waitWindow(kMainTitle);
    ASSERT_TRUE(main);
    page = libraryPage(main, true);
    ASSERT_TRUE(page);
    EXPECT_TRUE(waitFor([&] { return rowCount(page->list) == 1; }));
}

}  // namespace
}  // namespace vorda::e2e
