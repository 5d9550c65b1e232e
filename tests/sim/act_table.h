#pragma once
// The acts of acts.h as rows the draw, a step's play and the logs read.
#include <cstdint>
#include <vector>

#include "simulation.h"

namespace vorda::sim {

class Runner;

enum class Side : std::uint8_t { User, World };

// Where the program is when a step is drawn.
enum class Moment : std::uint8_t { Stopped, AtLogin, InMainWindow };
Moment momentOf(const Runner& r);

// How often an act is drawn at each moment (0: never). A rule, where given,
// weighs it by the folder while the program is stopped.
struct Weights {
    int stopped = 0, atLogin = 0, inMainWindow = 0;
    int (*rule)(const Runner&) = nullptr;
    const char* ruleText = nullptr;
};

struct ActRow {
    Act act;
    const char* name;
    Side side;
    bool (*fits)(const Runner&);
    Weights weights;
    void (Runner::*play)(const Step&);
    const char* params[3];  // what a, b and c mean to the act; "" for nothing
};

// Every row, in the order of acts.h (the enum's order).
const std::vector<ActRow>& actRows();
const ActRow& rowOf(Act act);
int weightAt(const ActRow& row, Moment moment, const Runner& r);
// The rows a moment draws from, in the order the draw walks them.
std::vector<const ActRow*> drawOrder(Moment moment);

}  // namespace vorda::sim
