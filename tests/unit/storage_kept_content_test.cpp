// What a store keeps decrypted between opens: the next open with the same
// password and key takes it only while the file is the one it came from.
#include <gtest/gtest.h>

#include "platform/filesystem.h"
#include "storage/data_key.h"
#include "storage/record_store.h"
#include "storage/store_format.h"
#include "support/run_directory.h"
#include "support/store_contents.h"

namespace vorda::storage {
namespace {

using testing::Rows;

// Each test starts from "k.edb" with its entries sealed under key and its decrypted content
// already kept, because SetUp ends with a read made with that key.
class KeptContentTest : public ::testing::Test {
protected:
    // "k.edb": a header record and two entries sealed under key, read once
    // with the key so that its content is kept.
    void SetUp() override {
        // The three rows are written under "pw". The open, seal and close that follow seal the
        // entries under key. The final read with the key both leaves the content kept and checks
        // that sealing changed no row.
        ASSERT_TRUE(testing::writeStore(path, fields, kRows, "pw"));
        auto store = RecordStore::open(path, "pw");
        ASSERT_TRUE(store && store->sealEntries(key) && store->close());
        ASSERT_EQ(rows(), kRows);
    }
    // Reads every row with the fixture key. An empty result means the open was refused, for
    // example because of a wrong password.
    std::optional<Rows> rows(const std::optional<std::string>& password = "pw") {
        return testing::readStore(path, fields, password, key);
    }
    // Changes one entry's text through a store opened with the key.
    bool rewriteEntry(const std::string& text) {
        // Opening with the key and skipping once moves from the header record onto the first
        // entry, whose field "a" is rewritten.
        auto store = RecordStore::open(path, "pw", key);
        return store && store->skip() && store->write("a", text) && store->close();
    }
    std::string bytes() { return *dir.fs().get(path); }
    // The offset of the entries: the part a kept content does not read again.
    std::size_t entriesStart() {
        const std::string b = bytes();
        // The header's entriesSize counts the bytes of the entries at the end of the file, so the
        // file size minus it is the offset where they begin.
        return b.size() - format::parseHeader(b)->entriesSize;
    }
    // tryOpen is used because it reports why an open failed, which open alone does not.
    OpenFailure failure() { return RecordStore::tryOpen(path, "pw", key).failure; }

    const Rows kRows = {{"head", ""}, {"entry one", "x"}, {"entry two", "y"}};
    testing::MemoryRunDirectory dir;
    const std::string path = dir.file("k.edb");
    std::vector<FieldDefinition> fields = testing::textFields({"a", "b"});
    DataKey key = testing::testDataKey('k');
};

// After the changes, the rows read with kept content must equal those read after forgetKeptContent
// forces a fresh read of the file.
TEST_F(KeptContentTest, OpensAfterChangesShowWhatAFreshReadShows) {
    ASSERT_TRUE(rewriteEntry("changed"));
    {
        auto store = RecordStore::open(path, "pw", key);
        // skip(2) reaches the second entry. That entry is marked deleted and a blank "added"
        // record is appended. The purge then leaves the header, the changed first entry and
        // "added".
        ASSERT_TRUE(store && store->skip(2) && store->deleteCurrent() && store->addBlank() &&
                    store->write("a", "added") && store->purgeDeleted() && store->close());
    }
    const auto kept = rows();
    forgetKeptContent();
    EXPECT_EQ(rows(), kept);
    EXPECT_EQ(kept, (Rows{{"head", ""}, {"changed", "x"}, {"added", ""}}));

    // Texts shorter, longer and empty over many commits, in place and not.
    const std::string texts[] = {"a much longer text than any before it", "", "short", std::string(90, 'z'), "s"};
    // Cycling the five texts over ten rounds makes each cell grow, shrink and become empty across
    // commits. The header's "b" is always one byte longer than the entry's text. Each round is
    // checked from kept content and again after forgetting it.
    for (int round = 0; round < 10; ++round) {
        const std::string& text = texts[round % std::size(texts)];
        auto store = RecordStore::open(path, "pw", key);
        ASSERT_TRUE(store && store->write("b", text + "h") && store->skip() && store->write("a", text) &&
                    store->skip() && store->write("b", text) && store->close());
        const Rows expected = {{"head", text + "h"}, {text, "x"}, {"added", text}};
        ASSERT_EQ(rows(), expected) << round;
        forgetKeptContent();
        ASSERT_EQ(rows(), expected) << round;
    }
}

TEST_F(KeptContentTest, AFileChangedBehindItIsReadAgain) {
    const std::string before = bytes();
    // Another program changes the header record, without the key.
    {
        // An empty DataKey reaches only the header record, as a program without the key would. Its
        // commit changes the file, so the next keyed read must not reuse kept content and must
        // show "other head".
        auto store = RecordStore::open(path, "pw", DataKey());
        ASSERT_TRUE(store && store->write("a", "other head") && store->close());
    }
    EXPECT_EQ(rows(), (Rows{{"other head", ""}, kRows[1], kRows[2]}));
    // A copy of the older file put back by hand.
    ASSERT_TRUE(rewriteEntry("newer"));
    // Putting back the bytes saved before the changes gives a file the kept content was not taken
    // from, so the read must show the original rows and not "newer".
    dir.fs().put(path, before);
    EXPECT_EQ(rows(), kRows);
}

// Before each case, the good file is read with the key so content is kept again. The damaged file
// must still be refused at the next open.
TEST_F(KeptContentTest, DamageToWhatItComparesIsFoundAtTheNextOpen) {
    const std::string good = bytes();
    const std::size_t entries = entriesStart();
    struct Case {
        const char* what;
        std::string damaged;
    };
    std::string frontFlip = good, tailFlip = good, nonceFlip = good;
    // Per the case labels, entries / 2 falls in the sealed part before the entries, the last byte
    // falls in the entries' tag, and byte 40 falls in the header's nonce.
    frontFlip[entries / 2] ^= 0x01;
    tailFlip[good.size() - 1] ^= 0x01;
    nonceFlip[40] ^= 0x01;
    const Case cases[] = {
        {"a flip in the sealed front", frontFlip},
        {"a flip in the entries' tag", tailFlip},
        {"a flip in the header's nonce", nonceFlip},
        {"cut short", good.substr(0, good.size() - 1)},
        {"one byte longer", good + '\0'},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(rows(), kRows) << c.what;  // kept again
        dir.fs().put(path, c.damaged);
        // Each damaged form is refused at an open with the key. The good bytes are put back before
        // the next case.
        EXPECT_FALSE(RecordStore::open(path, "pw", key)) << c.what;
        dir.fs().put(path, good);
    }
}

TEST_F(KeptContentTest, AnotherPasswordOrKeyIsRefusedAsBefore) {
    // A wrong password is refused even while content kept under "pw" exists. The right password
    // still reads every row.
    EXPECT_FALSE(rows("other"));
    ASSERT_EQ(rows(), kRows);
    // A different key gets WrongKey rather than kept content, and the right key still reads
    // afterwards.
    EXPECT_EQ(RecordStore::tryOpen(path, "pw", testing::testDataKey('w')).failure, OpenFailure::WrongKey);
    EXPECT_EQ(rows(), kRows);
}

TEST_F(KeptContentTest, DamageInsideTheEntriesWaitsForAFreshReadAndTheNextCommitMendsIt) {
    std::string damaged = bytes();
    // A flip 20 bytes into the entries is not among what kept content compares, so the next read
    // still returns the rows as they were written.
    damaged[entriesStart() + 20] ^= 0x01;
    dir.fs().put(path, damaged);
    EXPECT_EQ(rows(), kRows) << "served from memory, as it was written";
    // The commit writes the entries afresh from memory and replaces the flipped byte. The fresh
    // read after forgetting shows that the file itself is whole again.
    ASSERT_TRUE(rewriteEntry("mended"));
    forgetKeptContent();
    EXPECT_EQ(rows(), (Rows{kRows[0], {"mended", "x"}, kRows[2]}));

    damaged = bytes();
    damaged[entriesStart() + 20] ^= 0x01;
    dir.fs().put(path, damaged);
    // With nothing kept, the same kind of damage is found by a full read and reported as Damaged.
    forgetKeptContent();
    EXPECT_EQ(failure(), OpenFailure::Damaged);
}

TEST_F(KeptContentTest, GoesWithTheKeyItWasKeptUnder) {
    std::string damaged = bytes();
    damaged[entriesStart() + 20] ^= 0x01;
    {
        // While this object lives, the damaged file is still served from kept content. Once it is
        // destroyed, nothing stays kept, so the next open reads the file and finds the damage.
        KeptContentGoesWithKey window;
        dir.fs().put(path, damaged);
        EXPECT_EQ(rows(), kRows);
    }
    EXPECT_EQ(failure(), OpenFailure::Damaged) << "nothing kept: the file is read";
}

// Entries of a few bytes in total are sealed under key. After each commit, two keyed reads must
// both return the whole text, the second one after content has been kept.
TEST(KeptContentSmall, TextsOfAFewBytesInAllAreKeptWhole) {
    testing::MemoryRunDirectory dir;
    const auto fields = testing::textFields({"a"});
    const std::string path = dir.file("small.edb");
    const DataKey key = testing::testDataKey('s');
    ASSERT_TRUE(testing::writeStore(path, fields, {{""}, {"z"}}));
    {
        auto store = RecordStore::open(path);
        ASSERT_TRUE(store && store->sealEntries(key) && store->close());
    }
    // One, zero and two bytes in turn replace, empty and lengthen the only entry.
    for (const char* text : {"y", "", "xy"}) {
        auto store = RecordStore::open(path, std::nullopt, key);
        ASSERT_TRUE(store && store->skip() && store->write("a", text) && store->close());
        EXPECT_EQ(testing::readStore(path, fields, std::nullopt, key), (Rows{{""}, {text}}));
        EXPECT_EQ(testing::readStore(path, fields, std::nullopt, key), (Rows{{""}, {text}})) << "kept twice";
    }
}

// On the real file system, writing the older bytes back must make the next keyed read come from
// the file, showing "one" rather than the kept "two".
TEST(KeptContentRealFiles, AReplacedFileIsReadAgain) {
    testing::TempRunDirectory dir;
    const auto fields = testing::textFields({"a"});
    const std::string path = dir.file("real.edb");
    const DataKey key = testing::testDataKey('r');
    ASSERT_TRUE(testing::writeStore(path, fields, {{"head"}, {"one"}}));
    {
        auto store = RecordStore::open(path);
        ASSERT_TRUE(store && store->sealEntries(key) && store->close());
    }
    std::string older;
    ASSERT_TRUE(platform::fileSystem().readAll(path, older));
    {
        auto store = RecordStore::open(path, std::nullopt, key);
        ASSERT_TRUE(store && store->skip() && store->write("a", "two") && store->close());
    }
    EXPECT_EQ(testing::readStore(path, fields, std::nullopt, key), (Rows{{"head"}, {"two"}}));
    ASSERT_TRUE(platform::fileSystem().writeAll(path, older));
    EXPECT_EQ(testing::readStore(path, fields, std::nullopt, key), (Rows{{"head"}, {"one"}}));
}

}  // namespace
}  // namespace vorda::storage
