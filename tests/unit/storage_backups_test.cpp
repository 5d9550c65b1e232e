// Backups of the store files: kept by each commit that succeeds, never half
// written, pruned by their rule, and restored when a store will not open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/filesystem.h"
#include "datafiles/program_backups.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "support/faulty_filesystem.h"
#include "support/run_directory.h"
#include "support/store_contents.h"

namespace vorda::storage {

using namespace datafiles;  // the program's files
namespace {

using platform::LocalTime;
using testing::Rows;

// The clock the commits read, moved by the tests.
LocalTime scriptedNow{2026, 12, 1, 9, 0, 0, 0};
LocalTime scriptedTime() { return scriptedNow; }

class BackupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setLocalTimeSource(scriptedTime);
        scriptedNow = {2026, 12, 1, 9, 0, 0, 0};
        ASSERT_TRUE(testing::writeStore(path, testing::textFields({"a"}), {{"v0"}}, accessPassword()));
    }
    void TearDown() override { platform::setLocalTimeSource(nullptr); }

    // One committed change through the program's way of opening stores.
    bool save(const std::string& text) {
        auto store = openStore("s.edb", DataKey());
        return store && store->write("a", text) && store->close();
    }
    std::string bytes(const std::string& p) { return dir.fs().get(p).value_or("<none>"); }
    std::vector<std::string> backupNames() {
        std::vector<std::string> names;
        for (const Backup& b : backupsOf(path)) names.push_back(b.path.substr(b.path.rfind('\\') + 1));
        return names;
    }
    void advance(int minutes) {
        scriptedNow.minute += minutes;
        while (scriptedNow.minute >= 60) scriptedNow.minute -= 60, ++scriptedNow.hour;
    }

    testing::MemoryRunDirectory dir;
    const std::string path = dir.file("s.edb");
};

TEST_F(BackupsTest, EachCommitKeepsTheFileItReplacesAndAFailedOneNone) {
    const std::string v0 = bytes(path);
    ASSERT_TRUE(save("v1"));
    EXPECT_EQ(backupNames(), (std::vector<std::string>{"s.edb.20261201-090000-000.bak"}));
    EXPECT_EQ(bytes(backupsOf(path).at(0).path), v0) << "the file as it was, sealed as it was";
    const std::string v1 = bytes(path);

    advance(1);
    testing::FaultyFileSystem faulty(dir.fs());
    platform::setFileSystem(&faulty);
    faulty.failNth("replace " + path + ".tmp", 1);
    EXPECT_FALSE(save("v2"));
    platform::setFileSystem(&dir.fs());
    EXPECT_EQ(backupNames().size(), 1u) << "a commit that failed keeps no backup";
    EXPECT_EQ(bytes(path), v1);

    ASSERT_TRUE(save("v2"));
    EXPECT_EQ(backupNames(), (std::vector<std::string>{"s.edb.20261201-090100-000.bak", "s.edb.20261201-090000-000.bak"}));
    EXPECT_EQ(bytes(backupsOf(path).at(0).path), v1);
}

// A mark of work an earlier commit left for the backups stays until that
// work is done: a later commit that fails has no business with it.
TEST_F(BackupsTest, AFailedSealingCommitLeavesAnEarlierMarkOfUnfinishedWork) {
    for (const bool markedBefore : {false, true}) {
        SCOPED_TRACE(markedBefore ? "marked before" : "not marked");
        if (markedBefore) {
            ASSERT_TRUE(markPending(path));
        }
        testing::FaultyFileSystem faulty(dir.fs());
        platform::setFileSystem(&faulty);
        faulty.failNth("replace " + path + ".tmp", 1);
        auto store = openStore("s.edb", DataKey());
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->sealEntries(DataKey::generate()));
        EXPECT_FALSE(store->close());
        platform::setFileSystem(&dir.fs());
        EXPECT_EQ(isPending(path), markedBefore);
        clearPending(path);
    }
}

TEST_F(BackupsTest, WithoutHardLinksTheBackupIsACopy) {
    dir.fs().setHardLinks(false);
    const std::string v0 = bytes(path);
    ASSERT_TRUE(save("v1"));
    ASSERT_EQ(backupNames().size(), 1u);
    EXPECT_EQ(bytes(backupsOf(path).at(0).path), v0);
}

// A backup's name bears the time its file was replaced; what it holds was
// saved before, and its last write time says when, a second name or a copy.
TEST_F(BackupsTest, EveryBackupTellsWhenItsContentWasSaved) {
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "copies");
        dir.fs().setHardLinks(links);
        scriptedNow = {2026, 12, 1, 9, 0, 0, 0};
        ASSERT_TRUE(testing::writeStore(path, testing::textFields({"a"}), {{"v0"}}, accessPassword()));
        advance(5);
        ASSERT_TRUE(save("v1"));
        advance(5);
        ASSERT_TRUE(save("v2"));
        const std::vector<Backup> backups = backupsOf(path);
        ASSERT_GE(backups.size(), 2u);
        EXPECT_EQ(backups[0].time, (LocalTime{2026, 12, 1, 9, 10, 0, 0}));
        EXPECT_EQ(savedTime(backups[0]), (LocalTime{2026, 12, 1, 9, 5, 0, 0}));
        EXPECT_EQ(savedTime(backups[1]), (LocalTime{2026, 12, 1, 9, 0, 0, 0}));
        for (const Backup& b : backups) dir.fs().remove(b.path);
    }
}

TEST_F(BackupsTest, ABackupThatCannotBeKeptCostsTheCommitNothing) {
    dir.fs().setReadOnlyFolder(backupFolder(path));
    EXPECT_TRUE(save("v1"));
    EXPECT_TRUE(backupNames().empty());
    EXPECT_EQ(testing::readStore(path, testing::textFields({"a"}), accessPassword()), (Rows{{"v1"}}));
}

// A link and a removal are only names until their folder is synced: a power
// cut after the commit must neither take a backup back nor bring a pruned
// one back.
TEST_F(BackupsTest, APowerCutAfterCommitsKeepsTheirBackupsAsTheyWere) {
    for (int i = 1; i <= kKeptVersions + 2; ++i) {
        advance(1);
        ASSERT_TRUE(save("v" + std::to_string(i)));
    }
    const std::vector<std::string> kept = backupNames();
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(kKeptVersions));
    dir.fs().powerCut();
    EXPECT_EQ(backupNames(), kept);
}

TEST_F(BackupsTest, StoresOpenedDirectlyKeepNone) {
    auto store = RecordStore::open(path, accessPassword());
    ASSERT_TRUE(store && store->write("a", "v1") && store->close());
    EXPECT_TRUE(backupNames().empty());
}

// The world stops at any step of a commit with its backup: the store opens,
// holding the old text or the new one, and every backup there opens whole.
TEST_F(BackupsTest, ACrashAtAnyStepLeavesAStoreThatOpensAndNoHalfBackup) {
    ASSERT_TRUE(save("v1"));  // so that pruning and a second name have something to do
    for (const bool links : {true, false}) {
        dir.fs().setHardLinks(links);
        testing::FaultyFileSystem faulty(dir.fs());
        platform::setFileSystem(&faulty);
        ASSERT_TRUE(save("probe"));
        const int steps = faulty.steps();
        ASSERT_TRUE(save("v1"));
        for (int n = 1; n <= steps; ++n) {
            SCOPED_TRACE(std::string(links ? "with" : "without") + " hard links, crash at step " + std::to_string(n));
            advance(1);
            faulty.reset();
            faulty.crashAtStep(n);
            save("v2");
            faulty.reset();
            const auto rows = testing::readStore(path, testing::textFields({"a"}), accessPassword());
            ASSERT_TRUE(rows);
            EXPECT_TRUE(*rows == (Rows{{"v1"}}) || *rows == (Rows{{"v2"}}));
            for (const Backup& b : backupsOf(path)) EXPECT_TRUE(RecordStore::wouldOpen(b.path, accessPassword())) << b.path;
            ASSERT_TRUE(save("v1"));
        }
        platform::setFileSystem(&dir.fs());
    }
}

// A restore that fails at any one step leaves the store file where it was,
// as it was, with nothing put aside; one that goes through has the old file
// aside and the backup in its place. With hard links or without.
TEST_F(BackupsTest, ARestoreFailingAtAnyStepLeavesTheFileWhereItWas) {
    ASSERT_TRUE(save("v1"));
    const Backup backup = backupsOf(path).at(0);
    const std::string damaged = "damaged bytes";
    auto kept = [&] {
        std::vector<std::string> names;
        for (const std::string& name : dir.fs().list(backupFolder(path)).value_or(std::vector<std::string>()))
            if (name.ends_with(".damaged")) names.push_back(backupFolder(path) + "\\" + name);
        return names;
    };
    for (const bool links : {true, false}) {
        dir.fs().setHardLinks(links);
        testing::FaultyFileSystem faulty(dir.fs());
        platform::setFileSystem(&faulty);
        dir.fs().put(path, damaged);
        ASSERT_TRUE(restoreBackup("s.edb", backup));
        const int steps = faulty.steps();
        for (int n = 1; n <= steps; ++n) {
            SCOPED_TRACE(std::string(links ? "with" : "without") + " hard links, step " + std::to_string(n) +
                         " fails");
            for (const std::string& aside : kept()) dir.fs().remove(aside);
            dir.fs().put(path, damaged);
            faulty.reset();
            faulty.failStep(n);
            const bool restored = restoreBackup("s.edb", backup);
            const std::string failed = n <= static_cast<int>(faulty.log().size()) ? faulty.log()[n - 1] : "";
            faulty.reset();
            SCOPED_TRACE("the step: " + failed);
            if (restored) {
                EXPECT_EQ(bytes(path), bytes(backup.path));
                ASSERT_EQ(kept().size(), 1u);
                EXPECT_EQ(bytes(kept()[0]), damaged);
            } else {
                EXPECT_EQ(bytes(path), damaged);
                EXPECT_TRUE(kept().empty());
            }
            EXPECT_FALSE(dir.fs().exists(path + ".tmp"));
        }
        platform::setFileSystem(&dir.fs());
    }
}

// The rule over a calendar: the five newest, and the newest of each of the
// last seven days with a change.
struct Calendar {
    const char* name;
    std::vector<LocalTime> backups;
    std::vector<LocalTime> kept;
};

LocalTime at(int day, int hour, int minute = 0) { return {2026, 12, day, hour, minute, 0, 0}; }

const Calendar kCalendars[] = {
    {"FewerThanFive", {at(1, 9), at(1, 10)}, {at(1, 9), at(1, 10)}},
    {"ManyOnOneDay",
     {at(3, 8), at(3, 9), at(3, 10), at(3, 11), at(3, 12), at(3, 13), at(3, 14)},
     {at(3, 10), at(3, 11), at(3, 12), at(3, 13), at(3, 14)}},
    {"ADayEach",
     {at(1, 9), at(2, 9), at(3, 9), at(4, 9), at(5, 9), at(6, 9), at(7, 9), at(8, 9), at(9, 9), at(10, 9)},
     {at(4, 9), at(5, 9), at(6, 9), at(7, 9), at(8, 9), at(9, 9), at(10, 9)}},
    // Days without a change do not count: the seven are days with backups.
    {"GapsAndBusyDays",
     {at(1, 9), at(1, 18), at(5, 9), at(9, 9), at(9, 10), at(20, 7), at(20, 8), at(20, 9), at(20, 10), at(20, 11),
      at(20, 12), at(21, 9), at(25, 9), at(25, 10)},
     {at(1, 18), at(5, 9), at(9, 10), at(20, 11), at(20, 12), at(21, 9), at(25, 9), at(25, 10)}},
};

class PruningTest : public ::testing::TestWithParam<Calendar> {};

TEST_P(PruningTest, KeepsTheFiveNewestAndEachOfTheLastSevenDaysNewest) {
    std::vector<Backup> all;
    for (const LocalTime& t : GetParam().backups) all.push_back({"b" + std::to_string(all.size()), t});
    const std::vector<Backup> pruned = backupsToPrune(all);
    std::vector<LocalTime> kept;
    for (const Backup& b : all)
        if (std::none_of(pruned.begin(), pruned.end(), [&](const Backup& p) { return p.path == b.path; }))
            kept.push_back(b.time);
    EXPECT_EQ(kept, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Calendars, PruningTest, ::testing::ValuesIn(kCalendars),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupsTest, CommitsOverTwoWeeksLeaveWhatTheRuleKeeps) {
    for (int day = 1; day <= 14; ++day) {
        for (int k = 0; k < 3; ++k) {
            scriptedNow = {2026, 12, day, 9 + k, 0, 0, 0};
            ASSERT_TRUE(save("d" + std::to_string(day) + "." + std::to_string(k)));
        }
    }
    auto name = [](int day, int hour) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "s.edb.202612%02d-%02d0000-000.bak", day, hour);
        return std::string(buf);
    };
    // The five newest, then the newest of days 12 to 8 (14 and 13 have theirs among the five).
    std::vector<std::string> expected = {name(14, 11), name(14, 10), name(14, 9), name(13, 11), name(13, 10)};
    for (int day = 12; day >= 8; --day) expected.push_back(name(day, 11));
    EXPECT_EQ(backupNames(), expected);
}

}  // namespace
}  // namespace vorda::storage
