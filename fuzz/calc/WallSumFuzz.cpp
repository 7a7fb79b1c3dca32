// The fast wall sum against the literal loop, bit for bit: the sum (so also a zero's sign) or the
// overflow pass. The input picks a regime and its parameters (tests/calc/WallSumRegimes.h), so the
// search reaches every regime by construction; a wrong answer aborts, a hang is a timeout:
//   fuzz_wall_sum -timeout=10 -max_len=128 -workers=4 -jobs=4 fuzz/calc/wall_sum_corpus
// (each input's literal loop takes milliseconds, the fast sums no longer: ten seconds is a hang).
// Run it in both builds of the extended type (a second tree with -DCYLMASS_SOFT_EXTENDED=ON), and
// with each instruction set the processor has forced (CYLMASS_INSTRUCTION_SET=baseline, avx2, ...:
// calc/sum/InstructionSets.h), so that every version of the kernels is searched.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calc/extended/Extended.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/WallPass.h"
#include "calc/sum/WallSum.h"
#include "tests/calc/WallSumRegimes.h"

namespace {

void Check(const WallSumCase& c, const char* way, const WallSum& literal, const WallSum& fast)
{
    const bool same = fast.overflowPass == literal.overflowPass &&
                      (literal.overflowPass != 0 ||
                       std::bit_cast<uint64_t>(fast.sum) == std::bit_cast<uint64_t>(literal.sum));
    if (same) return;
    std::fprintf(stderr, "%s differs from the literal loop: %s\n  literal %a (overflow pass %lld), fast %a (%lld)\n",
                 way, Describe(c).c_str(), literal.sum, static_cast<long long>(literal.overflowPass), fast.sum,
                 static_cast<long long>(fast.overflowPass));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputBits input(data, size);
    WallSumCase c;
    if (!DecodeWallSumCase(input, kFuzzLimits, c)) return 0;
    if (!WholeSum(c)) {
        WallSum literal;
        literal.sum = c.start;
        literal.overflowPass = LiteralPasses(MakeWallPassConstants<Extended>(c.h, c.t, c.r), c.first,
                                             c.n - c.first + 1, literal.sum);
        Check(c, "SumWallsFastFrom", literal,
              SumWallsFastFrom(c.first, c.start, c.n, c.h, c.t, c.r, c.threads, c.chunkPasses));
        return 0;
    }
    const WallSum literal = SumWallsLiteral(c.n, c.h, c.t, c.r);
    Check(c, "SumWallsFast", literal, SumWallsFast(c.n, c.h, c.t, c.r, c.threads, c.chunkPasses));
#if CYLMASS_EXTENDED_IS_X87
    // The software type's exact steps cost about ten times the x87 unit's.
    if (c.n <= (1 << 17)) {
        Check(c, "SumWallsFastSoft", literal, SumWallsFastSoft(c.n, c.h, c.t, c.r, c.threads, c.chunkPasses));
    }
#endif
    Check(c, "SumWalls", literal, SumWalls(c.n, c.h, c.t, c.r));
    return 0;
}
