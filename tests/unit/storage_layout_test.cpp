// The layouts of a store with sealed entries: layout 1 seals the entries once
// more with the rest of the body, layout 2 leaves them apart and vouches for
// them by a check. Both read; commits write layout 2; damage anywhere is
// found by a reader with the data key and by one without it.
#include <gtest/gtest.h>

#include "platform/filesystem.h"
#include "storage/data_key.h"
#include "storage/record_store.h"
#include "storage/store_format.h"
#include "storage/store_tuning.h"
#include "support/run_directory.h"
#include "support/store_contents.h"

namespace vorda::storage {
namespace {

using testing::Rows;

std::uint16_t layoutOf(const std::string& bytes) {
    const auto header = format::parseHeader(bytes);
    return header ? header->layout : 0;
}

class StoreLayoutTest : public ::testing::TestWithParam<int> {
protected:
    // "s.edb": a header record and two entries, sealed under key in the
    // layout of the parameter.
    void SetUp() override {
        setLayoutForCommits(GetParam());
        ASSERT_TRUE(testing::writeStore(path, fields, kRows));
        auto store = RecordStore::open(path);
        ASSERT_TRUE(store && store->sealEntries(key) && store->setKeySlot(KeySlot::LoginPassword, "wrapped") &&
                    store->close());
        setLayoutForCommits(0);
        good = bytes();
        ASSERT_EQ(layoutOf(good), GetParam());
    }
    void TearDown() override { setLayoutForCommits(0); }
    std::string bytes() {
        std::string out;
        platform::fileSystem().readAll(path, out);
        return out;
    }
    OpenFailure failureWith(const std::string& fileBytes, const DataKey& with) {
        dir.fs().put(path, fileBytes);
        OpenResult opened = RecordStore::tryOpen(path, std::nullopt, with);
        EXPECT_FALSE(opened.store);
        EXPECT_EQ(bytes(), fileBytes) << "a refused file stays as it was";
        return opened.failure;
    }

    const Rows kRows = {{"head", ""}, {"entry one", "x"}, {"entry two", "y"}};
    testing::MemoryRunDirectory dir;
    const std::string path = dir.file("s.edb");
    std::vector<FieldDefinition> fields = testing::textFields({"a", "b"});
    DataKey key = testing::testDataKey('k');
    std::string good;
};

TEST_P(StoreLayoutTest, EveryFlippedByteAndEveryTruncationIsRefusedWithTheKeyAndWithout) {
    const std::size_t entriesFrom = good.size() - (GetParam() == 2 ? format::parseHeader(good)->entriesSize : 0);
    for (std::size_t pos = 0; pos < good.size(); ++pos) {
        std::string flipped = good;
        flipped[pos] = static_cast<char>(flipped[pos] ^ 0x01);
        const OpenFailure keyed = failureWith(flipped, key);
        failureWith(flipped, DataKey());
        // Entries the right key does not open are damaged, not sealed under
        // another key: that would send the user to the wrong remedy.
        if (pos >= entriesFrom) {
            EXPECT_EQ(keyed, OpenFailure::Damaged) << "byte " << pos;
        }
    }
    for (std::size_t length = 0; length < good.size(); ++length) {
        failureWith(good.substr(0, length), key);
        failureWith(good.substr(0, length), DataKey());
    }
}

TEST_P(StoreLayoutTest, AnotherKeyIsAWrongKeyAndTheRightOneShowsEveryRecord) {
    EXPECT_EQ(failureWith(good, testing::testDataKey('w')), OpenFailure::WrongKey);
    dir.fs().put(path, good);
    EXPECT_EQ(testing::readStore(path, fields, std::nullopt, key), kRows);
    EXPECT_EQ(testing::readStore(path, fields), (Rows{kRows[0]}));
}

TEST_P(StoreLayoutTest, EveryCommitWritesTodaysLayoutWithTheKeyOrWithout) {
    for (const DataKey& with : {DataKey(), key}) {
        dir.fs().put(path, good);
        {
            auto store = RecordStore::open(path, std::nullopt, with);
            ASSERT_TRUE(store);
            EXPECT_EQ(store->olderLayout(), GetParam() == 1);
            EXPECT_EQ(store->upgradeLayout(), GetParam() == 1);
            EXPECT_TRUE(store->write("b", "changed"));
            ASSERT_TRUE(store->close());
        }
        EXPECT_EQ(layoutOf(bytes()), format::kLayoutEntriesApart);
        EXPECT_EQ(testing::readStore(path, fields, std::nullopt, key),
                  (Rows{{"head", "changed"}, kRows[1], kRows[2]}));
        auto store = RecordStore::open(path);
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->olderLayout());
        EXPECT_EQ(store->keySlot(KeySlot::LoginPassword), "wrapped");
    }
}

TEST_P(StoreLayoutTest, AnUpgradeAloneCommitsAnOlderFileAndLeavesTodaysAsItIs) {
    {
        auto store = RecordStore::open(path);
        ASSERT_TRUE(store);
        store->upgradeLayout();
        ASSERT_TRUE(store->close());
    }
    EXPECT_EQ(bytes() == good, GetParam() == 2) << "only a file of the older layout is written";
    EXPECT_EQ(layoutOf(bytes()), format::kLayoutEntriesApart);
    EXPECT_EQ(testing::readStore(path, fields, std::nullopt, key), kRows);
}

// A list saved by its own window is not read again when the close tells the
// new version: that version must be the one the next open tells, or the next
// save would take the file for another instance's.
TEST_P(StoreLayoutTest, TheVersionACloseGivesIsTheOneTheNextOpenTells) {
    setLayoutForCommits(GetParam());
    struct Case {
        const char* what;
        DataKey with;
        bool change;
    };
    const Case cases[] = {
        {"sealed, changed", key, true},
        {"sealed, unchanged", key, false},
        {"opened without the key, changed", DataKey(), true},
        {"opened without the key, unchanged", DataKey(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = bytes();
        std::string given = "stale";
        {
            auto store = RecordStore::open(path, std::nullopt, c.with);
            ASSERT_TRUE(store);
            if (c.change) {
                EXPECT_TRUE(store->write("b", std::string("changed ") + c.what));
            }
            ASSERT_TRUE(store->close(&given));
        }
        EXPECT_EQ(bytes() != before, c.change);
        auto store = RecordStore::open(path, std::nullopt, c.with);
        ASSERT_TRUE(store);
        EXPECT_EQ(given, store->version());
    }
}

TEST(StoreVersionTest, AStoreWithoutSealedEntriesTellsItsVersionAtCloseToo) {
    testing::MemoryRunDirectory dir;
    const std::string path = dir.file("plain.edb");
    const auto fields = testing::textFields({"a"});
    ASSERT_TRUE(testing::writeStore(path, fields, {{"head"}, {"entry"}}));
    std::string given;
    {
        auto store = RecordStore::open(path);
        ASSERT_TRUE(store && store->write("a", "new head"));
        ASSERT_TRUE(store->close(&given));
    }
    auto store = RecordStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->entriesSealed());
    EXPECT_EQ(given, store->version());
    EXPECT_EQ(given.size(), format::kNonceSize + format::kTagSize);
}

INSTANTIATE_TEST_SUITE_P(Layouts, StoreLayoutTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "Layout" + std::to_string(info.param); });

}  // namespace
}  // namespace vorda::storage
