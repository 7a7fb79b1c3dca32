#pragma once
// What the literal passes of an input reach, pass by pass: to check that an input aimed at a
// regime sits in it (the binades the sum crosses and by how many units, the signs, the overflow).
// The passes are the literal loop's own steps (WallPass.h), so the sum is the literal one too.

#include <bit>
#include <cmath>
#include <cstdint>

#include "calc/extended/Extended.h"
#include "calc/sum/WallPass.h"

struct WallSumReach {
    double sum = 0;
    int64_t overflowPass = 0;
    bool positiveSum = false, negativeSum = false;      // nonzero sums of either sign after a pass
    bool positiveTerm = false, negativeTerm = false;    // nonzero terms of either sign
    // The grids whose top (bit p, p = 52 for a normal binade) the sum crossed, away from zero, on
    // a pass that added 1 to 3 of their units; and whose bottom it crossed, towards zero, so.
    uint64_t fewUnitTops = 0;
    uint64_t fewUnitBottoms = 0;
    int64_t crossings = 0;        // passes that took the sum into another binade (or to or from zero)
    // The first of them, the top p of the grid it left (0 for a zero), the units of that grid it
    // added (0 for a zero on either side) and whether away from zero.
    int64_t firstCrossing = 0;
    int firstCrossingTop = 0;
    double firstCrossingUnits = 0;
    bool firstCrossingAway = false;
    int64_t largeTermPasses = 0;  // passes whose term was at least half the sum they were added to
};

// The top p of the grid a nonzero finite double lies on (52 for a normal one), and its unit's
// exponent.
inline int GridTopOf(double s)
{
    const uint64_t bits = std::bit_cast<uint64_t>(s) & ~(uint64_t{1} << 63);
    return bits >> 52 != 0 ? 52 : 63 - std::countl_zero(bits);
}
inline int GridUnitOf(double s) { return std::isnormal(s) ? std::ilogb(s) - 52 : -1074; }
inline uint64_t BinadeKey(double s) { return std::bit_cast<uint64_t>(s) >> 52 << 8 | static_cast<uint64_t>(GridTopOf(s)); }

inline WallSumReach ReachOf(int64_t first, double start, int64_t last, double h, double t, double r)
{
    WallSumReach reach;
    const WallPassConstants<Extended> c = MakeWallPassConstants<Extended>(h, t, r);
    double sum = start;
    for (int64_t i = first; i <= last; ++i) {
        const Extended term = WallTerm(Extended::FromInt(i), c);
        const double before = sum;
        if (!AddTermToSum(term, sum)) {
            reach.overflowPass = i;
            break;
        }
        double termDouble = 0;
        term.ToDouble(termDouble);
        if (!term.IsZero()) (term.Bits().negative ? reach.negativeTerm : reach.positiveTerm) = true;
        if (sum > 0) reach.positiveSum = true;
        if (sum < 0) reach.negativeSum = true;
        if (before != 0 && std::fabs(termDouble) >= std::fabs(before) / 2) ++reach.largeTermPasses;
        const bool zeroBefore = before == 0, zeroAfter = sum == 0;
        if (zeroBefore && zeroAfter) continue;
        if (!zeroBefore && !zeroAfter && BinadeKey(before) == BinadeKey(sum)) continue;
        ++reach.crossings;
        const bool oneSign = !zeroBefore && !zeroAfter && std::signbit(before) == std::signbit(sum);
        // Within a factor of two of each other: the difference is exact.
        const double units = oneSign ? std::ldexp(std::fabs(sum - before), -GridUnitOf(before)) : 0;
        if (reach.firstCrossing == 0) {
            reach.firstCrossing = i;
            reach.firstCrossingTop = zeroBefore ? 0 : GridTopOf(before);
            reach.firstCrossingUnits = units;
            reach.firstCrossingAway = std::fabs(sum) > std::fabs(before);
        }
        if (!oneSign) continue;
        if (units < 1 || units > 3) continue;
        const uint64_t bit = uint64_t{1} << GridTopOf(before);
        if (std::fabs(sum) > std::fabs(before)) {
            reach.fewUnitTops |= bit;
        } else {
            reach.fewUnitBottoms |= bit;
        }
    }
    reach.sum = sum;
    return reach;
}
