// How the benchmarks print the figures they compare: each beside its
// baseline of the same run and its bound, on one line, so that one run of a
// program shows whether every bound is met. A figure that could not be
// measured (zero, negative or not a number, as a skipped run leaves it) is
// printed as "FIGURE MISSING: <what>" instead of a ratio that looks like a
// result; the smoke runs fail on that line as on Google Benchmark's
// "ERROR OCCURRED".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench_figures {

inline bool measured(double value)
{
    return std::isfinite(value) && value > 0;
}

// Prints the missing-figure line; false, for the caller to stop there.
inline bool missing(const char* what)
{
    std::printf("FIGURE MISSING: %s\n", what);
    std::fflush(stdout);
    return false;
}

// True when every value was measured; otherwise the missing-figure line.
inline bool require(const char* what, std::initializer_list<double> values)
{
    for (double value : values)
        if (!measured(value))
            return missing(what);
    return true;
}

// "<what>: <ours> against <theirs> <unit>, ratio <r> (<bound>)". bound is the
// text after the ratio, such as "bound <= 0.35" or "reported, no bound".
inline void ratioLine(const char* what, double ours, double theirs, const char* unit, const char* bound)
{
    if (!require(what, {ours, theirs}))
        return;
    std::printf("%s: %.1f against %.1f %s, ratio %.2f (%s)\n", what, ours, theirs, unit, ours / theirs, bound);
}

// The median of measured values (the mean of the two middle ones for an
// even count); 0 when there are none.
inline double median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !measured(v); }), values.end());
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double smallest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline double largest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace bench_figures
