// What a box shows is what its field keeps: typing and pasting stop at the
// field's length in the program's text, at a character boundary, and a tip
// says so.
#include <gtest/gtest.h>

#include <string>

#include "libraries/library.h"
#include "shared/field_limits.h"
#include "signin/login_window.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"
#include "ui/text_limit.h"

namespace vorda::ui {
namespace {

using testing::Rows;
using testing::u8;

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Each case gives the box's text before the input, the text and caret the input would leave, and
// what fitText keeps under a 100-byte limit. For "two-byte at 99", 99 letters plus a two-byte
// character make 101 bytes, and keeping the character's first byte would split it, so only the 99
// letters stay and the caret stands at 99.
TEST(FitTextTest, CutsWhatWasPutInAtACharacterBoundary) {
    const std::string han = GB("汉");     // two bytes
    const std::string face = GB("😀");   // four bytes
    ASSERT_EQ(han.size(), 2u);
    ASSERT_EQ(face.size(), 4u);
    struct Case {
        const char* what;
        std::string before, after;
        // A byte offset into after, just past what was put in.
        std::size_t caretAfter;  // where the caret stands once it was put in
        std::string kept;
        // Where the caret stands once the text is cut, also in bytes.
        std::size_t caret;
        // True when anything had to be dropped, which is when the tip is shown.
        bool cut;
    };
    // For "paste into the middle", before "ab" becomes "a" plus 60 two-byte characters plus "b",
    // 122 bytes with the caret at 121. The "a" and "b" take 2 bytes, which leaves 98 bytes, so 49
    // characters are kept and the caret ends at 1 + 98 = 99.
    const Case cases[] = {
        {"ASCII within", "", std::string(100, 'a'), 100, std::string(100, 'a'), 100, false},
        {"ASCII over", "", std::string(123, 'a'), 123, std::string(100, 'a'), 100, true},
        {"two-byte over", "", times(han, 75), 150, times(han, 50), 100, true},
        {"two-byte at 99", "", std::string(99, 'a') + han, 101, std::string(99, 'a'), 99, true},
        {"four-byte at 97", "", std::string(97, 'a') + face, 101, std::string(97, 'a'), 97, true},
        {"four-byte fits", "", std::string(96, 'a') + face, 100, std::string(96, 'a') + face, 100, false},
        {"paste after text", "abc", "abc" + std::string(120, 'x'), 123, "abc" + std::string(97, 'x'), 100, true},
        {"paste into the middle", "ab", "a" + times(han, 60) + "b", 121, "a" + times(han, 49) + "b", 99, true},
        {"a box full already", std::string(100, 'a'), std::string(100, 'a') + han, 102, std::string(100, 'a'), 100, true},
        {"the same character again", times(han, 50), times(han, 51), 102, times(han, 50), 100, true},
        // All selected and pasted over: the old text's tail is no part of it.
        {"pasted over everything", "E28." + std::string(95, 'L'), "E30." + han + std::string(120, 'L'), 126,
         "E30." + han + std::string(94, 'L'), 100, true},
        {"set longer elsewhere", std::string(150, 'a'), std::string(151, 'a'), 151, std::string(100, 'a'), 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 100 is the limit in bytes of the program's text, not in characters.
        const FittedText f = fitText(c.before, c.after, c.caretAfter, 100);
        EXPECT_EQ(u8(f.text), u8(c.kept));
        EXPECT_EQ(f.caret, c.caret);
        EXPECT_EQ(f.cut, c.cut);
    }
}

class FieldLimitTest : public testing::MainWindowTest {};

TEST_F(FieldLimitTest, APasteIntoALibraryBoxKeepsWhatTheFieldKeepsAndSaysSo) {
    // The tip names the byte limit and about half as many Han characters, since each takes two
    // bytes.
    const std::string tip = GB("最多保存 100 字节（约 50 个汉字），超出部分未保留。");
    ASSERT_EQ(shared::fieldLimitTip(100), tip);
    writeStores();
    openMain();
    for (const auto* lib : {&libraries::customLibrary(), &libraries::passwordLibrary()}) {
        showPage(*lib);
        const std::vector<const Edit*> boxes = editsOf(*lib);
        for (const Edit* box : boxes) {
            // The typed "n" takes one byte, so only 99 of the 120 pasted bytes stay.
            ui.typeText(box->id(), "n");
            ui.pasteText(box->id(), std::string(120, 'p'));
            EXPECT_EQ(box->text(), "n" + std::string(99, 'p'));
            EXPECT_EQ(ui.shownTip(box->id()), tip);
        }
        ui.expectMessage(GB("确认添加新项目吗？"), GB("询问"), MessageKind::Question);
        ui.click((w().*lib->addButton).id());
        // Every box of the library got the same text, so the stored entry has that text in each of
        // its dataFields fields.
        const testing::Row kept(static_cast<std::size_t>(lib->dataFields), "n" + std::string(99, 'p'));
        EXPECT_EQ(storedEntries(*lib), Rows{kept});
        EXPECT_EQ(rowsOf(listOf(*lib), lib->dataFields), Rows{kept});
    }
}

TEST_F(FieldLimitTest, TitlesAndTheUserNameAreLimitedButPasswordsAreNot) {
    writeStores();
    openMain();
    ui.click(w().图形按钮1.id());
    // 60 two-byte characters make 120 bytes, so 50 of them, 100 bytes, are kept.
    ui.typeText(w().编辑框9.id(), times(GB("题"), 60));
    EXPECT_EQ(w().编辑框9.text(), times(GB("题"), 50));
    ui.typeText(w().编辑框16.id(), std::string(300, 'k'));
    EXPECT_EQ(w().编辑框16.text().size(), 300u) << "a password is kept as a verifier, whatever its length";
    restartProgram();

    program.start();
    const signin::LoginWindow l = signin::bindLoginWindow(ui, ui.findWindow(GB("Vorda登陆")));
    ui.typeText(l.编辑框1.id(), std::string(120, 'u'));
    // The user name box stops at 97 bytes, three fewer than a library field, and its tip names
    // that number.
    EXPECT_EQ(l.编辑框1.text(), std::string(97, 'u')) << "room for the automatic sign-in marker";
    EXPECT_EQ(ui.shownTip(l.编辑框1.id()), shared::fieldLimitTip(97));
    ui.typeText(l.编辑框2.id(), std::string(300, 'k'));
    EXPECT_EQ(l.编辑框2.text().size(), 300u);
}

}  // namespace
}  // namespace vorda::ui
