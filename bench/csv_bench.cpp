// Reading a browser's password export.
//
//   BM_ParseCsv/N  parseKnownCsv of a Chrome-format text of N lines: every
//                  fifth name is empty (the host is taken), every third note
//                  is quoted with a comma, a doubled quote and a line break
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "libraries/csv_import.h"
#include "text/gb18030.h"

namespace {

std::string chromeText(int lines) {
    std::string text = "name,url,username,password,note\r\n";
    char buf[256];
    for (int i = 0; i < lines; ++i) {
        const std::string name = i % 5 == 0 ? std::string() : GB("网站") + std::to_string(i);
        const char* note = i % 3 == 0 ? "\"line one, \"\"quoted\"\"\r\nline two\"" : "";
        std::snprintf(buf, sizeof buf,
                      ",https://www.site%d.example.com/login?x=%d,user%d@example.com,Pw%08d!,%s\r\n", i, i, i,
                      i * 7919, note);
        text += name;
        text += buf;
    }
    return text;
}

void BM_ParseCsv(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string text = chromeText(lines);
    for (auto _ : state) {
        auto parsed = vorda::libraries::parseKnownCsv(text);
        if (!parsed || static_cast<int>(parsed->entries.size()) != lines) {
            state.SkipWithError("wrong entry count");
            break;
        }
        benchmark::DoNotOptimize(parsed->entries.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["lines"] = lines;
}

}  // namespace

BENCHMARK(BM_ParseCsv)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
