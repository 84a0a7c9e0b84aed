// The cost of strong encryption. The key derivation with the default costs is timed on its own
// (it runs once per open and per save, and should take about a quarter to half a second on a
// desktop); reading and writing 100,000 notes strongly encrypted, with the cheapest derivation
// so that only the stream counts, are measured against the same notes read and written plain
// in the same run.
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "formats/TKStrongCipher.h"
#include "formats/TVelFile.h"

namespace {

constexpr int NoteCount = 100'000;
using TClock = std::chrono::steady_clock;

// Random titles of 10 to 40 letters, texts of about 1 KB in CR LF lines.
void MakeNotes(TNoteArray& notes)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<size_t> titleLength(10, 40);
    std::uniform_int_distribution<size_t> lineLength(10, 70);
    auto letters = [&](size_t n) {
        std::string s(n, ' ');
        for (char& c : s)
            c = static_cast<char>(letter(random));
        return s;
    };
    for (int i = 0; i < NoteCount; ++i) {
        std::string text;
        while (text.size() < 1000)
            text += letters(lineLength(random)) + "\r\n";
        (void)notes.Add(std::make_unique<TVelNote>(letters(titleLength(random)), text));
    }
}

struct TFixture {
    std::string Plain = "/tmp/bench_strong." + std::to_string(getpid()) + ".plain.vel";
    std::string Strong = "/tmp/bench_strong." + std::to_string(getpid()) + ".strong.vel";
    TNoteArray Notes;
    double ReadBaseline = 0; // seconds per iteration, filled by the plain benchmarks
    double WriteBaseline = 0;

    TFixture() { MakeNotes(Notes); }
    ~TFixture()
    {
        Notes.Flush();
        unlink(Plain.c_str());
        unlink(Strong.c_str());
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void Prepare(TVelFile& file, bool strong)
{
    if (!strong)
        return;
    file.Encrypted = 1;
    file.Protection = TProtection::Strong;
    file.Password = "benchmark";
    file.KeyCosts = CheapKeyCosts;
}

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

void Write(benchmark::State& state, bool strong)
{
    TFixture& f = Fixture();
    TVelFile file;
    file.TakeNotesFrom(f.Notes);
    Prepare(file, strong);
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        if (file.WriteNative(strong ? f.Strong : f.Plain) != frOk)
            state.SkipWithError("write failed");
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    const double perIteration = total / static_cast<double>(state.iterations());
    if (strong)
        state.counters["ratio"] = perIteration / f.WriteBaseline;
    else
        f.WriteBaseline = perIteration;
}

void Read(benchmark::State& state, bool strong)
{
    TFixture& f = Fixture();
    double total = 0;
    for (auto _ : state) {
        TVelFile file;
        file.AskPassword = [](std::string& password) { return password = "benchmark", true; };
        const auto start = TClock::now();
        if (file.ReadNative(strong ? f.Strong : f.Plain) != frOk || file.Notes.Count() != NoteCount)
            state.SkipWithError("read failed");
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        file.Notes.Flush();
    }
    const double perIteration = total / static_cast<double>(state.iterations());
    if (strong)
        state.counters["ratio"] = perIteration / f.ReadBaseline;
    else
        f.ReadBaseline = perIteration;
}

void BM_WritePlain(benchmark::State& state)
{
    Write(state, false);
}
void BM_WriteStrong(benchmark::State& state)
{
    Write(state, true);
}
void BM_ReadPlain(benchmark::State& state)
{
    Read(state, false);
}
void BM_ReadStrong(benchmark::State& state)
{
    Read(state, true);
}

// The derivation a save or an open costs with the costs written today.
void BM_KeyDerivation(benchmark::State& state)
{
    const uint8_t salt[TKStrongCipher::SaltSize] = {};
    for (auto _ : state) {
        TKStrongCipher cipher;
        if (!cipher.DeriveKey("benchmark", salt, TKeyCosts {}))
            state.SkipWithError("derivation failed");
    }
}

BENCHMARK(BM_WritePlain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WriteStrong)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadStrong)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
