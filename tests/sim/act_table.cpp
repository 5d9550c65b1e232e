// The act table built from acts.h, and the steps and the table told by it.
#include "act_table.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "acts.h"
#include "runner.h"

namespace vorda::sim {

namespace {

// When an act fits the program's state.
bool whenStopped(const Runner& r) { return !r.running(); }
// Both checks are needed: the login window counts only while MainWindow is not also open.
bool atLogin(const Runner& r) { return r.loginOpen() && !r.mainOpen(); }
bool inMainWindow(const Runner& r) { return r.mainOpen(); }
bool stoppedOrInMainWindow(const Runner& r) { return !r.running() || r.mainOpen(); }
// A folder holding the previous version does not count as empty here, even when emptyFolder() is
// true.
bool onEmptyFolder(const Runner& r) { return !r.running() && r.emptyFolder() && !r.earlierVersion(); }
bool anyTime(const Runner&) { return true; }

// A quarter of the folders start with the version before.
int versionWeight(const Runner& r) { return r.earlierVersion() ? 4 : r.emptyFolder() ? 30 : 0; }
// A rule for the stopped moment, like versionWeight above. An empty folder without the earlier
// version weighs 12, and any other folder weighs 0.
int oldestFolderWeight(const Runner& r) { return r.emptyFolder() && !r.earlierVersion() ? 12 : 0; }

constexpr Weights drawn(int stopped, int atLogin, int inMainWindow) { return {stopped, atLogin, inMainWindow}; }
// The fixed weights stay 0, so weightAt uses the rule only when stopped. The act is never drawn at
// login or in MainWindow.
constexpr Weights drawnByRule(int (*rule)(const Runner&), const char* text) { return {0, 0, 0, rule, text}; }

// With MainWindow open the world's acts are drawn in the order they joined
// that moment, which every seed played so far depends on; an act added later
// is drawn after them, in the table's order.
constexpr Act kWorldInMainWindow[] = {Act::ReadOnly, Act::Days,   Act::NoHardLinks, Act::SecondProgram,
                                      Act::Away,     Act::Damage, Act::HandCopy};

// Appends " name=value" for each parameter whose name is not empty. For example, names {"lib", "",
// ""} with values {1, 7, 9} give " lib=1".
std::string paramsOf(const ActRow& row, const std::uint32_t (&values)[3]) {
    std::string out;
    for (int i = 0; i < 3; ++i)
        if (*row.params[i]) out += " " + std::string(row.params[i]) + "=" + std::to_string(values[i]);
    return out;
}

// For a rule-weighted act, the word "rule" replaces the stopped weight. Otherwise the three fixed
// weights print as "stopped/login/main".
std::string weightsOf(const Weights& w) {
    char buf[48];
    if (w.rule)
        std::snprintf(buf, sizeof buf, "rule/%d/%d", w.atLogin, w.inMainWindow);
    else
        std::snprintf(buf, sizeof buf, "%d/%d/%d", w.stopped, w.atLogin, w.inMainWindow);
    return buf;
}

}  // namespace

// The macro turns each entry of VORDA_SIM_ACTS into one row. The static vector is built once, on
// the first call, and is shared from then on.
const std::vector<ActRow>& actRows() {
#define VORDA_SIM_ACT_ROW(act, name, side, fits, weights, handler, a, b, c) \
    ActRow{Act::act, name, Side::side, fits, weights, &Runner::handler, {a, b, c}},
    static const std::vector<ActRow> rows = {VORDA_SIM_ACTS(VORDA_SIM_ACT_ROW)};
#undef VORDA_SIM_ACT_ROW
    return rows;
}

// Indexes by the enum's value, so the rows must keep the enum's order.
const ActRow& rowOf(Act act) { return actRows()[static_cast<std::size_t>(act)]; }

// Stopped is checked first. A running program with MainWindow open is InMainWindow, and any other
// running state is AtLogin.
Moment momentOf(const Runner& r) {
    return !r.running() ? Moment::Stopped : r.mainOpen() ? Moment::InMainWindow : Moment::AtLogin;
}

// The rule is asked only for the Stopped moment. At the other moments the fixed weights apply.
int weightAt(const ActRow& row, Moment moment, const Runner& r) {
    const Weights& w = row.weights;
    switch (moment) {
        case Moment::Stopped: return w.rule ? w.rule(r) : w.stopped;
        case Moment::AtLogin: return w.atLogin;
        case Moment::InMainWindow: return w.inMainWindow;
    }
    // Reached only for a value outside the enum.
    return 0;
}

// In MainWindow, the order is: user rows in table order, then the acts of kWorldInMainWindow in
// that list's order, then the remaining world rows. Every other moment walks the whole table in
// order.
std::vector<const ActRow*> drawOrder(Moment moment) {
    std::vector<const ActRow*> order;
    const auto early = [](const ActRow& row) {
        return std::find(std::begin(kWorldInMainWindow), std::end(kWorldInMainWindow), row.act) !=
               std::end(kWorldInMainWindow);
    };
    if (moment == Moment::InMainWindow) {
        for (const ActRow& row : actRows())
            if (row.side == Side::User) order.push_back(&row);
        for (Act act : kWorldInMainWindow) order.push_back(&rowOf(act));
        for (const ActRow& row : actRows())
            if (row.side == Side::World && !early(row)) order.push_back(&row);
        return order;
    }
    for (const ActRow& row : actRows()) order.push_back(&row);
    return order;
}

std::string describe(const Step& s) {
    const ActRow& row = rowOf(s.act);
    char answers[24];
    // The answers are printed as eight hex digits, which fits the 24-byte buffer with room to
    // spare.
    std::snprintf(answers, sizeof answers, " answers=%08x", s.answers);
    std::string out = row.name + paramsOf(row, {s.a, s.b, s.c}) + answers;
    // The crash, I/O error and power-cut markers are added only when their value is nonzero.
    if (s.crash) out += " crash@" + std::to_string(s.crash) + (s.powerCut ? "+power-cut" : "");
    if (s.ioError) out += " io-error@" + std::to_string(s.ioError);
    if (s.lockAtQuestion) out += " away-at-question";
    return out;
}

std::string describeActs() {
    std::string out = "acts: name, side, weight with the program stopped/LoginWindow open/MainWindow open, "
                      "what the step's numbers a, b, c mean\n";
    for (const ActRow& row : actRows()) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-16s %-6s %-10s", row.name, row.side == Side::User ? "user" : "world",
                      weightsOf(row.weights).c_str());
        std::string text = line;
        const char* letters[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i)
            if (*row.params[i]) text += std::string(" ") + letters[i] + "=" + row.params[i];
        if (row.weights.rule) text += std::string(" (stopped: ") + row.weights.ruleText + ")";
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    }
    return out;
}

}  // namespace vorda::sim
