// The libraries as lists backed by their store files: loading (at creation and
// by the hidden load buttons), saving every branch of the rewrite (by the
// hidden save buttons), and store files that refuse to be opened or written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "libraries/library.h"
#include "platform/filesystem.h"
#include "datafiles/store_files.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"

namespace vorda::libraries {
namespace {

using testing::Row;
using testing::Rows;
using testing::u8;

struct Lib {
    const char* name;
    const LibraryDescriptor& (*get)();
};
const Lib kLibs[] = {{"custom", customLibrary}, {"password", passwordLibrary}};

// n distinct entries of the library's width.
Rows entries(int n, int fields, const std::string& tag = "e") {
    Rows rows;
    for (int i = 0; i < n; ++i) {
        Row row;
        for (int k = 0; k < fields; ++k) row.push_back(tag + std::to_string(i) + "." + std::to_string(k));
        rows.push_back(row);
    }
    return rows;
}

Rows widened(Rows rows, std::size_t columns) {
    for (Row& r : rows) r.resize(columns);
    return rows;
}

class LibraryPersistenceTest : public testing::MainWindowTest {
protected:
    const ui::Label& countLabel(const LibraryDescriptor& lib) const { return w().*lib.countLabel; }
    void load(const LibraryDescriptor& lib) { fireClick(w().*lib.loadButton); }
    void save(const LibraryDescriptor& lib) { fireClick(w().*lib.saveButton); }
    void expectError(const std::string& utf8Start, const std::string& file, const std::string& utf8End) {
        ui.expectMessage(text::gbFromUtf8(utf8Start) + file + text::gbFromUtf8(utf8End), GB("错误"),
                         ui::MessageKind::Warning);
    }
    void expectCannotOpen(const std::string& file) {
        expectError("无法打开数据文件 ", file, "，文件可能已损坏或正被其他程序使用。");
    }
    void expectCannotWrite(const std::string& file) { expectError("无法写入数据文件 ", file, "，本次更改没有保存。"); }
    // Types a new entry and adds it with the add button, confirming; then
    // expects whatever `afterwards` expects.
    void addEntry(const LibraryDescriptor& lib, const std::string& name,
                  const std::function<void()>& afterwards = {}) {
        showPage(lib);
        ui.typeText((w().*lib.edits[0]).id(), name);
        ui.expectMessage(GB("确认添加新项目吗？"), GB("询问"), ui::MessageKind::Question, ui::Answer::Ok);
        if (afterwards) afterwards();
        ui.click((w().*lib.addButton).id());
    }
};

TEST_F(LibraryPersistenceTest, LoadingShowsTheEntriesInRecordOrder) {
    for (const Lib& l : kLibs) {
        const LibraryDescriptor& lib = l.get();
        for (int n : {0, 1, 4}) {
            SCOPED_TRACE(std::string(l.name) + ", " + std::to_string(n) + " entries");
            Rows stored = entries(n, lib.dataFields);
            if (n == 4) {
                stored[1][0] = GB("中文项目");
                stored[2] = Row(static_cast<std::size_t>(lib.dataFields), "");  // an entry may be all empty
                stored[3][lib.dataFields - 1] = std::string(100, 'z');
            }
            writeStores();
            writeEntries(lib, stored);
            reopen();

            const ui::ListView& list = listOf(lib);
            // The untitled last column comes back empty.
            EXPECT_EQ(rowsOf(list), widened(stored, static_cast<std::size_t>(lib.dataFields + 1)));
            EXPECT_EQ(countLabel(lib).text(), std::to_string(n));
            EXPECT_TRUE(list.selectedRows().empty());
        }
    }
}

TEST_F(LibraryPersistenceTest, CreationLoadsBothLibrariesIntoTheirOwnCountRows) {
    writeStores(entries(3, 6, "c"), entries(5, 5, "p"));
    openMain();

    EXPECT_EQ(rowsOf(w().超级列表框1, 6), entries(3, 6, "c"));
    EXPECT_EQ(rowsOf(w().超级列表框2, 5), entries(5, 5, "p"));
    // Each count stands in the row whose caption names its library.
    EXPECT_EQ(w().透明标签18.text(), "3");
    EXPECT_EQ(u8(w().透明标签20.text()), "自定义库已存 ");
    EXPECT_LE(std::abs(w().透明标签20.top() - w().透明标签18.top()), 1);
    EXPECT_EQ(w().透明标签4.text(), "5");
    EXPECT_EQ(u8(w().透明标签19.text()), "密码库已存 ");
    EXPECT_LE(std::abs(w().透明标签19.top() - w().透明标签4.top()), 1);
}

TEST_F(LibraryPersistenceTest, ACountLongerThanThreeDigitsWidensItsLabelAndMovesTheUnitBeside) {
    writeStores();
    openMain();
    for (const Lib& l : kLibs) {
        const LibraryDescriptor& lib = l.get();
        const ui::Label& count = countLabel(lib);
        const ui::Label& unit = w().*lib.countUnit;
        const int designedLeft = count.left(), designedWidth = count.width(), designedUnitLeft = unit.left();
        ASSERT_EQ(count.left() + designedWidth, designedUnitLeft);
        // Back to 999 last: the label shrinks to its design again.
        for (int n : {0, 999, 1000, 100000, 999}) {
            SCOPED_TRACE(std::string(l.name) + ", " + std::to_string(n) + " entries");
            writeEntries(lib, entries(n, lib.dataFields));
            load(lib);
            const std::string shown = std::to_string(n);
            EXPECT_EQ(count.text(), shown);
            if (n < 1000) {
                EXPECT_EQ(count.left(), designedLeft);
                EXPECT_EQ(count.width(), designedWidth);
                EXPECT_EQ(unit.left(), designedUnitLeft);
            } else {
                EXPECT_GE(count.width(), count.textWidth(shown));
                EXPECT_GT(count.width(), designedWidth);
                EXPECT_EQ(unit.left(), count.left() + count.width());
                // Moved left, if at all, only into the room the caption leaves.
                const ui::Label& caption = w().*lib.countCaption;
                std::string captionText = caption.text();
                while (captionText.back() == ' ') captionText.pop_back();
                EXPECT_TRUE(count.left() == designedLeft || count.left() > caption.left() + caption.textWidth(captionText));
                EXPECT_LE(count.left(), designedLeft);
            }
        }
    }
}

TEST_F(LibraryPersistenceTest, LoadRebuildsTheListFromTheFileAndKeepsTheEditBoxes) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        writeStores();
        writeEntries(lib, entries(3, lib.dataFields));
        reopen();
        showPage(lib);
        ui.clickRow(listOf(lib).id(), 1);
        ui.typeText(editsOf(lib)[1]->id(), "typed");
        const auto boxes = editTexts(lib);

        writeEntries(lib, entries(2, lib.dataFields, "new"));  // changed behind the window
        load(lib);

        EXPECT_EQ(rowsOf(listOf(lib), lib.dataFields), entries(2, lib.dataFields, "new"));
        EXPECT_EQ(countLabel(lib).text(), "2");
        EXPECT_TRUE(listOf(lib).selectedRows().empty());
        EXPECT_EQ(editTexts(lib), boxes);
    }
}

// Every branch of the rewrite: the file ends up holding exactly the rows, in
// order, after the untouched header record.
TEST_F(LibraryPersistenceTest, SavingMakesTheEntryRecordsEqualToTheRows) {
    struct Case {
        const char* what;
        int stored;
        int rows;
    };
    const Case cases[] = {
        {"one row more", 3, 4},   {"many rows more", 2, 7},  {"as many", 3, 3},
        {"three fewer", 6, 3},    {"empty list", 5, 0},      {"into an empty library", 0, 2},
    };
    for (const Lib& l : kLibs) {
        const LibraryDescriptor& lib = l.get();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + ", " + c.what);
            writeStores();
            writeEntries(lib, entries(c.stored, lib.dataFields, "old"));
            const Row header = (lib.storeFile == datafiles::kDataFile ? dataRecords() : dataExRecords()).at(0);
            reopen();

            Rows wanted = entries(c.rows, lib.dataFields, "new");
            if (c.rows > 1) wanted[1][0] = std::string(120, 'x');  // stored cut to 100 bytes
            Rows onScreen = wanted;
            for (Row& r : onScreen) r.push_back("untitled");  // never stored
            setRowsOf(listOf(lib), onScreen);
            save(lib);

            if (c.rows > 1) wanted[1][0].resize(100);
            EXPECT_EQ(storedEntries(lib), wanted);
            const Rows records = lib.storeFile == datafiles::kDataFile ? dataRecords() : dataExRecords();
            ASSERT_EQ(records.size(), wanted.size() + 1);
            EXPECT_EQ(records[0], header);
            for (std::size_t i = 1; i < records.size(); ++i) EXPECT_EQ(records[i].back(), "") << "record " << i + 1;

            load(lib);
            EXPECT_EQ(rowsOf(listOf(lib)), widened(wanted, static_cast<std::size_t>(lib.dataFields + 1)));
            EXPECT_EQ(countLabel(lib).text(), std::to_string(c.rows));
        }
    }
}

// A list that is the stored entries with some taken out keeps the others'
// records; any other list is written over them. Either way the file holds the
// rows, and the next save knows what it wrote.
TEST_F(LibraryPersistenceTest, SavingRowsTakenOutOfTheEntriesLeavesExactlyTheRows) {
    struct Case {
        const char* what;
        std::vector<std::string> stored, rows;
    };
    const Case cases[] = {
        {"two taken out", {"a", "b", "c", "d"}, {"b", "d"}},
        {"names alike", {"a", "b", "a", "b", "c"}, {"a", "b", "c"}},
        {"all but the last", {"a", "b", "c"}, {"c"}},
        {"one taken out, one changed", {"a", "b", "c", "d"}, {"b", "x", "d"}},
        {"taken out and reordered", {"a", "b", "c"}, {"c", "a"}},
    };
    const LibraryDescriptor& lib = passwordLibrary();
    auto named = [&](const std::vector<std::string>& names) {
        Rows rows;
        for (const std::string& n : names) rows.push_back({n, n + ".1", n + ".2", n + ".3", n + ".4"});
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeStores();
        writeEntries(lib, named(c.stored));
        reopen();
        setRowsOf(listOf(lib), widened(named(c.rows), 6));
        save(lib);
        EXPECT_EQ(storedEntries(lib), named(c.rows));

        listOf(lib).setCell(0, 1, "changed");
        save(lib);
        expectScriptDone();
        Rows wanted = named(c.rows);
        wanted[0][1] = "changed";
        EXPECT_EQ(storedEntries(lib), wanted);
    }
}

TEST_F(LibraryPersistenceTest, SavingAnUnchangedListWritesNothing) {
    for (const Lib& l : kLibs) {
        for (int n : {0, 3}) {
            SCOPED_TRACE(std::string(l.name) + ", " + std::to_string(n) + " entries");
            const LibraryDescriptor& lib = l.get();
            writeStores();
            writeEntries(lib, entries(n, lib.dataFields));
            const auto before = fileBytes(lib.storeFile);
            reopen();
            save(lib);
            EXPECT_EQ(fileBytes(lib.storeFile), before);
        }
    }
}

TEST_F(LibraryPersistenceTest, ARefusedCommitLeavesTheFileAndReloadsTheList) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        writeStores();
        writeEntries(lib, entries(2, lib.dataFields));
        reopen();
        const auto before = fileBytes(lib.storeFile);

        faults().reset();
        faults().failStep(3);  // lock, read, then the commit's write
        addEntry(lib, "new", [&] { expectCannotWrite(lib.storeFile); });
        expectScriptDone();
        ASSERT_GE(faults().log().size(), 3u);
        EXPECT_TRUE(faults().log()[2].starts_with("writeAll ")) << faults().log()[2];

        EXPECT_EQ(fileBytes(lib.storeFile), before);
        EXPECT_EQ(rowsOf(listOf(lib), lib.dataFields), entries(2, lib.dataFields));
        EXPECT_EQ((w().*lib.countLabel).text(), "2");
        faults().reset();
    }
}

TEST_F(LibraryPersistenceTest, AStoreThatWillNotOpenIsReportedOncePerAction) {
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        writeStores();
        writeEntries(lib, entries(2, lib.dataFields));
        reopen();
        const auto before = fileBytes(lib.storeFile);
        auto lock = platform::fileSystem().tryLock(path(lib.storeFile) + ".lock");

        addEntry(lib, "new", [&] { expectCannotOpen(lib.storeFile); });
        expectScriptDone();
        EXPECT_EQ(fileBytes(lib.storeFile), before);
        // With no file to reload from, the change it refused leaves the list
        // and the count, and the list takes none until it loads.
        EXPECT_EQ(listOf(lib).rowCount(), 0);
        EXPECT_EQ((w().*lib.countLabel).text(), "0");
        // Asked nothing: the store is looked at first.
        expectCannotOpen(lib.storeFile);
        ui.typeText((w().*lib.edits[0]).id(), "new2");
        ui.click((w().*lib.addButton).id());
        expectScriptDone();
        EXPECT_EQ(fileBytes(lib.storeFile), before);
        EXPECT_EQ(listOf(lib).rowCount(), 0);

        lock.reset();
        addEntry(lib, "new3");
        expectScriptDone();
        EXPECT_EQ(storedEntries(lib).size(), 3u);
        EXPECT_EQ(listOf(lib).rowCount(), 3);
    }
}

TEST_F(LibraryPersistenceTest, AStoreWithoutItsHeaderRecordIsNotWritten) {
    writeData(std::nullopt);  // no account in it: an entry would take the header's place
    writeDataEx(dataExHeader("0"));
    openMain();
    const auto before = fileBytes(datafiles::kDataFile);

    addEntry(customLibrary(), "new", [&] { expectCannotWrite(datafiles::kDataFile); });
    expectScriptDone();

    EXPECT_EQ(fileBytes(datafiles::kDataFile), before);
    EXPECT_EQ(w().超级列表框1.rowCount(), 0);
    EXPECT_EQ(w().透明标签18.text(), "0");
}

// A store whose schema lacks "名1" refuses the name of every appended row: one
// "失败" per row, and the rest of the save still happens.
TEST_F(LibraryPersistenceTest, ARefusedNameOfAnAppendedRowSaysFailedAndGoesOn) {
    writeStores();
    ASSERT_TRUE(testing::writeStore(path(datafiles::kDataExFile),
                                    testing::textFields({"X1", "X2", "X3", "X4", "X5", "X6"}),
                                    {{"tag", "1"}, {"a", "b"}}, datafiles::accessPassword()));
    openMain();
    EXPECT_EQ(rowsOf(w().超级列表框2), (Rows{Row(6, "")}));

    setRowsOf(w().超级列表框2, entries(3, 5));
    // The message runs the window: a handler run meanwhile (here the custom
    // library's load) opens and closes a store of its own, which must leave
    // neither store open or locked.
    for (int i = 0; i < 2; ++i)
        ui.expectMessage(GB("失败"), GB("信息："), ui::MessageKind::Ok, ui::Answer::Ok,
                         [&] { fireClick(w().加载按钮); });
    save(passwordLibrary());
    expectScriptDone();
    for (const char* file : {datafiles::kDataExFile, datafiles::kDataFile}) {
        EXPECT_TRUE(datafiles::openStore(file, dataKey)) << file << " was left open";
    }

    // The file was closed normally: it opens, with two blank records appended.
    const auto records = testing::readStore(path(datafiles::kDataExFile),
                                            testing::textFields({"X1", "X2", "X3", "X4", "X5", "X6"}),
                                            datafiles::accessPassword(), dataKey);
    ASSERT_TRUE(records);
    EXPECT_EQ(*records, (Rows{{"tag", "1", "", "", "", ""}, {"a", "b", "", "", "", ""}, Row(6, ""), Row(6, "")}));
}

}  // namespace
}  // namespace vorda::libraries

namespace vorda::libraries {
namespace {

// A program folder nothing can be written to (a read-only share or medium):
// signing in, browsing, searching, copying and exporting elsewhere work; a
// change is refused with the message of any failed write, and no file of the
// folder changes.
TEST_F(LibraryPersistenceTest, InAReadOnlyFolderEverythingButChangesWorks) {
    writeStores(entries(2, 6), entries(2, 5));
    dir.fs().setReadOnlyFolder(dir.path());
    const auto paths = dir.fs().paths();
    const auto data = fileBytes(datafiles::kDataFile), dataEx = fileBytes(datafiles::kDataExFile);

    signInThroughLogin("Alice", "pw1");
    std::string lastExport;
    for (const Lib& l : kLibs) {
        SCOPED_TRACE(l.name);
        const LibraryDescriptor& lib = l.get();
        showPage(lib);
        EXPECT_EQ(rowsOf(listOf(lib), lib.dataFields), entries(2, lib.dataFields));

        ui.typeText((w().*lib.searchBox).id(), "e1.0");
        ui.pressKey((w().*lib.searchBox).id(), ui::Key::Enter);
        EXPECT_EQ(listOf(lib).selectedRows(), std::vector<int>{1});

        ui.clickRow(listOf(lib).id(), 0);
        ui.expectNotice(GB("      已复制项目到剪贴板！"), GB("文本复制"), 200);
        ui.click((w().*lib.copyButtons[1]).id());
        EXPECT_EQ(ui.clipboard(), "e0.1");

        const std::string exported = "C:\\out\\" + std::string(l.name);
        ui.expectFileDialog({true, datafiles::runDirectory(), GB("文本文档（*.txt）|*.txt"), lastExport}, exported);
        lastExport = exported;
        ui.expectMessage(GB("导出成功"), GB("信息："), ui::MessageKind::Ok);
        ui.click(w().图形按钮2.id());
        expectScriptDone();
        EXPECT_TRUE(dir.fs().get(exported + ".txt"));

        addEntry(lib, "new", [&] { expectCannotWrite(lib.storeFile); });
        expectScriptDone();
        EXPECT_EQ(rowsOf(listOf(lib), lib.dataFields), entries(2, lib.dataFields));
    }
    EXPECT_EQ(fileBytes(datafiles::kDataFile), data);
    EXPECT_EQ(fileBytes(datafiles::kDataExFile), dataEx);
    auto now = dir.fs().paths();
    std::erase_if(now, [](const std::string& p) { return p.starts_with("C:\\out\\"); });
    EXPECT_EQ(now, paths);
}

}  // namespace
}  // namespace vorda::libraries
