#pragma once
// The ways the fast scheme takes its exact passes in numbers, the fastest first: the lanes
// (LaneExactPass.h) where they pay, then the integer pass (IntegerExactPass.h) where it pays,
// then the extended type's own exact steps for whatever is left.

#include <algorithm>
#include <cstdint>

#include "calc/extended/SoftExtended.h"
#include "calc/extended/X87Instructions.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/IntegerExactPass.h"
#include "calc/sum/LaneExactPass.h"

// Whether the lanes pay for the extended type X: for the software type (bench: 3.3-6.3 ns a pass
// against the integer pass's 15-25 and the type's own 50-65), not for the x87 register, whose
// own steps cost 3.1-3.6 ns, a little less than the lanes' fastest shape.
template <class X>
constexpr bool kLanePassPays = true;
#if CYLMASS_EXTENDED_IS_X87
template <>
constexpr bool kLanePassPays<X87Register> = false;
#endif

// Whether any way but the type's own steps pays for X.
template <class X>
constexpr bool kExactWaysPay = kLanePassPays<X> || kIntegerPassPays<X>;

// A binade's constants for each way (the lanes' with their look-up, written as they run).
struct ExactPassWays {
    LanePass lanes;
    IntegerPassConstants integer;
};

template <class X>
ExactPassWays ExactWaysFor(const WallPassConstants<X>& scaled, bool doublesNearest)
{
    ExactPassWays ways;
    if constexpr (kLanePassPays<X>) {
        ways.lanes = LanePass(MakeLanePassConstants(BitsOf(scaled.radius), BitsOf(scaled.thickness),
                                                    BitsOf(scaled.k), doublesNearest));
    }
    if constexpr (kIntegerPassPays<X>) ways.integer = IntegerConstantsFor(scaled);
    return ways;
}

static_assert(kLanePassBatch == kIntegerPassBatch);

// One pass, by the integer pass where it pays and takes it (the lanes are for many at once).
template <class X>
[[gnu::always_inline]] inline int64_t GridUnitsOne(const WallPassConstants<X>& scaled, const ExactPassWays& ways,
                                                   int64_t i)
{
    int64_t m;
    if constexpr (kIntegerPassPays<X>) {
        if (ways.integer.usable && IntegerGridUnits(ways.integer, i, m)) [[likely]] return m;
    }
    return ExactGridUnits(scaled, i);
}

// The passes the lanes left, left[0 .. n - 1] of passes number(0) .., one by one.
template <class X, class Number>
void TakeLeft(const WallPassConstants<X>& scaled, const ExactPassWays& ways, Number number, const int* left, int n,
              int64_t* m)
{
    for (int j = 0; j < n; ++j) m[left[j]] = GridUnitsOne(scaled, ways, number(left[j]));
}

// Passes first .. first + count - 1, the lanes first. Returns how many the lanes left.
template <class X>
int64_t GridUnitsRun(const WallPassConstants<X>& scaled, ExactPassWays& ways, int64_t first, int64_t count,
                     int64_t* m)
{
    int64_t leftTotal = 0;
    int left[kIntegerPassBatch];
    for (int64_t done = 0; done < count; done += kIntegerPassBatch) {
        const int len = static_cast<int>(std::min<int64_t>(kIntegerPassBatch, count - done));
        const int64_t from = first + done;
        int n = len;
        if constexpr (kLanePassPays<X>) {
            n = LaneGridUnitsRun(ways.lanes, from, len, m + done, left);
        } else {
            for (int j = 0; j < len; ++j) left[j] = j;
        }
        if (n == len && kIntegerPassPays<X> && ways.integer.usable) {
            // Nothing taken: the integer pass's own batches, side by side.
            n = IntegerGridUnitsRun(ways.integer, from, len, m + done, left);
            for (int j = 0; j < n; ++j) m[done + left[j]] = ExactGridUnits(scaled, from + left[j]);
        } else {
            TakeLeft(scaled, ways, [from](int j) { return from + j; }, left, n, m + done);
        }
        leftTotal += n;
    }
    return leftTotal;
}

// The passes passes[0 .. count - 1] (count <= kIntegerPassBatch) the same way.
template <class X>
void GridUnitsAt(const WallPassConstants<X>& scaled, ExactPassWays& ways, const int64_t* passes, int count,
                 int64_t* m)
{
    int left[kIntegerPassBatch];
    int n = count;
    if constexpr (kLanePassPays<X>) {
        n = LaneGridUnitsAt(ways.lanes, passes, count, m, left);
    } else {
        for (int j = 0; j < count; ++j) left[j] = j;
    }
    if (n == count && kIntegerPassPays<X> && ways.integer.usable) {
        n = IntegerGridUnitsAt(ways.integer, passes, count, m, left);
        for (int j = 0; j < n; ++j) m[left[j]] = ExactGridUnits(scaled, passes[left[j]]);
    } else {
        TakeLeft(scaled, ways, [passes](int j) { return passes[j]; }, left, n, m);
    }
}
