// The password library on its page: adding, updating, deleting (button,
// Delete key, popup menu), searching, copying a field and the copy leaving the
// clipboard again, and what survives a restart; characters outside GBK, and a
// thousand entries counted, searched and deleted at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "files_and_dialogs.h"
#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

using namespace main_form;
using Entry = std::vector<std::wstring>;  // 项目, 地址, 账户, 密码, 备注

Entry entry(const std::wstring& name) { return {name, L"https://" + name, name + L"@mail", L"pw-" + name, L"备注" + name}; }

class LibraryTest : public AppTest {
protected:
    void SetUp() override {
        app_ = &launch(settings().vordaExe);
        main_ = registerAndOpenMain(*app_, L"alice", L"secret", true);
        ASSERT_TRUE(main_) << "MainWindow did not open after registration";
        findPage();
    }

    void findPage() {
        auto p = libraryPage(main_, false);
        ASSERT_TRUE(p);
        page_ = *p;
        count_ = countLabel(main_, false);
        ASSERT_TRUE(count_);
    }

    // Imports a file written beside the program into the password library.
    void importFile(const std::string& bytes) {
        const std::wstring path = app_->path(L"import.txt");
        ASSERT_TRUE(writeFile(path, bytes));
        HWND button = control(main_, L"Button", kImportButton);
        ASSERT_TRUE(button);
        PostMessageW(button, BM_CLICK, 0, 0);
        auto dialog = waitFileDialog(*app_, kOpenTitle);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(choose(*dialog, path));
    }

    void fill(const Entry& e) {
        for (int i = 0; i < 5; ++i) setText(page_.edits[i], e[i]);
    }

    // Fills the boxes, clicks "新增/更改项" and answers the questions that
    // follow in turn.
    void submit(const Entry& e, const std::vector<std::pair<std::wstring, int>>& questions) {
        fill(e);
        click(page_.addOrUpdate);
        for (const auto& [question, id] : questions) {
            std::wstring seen;
            ASSERT_TRUE(expectBox(*app_, question, id, &seen)) << "expected '" << utf8(question) << "', saw '"
                                                               << utf8(seen) << "'";
        }
        settle(main_);
    }

    void add(const Entry& e) {
        const int before = rowCount(page_.list);
        submit(e, {{L"确认添加新项目吗？", IDOK}});
        ASSERT_TRUE(waitFor([&] { return rowCount(page_.list) == before + 1; })) << utf8(e[0]) << " not added";
    }

    Entry row(int r) {
        Entry e;
        for (int c = 0; c < 5; ++c) e.push_back(cell(*app_, page_.list, r, c));
        return e;
    }
    std::vector<std::wstring> names() {
        std::vector<std::wstring> out;
        for (int r = 0; r < rowCount(page_.list); ++r) out.push_back(cell(*app_, page_.list, r, 0));
        return out;
    }
    bool waitNames(const std::vector<std::wstring>& wanted) {
        return waitFor([&] { return names() == wanted; });
    }
    bool waitCount(int n) {
        return waitFor([&] { return text(count_) == std::to_wstring(n); });
    }
    void addSix() {
        for (const wchar_t* n : {L"r0", L"r1", L"r2", L"r3", L"r4", L"r5"}) ASSERT_NO_FATAL_FAILURE(add(entry(n)));
    }
    void select(const std::vector<int>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) clickRow(*app_, page_.list, rows[i], i ? MK_CONTROL : 0);
        ASSERT_TRUE(waitFor([&] { return selectedRows(page_.list) == rows; }));
    }
    // Copies pw from the password box; `before` is the tick count just before
    // the click.
    void copyPassword(const std::wstring& pw, ULONGLONG& before) {
        setText(page_.edits[3], pw);
        HWND copy = controlIn(main_, page_.page, L"Button", kPasswordCopies[3]);
        ASSERT_TRUE(copy);
        before = GetTickCount64();
        PostMessageW(copy, BM_CLICK, 0, 0);
        ASSERT_TRUE(waitFor([&] { return clipboardText() == pw; })) << utf8(clipboardText().value_or(L"<none>"));
        ASSERT_TRUE(waitFor([&] { return !app_->window(L"文本复制"); }));
    }

    App* app_ = nullptr;
    HWND main_ = nullptr;
    LibraryPage page_;
    HWND count_ = nullptr;
};

TEST_F(LibraryTest, AddedEntryShowsAsARowAndInTheCount) {
    const int before = rowCount(page_.list);
    ASSERT_TRUE(waitCount(before));
    add(entry(L"邮箱"));
    EXPECT_EQ(row(before), entry(L"邮箱"));
    EXPECT_TRUE(waitCount(before + 1)) << utf8(text(count_));
}

TEST_F(LibraryTest, ExistingNameIsUpdatedOnlyWhenConfirmed) {
    ASSERT_NO_FATAL_FAILURE(add(entry(L"a")));
    ASSERT_NO_FATAL_FAILURE(add(entry(L"b")));
    const int rows = rowCount(page_.list);
    Entry changed = {L"a", L"new-url", L"new-user", L"new-pw", L"new-note"};
    struct Case {
        const char* what;
        std::vector<std::pair<std::wstring, int>> answers;
        Entry rowA;
        int rows;
    };
    // Declining the update asks to add; declining that too changes nothing.
    const Case cases[] = {
        {"declined", {{L"已存在的项目，确认要更新吗？", IDCANCEL}, {L"确认添加新项目吗？", IDCANCEL}}, entry(L"a"), rows},
        {"confirmed", {{L"已存在的项目，确认要更新吗？", IDOK}}, changed, rows},
    };
    for (const Case& c : cases) {
        submit(changed, c.answers);
        EXPECT_TRUE(waitFor([&] { return row(rows - 2) == c.rowA; })) << c.what << ": " << utf8(row(rows - 2)[1]);
        EXPECT_EQ(rowCount(page_.list), c.rows) << c.what;
        EXPECT_EQ(row(rows - 1), entry(L"b")) << c.what;
        EXPECT_FALSE(app_->messageBox()) << c.what;
    }
}

TEST_F(LibraryTest, DeletingSelectedRowsByButtonAndKey) {
    addSix();
    const std::vector<std::wstring> six = {L"r0", L"r1", L"r2", L"r3", L"r4", L"r5"};
    ASSERT_TRUE(waitNames(six));

    // Button, declined first, then confirmed.
    select({1, 3, 4});
    click(page_.remove);
    ASSERT_TRUE(expectBox(*app_, L"确认要删除选中项吗？", IDCANCEL));
    EXPECT_TRUE(waitNames(six));
    select({1, 3, 4});
    click(page_.remove);
    ASSERT_TRUE(expectBox(*app_, L"确认要删除选中项吗？", IDOK));
    EXPECT_TRUE(waitNames({L"r0", L"r2", L"r5"}));
    EXPECT_TRUE(waitCount(3));

    // Delete key on the list.
    select({2});
    postKey(page_.list, VK_DELETE);
    ASSERT_TRUE(expectBox(*app_, L"确认要删除选中项吗？", IDOK));
    EXPECT_TRUE(waitNames({L"r0", L"r2"}));
}

// Without a window manager, Wine hands the X focus change of a message box
// closed just before to the menu's own loop, which then ends the menu without
// a command: on a busy machine this fails now and then for reasons outside the
// program. Run it with --gtest_also_run_disabled_tests on a quiet machine.
TEST_F(LibraryTest, DISABLED_PopupMenuDeletesTheSelectedRows) {
    ASSERT_NO_FATAL_FAILURE(add(entry(L"r0")));
    ASSERT_NO_FATAL_FAILURE(add(entry(L"r2")));
    ASSERT_TRUE(waitNames({L"r0", L"r2"}));

    // A right click by the real mouse: a posted one races with the list's own
    // tracking of the pointer. The row is chosen by a real left click first,
    // so the window has the X focus. The menu opens beside the pointer, so no
    // item lies under it; its first item deletes.
    const POINT at = onScreen(page_.list, rowPoint(*app_, page_.list, 0));
    ASSERT_TRUE(sendMouse(at));
    ASSERT_TRUE(waitFor([&] { return cursorAt(at); }));
    ASSERT_TRUE(sendMouse(at, MOUSEEVENTF_LEFTDOWN));
    ASSERT_TRUE(sendMouse(at, MOUSEEVENTF_LEFTUP));
    ASSERT_TRUE(waitFor([&] { return selectedRows(page_.list) == std::vector<int>{0} && text(page_.edits[0]) == L"r0"; }));
    ASSERT_TRUE(settle(main_));
    ASSERT_TRUE(sendMouse(at, MOUSEEVENTF_RIGHTDOWN));
    ASSERT_TRUE(sendMouse(at, MOUSEEVENTF_RIGHTUP));
    HWND menu = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (HWND h : app_->windows())
            if (className(h) == L"#32768") menu = h;
        return menu != nullptr;
    }));
    // Its first item, by the real mouse too: three items of equal height.
    RECT r;
    ASSERT_TRUE(GetWindowRect(menu, &r));
    const POINT item{(r.left + r.right) / 2, r.top + (r.bottom - r.top) / 6};
    ASSERT_TRUE(sendMouse(item));
    ASSERT_TRUE(waitFor([&] { return cursorAt(item); }));
    ASSERT_TRUE(sendMouse(item, MOUSEEVENTF_LEFTDOWN));
    ASSERT_TRUE(sendMouse(item, MOUSEEVENTF_LEFTUP));
    ASSERT_TRUE(expectBox(*app_, L"确认要删除选中项吗？", IDOK));
    EXPECT_TRUE(waitNames({L"r2"}));
    EXPECT_TRUE(waitCount(1));
}

TEST_F(LibraryTest, SearchSelectsEveryRowWhoseNameContainsTheText) {
    for (const wchar_t* n : {L"银行卡", L"mail", L"网银", L"gmail", L"银"}) ASSERT_NO_FATAL_FAILURE(add(entry(n)));
    struct Case {
        const wchar_t* text;
        std::vector<int> rows;
    };
    const Case cases[] = {{L"银", {0, 2, 4}}, {L"mail", {1, 3}}, {L"Mail", {}}, {L"银行", {0}}};
    for (const Case& c : cases) {
        clickRow(*app_, page_.list, 4);  // a search adds to the selection: start from a known one
        ASSERT_TRUE(waitFor([&] { return selectedRows(page_.list) == std::vector<int>{4}; }));
        setText(page_.searchBox, c.text);
        click(page_.searchButton);
        std::vector<int> wanted = c.rows;
        if (std::find(wanted.begin(), wanted.end(), 4) == wanted.end()) wanted.push_back(4);
        std::sort(wanted.begin(), wanted.end());
        EXPECT_TRUE(waitFor([&] { return selectedRows(page_.list) == wanted; })) << utf8(c.text);
        EXPECT_EQ(focusOf(main_), page_.list) << utf8(c.text);
    }
}

TEST_F(LibraryTest, CopyPutsTheFieldOnTheClipboardAndShowsAPassingNotice) {
    ASSERT_NO_FATAL_FAILURE(add(entry(L"复制")));
    clickRow(*app_, page_.list, rowCount(page_.list) - 1);
    ASSERT_TRUE(waitFor([&] { return text(page_.edits[3]) == L"pw-复制"; })) << "clicked entry not shown";
    const Entry e = entry(L"复制");
    auto noticeShown = [&] {
        const auto box = app_->messageBox();
        return box && box->title == L"文本复制";
    };
    for (int k = 0; k < 5; ++k) {
        HWND copy = controlIn(main_, page_.page, L"Button", kPasswordCopies[k]);
        ASSERT_TRUE(copy) << k;
        EXPECT_EQ(text(copy), L"复制");
        // The notice closes itself after 200 ms: watch closely while the click runs.
        PostMessageW(copy, BM_CLICK, 0, 0);
        EXPECT_TRUE(waitFor(noticeShown, kTimeout, 1)) << "no copy notice for field " << k;
        EXPECT_TRUE(waitFor([&] { return !noticeShown(); })) << "notice did not close itself";
        EXPECT_EQ(clipboardText().value_or(L"<none>"), e[k]) << k;
    }
}

TEST_F(LibraryTest, CopyOfAnEmptyBoxDoesNothing) {
    setText(page_.edits[1], L"");
    HWND copy = controlIn(main_, page_.page, L"Button", kPasswordCopies[1]);
    ASSERT_TRUE(copy);
    click(copy);
    settle(main_);
    EXPECT_FALSE(app_->window(L"文本复制"));
}

TEST_F(LibraryTest, EntriesSurviveARestart) {
    for (const wchar_t* n : {L"甲", L"乙"}) ASSERT_NO_FATAL_FAILURE(add(entry(n)));
    const int rows = rowCount(page_.list);
    app_->kill();
    app_->start();
    main_ = app_->waitWindow(kMainTitle);
    ASSERT_TRUE(main_);
    findPage();
    ASSERT_TRUE(waitFor([&] { return rowCount(page_.list) == rows; }));
    EXPECT_EQ(row(rows - 2), entry(L"甲"));
    EXPECT_EQ(row(rows - 1), entry(L"乙"));
    EXPECT_TRUE(waitCount(rows));
}

TEST_F(LibraryTest, APasswordOutsideGbkSurvivesARestartAndACopy) {
    const std::wstring password = L"Pässwörd€🔑";
    const std::wstring note = L"✓ 备注 😀";
    const std::wstring typed[5] = {L"邮箱", L"https://mail.example", L"alice", password, note};
    for (int i = 0; i < 5; ++i) setText(page_.edits[i], typed[i]);
    click(page_.addOrUpdate);
    ASSERT_TRUE(expectBox(*app_, L"确认添加新项目吗？", IDOK));
    ASSERT_TRUE(waitCount(1));

    app_->kill();
    app_->start();
    main_ = app_->waitWindow(kMainTitle);
    ASSERT_TRUE(main_);
    findPage();
    ASSERT_TRUE(waitCount(1));
    EXPECT_EQ(cell(*app_, page_.list, 0, 3), password);
    EXPECT_EQ(cell(*app_, page_.list, 0, 4), note);
    clickRow(*app_, page_.list, 0);
    ASSERT_TRUE(waitFor([&] { return text(page_.edits[0]) == L"邮箱"; }));
    EXPECT_EQ(text(page_.edits[3]), password);
    EXPECT_EQ(text(page_.edits[4]), note);

    HWND copy = controlIn(main_, page_.page, L"Button", kPasswordCopies[3]);
    ASSERT_TRUE(copy);
    click(copy);
    EXPECT_TRUE(waitFor([&] { return clipboardText() == password; }))
        << utf8(clipboardText().value_or(L"<none>"));
    EXPECT_TRUE(waitFor([&] { return !app_->window(L"文本复制"); }));
}

// A paste longer than the field: the box keeps what the field keeps, and so
// do the list and the file.
TEST_F(LibraryTest, APasteOfAHundredAndTwentyCharactersLeavesAHundred) {
    std::wstring pasted;
    for (int i = 0; i < 120; ++i) pasted += static_cast<wchar_t>(L'a' + i % 26);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
    ASSERT_TRUE(mem);
    std::memcpy(GlobalLock(mem), pasted.c_str(), (pasted.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(mem);
    ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, mem));
    CloseClipboard();

    fill(entry(L"long"));
    HWND box = page_.edits[3];
    setText(box, L"");
    SendMessageW(box, WM_PASTE, 0, 0);
    ASSERT_TRUE(waitFor([&] { return text(box) == pasted.substr(0, 100); })) << text(box).size() << " characters";
    if (!settings().screenshotDir.empty() && paintSettled(main_))
        screenshot(settings().screenshotDir + L"\\paste-cut.png");
    click(page_.addOrUpdate);
    ASSERT_TRUE(expectBox(*app_, L"确认添加新项目吗？", IDOK));
    ASSERT_TRUE(waitCount(1));
    EXPECT_EQ(cell(*app_, page_.list, 0, 3), pasted.substr(0, 100));

    app_->kill();
    app_->start();
    main_ = app_->waitWindow(kMainTitle);
    ASSERT_TRUE(main_);
    findPage();
    ASSERT_TRUE(waitCount(1));
    EXPECT_EQ(cell(*app_, page_.list, 0, 3), pasted.substr(0, 100));
}

// A single-line box would keep a pasted text only up to its first line
// break: a box that feeds a field keeps all of it on one line.
TEST_F(LibraryTest, APasteOfSeveralLinesKeepsThemOnOneLine) {
    ASSERT_TRUE(putClipboardText(L"第一行\r\n第二行\t\tend\n"));
    fill(entry(L"lines"));
    HWND box = page_.edits[4];
    setText(box, L"");
    SendMessageW(box, WM_PASTE, 0, 0);
    const std::wstring wanted = L"第一行 第二行 end ";
    ASSERT_TRUE(waitFor([&] { return text(box) == wanted; })) << utf8(text(box));
    click(page_.addOrUpdate);
    ASSERT_TRUE(expectBox(*app_, L"确认添加新项目吗？", IDOK));
    ASSERT_TRUE(waitCount(1));
    EXPECT_EQ(cell(*app_, page_.list, 0, 4), wanted);
}

// The program takes its copy off the clipboard this long after it.
constexpr ULONGLONG kForgetMs = 12000;

TEST_F(LibraryTest, TheClipboardForgetsACopyTwelveSecondsLater) {
    ULONGLONG copied = 0;
    ASSERT_NO_FATAL_FAILURE(copyPassword(L"pw-忘记", copied));
    EXPECT_TRUE(waitFor(clipboardEmpty, static_cast<DWORD>(kForgetMs) + kTimeout));
    // Timer ticks may round a little either way.
    EXPECT_GE(GetTickCount64() - copied, kForgetMs - 250) << "cleared too early";
    EXPECT_TRUE(app_->running());
}

TEST_F(LibraryTest, WhatWasCopiedElsewhereSinceStaysOnTheClipboard) {
    ULONGLONG copied = 0;
    ASSERT_NO_FATAL_FAILURE(copyPassword(L"pw-留下", copied));
    const std::wstring mine = L"别处复制的文本";
    ASSERT_TRUE(putClipboardText(mine));
    auto changed = [&] {
        if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return true;
        const auto t = clipboardText();  // nullopt: open elsewhere this moment
        return t && *t != mine;
    };
    // Nothing is to happen: watch until the program's timer has surely fired.
    const ULONGLONG until = copied + kForgetMs + 2000, now = GetTickCount64();
    EXPECT_FALSE(waitFor(changed, static_cast<DWORD>(until > now ? until - now : 0), 50))
        << utf8(clipboardText().value_or(L"<none>"));
    // Nor does the program's end take it.
    HWND close = control(main_, L"Button", kClose);
    ASSERT_TRUE(close);
    click(close);
    EXPECT_TRUE(app_->waitExit());
    EXPECT_EQ(clipboardText().value_or(L"<none>"), mine);
}

TEST_F(LibraryTest, TheProgramsEndTakesItsCopyOffTheClipboard) {
    struct Way {
        const char* what;
        std::function<void()> end;
    };
    const Way ways[] = {
        {"×",
         [&] {
             HWND close = control(main_, L"Button", kClose);
             ASSERT_TRUE(close);
             click(close);
         }},
        // Signing out turns automatic sign-in off: this way goes last.
        {"sign-out, then LoginWindow closed",
         [&] {
             HWND signOut = control(main_, L"Button", kSignOut);
             ASSERT_TRUE(signOut);
             click(signOut);
             auto login = waitLogin(*app_);
             ASSERT_TRUE(login);
             PostMessageW(login->window, WM_CLOSE, 0, 0);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        if (!app_->running()) {
            app_->start();
            main_ = app_->waitWindow(kMainTitle);
            ASSERT_TRUE(main_);
            ASSERT_NO_FATAL_FAILURE(findPage());
        }
        ULONGLONG copied = 0;
        ASSERT_NO_FATAL_FAILURE(copyPassword(L"pw-结束", copied));
        ASSERT_NO_FATAL_FAILURE(way.end());
        EXPECT_TRUE(app_->waitExit());
        EXPECT_TRUE(waitFor(clipboardEmpty));
        EXPECT_LT(GetTickCount64() - copied, kForgetMs) << "too slow to tell the end from the timer";
    }
}

// Names 批量0000 upward, one entry a line, in UTF-8 with LF line ends as
// editors write it today.
std::string batch(int from, int count) {
    std::string out;
    char line[64];
    for (int i = from; i < from + count; ++i) {
        std::snprintf(line, sizeof line, "\xE6\x89\xB9\xE9\x87\x8F%04d\turl\tuser\tpw%d\tnote\n", i, i);
        out += line;
    }
    return out;
}

TEST_F(LibraryTest, ThousandsOfEntriesAreCountedInFullSearchedAndDeletedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(importFile(batch(0, 1008)));
    ASSERT_TRUE(waitCount(1008)) << utf8(text(count_));
    EXPECT_EQ(cell(*app_, page_.list, 1007, 0), L"批量1007");
    EXPECT_EQ(cell(*app_, page_.list, 0, 4), L"note") << "no CR or LF in the last cell";
    // The whole number shows, and "条记录" stands right after it.
    HWND unit = nullptr;
    for (HWND h : controls(main_, L"VordaLabel"))
        if (text(h) == L"条记录" && std::abs(boxOf(main_, h).y - boxOf(main_, count_).y) <= 1) unit = h;
    ASSERT_TRUE(unit);
    const Box number = boxOf(main_, count_), after = boxOf(main_, unit);
    EXPECT_GT(number.width, kPasswordCount.width);
    EXPECT_EQ(number.x + number.width, after.x);
    HDC dc = GetDC(count_);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(count_, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, L"1008", 4, &size);
    SelectObject(dc, old);
    ReleaseDC(count_, dc);
    EXPECT_GE(number.width, size.cx) << "the count is cut";
    if (!settings().screenshotDir.empty()) {
        SetCursorPos(0, 0);
        paintSettled(main_);
        screenshot(settings().screenshotDir + L"\\count-1008.png");
    }

    ASSERT_NO_FATAL_FAILURE(importFile(batch(1008, 92)));
    ASSERT_TRUE(waitCount(1100));
    setText(page_.searchBox, L"批量");
    click(page_.searchButton);
    ASSERT_TRUE(waitFor([&] { return selectedRows(page_.list).size() == 1100; }))
        << selectedRows(page_.list).size() << " rows selected";
    EXPECT_EQ(focusOf(main_), page_.list);

    postKey(page_.list, VK_DELETE);
    ASSERT_TRUE(expectBox(*app_, L"确认要删除选中项吗？", IDOK));
    // Row by row this took minutes; the window answers long before the wait ends.
    EXPECT_TRUE(waitCount(0)) << utf8(text(count_));
    EXPECT_TRUE(settle(main_));
    EXPECT_EQ(rowCount(page_.list), 0);
    EXPECT_EQ(boxOf(main_, count_).width, kPasswordCount.width) << "a short count takes the designed width again";
}

}  // namespace
}  // namespace vorda::e2e
