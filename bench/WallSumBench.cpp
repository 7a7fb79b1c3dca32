// The wall sum's time per pass: the literal loop against the fast sum on 1, 2 and all usable
// threads and against SumWalls (which chooses between them), from N = 2^18 to the largest N, with
// the build's extended type, and the crossover of the literal loop and the fast sum at small N.
// Run it under `taskset -c 0,1` for two cores.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "base/NumericEnvironment.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/UsableCpus.h"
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
