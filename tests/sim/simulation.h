#pragma once
// The program's flows in sequence, as a user and a hostile world play them:
// seeded random steps of user actions and faults, run against the real
// handlers on the memory backend and a memory disk, and checked after every
// step against a model of what the user was told is saved.
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vorda::sim {

enum class Act : std::uint8_t {
    // The user.
    Start,           // the program starts; every question answered from the step's answers
    SignIn,          // LoginWindow: register or sign in (a: name, b: password, c: tick and typo)
    CloseLogin,      // LoginWindow's close box
    Add,             // a new entry (a: library)
    Update,          // a field of an entry (a: library, b: row, c: field)
    Delete,          // one or two rows (a: library, b, c: rows)
    Drag,            // a row dragged (a: library, b: from, c: to)
    Search,          // (a: library, b: text)
    Import,          // (a: library, b: file kind, c: lines)
    Export,          // (a: library, b: where)
    Titles,          // the custom columns' titles
    Home,            // the home library switched
    ChangePassword,  // (a: old password right or wrong, c: typo in the confirmation)
    SignOut,
    Close,  // MainWindow's close button: the program ends
    // The world, while the program is not running unless said.
    Damage,         // a store file (a) flipped, truncated or deleted (b)
    HandCopy,       // a backup (b) of a store file (a) copied over it by hand
    OtherComputer,  // the folder moves to another Windows user, or back
    ReadOnly,       // the folder becomes read-only, or writable again (any time)
    NoHardLinks,    // the disk loses its hard links, or gets them back
    Days,           // a days pass (any time)
    SecondProgram,  // a second copy of the program adds an entry (a: library) or changes the password (b), while this one runs
    Away,           // the user leaves: the session locked (while MainWindow is open)
    // The version before today's (sealed entries in layout 1, PBKDF2
    // verifiers) is installed on an empty folder, or today's replaces it.
    Version,
    // An empty folder gets the files of the first versions: entries under
    // the access password alone, the login password as typed (a: entries).
    OldestFolder,
    // The user copies data.edb out of the folder to keep it (put back later
    // by a copy by hand).
    KeepCopy,
};

struct Step {
    Act act = Act::Start;
    std::uint32_t a = 0, b = 0, c = 0;
    std::uint32_t answers = 0xFFFFFFFFu;  // bit i: the i-th question answered yes
    // Faults inside the step: a crash before file step crash (taken modulo the
    // step's count; 0: none), a power cut with it, or one file step that fails
    // as a full disk would, the program going on.
    std::uint32_t crash = 0;
    bool powerCut = false;
    std::uint32_t ioError = 0;
    // The user leaves while the step's first question is open.
    bool lockAtQuestion = false;
};
std::string describe(const Step& s);

struct Failure {
    int step = -1;  // index of the step after which a check failed
    std::string what;
};

struct Stats {
    long sequences = 0, steps = 0, faults = 0, crashes = 0, verifications = 0, restores = 0;
    long earlierVersions = 0, updates = 0;  // folders begun by the version before, and brought to today's
};

class World;

// Runs script (and, with rng, length - script.size() more steps it draws and
// appends to script); the first failure stops it.
std::optional<Failure> runSequence(std::vector<Step>& script, std::mt19937_64* rng, int length, Stats& stats,
                                   bool trace);

// A shorter script that fails too, found by dropping steps.
std::vector<Step> shrink(std::vector<Step> script, Stats& stats);

}  // namespace vorda::sim
