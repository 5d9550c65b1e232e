// The record store's operations, results and state rules, on the memory file
// system unless a case needs real files.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/filesystem.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "storage/store_crypto.h"
#include "storage/store_format.h"
#include "storage/store_tuning.h"
#include "support/faulty_filesystem.h"
#include "support/run_directory.h"
#include "support/store_contents.h"
#include "text/gb18030.h"

namespace vorda::storage {

using namespace vorda::datafiles;  // the program's files
namespace {

using testing::MemoryRunDirectory;
using testing::Row;
using testing::Rows;

// 中 is D6 D0 in GBK.
const std::string kZhong = "\xD6\xD0";

// Each test gets a fresh memory run directory. store holds at most one store, which the helpers
// replace by assignment.
class RecordStoreTest : public ::testing::Test {
protected:
    // A store "s.edb" with fields "a" (maxLength 100) and "b" (maxLength 4),
    // records whose "a" holds "r1", "r2", ...
    std::string makeStore(int records) {
        // Always the same path, so each call replaces the previous file. Loops close the current
        // store before making the next one.
        const std::string path = dir.file("s.edb");
        Rows rows;
        // Field "b" is left empty in every row. A count of 0 writes a store with no records.
        for (int i = 1; i <= records; ++i) rows.push_back({"r" + std::to_string(i), ""});
        EXPECT_TRUE(testing::writeStore(path, fields, rows));
        return path;
    }
    // Where the cursor stands: "r<n>" on record n, "" on the end position.
    std::string position() const { return store->read("a"); }
    // Opens into store, as a handler holds the one it opened.
    bool open(const std::string& path, const std::optional<std::string>& password = std::nullopt) {
        store = RecordStore::open(path, password);
        return store.has_value();
    }
    bool openNew(const std::string& path, const std::vector<FieldDefinition>& schema) {
        store = RecordStore::openNew(path, schema);
        return store.has_value();
    }
    // Returns true when nothing is open, so tests can call it unconditionally. A false can only
    // come from the store's own close.
    bool close() { return !store || store->close(); }

    MemoryRunDirectory dir;
    std::vector<FieldDefinition> fields = {{"a", FieldKind::Text, 100}, {"b", FieldKind::Text, 4}};
    std::optional<RecordStore> store;
};

// A store with records opens on record 1. An empty store opens on the end position, where read
// gives "" and write fails.
TEST_F(RecordStoreTest, OpenStartsOnRecordOneOrTheEndOfAnEmptyStore) {
    ASSERT_TRUE(open(makeStore(3)));
    EXPECT_EQ(store->recordCount(), 3);
    EXPECT_EQ(position(), "r1");
    close();

    ASSERT_TRUE(open(makeStore(0)));
    EXPECT_EQ(store->recordCount(), 0);
    EXPECT_EQ(position(), "");
    EXPECT_FALSE(store->write("a", "x"));
}

TEST_F(RecordStoreTest, SkipMovesForwardAndStopsAtTheEnd) {
    struct Case {
        int records;
        int skipsBefore;  // plain skips to reach the start position
        int count;
        bool result;
        std::string after;
    };
    // Each case opens a fresh store, takes skipsBefore single skips, then calls skip(count). For
    // example, with 3 records and 2 skips the cursor is on r3, and skip(1) moves to the end
    // position and returns true. skip(10) from r1 also returns true and stops at the end. Only a
    // skip that cannot move, or a count of zero or less, returns false and leaves the cursor.
    const Case cases[] = {
        {3, 0, 1, true, "r2"},   {3, 0, 2, true, "r3"},
        {3, 2, 1, true, ""},     // from the last record onto the end position
        {3, 0, 10, true, ""},    // stops at the end
        {3, 3, 1, false, ""},    // from the end position: no move
        {0, 0, 1, false, ""},    // empty store
        {3, 1, 0, false, "r2"},  // nothing to move by
        {3, 1, -1, false, "r2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.records << " records, " << c.skipsBefore << " skips, skip(" << c.count << ")");
        ASSERT_TRUE(open(makeStore(c.records)));
        for (int i = 0; i < c.skipsBefore; ++i) ASSERT_TRUE(store->skip());
        EXPECT_EQ(store->skip(c.count), c.result);
        EXPECT_EQ(position(), c.after);
        close();
    }
}

// On the end position, reads give "" and write, delete and skip all fail. first() goes back to
// record 1.
TEST_F(RecordStoreTest, EndPositionReadsEmptyAndRefusesChanges) {
    ASSERT_TRUE(open(makeStore(2)));
    ASSERT_TRUE(store->skip(2));
    EXPECT_EQ(store->read("a"), "");
    EXPECT_FALSE(store->write("a", "x"));
    EXPECT_FALSE(store->deleteCurrent());
    EXPECT_FALSE(store->skip());
    store->first();
    EXPECT_EQ(position(), "r1");
}

// The new record's "a" reads "" before it is written. The true skip after the write shows the
// cursor was on the new last record, and that skip moved onto the end position.
TEST_F(RecordStoreTest, AddBlankAppendsAnEmptyRecordAndMovesOntoIt) {
    ASSERT_TRUE(open(makeStore(2)));
    ASSERT_TRUE(store->addBlank());
    EXPECT_EQ(store->recordCount(), 3);
    EXPECT_EQ(position(), "");
    ASSERT_TRUE(store->write("a", "r3"));
    EXPECT_TRUE(store->skip());
    EXPECT_EQ(position(), "");
    EXPECT_TRUE(close());
    // Reading the file after close shows that addBlank and the write were committed.
    EXPECT_EQ(testing::readStore(dir.file("s.edb"), fields), (Rows{{"r1", ""}, {"r2", ""}, {"r3", ""}}));
}

TEST_F(RecordStoreTest, WriteCutsAtTheFieldLengthWithoutSplittingACharacter) {
    struct Case {
        const char* field;  // "a" holds 100 bytes, "b" 4
        std::string text;
        std::string stored;
    };
    // Cuts keep whole GBK characters. With 99 'x' bytes and a two-byte character in a 100-byte
    // field, the character would need bytes 100 and 101, so it is dropped and 99 bytes remain. In
    // the 4-byte field "b", three two-byte characters keep two, which is 4 bytes.
    const Case cases[] = {
        {"a", std::string(150, 'x'), std::string(100, 'x')},
        {"a", std::string(100, 'x'), std::string(100, 'x')},
        {"a", std::string(99, 'x') + kZhong, std::string(99, 'x')},
        {"a", std::string(98, 'x') + kZhong + "y", std::string(98, 'x') + kZhong},
        {"b", "abc" + kZhong, "abc"},
        {"b", kZhong + kZhong + kZhong, kZhong + kZhong},
        {"b", "a" + kZhong + "b", "a" + kZhong + "b"},
        {"a", std::string("ab\0cd", 5), "ab"},  // read stops at the first zero byte
        {"a", std::string("\0x", 2), ""},
        {"a", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.field << " <- " << c.text.size() << " bytes");
        ASSERT_TRUE(open(makeStore(1)));
        // Writing "old" first makes every case a rewrite of a non-empty cell, including the
        // empty-text cases.
        ASSERT_TRUE(store->write(c.field, "old"));
        // write returns true even when the text is cut.
        EXPECT_TRUE(store->write(c.field, c.text));
        EXPECT_EQ(store->read(c.field), c.stored);
        ASSERT_TRUE(close());
        // Reopening reads the committed file, so the cut and the stop at a zero byte are shown to
        // be stored, not just held in memory.
        ASSERT_TRUE(open(dir.file("s.edb")));
        EXPECT_EQ(store->read(c.field), c.stored) << "after reopening";
        close();
    }
}

TEST_F(RecordStoreTest, RewritingACellKeepsOtherCellsIntact) {
    // Shorter texts reuse the cell's bytes, longer ones move: neither may touch
    // the neighbours.
    ASSERT_TRUE(open(makeStore(2)));
    // The texts go long, short, longer than the first, then empty, so the cell is both reused and
    // moved. "b" is rewritten after "a" each time and must keep its value.
    for (const std::string& text :
         {std::string("abcdefgh"), std::string("ab"), std::string(60, 'z'), std::string()}) {
        ASSERT_TRUE(store->write("a", text));
        ASSERT_TRUE(store->write("b", "bb"));
        EXPECT_EQ(store->read("a"), text);
        EXPECT_EQ(store->read("b"), "bb");
    }
    ASSERT_TRUE(store->skip());
    EXPECT_EQ(position(), "r2");
    ASSERT_TRUE(close());
    // Record 1's "a" ends with the last, empty text, and record 2 is untouched.
    EXPECT_EQ(testing::readStore(dir.file("s.edb"), fields), (Rows{{"", "bb"}, {"r2", ""}}));
}

// Only ASCII letters are folded, so "NAME" and "name" both reach "Name". GBK names must match byte
// for byte. An unknown name reads "" and refuses writes.
TEST_F(RecordStoreTest, FieldNamesMatchIgnoringAsciiCase) {
    ASSERT_TRUE(RecordStore::create(dir.file("n.edb"), testing::textFields({"Name", GB("名1")})));
    ASSERT_TRUE(open(dir.file("n.edb")));
    ASSERT_TRUE(store->addBlank());
    EXPECT_TRUE(store->write("NAME", "x"));
    EXPECT_EQ(store->read("name"), "x");
    EXPECT_TRUE(store->write(GB("名1"), "y"));
    EXPECT_EQ(store->read(GB("名1")), "y");
    EXPECT_FALSE(store->write("missing", "x"));
    EXPECT_EQ(store->read("missing"), "");
    EXPECT_FALSE(store->write(GB("名2"), "x"));
}

TEST_F(RecordStoreTest, CreateValidatesTheSchema) {
    auto one = [](std::string name, int maxLength = 100, FieldKind kind = FieldKind::Text) {
        return std::vector<FieldDefinition>{{std::move(name), kind, maxLength}};
    };
    struct Case {
        const char* what;
        std::vector<FieldDefinition> fields;
        bool valid;
    };
    // The cases show these rules. A name is 1 to 16 bytes and may not start with a digit. Letters,
    // digits, underscores and whole GBK characters are allowed, even one whose trail byte is '@',
    // but a lone '@', hyphen or space is not. maxLength runs from 1 to 1024, and the kind must be
    // a known FieldKind. Names must differ ignoring ASCII case, and GBK trail bytes are not
    // folded.
    const Case cases[] = {
        {"no fields", {}, false},
        {"empty name", one(""), false},
        {"leading digit", one("1a"), false},
        {"digit later", one("a1"), true},
        {"underscore", one("_x"), true},
        {"16 bytes", one(std::string(16, 'k')), true},
        {"17 bytes", one(std::string(17, 'k')), false},
        {"GBK name", one(GB("名1")), true},
        {"GBK with '@' trail byte", one("\x81\x40"), true},
        {"hyphen", one("a-b"), false},
        {"space", one("a b"), false},
        {"'@' alone", one("a@"), false},
        {"maxLength 0", one("a", 0), false},
        {"maxLength 1", one("a", 1), true},
        {"maxLength 1024", one("a", 1024), true},
        {"maxLength 1025", one("a", 1025), false},
        {"unknown kind", one("a", 100, static_cast<FieldKind>(2)), false},
        {"duplicate ignoring case", testing::textFields({"Ab", "aB"}), false},
        {"same bytes", testing::textFields({GB("名1"), GB("名1")}), false},
        // Trail bytes 0x41 'A' and 0x61 'a' belong to two different characters.
        {"GBK characters differing in a letter-like trail", testing::textFields({"\x81\x41", "\x81\x61"}),
         true},
        {"four-byte characters differing after the first byte",
         testing::textFields({"\x81\x30\x81\x30", "\x81\x31\x81\x30"}), true},
        {"distinct", testing::textFields({"a", "b", "c"}), true},
    };
    // A refused schema must leave no file behind. Each case removes the file so the next one
    // starts clean.
    for (const Case& c : cases) {
        EXPECT_EQ(RecordStore::create(dir.file("v.edb"), c.fields), c.valid) << c.what;
        EXPECT_EQ(dir.fs().exists(dir.file("v.edb")), c.valid) << c.what;
        dir.fs().remove(dir.file("v.edb"));
    }
    // An empty path is refused as well.
    EXPECT_FALSE(RecordStore::create("", fields));
}

TEST_F(RecordStoreTest, CreateReplacesAnExistingFileAndDoesNotOpenIt) {
    const std::string path = makeStore(3);
    const auto other = testing::textFields({"c"});
    ASSERT_TRUE(RecordStore::create(path, other));
    // tryLock succeeding shows that create released the lock file rather than leaving the store
    // open.
    EXPECT_NE(platform::fileSystem().tryLock(path + ".lock"), nullptr) << "left open";
    ASSERT_TRUE(open(path));
    // The old file was replaced entirely: it now has no records and only field "c", so "a" is
    // unknown.
    EXPECT_EQ(store->recordCount(), 0);
    ASSERT_EQ(store->fields().size(), 1u);
    EXPECT_EQ(store->fields()[0].name, "c");
    ASSERT_TRUE(store->addBlank());
    EXPECT_TRUE(store->write("c", "x"));
    EXPECT_FALSE(store->write("a", "x"));
}

// deleteCurrent only marks a record, and recordCount still counts marked records until
// purgeDeleted. The marks are committed with the file.
TEST_F(RecordStoreTest, DeletedRecordsStayUntilPurged) {
    ASSERT_TRUE(open(makeStore(5)));
    ASSERT_TRUE(store->skip());
    ASSERT_TRUE(store->deleteCurrent());  // r2
    EXPECT_EQ(position(), "r2");                // the cursor stays
    ASSERT_TRUE(store->skip(2));
    ASSERT_TRUE(store->deleteCurrent());  // r4
    ASSERT_TRUE(store->deleteCurrent());  // twice is still one mark
    EXPECT_EQ(store->recordCount(), 5);
    EXPECT_EQ(position(), "r4");
    // The marks are part of the file.
    ASSERT_TRUE(close());
    ASSERT_TRUE(open(dir.file("s.edb")));
    EXPECT_EQ(store->recordCount(), 5);
    // The cursor stands on r4 before the purge, and the purge moves it back to the first remaining
    // record.
    ASSERT_TRUE(store->skip(3));
    EXPECT_TRUE(store->purgeDeleted());
    EXPECT_EQ(store->recordCount(), 3);
    EXPECT_EQ(position(), "r1");
    EXPECT_EQ(testing::currentRows(*store, fields), (Rows{{"r1", ""}, {"r3", ""}, {"r5", ""}}));
    ASSERT_TRUE(close());
    EXPECT_EQ(testing::readStore(dir.file("s.edb"), fields), (Rows{{"r1", ""}, {"r3", ""}, {"r5", ""}}));
}

// Each marked record is reached from first() by skipping n - 1, so record numbers start at 1.
TEST_F(RecordStoreTest, PurgeCases) {
    struct Case {
        int records;
        std::vector<int> marked;  // record numbers
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {0, {}, {}},
        {3, {}, {"r1", "r2", "r3"}},
        {3, {1, 2, 3}, {}},
        {3, {1}, {"r2", "r3"}},
        {3, {3}, {"r1", "r2"}},
        {4, {1, 3}, {"r2", "r4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.records << " records, " << c.marked.size() << " marked");
        ASSERT_TRUE(open(makeStore(c.records)));
        for (int n : c.marked) {
            store->first();
            if (n > 1) {
                ASSERT_TRUE(store->skip(n - 1));
            }
            ASSERT_TRUE(store->deleteCurrent());
        }
        // Purging succeeds whether nothing, some or every record is marked.
        EXPECT_TRUE(store->purgeDeleted());
        EXPECT_EQ(store->recordCount(), static_cast<int>(c.left.size()));
        std::vector<std::string> left;
        for (const Row& row : testing::currentRows(*store, fields)) left.push_back(row[0]);
        EXPECT_EQ(left, c.left);
        close();
    }
}

// After close the optional still holds the closed store. Every operation then fails or reads as
// empty, and the file keeps its committed rows.
TEST_F(RecordStoreTest, AClosedStoreRefusesEveryOperation) {
    ASSERT_TRUE(open(makeStore(2)));
    ASSERT_TRUE(close());
    EXPECT_EQ(store->recordCount(), 0);
    store->first();
    EXPECT_FALSE(store->skip());
    EXPECT_FALSE(store->addBlank());
    EXPECT_EQ(store->read("a"), "");
    EXPECT_FALSE(store->write("a", "x"));
    EXPECT_FALSE(store->deleteCurrent());
    EXPECT_FALSE(store->purgeDeleted());
    EXPECT_FALSE(store->setPassword("p"));
    EXPECT_TRUE(close());  // does nothing
    EXPECT_EQ(testing::readStore(dir.file("s.edb"), fields), (Rows{{"r1", ""}, {"r2", ""}}));
}

TEST_F(RecordStoreTest, StoresOpenAtOnceKeepTheirOwnCursorsAndEachFileOpensOnce) {
    const std::string first = makeStore(1);
    const std::string second = dir.file("t.edb");
    ASSERT_TRUE(testing::writeStore(second, fields, {{"t1", ""}, {"t2", ""}}));

    auto one = RecordStore::open(first);
    auto two = RecordStore::open(second);
    ASSERT_TRUE(one && two);
    ASSERT_TRUE(two->skip());
    EXPECT_EQ(one->read("a"), "r1");
    EXPECT_EQ(two->read("a"), "t2");
    // Either file again: refused while its store is open.
    EXPECT_FALSE(RecordStore::open(first));
    EXPECT_FALSE(RecordStore::open(second));

    // A moved store still owns its file; what it was moved from owns nothing.
    RecordStore moved = std::move(*two);
    // Moving transfers ownership of the open file. The moved-from store is not open, and resetting
    // it does not free the file, which stays refused until the moved store closes.
    EXPECT_FALSE(two->isOpen());
    two.reset();
    EXPECT_FALSE(RecordStore::open(second));
    EXPECT_EQ(moved.read("a"), "t2");
    EXPECT_TRUE(moved.close());
    // Once the moved store closes, the second file opens again. The first is still held by one.
    EXPECT_TRUE(RecordStore::open(second));
    EXPECT_FALSE(RecordStore::open(first));
}

// Nothing commits by accident: a store dropped on an early return or an
// exception leaves the file as it was, and free for the next open.
TEST_F(RecordStoreTest, AStoreDestroyedWithoutCloseAbandonsItsChangesAndFreesTheFile) {
    const std::string path = makeStore(2);
    const std::string before = *dir.fs().get(path);
    {
        auto dropped = RecordStore::open(path);
        ASSERT_TRUE(dropped);
        ASSERT_TRUE(dropped->write("a", "changed"));
        ASSERT_TRUE(dropped->addBlank());
        // While the unclosed store lives it holds the lock. Destroying it must both leave the
        // bytes unchanged and release the lock.
        EXPECT_EQ(platform::fileSystem().tryLock(path + ".lock"), nullptr);
    }
    EXPECT_EQ(*dir.fs().get(path), before);
    EXPECT_NE(platform::fileSystem().tryLock(path + ".lock"), nullptr);
    ASSERT_TRUE(open(path));
    EXPECT_EQ(position(), "r1");
}

TEST_F(RecordStoreTest, AlreadyOpenIsJudgedIgnoringCaseAndSeparator) {
    const std::string path = makeStore(1);
    ASSERT_TRUE(open(path));
    // The test name says this spelling is the open path in another letter case and separator. It
    // is refused, and so is create on the open path, without moving the open store's cursor.
    EXPECT_FALSE(RecordStore::open("c:/VORDA/S.EDB"));
    EXPECT_FALSE(RecordStore::create(path, fields));
    EXPECT_EQ(position(), "r1");
}

TEST_F(RecordStoreTest, PasswordMustMatchTheStore) {
    const std::string plain = makeStore(1);
    const std::string locked = dir.file("p.edb");
    ASSERT_TRUE(testing::writeStore(locked, fields, {{"p1", ""}}, "secret"));
    struct Case {
        std::string path;
        std::optional<std::string> password;
        bool opens;
    };
    // The comparison is exact: letter case and a trailing space matter. Any password on a plain
    // store is refused.
    const Case cases[] = {
        {plain, std::nullopt, true}, {plain, "", true},  // an empty password is none
        {plain, "secret", false},    {locked, std::nullopt, false},
        {locked, "", false},        {locked, "Secret", false},
        {locked, "secret ", false}, {locked, "secret", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open(c.path, c.password), c.opens)
            << c.path << " with " << c.password.value_or("(none)");
        close();
    }
}

// setPassword takes effect at close. Setting "" removes the password, so the plain read at the end
// succeeds.
TEST_F(RecordStoreTest, SetPasswordChangesWhatOpenNeeds) {
    const std::string path = makeStore(1);
    ASSERT_TRUE(open(path));
    ASSERT_TRUE(store->setPassword("one"));
    ASSERT_TRUE(close());
    EXPECT_FALSE(open(path));
    ASSERT_TRUE(open(path, "one"));
    ASSERT_TRUE(store->setPassword("two"));
    ASSERT_TRUE(close());
    EXPECT_FALSE(open(path, "one"));
    ASSERT_TRUE(open(path, "two"));
    ASSERT_TRUE(store->setPassword(""));
    ASSERT_TRUE(close());
    EXPECT_EQ(testing::readStore(path, fields), (Rows{{"r1", ""}}));
}

TEST_F(RecordStoreTest, NothingReachesTheDiskBeforeCloseAndAnUnchangedStoreIsNotWritten) {
    const std::string path = makeStore(2);
    const std::string before = *dir.fs().get(path);
    // The wrapper logs every call it forwards to the memory file system. No logged step may start
    // with "writeAll" when nothing changed.
    testing::FaultyFileSystem faulty(dir.fs());
    platform::setFileSystem(&faulty);

    ASSERT_TRUE(open(path));
    // Writing the text the cell already holds is not a change.
    ASSERT_TRUE(store->write("a", "r1"));  // same text: no change
    store->first();
    (void)store->read("a");
    EXPECT_TRUE(store->purgeDeleted());  // nothing marked: no change
    EXPECT_TRUE(close());
    for (const std::string& step : faulty.log())
        EXPECT_EQ(step.rfind("writeAll", 0), std::string::npos) << step;
    EXPECT_EQ(*dir.fs().get(path), before);

    ASSERT_TRUE(open(path));
    ASSERT_TRUE(store->write("a", "changed"));
    ASSERT_TRUE(store->addBlank());
    // Changes stay in memory, and the file's bytes change only at close.
    EXPECT_EQ(*dir.fs().get(path), before);
    EXPECT_TRUE(close());
    EXPECT_NE(*dir.fs().get(path), before);
}

TEST_F(RecordStoreTest, KeyIsDerivedOncePerFileAndSaltKeptAcrossCommits) {
    const std::string path = makeStore(1);
    // The lambdas read the salt as 16 bytes at offset 16 and the nonce as 12 bytes at offset 32 of
    // the file.
    const auto saltOf = [&] { return dir.fs().get(path)->substr(16, 16); };
    const auto nonceOf = [&] { return dir.fs().get(path)->substr(32, 12); };
    const std::string salt = saltOf();
    const std::uint64_t derivations = crypto::derivationCount();
    for (int i = 0; i < 3; ++i) {
        const std::string nonce = nonceOf();
        ASSERT_TRUE(open(path));
        ASSERT_TRUE(store->write("a", "v" + std::to_string(i)));
        ASSERT_TRUE(close());
        EXPECT_EQ(saltOf(), salt);
        EXPECT_NE(nonceOf(), nonce);
    }
    // Each commit keeps the salt and draws a new nonce. The derivation count staying put shows
    // that no key was derived again for the same password and salt.
    EXPECT_EQ(crypto::derivationCount(), derivations);

    ASSERT_TRUE(open(path));
    ASSERT_TRUE(store->setPassword("p"));
    ASSERT_TRUE(close());
    // A new password brings a new salt.
    EXPECT_NE(saltOf(), salt);
}

TEST_F(RecordStoreTest, TheFileHoldsNoPlainText) {
    const std::string ascii = "plain-entry-text";
    const std::string chinese = GB("中文条目内容");
    const std::string unprotected = dir.file("u.edb");
    const std::string locked = dir.file("l.edb");
    // Both files, with a password and without, must hide the ASCII, GBK and short texts, so even a
    // store without a password keeps its body unreadable in the clear.
    ASSERT_TRUE(testing::writeStore(unprotected, fields, {{ascii, "abcd"}, {chinese, ""}}));
    ASSERT_TRUE(testing::writeStore(locked, fields, {{ascii, "abcd"}, {chinese, ""}}, "pw"));
    for (const std::string& path : {unprotected, locked}) {
        const std::string bytes = *dir.fs().get(path);
        for (const std::string& secret : {ascii, chinese, std::string("abcd")})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << path;
    }
}

// A file built by openNew is on disk whole or not at all: a crash before close
// leaves the old file, never a store without its password or records.
TEST_F(RecordStoreTest, OpenNewWritesTheWholeFileAtCloseOnly) {
    const std::string path = makeStore(2);
    const std::string before = *dir.fs().get(path);
    const auto other = testing::textFields({"c"});
    // openNew takes the lock at once, so the path cannot be opened again, but it writes nothing
    // until close.
    ASSERT_TRUE(openNew(path, other));
    EXPECT_FALSE(RecordStore::open(path)) << "already open";
    EXPECT_EQ(platform::fileSystem().tryLock(path + ".lock"), nullptr);
    EXPECT_EQ(store->recordCount(), 0);
    ASSERT_TRUE(store->setPassword("pw"));
    ASSERT_TRUE(store->addBlank());
    ASSERT_TRUE(store->write("c", "x"));
    EXPECT_EQ(*dir.fs().get(path), before);
    ASSERT_TRUE(close());
    EXPECT_EQ(testing::readStore(path, other, "pw"), (Rows{{"x"}}));

    // With nothing added it still writes an empty store.
    ASSERT_TRUE(openNew(path, fields));
    ASSERT_TRUE(close());
    EXPECT_EQ(testing::readStore(path, fields), Rows{});
    // With no fields the schema is invalid, so openNew refuses it.
    EXPECT_FALSE(openNew(path, {}));
}

TEST_F(RecordStoreTest, OpenHoldsTheLockFileUntilClose) {
    const std::string path = makeStore(1);
    ASSERT_TRUE(open(path));
    // The lock is the file at the store's path plus ".lock". Another tryLock fails while the store
    // is open and succeeds after close.
    EXPECT_EQ(platform::fileSystem().tryLock(path + ".lock"), nullptr);
    ASSERT_TRUE(close());
    EXPECT_NE(platform::fileSystem().tryLock(path + ".lock"), nullptr);
}

TEST_F(RecordStoreTest, AStoreLockedElsewhereCannotBeOpenedOrCreated) {
    const std::string path = makeStore(1);
    // setLockWait bounds how long open and create wait for a lock held elsewhere, which keeps the
    // refused attempts short.
    setLockWait(std::chrono::milliseconds(50));
    auto other = platform::fileSystem().tryLock(path + ".lock");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(open(path));
    EXPECT_FALSE(RecordStore::create(path, fields));
    other.reset();
    EXPECT_TRUE(open(path));
}

TEST_F(RecordStoreTest, OpenStoreUsesTheRunDirectoryAndAccessPassword) {
    // openStore joins the name to the run directory and opens with the access password, so it
    // fails while no such file exists.
    EXPECT_FALSE(openStore("s.edb", DataKey()));
    const std::string path = dir.file("s.edb");
    ASSERT_TRUE(testing::writeStore(path, fields, {{"x", ""}}, "kvpLZN&708!tb"));
    store = openStore("s.edb", DataKey());
    ASSERT_TRUE(store);
    EXPECT_EQ(position(), "x");
}

// Trailing '/' and '\' separators are dropped, except a lone root "/" and a 0x5C that is the trail
// byte of a two-byte character. Setting "" falls back to the program directory.
TEST(RunDirectory, DropsTrailingSeparatorsButNotATrailByte) {
    struct Case {
        std::string set;
        std::string got;
    };
    const Case cases[] = {
        {"C:\\dir", "C:\\dir"},
        {"C:\\dir\\", "C:\\dir"},
        {"/tmp/dir//", "/tmp/dir"},
        {"/", "/"},
        // 0x95 0x5C is one character whose trail byte is a backslash.
        {"C:\\\x95\x5C", "C:\\\x95\x5C"},
    };
    for (const Case& c : cases) {
        setRunDirectory(c.set);
        EXPECT_EQ(runDirectory(), c.got) << c.set;
    }
    setRunDirectory("");
    EXPECT_EQ(runDirectory(), platform::programDirectory());
}

// On real files with a GBK name, a commit leaves no ".tmp" file beside the store. The ".lock" file
// stays after close and is held again by the next open.
TEST(RecordStoreRealFiles, CommitReplacesTheFileAndLeavesNoTempFile) {
    testing::TempRunDirectory dir;
    const auto fields = testing::textFields({"a"});
    const std::string path = dir.file(GB("库.edb"));
    ASSERT_TRUE(testing::writeStore(path, fields, {{"one"}}));
    auto store = RecordStore::open(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->write("a", "two"));
    ASSERT_TRUE(store->close());
    EXPECT_EQ(testing::readStore(path, fields), (Rows{{"two"}}));
    EXPECT_FALSE(platform::fileSystem().exists(path + ".tmp"));
    EXPECT_TRUE(platform::fileSystem().exists(path + ".lock"));

    store = RecordStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(platform::fileSystem().tryLock(path + ".lock"), nullptr);
}

// For 20 rounds, prepareKey on another thread races the open. clearKeyCache empties the cache
// before each race, so exactly one derivation per round shows that the loser reused the winner's
// key.
TEST(RecordStoreRealFiles, AKeyMadeAheadOnAnotherThreadIsMadeOnce) {
    testing::TempRunDirectory dir;
    const auto fields = testing::textFields({"a"});
    const std::string path = dir.file("keyed.edb");
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(testing::writeStore(path, fields, {{"one"}}, "secret"));
        crypto::clearKeyCache();
        const std::uint64_t before = crypto::derivationCount();
        std::thread ahead([&] { prepareKey(path, "secret"); });
        auto store = RecordStore::open(path, std::string("secret"));
        const bool opened = store.has_value();
        const std::string text = opened ? store->read("a") : std::string();
        store.reset();
        ahead.join();
        ASSERT_TRUE(opened);
        EXPECT_EQ(text, "one");
        EXPECT_EQ(crypto::derivationCount(), before + 1) << "round " << round;
    }
}

TEST(RecordStoreRealFiles, AKeyMadeAheadNeverStopsACommit) {
    // On Windows a file being read cannot be replaced: the reading ahead must
    // keep to the store's lock as opens do. Each round the key is made ahead
    // just as the commit starts, and the next round waits for it.
    testing::TempRunDirectory dir;
    const auto fields = testing::textFields({"a"});
    const std::string path = dir.file("read.edb");
    // 20000 rows of 90 bytes make the file large, so preparing the key ahead overlaps the commit.
    ASSERT_TRUE(testing::writeStore(path, fields, Rows(20000, Row{std::string(90, 'x')}), "secret"));
    constexpr int kRounds = 30;
    std::atomic<int> committing{-1}, madeAhead{0};
    std::thread ahead([&] {
        for (int round = 0; round < kRounds; ++round) {
            while (committing < round) std::this_thread::yield();
            prepareKey(path, "secret");
            madeAhead = round + 1;
        }
    });
    int failed = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto store = RecordStore::open(path, std::string("secret"));
        bool ok = store && store->write("a", std::to_string(round));
        // Setting committing lets the helper thread start prepareKey for this round just as close
        // commits.
        committing = round;
        // close is attempted whenever a store was opened, even after a failed write. A failed
        // commit counts as a failed round.
        ok = store && store->close() && ok;
        if (!ok) ++failed;
        store.reset();
        while (madeAhead <= round) std::this_thread::yield();
    }
    ahead.join();
    EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace vorda::storage
