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

namespace Bench {

using TClock = std::chrono::steady_clock;

inline double Seconds(const std::function<void()>& run)
{
    const auto start = TClock::now();
    run();
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// Whether the target is a ceiling (time ratios) or a floor (speed ratios).
enum class TGoal { AtMost, AtLeast };

struct TRatios {
    double Median = 0, Min = 0, Max = 0;
};

inline TRatios Summarise(std::vector<double> ratios)
{
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    return { median, ratios.front(), ratios.back() };
}

// One untimed warm-up of each, then `pairs` alternations (the order inside a pair alternates
// too, so neither side always runs on the other's cache). The ratio is case time over baseline
// time, or baseline over case when the row states a speed.
inline TRatios Pairs(int pairs, const std::function<void()>& measured,
    const std::function<void()>& baseline, TGoal goal = TGoal::AtMost)
{
    measured();
    baseline();
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        double m, b;
        if (i % 2 == 0) {
            b = Seconds(baseline);
            m = Seconds(measured);
        } else {
            m = Seconds(measured);
            b = Seconds(baseline);
        }
        ratios.push_back(goal == TGoal::AtMost ? m / b : b / m);
    }
    return Summarise(ratios);
}

inline void Row(
    const std::string& name, TRatios r, double target, TGoal goal, const std::string& note = {})
{
    const bool pass = goal == TGoal::AtMost ? r.Median <= target : r.Median >= target;
    std::printf("ROW\t%s\t%.3f\t%.3f\t%.3f\t%s %.2f\t%s\t%s\n", name.c_str(), r.Median, r.Min,
        r.Max, goal == TGoal::AtMost ? "<=" : ">=", target, pass ? "pass" : "FAIL", note.c_str());
    std::fflush(stdout);
}

// Keeps a computed value alive so the work that made it is not optimised away.
template <typename T> inline void Keep(const T& value)
{
    asm volatile("" : : "g"(&value) : "memory");
}

} // namespace Bench
