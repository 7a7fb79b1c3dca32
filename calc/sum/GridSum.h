#pragma once
// The running sum of the fast scheme, one double, and its view on the grid of its binade
// (BinadeBlocks.h): the binade's sign and exponent, and the sum as M units in its last place.
// The grid view is read from the double and written back to it, so that the two never differ.

#include <cassert>
#include <cmath>
#include <cstdint>

#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/FloatFields.h"

// The sign and biased exponent of the binade a nonzero double lies in (BinadeExponentOf): for a
// subnormal one, the binade inside the subnormal range, 2^(e) <= |s| < 2^(e+1) with
// e = exponent - 1023 below -1022 (exponent -51 .. 0), on the grid of unit 2^-1074.
struct Binade {
    bool negative = false;
    int exponent = 0;
    friend bool operator==(const Binade&, const Binade&) = default;
};

inline Binade BinadeOf(double s) { return {std::signbit(s), BinadeExponentOf(s)}; }

// Whether a sum's binade is one the block summaries take: a finite nonzero double, and in the
// subnormal range one of at least 2^kMinGridTop units.
inline bool OnGrid(double s) { return std::isfinite(s) && s != 0 && BinadeOf(s).exponent >= kMinGridTop - 51; }

// The grid's p (BinadeBlocks.h): the sum is M units, 2^p <= M < 2^(p+1).
inline int TopOf(Binade binade) { return binade.exponent >= 1 ? 52 : binade.exponent + 51; }

// The exponent of the grid's unit.
inline int UnitExponentOf(Binade binade) { return GridUnitExponent(binade.exponent - kDoubleBias); }

class RunningSum {
public:
    explicit RunningSum(double value) : value_(value) {}

    double Value() const { return value_; }
    bool OnGrid() const { return ::OnGrid(value_); }
    Binade BinadeOfSum() const { return BinadeOf(value_); }
    // On the grid of this binade.
    bool In(const Binade& binade) const { return OnGrid() && BinadeOf(value_) == binade; }

    // M: the sum in units in its last place, 2^p <= M < 2^(p+1) on its grid.
    int64_t Units() const { return static_cast<int64_t>(SignificandOf(value_)); }

    // M units of the binade's grid, M inside the binade. Built from the fields: the unit itself
    // may be subnormal, M * u is not the way.
    void SetUnits(const Binade& binade, int64_t m)
    {
        assert(m >= int64_t{1} << TopOf(binade) && m < int64_t{2} << TopOf(binade));
        value_ = FromFields({binade.negative, binade.exponent >= 1 ? binade.exponent : 0, static_cast<uint64_t>(m)});
    }

private:
    double value_;
};
