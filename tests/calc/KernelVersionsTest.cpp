// Every version of every kernel that has versions, reached through the kernel's own table: each one
// this processor runs against the plain one, bit for bit, on the kernel's own inputs (the change
// points', the term batches', the growth lanes', the lanes'), so that each machine the tests run on
// checks every version it can, whatever CYLMASS_INSTRUCTION_SET chose for the sum itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "calc/extended/SoftExtended.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/ChangePoints.h"
#include "calc/sum/GrowthLanes.h"
#include "calc/sum/InstructionSets.h"
#include "calc/sum/LaneExactPassVersions.h"
#include "calc/sum/TermBatches.h"
#include "calc/sum/UnitRuns.h"
#include "tests/calc/FilterCheck.h"
#include "tests/calc/RunCheck.h"

namespace {

// The versions of a table other than the plain one that this processor runs.
template <class F>
std::vector<KernelVersion<F>> WiderVersions(std::span<const KernelVersion<F>> table)
{
    std::vector<KernelVersion<F>> wider;
    for (const KernelVersion<F>& v : table) {
        if (v.set != InstructionSet::Baseline && Includes(WidestInstructionSet(), v.set)) wider.push_back(v);
    }
    return wider;
}

template <class F>
void ExpectWellFormed(std::span<const KernelVersion<F>> table)
{
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.front().set, InstructionSet::Baseline);
    for (size_t a = 0; a < table.size(); ++a) {
        // A set of this architecture, listed once.
        EXPECT_EQ(InstructionSetFor(InstructionSetName(table[a].set), table[a].set), table[a].set);
        for (size_t b = a + 1; b < table.size(); ++b) EXPECT_NE(table[a].set, table[b].set);
    }
}

TEST(KernelVersions, EveryTableHasThePlainVersionFirstAndEachSetOnce)
{
    ExpectWellFormed(ChangePointVersions());
    ExpectWellFormed(BatchDeciderVersions());
    ExpectWellFormed(TieFreeAdderVersions());
    ExpectWellFormed(LaneVersions());
    for (const auto& v : ChangePointVersions()) EXPECT_NE(v.version, nullptr);
    for (const auto& v : BatchDeciderVersions()) EXPECT_NE(v.version, nullptr);
    for (const auto& v : TieFreeAdderVersions()) EXPECT_NE(v.version, nullptr);
    // The lanes have no plain version: there the integer pass takes the passes.
    for (const auto& v : LaneVersions().subspan(1)) EXPECT_NE(v.version, nullptr);
}

// Stretches where runs cover the passes, and the change point blocks the walk asks for there:
// certified counts from the first pass's, and guiding ones (edge 1/2) for counts too small
// against the offset.
TEST(KernelVersions, ChangePointsGiveThePlainBits)
{
    const auto wider = WiderVersions(ChangePointVersions());
    if (wider.empty()) GTEST_SKIP() << "only the plain version here";
    const ChangePointFinder plain = ChangePointVersions().front().version;
    std::mt19937_64 rng(20270105);
    int blocks = 0;
    for (int k = 0; k < 400 && !::testing::Test::HasFailure(); ++k) {
        const Stretch s = RandomRunStretch(rng, 1 << 16);
        const TermParameters parameters = MakeTermParameters(s.h, s.t, s.r);
        const int64_t last = s.first + s.passes - 1;
        const BinadeTerms<SoftExtended> terms = TermsForBinade(MakeWallPassConstants<SoftExtended>(s.h, s.t, s.r),
                                                               SumExponent(s), false, true, &parameters);
        const RunTerms<SoftExtended> runs = MakeRunTerms(terms, last);
        if (!RunsCover(terms.model, runs.band, s.first, last)) continue;
        const double y = TermUnits(terms.model, static_cast<double>(s.first));
        const int64_t count = std::max<int64_t>(2, static_cast<int64_t>(y));
        for (const int64_t firstCount : {count, count + 1, count + kChangeBlock, count + 7 * kChangeBlock + 5}) {
            if (firstCount >= (int64_t{1} << 42)) continue;
            ChangePointTerms change = runs.change;
            if (!(2 * change.offset <= static_cast<double>(firstCount - 1))) change.edge = 0.5;
            ChangePointBlock expected;
            plain(change, firstCount, s.first, last, expected);
            for (const auto& v : wider) {
                SCOPED_TRACE(std::string(InstructionSetName(v.set)) + ": " + Describe(s) + " count " +
                             std::to_string(firstCount));
                ChangePointBlock got;
                v.version(change, firstCount, s.first, last, got);
                EXPECT_EQ(got.sumsExact, expected.sumsExact);
                for (int j = 0; j < kChangeBlock; ++j) {
                    EXPECT_EQ(got.pass[j], expected.pass[j]) << j;
                    EXPECT_EQ(got.checked[j] != 0, expected.checked[j] != 0) << j;
                    EXPECT_EQ(std::bit_cast<uint64_t>(got.below[j]), std::bit_cast<uint64_t>(expected.below[j])) << j;
                    if (expected.sumsExact) {
                        EXPECT_EQ(got.units[j], expected.units[j]) << j;
                    }
                }
            }
            ++blocks;
        }
    }
    EXPECT_GT(blocks, 400);
}

// Blocks of passes where the filter would take them (the model covered, of one sign, its values
// inside the filter's range and the batches' band narrower than 1/2), every batch count.
TEST(KernelVersions, TermBatchesGiveThePlainBits)
{
    const auto wider = WiderVersions(BatchDeciderVersions());
    if (wider.empty()) GTEST_SKIP() << "only the plain version here";
    const BatchDecider plain = BatchDeciderVersions().front().version;
    std::mt19937_64 rng(20270106);
    int blocks = 0;
    for (int k = 0; k < 2000 && !::testing::Test::HasFailure(); ++k) {
        const int batches = 1 + static_cast<int>(rng() % kMaxTermBatches);
        const Stretch s = RandomStretch(rng, int64_t{kTermBatch} * batches);
        const int64_t last = s.first + s.passes - 1;
        const TermParameters parameters = MakeTermParameters(s.h, s.t, s.r);
        const BinadeTerms<SoftExtended> terms = TermsForBinade(MakeWallPassConstants<SoftExtended>(s.h, s.t, s.r),
                                                               SumExponent(s), s.sumFactor < 0, true, &parameters);
        const TermModel& model = terms.model;
        if (!model.covered || TermSign(model, s.first, last) == 0) continue;
        if (!(std::fabs(model.slope) * std::sqrt(static_cast<double>(last)) + std::fabs(model.offset) < kMaxFilteredUnits))
            continue;
        const double halfWidth = BatchHalfWidth(model, s.first, last);
        if (!(halfWidth < 0.5)) continue;
        BatchDecisions expected;
        plain(model, halfWidth, s.first, batches, expected);
        for (const auto& v : wider) {
            SCOPED_TRACE(std::string(InstructionSetName(v.set)) + ": " + Describe(s));
            BatchDecisions got;
            v.version(model, halfWidth, s.first, batches, got);
            for (int b = 0; b < batches; ++b) {
                EXPECT_EQ(got.decided[b], expected.decided[b]) << b;
                EXPECT_EQ(got.units[b], expected.units[b]) << b;
            }
            EXPECT_EQ(std::memcmp(got.lowBits, expected.lowBits, sizeof got.lowBits), 0);
            EXPECT_EQ(std::memcmp(got.differ, expected.differ, sizeof got.differ), 0);
        }
        ++blocks;
    }
    EXPECT_GT(blocks, 300);
}

// Stretches of m on every grid shift, of both signs and every magnitude up to the wrap of 64 bits,
// with ties planted (rare, as they are, and in runs), of lengths that end inside a set of lanes.
TEST(KernelVersions, GrowthLanesGiveThePlainResult)
{
    const auto wider = WiderVersions(TieFreeAdderVersions());
    if (wider.empty()) GTEST_SKIP() << "only the plain version here";
    const TieFreeAdder plain = TieFreeAdderVersions().front().version;
    std::mt19937_64 rng(20270107);
    std::vector<int64_t> m(1100);
    for (int k = 0; k < 3000 && !::testing::Test::HasFailure(); ++k) {
        const int shift = 1 + static_cast<int>(rng() % 62);
        const int magnitude = shift + static_cast<int>(rng() % (64 - shift));
        const int tieEvery = std::array{2, 40, 1000, 1 << 30}[rng() % 4];
        const int64_t count = static_cast<int64_t>(rng() % m.size());
        for (int64_t j = 0; j < count; ++j) {
            uint64_t bits = rng() >> (64 - magnitude);
            if (rng() % static_cast<uint64_t>(tieEvery) == 0) {
                bits = (bits & ~((uint64_t{1} << shift) - 1)) | (uint64_t{1} << (shift - 1));
            }
            m[static_cast<size_t>(j)] = rng() % 2 ? static_cast<int64_t>(bits) : static_cast<int64_t>(0 - bits);
        }
        const TieFreeGrowth expected = plain(m.data(), count, shift);
        for (const auto& v : wider) {
            SCOPED_TRACE(std::string(InstructionSetName(v.set)) + " shift " + std::to_string(shift) + " count " +
                         std::to_string(count));
            const TieFreeGrowth got = v.version(m.data(), count, shift);
            EXPECT_EQ(got.passes, expected.passes);
            EXPECT_EQ(got.growth, expected.growth);
            EXPECT_EQ(got.negatives, expected.negatives);
            EXPECT_EQ(got.positives, expected.positives);
        }
    }
}

// What a version of the lanes gives for some passes: those it left, and the m of the others in
// order.
struct LaneSection {
    std::vector<int64_t> left;
    std::vector<int64_t> m;
    bool operator==(const LaneSection&) const = default;
};

// The passes first .. first + count - 1 on the constants' grid in the three ways the callers give
// them: batches of consecutive passes (the first of an odd length, ending inside a set of lanes),
// the same as lists in reverse order, and a list of every third pass. Fresh constants, so that the
// look-up the kernel keeps between calls starts alike for every version. The constants usable, as
// the entries ask.
std::array<LaneSection, 3> LanesOf(const LaneVersion& v, const LanePassConstants& c, int64_t first, int count)
{
    LaneKnownStretch known;
    std::array<LaneSection, 3> r;
    int64_t m[kLanePassBatch];
    int left[kLanePassBatch];
    int64_t passes[kLanePassBatch];
    const auto keep = [&](LaneSection& section, int n, int len) {
        int next = 0;
        for (int j = 0; j < len; ++j) {
            if (next < n && left[next] == j) {
                section.left.push_back(passes[j]);
                ++next;
            } else {
                section.m.push_back(m[j]);
            }
        }
    };
    for (int done = 0; done < count;) {
        const int len = std::min({kLanePassBatch, count - done, done == 0 ? 77 : kLanePassBatch});
        for (int j = 0; j < len; ++j) passes[j] = first + done + j;
        keep(r[0], v.run(c, known, first + done, len, m, left), len);
        done += len;
    }
    for (int done = 0; done < count; done += kLanePassBatch) {
        const int len = std::min(kLanePassBatch, count - done);
        for (int j = 0; j < len; ++j) passes[j] = first + done + len - 1 - j;
        keep(r[1], v.at(c, known, passes, len, m, left), len);
    }
    int len = 0;
    for (int64_t i = first; i < first + count && len < kLanePassBatch; i += 3) passes[len++] = i;
    keep(r[2], v.at(c, known, passes, len, m, left), len);
    return r;
}

// The lanes' shapes: R = t (every step in full), R/t = 10^7 (the first steps' binades known), a
// short radius, small and large passes, each sum's sign; then random stretches over every
// magnitude. The reference is the one-lane version in plain doubles, itself checked here against
// the software type's exact steps on every host, whether or not a processor runs it for the sum.
TEST(KernelVersions, LanesGiveTheReferenceBits)
{
#if !CYLMASS_LANES_SCALAR
    GTEST_SKIP() << "no reference here: doubles do not round as doubles";
#else
    std::vector<const LaneVersion*> versions;
    for (const auto& v : LaneVersions()) {
        if (v.version != nullptr && Includes(WidestInstructionSet(), v.set))
            versions.push_back(v.version);
    }
    struct Case {
        double h, t, r;
        int64_t first;
        int count;
        double sumFactor;
    };
    std::vector<Case> cases;
    for (const double sign : {1.0, -1.0}) {
        cases.push_back({1, 1, 1, 1000, 600, sign});
        cases.push_back({1, 1, 1e7, 1 << 26, 600, sign});
        cases.push_back({2, 0.01, 1, 1073741824, 600, sign});
        cases.push_back({1e-3, 1e-6, 1e3, 123456789, 600, sign});
        cases.push_back({7, 3, 0.5, 2147483647 - 600, 600, sign});
        cases.push_back({1, 0.001, 1000, 17, 600, sign});
    }
    std::mt19937_64 rng(20270108);
    for (int k = 0; k < 150; ++k) {
        const Stretch s = RandomStretch(rng, 600);
        cases.push_back({s.h, s.t, s.r, s.first, 600, s.sumFactor});
    }
    int64_t taken = 0, passes = 0;
    for (const Case& p : cases) {
        if (::testing::Test::HasFailure()) break;
        const Stretch s{p.h, p.t, p.r, p.first, p.count, p.sumFactor};
        const auto scaled = TermsForBinade(MakeWallPassConstants<SoftExtended>(p.h, p.t, p.r), SumExponent(s),
                                           p.sumFactor < 0, false)
                                .scaled;
        const LanePassConstants c =
            MakeLanePassConstants(scaled.radius.Bits(), scaled.thickness.Bits(), scaled.k.Bits(), true);
        passes += p.count;
        if (!c.usable) continue;
        const std::array<LaneSection, 3> expected = LanesOf(kLanesScalar, c, p.first, p.count);
        // The reference's own consecutive passes against the exact steps.
        const LaneSection& run = expected[0];
        size_t next = 0, leftNext = 0;
        for (int64_t i = p.first; i < p.first + p.count; ++i) {
            if (leftNext < run.left.size() && run.left[leftNext] == i) {
                ++leftNext;
                continue;
            }
            ASSERT_EQ(run.m[next++], ExactGridUnits(scaled, i)) << Describe(s) << " pass " << i;
        }
        taken += static_cast<int64_t>(run.m.size());
        for (const LaneVersion* v : versions) {
            const std::array<LaneSection, 3> got = LanesOf(*v, c, p.first, p.count);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(got[k].left, expected[k].left) << Describe(s) << " way " << k;
                EXPECT_TRUE(got[k].m == expected[k].m) << Describe(s) << " way " << k;
            }
        }
    }
    // Not a test of nothing: most passes are taken.
    EXPECT_GT(taken, passes / 2);
#endif
}

}  // namespace
