// The fast sum's rounds on several threads with short chunks: many rounds of many chunks, so that
// the workers' claims, the publishing of their summaries and the calling thread's commits
// interleave (what the ThreadSanitizer build watches), on inputs that take every kind of chunk:
// blocks across binade crossings, an overflow mid-round, runs of equal units far out, and a sum
// that stays a zero for many chunks before it leaves it.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "calc/extended/Extended.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/WallPass.h"

namespace {

// Same sum bits (so also the sign of a zero) or the same overflow pass.
void ExpectSame(const WallSum& literal, const WallSum& fast)
{
    EXPECT_EQ(fast.overflowPass, literal.overflowPass);
    if (literal.overflowPass == 0 && fast.overflowPass == 0) {
        EXPECT_EQ(std::bit_cast<uint64_t>(fast.sum), std::bit_cast<uint64_t>(literal.sum))
            << std::hexfloat << "fast " << fast.sum << " literal " << literal.sum;
    }
}

// Threads and chunk lengths: a round holds 32 chunks a thread, so that with these lengths the
// binade crossings below take 40 to 1,000 rounds and the runs far out 10 to 120.
struct Config {
    int threads;
    int64_t chunkPasses;
};
const Config kConfigs[] = {{2, 16}, {3, 256}, {5, 64}, {8, 16}};

struct Case {
    const char* name;
    int64_t first;
    double sum;  // the sum the passes before first left
    int32_t n;
    double h, t, r;
};

TEST(InterleavedRounds, ShortChunksOnSeveralThreadsMatchLiteral)
{
    constexpr int32_t kFar = 1000000000;
    const Case cases[] = {
        // The sum crosses a binade every 0.59 of the passes done: blocks that straddle one, and
        // chunks guessed into the next binade.
        {"binade crossings", 1, 0.0, 1 << 20, 2, 0.01, 1},
        // Overflow at pass 122,405, of either sign: the round stops while later chunks are still
        // being summarised.
        {"overflow", 1, 0.0, 1 << 18, 1e300, 1, 1},
        {"negative overflow", 1, 0.0, 1 << 18, -1e300, 1, 1},
        // Terms below half the least subnormal until pass 499,328: chunks of a zero sum (+0, and
        // -0 from the negative terms), then the literal steps and the blocks on the subnormal grid.
        {"zero", 1, 0.0, 1 << 20, 5.56e-304, 1e-12, 1e-12},
        {"negative zero", 1, 0.0, 1 << 20, -5.56e-304, 1e-12, 1e-12},
        // Far out, runs of equal units: a term of about 3974.6 is 2^28 units below 2^36, where the
        // units change on an eighth of the passes and a chunk holds 16 or 32 changes. The binade
        // ends after about 100,000 of the passes.
        {"runs far out", kFar, 0x1p36 - 1e5 * 3974.6, kFar + (1 << 18) - 1, 2, 0.01, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallSum literal;
        literal.sum = c.sum;
        literal.overflowPass =
            LiteralPasses(MakeWallPassConstants<Extended>(c.h, c.t, c.r), c.first, c.n - c.first + 1, literal.sum);
        for (const Config& config : kConfigs) {
            SCOPED_TRACE("threads " + std::to_string(config.threads) + " chunk " + std::to_string(config.chunkPasses));
            if (c.first > 1) {
                ExpectSame(literal, SumWallsFastFrom(c.first, c.sum, c.n, c.h, c.t, c.r, config.threads,
                                                     config.chunkPasses));
                continue;
            }
            ExpectSame(literal, SumWallsFast(c.n, c.h, c.t, c.r, config.threads, config.chunkPasses));
            // The software type's exact steps give the x87 loop's bits too.
            ExpectSame(literal, SumWallsFastSoft(c.n, c.h, c.t, c.r, config.threads, config.chunkPasses));
        }
    }
}

}  // namespace
