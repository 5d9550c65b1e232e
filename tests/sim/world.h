#pragma once
// One simulated machine: the program's folder on a memory disk that counts
// its steps, the Windows user, a clock, and the program on the memory backend
// with a player that answers its questions.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/vorda_program.h"
#include "journal_filesystem.h"
#include "model.h"
#include "shared/main_window_state.h"
#include "signin/login_window.h"
#include "storage/data_key.h"
#include "storage/record_store.h"
#include "support/run_directory.h"
#include "ui/memory/memory_backend.h"

namespace vorda::sim {

class World {
public:
    World();
    ~World();

    testing::MemoryFileSystem& disk() { return dir_.fs(); }
    JournalFileSystem& journal() { return journal_; }
    testing::FakeUserProtection& windowsUser() { return dir_.windowsUser(); }
    ui::MemoryBackend& ui() { return ui_; }
    app::VordaProgram& program() { return program_; }
    std::string path(const std::string& file) const { return dir_.file(file); }

    // The simulated clock, in seconds; each step moves it on.
    std::int64_t now() const { return seconds_; }
    void tick(std::int64_t seconds) { seconds_ += seconds; }
    void setNow(std::int64_t seconds) { seconds_ = seconds; }
    static std::int64_t secondsOf(const std::string& shownTime);  // "2026-12-13 03:15:02"

    // The player's answers, one bit a question (title 恢复数据, or a box with
    // OK and Cancel); every other box is acknowledged.
    void answerWith(std::uint32_t answers);
    // The user leaves while the first question of the step is open.
    bool lockAtQuestion = false;
    bool lockedAtQuestion = false;  // and MainWindow was open then
    struct Shown {
        std::string text, title;
        bool answeredYes = false;
        bool question = false;
        // For a restore question: the times the backups of its file were
        // saved at, as the disk had them when it was asked.
        std::vector<std::string> backupTimes;
    };
    const std::vector<Shown>& shown() const { return shown_; }
    void clearShown() { shown_.clear(); }
    // What a file dialog answers: a path, or nothing (Cancel).
    std::optional<std::string> fileAnswer;

    // The program killed: its windows, handlers and the keys they held are
    // gone; the disk stays as it is.
    void kill();
    bool running() const;

    // A second copy of the program on the same folder, started while this
    // one runs; it answers every question yes and its messages go to
    // secondShown. Gone with endSecond or kill. It is a process of its own:
    // whatever drives it holds a SecondProcess meanwhile, so that nothing
    // either keeps between its opens reaches the other.
    ui::MemoryBackend& startSecond();
    void endSecond();
    class SecondProcess {
    public:
        explicit SecondProcess(World& w) : using_(w.secondSpace_) {}

    private:
        storage::UsingKeptContentSpace using_;
    };
    std::vector<Shown> secondShown;
    bool loginOpen() const;
    bool mainOpen() const;
    signin::LoginWindow login();
    shared::MainWindowControls main();
    shared::MainWindow& mainState();

    bool readOnly = false;
    bool hardLinks = true;
    bool otherComputer = false;
    bool earlierVersion = false;  // the version before today's runs here

private:
    testing::MemoryRunDirectory dir_;
    JournalFileSystem journal_;
    ui::MemoryBackend ui_;
    app::VordaProgram program_{ui_};
    std::unique_ptr<ui::MemoryBackend> secondUi_;
    std::unique_ptr<app::VordaProgram> second_;
    storage::KeptContentSpace secondSpace_;
    std::int64_t seconds_ = 0;
    std::uint32_t answers_ = 0;
    bool lockTried_ = false;
    int questions_ = 0;
    std::vector<Shown> shown_;
    std::vector<std::string> backupTimesOf(const std::string& question);
};

// --- Reading the disk as anyone could --------------------------------------
// Entries (records 2.., the library's data fields) of a store file opened
// with the access password and key; nullopt when it does not open.
std::optional<Rows> entriesIn(const std::string& path, int library, const storage::DataKey& key);
// The rows a list shows, its data columns only.
Rows listRows(World& w, int library);
// Every file under the folder, backups and files put aside included.
std::vector<std::string> allFiles(World& w);

}  // namespace vorda::sim
