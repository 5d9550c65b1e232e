// What MainWindow must not write: entries into a store it cannot read (sealed
// by another running instance since the window opened, while the window holds
// no data key), and an imported line into the header record of a store that
// has none. Each such write is refused with a message and changes no byte.
#include <gtest/gtest.h>

#include <string>

#include "libraries/library.h"
#include "platform/filesystem.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "support/main_window_fixture.h"
#include "text/gb18030.h"

namespace vorda::libraries {
namespace {

std::string sealedElsewhere(const std::string& file) {
    return GB("数据文件 ") + file +
           GB(" 已被另一个运行中的 Vorda 加密，这个窗口无法读写其中的条目，本次操作没有执行。请注销后重新登录。");
}
std::string cannotSave(const std::string& file) { return GB("无法写入数据文件 ") + file + GB("，本次更改没有保存。"); }

class WriteRefusalTest : public testing::MainWindowTest {
public:
    // Each user action in two halves: what it asks on the way (expected), then
    // the click that starts it.
    void expectImportDialog(const LibraryDescriptor& lib) {
        dir.fs().put(path("in.txt"), "imported\tline\tpw\r\n");
        showPage(lib);
        ui.expectFileDialog({false, datafiles::runDirectory(), GB("文本文档（*.txt）|*.txt|CSV 文件（*.csv）|*.csv"), ""}, path("in.txt"));
    }
    void clickImport() { ui.click(w().图形按钮3.id()); }
    void expectAddQuestion(const LibraryDescriptor& lib) {
        showPage(lib);
        ui.typeText(editsOf(lib)[0]->id(), "new entry");
        ui.expectMessage(GB("确认添加新项目吗？"), GB("询问"), ui::MessageKind::Question, ui::Answer::Ok);
    }
    void clickAdd(const LibraryDescriptor& lib) { ui.click((w().*lib.addButton).id()); }
    void showSettings() { ui.click(w().图形按钮1.id()); }
    void clickSaveTitles() { ui.click(w().超级按钮11.id()); }
    void clickToggleHome() { ui.click(w().超级按钮21.id()); }

protected:
    std::string bytesOf(const std::string& file) { return fileBytes(file).value_or("<missing>"); }
};

struct Action {
    const char* name;
    const char* file;  // the store it would write
    void (*before)(WriteRefusalTest&);
    void (*click)(WriteRefusalTest&);
};

const Action kActions[] = {
    {"ImportCustom", datafiles::kDataFile, [](WriteRefusalTest& t) { t.expectImportDialog(customLibrary()); },
     [](WriteRefusalTest& t) { t.clickImport(); }},
    {"ImportPassword", datafiles::kDataExFile, [](WriteRefusalTest& t) { t.expectImportDialog(passwordLibrary()); },
     [](WriteRefusalTest& t) { t.clickImport(); }},
    {"AddCustom", datafiles::kDataFile, [](WriteRefusalTest& t) { t.expectAddQuestion(customLibrary()); },
     [](WriteRefusalTest& t) { t.clickAdd(customLibrary()); }},
    {"AddPassword", datafiles::kDataExFile, [](WriteRefusalTest& t) { t.expectAddQuestion(passwordLibrary()); },
     [](WriteRefusalTest& t) { t.clickAdd(passwordLibrary()); }},
    {"SaveColumnTitles", datafiles::kDataFile, [](WriteRefusalTest& t) { t.showSettings(); },
     [](WriteRefusalTest& t) { t.clickSaveTitles(); }},
    {"ToggleHomeLibrary", datafiles::kDataExFile, [](WriteRefusalTest& t) { t.showSettings(); },
     [](WriteRefusalTest& t) { t.clickToggleHome(); }},
};

class SealedSinceOpenedTest : public WriteRefusalTest, public ::testing::WithParamInterface<Action> {};

TEST_P(SealedSinceOpenedTest, IsRefusedAndChangesNoByte) {
    // A window opened on files of the older layout holds no key.
    sealStores = false;
    writeStores({{"c1", "x"}}, {{"p1", "y"}});
    dataKey = storage::DataKey();
    openMain();
    // Another running program signs in and seals both files meanwhile.
    for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile}) {
        auto store = storage::RecordStore::open(path(file), datafiles::accessPassword());
        ASSERT_TRUE(store && store->sealEntries(testing::testDataKey()) && store->close()) << file;
    }
    const std::string data = bytesOf(datafiles::kDataFile), dataEx = bytesOf(datafiles::kDataExFile);

    const Action& action = GetParam();
    action.before(*this);
    ui.expectMessage(sealedElsewhere(action.file), GB("错误"), ui::MessageKind::Warning);
    action.click(*this);
    expectScriptDone();
    EXPECT_EQ(bytesOf(datafiles::kDataFile), data) << "data.edb changed";
    EXPECT_EQ(bytesOf(datafiles::kDataExFile), dataEx) << "dataex.edb changed";
}

INSTANTIATE_TEST_SUITE_P(Actions, SealedSinceOpenedTest, ::testing::ValuesIn(kActions),
                         [](const auto& info) { return std::string(info.param.name); });

// A store file that lost its header record since the window opened (made
// afresh by another running program, say): the imported line is no header.
class HeaderlessImportTest : public WriteRefusalTest, public ::testing::WithParamInterface<const LibraryDescriptor*> {};

TEST_P(HeaderlessImportTest, IsRefusedAndAddsNoRecord) {
    const LibraryDescriptor& lib = *GetParam();
    writeStores({{"c1"}}, {{"p1"}});
    openMain();
    const auto schema = lib.storeFile == datafiles::kDataFile ? datafiles::dataSchema() : datafiles::dataExSchema();
    ASSERT_TRUE(testing::writeStore(path(lib.storeFile), schema, {}, datafiles::accessPassword()));
    const std::string before = bytesOf(lib.storeFile);

    expectImportDialog(lib);
    ui.expectMessage(cannotSave(lib.storeFile), GB("错误"), ui::MessageKind::Warning);
    clickImport();
    expectScriptDone();
    EXPECT_EQ(bytesOf(lib.storeFile), before);
}

INSTANTIATE_TEST_SUITE_P(Libraries, HeaderlessImportTest, ::testing::Values(&customLibrary(), &passwordLibrary()),
                         [](const auto& info) {
                             return std::string(info.param == &customLibrary() ? "Custom" : "Password");
                         });

}  // namespace
}  // namespace vorda::libraries
