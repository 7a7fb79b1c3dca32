// The wall sum's time per pass: the literal loop against the fast sum on 1, 2 and all usable
// threads and against SumWalls (which chooses between them), from N = 2^18 to the largest N, with
// the build's extended type, and the crossover of the literal loop and the fast sum at small N.
// Run it under `taskset -c 0,1` for two cores.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/NumericEnvironment.h"
#include "bench/InstructionSetContext.h"
#include "bench/ProcessCpus.h"
#include "calc/sum/BlockGrowth.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/ExactPassType.h"
#include "calc/sum/IntegerExactPass.h"
#include "calc/sum/LaneExactPass.h"
#include "calc/sum/LaneExactPassVersions.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/PassNumbers.h"
#include "calc/sum/UsableCpus.h"
#include "calc/sum/WallPass.h"
#include "calc/sum/WallSum.h"

namespace {

// H = 2, t = 0.01, R = 1: the window's example, many passes long.
constexpr double kH = 2;
constexpr double kT = 0.01;
constexpr double kR = 1;

void Report(benchmark::State& state, int32_t n)
{
    state.counters["per_pass"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Literal(benchmark::State& state, int32_t n)
{
    for (auto _ : state) benchmark::DoNotOptimize(SumWallsLiteral(n, kH, kT, kR));
    Report(state, n);
}

void Chosen(benchmark::State& state, int32_t n)
{
    for (auto _ : state) benchmark::DoNotOptimize(SumWalls(n, kH, kT, kR));
    Report(state, n);
}

void Fast(benchmark::State& state, int32_t n, int threads)
{
    for (auto _ : state) benchmark::DoNotOptimize(SumWallsFast(n, kH, kT, kR, threads, kWallSumChunkPasses));
    Report(state, n);
}

// Far out, where runs of equal units take the passes (one thread): the window's example and
// inputs of other shapes.
struct Input {
    const char* name;
    double h, t, r;
};
constexpr Input kFarInputs[] = {
    {"2,0.01,1", 2, 0.01, 1}, {"1,0.001,1000", 1, 0.001, 1000}, {"1,1,1", 1, 1, 1},
    {"1e-3,1e-6,1e3", 1e-3, 1e-6, 1e3}, {"7,3,0.5", 7, 3, 0.5},
};

void Far(benchmark::State& state, int32_t n, Input in)
{
    for (auto _ : state) benchmark::DoNotOptimize(SumWallsFast(n, in.h, in.t, in.r, 1, kWallSumChunkPasses));
    Report(state, n);
}

// Through SumWalls, the path the window takes.
void ChosenFor(benchmark::State& state, int32_t n, Input in)
{
    for (auto _ : state) benchmark::DoNotOptimize(SumWalls(n, in.h, in.t, in.r));
    Report(state, n);
}

// A block the filter took, summarised once more with the check, which counts its ways.
void CountFilterBlock(const FilterBlockTaken& taken, PassShares& shares)
{
    BinadeBlock block;
    FilterCheck check;
    CheckBinadeBlocks(*taken.terms, taken.first, taken.passes, taken.passes, &block, check);
    shares.filtered += check.batched + check.single;
    shares.exact += check.exact;
}

// How the passes were taken, as shares: counted in a slower run of its own (its time means nothing).
void FarShares(benchmark::State& state, int32_t n, Input in)
{
    PassShares shares;
    for (auto _ : state)
        benchmark::DoNotOptimize(SumWallsFastCounted(n, in.h, in.t, in.r, 1, kWallSumChunkPasses, shares, CountFilterBlock));
    const double all = static_cast<double>(shares.runs + shares.filtered + shares.exact);
    state.counters["runs"] = static_cast<double>(shares.runs) / all;
    state.counters["filter"] = static_cast<double>(shares.filtered) / all;
    state.counters["exact"] = static_cast<double>(shares.exact) / all;
}

// H = 1, t = 1 and R/t from 1e-6 to 1e12: beyond about 1e6 the filter decides hardly a pass and
// every pass takes its exact steps.
constexpr double kGridRatios[] = {1e-6, 1e-3, 1, 1e2, 1e4, 1e6, 1e7, 1e8, 1e9, 1e10, 1e12};

// A ratio as the grid's benchmark names write it.
std::string RatioName(double ratio)
{
    char name[32];
    std::snprintf(name, sizeof name, "%g", ratio);
    return name;
}

void Grid(benchmark::State& state, double ratio, int threads)
{
    constexpr int32_t n = 2147483647;
    for (auto _ : state) benchmark::DoNotOptimize(SumWallsFast(n, 1, 1, ratio, threads, kWallSumChunkPasses));
    Report(state, n);
}

// The binade of the sum grown to pass `first` for H, t, R (about pi H (4/3 R t first^1.5 + t^2 first)).
template <class X>
WallPassConstants<X> ScaledAt(double h, double t, double r, double first)
{
    const double sum = M_PI * std::fabs(h) * (4.0 / 3 * std::fabs(r * t) * first * std::sqrt(first) + t * t * first);
    const int e = std::clamp(std::ilogb(sum), kMinGridTop - 1074, 1023);
    return TermsForBinade(MakeWallPassConstants<X>(h, t, r), e + 1023, false, true).scaled;
}

// The shares of passes the integer exact pass and the lanes leave to the scalar exact steps,
// over stretches spread across the passes (each on the binade of the sum grown to it): the same
// in either build.
void GridLeft(benchmark::State& state, double h, double t, double r)
{
    int64_t passes = 0;
    int64_t left = 0;
    int64_t lanesLeft = 0;
    for (auto _ : state) {
        int64_t m[kIntegerPassBatch];
        int lanes[kIntegerPassBatch];
        for (int k = 0; k < 64; ++k) {
            const double first = std::pow(2.0, 4 + 26.9 * k / 63);
            const auto scaled = ScaledAt<SoftExtended>(h, t, r, first);
            const IntegerPassConstants c = IntegerConstantsFor(scaled);
            LanePass l(MakeLanePassConstants(scaled.radius.Bits(), scaled.thickness.Bits(), scaled.k.Bits(), true));
            for (int b = 0; b < 64; ++b) {
                const int64_t from = static_cast<int64_t>(first) + int64_t{kIntegerPassBatch} * b;
                left += c.usable ? IntegerGridUnitsRun(c, from, kIntegerPassBatch, m, lanes) : kIntegerPassBatch;
                lanesLeft += LaneGridUnitsRun(l, from, kLanePassBatch, m, lanes);
                passes += kIntegerPassBatch;
            }
        }
    }
    state.counters["left"] = static_cast<double>(left) / static_cast<double>(passes);
    state.counters["lanes_left"] = static_cast<double>(lanesLeft) / static_cast<double>(passes);
}

// One exact pass's cost by each way of taking it: the lanes (the version chosen, or one named),
// the integer pass, the build's exact type's own steps and the software type's, over 2^16
// consecutive passes from 2^26 on (no sum: the kernels alone). The figures of ExactPasses.h's
// table.
enum class ExactWay { kLanes, kInteger, kExtended, kSoft };

void ExactPassCost(benchmark::State& state, ExactWay way, const LaneVersion* lanes, double h, double t, double r)
{
    constexpr int64_t kFirst = int64_t{1} << 26;
    constexpr int kPasses = 1 << 16;
    const auto scaled = ScaledAt<ExactPassType>(h, t, r, static_cast<double>(kFirst));
    const auto soft = ScaledAt<SoftExtended>(h, t, r, static_cast<double>(kFirst));
    const IntegerPassConstants c = IntegerConstantsFor(soft);
    LanePass l(MakeLanePassConstants(soft.radius.Bits(), soft.thickness.Bits(), soft.k.Bits(), true));
    LaneKnownStretch known;  // a named version's look-up
    int64_t m[kIntegerPassBatch];
    int left[kIntegerPassBatch];
    for (auto _ : state) {
        int64_t sum = 0;
        for (int64_t from = kFirst; from < kFirst + kPasses; from += kIntegerPassBatch) {
            switch (way) {
            case ExactWay::kLanes:
                if (lanes != nullptr && l.Constants().usable) {
                    lanes->run(l.Constants(), known, from, kLanePassBatch, m, left);
                } else {
                    LaneGridUnitsRun(l, from, kLanePassBatch, m, left);
                }
                break;
            case ExactWay::kInteger: IntegerGridUnitsRun(c, from, kIntegerPassBatch, m, left); break;
            case ExactWay::kExtended:
                for (int j = 0; j < kIntegerPassBatch; ++j) m[j] = ExactGridUnits(scaled, from + j);
                break;
            case ExactWay::kSoft:
                for (int j = 0; j < kIntegerPassBatch; ++j) m[j] = ExactGridUnits(soft, from + j);
                break;
            }
            for (int j = 0; j < kIntegerPassBatch; ++j) sum += m[j];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_pass"] = benchmark::Counter(static_cast<double>(kPasses) * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One pass of a run onto a block's growth (ExactPasses::AddRun), by the build's exact type's own
// steps (each pass onto the growth as it comes) or by a version of the lanes (a batch at once,
// what they leave by the type's own steps, then the growth's adder), over ExactPassCost's passes:
// the table's figures for runs, where the growth counts too.
void ExactRunCost(benchmark::State& state, const LaneVersion* lanes, double h, double t, double r)
{
    constexpr int64_t kFirst = int64_t{1} << 26;
    constexpr int kPasses = 1 << 16;
    const auto scaled = ScaledAt<ExactPassType>(h, t, r, static_cast<double>(kFirst));
    const auto soft = ScaledAt<SoftExtended>(h, t, r, static_cast<double>(kFirst));
    LanePass l(MakeLanePassConstants(soft.radius.Bits(), soft.thickness.Bits(), soft.k.Bits(), true));
    LaneKnownStretch known;
    int64_t m[kLanePassBatch];
    int left[kLanePassBatch];
    for (auto _ : state) {
        BlockGrowth<11> growth(11);
        if (lanes == nullptr) {
            PassNumbers<ExactPassType> i(kFirst);
            for (int j = 0; j < kPasses; ++j) {
                growth.AddExact(RoundToInteger(WallTerm(i.Value(), scaled)));
                i.Next();
            }
        } else {
            for (int64_t from = kFirst; from < kFirst + kPasses; from += kLanePassBatch) {
                const int n = lanes->run(l.Constants(), known, from, kLanePassBatch, m, left);
                for (int k = 0; k < n; ++k) m[left[k]] = ExactGridUnits(scaled, from + left[k]);
                growth.AddExactRun(m, kLanePassBatch);
            }
        }
        benchmark::DoNotOptimize(growth.Summary());
    }
    Report(state, kPasses);
}

// The worst inputs, where nearly every pass takes its exact steps, through SumWalls on the first
// `cpus` CPUs of the process's set (the calling thread's affinity, which the workers inherit):
// its time on k CPUs against its time on one is how the threads scale.
constexpr Input kWorstInputs[] = {{"1e-3,1e-6,1e3", 1e-3, 1e-6, 1e3}, {"1,1,1e7", 1, 1, 1e7}};

void OnCpus(benchmark::State& state, int32_t n, Input in, int cpus)
{
    cpu_set_t saved;
    const std::vector<int> all = ProcessCpus();
    if (sched_getaffinity(0, sizeof saved, &saved) != 0 || static_cast<int>(all.size()) < cpus) {
        state.SkipWithError("fewer CPUs than asked");
        return;
    }
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int k = 0; k < cpus; ++k) CPU_SET(all[static_cast<size_t>(k)], &some);
    sched_setaffinity(0, sizeof some, &some);
    for (auto _ : state) benchmark::DoNotOptimize(SumWalls(n, in.h, in.t, in.r));
    sched_setaffinity(0, sizeof saved, &saved);
    Report(state, n);
}

}  // namespace

int main(int argc, char** argv)
{
    SetNumericEnvironment();
    benchmark::Initialize(&argc, argv);
    const int all = UsableCpuCount();
    struct Size {
        int32_t n;
        int repetitions;
    };
    // The largest N takes about a minute for the literal loop: once.
    for (const Size size : {Size{1 << 18, 21}, Size{1000000, 11}, Size{30000000, 5}, Size{2147483647, 1}}) {
        const std::string n = std::to_string(size.n);
        auto tune = [&](benchmark::internal::Benchmark* b) {
            b->Iterations(1)->Repetitions(size.repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
            if (size.repetitions > 1) b->ReportAggregatesOnly(true);
        };
        tune(benchmark::RegisterBenchmark(("Literal/N:" + n).c_str(), Literal, size.n));
        for (const int threads : {1, 2, all})
            tune(benchmark::RegisterBenchmark(("Fast/N:" + n + "/threads:" + std::to_string(threads)).c_str(), Fast,
                                              size.n, threads));
        tune(benchmark::RegisterBenchmark(("SumWalls/N:" + n).c_str(), Chosen, size.n));
    }
    // Where the fast sum starts to pay, on one thread and on two: the points SumWalls switches at
    // (filter on Crossover).
    for (double n = 2048; n < 140000; n *= 1.41421356) {
        const int32_t passes = static_cast<int32_t>(n);
        const std::string name = "Crossover/N:" + std::to_string(passes);
        auto tune = [](benchmark::internal::Benchmark* b) {
            b->Iterations(1)->Repetitions(31)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)->UseRealTime();
        };
        tune(benchmark::RegisterBenchmark((name + "/literal").c_str(), Literal, passes));
        for (const int threads : {1, 2})
            tune(benchmark::RegisterBenchmark((name + "/threads:" + std::to_string(threads)).c_str(), Fast, passes,
                                              threads));
    }
    // Far out on one thread (filter on Far/ for the times, FarShares/ for the shares); the time at
    // the largest N against 2^28 is what the runs are for.
    for (const Input& in : kFarInputs) {
        for (const int32_t n : {1 << 28, 2147483647}) {
            const std::string name = std::string(in.name) + "/N:" + std::to_string(n);
            benchmark::RegisterBenchmark(("Far/" + name).c_str(), Far, n, in)
                ->Iterations(1)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("FarShares/" + name).c_str(), FarShares, n, in)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    // The inputs whose passes are nearly all exact (R/t from about 1e6) at the largest N, through
    // SumWalls on the usable CPUs (filter on Worst/; under taskset for fewer).
    for (const Input& in : {Input{"1e-3,1e-6,1e3", 1e-3, 1e-6, 1e3}, Input{"1,1,1e7", 1, 1, 1e7}}) {
        benchmark::RegisterBenchmark(("Worst/" + std::string(in.name) + "/N:2147483647").c_str(), ChosenFor, 2147483647, in)
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // The grid of R/t at the largest N (filter on Grid/), and the integer pass's share left.
    for (const double ratio : kGridRatios) {
        for (const int threads : {1, 2, all}) {
            benchmark::RegisterBenchmark(("Grid/" + RatioName(ratio) + "/threads:" + std::to_string(threads)).c_str(),
                                         Grid, ratio, threads)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    for (const double ratio : kGridRatios) {
        benchmark::RegisterBenchmark(("GridLeft/" + RatioName(ratio)).c_str(), GridLeft, 1.0, 1.0, ratio)->Iterations(1);
    }
    for (const Input& in : kFarInputs) {
        benchmark::RegisterBenchmark(("GridLeft/" + std::string(in.name)).c_str(), GridLeft, in.h, in.t, in.r)->Iterations(1);
    }
    // The threads' scaling on the worst inputs (filter on Cpus/; the one-CPU rows are the base).
    {
        std::vector<int> counts = {1, 2, 3, 4, 8};
        if (all > 8) counts.push_back(all);
        for (const Input& in : kWorstInputs) {
            for (const Size size : {Size{30000000, 5}, Size{2147483647, 3}}) {
                for (const int cpus : counts) {
                    if (cpus > all) continue;
                    benchmark::RegisterBenchmark(("Cpus/" + std::string(in.name) + "/N:" + std::to_string(size.n) +
                                                  "/cpus:" + std::to_string(cpus))
                                                     .c_str(),
                                                 OnCpus, size.n, in, cpus)
                        ->Iterations(1)
                        ->Repetitions(size.repetitions)
                        ->ReportAggregatesOnly(true)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                }
            }
        }
    }
    // One exact pass by each way (filter on ExactPassCost/), by every version of the lanes this
    // processor runs, and by the lanes' reference in plain doubles (the tests' only).
    constexpr Input kCostInputs[] = {{"1,1,1e7", 1, 1, 1e7}, {"1e-3,1e-6,1e3", 1e-3, 1e-6, 1e3}, {"1,1,1e-6", 1, 1, 1e-6}};
    std::vector<std::pair<std::string, const LaneVersion*>> ways = {
        {"lanes", nullptr}, {"integer", nullptr}, {"extended", nullptr}, {"soft", nullptr}};
    for (const auto& v : LaneVersions()) {
        if (v.version != nullptr && Includes(WidestInstructionSet(), v.set))
            ways.emplace_back(std::string("lanes:") + InstructionSetName(v.set), v.version);
    }
#if CYLMASS_LANES_SCALAR
    ways.emplace_back("lanes:reference", &kLanesScalar);
#endif
    for (const Input& in : kCostInputs) {
        for (const auto& [wayName, version] : ways) {
            const ExactWay way = wayName == "integer"    ? ExactWay::kInteger
                                 : wayName == "extended" ? ExactWay::kExtended
                                 : wayName == "soft"     ? ExactWay::kSoft
                                                         : ExactWay::kLanes;
            benchmark::RegisterBenchmark(("ExactPassCost/" + wayName + "/" + in.name).c_str(), ExactPassCost, way,
                                         version, in.h, in.t, in.r)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    // A run's pass onto the growth (filter on ExactRunCost/), by the build's exact type's own steps
    // and by every version of the lanes this processor runs.
    for (const Input& in : kCostInputs) {
        for (const auto& [wayName, version] : ways) {
            if (wayName != "extended" && (version == nullptr || wayName == "lanes:reference")) continue;
            benchmark::RegisterBenchmark(("ExactRunCost/" + wayName + "/" + in.name).c_str(), ExactRunCost,
                                         version, in.h, in.t, in.r)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
