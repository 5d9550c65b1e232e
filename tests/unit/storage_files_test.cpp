// The two store files: schema, access password, header record, first start.
#include <gtest/gtest.h>

#include <climits>

#include "platform/filesystem.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "support/run_directory.h"
#include "support/store_contents.h"
#include "text/gb18030.h"
#include "text/number.h"

namespace vorda::storage {

using namespace datafiles;  // the program's files
namespace {

using testing::Rows;

// What LoginWindow's creation does with missing files.
void firstStart() {
    if (!platform::fileSystem().exists(runDirectory() + "\\" + kDataFile)) createDataStore();
    if (!platform::fileSystem().exists(runDirectory() + "\\" + kDataExFile)) createDataExStoreWithHeader();
}

// Opens a program file with the access password and an empty DataKey, then reads every current
// row. The schema is picked by field count, so any count other than kDataFieldCount reads with the
// data-ex schema. If the open fails, it records a test failure naming the file and returns no
// rows.
Rows storeRows(const char* fileName, int fieldCount) {
    auto store = openStore(fileName, DataKey());
    EXPECT_TRUE(store) << fileName;
    if (!store) return {};
    return testing::currentRows(*store, fieldCount == kDataFieldCount ? dataSchema() : dataExSchema());
}

// The data schema has seven text fields of at most 100 bytes each and the data-ex schema has six.
// A field name is a fixed two-byte prefix followed by the decimal digit of its number.
TEST(StoreFiles, FieldNamesAreMingAndADigitInGbk) {
    EXPECT_EQ(fieldName(1),
              "\xC3\xFB"
              "1");
    EXPECT_EQ(fieldName(7),
              "\xC3\xFB"
              "7");
    EXPECT_EQ(accessPassword(), "kvpLZN&708!tb");
    ASSERT_EQ(dataSchema().size(), 7u);
    ASSERT_EQ(dataExSchema().size(), 6u);
    for (const auto& f : dataSchema()) {
        EXPECT_EQ(f.kind, FieldKind::Text);
        EXPECT_EQ(f.maxLength, 100);
    }
}

// Runs on real files in a temporary run directory. The fresh data file has no records. The data-ex
// file holds exactly one header record: a GBK name, "1" in its second field and its other four
// fields empty.
TEST(StoreFiles, FirstStartCreatesBothFilesOnDisk) {
    testing::TempRunDirectory dir;
    firstStart();
    EXPECT_TRUE(storeRows(kDataFile, kDataFieldCount).empty());
    EXPECT_EQ(storeRows(kDataExFile, kDataExFieldCount), (Rows{{GB("密码库2"), "1", "", "", "", ""}}));
    // Both need the access password.
    EXPECT_FALSE(RecordStore::open(dir.file(kDataFile)));
    EXPECT_FALSE(RecordStore::open(dir.file(kDataExFile)));
}

// Uses the memory file system so the data file's raw bytes can be compared before and after the
// second start.
TEST(StoreFiles, AMissingDataExIsRecreatedAndDataIsLeftAlone) {
    testing::MemoryRunDirectory dir;
    firstStart();
    auto data = openStore(kDataFile, DataKey());
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->addBlank());
    ASSERT_TRUE(data->write(fieldName(1), "user"));
    ASSERT_TRUE(data->addBlank());
    ASSERT_TRUE(data->write(fieldName(1), "entry"));
    ASSERT_TRUE(data->close());
    auto home = openStore(kDataExFile, DataKey());
    ASSERT_TRUE(home);
    // Setting the header's second field to "0" and adding a record make the old data-ex differ
    // from a fresh one, so the checks at the end can tell a recreated file from the old one.
    ASSERT_TRUE(home->write(fieldName(2), "0"));
    ASSERT_TRUE(home->addBlank());
    ASSERT_TRUE(home->close());
    // The data file's bytes are kept so the second start can be shown not to rewrite it.
    const std::string dataBytes = *dir.fs().get(dir.file(kDataFile));

    ASSERT_TRUE(dir.fs().remove(dir.file(kDataExFile)));
    firstStart();
    EXPECT_EQ(*dir.fs().get(dir.file(kDataFile)), dataBytes);
    const Rows dataEx = storeRows(kDataExFile, kDataExFieldCount);
    ASSERT_EQ(dataEx.size(), 1u);
    // A recreated data-ex holds only its header record with 1 in its second field. The removed
    // file had two records and 0 there.
    EXPECT_EQ(text::leadingInteger(dataEx[0][1]), 1);
}

TEST(StoreFiles, CreationReportsAFailure) {
    testing::MemoryRunDirectory dir;
    // A read-only file in the way cannot be replaced.
    dir.fs().put(dir.file(kDataFile), "old");
    ASSERT_TRUE(dir.fs().setAttributes(dir.file(kDataFile), platform::kAttrReadOnly));
    // The read-only "old" file makes createDataStore return false and leaves its bytes in place.
    // The data-ex creation does not depend on it and still succeeds.
    EXPECT_FALSE(createDataStore());
    EXPECT_EQ(*dir.fs().get(dir.file(kDataFile)), "old");
    EXPECT_TRUE(createDataExStoreWithHeader());
}

TEST(StoreFiles, LongTextsAreCutToTheirFirstHundredBytes) {
    testing::MemoryRunDirectory dir;
    ASSERT_TRUE(createDataStore());
    auto store = openStore(kDataFile, DataKey());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->addBlank());
    // A marked user name keeps at most 97 bytes of the name.
    ASSERT_TRUE(store->write(fieldName(1), "*1*" + std::string(120, 'n')));
    // A two-byte GBK character plus 150 'e' bytes is cut to 100 bytes, that is 2 + 98.
    ASSERT_TRUE(store->write(fieldName(6), GB("中") + std::string(150, 'e')));
    ASSERT_TRUE(store->close());
    const Rows rows = storeRows(kDataFile, kDataFieldCount);
    EXPECT_EQ(rows[0][0], "*1*" + std::string(97, 'n'));
    EXPECT_EQ(rows[0][5], GB("中") + std::string(98, 'e'));
}

// leadingInteger follows the atoi-style rules these cases show. It skips leading whitespace,
// accepts one sign and reads digits up to the first non-digit. No digits give 0, and values past
// the int range clamp to INT_MAX or INT_MIN. For example, "- 4" gives 0 because a space follows
// the sign.
TEST(StoreFiles, LeadingIntegerReadsLikeAtoi) {
    struct Case {
        std::string text;
        int value;
    };
    const Case cases[] = {
        {"1", 1},
        {"0", 0},
        {"2", 2},
        {"", 0},
        {"abc", 0},
        {"1x", 1},
        {"  7", 7},
        {"\t-3", -3},
        {"+4", 4},
        {"- 4", 0},
        {"x1", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {GB("一"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(text::leadingInteger(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace vorda::storage
