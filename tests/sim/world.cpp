/*
 * Builds the simulated machine that simulation tests drive. On construction a World points the
 * platform's file system, its local-time source and the storage tuning at itself, and it answers
 * the program's message boxes and file dialogs from the bits and fields the test sets. Its local
 * clock is the World's second counter added to a fixed start, turned into a civil date by the two
 * day-count routines; secondsOf turns a shown time back into that counter. The file-scope pointer
 * reaches the last World constructed, and the destructor clears it. A second program copy runs on
 * its own backend under a SecondProcess scope, and free helpers read stores, lists and disk paths
 * for checks.
 */
#include "world.h"

#include <chrono>
#include <cstdio>

#include "libraries/library.h"
#include "platform/filesystem.h"
#include "storage/backups.h"
#include "datafiles/program_backups.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "storage/store_tuning.h"
#include "text/gb18030.h"

namespace vorda::sim {

namespace {

// Read by simulatedTime, which the platform calls with no arguments; while no World is set, the
// clock reads as second 0.
World* current = nullptr;

// 2026-12-01 08:00:00 is second 0 of the simulated clock.
constexpr std::int64_t kEpochDay = 20'788;  // days from 1970-01-01
// Offset inside the start day: second 0 of the World's clock is 28800 seconds (8 hours) after that
// day's midnight, so now()=3600 shows as 09:00:00.
constexpr std::int64_t kEpochSecond = 8 * 3600;

// Days since 1970-01-01 to a civil date and back (Howard Hinnant's algorithms).
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    // The shift makes each computed year begin in March, so the leap day falls last and the months
    // before it follow the fixed 153-days-per-5-months pattern.
    z += 719468;
    // Eras are 400-year cycles of 146097 days; subtracting 146096 first makes the division round
    // down for negative counts.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year in the March-based count.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::int64_t daysFromCivil(int y, unsigned m, unsigned d) {
    // Moves January and February into the previous year, so the same March-based arithmetic as
    // civilFromDays applies.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

platform::LocalTime simulatedTime() {
    // Example: now()=90000 gives s=118800, one day past kEpochDay with 32400 left over, which is
    // 09:00:00.
    const std::int64_t s = kEpochSecond + (current ? current->now() : 0);
    platform::LocalTime t;
    civilFromDays(kEpochDay + s / 86400, t.year, t.month, t.day);
    t.hour = static_cast<int>(s % 86400 / 3600);
    t.minute = static_cast<int>(s % 3600 / 60);
    t.second = static_cast<int>(s % 60);
    return t;
}

}  // namespace

std::int64_t World::secondsOf(const std::string& shownTime) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // All six fields must parse, or the result is -1. The mapping is simulatedTime's reversed:
    // 09:00:00 on the start day gives 0*86400 + 32400 - 28800 = 3600.
    if (std::sscanf(shownTime.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return -1;
    return (daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - kEpochDay) * 86400 + h * 3600 +
           mi * 60 + s - kEpochSecond;
}

// journal_ wraps the memory disk of dir_, which is declared first and so is already built;
// everything the program writes goes through the journal.
World::World() : journal_(dir_.fs()) {
    // Points the simulated clock at this World before the program can ask for a time.
    current = this;
    platform::setFileSystem(&journal_);
    platform::setLocalTimeSource(&simulatedTime);
    // Nobody else holds a store for a while here; waiting would only cost time.
    storage::setLockWait(std::chrono::milliseconds(0));
    storage::setReplaceWait(std::chrono::milliseconds(0));
    // Pieces this small put every store of more than a few entries on the
    // commit's and the read's two threads, as large libraries are.
    storage::setEntriesPiece(256);
    ui_.respondWith(
        [this](const ui::MemoryBackend::ShownMessage& m) {
            // A box counts as a question when it has the restore title or offers a choice; every
            // other box gets Ok and is not recorded as answered yes.
            const bool question = m.title == GB("恢复数据") || m.kind == ui::MessageKind::OkCancel ||
                                  m.kind == ui::MessageKind::Question;
            bool yes = true;
            // Only the first question after answerWith locks the session, and whether MainWindow
            // was open is read before the lock closes it.
            if (question && lockAtQuestion && !lockTried_) {
                lockTried_ = true;
                // Only an open MainWindow has anything to lock.
                lockedAtQuestion = mainOpen();
                ui_.lockSession();
            }
            // Each question takes the next bit of answers_, lowest first: with answers 0b10 the
            // first question is cancelled and the second accepted. From the 33rd question on,
            // every answer is Cancel.
            if (question) yes = questions_ < 32 && ((answers_ >> questions_++) & 1u);
            shown_.push_back({m.text, m.title, question && yes, question, {}});
            // The backup times are read while the question is still open, so they show the disk as
            // it was when the question was asked.
            if (m.title == GB("恢复数据")) shown_.back().backupTimes = backupTimesOf(m.text);
            return yes ? ui::Answer::Ok : ui::Answer::Cancel;
        },
        [this](const ui::FileDialogRequest&) { return fileAnswer; });
}

std::vector<std::string> World::backupTimesOf(const std::string& question) {
    // Past the journal, so that looking spends none of the step's faults.
    testing::MemoryFileSystem& fs = dir_.fs();
    // The extended data file is chosen when the question text names it; otherwise the main data
    // file is assumed.
    const std::string file = question.find(datafiles::kDataExFile) != std::string::npos ? datafiles::kDataExFile
                                                                                      : datafiles::kDataFile;
    const std::string folder = storage::backupFolder(path(file));
    std::vector<std::string> times;
    // A missing folder reads as empty. Only names made of the file name, a dot, anything, then
    // .bak are kept, in the order the disk lists them; files with no write time are skipped.
    for (const std::string& name : fs.list(folder).value_or(std::vector<std::string>()))
        if (name.starts_with(file + ".") && name.ends_with(".bak"))
            if (const auto t = fs.lastWriteTime(folder + "\\" + name)) times.push_back(datafiles::shownTime(*t));
    return times;
}

World::~World() {
    // The second copy goes first, while its kept-content space still exists, then the main
    // backend; the time source and tuning are handed back after that.
    endSecond();
    ui_.reset();
    platform::setLocalTimeSource(nullptr);
    storage::setReplaceWait(storage::kDefaultReplaceWait);
    storage::setEntriesPiece(0);
    current = nullptr;
}

void World::answerWith(std::uint32_t answers) {
    answers_ = answers;
    questions_ = 0;
    // Resetting the count makes the next question read bit 0 again and lets lockAtQuestion fire
    // once more.
    lockedAtQuestion = false;
    lockTried_ = false;
}

void World::kill() {
    endSecond();
    ui_.reset();
    // The process ends: nothing it kept in memory survives.
    storage::forgetKeptContent();
}

ui::MemoryBackend& World::startSecond() {
    // Any earlier second copy is torn down first, so at most one exists.
    endSecond();
    const SecondProcess as(*this);
    secondShown.clear();
    secondUi_ = std::make_unique<ui::MemoryBackend>();
    secondUi_->respondWith(
        [this](const ui::MemoryBackend::ShownMessage& m) {
            // Every message to the second copy is recorded as answered yes and never as a
            // question.
            secondShown.push_back({m.text, m.title, true, false, {}});
            return ui::Answer::Ok;
        },
        [](const ui::FileDialogRequest&) { return std::optional<std::string>(); });
    second_ = std::make_unique<app::VordaProgram>(*secondUi_);
    second_->start();
    // The reference is owned by secondUi_ and is valid only until endSecond or kill.
    return *secondUi_;
}

void World::endSecond() {
    const SecondProcess as(*this);
    // The backend is reset before the program is destroyed, and the program before the backend it
    // refers to; with no second copy each step does nothing.
    if (secondUi_) secondUi_->reset();
    second_.reset();
    secondUi_.reset();
}

bool World::loginOpen() const {
    const ui::ControlId id = ui_.findWindow(GB("Vorda登陆"));
    return id != ui::kNoControl && ui_.shown(id);
}

bool World::mainOpen() const {
    const ui::ControlId id = ui_.findWindow("Vorda");
    return id != ui::kNoControl && ui_.shown(id);
}

bool World::running() const { return !ui_.windows().empty() && !ui_.ended(); }

signin::LoginWindow World::login() { return signin::bindLoginWindow(ui_, ui_.findWindow(GB("Vorda登陆"))); }

shared::MainWindowControls World::main() { return shared::bindMainWindowControls(ui_, ui_.findWindow("Vorda")); }

shared::MainWindow& World::mainState() {
    // Precondition: MainWindow is open and its first kept object is the MainWindow state, since
    // the cast is not checked.
    return *static_cast<shared::MainWindow*>(ui_.keptWith(ui_.findWindow("Vorda")).at(0).get());
}

std::optional<Rows> entriesIn(const std::string& path, int library, const storage::DataKey& key) {
    auto store = storage::RecordStore::open(path, datafiles::accessPassword(), key);
    if (!store) return std::nullopt;
    const auto& lib = library == kCustom ? libraries::customLibrary() : libraries::passwordLibrary();
    const std::vector<int> fields = libraries::dataFieldIndexes(*store, lib);
    Rows rows;
    store->first();
    // The increment calls skip() on every pass, the header included, so the cursor and r stay in
    // step; a store of n records gives n-1 rows.
    for (int r = 0; r < store->recordCount(); ++r, store->skip()) {
        if (r == 0) continue;  // the header record
        Row row;
        for (int f : fields) row.emplace_back(store->readView(f));
        rows.push_back(std::move(row));
    }
    return rows;
}

Rows listRows(World& w, int library) {
    const auto& lib = library == kCustom ? libraries::customLibrary() : libraries::passwordLibrary();
    const shared::MainWindowControls c = w.main();
    // lib.list points to a ListView member, so the same code reads either library's list.
    const ui::ListView& list = c.*lib.list;
    Rows rows;
    for (int r = 0; r < list.rowCount(); ++r) {
        Row row;
        for (int k = 0; k < lib.dataFields; ++k) row.push_back(list.cell(r, k));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> allFiles(World& w) {
    std::vector<std::string> out;
    // Reads the memory disk directly rather than the journal, so listing spends no faults; lock
    // and temporary files are left out.
    for (const std::string& p : w.disk().paths())
        if (!p.ends_with(".lock") && !p.ends_with(".tmp")) out.push_back(p);
    return out;
}

}  // namespace vorda::sim
