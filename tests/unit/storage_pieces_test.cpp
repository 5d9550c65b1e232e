// Entries sealed and opened a piece at a time, the second thread following
// the first. Pieces of a few bytes put a boundary everywhere, in the
// records' counts and lengths and in their texts: what is read is what was
// written, and damage anywhere in the entries is found.
#include <gtest/gtest.h>

#include "storage/data_key.h"
#include "storage/record_store.h"
#include "storage/store_format.h"
#include "storage/store_tuning.h"
#include "support/run_directory.h"
#include "support/store_contents.h"
#include "text/gb18030.h"

namespace vorda::storage {
namespace {

using testing::Rows;

Rows manyRows() {
    Rows rows = {{"head", ""}};
    for (int i = 0; i < 60; ++i)
        rows.push_back({std::string(static_cast<std::size_t>(i % 7), 'x') + std::to_string(i),
                        i % 3 == 0 ? std::string() : text::gbFromUtf8("条目") + std::to_string(i * 31)});
    return rows;
}

class PiecesTest : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        setEntriesPiece(GetParam());
        ASSERT_TRUE(testing::writeStore(path, fields, kRows, "pw"));
        auto store = RecordStore::open(path, "pw");
        ASSERT_TRUE(store && store->sealEntries(key) && store->close());
        forgetKeptContent();
    }
    void TearDown() override {
        setEntriesPiece(0);
        forgetKeptContent();
    }
    std::optional<Rows> rows(const DataKey& with) {
        forgetKeptContent();
        return testing::readStore(path, fields, "pw", with);
    }
    OpenFailure failure(const DataKey& with) {
        forgetKeptContent();
        return RecordStore::tryOpen(path, "pw", with).failure;
    }
    std::string bytes() { return *dir.fs().get(path); }

    const Rows kRows = manyRows();
    testing::MemoryRunDirectory dir;
    const std::string path = dir.file("p.edb");
    std::vector<FieldDefinition> fields = testing::textFields({"a", "b"});
    DataKey key = testing::testDataKey('p');
};

TEST_P(PiecesTest, WhatIsReadIsWhatWasWritten) {
    EXPECT_EQ(rows(key), kRows);
    {
        auto store = RecordStore::open(path, "pw", key);
        ASSERT_TRUE(store && store->skip(30) && store->write("b", "changed") && store->close());
    }
    Rows expected = kRows;
    expected[30][1] = "changed";
    EXPECT_EQ(rows(key), expected);
    // Without the key only the header record shows, and the check still holds.
    EXPECT_EQ(rows(DataKey()), (Rows{kRows[0]}));
}

TEST_P(PiecesTest, DamageAnywhereInTheEntriesIsFound) {
    const std::string good = bytes();
    const std::size_t entries = good.size() - format::parseHeader(good)->entriesSize;
    for (std::size_t at = entries; at < good.size(); at += 1 + (good.size() - entries) / 97) {
        for (const std::size_t where : {at, good.size() - 1}) {
            std::string damaged = good;
            damaged[where] ^= 0x20;
            dir.fs().put(path, damaged);
            EXPECT_EQ(failure(key), OpenFailure::Damaged) << "byte " << where << " of " << good.size();
        }
    }
    dir.fs().put(path, good);
    EXPECT_EQ(rows(key), kRows);
}

TEST_P(PiecesTest, AnotherKeyIsTheWrongKey) {
    EXPECT_EQ(failure(testing::testDataKey('q')), OpenFailure::WrongKey);
    EXPECT_EQ(rows(key), kRows);
}

// 1 MiB: the entries here are smaller than two pieces, so one thread.
INSTANTIATE_TEST_SUITE_P(PieceSizes, PiecesTest,
                         ::testing::Values(std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{300},
                                           kDefaultEntriesPiece),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return "bytes" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace vorda::storage
