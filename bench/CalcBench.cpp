// Nanoseconds per pass of the calculation beside the same loop written plainly with long double,
// and the readings on texts as long as an edit field holds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/InstructionSetContext.h"
#include "calc/CylinderMass.h"
#include "calc/texts/NumberTexts.h"

namespace {

// Passed as range(0) to both loops below, so their ns/pass figures come from equally long sums.
constexpr int kPasses = 10000000;

void Calculation(benchmark::State& state)
{
    const std::string n = std::to_string(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(CalculateCylinderMass(n, "2", "7800", "0.01", "1"));
    // The total of passes is divided by the elapsed time and then inverted, which gives seconds
    // per pass: 10 iterations of 10,000,000 passes in 0.5 s are 2e8 passes per second, hence 5e-9
    // s, shown as 5n.
    state.counters["ns/pass"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall-clock time, because the CPU time of the calling thread would leave out work done on other
// threads.
BENCHMARK(Calculation)->Arg(kPasses)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loop with nothing around it: what the calculation's own loop should cost.
double PlainLoop(int n, double h, double t, double r)
{
    // Pi as the nearest value with a 64-bit significand, written out exactly so that the literal
    // itself adds no further rounding.
    const long double pi = 3.14159265358979323851280895940618620443274267017841339111328125L;
    double sum = 0.0;
    // The counter is wider than n: with an int, i <= n would stay true for the largest n and ++i
    // would overflow.
    for (long long i = 1; i <= n; ++i) {
        const long double s = sqrtl(static_cast<long double>(i));
        const long double a = s * r;
        const long double b = a + t;
        // For i = 1, h = 2, t = 0.01 and r = 1, a is 1 and b is 1.01, so the term is 2 * pi *
        // 0.0201, about 0.1263.
        const long double term = (pi * h) * (b * b - a * a);
        sum = static_cast<double>(term + sum);
        asm volatile("" : "+m"(sum));  // through memory: the rounding to double really happens
    }
    return sum;
}

void PlainLongDoubleLoop(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(PlainLoop(static_cast<int>(state.range(0)), 2, 0.01, 1));
    state.counters["ns/pass"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PlainLongDoubleLoop)->Arg(kPasses)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& LongText(int which)
{
    // Each text is 32767 characters long. The index must stay within 0 to 3, as the DenseRange of
    // both callers does.
    static const std::string texts[] = {
        std::string(32766, '0') + "7",                       // accepted, leading zeros
        "0." + std::string(32764, '0') + "1",                // accepted, reads as zero
        std::string(4000, '3') + "." + std::string(28766, '3'),  // rejected: too many digits
        std::string(32767, ' '),                             // rejected: spaces only
    };
    return texts[which];
}

void ReadRealLongText(benchmark::State& state)
{
    const std::string& text = LongText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Caught inside the timed loop, so for a rejected text the figure includes throwing and
        // catching.
        try {
            benchmark::DoNotOptimize(ReadReal(text));
        } catch (const std::exception&) {
        }
    }
}
BENCHMARK(ReadRealLongText)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void ReadIntegerLongText(benchmark::State& state)
{
    const std::string& text = LongText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(ReadInteger(text));
        } catch (const std::exception&) {
        }
    }
}
BENCHMARK(ReadIntegerLongText)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void ReadRealNearExtendedLimits(benchmark::State& state)
{
    // The first text is about 1.78e-68, yet its 4932 digits alone come near the largest extended
    // value and 1e-4999 alone is below the smallest; the second lies just under the largest.
    const std::string text = state.range(0) == 0 ? "1" + std::string(4931, '7') + "e-4999"
                                                 : "1.18973149535723176502e4932";
    for (auto _ : state) benchmark::DoNotOptimize(ReadReal(text));
}
BENCHMARK(ReadRealNearExtendedLimits)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

void FormatSubnormal(benchmark::State& state)
{
    // The smallest positive double, 2 to the power -1074.
    for (auto _ : state) benchmark::DoNotOptimize(FormatResult(4.9406564584124654e-324));
}
BENCHMARK(FormatSubnormal)->Unit(benchmark::kMicrosecond);

}  // namespace
