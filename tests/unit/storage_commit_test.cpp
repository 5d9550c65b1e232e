// Commits under failure and crashes: every file step of a handler is made to
// fail, or the world stops at it; the store then holds the old or the new
// content and nothing else, and a failed commit says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/filesystem.h"
#include "storage/data_key.h"
#include "storage/record_store.h"
#include "storage/store_tuning.h"
#include "support/faulty_filesystem.h"
#include "support/memory_filesystem.h"
#include "support/run_directory.h"
#include "support/store_contents.h"
#include "text/gb18030.h"

namespace vorda::storage {
namespace {

using testing::Rows;

class CommitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failing tryLock is retried for a while; here once is enough.
        setLockWait(std::chrono::milliseconds(0));
        ASSERT_TRUE(testing::writeStore(path, fields, oldRows, password));
        oldBytes = *dir.fs().get(path);
    }

    // A typical handler: open, change several records, close.
    // Returns {opened, closed}.
    std::pair<bool, bool> editHandler() {
        auto store = RecordStore::open(path, password);
        if (!store) return {false, false};
        store->write("a", "new1");
        store->skip();
        store->deleteCurrent();
        store->purgeDeleted();
        store->addBlank();
        store->write("a", GB("新的"));
        store->write("b", std::string(300, 'z'));
        return {true, store->close()};
    }

    // Puts the store back as SetUp left it, with no stray temp file.
    void restore() {
        platform::setFileSystem(&dir.fs());
        dir.fs().put(path, oldBytes);
        dir.fs().remove(path + ".tmp");
    }

    int stepsOfACleanRun() {
        restore();
        testing::FaultyFileSystem counting(dir.fs());
        platform::setFileSystem(&counting);
        const auto [opened, closed] = editHandler();
        EXPECT_TRUE(opened && closed);
        const int steps = counting.steps();
        restore();
        return steps;
    }

    // After a "restart": the file holds the old or the new rows.
    Rows contentAfterRestart() {
        platform::setFileSystem(&dir.fs());
        auto rows = testing::readStore(path, fields, password);
        return rows.value_or(Rows{{"(does not open)"}});
    }

    testing::MemoryRunDirectory dir;
    const std::string path = dir.file("c.edb");
    const std::optional<std::string> password = std::string("pw");
    const std::vector<FieldDefinition> fields = testing::textFields({"a", "b"});
    const Rows oldRows = {{"old1", "x"}, {"old2", "y"}, {"old3", "z"}};
    const Rows newRows = {{"new1", "x"}, {"old3", "z"}, {GB("新的"), std::string(100, 'z')}};
    std::string oldBytes;
};

TEST_F(CommitTest, ACleanRunWritesTheNewContent) {
    const auto [opened, closed] = editHandler();
    EXPECT_TRUE(opened && closed);
    EXPECT_EQ(contentAfterRestart(), newRows);
}

TEST_F(CommitTest, ACrashAtAnyStepLeavesTheOldOrTheNewContent) {
    const int steps = stepsOfACleanRun();
    ASSERT_GE(steps, 4);  // lock, read, write temp, replace at least
    for (int n = 1; n <= steps + 1; ++n) {
        SCOPED_TRACE("crash at step " + std::to_string(n));
        restore();
        testing::FaultyFileSystem faulty(dir.fs());
        platform::setFileSystem(&faulty);
        faulty.crashAtStep(n);
        const auto [opened, closed] = editHandler();
        if (n <= steps) {
            EXPECT_FALSE(opened && closed) << "a commit cut short must not report success";
        }
        const Rows content = contentAfterRestart();
        EXPECT_TRUE(content == oldRows || content == newRows);
        if (n > steps) {
            EXPECT_EQ(content, newRows);
        }
        // A torn temp file from the crash does not stand in the way of the next run.
        dir.fs().put(path, oldBytes);
        const auto [againOpened, againClosed] = editHandler();
        EXPECT_TRUE(againOpened && againClosed);
        EXPECT_EQ(contentAfterRestart(), newRows);
    }
}

TEST_F(CommitTest, AFailedStepIsReportedAndLeavesTheOldFile) {
    const int steps = stepsOfACleanRun();
    for (int n = 1; n <= steps; ++n) {
        SCOPED_TRACE("failing step " + std::to_string(n));
        restore();
        testing::FaultyFileSystem faulty(dir.fs());
        platform::setFileSystem(&faulty);
        faulty.failStep(n);
        const auto [opened, closed] = editHandler();
        EXPECT_FALSE(opened && closed);
        EXPECT_EQ(*dir.fs().get(path), oldBytes);
        EXPECT_FALSE(dir.fs().exists(path + ".tmp"));
        EXPECT_FALSE(dir.fs().isLocked(path + ".lock"));
        EXPECT_EQ(contentAfterRestart(), oldRows);
    }
}

TEST_F(CommitTest, ACreateCutShortLeavesTheOldFileOrAnEmptyStore) {
    testing::FaultyFileSystem counting(dir.fs());
    platform::setFileSystem(&counting);
    ASSERT_TRUE(RecordStore::create(path, fields));
    const int steps = counting.steps();
    for (int n = 1; n <= steps; ++n) {
        SCOPED_TRACE("crash at step " + std::to_string(n));
        restore();
        testing::FaultyFileSystem faulty(dir.fs());
        platform::setFileSystem(&faulty);
        faulty.crashAtStep(n);
        EXPECT_FALSE(RecordStore::create(path, fields));
        const Rows content = contentAfterRestart();
        EXPECT_TRUE(content == oldRows || content.empty());
    }
}

TEST_F(CommitTest, AReadOnlyStoreFileFailsTheCommitAndStaysAsItWas) {
    auto store = RecordStore::open(path, password);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->write("a", "changed"));
    ASSERT_TRUE(dir.fs().setAttributes(path, platform::kAttrReadOnly));
    EXPECT_FALSE(store->close());
    EXPECT_EQ(*dir.fs().get(path), oldBytes);
    EXPECT_FALSE(dir.fs().exists(path + ".tmp"));
}

// Another process (a virus scanner, an indexer) holding the store file open
// for a moment blocks the swap; the commit tries again until its time is up,
// and stays atomic either way. Any other failure of the swap is final.
TEST_F(CommitTest, ASwapBlockedByAnotherProcessIsTriedAgainForAWhile) {
    EXPECT_EQ(kDefaultReplaceWait, std::chrono::milliseconds(2000));
    struct Case {
        const char* what;
        int blockedTimes;
        std::chrono::milliseconds wait;
        bool committed;
    };
    const Case cases[] = {
        {"blocked once", 1, kDefaultReplaceWait, true},
        {"blocked several times", 5, kDefaultReplaceWait, true},
        {"blocked past the wait", 1'000'000, std::chrono::milliseconds(100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        testing::FaultyFileSystem faulty(dir.fs());
        platform::setFileSystem(&faulty);
        setReplaceWait(c.wait);
        faulty.replaceInUse(c.blockedTimes);
        const auto [opened, closed] = editHandler();
        setReplaceWait(kDefaultReplaceWait);
        EXPECT_TRUE(opened);
        EXPECT_EQ(closed, c.committed);
        const auto replaces = std::count_if(faulty.log().begin(), faulty.log().end(),
                                            [](const std::string& line) { return line.starts_with("replace "); });
        if (c.committed) {
            EXPECT_EQ(replaces, c.blockedTimes + 1);
        } else {
            EXPECT_GT(replaces, 1);
        }
        EXPECT_EQ(contentAfterRestart(), c.committed ? newRows : oldRows);
        EXPECT_FALSE(dir.fs().exists(path + ".tmp"));
        EXPECT_FALSE(dir.fs().isLocked(path + ".lock"));
    }

    // A swap that fails for another reason is not tried again.
    restore();
    testing::FaultyFileSystem counting(dir.fs());
    platform::setFileSystem(&counting);
    ASSERT_TRUE(editHandler().second);
    const auto at = std::find_if(counting.log().begin(), counting.log().end(),
                                 [](const std::string& line) { return line.starts_with("replace "); });
    ASSERT_NE(at, counting.log().end());
    const int replaceStep = static_cast<int>(at - counting.log().begin()) + 1;
    restore();
    testing::FaultyFileSystem faulty(dir.fs());
    platform::setFileSystem(&faulty);
    faulty.failStep(replaceStep);
    EXPECT_FALSE(editHandler().second);
    EXPECT_EQ(std::count_if(faulty.log().begin(), faulty.log().end(),
                            [](const std::string& line) { return line.starts_with("replace "); }),
              1);
    EXPECT_EQ(contentAfterRestart(), oldRows);
}

// In a folder nothing can be written to, a store opens without its lock file
// for reading; every change then fails at close and leaves every file as it
// was, and a close without changes succeeds.
TEST_F(CommitTest, AReadOnlyFolderOpensForReadingAndRefusesEveryChange) {
    dir.fs().setReadOnlyFolder(dir.path());
    const auto filesBefore = dir.fs().paths();
    {
        auto store = RecordStore::open(path, password);
        ASSERT_TRUE(store) << "a read-only folder must still open for reading";
        EXPECT_EQ(store->recordCount(), 3);
        EXPECT_EQ(store->read("a"), "old1");
        EXPECT_FALSE(RecordStore::open(path, password)) << "still open once in a process";
        EXPECT_TRUE(store->close()) << "nothing changed, nothing to write";
    }
    const std::pair<const char*, std::function<bool()>> writes[] = {
        {"edit", [&] { return editHandler().second; }},
        {"create", [&] { return RecordStore::create(path, fields); }},
        {"create another", [&] { return RecordStore::create(dir.file("new.edb"), fields); }},
        {"open new", [&] {
             auto store = RecordStore::openNew(dir.file("new.edb"), fields);
             return store && store->close();
         }},
        {"set password", [&] {
             auto store = RecordStore::open(path, password);
             return store && store->setPassword("other") && store->close();
         }},
    };
    for (const auto& [what, write] : writes) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(write());
        EXPECT_EQ(dir.fs().paths(), filesBefore);
        EXPECT_EQ(*dir.fs().get(path), oldBytes);
    }
    dir.fs().setReadOnlyFolder(dir.path(), false);
    EXPECT_TRUE(editHandler().second) << "writable again";
}

TEST(CommitRealFiles, ACommitThatCannotReplaceReportsFailureAndCleansUp) {
    testing::TempRunDirectory dir;
    // The store's name is taken by a directory: the temp file is written, the
    // swap fails.
    std::filesystem::create_directory(dir.nativePath() / "taken.edb");
    const std::string path = dir.file("taken.edb");
    EXPECT_FALSE(RecordStore::create(path, testing::textFields({"a"})));
    EXPECT_FALSE(platform::fileSystem().exists(path + ".tmp"));
    EXPECT_FALSE(RecordStore::open(path));
}

TEST(CommitRealFiles, ACreateInAMissingDirectoryFails) {
    testing::TempRunDirectory dir;
    setLockWait(std::chrono::milliseconds(0));  // not even the lock file can be made
    EXPECT_FALSE(RecordStore::create(dir.file("no\\such\\s.edb"), testing::textFields({"a"})));
}

// Entries of many megabytes are sealed on one thread while another
// authenticates and writes them.
Rows largeRows() {
    Rows rows{{"head"}};
    for (int r = 0; r < 3000; ++r) rows.push_back({std::to_string(r) + std::string(900, static_cast<char>('a' + r % 26))});
    return rows;
}

bool sealLarge(const std::string& path, const DataKey& key) {
    const auto fields = testing::textFields({"a"}, 1000);
    if (!testing::writeStore(path, fields, largeRows())) return false;
    auto store = RecordStore::open(path);
    return store && store->sealEntries(key) && store->close();
}

TEST(CommitRealFiles, LargeEntriesReadBackWholeWithTheKeyAndCheckedWithoutIt) {
    testing::TempRunDirectory dir;
    const std::string path = dir.file("large.edb");
    const DataKey key = testing::testDataKey('L');
    ASSERT_TRUE(sealLarge(path, key));
    forgetKeptContent();
    const auto fields = testing::textFields({"a"}, 1000);
    EXPECT_EQ(testing::readStore(path, fields, std::nullopt, key), largeRows());
    EXPECT_EQ(testing::readStore(path, fields, std::nullopt, DataKey()), (Rows{{"head"}}));

    // The check of the entries covers every piece, the last one too.
    std::string good;
    ASSERT_TRUE(platform::fileSystem().readAll(path, good));
    for (const std::size_t from_end : {std::size_t{1}, std::size_t{20}, good.size() / 3}) {
        std::string damaged = good;
        damaged[damaged.size() - from_end] ^= 0x04;
        ASSERT_TRUE(platform::fileSystem().writeAll(path, damaged));
        EXPECT_EQ(RecordStore::tryOpen(path, std::nullopt, DataKey()).failure, OpenFailure::Damaged) << from_end;
    }
}

// Writers of files that fail once they reach a given offset.
class FailingWriters : public testing::MemoryFileSystem {
public:
    std::uint64_t failFrom = UINT64_MAX;

    std::unique_ptr<platform::FileWriter> createFile(const std::string& path) override {
        class Writer : public platform::FileWriter {
        public:
            Writer(std::unique_ptr<platform::FileWriter> inner, std::uint64_t failFrom)
                : inner_(std::move(inner)), failFrom_(failFrom) {}
            bool writeAt(std::uint64_t offset, std::string_view bytes) override {
                return offset + bytes.size() <= failFrom_ && inner_->writeAt(offset, bytes);
            }
            bool finish() override { return inner_->finish(); }

        private:
            std::unique_ptr<platform::FileWriter> inner_;
            std::uint64_t failFrom_;
        };
        return std::make_unique<Writer>(MemoryFileSystem::createFile(path), failFrom);
    }
};

TEST(CommitWriters, AWriteThatFailsAnywhereFailsTheCommitAndLeavesTheOldFile) {
    testing::MemoryRunDirectory dir;
    FailingWriters fs;
    platform::setFileSystem(&fs);
    const std::string path = dir.file("large.edb");
    const DataKey key = testing::testDataKey('L');
    ASSERT_TRUE(sealLarge(path, key));
    const std::string before = *fs.get(path);
    for (const std::uint64_t failFrom : {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{1} << 20,
                                         static_cast<std::uint64_t>(before.size() - 1)}) {
        SCOPED_TRACE(failFrom);
        fs.failFrom = failFrom;
        auto store = RecordStore::open(path, std::nullopt, key);
        ASSERT_TRUE(store && store->write("a", "changed"));
        EXPECT_FALSE(store->close());
        EXPECT_EQ(*fs.get(path), before);
        EXPECT_FALSE(fs.exists(path + ".tmp"));
    }
}

}  // namespace
}  // namespace vorda::storage
