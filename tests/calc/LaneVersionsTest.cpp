// Every version of the lanes this processor runs against the one-lane reference, bit for bit, where
// the versions' widths differ (KernelVersionsTest.cpp holds them on the sum's own batches): batch
// lengths around every width, lists with passes the lanes do not cover, the last covered passes;
// by both entries, the passes each leaves and the m of every pass it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calc/extended/SoftExtended.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/InstructionSets.h"
#include "calc/sum/LaneExactPass.h"
#include "calc/sum/LaneExactPassVersions.h"
#include "tests/calc/FilterCheck.h"

namespace {

// The passes the lanes cover end below this (LANEPASS.md 3.1).
constexpr int64_t kPassLimit = int64_t{1} << 52;

struct NamedVersion {
    std::string name;
    LaneVersion version;
};

// The reference first (the one-lane version in plain doubles), then every version of the table
// this processor runs.
std::vector<NamedVersion> VersionsHere()
{
    std::vector<NamedVersion> versions;
#if CYLMASS_LANES_SCALAR
    versions.push_back({"the reference", kLanesScalar});
    for (const auto& v : LaneVersions()) {
        if (v.version != nullptr && Includes(WidestInstructionSet(), v.set))
            versions.push_back({InstructionSetName(v.set), *v.version});
    }
#endif
    return versions;
}

// What one call gave: the passes left and the m of the others.
struct Outcome {
    std::vector<int> left;
    std::vector<int64_t> m;

    bool operator==(const Outcome&) const = default;
};

Outcome Tidy(int count, const int64_t* m, const int* left, int n)
{
    Outcome o;
    o.left.assign(left, left + n);
    for (int j = 0, next = 0; j < count; ++j) {
        if (next < n && left[next] == j) {
            ++next;
            continue;
        }
        o.m.push_back(m[j]);
    }
    return o;
}

// The passes first .. first + count - 1 in batches of the given lengths, each batch by one of the
// entries in turn: the run, the list ascending, the list reversed, the list with a pass the lanes
// do not cover in it. Each version walks with a look-up of its own (the kernel keeps its findings
// in it), so that each meets the same batches with the same findings.
std::vector<Outcome> Walk(const LaneVersion& v, const LanePassConstants& c, int64_t first, int64_t count)
{
    constexpr int kLengths[] = {kLanePassBatch, 1, 7, 31, 33, 100, 255, 64};
    LaneKnownStretch known;
    std::vector<Outcome> outcomes;
    int64_t m[kLanePassBatch];
    int left[kLanePassBatch];
    int64_t passes[kLanePassBatch];
    int turn = 0;
    for (int64_t done = 0; done < count; ++turn) {
        const int len = static_cast<int>(std::min<int64_t>(kLengths[turn % std::size(kLengths)], count - done));
        const int64_t from = first + done;
        int n = 0;
        switch (turn % 4) {
        case 0: n = v.run(c, known, from, len, m, left); break;
        case 1:
            for (int j = 0; j < len; ++j) passes[j] = from + j;
            n = v.at(c, known, passes, len, m, left);
            break;
        case 2:
            for (int j = 0; j < len; ++j) passes[j] = from + len - 1 - j;
            n = v.at(c, known, passes, len, m, left);
            break;
        case 3:
            for (int j = 0; j < len; ++j) passes[j] = from + j;
            passes[len / 2] = (turn / 4) % 2 == 0 ? 0 : kPassLimit;
            n = v.at(c, known, passes, len, m, left);
            break;
        }
        outcomes.push_back(Tidy(len, m, left, n));
        done += len;
    }
    return outcomes;
}

struct Case {
    std::string what;
    double h, t, r;
    int exponent;
    bool negative;
    int64_t first, count;
};

void ExpectSameOutcomes(const std::vector<NamedVersion>& versions, const Case& k, int64_t& taken, int64_t& total)
{
    const WallPassConstants<SoftExtended> soft =
        TermsForBinade(MakeWallPassConstants<SoftExtended>(k.h, k.t, k.r), k.exponent, k.negative, false).scaled;
    const LanePassConstants c = MakeLanePassConstants(soft.radius.Bits(), soft.thickness.Bits(), soft.k.Bits(), true);
    if (!c.usable) return;
    const std::vector<Outcome> want = Walk(versions[0].version, c, k.first, k.count);
    for (const Outcome& o : want) {
        total += static_cast<int64_t>(o.left.size() + o.m.size());
        taken += static_cast<int64_t>(o.m.size());
    }
    for (size_t v = 1; v < versions.size(); ++v) {
        const std::vector<Outcome> got = Walk(versions[v].version, c, k.first, k.count);
        ASSERT_EQ(got.size(), want.size());
        for (size_t b = 0; b < got.size(); ++b) {
            EXPECT_EQ(got[b].left, want[b].left) << versions[v].name << " against " << versions[0].name << ", "
                                                 << k.what << ", batch " << b;
            EXPECT_EQ(got[b].m, want[b].m) << versions[v].name << " against " << versions[0].name << ", " << k.what
                                           << ", batch " << b;
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The benchmark's inputs and the hardest ones for the exact passes, at small and large passes, up
// to the last pass the lanes cover; then random stretches over the whole range.
TEST(LaneVersions, EveryWidthGivesTheReferenceBits)
{
    const std::vector<NamedVersion> versions = VersionsHere();
    if (versions.size() < 2) GTEST_SKIP() << "no version of the lanes beside the reference here";
    std::vector<Case> cases;
    struct Input {
        double h, t, r;
    };
    for (const Input in : {Input{1e-3, 1e-6, 1e3}, Input{1, 1, 1e7}, Input{1, 1, 1e-6}, Input{2, 0.01, 1},
                           Input{1, 1, 3}, Input{0.25, 0x1p-10, 0x1p20}, Input{-1.5, 0.3, 1e14}}) {
        for (const int64_t first : {int64_t{1}, int64_t{1} << 26, int64_t{2147483647} - 5000, kPassLimit - 3000}) {
            const Stretch s{in.h, in.t, in.r, first, 3000, 1};
            for (bool negative : {false, true}) {
                cases.push_back({Describe(s) + (negative ? " negative" : ""), in.h, in.t, in.r, SumExponent(s), negative,
                                 first, first == kPassLimit - 3000 ? 2999 : 3000});
            }
        }
    }
    std::mt19937_64 rng(20270105);
    for (int j = 0; j < 300; ++j) {
        const Stretch s = RandomStretch(rng, 1500);
        cases.push_back({Describe(s), s.h, s.t, s.r, SumExponent(s), s.sumFactor < 0, s.first, s.passes});
    }
    int64_t taken = 0, total = 0;
    for (const Case& k : cases) {
        ExpectSameOutcomes(versions, k, taken, total);
        if (HasFailure()) return;
    }
    // The comparison means something only where the lanes take passes: most of these.
    EXPECT_GT(taken, total / 2);
}

}  // namespace
