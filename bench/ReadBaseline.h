// The baseline of every read row: the whole file read() at once, into memory in the same state
// as the case's. Fresh: mapped anew for each run and unmapped outside the clock, so every page
// faults, as in a program just started; the case's freed memory goes back to the system between
// runs (ReturnFreedMemory). Reused: one buffer touched beforehand, so nothing faults, as the
// case's notes do not once the allocator keeps what it freed (KeepFreedMemory). Each side's page
// faults are counted, and a row whose sides fault differently says so and fails.
#pragma once

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/BenchPairs.h"

namespace Bench {

enum class TMemory { Fresh, Reused };

inline const char* MemoryName(TMemory memory)
{
    return memory == TMemory::Fresh ? "fresh memory" : "memory reused";
}

// Freed memory stays in the process (called once, before the fixture is made): a repeated run
// reuses the pages of the last one without faulting.
inline void KeepFreedMemory()
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

// Freed memory goes back to the system, outside the clock: the next run faults on all it touches.
inline void ReturnFreedMemory()
{
    malloc_trim(0);
}

inline long PageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

class TReadBaseline {
public:
    TReadBaseline(const std::string& path, TMemory memory)
        : Path(path)
        , Memory(memory)
    {
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            std::abort();
        Size = static_cast<size_t>(st.st_size);
        if (Memory == TMemory::Reused) {
            Map();
            std::memset(Bytes, 1, Size);
        }
    }
    ~TReadBaseline()
    {
        if (Bytes)
            munmap(Bytes, Size);
    }
    TReadBaseline(const TReadBaseline&) = delete;
    TReadBaseline& operator=(const TReadBaseline&) = delete;

    void Read()
    {
        if (Memory == TMemory::Fresh)
            Map();
        const int fd = open(Path.c_str(), O_RDONLY);
        if (fd < 0 || read(fd, Bytes, Size) != static_cast<ssize_t>(Size))
            std::abort();
        close(fd);
    }
    // Outside the clock.
    void Free()
    {
        if (Memory == TMemory::Fresh && Bytes) {
            munmap(Bytes, Size);
            Bytes = nullptr;
        }
    }

private:
    void Map()
    {
        void* map = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            std::abort();
        Bytes = static_cast<char*>(map);
    }

    std::string Path;
    TMemory Memory;
    size_t Size = 0;
    char* Bytes = nullptr;
};

// The page faults of every timed run of one side (the first run warms up, uncounted).
struct TFaults {
    long Total = 0;
    int Runs = -1;
    double PerRun() const { return Runs > 0 ? static_cast<double>(Total) / Runs : 0; }
};

inline std::function<void()> CountingFaults(std::function<void()> run, TFaults& faults)
{
    return [run = std::move(run), &faults] {
        const long before = PageFaults();
        run();
        if (++faults.Runs > 0)
            faults.Total += PageFaults() - before;
    };
}

// A read row paired with its baseline, faults counted on both sides: it fails when one side
// faults on a quarter more pages than the other (beyond a megabyte), since then the ratio
// compares memory states rather than work.
inline void ReadRow(const std::string& name, int pairs, const std::function<void()>& measured,
    const std::function<void()>& baseline, const std::function<void()>& untimed, double target,
    const std::string& note = {})
{
    if (!Wanted(name))
        return;
    TFaults caseFaults, baselineFaults;
    const TRatios r = Pairs(pairs, CountingFaults(measured, caseFaults),
        CountingFaults(baseline, baselineFaults), TGoal::AtMost, untimed);
    const double a = caseFaults.PerRun(), b = baselineFaults.PerRun();
    char faults[96];
    std::snprintf(
        faults, sizeof faults, "%s%.0f / %.0f page faults a run", note.empty() ? "" : "; ", a, b);
    const double larger = a > b ? a : b, smaller = a > b ? b : a;
    if (larger > 256 && larger > 1.25 * smaller)
        FailRow(name, r, note + faults + ": the sides' memory differs");
    else
        Row(name, r, target, TGoal::AtMost, note + faults);
}

} // namespace Bench
