// CSV and card files against the plainest possible file transfer of the same bytes, measured in
// the same run: reading against one read() of the whole file into a fresh buffer, writing
// against one write(). CSV uses 100,000 notes of about 1 KB, the card file 10,000 cards.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/TVelFile.h"

namespace {

using TClock = std::chrono::steady_clock;

enum class TKind { Csv, Cards };

std::string RandomLetters(std::mt19937& random, size_t n)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string s(n, ' ');
    for (char& c : s)
        c = static_cast<char>(letter(random));
    return s;
}

// Random titles of 10 to 40 bytes, texts of about 1 KB in CR LF lines.
void MakeNotes(TNoteArray& notes, int count)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> titleLength(10, 40);
    std::uniform_int_distribution<size_t> lineLength(10, 70);
    for (int i = 0; i < count; ++i) {
        std::string text;
        while (text.size() < 1000)
            text += RandomLetters(random, lineLength(random)) + "\r\n";
        (void)notes.Add(new TVelNote(RandomLetters(random, titleLength(random)), text));
    }
}

int Write(TKind kind, TVelFile& file, const std::string& path)
{
    return kind == TKind::Csv ? file.WriteCsv(path) : file.WriteCardFile(path);
}

int Read(TKind kind, TVelFile& file, const std::string& path)
{
    return kind == TKind::Csv ? file.ReadCsv(path) : file.ReadCardFile(path);
}

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

struct TFixture {
    TKind Kind;
    int Count;
    std::string Path;
    std::string Copy;
    TNoteArray Notes;
    std::string Bytes;
    double ReadBaseline = 0; // seconds per iteration, filled by the baseline benchmarks
    double WriteBaseline = 0;

    TFixture(TKind kind, int count)
        : Kind(kind)
        , Count(count)
        , Path("/tmp/bench_cardcsv." + std::to_string(getpid())
              + (kind == TKind::Csv ? ".csv" : ".crd"))
        , Copy(Path + ".copy")
    {
        MakeNotes(Notes, count);
        TVelFile file;
        file.TakeNotesFrom(Notes);
        if (Write(kind, file, Path) != frOk)
            std::abort();
        file.Notes.Flush(TShouldDelete::No);
        const int fd = open(Path.c_str(), O_RDONLY);
        struct stat st;
        fstat(fd, &st);
        Bytes.resize(static_cast<size_t>(st.st_size));
        if (read(fd, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size()))
            std::abort();
        close(fd);
    }
    ~TFixture()
    {
        unlink(Path.c_str());
        unlink(Copy.c_str());
    }
};

TFixture& Fixture(TKind kind)
{
    static TFixture csv(TKind::Csv, 100'000);
    static TFixture cards(TKind::Cards, 10'000);
    return kind == TKind::Csv ? csv : cards;
}

void Report(benchmark::State& state, const TFixture& f, double seconds, double baseline)
{
    const double perIteration = seconds / static_cast<double>(state.iterations());
    state.counters["MB/s"] = static_cast<double>(f.Bytes.size()) / 1e6 / perIteration;
    if (baseline > 0)
        state.counters["ratio"] = perIteration / baseline;
}

void BM_ReadBaseline(benchmark::State& state, TKind kind)
{
    TFixture& f = Fixture(kind);
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        const int fd = open(f.Path.c_str(), O_RDONLY);
        struct stat st;
        fstat(fd, &st);
        std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(st.st_size)]);
        if (read(fd, buffer.get(), static_cast<size_t>(st.st_size)) != st.st_size)
            state.SkipWithError("short read");
        close(fd);
        benchmark::DoNotOptimize(buffer.get());
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    f.ReadBaseline = total / static_cast<double>(state.iterations());
    Report(state, f, total, 0);
}

void BM_Read(benchmark::State& state, TKind kind)
{
    TFixture& f = Fixture(kind);
    double total = 0;
    for (auto _ : state) {
        TVelFile file;
        const auto start = TClock::now();
        if (Read(kind, file, f.Path) != frOk
            || file.Notes.Count() != static_cast<unsigned>(f.Count))
            state.SkipWithError("read failed");
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        file.Notes.Flush(TShouldDelete::Yes);
    }
    Report(state, f, total, f.ReadBaseline);
}

void BM_WriteBaseline(benchmark::State& state, TKind kind)
{
    TFixture& f = Fixture(kind);
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        const int fd = open(f.Copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(fd, f.Bytes.data(), f.Bytes.size()) != static_cast<ssize_t>(f.Bytes.size()))
            state.SkipWithError("short write");
        close(fd);
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    f.WriteBaseline = total / static_cast<double>(state.iterations());
    Report(state, f, total, 0);
}

void BM_Write(benchmark::State& state, TKind kind)
{
    TFixture& f = Fixture(kind);
    TVelFile file;
    file.TakeNotesFrom(f.Notes);
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        if (Write(kind, file, f.Copy) != frOk)
            state.SkipWithError("write failed");
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    file.Notes.Flush(TShouldDelete::No);
    Report(state, f, total, f.WriteBaseline);
}

} // namespace

// Each baseline runs just before the benchmark whose ratio it gives.
BENCHMARK_CAPTURE(BM_ReadBaseline, Csv, TKind::Csv)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_Read, Csv, TKind::Csv)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_WriteBaseline, Csv, TKind::Csv)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_Write, Csv, TKind::Csv)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_ReadBaseline, Cards, TKind::Cards)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Read, Cards, TKind::Cards)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_WriteBaseline, Cards, TKind::Cards)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Write, Cards, TKind::Cards)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);

BENCHMARK_MAIN();
