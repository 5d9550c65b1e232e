// The password check-up over a library of N entries, as the check-up window
// runs it on the rows already loaded:
//
//   BM_CheckUp/N       every password estimated once, reuse found, the
//                      findings ordered and the count line written. A fifth
//                      of the passwords are common ones, a fifth are shared by
//                      two entries, the rest random 10 to 20 characters long.
//   BM_EstimateStrength  one estimate of a 16-character random password
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "checkup/checkup.h"
#include "checkup/strength.h"

namespace {

using namespace vorda;

std::string randomPassword(std::mt19937_64& rng, std::size_t length) {
    static constexpr char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789!#$%&*+-=?@^_~";
    std::string p;
    for (std::size_t i = 0; i < length; ++i) p += kChars[rng() % (sizeof kChars - 1)];
    return p;
}

void BM_CheckUp(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::mt19937_64 rng(42);
    const char* common[] = {"123456", "5201314", "woaini1314", "qq123456", "password", "zhangwei1990", "1qaz2wsx"};
    std::vector<std::string> names, passwords;
    for (int i = 0; i < n; ++i) {
        names.push_back("entry" + std::to_string(i));
        const int kind = i % 5;
        if (kind == 0) passwords.push_back(common[rng() % std::size(common)] + std::to_string(i % 7));
        else if (kind == 1 && i > 0) passwords.push_back(passwords[i - 1]);
        else passwords.push_back(randomPassword(rng, 10 + rng() % 11));
    }
    std::vector<checkup::CheckedEntry> entries;
    for (int i = 0; i < n; ++i) entries.push_back({names[i], passwords[i], std::nullopt});
    std::size_t listed = 0;
    for (auto _ : state) {
        const checkup::Report r = checkup::checkUp(entries, 2'000'000'000);
        benchmark::DoNotOptimize(checkup::countLine(r));
        listed = r.findings.size();
    }
    state.counters["listed"] = static_cast<double>(listed);
}

void BM_EstimateStrength(benchmark::State& state) {
    std::mt19937_64 rng(7);
    const std::string password = randomPassword(rng, 16);
    for (auto _ : state) benchmark::DoNotOptimize(checkup::estimateStrength(password));
}

}  // namespace

BENCHMARK(BM_CheckUp)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstimateStrength)->Unit(benchmark::kMicrosecond);
