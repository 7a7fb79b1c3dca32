// Nanoseconds per pass of the literal loop with the software extended type beside the same loop
// with the x87 type, in one run; and the single operations of each type.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "bench/InstructionSetContext.h"
#include "calc/extended/SoftExtended.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/WallSum.h"
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#include "calc/extended/NativeExtended.h"
#define CYLMASS_BENCH_X87 1
#endif

namespace {

constexpr int kPasses = 2000000;

uint64_t Bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

template <class E>
void LiteralLoopPass(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    // Both types give the bits of the calculation's own loop, or the figure means nothing.
    if (Bits(LiteralWallSum<E>(1000, 2, 0.01, 1).sum) != Bits(SumWallsLiteral(1000, 2, 0.01, 1).sum)) {
        state.SkipWithError("the loop here differs from SumWallsLiteral");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(LiteralWallSum<E>(n, 2, 0.01, 1).sum);
    state.counters["ns/pass"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#ifdef CYLMASS_BENCH_X87
BENCHMARK_TEMPLATE(LiteralLoopPass, NativeExtended)->Arg(kPasses)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK_TEMPLATE(LiteralLoopPass, SoftExtended)->Arg(kPasses)->Unit(benchmark::kMillisecond)->UseRealTime();

// One operation in a dependent chain, so that its latency is what is measured. The value stays in
// registers along the chain: forcing it to memory every step would measure the store instead.
template <class E, int Operation>
void Chain(benchmark::State& state)
{
    E x = E::FromDouble(1.2345678901234567);
    E y = E::FromDouble(0.99999999);
    benchmark::DoNotOptimize(y);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            if constexpr (Operation == 0) x = x + y;
            if constexpr (Operation == 1) x = x * y;
            if constexpr (Operation == 2) x = Sqrt(x + y);
        }
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

#ifdef CYLMASS_BENCH_X87
BENCHMARK_TEMPLATE(Chain, NativeExtended, 0)->Name("Add/native");
BENCHMARK_TEMPLATE(Chain, SoftExtended, 0)->Name("Add/soft");
BENCHMARK_TEMPLATE(Chain, NativeExtended, 1)->Name("Multiply/native");
BENCHMARK_TEMPLATE(Chain, SoftExtended, 1)->Name("Multiply/soft");
BENCHMARK_TEMPLATE(Chain, NativeExtended, 2)->Name("AddSqrt/native");
BENCHMARK_TEMPLATE(Chain, SoftExtended, 2)->Name("AddSqrt/soft");
#else
BENCHMARK_TEMPLATE(Chain, SoftExtended, 0)->Name("Add/soft");
BENCHMARK_TEMPLATE(Chain, SoftExtended, 1)->Name("Multiply/soft");
BENCHMARK_TEMPLATE(Chain, SoftExtended, 2)->Name("AddSqrt/soft");
#endif

}  // namespace
