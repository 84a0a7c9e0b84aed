// Searching every note of a 100,000-note file as Find Next does (each note's text from 0),
// against memmem over the same note texts measured in the same run: a plain pattern that is
// nowhere, the same with letter case ignored, and a regular expression.
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "search/TKRegexSearchString.h"
#include "search/TKSimpleSearchString.h"

namespace {

constexpr int NoteCount = 100'000;
constexpr const char* Missing = "quixotic zephyr";
using TClock = std::chrono::steady_clock;

// Texts of about 1 KB: CR LF lines of lower-case words with some digits and capitals.
const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(42);
        std::uniform_int_distribution<int> letter('a', 'z'), wordLength(1, 9), lineWords(3, 12);
        std::vector<std::string> all;
        all.reserve(NoteCount);
        for (int i = 0; i < NoteCount; ++i) {
            std::string text;
            while (text.size() < 1000) {
                for (int w = lineWords(random); w > 0; --w) {
                    for (int k = wordLength(random); k > 0; --k)
                        text += static_cast<char>(letter(random));
                    text += random() % 16 == 0 ? "A7 " : " ";
                }
                text += "\r\n";
            }
            all.push_back(std::move(text));
        }
        return all;
    }();
    return texts;
}

size_t TotalBytes()
{
    size_t total = 0;
    for (const std::string& t : Texts())
        total += t.size();
    return total;
}

int MemmemPass()
{
    int hits = 0;
    const size_t n = std::strlen(Missing);
    for (const std::string& t : Texts())
        hits += memmem(t.data(), t.size(), Missing, n) != nullptr;
    return hits;
}

// Seconds of the best of several memmem passes over every note.
double BaselineSeconds()
{
    static const double best = [] {
        double fastest = 1e9;
        for (int round = 0; round < 7; ++round) {
            const auto start = TClock::now();
            benchmark::DoNotOptimize(MemmemPass());
            fastest
                = std::min(fastest, std::chrono::duration<double>(TClock::now() - start).count());
        }
        return fastest;
    }();
    return best;
}

void Report(benchmark::State& state, double seconds, long passes)
{
    const double perPass = seconds / static_cast<double>(passes);
    state.SetBytesProcessed(static_cast<int64_t>(TotalBytes()) * state.iterations());
    state.counters["MB/s"] = static_cast<double>(TotalBytes()) / perPass / 1e6;
    state.counters["vs_memmem"] = BaselineSeconds() / perPass;
}

void SearchAllNotes(benchmark::State& state, TKSearchString& pattern, int flags)
{
    BaselineSeconds();
    double seconds = 0;
    long passes = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        int hits = 0;
        for (const std::string& t : Texts())
            hits += pattern.Find(t, 0, flags) >= 0;
        benchmark::DoNotOptimize(hits);
        seconds += std::chrono::duration<double>(TClock::now() - start).count();
        ++passes;
    }
    Report(state, seconds, passes);
}

void BM_Memmem(benchmark::State& state)
{
    BaselineSeconds();
    double seconds = 0;
    long passes = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        benchmark::DoNotOptimize(MemmemPass());
        seconds += std::chrono::duration<double>(TClock::now() - start).count();
        ++passes;
    }
    Report(state, seconds, passes);
}

void BM_PlainMissing(benchmark::State& state)
{
    TKSimpleSearchString pattern(Missing);
    SearchAllNotes(state, pattern, 0);
}

void BM_PlainMissingIgnoreCase(benchmark::State& state)
{
    TKSimpleSearchString pattern(Missing);
    SearchAllNotes(state, pattern, sfIgnoreCase);
}

void BM_PlainMissingWholeWords(benchmark::State& state)
{
    TKSimpleSearchString pattern(Missing);
    SearchAllNotes(state, pattern, sfIgnoreCase | sfWholeWords);
}

void BM_RegexMissing(benchmark::State& state)
{
    TKRegexSearchString pattern("ab*c[0-9]+x");
    SearchAllNotes(state, pattern, 0);
}

} // namespace

BENCHMARK(BM_Memmem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMissing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMissingIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMissingWholeWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexMissing)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
