#pragma once
// The passes the wall sum can decide in double precision.
//
// While the running sum stays on one grid of unit u (a binade, or the subnormal range), a pass
// adds round(term / u) units, the parity of the sum mattering only where term / u lies within
// u/4096 of a half-integer (the sum is rounded twice: to extended, then to double). The model
// below evaluates term / u in double; TermBound says how far that evaluation can be from the
// literal term, so that where it lies farther than bound + 1/4096 from every half-integer its
// nearest integer is the literal pass's. Only the passes inside that band need the literal
// steps. The derivation is in FILTER.md beside this file.

#include <cmath>
#include <cstdint>

#include "calc/extended/ExtendedBits.h"
#include "calc/sum/FloatFields.h"

// The model of one pass's term for one grid and parameter set: in units u, pointing the way of
// the sum's sign (positive when the term moves the sum away from zero),
//   y(i) = slope * sqrt(i) + offset,  slope = 2*k*R*t / u,  offset = k*t^2 / u,
// k = pi*H rounded to extended, both rounded to double once from the extended product.
struct TermModel {
    double slope = 0;
    double offset = 0;
    // What the bound needs: the constants' own errors, |k|/u (as kScaled * 2^kExponent, so that a
    // large k over a small unit cannot overflow) and the magnitudes of R and t.
    double slopeError = 0;
    double offsetError = 0;
    double kScaled = 0;
    int kExponent = 0;
    double radius = 0;
    double thickness = 0;
    // Whether the analysis covers these parameters at all (finite, no overflow, the constants
    // normal doubles); where it does not, TermBound is infinite.
    bool covered = false;
};

// k: pi*H rounded to extended. The unit u = 2^unitExponent (-1074 for the subnormal grid).
// negativeSum: the sum the passes are added to is negative.
TermModel MakeTermModel(const ExtendedBits& k, double thickness, double radius, int unitExponent, bool negativeSum);

// A run's parameters as the models need them: k = pi*H rounded to extended, t and R.
struct TermParameters {
    ExtendedBits k;
    double thickness = 0;
    double radius = 0;
};
TermParameters MakeTermParameters(double h, double t, double r);

inline TermModel MakeTermModel(const TermParameters& p, int unitExponent, bool negativeSum)
{
    return MakeTermModel(p.k, p.thickness, p.radius, unitExponent, negativeSum);
}

// The model's value at pass i (exact as a double up to 2^53). Any evaluation of this expression
// is within the bound, fused multiply-add or not, scalar or vectorised.
inline double TermUnits(const TermModel& model, double i) { return model.slope * std::sqrt(i) + model.offset; }

// A bound on |TermUnits(model, i) - (literal term of pass i) / u| for every pass 1 <= i <= last;
// nondecreasing in last, so the bound at a run's last pass holds for the whole run. Infinite where
// the analysis does not cover the model.
double TermBound(const TermModel& model, int64_t last);

// Whether every literal term of the passes first .. last has one sign (or is zero), and which,
// counted in the sum's direction: +1 away from zero, -1 towards it, 0 when it may change sign.
int TermSign(const TermModel& model, int64_t first, int64_t last);

// The largest model value the filter takes: the nearest integer below is exact, and the sum of a
// block's units stays far inside 64 bits.
constexpr double kMaxFilteredUnits = 0x1p42;

// The band for a bound: a model value y is decided when |y - nearest integer| < edge, with edge
// the largest double not above 1/2 - bound - 1/4096. Edge 0, nothing decided, for bounds from
// 1/4 - 1/4096 on (a band of half the passes or more).
struct TermBand {
    double edge = 0;
};
TermBand BandFor(double bound);

// The share of passes the band is expected to hold (its width, for evenly spread fractions).
inline double BandShare(const TermBand& band) { return band.edge > 0 ? 1 - 2 * band.edge : 1; }

// y's nearest integer, ties to even, exactly, for |y| < 2^51 (by kRoundingShift, FloatFields.h).
// Written so that the compiler vectorises it: no library call, no conversion.
inline double NearestUnits(double y) { return (y + kRoundingShift) - kRoundingShift; }

// Whether the band decides y, whose nearest integer is `nearest`. The difference is exact.
inline bool Decides(const TermBand& band, double y, double nearest) { return std::fabs(y - nearest) < band.edge; }
