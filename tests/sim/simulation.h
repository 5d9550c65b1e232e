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

#include "acts.h"

namespace vorda::sim {

// Every act a step may play: a row each in acts.h.
enum class Act : std::uint8_t { VORDA_SIM_ACTS(VORDA_SIM_ACT_ENUMERATOR) };

struct Step {
    Act act = Act::Start;
    std::uint32_t a = 0, b = 0, c = 0;    // what each means to the act: its row in acts.h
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
// The act by name, its numbers by what they mean to it, and the faults.
std::string describe(const Step& s);
// The act table as a run's log opens with: name, side, weights, parameters.
std::string describeActs();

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
