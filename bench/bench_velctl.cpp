// velctl's output paths against the plainest work on the same bytes, measured in the same run:
// the JSON lines of "velctl list" and the plain-pattern matches of "velctl grep" against one
// memcpy of every note's bytes into the output buffer, and grep against one memmem scan per
// note. Output goes to /dev/null through velctl's own checked stream. From outside, over a
// 100 MB file, bench/velctl_outside compares the program with iconv and grep -c.
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "model/TNoteArray.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/GrepCommand.h"
#include "tools/velctl/Json.h"

namespace {

constexpr int NoteCount = 50'000;
using TClock = std::chrono::steady_clock;

// Words with accented letters, curly quotes, a tab and a backslash, in CR LF lines of ~1 KB.
struct TFixture {
    TNoteArray Notes;
    size_t Bytes = 0;
    double CopyBaseline = 0;
    double ScanBaseline = 0;
    int Null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    TFixture()
    {
        const char* words[] = { "the", "quick", "brown", "fox", "caf\xE9", "cr\xE8me", "na\xEFve",
            "\x93quoted\x94", "price\t\x80", "back\\slash", "milk", "bread", "meeting", "notes" };
        std::mt19937 random(16);
        std::uniform_int_distribution<size_t> word(0, std::size(words) - 1);
        for (int i = 0; i < NoteCount; ++i) {
            std::string text;
            while (text.size() < 1000) {
                for (int w = 0; w < 9; ++w)
                    text += std::string(words[word(random)]) + ' ';
                text += "\r\n";
            }
            std::string title = "Note " + std::to_string(random()) + ' ' + words[word(random)];
            Bytes += title.size() + text.size();
            (void)Notes.Add(new TVelNote(std::move(title), std::move(text)));
        }
    }
    ~TFixture() { ::close(Null); }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

void Report(benchmark::State& state, double total, double baseline)
{
    const double perIteration = total / static_cast<double>(state.iterations());
    state.counters["MB/s"] = static_cast<double>(Fixture().Bytes) / 1e6 / perIteration;
    if (baseline > 0)
        state.counters["ratio"] = perIteration / baseline;
}

void BM_CopyBaseline(benchmark::State& state)
{
    TFixture& f = Fixture();
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        TConsoleStream out(f.Null);
        for (const TVelNote* note : f.Notes) {
            out.Write(note->Title());
            out.Write(note->Text());
        }
        out.Flush();
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    f.CopyBaseline = total / static_cast<double>(state.iterations());
    Report(state, total, 0);
}

void BM_ListJson(benchmark::State& state)
{
    TFixture& f = Fixture();
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        TConsoleStream out(f.Null);
        for (const TVelNote* note : f.Notes) {
            AppendNoteJson(out.Pending(), note->Title(), note->Text());
            out.Pending() += '\n';
            out.Drain();
        }
        out.Flush();
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    Report(state, total, f.CopyBaseline);
}

void BM_ScanBaseline(benchmark::State& state)
{
    TFixture& f = Fixture();
    double total = 0;
    size_t found = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        for (const TVelNote* note : f.Notes) {
            const std::string& text = note->Text();
            for (const char* p = text.data();
                 (p = static_cast<const char*>(
                      memmem(p, size_t(text.data() + text.size() - p), "milk", 4)));
                 ++p)
                ++found;
        }
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    benchmark::DoNotOptimize(found);
    f.ScanBaseline = total / static_cast<double>(state.iterations());
    Report(state, total, 0);
}

void BM_GrepWord(benchmark::State& state)
{
    TFixture& f = Fixture();
    TGrepRequest request;
    request.Pattern = "milk";
    if (state.range(0) == 1)
        request.Report = TGrepReport::Counts;
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        TConsoleStream out(f.Null);
        benchmark::DoNotOptimize(GrepNotes(f.Notes, request, out));
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    Report(state, total, f.ScanBaseline);
}

} // namespace

BENCHMARK(BM_CopyBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListJson)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepWord)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
