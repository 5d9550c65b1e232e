#pragma once
// One sequence being played: the world, the model, and what went wrong.
#include <set>
#include <string>
#include <vector>

#include "act_table.h"
#include "model.h"
#include "simulation.h"
#include "world.h"

namespace vorda::sim {

class Runner {
public:
    Runner(Stats& stats, bool trace) : stats_(stats), trace_(trace) {}

    // Plays one step with its faults and checks what follows.
    void play(const Step& s);
    bool failed() const { return !problems_.empty(); }
    const std::vector<std::string>& problems() const { return problems_; }
    // Which acts can be played now.
    bool running() const { return w_.running(); }
    bool earlierVersion() const { return w_.earlierVersion; }
    // Nothing played yet but a version switch: the folder is empty.
    bool emptyFolder() const { return fresh_; }
    bool loginOpen() const { return w_.loginOpen(); }
    bool mainOpen() const { return w_.mainOpen(); }

private:
    // The table names each act's handler.
    friend const std::vector<ActRow>& actRows();
    bool fresh_ = true;
    // --- the user (actions.cpp) ---
    void start(const Step& s);
    void closeLogin(const Step& s);
    void signInOrRegister(const Step& s);
    void registerAccount(const Step& s);
    void signIn(const Step& s);
    // The account the folder no longer shows: its password library must stay
    // reachable by hand.
    void putAccountAside(bool passwordsStay);
    // dataex.edb is of the first versions: a new account takes it as it is.
    bool plainDataEx();
    void bringBackAccountPutAside();
    // What the questions at LoginWindow's opening did: restores taken, a
    // missing file made anew, an account no longer there.
    void takeRestores();
    // A message that the step's faults or the user's own choice explain.
    bool excused(const Step& s, const World::Shown& m);
    // The last question about data.edb was answered no.
    bool declinedData_ = false;
    // The last question about a damaged dataex.edb was answered no: a click
    // on LoginWindow's button asks it again while the file still does not open.
    bool declinedDataEx_ = false;
    void checkAskedAgain(const Step& s, bool declinedBefore);
    void addEntry(const Step& s);
    void updateEntry(const Step& s);
    void deleteEntries(const Step& s);
    void dragEntry(const Step& s);
    void search(const Step& s);
    void importFile(const Step& s);
    void exportFile(const Step& s);
    void saveTitles(const Step& s);
    void switchHome(const Step& s);
    void changePassword(const Step& s);
    void signOut(const Step& s);
    void closeProgram(const Step& s);
    // --- the world (faults.cpp) ---
    void damage(const Step& s);
    void copyBackByHand(const Step& s);
    void moveToOtherComputer(const Step& s);
    void switchReadOnly(const Step& s);
    void switchHardLinks(const Step& s);
    void passDays(const Step& s);
    void leave(const Step& s);
    void switchVersion(const Step& s);
    void oldestFolder(const Step& s);
    void keepCopy(const Step& s);
    void putBackKeptCopy();
    // Whether a store file of these bytes keeps its entries sealed.
    bool sealedFile(const std::string& bytes);
    // The user's own copy of data.edb (C:\\keep\\data.edb), as the model
    // had it when it was made.
    struct KeptCopy {
        Model model;
        std::int64_t time = 0;
    };
    std::optional<KeptCopy> kept_;
    // Entry texts of the first versions' files: shown to the access
    // password alone until a sign-in seals them, never after.
    std::set<std::string> oldestTexts_;
    // The folder may hold files of the first versions, not yet sealed.
    bool plainAllowed_ = false;
    // The step registered a new account (which puts everything of another key aside).
    bool registering_ = false;
    bool ioErrorInStep_ = false;
    // The MainWindow without a key whose files a second program sealed since.
    ui::ControlId sealedElsewhereFor_ = ui::kNoControl;
    storage::DataKey sealedElsewhereWith_;
    // The lists as they were before the step, MainWindow open.
    Rows listBefore_[2];
    // False when no backup of the file opens at all.
    bool loseNewest(int lib, const std::string& path);
    void secondProgram(const Step& s);
    // After the user left: MainWindow signed out unless automatic sign-in
    // is on (then it stays, when the lock was all that happened).
    void checkLocked(bool lockOnly);
    // MainWindow's key before the step, to read the files once it is gone.
    storage::DataKey key_;

    // --- promises (promises.cpp) ---
    // What the step's messages said holds on the disk: after a refusal or a
    // failure that says nothing changed, the program's files are byte for
    // byte what they were; a restore kept the file it replaced aside.
    void checkMessagesTrue(const testing::MemoryFileSystem::Snapshot& before);
    // Every save of a library the user was not told failed kept the file it
    // replaced in backup\, and a power cut right after keeps that backup.
    void checkBackupsKept(const Step& s, const testing::MemoryFileSystem::Snapshot& before);
    // No to a restore leaves the damaged file as it was.
    void checkDeclinedRestores(const testing::MemoryFileSystem::Snapshot& before);
    // A sign-in never moves a sealed dataex.edb aside for a new key.
    void checkDataExKept(const Step& s, const testing::MemoryFileSystem::Snapshot& before);
    // The folder a message says the earlier account's files went to, and
    // whether the disk has such a folder with files in it.
    static std::optional<std::string> putAsideFolderNamed(const std::string& text);
    bool isPutAsideFolder(const std::string& name);

    // --- checks (checks.cpp) ---
    // After a step with the program running: the windows agree with the
    // disk, MainWindow holds the key, no file shows an entry.
    void checkRunning();
    // With the program stopped: a start, every restore taken and a sign-in
    // with the current password find every saved entry; earlier accounts stay
    // reachable; changed passwords open nothing. The disk is left as it was.
    void verify();
    // A library after an action of the user: the list shows the file, and
    // the file holds what the user was told (expected when nothing said
    // otherwise, before when a failure was reported).
    void expectLibrary(int lib, const Rows& before, const Rows& expected, bool anyOrder = false,
                       bool appendOnly = false);
    void checkNoPlainText();
    void notePlainRestores();
    void checkEarlierAccounts();
    void checkChangedPasswords();
    // Restores the start took: applies them to the model (sequence) or to
    // the states expected (verification).
    struct Restore {
        int lib;
        std::int64_t time;
    };
    static std::vector<Restore> restoresShown(const std::vector<World::Shown>& shown);
    bool toldFailure() const;
    void problem(const std::string& what);
    std::string fresh(const char* prefix);
    void showLibrary(int lib);
    // The library's state before an action: the one the list shows, where a
    // crash left several possible.
    Rows settledBefore(int lib);
    // The library's file read with MainWindow's key; nullopt when it does not open.
    std::optional<Rows> storedEntries(int lib);
    // The lists as MainWindow shows them after a sign-in or a start that
    // signed in: each must be one of the states of the model.
    void settleLibraries(const std::vector<Rows> expected[2], const char* when);

    Stats& stats_;
    bool trace_;
    World w_;
    Model model_;
    std::vector<std::string> problems_;
    std::set<std::string> entryTexts_;
    std::set<std::string> passwordsEver_;
    // A list the user was told could not be loaded shows what it showed
    // before, until a load succeeds.
    bool stale_[2] = {false, false};
    // The list against its file; true when they agree or the list is stale.
    bool listAgrees(int lib, const Rows& shown, const Rows& stored);
    int counter_ = 0;
    bool verifyDue_ = true;
};

}  // namespace vorda::sim
