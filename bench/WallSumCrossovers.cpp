// Where the fast sum starts to beat the literal loop, on one CPU and on two, with the build's
// extended type: the points WallSum.cpp switches at. For each input and N on a grid, the median
// time of the literal loop, the fast sum on one thread and on two (each run on that many of the
// process's CPUs, interleaved so that the machine's noise falls on all three alike), what SumWalls
// chooses there, and a mark where its choice is more than 5 % slower than the fastest way. Then,
// per input, the smallest N of the grid from which each way stays the fastest.
//
// Usage: wall_sum_crossovers [repetitions (31)]

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/NumericEnvironment.h"
#include "bench/ProcessCpus.h"
#include "calc/extended/Extended.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/InstructionSets.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/WallSum.h"

namespace {

struct Input {
    const char* name;
    double h, t, r;
};

// The window's example (the filter decides most passes), and the two worst inputs, where the
// filter decides hardly any and every pass takes its exact steps.
constexpr Input kInputs[] = {
    {"2,0.01,1 (filter on)", 2, 0.01, 1},
    {"1,1,1e7 (exact)", 1, 1, 1e7},
    {"1e-3,1e-6,1e3 (exact)", 1e-3, 1e-6, 1e3},
};

// Holds the calling thread (and the workers it starts) to the first `count` of `all`.
void UseCpus(const std::vector<int>& all, int count)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int k = 0; k < count; ++k) CPU_SET(all[static_cast<size_t>(k)], &set);
    sched_setaffinity(0, sizeof set, &set);
}

double Micros(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

enum Way { kLiteral, kFastAlone, kFastTwo, kWays };
constexpr const char* kWayNames[kWays] = {"literal", "fast, 1 thread", "fast, 2 threads"};

struct Point {
    int32_t n;
    double micros[kWays];
    int chosen[2];  // SumWalls's threads on one CPU and on two (0: the literal loop)
};

double TimeWay(Way way, const Input& in, int32_t n, const std::vector<int>& cpus)
{
    UseCpus(cpus, way == kFastTwo ? 2 : 1);
    const auto start = std::chrono::steady_clock::now();
    WallSum sum;
    switch (way) {
    case kLiteral: sum = SumWallsLiteral(n, in.h, in.t, in.r); break;
    case kFastAlone: sum = SumWallsFast(n, in.h, in.t, in.r, 1, kWallSumChunkPasses); break;
    default: sum = SumWallsFast(n, in.h, in.t, in.r, 2, kWallSumChunkPasses); break;
    }
    const double micros = Micros(std::chrono::steady_clock::now() - start);
    volatile double keep = sum.sum;
    (void)keep;
    return micros;
}

// The way SumWalls takes with `threads`, as a column of the table.
Way WayOf(int threads) { return threads == 0 ? kLiteral : threads == 1 ? kFastAlone : kFastTwo; }

// The smallest N of the grid from which `way` is the fastest of those allowed (two threads only
// where two CPUs are), to the grid's end; 0 where it is not fastest at the end.
int32_t FastestFrom(const std::vector<Point>& points, Way way, bool two)
{
    int32_t from = 0;
    for (auto p = points.rbegin(); p != points.rend(); ++p) {
        const double best = std::min({p->micros[kLiteral], p->micros[kFastAlone], two ? p->micros[kFastTwo] : 1e300});
        if (p->micros[way] > best) break;
        from = p->n;
    }
    return from;
}

}  // namespace

int main(int argc, char** argv)
{
    SetNumericEnvironment();
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    const std::vector<int> cpus = ProcessCpus();
    if (cpus.empty()) return 1;
    const bool two = cpus.size() >= 2;
    std::printf("extended type: %s; instruction_set: %s; CPUs used: %d; median of %d runs\n",
                CYLMASS_EXTENDED_IS_X87 ? "x87" : "software", InstructionSetName(ChosenInstructionSet()),
                two ? 2 : 1, repetitions);
    for (const Input& in : kInputs) {
        std::printf("\n%s\n%9s %12s %12s %12s  %s\n", in.name, "N", "literal us", "fast:1 us", "fast:2 us",
                    "SumWalls on 1 CPU, on 2");
        std::vector<Point> points;
        for (double x = 16; x < 300000; x *= 1.414213562) {
            Point p{};
            p.n = static_cast<int32_t>(x);
            std::vector<double> runs[kWays];
            for (int k = 0; k < repetitions; ++k) {
                for (int w = 0; w < kWays; ++w) {
                    if (w == kFastTwo && !two) continue;
                    runs[w].push_back(TimeWay(static_cast<Way>(w), in, p.n, cpus));
                }
            }
            for (int w = 0; w < kWays; ++w) p.micros[w] = runs[w].empty() ? 1e300 : Median(runs[w]);
            p.chosen[0] = SumWallsThreads(p.n, in.h, in.t, in.r, 1);
            p.chosen[1] = SumWallsThreads(p.n, in.h, in.t, in.r, 2);
            const double best1 = std::min(p.micros[kLiteral], p.micros[kFastAlone]);
            const double best2 = std::min(best1, p.micros[kFastTwo]);
            const bool slow1 = p.micros[WayOf(p.chosen[0])] > 1.05 * best1;
            const bool slow2 = two && p.micros[WayOf(p.chosen[1])] > 1.05 * best2;
            std::printf("%9d %12.1f %12.1f %12.1f  %s%s, %s%s\n", p.n, p.micros[kLiteral], p.micros[kFastAlone],
                        two ? p.micros[kFastTwo] : 0.0, kWayNames[WayOf(p.chosen[0])], slow1 ? " (slower)" : "",
                        kWayNames[WayOf(p.chosen[1])], slow2 ? " (slower)" : "");
            points.push_back(p);
        }
        std::printf("crossovers: on 1 CPU the fast sum is fastest from N = %d", FastestFrom(points, kFastAlone, false));
        if (two) std::printf("; on 2 CPUs two threads are from N = %d", FastestFrom(points, kFastTwo, true));
        std::printf("\n");
    }
    UseCpus(cpus, static_cast<int>(cpus.size()));
    return 0;
}
