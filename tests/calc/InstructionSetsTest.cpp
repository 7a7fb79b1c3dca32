// The choice of instruction set (the processor's widest, the variable that forces a narrower one,
// a table's entry for a set), and versions of one loop for each set giving the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calc/sum/InstructionSets.h"

namespace {

// A loop of products and sums in the form the vector loops take: one inline body, one function
// per instruction set around it.
inline void MultiplyAddBody(const double* a, const double* b, const double* c, double* out, size_t n)
{
    for (size_t i = 0; i < n; ++i) out[i] = a[i] * b[i] + c[i];
}

using MultiplyAdd = void (*)(const double*, const double*, const double*, double*, size_t);

void MultiplyAddPlain(const double* a, const double* b, const double* c, double* out, size_t n)
{
    MultiplyAddBody(a, b, c, out, n);
}

#if CYLMASS_HAVE_VECTOR_VERSIONS
CYLMASS_TARGET_AVX2 void MultiplyAddAvx2(const double* a, const double* b, const double* c, double* out, size_t n)
{
    MultiplyAddBody(a, b, c, out, n);
}
CYLMASS_TARGET_AVX512 void MultiplyAddAvx512(const double* a, const double* b, const double* c, double* out, size_t n)
{
    MultiplyAddBody(a, b, c, out, n);
}

// The flags the kernel reports for the first processor.
std::set<std::string> CpuFlags()
{
    std::ifstream info("/proc/cpuinfo");
    std::set<std::string> flags;
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        for (std::string w; words >> w;) flags.insert(w);
        break;
    }
    return flags;
}
#endif

constexpr KernelVersion<MultiplyAdd> kMultiplyAdds[] = {
    {InstructionSet::Baseline, MultiplyAddPlain},
#if CYLMASS_HAVE_VECTOR_VERSIONS
    {InstructionSet::Avx2, MultiplyAddAvx2},
    {InstructionSet::Avx512, MultiplyAddAvx512},
#endif
};

TEST(InstructionSets, WidestIsWhatTheProcessorReports)
{
#if CYLMASS_HAVE_VECTOR_VERSIONS
    const std::set<std::string> flags = CpuFlags();
    if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo";
    const bool avx2 = flags.count("avx2") && flags.count("fma");
    const bool avx512 = avx2 && flags.count("avx512f") && flags.count("avx512dq") && flags.count("avx512vl");
    const InstructionSet expected = avx512 ? InstructionSet::Avx512 : avx2 ? InstructionSet::Avx2 : InstructionSet::Baseline;
    EXPECT_EQ(WidestInstructionSet(), expected);
#elif defined(__aarch64__) && defined(__ARM_NEON)
    EXPECT_EQ(WidestInstructionSet(), InstructionSet::Neon);
#else
    EXPECT_EQ(WidestInstructionSet(), InstructionSet::Baseline);
#endif
}

// Every version this processor runs rounds the product and the sum apart, as the plain one does:
// a fused multiply-add would round once and differ in the last bits of most of these.
TEST(InstructionSets, EveryVersionGivesThePlainBits)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    constexpr size_t kCount = 1027;  // not a multiple of any vector width
    std::vector<double> a(kCount), b(kCount), c(kCount), plain(kCount), wide(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        a[i] = spread(rng);
        b[i] = spread(rng);
        c[i] = spread(rng) * 0x1p-20;  // small, so that the product's low bits decide the sum's
    }
    MultiplyAddPlain(a.data(), b.data(), c.data(), plain.data(), kCount);
    for (const auto& v : kMultiplyAdds) {
        if (!Includes(WidestInstructionSet(), v.set)) continue;
        SCOPED_TRACE(InstructionSetName(v.set));
        v.version(a.data(), b.data(), c.data(), wide.data(), kCount);
        size_t differ = 0;
        for (size_t i = 0; i < kCount; ++i) differ += plain[i] != wide[i];
        EXPECT_EQ(differ, 0u);
    }
}

// The variable's values on each processor this architecture has: a set the processor runs is
// taken, one above it or unknown here gives the processor's widest, as does no value.
TEST(InstructionSets, TheVariableForcesASetTheProcessorRuns)
{
    using enum InstructionSet;
    const struct {
        const char* name;
        InstructionSet widest;
        InstructionSet expected;
    } cases[] = {
        {nullptr, Baseline, Baseline},
        {"", Baseline, Baseline},
        {"baseline", Baseline, Baseline},
        {"fast", Baseline, Baseline},
#if CYLMASS_HAVE_VECTOR_VERSIONS
        {nullptr, Avx2, Avx2},
        {nullptr, Avx512, Avx512},
        {"baseline", Avx2, Baseline},
        {"baseline", Avx512, Baseline},
        {"avx2", Avx2, Avx2},
        {"avx2", Avx512, Avx2},
        {"avx512", Avx512, Avx512},
        // Above the processor: its widest.
        {"avx2", Baseline, Baseline},
        {"avx512", Baseline, Baseline},
        {"avx512", Avx2, Avx2},
        // Unknown here: nothing changes.
        {"neon", Avx512, Avx512},
        {"AVX2", Avx512, Avx512},
        {"avx2 ", Avx512, Avx512},
        {"avx", Avx2, Avx2},
        {"", Avx512, Avx512},
#elif defined(__aarch64__) && defined(__ARM_NEON)
        {nullptr, Neon, Neon},
        {"baseline", Neon, Baseline},
        {"neon", Neon, Neon},
        {"neon", Baseline, Baseline},
        {"avx2", Neon, Neon},
        {"NEON", Neon, Neon},
#else
        {"avx2", Baseline, Baseline},
        {"neon", Baseline, Baseline},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InstructionSetFor(c.name, c.widest), c.expected)
            << (c.name ? c.name : "(none)") << " on " << InstructionSetName(c.widest);
    }
}

// In this process: what the variable, if set, gave, and never a set above the processor. The
// tests run once more with each value forced (tests/calc/CMakeLists.txt).
TEST(InstructionSets, ChosenOnceFromTheVariable)
{
    const char* forced = std::getenv("CYLMASS_INSTRUCTION_SET");
    EXPECT_EQ(ChosenInstructionSet(), InstructionSetFor(forced, WidestInstructionSet()));
    EXPECT_TRUE(Includes(WidestInstructionSet(), ChosenInstructionSet()));
    if (forced != nullptr && std::string(forced) == "baseline") {
        EXPECT_EQ(ChosenInstructionSet(), InstructionSet::Baseline);
    }
    if (forced != nullptr && std::string(forced) == InstructionSetName(WidestInstructionSet())) {
        EXPECT_EQ(ChosenInstructionSet(), WidestInstructionSet());
    }
}

// A table's entry for a set: its own where it has one, else the next narrower set's it has, never
// one of another architecture or above the set.
TEST(InstructionSets, ATableFallsToTheNextNarrowerVersion)
{
    using enum InstructionSet;
    constexpr KernelVersion<int> plainOnly[] = {{Baseline, 0}};
    constexpr KernelVersion<int> upToAvx2[] = {{Baseline, 0}, {Avx2, 2}};
    constexpr KernelVersion<int> gap[] = {{Baseline, 0}, {Avx512, 5}};
    constexpr KernelVersion<int> all[] = {{Baseline, 0}, {Avx512, 5}, {Avx2, 2}, {Neon, 9}};
    const struct {
        std::span<const KernelVersion<int>> table;
        InstructionSet set;
        int expected;
    } cases[] = {
        {plainOnly, Baseline, 0}, {plainOnly, Avx512, 0}, {plainOnly, Neon, 0},
        {upToAvx2, Baseline, 0},  {upToAvx2, Avx2, 2},    {upToAvx2, Avx512, 2}, {upToAvx2, Neon, 0},
        {gap, Avx2, 0},           {gap, Avx512, 5},
        {all, Baseline, 0},       {all, Avx2, 2},         {all, Avx512, 5},      {all, Neon, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionFor(c.table, c.set).version, c.expected) << InstructionSetName(c.set);
    }
    EXPECT_TRUE(Includes(Avx512, Avx2));
    EXPECT_FALSE(Includes(Avx2, Avx512));
    EXPECT_FALSE(Includes(Neon, Avx2));
    EXPECT_FALSE(Includes(Avx512, Neon));
}

}  // namespace
