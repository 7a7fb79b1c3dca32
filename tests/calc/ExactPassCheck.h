#pragma once
// The checking mode of the integer exact pass and of the lanes: every pass they take compared
// with the software type's exact steps and, where the build has the x87 unit, with the unit's;
// the passes they leave counted. Shared by the tests and the long soak.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "calc/extended/SoftExtended.h"
#include "calc/extended/X87Instructions.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/IntegerExactPass.h"
#include "calc/sum/LaneExactPass.h"

struct ExactPassCheck {
    int64_t passes = 0;
    int64_t left = 0;        // left to the extended type
    int64_t mismatches = 0;  // a pass whose m differs from an extended type's
    int64_t firstMismatch = 0;
    int64_t extremes[2] = {INT64_MAX, INT64_MIN};  // the least and largest m compared

    void Add(const ExactPassCheck& o)
    {
        passes += o.passes;
        left += o.left;
        if (mismatches == 0) firstMismatch = o.firstMismatch;
        mismatches += o.mismatches;
        extremes[0] = std::min(extremes[0], o.extremes[0]);
        extremes[1] = std::max(extremes[1], o.extremes[1]);
    }
};

enum class ExactPassKind { kInteger, kLanes };

// The passes first .. first + count - 1 for H, t, R on the grid of the binade with this biased
// exponent and the sum's sign (TermsForBinade), by the integer pass or the lanes (the lanes'
// batches in turn by the stretch's entry, by the gathered passes' entry in reverse order, where
// no binade is known, and in order, as the runs gather them).
inline void CheckExactPasses(ExactPassKind kind, double h, double t, double r, int exponent, bool negative,
                             int64_t first, int64_t count, ExactPassCheck& check)
{
    const WallPassConstants<SoftExtended> soft =
        TermsForBinade(MakeWallPassConstants<SoftExtended>(h, t, r), exponent, negative, false).scaled;
#if CYLMASS_EXTENDED_IS_X87
    const WallPassConstants<X87Register> x87 =
        TermsForBinade(MakeWallPassConstants<X87Register>(h, t, r), exponent, negative, false).scaled;
#endif
    const IntegerPassConstants c = IntegerConstantsFor(soft);
    LanePass lanes(MakeLanePassConstants(soft.radius.Bits(), soft.thickness.Bits(), soft.k.Bits(), true));
    static_assert(kLanePassBatch == kIntegerPassBatch);
    std::vector<int64_t> m(static_cast<size_t>(count));
    std::vector<int> left(kIntegerPassBatch);
    std::vector<int64_t> passes(kIntegerPassBatch);
    std::vector<int64_t> reversed(kIntegerPassBatch);
    for (int64_t done = 0; done < count; done += kIntegerPassBatch) {
        const int len = static_cast<int>(std::min<int64_t>(kIntegerPassBatch, count - done));
        int n = len;
        if (kind == ExactPassKind::kLanes) {
            const int64_t turn = (done / kIntegerPassBatch) % 3;
            if (turn == 0) {
                n = LaneGridUnitsRun(lanes, first + done, len, m.data() + done, left.data());
            } else if (turn == 2) {
                for (int j = 0; j < len; ++j) passes[static_cast<size_t>(j)] = first + done + j;
                n = LaneGridUnitsAt(lanes, passes.data(), len, m.data() + done, left.data());
            } else {
                for (int j = 0; j < len; ++j) passes[static_cast<size_t>(j)] = first + done + len - 1 - j;
                n = LaneGridUnitsAt(lanes, passes.data(), len, reversed.data(), left.data());
                for (int j = 0; j < len; ++j) m[static_cast<size_t>(done + j)] = reversed[static_cast<size_t>(len - 1 - j)];
                for (int j = 0; j < n; ++j) left[static_cast<size_t>(j)] = len - 1 - left[static_cast<size_t>(j)];
                std::reverse(left.begin(), left.begin() + n);
            }
        } else if (c.usable) {
            n = IntegerGridUnitsRun(c, first + done, len, m.data() + done, left.data());
        } else {
            for (int j = 0; j < len; ++j) left[static_cast<size_t>(j)] = j;
        }
        check.passes += len;
        check.left += n;
        int next = 0;
        for (int j = 0; j < len; ++j) {
            if (next < n && left[static_cast<size_t>(next)] == j) {
                ++next;
                continue;
            }
            const int64_t i = first + done + j;
            const int64_t got = m[static_cast<size_t>(done + j)];
            bool same = got == ExactGridUnits(soft, i);
#if CYLMASS_EXTENDED_IS_X87
            same = same && got == ExactGridUnits(x87, i);
#endif
            if (!same && check.mismatches++ == 0) check.firstMismatch = i;
            check.extremes[0] = std::min(check.extremes[0], got);
            check.extremes[1] = std::max(check.extremes[1], got);
        }
    }
}

inline void CheckIntegerPasses(double h, double t, double r, int exponent, bool negative, int64_t first,
                               int64_t count, ExactPassCheck& check)
{
    CheckExactPasses(ExactPassKind::kInteger, h, t, r, exponent, negative, first, count, check);
}

inline void CheckLanePasses(double h, double t, double r, int exponent, bool negative, int64_t first, int64_t count,
                            ExactPassCheck& check)
{
    CheckExactPasses(ExactPassKind::kLanes, h, t, r, exponent, negative, first, count, check);
}
