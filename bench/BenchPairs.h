// The measuring rule of every benchmark here: a case and its baseline run alternately, pair by
// pair, in one process over the same bytes; each pair gives one ratio, and a row reports the
// median of at least five ratios with their minimum and maximum. Rows are printed as
// tab-separated "ROW" lines, which scripts/bench gathers into its table.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

namespace Bench {

using TClock = std::chrono::steady_clock;

enum class TClockKind { Wall, ProcessCpu };

inline TClockKind& ClockKind()
{
    static TClockKind kind = TClockKind::Wall;
    return kind;
}

// Sets the clock of the rows measured from here on.
inline void UseClock(TClockKind kind)
{
    ClockKind() = kind;
}

inline double Now()
{
    timespec t {};
    clock_gettime(ClockKind() == TClockKind::Wall ? CLOCK_MONOTONIC : CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Seconds(const std::function<void()>& run)
{
    const double start = Now();
    run();
    return Now() - start;
}

// Whether the target is a ceiling (time ratios) or a floor (speed ratios).
enum class TGoal { AtMost, AtLeast };

struct TRatios {
    double Median = 0, Min = 0, Max = 0;
    double CaseSeconds = 0, BaselineSeconds = 0; // medians of each side, when measured in pairs
};

inline double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline TRatios Summarise(const std::vector<double>& ratios)
{
    return { MedianOf(ratios), *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()) };
}

// One untimed warm-up of each, then `pairs` alternations (the order inside a pair alternates
// too, so neither side always runs on the other's cache). The ratio is case time over baseline
// time, or baseline over case when the row states a speed. `untimed` runs after every run of
// either side, outside the clock: it frees what the run made, so neither pays for the other.
inline TRatios Pairs(
    int pairs, const std::function<void()>& measured, const std::function<void()>& baseline,
    TGoal goal = TGoal::AtMost, const std::function<void()>& untimed = [] {})
{
    measured();
    untimed();
    baseline();
    untimed();
    std::vector<double> ratios, cases, baselines;
    for (int i = 0; i < pairs; ++i) {
        double m, b;
        if (i % 2 == 0) {
            b = Seconds(baseline);
            untimed();
            m = Seconds(measured);
            untimed();
        } else {
            m = Seconds(measured);
            untimed();
            b = Seconds(baseline);
            untimed();
        }
        ratios.push_back(goal == TGoal::AtMost ? m / b : b / m);
        cases.push_back(m);
        baselines.push_back(b);
    }
    TRatios r = Summarise(ratios);
    r.CaseSeconds = MedianOf(cases);
    r.BaselineSeconds = MedianOf(baselines);
    return r;
}

inline void Row(
    const std::string& name, TRatios r, double target, TGoal goal, const std::string& note = {})
{
    const bool pass = goal == TGoal::AtMost ? r.Median <= target : r.Median >= target;
    std::string detail = note;
    if (r.CaseSeconds > 0) {
        char times[96];
        std::snprintf(times, sizeof times, "%scase %.3g ms, baseline %.3g ms%s",
            note.empty() ? "" : "; ", r.CaseSeconds * 1e3, r.BaselineSeconds * 1e3,
            ClockKind() == TClockKind::ProcessCpu ? " (CPU time)" : "");
        detail += times;
    }
    std::printf("ROW\t%s\t%.3f\t%.3f\t%.3f\t%s %.2f\t%s\t%s\n", name.c_str(), r.Median, r.Min,
        r.Max, goal == TGoal::AtMost ? "<=" : ">=", target, pass ? "pass" : "FAIL", detail.c_str());
    std::fflush(stdout);
}

// A row that failed whatever its figures: the case could not run as it should (a child failed,
// the two sides did not do the same work).
inline void FailRow(const std::string& name, TRatios r, const std::string& why)
{
    std::printf("ROW\t%s\t%.3f\t%.3f\t%.3f\t-\tFAIL\t%s\n", name.c_str(), r.Median, r.Min, r.Max,
        why.c_str());
    std::fflush(stdout);
}

inline void FailRow(const std::string& name, const std::string& why)
{
    std::printf("ROW\t%s\t-\t-\t-\t-\tFAIL\t%s\n", name.c_str(), why.c_str());
    std::fflush(stdout);
}

// The rows to run: those whose name holds this text (the program's first argument), or all.
inline std::string& RowFilter()
{
    static std::string filter;
    return filter;
}

inline bool Wanted(const std::string& name)
{
    return name.find(RowFilter()) != std::string::npos;
}

// Measures and prints a row only when it is wanted.
inline void RowIf(const std::string& name, const std::function<TRatios()>& measure, double target,
    TGoal goal, const std::string& note = {})
{
    if (Wanted(name))
        Row(name, measure(), target, goal, note);
}

// Keeps a computed value alive so the work that made it is not optimised away.
template <typename T> inline void Keep(const T& value)
{
    asm volatile("" : : "g"(&value) : "memory");
}

} // namespace Bench
