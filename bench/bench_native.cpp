// The native notes file against the plainest possible file transfer, measured in the same run:
// reading against one read() of the whole file into a fresh buffer, writing against one
// write() of the same bytes. Also the note list's bulk insertion in random title order, and
// the peak memory of a loaded document (in a fresh process, so the figure is the read's own).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/TVelFile.h"
#include "notes/DocTemplates.h"
#include "notes/TVelDocument.h"

namespace {

constexpr int NoteCount = 100'000;
using TClock = std::chrono::steady_clock;

std::string RandomLetters(std::mt19937& random, size_t n)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string s(n, ' ');
    for (char& c : s)
        c = static_cast<char>(letter(random));
    return s;
}

// Random titles of 10 to 40 bytes, texts of about 1 KB in CR LF lines.
std::vector<TVelNote*> MakeNotes()
{
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> titleLength(10, 40);
    std::uniform_int_distribution<size_t> lineLength(10, 70);
    std::vector<TVelNote*> notes;
    for (int i = 0; i < NoteCount; ++i) {
        std::string text;
        while (text.size() < 1000)
            text += RandomLetters(random, lineLength(random)) + "\r\n";
        notes.push_back(new TVelNote(RandomLetters(random, titleLength(random)), text));
    }
    return notes;
}

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

long MaxRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct TFixture {
    std::string Path = "/tmp/bench_native." + std::to_string(getpid()) + ".vel";
    std::string Copy = Path + ".copy";
    std::vector<TVelNote*> Unsorted = MakeNotes();
    TNoteArray Notes;
    std::string Bytes;
    double ReadBaseline = 0; // seconds per iteration, filled by the baseline benchmarks
    double WriteBaseline = 0;

    TFixture()
    {
        for (TVelNote* note : Unsorted)
            (void)Notes.Add(new TVelNote(*note));
        TVelFile file;
        file.TakeNotesFrom(Notes);
        if (file.WriteNative(Path) != frOk)
            std::abort();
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
        for (TVelNote* note : Unsorted)
            delete note;
        unlink(Path.c_str());
        unlink(Copy.c_str());
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void Report(benchmark::State& state, double seconds, double baseline)
{
    const double bytes = static_cast<double>(Fixture().Bytes.size());
    const double perIteration = seconds / static_cast<double>(state.iterations());
    state.counters["MB/s"] = bytes / 1e6 / perIteration;
    if (baseline > 0)
        state.counters["ratio"] = perIteration / baseline;
}

void BM_ReadBaseline(benchmark::State& state)
{
    TFixture& f = Fixture();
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
        buffer.reset();
    }
    f.ReadBaseline = total / static_cast<double>(state.iterations());
    Report(state, total, 0);
}

void BM_ReadNative(benchmark::State& state)
{
    TFixture& f = Fixture();
    double total = 0;
    for (auto _ : state) {
        TVelFile file;
        const auto start = TClock::now();
        if (file.ReadNative(f.Path) != frOk || file.Notes.Count() != NoteCount)
            state.SkipWithError("read failed");
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        file.Notes.Flush(TShouldDelete::Yes);
    }
    Report(state, total, f.ReadBaseline);
}

// The document's whole open: the read, the hand-over into the title-ordered list and the flags.
void BM_DocumentRead(benchmark::State& state)
{
    TFixture& f = Fixture();
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        {
            TVelDocument doc(&VelTemplate);
            doc.SetDocPath(f.Path);
            doc.InitDoc();
            if (!doc.Open(0) || doc.NoteCount() != NoteCount)
                state.SkipWithError("open failed");
            const double elapsed = Seconds(start);
            state.SetIterationTime(elapsed);
            total += elapsed;
        }
    }
    Report(state, total, f.ReadBaseline);
}

void BM_WriteBaseline(benchmark::State& state)
{
    TFixture& f = Fixture();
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
    Report(state, total, 0);
}

void BM_WriteNative(benchmark::State& state)
{
    TFixture& f = Fixture();
    TVelFile file;
    file.TakeNotesFrom(f.Notes);
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        if (file.WriteNative(f.Copy) != frOk)
            state.SkipWithError("write failed");
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    Report(state, total, f.WriteBaseline);
}

// Random title order, with a final positional access so the lazy merge is counted.
void BM_NoteArrayAdd(benchmark::State& state)
{
    TFixture& f = Fixture();
    for (auto _ : state) {
        TNoteArray notes;
        for (TVelNote* note : f.Unsorted)
            (void)notes.Add(note);
        benchmark::DoNotOptimize(notes.At(NoteCount / 2));
        state.PauseTiming();
        notes.Flush(TShouldDelete::No);
        state.ResumeTiming();
    }
    state.counters["notes/s"] = benchmark::Counter(
        static_cast<double>(NoteCount) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

// Runs ReadNative in a fresh copy of this program, which prints its peak memory growth.
void BM_PeakMemory(benchmark::State& state)
{
    TFixture& f = Fixture();
    long growthKb = 0;
    for (auto _ : state) {
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) < 0)
            state.SkipWithError("no path to this program");
        const std::string command = std::string(self) + " --peak-memory " + f.Path;
        FILE* child = popen(command.c_str(), "r");
        if (!child || std::fscanf(child, "%ld", &growthKb) != 1)
            state.SkipWithError("no figure from the child");
        if (child)
            pclose(child);
    }
    const double fileBytes = static_cast<double>(f.Bytes.size());
    const double limit = 1.5 * fileBytes + 100.0 * NoteCount;
    state.counters["peak_MB"] = static_cast<double>(growthKb) * 1024 / 1e6;
    state.counters["limit_MB"] = limit / 1e6;
    state.counters["ratio"] = static_cast<double>(growthKb) * 1024 / limit;
}

BENCHMARK(BM_ReadBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadNative)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DocumentRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WriteBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WriteNative)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_NoteArrayAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int PeakMemory(const char* path)
{
    const long before = MaxRssKb();
    TVelFile file;
    if (file.ReadNative(path) != frOk)
        return 1;
    std::printf("%ld\n", MaxRssKb() - before);
    file.Notes.Flush(TShouldDelete::Yes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0)
        return PeakMemory(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
