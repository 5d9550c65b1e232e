// vorda_sim: the program's flows in sequence under faults.
//
//   vorda_sim --fixed=N               seeds 1..N, the same every run (20 when not given)
//   vorda_sim --seeds=FILE            also the seeds listed in FILE (a seed a line, # for comments)
//   vorda_sim --seconds=S             then fresh seeds until S seconds have passed
//   vorda_sim --limit=S               stop after S seconds whatever is left, as a pass
//   vorda_sim --keep-going            go on after a failing seed (fresh seeds)
//   vorda_sim --no-shrink             print a failing seed without cutting it down
//   vorda_sim --seed=1234 [--trace]   one sequence again; --trace tells its cut-down script step by step
//   vorda_sim --steps=80              steps in each sequence
//   vorda_sim --survey=N [--from=S]   seeds S..S+N-1 (S: 1), no cutting down: the kinds of failure met
//
// A run opens with its settings and the act table, so that its log says what
// was played. A failing sequence is printed with its seed, cut down to a short
// script and printed again; the exit code is then 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <optional>
#include <string>

#include "simulation.h"

using namespace vorda::sim;

namespace {

std::optional<std::string> option(int argc, char** argv, const std::string& name) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--" + name) return std::string();
        if (a.starts_with("--" + name + "=")) return a.substr(name.size() + 3);
    }
    return std::nullopt;
}

void printStats(bool ok, const Stats& stats) {
    std::printf("%s: %ld sequences, %ld steps, %ld faults (%ld crashes), %ld restores taken, %ld restarts checked, "
                "%ld begun by the version before (%ld updated)\n",
                ok ? "no losses" : "FAILED", stats.sequences, stats.steps, stats.faults, stats.crashes, stats.restores,
                stats.verifications, stats.earlierVersions, stats.updates);
}

void printRun(const std::string& settings) {
    std::printf("settings: %s\n%s", settings.c_str(), describeActs().c_str());
    std::fflush(stdout);
}

void printScript(const std::vector<Step>& script) {
    for (std::size_t i = 0; i < script.size(); ++i) std::printf("  %3zu %s\n", i, describe(script[i]).c_str());
}

// Runs one seed; on failure prints it, cuts it down and says so.
bool runSeed(std::uint64_t seed, int steps, Stats& stats, bool trace, bool cutDown = true) {
    std::mt19937_64 rng(seed);
    std::vector<Step> script;
    const auto failure = runSequence(script, &rng, steps, stats, false);
    if (!failure) return true;
    std::printf("FAILED: seed %llu, after step %d: %s\n", static_cast<unsigned long long>(seed), failure->step,
                failure->what.c_str());
    std::fflush(stdout);
    if (!cutDown) return false;
    script.resize(static_cast<std::size_t>(failure->step) + 1);
    Stats scratch;
    const std::vector<Step> shorter = shrink(script, scratch);
    std::vector<Step> replay = shorter;
    const auto again = runSequence(replay, nullptr, static_cast<int>(replay.size()), scratch, false);
    std::printf("cut down to %zu steps (replay with --seed=%llu --trace for the whole story):\n", shorter.size(),
                static_cast<unsigned long long>(seed));
    printScript(shorter);
    if (again) std::printf("  which fails with: %s\n", again->what.c_str());
    if (trace) {
        std::printf("the cut-down script, step by step:\n");
        replay = shorter;
        runSequence(replay, nullptr, static_cast<int>(replay.size()), scratch, true);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = std::atoi(option(argc, argv, "steps").value_or("80").c_str());
    const bool trace = option(argc, argv, "trace").has_value();
    Stats stats;
    const std::string perSequence = std::to_string(steps) + " steps a sequence";
    if (const auto seed = option(argc, argv, "seed")) {
        printRun("seed " + *seed + ", " + perSequence);
        return runSeed(std::stoull(*seed), steps, stats, trace) ? 0 : 1;
    }

    // Many seeds, no cutting down: what kinds of failure they meet, and the
    // first seed of each.
    if (const auto survey = option(argc, argv, "survey")) {
        std::map<std::string, std::pair<int, std::uint64_t>> kinds;
        const std::uint64_t from = std::stoull(option(argc, argv, "from").value_or("1"));
        const std::uint64_t count = std::stoull(*survey);
        printRun("seeds " + std::to_string(from) + " to " + std::to_string(from + count - 1) + ", " + perSequence +
                 ", no cutting down");
        for (std::uint64_t seed = from; seed < from + count; ++seed) {
            std::mt19937_64 rng(seed);
            std::vector<Step> script;
            if (const auto f = runSequence(script, &rng, steps, stats, false)) {
                std::string kind = f->what.substr(0, f->what.find_first_of("0123456789([:\""));
                auto& k = kinds[kind];
                if (k.first++ == 0) k.second = seed;
            }
        }
        for (const auto& [kind, k] : kinds)
            std::printf("%5d seeds (first %llu): %s\n", k.first, static_cast<unsigned long long>(k.second), kind.c_str());
        printStats(kinds.empty(), stats);
        return kinds.empty() ? 0 : 1;
    }

    const double seconds = std::atof(option(argc, argv, "seconds").value_or("0").c_str());
    const int fixed = std::atoi(option(argc, argv, "fixed").value_or("20").c_str());
    const bool keepGoing = option(argc, argv, "keep-going").has_value();
    const bool cutDown = !option(argc, argv, "no-shrink").has_value();
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    const auto limit = option(argc, argv, "limit");
    const auto deadline = start + std::chrono::duration<double>(limit ? std::atof(limit->c_str()) : 1e9);
    std::vector<std::uint64_t> seeds;
    const auto file = option(argc, argv, "seeds");
    if (file) {
        std::ifstream in(*file);
        if (!in) {
            std::printf("cannot read %s\n", file->c_str());
            return 2;
        }
        for (std::string line; std::getline(in, line);) {
            line = line.substr(0, line.find('#'));
            if (line.find_first_of("0123456789") != std::string::npos) seeds.push_back(std::stoull(line));
        }
    }
    std::string settings = perSequence + ", ";
    settings += fixed > 0 ? "fixed seeds 1 to " + std::to_string(fixed) : std::string("no fixed seeds");
    settings += ", seeds file " + (file ? *file + " (" + std::to_string(seeds.size()) + " seeds)" : std::string("none"));
    char freshFor[48];
    std::snprintf(freshFor, sizeof freshFor, ", fresh seeds for %g s", seconds);
    printRun(settings + freshFor + ", time limit " + (limit ? *limit + " s" : std::string("none")));
    for (int i = 1; i <= fixed; ++i) seeds.push_back(static_cast<std::uint64_t>(i));
    std::uint64_t fresh = std::random_device{}() | (static_cast<std::uint64_t>(std::random_device{}()) << 32);
    int failed = 0;
    auto go = [&](std::uint64_t seed) {
        if (!runSeed(seed, steps, stats, false, cutDown)) ++failed;
        return failed == 0 || keepGoing;
    };
    bool more = true;
    for (std::size_t i = 0; more && i < seeds.size() && std::chrono::steady_clock::now() < deadline; ++i)
        more = go(seeds[i]);
    while (more && std::chrono::steady_clock::now() < until && std::chrono::steady_clock::now() < deadline)
        more = go(fresh++);
    printStats(failed == 0, stats);
    if (failed) std::printf("%d failing seeds\n", failed);
    return failed == 0 ? 0 : 1;
}
