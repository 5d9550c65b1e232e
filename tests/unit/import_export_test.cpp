// The library text file: export of the list on screen, import appended to its
// store file, the split rule between them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libraries/import_export.h"
#include "platform/filesystem.h"
#include "datafiles/store_files.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"

namespace vorda::libraries {
namespace {

using shared::kCustomPage;
using shared::kMemoPage;
using shared::kPasswordPage;
using shared::kSettingsPage;
using testing::Row;
using testing::Rows;

// Tests the library text file through a scripted user interface: the export of the list on screen,
// the import that appends to the shown page's store, and the piece and line splitters the two
// share. Each test writes the store files, opens the main window and shows a page. It then queues
// the file dialog and message boxes it expects before pressing the button or choosing the
// popup-menu item, and checks the written file, the list, the count label and the store bytes. The
// fixture remembers the last confirmed path for each dialog, because the next dialog of that kind
// must offer it, and forgets both on a restart. These two texts are in UTF-8 and pass through
// gbFromUtf8 before they are expected as the password store's write and open failures.
const char* const kDataExNotSaved = "无法写入数据文件 dataex.edb，本次更改没有保存。";
const char* const kDataExNotOpened = "无法打开数据文件 dataex.edb，文件可能已损坏或正被其他程序使用。";

// The two ways run starts an export or import: the page's graphic button, or the item of the
// list's popup menu.
enum class Trigger { Button, Menu };

class ImportExportTest : public testing::MainWindowTest {
protected:
    // The dialog request the script must see: both dialogs start in the run directory and carry
    // the path confirmed last, empty the first time; the save dialog filters .txt only, the open
    // dialog .txt and .csv.
    static ui::FileDialogRequest request(bool save, const std::string& fileName = "") {
        return {save, datafiles::runDirectory(), save ? GB("文本文档（*.txt）|*.txt") : GB("文本文档（*.txt）|*.txt|CSV 文件（*.csv）|*.csv"), fileName};
    }

    // Shows a page the way the user reaches it and asserts that it is current; an ASSERT in a void
    // helper ends only the helper, so callers go on after a failed switch.
    void showPage(int page) {
        if (page == kMemoPage) {
            // Its link is hidden; nothing the user does shows the memo page.
            ui.setCurrentPage(w().高级选择夹1.id(), kMemoPage);
        } else {
            // Indexed by the page number itself, so the order of the entries must follow the page
            // constants.
            const ui::Control* targets[] = {&w().超级链接框1, &w().超级链接框2, nullptr, &w().图形按钮1};
            ui.click(targets[page]->id());
        }
        ASSERT_EQ(w().高级选择夹1.currentPage(), page);
    }
    // Page helpers: anything but the custom page maps to the password list, its five columns, its
    // entries and its count label; the custom list has six.
    const ui::ListView& listOn(int page) const { return page == kCustomPage ? w().超级列表框1 : w().超级列表框2; }
    int columnsOn(int page) const { return page == kCustomPage ? 6 : 5; }
    Rows entriesOn(int page) { return page == kCustomPage ? customEntries() : passwordEntries(); }
    const ui::Label& countLabelOn(int page) const { return page == kCustomPage ? w().透明标签18 : w().透明标签4; }

    // Presses the export or import control; the button branch returns before the popup path.
    void run(Trigger trigger, bool exporting) {
        if (trigger == Trigger::Button) {
            ui.click((exporting ? w().图形按钮2 : w().图形按钮3).id());
            return;
        }
        // The right-click at (5, 5) opens the popup of whichever list is current, so the chosen
        // item always acts on the shown page.
        ui.rightClickAt(listOn(w().高级选择夹1.currentPage()).id(), 5, 5);
        ui.chooseMenuItem(exporting ? shared::kMenuExport : shared::kMenuImport);
    }

    // The user confirms `answer` (or cancels) in the save dialog, which offers
    // the path confirmed last.
    void exportTo(std::optional<std::string> answer, Trigger trigger = Trigger::Button) {
        // The dialog, with the path the last confirmed export left, must be queued before run
        // fires, since the script is met in the order it was written.
        ui.expectFileDialog(request(true, lastExport_), answer);
        if (answer) {
            // Only a confirmed path is remembered and only then is the success message expected; a
            // cancel leaves the earlier path for the next save dialog.
            lastExport_ = *answer;
            ui.expectMessage(GB("导出成功"), GB("信息："), ui::MessageKind::Ok);
        }
        run(trigger, true);
        expectScriptDone();
    }
    // `error` is the one message the import is to show.
    // error: the failure it tells; report: what it says came in (UTF-8).
    void importFrom(std::optional<std::string> answer, Trigger trigger = Trigger::Button,
                    const std::string& error = "", const char* report = "") {
        // Same pattern as exportTo with the import dialog's own remembered path; a cancelled
        // import keeps the earlier one.
        ui.expectFileDialog(request(false, lastImport_), answer);
        if (answer) lastImport_ = *answer;
        // Queued in the order the import shows them: the warning for a failure, then the
        // information that reports what came in; an empty string queues nothing.
        if (!error.empty()) ui.expectMessage(error, GB("错误"), ui::MessageKind::Warning);
        // The report is written in UTF-8 for readability and converted before the comparison with
        // the message box text.
        if (*report) ui.expectMessage(text::gbFromUtf8(report), GB("信息："), ui::MessageKind::Ok);
        run(trigger, false);
        expectScriptDone();
    }
    // The next run of the program: both dialogs start without a path.
    void nextRun() {
        // After the restart neither dialog has a confirmed path any more, so both remembered paths
        // are emptied to match.
        restartProgram();
        lastExport_.clear();
        lastImport_.clear();
    }

    // The bytes stored at a path in the test file system, or nullopt when nothing is there.
    std::optional<std::string> file(const std::string& p) { return dir.fs().get(p); }

    // Takes the first rows by value and appends the second, so callers can chain it on constants.
    static Rows concat(Rows a, const Rows& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

private:
    // The paths confirmed last in the save and the open dialog, kept apart because each dialog
    // remembers its own.
    std::string lastExport_, lastImport_;
};

// Three custom rows of six fields: a full one, a blank one and one with a Chinese name and gaps.
const Rows kCustomEntries = {{"a", "b", "c", "d", "e", "f"}, {"", "", "", "", "", ""}, {GB("名称"), "", "x", "", "", "z"}};
// Two password rows of five fields, the second blank.
const Rows kPasswordEntries = {{"site", "http://a", "me", "pw", ""}, {"", "", "", "", ""}};

// The export writes one line per list row: each cell followed by a TAB, an empty cell as a single
// space, and one more space cell for the untitled column before CR LF, so a custom row has seven
// cells and a password row six.
TEST_F(ImportExportTest, ExportWritesEveryCellAndRowOfTheListOnScreen) {
    struct Case {
        const char* name;
        int page;
        Rows custom, password;
        std::string bytes;
    };
    // A custom row whose every cell is empty: seven space-TAB pairs and CR LF.
    const std::string sevenSpaces = " \t \t \t \t \t \t \t\r\n";
    const Case cases[] = {
        {"empty custom list", kCustomPage, {}, kPasswordEntries, ""},
        {"empty password list", kPasswordPage, kCustomEntries, {}, ""},
        {"custom entry with no text", kCustomPage, {{}}, {}, sevenSpaces},
        {"custom entries", kCustomPage, kCustomEntries, {},
         "a\tb\tc\td\te\tf\t \t\r\n" + sevenSpaces + GB("名称") + "\t \tx\t \t \tz\t \t\r\n"},
        {"password entries", kPasswordPage, {}, kPasswordEntries,
         "site\thttp://a\tme\tpw\t \t \t\r\n \t \t \t \t \t \t\r\n"},
        // A file of an earlier version may hold TABs and line breaks in its
        // fields: the list shows each run as a space, so no cell splits.
        {"cells holding separators", kPasswordPage, {}, {{"x\ty", "1\r\n2", "3\n", "", "\r"}},
         "x y\t1 2\t3 \t \t \t \t\r\n"},
    };
    // Each case starts from its own stores and a fresh run, so no remembered path or list state
    // leaks into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStores(c.custom, c.password);
        openMain();
        showPage(c.page);
        // The bytes of the shown page's store before the export, to prove that exporting never
        // writes it.
        const auto storeBefore = fileBytes(c.page == kCustomPage ? datafiles::kDataFile : datafiles::kDataExFile);
        // The answer has no extension; the file is expected at the same path with .txt added.
        exportTo("C:\\out\\lib");
        EXPECT_EQ(file("C:\\out\\lib.txt"), c.bytes);
        EXPECT_EQ(fileBytes(c.page == kCustomPage ? datafiles::kDataFile : datafiles::kDataExFile), storeBefore);
        nextRun();
    }
}

// The list cell is edited and the store rewritten behind the window; the file holds "shown", so
// the export reads the list control and not the store.
TEST_F(ImportExportTest, ExportTakesTheListAsItIsNotTheStore) {
    writeStores({}, {{"stored"}});
    openMain();
    showPage(kPasswordPage);
    ui.setCell(w().超级列表框2.id(), 0, 0, "shown");
    writeDataEx(dataExHeader(), {{"changed behind"}});
    exportTo("C:\\out\\lib");
    EXPECT_EQ(file("C:\\out\\lib.txt"), "shown\t \t \t \t \t \t\r\n");
}

TEST_F(ImportExportTest, ExportAppendsTxtAndRemembersThePath) {
    writeStores({{"a"}});
    openMain();
    showPage(kCustomPage);
    dir.fs().put("C:\\out\\b.txt", "old contents");
    // The custom entry "a": its name, five empty fields and the untitled cell, each as space and
    // TAB.
    const std::string row = "a\t \t \t \t \t \t \t\r\n";

    exportTo("C:\\out\\a");
    EXPECT_EQ(file("C:\\out\\a.txt"), row);
    // No file is written at the bare answered path.
    EXPECT_EQ(file("C:\\out\\a"), std::nullopt);

    // Appended also when the name already ends in it.
    exportTo("C:\\out\\a.txt");
    // "a.txt" becomes "a.txt.txt": the extension is added without looking at the name.
    EXPECT_EQ(file("C:\\out\\a.txt.txt"), row);

    // An existing file is replaced without a question.
    exportTo("C:\\out\\b");
    // "b.txt" held other text before; its old contents are gone without any question being queued.
    EXPECT_EQ(file("C:\\out\\b.txt"), row);

    // The import dialog keeps a path of its own.
    importFrom(std::nullopt);
    exportTo(std::nullopt);
    exportTo("C:\\out\\c");
    EXPECT_EQ(file("C:\\out\\c.txt"), row);
}

TEST_F(ImportExportTest, CancelledExportWritesNothing) {
    writeStores({{"a"}});
    openMain();
    showPage(kCustomPage);
    // The set of paths before; a cancel must neither create a file nor add the .txt name.
    const auto before = dir.fs().paths();
    exportTo(std::nullopt);
    EXPECT_EQ(dir.fs().paths(), before);
}

TEST_F(ImportExportTest, AnExportThatCannotBeWrittenIsReported) {
    writeStores({{"a"}});
    openMain();
    showPage(kCustomPage);
    dir.fs().put("C:\\out\\a.txt", "locked");
    // A read-only file with the name the export will write, so the write fails.
    ASSERT_TRUE(dir.fs().setAttributes("C:\\out\\a.txt", platform::kAttrReadOnly));

    // The first export of this run, so the dialog carries no path; the warning names the full path
    // with .txt added.
    ui.expectFileDialog(request(true), std::string("C:\\out\\a"));
    ui.expectMessage(GB("导出失败：无法写入文件 ") + "C:\\out\\a.txt", GB("信息："), ui::MessageKind::Warning);
    ui.click(w().图形按钮2.id());
    expectScriptDone();
    // The failed export leaves the existing file as it was.
    EXPECT_EQ(file("C:\\out\\a.txt"), "locked");
}

// Rule of the cases: an empty text gives no pieces; a separator at the very end closes the last
// piece instead of opening an empty one, so "a\t" gives {"a"}, "\t" gives {""} and "a\t\t" gives
// {"a", ""}; a separator anywhere else splits, keeping empty pieces between.
TEST(SplitPieces, FollowsTheSplitRule) {
    struct Case {
        std::string text;
        std::string separator;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"", "\t", {}},
        {"a", "\t", {"a"}},
        {"a\tb", "\t", {"a", "b"}},
        {"a\t", "\t", {"a"}},
        {"\t", "\t", {""}},
        {"\t\t", "\t", {"", ""}},
        {"\ta", "\t", {"", "a"}},
        {"a\t\tb", "\t", {"a", "", "b"}},
        {"a\t\t", "\t", {"a", ""}},
        {"", "\r\n", {}},
        {"a\r\nb\r\n", "\r\n", {"a", "b"}},
        {"a\r\nb", "\r\n", {"a", "b"}},
        {"\r\n", "\r\n", {""}},
        {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},
        // Only the pair separates lines.
        {"a\nb\rc\n\r", "\r\n", {"a\nb\rc\n\r"}},
        {"a\r\r\nb", "\r\n", {"a\r", "b"}},
        {"a\n\r\nb\r", "\r\n", {"a\n", "b\r"}},
    };
    // The one-byte splitter reuses its vector: what a line before left in it
    // must not show.
    std::vector<std::string_view> reused = {"left", "from", "before"};
    // Every case goes through the splitter that returns its pieces; one-byte separators also
    // through the overload that fills a caller's vector.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const auto pieces = splitPieces(c.text, c.separator);
        // The pieces are converted to strings so a mismatch prints readably.
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces);
        // The two-byte separator has no overload taking one char, so only the TAB cases reach it.
        if (c.separator.size() != 1) continue;
        // reused still holds the pieces of the case before (or the three starting words), and must
        // come back holding exactly this case's pieces.
        splitPieces(c.text, c.separator[0], reused);
        EXPECT_EQ(std::vector<std::string>(reused.begin(), reused.end()), c.pieces);
    }
}

// Only LF ends a line and one CR right before it is dropped: "a\r\r\nb" keeps one CR in "a\r", a
// lone CR stays inside the line, and a final line ending adds no empty line, so "\n\r\n" gives two
// empty lines.
TEST(SplitLines, EndsALineAtLfAndDropsTheCrBeforeIt) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\r\nb", {"a\r", "b"}},
        {"a\rb\r", {"a\rb\r"}},
        {"\n\r\n", {"", ""}},
        {"a\n\nb", {"a", "", "b"}},
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const auto got = splitLines(text);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), lines);
    }
}

// Runs the round trip on both pages with both the button and the popup menu.
TEST_F(ImportExportTest, ExportThenImportAppendsCopiesOfTheEntries) {
    for (int page : {kCustomPage, kPasswordPage}) {
        for (Trigger trigger : {Trigger::Button, Trigger::Menu}) {
            SCOPED_TRACE(::testing::Message() << "page " << page << (trigger == Trigger::Menu ? " menu" : " button"));
            writeStores(kCustomEntries, kPasswordEntries);
            openMain();
            showPage(page);
            const Rows original = entriesOn(page);
            // The other page's store, which neither the export nor the import on this page may
            // touch.
            const auto otherStore = fileBytes(page == kCustomPage ? datafiles::kDataExFile : datafiles::kDataFile);

            exportTo("C:\\out\\lib", trigger);
            importFrom("C:\\out\\lib.txt", trigger);
            // The single space the file marks an empty cell with reads back empty.
            const Rows once = concat(original, original);
            EXPECT_EQ(entriesOn(page), once);
            // The list shows the same rows as the store and the count label the new total.
            EXPECT_EQ(rowsOf(listOn(page), columnsOn(page)), once);
            EXPECT_EQ(countLabelOn(page).text(), std::to_string(once.size()));
            EXPECT_EQ(fileBytes(page == kCustomPage ? datafiles::kDataExFile : datafiles::kDataFile), otherStore);

            // Nothing is compared or merged: a second import appends again.
            importFrom("C:\\out\\lib.txt", trigger);
            EXPECT_EQ(entriesOn(page), concat(once, original));
            // Three copies by now: with three custom rows the label reads 9, with two password
            // rows 6.
            EXPECT_EQ(countLabelOn(page).text(), std::to_string(original.size() * 3));
            nextRun();
        }
    }
}

// A browser's export, then the library's own file into an empty library:
// every entry comes back field for field.
TEST_F(ImportExportTest, ABrowsersExportReadsBackFieldForFieldThroughTheLibrarysOwnFile) {
    // Repeats a string n times, to build fields of an exact byte length.
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Entry {
        const char* what;
        std::string csv;  // a Chrome record, UTF-8
        Row entry;        // the entry it makes
    };
    // Each record tries one rule: a quoted note with a line break and a comma, TABs in a password,
    // empty fields, characters beyond GBK, and fields of exactly 100 bytes.
    const Entry entries[] = {
        {"a note with a line break", "multi,https://a.example,u1,p1,\"第一行\n第二行, 带逗号\"",
         {"multi", "https://a.example", "u1", "p1", GB("第一行 第二行, 带逗号")}},
        {"a password with TABs", "tabs,,u2,pw\twith\t\ttabs,", {"tabs", "", "u2", "pw with tabs", ""}},
        {"empty fields", "empty,,,,", {"empty", "", "", "", ""}},
        {"Chinese and characters outside GBK", "中文✓,https://例子.cn,用户🔑,密码😀,ä ö",
         {GB("中文✓"), GB("https://例子.cn"), GB("用户🔑"), GB("密码😀"), GB("ä ö")}},
        // Two bytes a Chinese character, four one outside GBK; the note's
        // line break becomes a space before the field is counted.
        {"fields of exactly 100 bytes",
         std::string(100, 'n') + "," + times("中", 50) + "," + times("🔑", 25) + "," + std::string(100, 'p') + ",\"" +
             std::string(49, 'x') + "\r\n" + std::string(50, 'x') + "\"",
         {std::string(100, 'n'), text::gbFromUtf8(times("中", 50)), text::gbFromUtf8(times("🔑", 25)),
          std::string(100, 'p'), std::string(49, 'x') + " " + std::string(50, 'x')}},
    };
    // The header names the five columns the import maps to name, address, user, password and note.
    std::string csv = "name,url,username,password,note\n";
    Rows wanted;
    for (const Entry& e : entries) {
        csv += e.csv + "\n";
        wanted.push_back(e.entry);
    }
    // Guards the arithmetic of the last record: 100 ASCII bytes, 50 × 2, 25 × 4, and 49 + 1 + 50
    // after the line break becomes a space; the ASSERT stops the test if any field is not 100
    // bytes.
    for (const std::string& field : wanted.back()) ASSERT_EQ(field.size(), 100u);
    for (int page : {kCustomPage, kPasswordPage}) {
        SCOPED_TRACE(::testing::Message() << "page " << page);
        Rows rows = wanted;
        // The custom library has a sixth field the import leaves empty.
        if (page == kCustomPage)
            for (Row& row : rows) row.push_back("");
        // Empty stores, so the imported rows are the whole library.
        writeStores();
        openMain();
        showPage(page);
        dir.fs().put("C:\\in\\browser.csv", csv);
        // Three fields were changed: the first note's line break, the TABs of the second password
        // (the run of two becomes one space) and the last note's CR LF; the report counts three.
        importFrom("C:\\in\\browser.csv", Trigger::Button, "",
                   "已从 Chrome 导出的 CSV 文件导入 5 个项目。其中 3 个字段中的制表符或换行已替换为空格。");
        EXPECT_EQ(entriesOn(page), rows);
        exportTo("C:\\out\\lib");
        // The file splits into exactly its rows and cells.
        const std::optional<std::string> written = file("C:\\out\\lib.txt");
        ASSERT_TRUE(written);
        // The file is split with the same rule the import uses; one line per entry proves no field
        // holds CR LF.
        const auto lines = splitPieces(*written, "\r\n");
        ASSERT_EQ(lines.size(), rows.size());
        // Each line splits into the fields plus the untitled cell, 6 or 7 pieces, which proves no
        // field holds a TAB.
        for (std::string_view line : lines) EXPECT_EQ(splitPieces(line, "\t").size(), rows.front().size() + 1);

        nextRun();
        writeStores();
        openMain();
        showPage(page);
        // The library's own file, taken whole: nothing to say.
        importFrom("C:\\out\\lib.txt");
        // Fields of exactly 100 bytes come back whole: the cut applies only beyond 100 bytes.
        EXPECT_EQ(entriesOn(page), rows);
        EXPECT_EQ(rowsOf(listOn(page), columnsOn(page)), rows);
        nextRun();
    }
}

// Each case appends to the stored rows; said is the one report message expected, empty when the
// import reports nothing.
TEST_F(ImportExportTest, ImportAppendsOneEntryPerLine) {
    struct Case {
        const char* name;
        int page;
        std::string bytes;
        Rows appended;
        // Said when a field was cut or a line filled; else nothing.
        const char* said = "";
    };
    // In "a lone CR" the line is "a\rb\tc\r\r" once its final CR is dropped: "a\rb" becomes "a b"
    // and "c\r\r" becomes "c ", two fields replaced, and two of five fields make the line short.
    const Case cases[] = {
        {"exported rows", kPasswordPage, "a\tb\tc\td\te\t \t\r\nf\tg\th\ti\tj\t \t\r\n",
         {{"a", "b", "c", "d", "e"}, {"f", "g", "h", "i", "j"}}},
        {"custom row with its untitled cell", kCustomPage, "1\t2\t3\t4\t5\t6\t7\t\r\n", {{"1", "2", "3", "4", "5", "6"}}},
        {"last line without CR LF", kPasswordPage, "a\tb\tc\td\te\r\nf\tg\th\ti\tj",
         {{"a", "b", "c", "d", "e"}, {"f", "g", "h", "i", "j"}}},
        // Files from editors that end lines in LF alone.
        {"LF line ends", kPasswordPage, "a\tb\tc\td\te\nf\tg\th\ti\tj\n",
         {{"a", "b", "c", "d", "e"}, {"f", "g", "h", "i", "j"}}},
        {"LF and CR LF mixed", kPasswordPage, "a\tb\tc\td\te\r\nf\tg\th\ti\tj\nk\tl\tm\tn\to",
         {{"a", "b", "c", "d", "e"}, {"f", "g", "h", "i", "j"}, {"k", "l", "m", "n", "o"}}},
        // A field holds one line: a lone CR becomes a space.
        {"a lone CR", kPasswordPage, "a\rb\tc\r\r\r\n", {{"a b", "c ", "", "", ""}},
         "已导入 1 个项目。其中 2 个字段中的制表符或换行已替换为空格。1 行的字段不足，缺少的字段留空。"},
        {"a single space is an empty cell", kPasswordPage, " \t  \t c\t \t \t \t\r\n",
         {{"", "  ", " c", "", ""}}},
        {"a TAB inside a cell shifts the rest", kPasswordPage, "x\ty\tb\tc\td\te\t \t\r\n",
         {{"x", "y", "b", "c", "d"}}},
        {"the text ends at a zero byte", kPasswordPage, std::string("a\tb\tc\td\te\r\n\0f\tg\th\ti\tj\r\n", 24),
         {{"a", "b", "c", "d", "e"}}},
        {"a zero byte inside a line", kPasswordPage, std::string("a\tb\0c\td\te\r\n", 12), {{"a", "b", "", "", ""}},
         "已导入 1 个项目。1 行的字段不足，缺少的字段留空。"},
        // Lines the export never writes.
        {"empty lines add nothing", kPasswordPage, "\r\na\tb\tc\td\te\r\n\r\n\r\nf\tg\th\ti\tj\r\n\r\n",
         {{"a", "b", "c", "d", "e"}, {"f", "g", "h", "i", "j"}}},
        {"short lines leave the rest empty", kCustomPage, "a\tb\r\nc\r\n\t\t\t\t\t\t\r\n",
         {{"a", "b", "", "", "", ""}, {"c", "", "", "", "", ""}, {"", "", "", "", "", ""}},
         "已导入 3 个项目。2 行的字段不足，缺少的字段留空。"},
        {"long pieces are cut", kPasswordPage, std::string(120, 'x') + "\tb\tc\td\te\r\n",
         {{std::string(100, 'x'), "b", "c", "d", "e"}},
         "已导入 1 个项目。其中 1 个字段超过 100 字节，超出部分未保留。"},
        {"empty file", kCustomPage, "", {}},
        {"only line ends", kCustomPage, "\r\n\r\n", {}},
    };
    // Each case starts from the fixture's stores and compares the store and the list against the
    // rows before plus the appended ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStores(kCustomEntries, kPasswordEntries);
        openMain();
        showPage(c.page);
        dir.fs().put("C:\\in\\lib.txt", c.bytes);
        const Rows before = entriesOn(c.page);

        importFrom("C:\\in\\lib.txt", Trigger::Button, "", c.said);
        EXPECT_EQ(entriesOn(c.page), concat(before, c.appended));
        EXPECT_EQ(rowsOf(listOn(c.page), columnsOn(c.page)), concat(before, c.appended));
        nextRun();
    }
    // Field 名7 of the custom store is not written by an import.
    writeStores();
    openMain();
    showPage(kCustomPage);
    // Eight pieces: six fill the custom fields, "7" and "8" are dropped.
    dir.fs().put("C:\\in\\lib.txt", "1\t2\t3\t4\t5\t6\t7\t8\r\n");
    importFrom("C:\\in\\lib.txt");
    // The stored record has seven fields; the seventh stays empty even though the line had a piece
    // for it.
    EXPECT_EQ(dataRecords().at(1), (Row{"1", "2", "3", "4", "5", "6", ""}));
}

// The same line in several encodings must yield the same entry.
TEST_F(ImportExportTest, ImportReadsUtf8Utf16AndGbkFiles) {
    const std::string line = "Pässwörd€🔑\t中文\t✓\tb\tc\r\n";
    // UTF-16 LE: the FF FE byte order mark, then each code unit low byte first.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : text::utf16FromUtf8(line)) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    const Row wanted = {text::gbFromUtf8("Pässwörd€🔑"), GB("中文"), GB("✓"), "b", "c"};
    struct Case {
        const char* name;
        std::string bytes;
        Rows appended;
    };
    // Bytes that are valid UTF-8 but sit in the export's shape, a final single-space cell, are
    // taken as they are, as the program's own file would be; a leading UTF-8 mark counts only when
    // what follows it converts, and otherwise stays in the first field.
    const Case cases[] = {
        {"UTF-8 with its byte order mark", "\xEF\xBB\xBF" + line, {wanted}},
        {"UTF-8 without it", line, {wanted}},
        {"UTF-8 with LF line ends", "中文\ta\tb\tc\td\n✓\te\tf\tg\th\n",
         {{GB("中文"), "a", "b", "c", "d"}, {GB("✓"), "e", "f", "g", "h"}}},
        {"UTF-16 LE with its byte order mark", utf16, {wanted}},
        {"GBK, as the export of before wrote it", GB("中文") + "\t" + GB("名称") + "\tx\ty\tz\t \t\r\n",
         {{GB("中文"), GB("名称"), "x", "y", "z"}}},
        {"GBK that reads as UTF-8 too, in the export's shape", "\xC4\xA3\xD6\xBF\tb\tc\td\te\t \t\r\n",
         {{GB("模挚"), "b", "c", "d", "e"}}},
        {"UTF-8 in the export's shape, with its mark", "\xEF\xBB\xBF支付宝\ta\tb\tc\td\t \t\r\n",
         {{GB("支付宝"), "a", "b", "c", "d"}}},
        {"ASCII only", "a\tb\tc\td\te\r\n", {{"a", "b", "c", "d", "e"}}},
        {"bytes that are no UTF-8 read as they are", "\xC3\xDC\xC2\xEB\xE9\tb\tc\td\te\r\n",
         {{"\xC3\xDC\xC2\xEB\xE9", "b", "c", "d", "e"}}},
        {"the export of bytes that are UTF-8 but no GBK", "\xEF\x81\x82\tb\tc\td\te\t \t\r\n",
         {{"\xEF\x81\x82", "b", "c", "d", "e"}}},
        {"the export of a text that begins with the bytes of a UTF-8 mark", "\xEF\xBB\xBF\x81\tb\tc\td\te\t \t\r\n",
         {{"\xEF\xBB\xBF\x81", "b", "c", "d", "e"}}},
    };
    // Each case imports into the password page and expects one or two rows after the two stored
    // ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStores(kCustomEntries, kPasswordEntries);
        openMain();
        showPage(kPasswordPage);
        dir.fs().put("C:\\in\\lib.txt", c.bytes);
        importFrom("C:\\in\\lib.txt");
        EXPECT_EQ(passwordEntries(), concat(kPasswordEntries, c.appended));
        nextRun();
    }
}

// Characters outside GBK and Chinese text go through a file and back unchanged.
TEST_F(ImportExportTest, EveryCharacterSurvivesExportAndImport) {
    const Row entry = {text::gbFromUtf8("Pässwörd€🔑"), text::gbFromUtf8("✓ ok 😀"), GB("中文"),
                       text::gbFromUtf8("ä ö ü"), text::gbFromUtf8("€")};
    writeStores({}, {entry});
    openMain();
    showPage(kPasswordPage);
    exportTo("C:\\out\\lib");
    // The program's own bytes, as a GBK file was: no byte order mark.
    const std::optional<std::string> written = file("C:\\out\\lib.txt");
    ASSERT_TRUE(written);
    // The file holds the entry's own bytes with no byte order mark and the export's trailing space
    // cell.
    EXPECT_EQ(*written, entry[0] + "\t" + entry[1] + "\t" + entry[2] + "\t" + entry[3] + "\t" + entry[4] + "\t \t\r\n");
    importFrom("C:\\out\\lib.txt");
    // The reimported copy equals the original byte for byte.
    EXPECT_EQ(passwordEntries(), (Rows{entry, entry}));
}

// A cancel, a missing file and an empty file all end in the list being refilled from the store.
TEST_F(ImportExportTest, ImportWithNothingToReadStillReloadsTheList) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt},
        {"missing file", std::string("C:\\in\\missing.txt")},
        {"empty file", std::string("C:\\in\\empty.txt")},
    };
    // Created once; the file system outlives each restart.
    dir.fs().put("C:\\in\\empty.txt", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStores({}, kPasswordEntries);
        openMain();
        showPage(kPasswordPage);
        // A selected row, which the refill must clear.
        ui.clickRow(w().超级列表框2.id(), 0);
        ASSERT_EQ(w().超级列表框2.selectedRows(), std::vector<int>{0});
        // Another entry reached the store behind the window's back.
        const Rows stored = concat(kPasswordEntries, {{"new", "", "", "", ""}});
        // The store gets a third row the window has not shown; seeing it in the list proves the
        // list was reloaded.
        writeDataEx(dataExHeader(), stored);

        importFrom(c.answer);
        EXPECT_EQ(rowsOf(w().超级列表框2, 5), stored);
        EXPECT_EQ(w().超级列表框2.selectedRows(), std::vector<int>{});
        // The count label follows the reloaded list: three rows.
        EXPECT_EQ(w().透明标签4.text(), "3");
        EXPECT_EQ(passwordEntries(), stored);
        nextRun();
    }
}

// The export and import buttons stay silent on the memo and settings pages.
TEST_F(ImportExportTest, MemoAndSettingsPagesNeitherExportNorImport) {
    writeStores(kCustomEntries, kPasswordEntries);
    openMain();
    showPage(kPasswordPage);
    // An unsaved edit in the list and a store rewritten behind it: a reload would show one row and
    // lose the edit.
    ui.setCell(w().超级列表框2.id(), 0, 0, "unsaved");
    writeDataEx(dataExHeader(), {{"changed behind"}});
    const auto files = dir.fs().paths();
    for (int page : {kMemoPage, kSettingsPage}) {
        SCOPED_TRACE(page);
        showPage(page);
        ui.click(w().图形按钮2.id());
        ui.click(w().图形按钮3.id());
        expectScriptDone();  // no dialog opened
        // No file was created, the edit is intact and the list still has its two rows, so nothing
        // was saved or reloaded.
        EXPECT_EQ(dir.fs().paths(), files);
        EXPECT_EQ(w().超级列表框2.cell(0, 0), "unsaved");
        EXPECT_EQ(w().超级列表框2.rowCount(), 2);
    }
}

// A read-only password store makes the import fail; the warning is the only message and no report
// follows.
TEST_F(ImportExportTest, AnImportThatCannotBeStoredAddsNothing) {
    writeStores({}, kPasswordEntries);
    openMain();
    showPage(kPasswordPage);
    dir.fs().put("C:\\in\\lib.txt", "a\tb\tc\td\te\r\nf\tg\th\ti\tj\r\n");
    const auto before = fileBytes(datafiles::kDataExFile);
    ASSERT_TRUE(dir.fs().setAttributes(path(datafiles::kDataExFile), platform::kAttrReadOnly));

    importFrom("C:\\in\\lib.txt", Trigger::Button, text::gbFromUtf8(kDataExNotSaved));
    // The store is unchanged and the list still shows only the two stored rows with their count.
    EXPECT_EQ(fileBytes(datafiles::kDataExFile), before);
    EXPECT_EQ(rowsOf(w().超级列表框2, 5), kPasswordEntries);
    EXPECT_EQ(w().透明标签4.text(), "2");
}

TEST_F(ImportExportTest, AStoreThatWillNotOpenIsReportedOnce) {
    writeStores({}, kPasswordEntries);
    openMain();
    showPage(kPasswordPage);
    dir.fs().put("C:\\in\\lib.txt", "a\tb\tc\td\te\r\n");
    ui.clickRow(w().超级列表框2.id(), 1);
    const auto before = fileBytes(datafiles::kDataExFile);
    {
        // Holds the store's lock file for the duration of the import; the braces end otherProcess
        // right after it.
        auto otherProcess = dir.fs().tryLock(path(datafiles::kDataExFile) + ".lock");
        // Only one warning is queued for the failed open.
        importFrom("C:\\in\\lib.txt", Trigger::Button, text::gbFromUtf8(kDataExNotOpened));
    }
    EXPECT_EQ(fileBytes(datafiles::kDataExFile), before);
    // The list could not be refilled and stays as it was.
    EXPECT_EQ(rowsOf(w().超级列表框2, 5), kPasswordEntries);
    // The selection on row 1 survives because the list was never refilled.
    EXPECT_EQ(w().超级列表框2.selectedRows(), std::vector<int>{1});
}

// Exports of browsers and password managers come in by their columns, in
// whatever encoding they were written; the library's own text file as before.
TEST_F(ImportExportTest, ExportsOfBrowsersAndPasswordManagersImportByTheirColumns) {
    // A name missing in a record is taken from the host of its address; a doubled quote inside
    // quotes becomes one quote, and a comma inside quotes stays in the field.
    const std::string chrome = "name,url,username,password,note\r\n"
                               "微信,https://wx.qq.com/login,bob,\"p,w\"\"1\",\"two\r\nlines\"\n"
                               ",https://mail.example.com/inbox,al,pw2,\r\n";
    // A field holds one line: the note's line break becomes a space.
    const Rows chromeRows = {{GB("微信"), "https://wx.qq.com/login", "bob", "p,w\"1", "two lines"},
                             {"mail.example.com", "https://mail.example.com/inbox", "al", "pw2", ""}};
    // A file in UTF-16 LE with its mark, whose header has no name column: the name comes from the
    // address's host.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t u : text::utf16FromUtf8("url,username,password,httpRealm,formActionOrigin,guid,timeCreated,"
                                               "timeLastUsed,timePasswordChanged\r\nhttps://邮箱.cn,张三,密码1,,,{1},1,2,3\r\n")) {
        utf16 += static_cast<char>(u & 0xFF);
        utf16 += static_cast<char>(u >> 8);
    }
    struct Case {
        const char* name;
        int page;
        std::string file, bytes;
        Rows appended;
        const char* said;
    };
    // The fourth case has a record of another type, which is left out and counted in its own
    // sentence; the fifth is a quoted GB18030 file named .txt whose columns come in a different
    // order; the sixth has no note column, so the note is empty, and its 120-byte password is cut
    // to 100.
    const Case cases[] = {
        {"Chrome, UTF-8 without its mark", kPasswordPage, "C:\\in\\chrome.csv", chrome, chromeRows,
         "已从 Chrome 导出的 CSV 文件导入 2 个项目。其中 1 个字段中的制表符或换行已替换为空格。"},
        {"Chrome into the custom library", kCustomPage, "C:\\in\\chrome.csv", "\xEF\xBB\xBF" + chrome,
         {{GB("微信"), "https://wx.qq.com/login", "bob", "p,w\"1", "two lines", ""},
          {"mail.example.com", "https://mail.example.com/inbox", "al", "pw2", "", ""}},
         "已从 Chrome 导出的 CSV 文件导入 2 个项目。其中 1 个字段中的制表符或换行已替换为空格。"},
        {"Firefox, UTF-16", kPasswordPage, "C:\\in\\logins.csv", utf16,
         {{GB("邮箱.cn"), GB("https://邮箱.cn"), GB("张三"), GB("密码1"), ""}}, "已从 Firefox 导出的 CSV 文件导入 1 个项目。"},
        {"Bitwarden with a card", kPasswordPage, "C:\\in\\bw.csv",
         "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\n"
         ",,login,Mail,n1,,0,https://m.example,u1,p1,\n"
         ",,card,Visa,,,0,,,,\n",
         {{"Mail", "https://m.example", "u1", "p1", "n1"}},
         "已从 Bitwarden 导出的 CSV 文件导入 1 个项目。另有 1 个不是登录信息的项目（如卡片、笔记）未导入。"},
        {"KeePass 2 in GB18030, named .txt", kPasswordPage, "C:\\in\\kp.txt",
         GB("\"Account\",\"Login Name\",\"Password\",\"Web Site\",\"Comments\"\r\n\"银行\",\"李四\",\"x\",\"https://b.cn\",\"卡\"\r\n"),
         {{GB("银行"), "https://b.cn", GB("李四"), "x", GB("卡")}}, "已从 KeePass 2 导出的 CSV 文件导入 1 个项目。"},
        {"a password longer than its field", kPasswordPage, "C:\\in\\long.csv",
         "name,url,username,password\n" "a,,u," + std::string(120, 'p') + "\n",
         {{"a", "", "u", std::string(100, 'p'), ""}},
         "已从 Chrome 导出的 CSV 文件导入 1 个项目。其中 1 个字段超过 100 字节，超出部分未保留。"},
    };
    // Each case imports into the shown page and compares the store and the list with the rows
    // before plus the appended ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStores(kCustomEntries, kPasswordEntries);
        openMain();
        showPage(c.page);
        dir.fs().put(c.file, c.bytes);
        const Rows before = entriesOn(c.page);
        importFrom(c.file, Trigger::Button, "", c.said);
        EXPECT_EQ(entriesOn(c.page), concat(before, c.appended));
        EXPECT_EQ(rowsOf(listOn(c.page), columnsOn(c.page)), concat(before, c.appended));
        nextRun();
    }
}

// With a .CSV name, written in capitals, a comma file of unknown columns, a TAB file and an empty
// file are all refused with one warning naming the path; an empty .txt imports nothing without a
// word.
TEST_F(ImportExportTest, ACommaSeparatedFileOfAnUnknownKindIsRefusedWhole) {
    for (const std::string& bytes : {std::string("a,b,c\r\n1,2,3\r\n"), std::string("a\tb\tc\td\te\r\n"), std::string()}) {
        writeStores(kCustomEntries, kPasswordEntries);
        openMain();
        showPage(kPasswordPage);
        dir.fs().put("C:\\in\\other.CSV", bytes);
        const auto store = fileBytes(datafiles::kDataExFile);
        importFrom("C:\\in\\other.CSV", Trigger::Button, GB("无法识别此 CSV 文件的格式：") + "C:\\in\\other.CSV");
        // A refused file leaves the store and the list as they were.
        EXPECT_EQ(fileBytes(datafiles::kDataExFile), store);
        EXPECT_EQ(rowsOf(listOn(kPasswordPage), 5), kPasswordEntries);
        nextRun();
    }
}

// Files of a few megabytes: 30000 lines of seven 20-byte pieces come to 4,440,000 bytes, one line
// of seven 600000-byte pieces to 4,200,000.
TEST_F(ImportExportTest, ImportsAFileOfSeveralMegabytes) {
    struct Case {
        const char* name;
        int lines;
        int pieceBytes;
    };
    // Many short lines, and one line of huge pieces.
    const Case cases[] = {{"many lines", 30000, 20}, {"one long line", 1, 600000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStores({{"first"}});
        openMain();
        showPage(kCustomPage);
        std::string bytes;
        for (int i = 0; i < c.lines; ++i) {
            std::string id = std::to_string(i);
            // Each line's first piece starts with its number, padded with 'n' to the piece length,
            // so the last row can be identified.
            bytes += id + std::string(static_cast<std::size_t>(c.pieceBytes) - id.size(), 'n');
            // Pieces 1 to 6 are filled with 'b' to 'g'; the seventh piece goes to no field.
            for (int k = 1; k < 7; ++k) bytes += "\t" + std::string(static_cast<std::size_t>(c.pieceBytes), 'a' + k);
            bytes += "\r\n";
        }
        ASSERT_GT(bytes.size(), 3'000'000u);
        dir.fs().put("C:\\in\\big.txt", bytes);

        // Only the huge pieces are cut: six fields on the one line, the seventh piece being
        // dropped without a count.
        const std::string said = c.pieceBytes > 100 ? "已导入 " + std::to_string(c.lines) + " 个项目。其中 " +
                                                          std::to_string(c.lines * 6) + " 个字段超过 100 字节，超出部分未保留。"
                                                    : "";
        importFrom("C:\\in\\big.txt", Trigger::Button, "", said.c_str());
        const ui::ListView& list = w().超级列表框1;
        // The stored "first" row stays at row 0, hence one row more than the file has lines.
        ASSERT_EQ(list.rowCount(), c.lines + 1);
        EXPECT_EQ(w().透明标签18.text(), std::to_string(c.lines + 1));
        const std::size_t kept = std::min(c.pieceBytes, 100);
        const std::string lastId = std::to_string(c.lines - 1);
        // For 20-byte pieces the last first cell is "29999" and 15 'n'; for the long line, the
        // first 100 bytes of "0" and 599999 'n'.
        EXPECT_EQ(list.cell(c.lines, 0), (lastId + std::string(kept, 'n')).substr(0, kept));
        // Column 5 holds the piece filled with 'f', cut to at most 100 bytes.
        EXPECT_EQ(list.cell(c.lines, 5), std::string(kept, 'f'));
        EXPECT_EQ(list.cell(0, 0), "first");
        nextRun();
    }
}

}  // namespace
}  // namespace vorda::libraries
