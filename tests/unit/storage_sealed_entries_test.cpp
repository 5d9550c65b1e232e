// Entries sealed under a data key: what a store shows and keeps with the key
// and without it, and the key slots beside the header record.
#include <gtest/gtest.h>

#include "platform/filesystem.h"
#include "storage/data_key.h"
#include "datafiles/login_verifier.h"
#include "storage/record_store.h"
#include "support/run_directory.h"
#include "support/store_contents.h"

namespace vorda::storage {

using namespace datafiles;  // the program's files
namespace {

using testing::Rows;

// Each test gets a fresh in-memory run directory holding "s.edb". SetUp writes it plain, seals its
// entries under key and sets the LoginPassword slot to "wrapped".
class SealedEntriesTest : public ::testing::Test {
protected:
    // "s.edb": a header record and two entries, sealed under key.
    void SetUp() override {
        // The rows are written unsealed first. A second open seals them, so the entries exist
        // before sealEntries covers them.
        ASSERT_TRUE(testing::writeStore(path, fields, kRows));
        auto store = RecordStore::open(path);
        // The chain stops at the first false, so a failed seal leaves the slot unset and the
        // ASSERT stops the test before its body runs.
        ASSERT_TRUE(store && store->sealEntries(key) && store->setKeySlot(KeySlot::LoginPassword, "wrapped") &&
                    store->close());
    }
    // Reads every row with the given key. An empty optional means the file did not open, as the
    // tests expect with a wrong key.
    std::optional<Rows> rows(const DataKey& with) { return testing::readStore(path, fields, std::nullopt, with); }
    // Returns the file's raw bytes, used to check that entry text is absent from them and that a
    // rewrite changes them.
    std::string bytes() {
        std::string out;
        platform::fileSystem().readAll(path, out);
        return out;
    }

    // Row 0 is the header record. Rows 1 and 2 are the entries that sealing covers.
    const Rows kRows = {{"head", ""}, {"entry one", "x"}, {"entry two", "y"}};
    testing::MemoryRunDirectory dir;
    // This relies on dir being declared before path, so the directory exists when path is built.
    const std::string path = dir.file("s.edb");
    std::vector<FieldDefinition> fields = testing::textFields({"a", "b"});
    // The tests build keys from other letters ('w', 'o') when a key must not match this one.
    DataKey key = testing::testDataKey('k');
};

TEST_F(SealedEntriesTest, TheKeyShowsEveryRecordAndItsAbsenceTheHeaderRecordOnly) {
    EXPECT_EQ(rows(key), kRows);
    // An empty DataKey still opens the file, but only the header record comes back.
    EXPECT_EQ(rows(DataKey()), (Rows{kRows[0]}));
    // A wrong key is no key to these entries: the file does not open.
    EXPECT_FALSE(rows(testing::testDataKey('w')));
    // Nor do the entries' texts stand in the file.
    EXPECT_EQ(bytes().find("entry"), std::string::npos);
}

TEST_F(SealedEntriesTest, AStoreWithoutTheKeyChangesTheHeaderAndKeepsTheEntriesAsTheyWere) {
    {
        // The store opens with an empty key. It may change the header and the key slots, but it
        // may not add an entry.
        auto store = RecordStore::open(path, std::nullopt, DataKey());
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->entriesSealed());
        EXPECT_EQ(store->keySlot(KeySlot::LoginPassword), "wrapped");
        EXPECT_FALSE(store->addBlank()) << "an entry it cannot seal";
        EXPECT_TRUE(store->write("a", "new head"));
        EXPECT_TRUE(store->setKeySlot(KeySlot::WindowsUser, "copy"));
        EXPECT_TRUE(store->setKeySlot(KeySlot::LoginPassword, "rewrapped"));
        EXPECT_TRUE(store->close());
    }
    // Read back with the key, the header shows the new text and both entries are unchanged.
    EXPECT_EQ(rows(key), (Rows{{"new head", ""}, kRows[1], kRows[2]}));
    auto store = RecordStore::open(path, std::nullopt, DataKey());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->keySlot(KeySlot::LoginPassword), "rewrapped");
    EXPECT_EQ(store->keySlot(KeySlot::WindowsUser), "copy");
    // Setting a slot to the empty string clears it. The default open below then reads it back as
    // empty.
    EXPECT_TRUE(store->setKeySlot(KeySlot::WindowsUser, ""));
    EXPECT_TRUE(store->close());
    store = RecordStore::open(path);
    EXPECT_EQ(store->keySlot(KeySlot::WindowsUser), "");
}

TEST_F(SealedEntriesTest, DeletingTheHeaderRecordWithoutTheKeyCannotPurgeIt) {
    auto store = RecordStore::open(path, std::nullopt, DataKey());
    // Deleting only marks the header record. The refusal comes at purgeDeleted.
    ASSERT_TRUE(store && store->deleteCurrent());
    // The first entry would move in front as the header record.
    EXPECT_FALSE(store->purgeDeleted());
}

TEST_F(SealedEntriesTest, TheKeyOpensAndRewritesEntriesUnderAFreshNonce) {
    const std::string before = bytes();
    {
        auto store = RecordStore::open(path, std::nullopt, key);
        ASSERT_TRUE(store);
        // From the header, skipping 2 lands on "entry two", so the write replaces its a field and
        // keeps b as "y".
        store->skip(2);
        EXPECT_TRUE(store->write("a", "entry 2b"));
        // With the key, a blank entry can be added and sealed. The next write fills its a field.
        EXPECT_TRUE(store->addBlank());
        EXPECT_TRUE(store->write("a", "entry three"));
        EXPECT_TRUE(store->close());
    }
    EXPECT_EQ(rows(key), (Rows{kRows[0], kRows[1], {"entry 2b", "y"}, {"entry three", ""}}));
    // The file's bytes differ from the snapshot taken before the rewrite.
    EXPECT_NE(bytes(), before);
}

TEST(SealingEntries, AnOlderFileIsSealedAtItsCommitAndKeepsItsRecords) {
    testing::MemoryRunDirectory dir;
    const std::string path = dir.file("old.edb");
    const auto fields = testing::textFields({"a"});
    const Rows rows = {{"head"}, {"e1"}, {"e2"}};
    ASSERT_TRUE(testing::writeStore(path, fields, rows));
    const DataKey key = testing::testDataKey();
    {
        // Every record shows with or without a key while the file is not sealed.
        auto store = RecordStore::open(path, std::nullopt, key);
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->entriesSealed());
        // An unsealed file opened with a key counts all three records.
        EXPECT_EQ(store->recordCount(), 3);
        EXPECT_TRUE(store->setKeySlot(KeySlot::LoginPassword, "")) << "nothing to remove is fine";
    }
    auto store = RecordStore::open(path);
    // The older file is sealed by a default open, and the seal takes effect at close.
    ASSERT_TRUE(store && store->sealEntries(key) && store->close());
    EXPECT_EQ(testing::readStore(path, fields, std::nullopt, key), rows);
    // Without a key, only the header record reads back once the file is sealed.
    EXPECT_EQ(testing::readStore(path, fields), (Rows{{"head"}}));
    // A sealed file takes no other key.
    store = RecordStore::open(path);
    // A second sealEntries with a different key fails.
    EXPECT_FALSE(store->sealEntries(testing::testDataKey('o')));
}

TEST(DataKeyWrapping, OnlyTheWrapKeyItWasWrappedUnderOpensIt) {
    const DataKey key = DataKey::generate();
    ASSERT_TRUE(key.present());
    const NewLogin login = makeLogin("pw");
    const std::string wrapped = wrapDataKey(key, login.wrapKey);
    // The raw key bytes do not appear anywhere in the wrapped form.
    EXPECT_EQ(wrapped.find(std::string(key.raw())), std::string::npos);

    const LoginMatch right = checkLogin(login.verifier, "pw");
    ASSERT_TRUE(right.matches && right.hasWrapKey);
    EXPECT_EQ(unwrapDataKey(wrapped, right.wrapKey).raw(), key.raw());

    const LoginMatch wrong = checkLogin(login.verifier, "pW");
    // A password differing only in case matches nothing and yields no wrap key.
    EXPECT_FALSE(wrong.matches || wrong.hasWrapKey);
    crypto::Key other = right.wrapKey;
    // Flipping one bit of the wrap key is enough to make unwrapping fail.
    other[0] ^= 1;
    EXPECT_FALSE(unwrapDataKey(wrapped, other).present());
    std::string damaged = wrapped;
    // Flipping a bit in the last byte of the wrapped form makes unwrapping fail, so the wrapped
    // form is checked as a whole.
    damaged.back() ^= 1;
    EXPECT_FALSE(unwrapDataKey(damaged, right.wrapKey).present());
    // A password kept as typed wraps nothing.
    EXPECT_FALSE(checkLogin("pw", "pw").hasWrapKey);
}

}  // namespace
}  // namespace vorda::storage
