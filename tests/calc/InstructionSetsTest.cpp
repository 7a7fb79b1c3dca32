// The choice of instruction set, and versions of one loop for each set giving the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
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
#else
constexpr MultiplyAdd MultiplyAddAvx2 = MultiplyAddPlain;
constexpr MultiplyAdd MultiplyAddAvx512 = MultiplyAddPlain;
#endif

TEST(InstructionSets, WidestIsWhatTheProcessorReports)
{
#if CYLMASS_HAVE_VECTOR_VERSIONS
    const std::set<std::string> flags = CpuFlags();
    if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo";
    const bool avx2 = flags.count("avx2") && flags.count("fma");
    const bool avx512 = avx2 && flags.count("avx512f") && flags.count("avx512dq") && flags.count("avx512vl");
    const InstructionSet expected = avx512 ? InstructionSet::Avx512 : avx2 ? InstructionSet::Avx2 : InstructionSet::Baseline;
    EXPECT_EQ(WidestInstructionSet(), expected);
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
    const struct {
        InstructionSet set;
        MultiplyAdd version;
    } versions[] = {{InstructionSet::Avx2, MultiplyAddAvx2}, {InstructionSet::Avx512, MultiplyAddAvx512}};
    for (const auto& v : versions) {
        if (WidestInstructionSet() < v.set) continue;
        SCOPED_TRACE(static_cast<int>(v.set));
        v.version(a.data(), b.data(), c.data(), wide.data(), kCount);
        size_t differ = 0;
        for (size_t i = 0; i < kCount; ++i) differ += plain[i] != wide[i];
        EXPECT_EQ(differ, 0u);
    }
    EXPECT_EQ(ForWidestInstructionSet<MultiplyAdd>(MultiplyAddPlain, MultiplyAddAvx2, MultiplyAddAvx512),
              WidestInstructionSet() == InstructionSet::Avx512 ? MultiplyAdd{MultiplyAddAvx512}
              : WidestInstructionSet() == InstructionSet::Avx2 ? MultiplyAdd{MultiplyAddAvx2}
                                                       : MultiplyAdd{MultiplyAddPlain});
}

}  // namespace
