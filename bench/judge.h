#pragma once
// A benchmark judges its figures: each is printed beside its target with the
// ratio, and a missed target or a failed run makes the program exit with 1,
// so that make bench fails.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

inline bool &benchFailed()
{
    static bool failed = false;
    return failed;
}

inline void judge(const char *what, double figure, double target, bool atLeast, const char *unit)
{
    const double ratio = target != 0 ? figure / target : 0;
    const bool met = atLeast ? figure >= target : figure <= target;
    std::printf("JUDGE %-44s %12.3f %-4s target %s %10.3f  ratio %.2f  %s\n", what, figure, unit,
                atLeast ? ">=" : "<=", target, ratio, met ? "met" : "MISSED");
    std::fflush(stdout);
    if (!met)
        benchFailed() = true;
}

// A run that could not measure, or lost or reordered lines.
inline void benchFail(benchmark::State &state, const char *why)
{
    benchFailed() = true;
    state.SkipWithError(why);
}

inline int benchExitCode()
{
    if (benchFailed())
        std::fprintf(stderr, "a benchmark missed its target or failed\n");
    return benchFailed() ? 1 : 0;
}

// CPU time of the calling thread, in seconds.
inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
