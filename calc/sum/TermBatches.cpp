#include "calc/sum/TermBatches.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "calc/sum/VectorUnits.h"

namespace {

// The bound's own arithmetic rounded up: a few double operations on nonnegative values, each
// rounding by at most 2^-53 of its result, stay below the exact value times this.
constexpr double kUp = 1 + 0x1p-48;

double HalfUlpDouble(double x) { return x > 0 ? std::ldexp(1.0, std::ilogb(x) - 53) : 0; }

// Four lanes in every version: the baseline splits them in two, the wider units take them whole.
typedef double Lanes __attribute__((vector_size(32)));
typedef uint64_t LaneBits __attribute__((vector_size(32)));
constexpr int kLanes = 4;

// Added to a value below 2^51 in magnitude, rounds it to an integer (nearest, ties to even) and
// leaves that integer in the low bits: bits(y + kShift) = bits(kShift) + round(y).
constexpr double kShift = 0x1.8p52;

[[gnu::always_inline]] inline void DecideBatchesBody(const TermModel& model, double halfWidth, int64_t first, int batches, int64_t* units,
                              bool* decided)
{
    // Each batch's expansion around its middle pass x: y(x + j) ~ y(x) + j*d1 + j^2*d2 with
    // d1 = slope / (2 sqrt x) and d2 = -slope / (8 x sqrt x), and its value less and plus the
    // half-width. All the batches a block can have, whatever it has: a fixed count vectorises whole.
    alignas(32) double low[kMaxTermBatches], high[kMaxTermBatches], d1[kMaxTermBatches], d2[kMaxTermBatches];
    const double slope = model.slope, offset = model.offset;
    const double halfSlope = 0.5 * slope;
    const double middle = static_cast<double>(first + kTermBatch / 2);
    for (int b = 0; b < kMaxTermBatches; ++b) {
        const double x = middle + static_cast<double>(kTermBatch * b);  // exact
        const double root = std::sqrt(x);
        const double inverse = 1.0 / root;
        const double y = slope * root + offset;  // the model's own evaluation at x
        low[b] = y - halfWidth;
        high[b] = y + halfWidth;
        d1[b] = halfSlope * inverse;
        d2[b] = (-0.25 * d1[b]) * (inverse * inverse);
    }

    // Lane by batch, 16 passes each in turn: a pass is decided when its values less and plus the
    // half-width round to the same integer, so that no half-integer lies between them.
    alignas(32) uint64_t sums[kMaxTermBatches], differs[kMaxTermBatches];
    const Lanes shift = Lanes{} + kShift;
    for (int b = 0; b < kMaxTermBatches; b += kLanes) {
        Lanes lo, hi, first1, second;
        std::memcpy(&lo, low + b, sizeof lo);
        std::memcpy(&hi, high + b, sizeof hi);
        std::memcpy(&first1, d1 + b, sizeof first1);
        std::memcpy(&second, d2 + b, sizeof second);
        LaneBits sum = LaneBits{}, differ = LaneBits{};
#pragma GCC unroll 16
        for (int k = 0; k < kTermBatch; ++k) {
            const double j = k - kTermBatch / 2;
            const Lanes step = j * (j * second + first1);
            const Lanes a = (step + lo) + shift;
            const Lanes h = (step + hi) + shift;
            // A cast between vectors of one size keeps the bits.
            sum += (LaneBits)a;
            differ |= (LaneBits)a ^ (LaneBits)h;
        }
        std::memcpy(sums + b, &sum, sizeof sum);
        std::memcpy(differs + b, &differ, sizeof differ);
    }
    uint64_t shiftBits;
    std::memcpy(&shiftBits, &kShift, sizeof shiftBits);
    for (int b = 0; b < batches; ++b) {
        decided[b] = differs[b] == 0;
        units[b] = static_cast<int64_t>(sums[b] - kTermBatch * shiftBits);  // wraps back into range
    }
}

using DecideBatchesVersion = void (*)(const TermModel&, double, int64_t, int, int64_t*, bool*);

void DecideBatchesPlain(const TermModel& model, double halfWidth, int64_t first, int batches, int64_t* units,
                        bool* decided)
{
    DecideBatchesBody(model, halfWidth, first, batches, units, decided);
}

#if CYLMASS_HAVE_VECTOR_VERSIONS
CYLMASS_TARGET_AVX2 void DecideBatchesAvx2(const TermModel& model, double halfWidth, int64_t first, int batches,
                                           int64_t* units, bool* decided)
{
    DecideBatchesBody(model, halfWidth, first, batches, units, decided);
}
#else
constexpr DecideBatchesVersion DecideBatchesAvx2 = DecideBatchesPlain;
#endif

}  // namespace

double BatchHalfWidth(const TermModel& model, int64_t first, int64_t last)
{
    constexpr double kNothing = std::numeric_limits<double>::infinity();
    const double bound = TermBound(model, last);
    if (first < kTermBatch || last < first || !(bound < 0.5)) return kNothing;
    // Every batch's middle x has x - 8 >= first; the expansion's terms shrink as x grows.
    const double slope = std::fabs(model.slope);
    const double inverse = kUp / std::sqrt(static_cast<double>(first));  // >= 1/sqrt(x - 8)
    const double inverse3 = inverse * inverse * inverse * kUp;
    const double j = kTermBatch / 2;  // |j| <= 8
    // The expansion's increments j*d1 + j^2*d2 at most this large, and their coefficients' errors:
    // d1 and d2 are a few roundings (2^-49 of them at most) from slope / (2 sqrt x) and
    // slope / (8 x sqrt x), and slope is slopeError from the exact 2kRt/u.
    const double increments = (j * 0.5 * slope * inverse + j * j * 0.125 * slope * inverse3) * kUp;
    const double coefficients =
        (increments * 0x1p-49 + (j * 0.5 * inverse + j * j * 0.125 * inverse3) * model.slopeError) * kUp;
    // The expansion stops before the term j^3 / (16 xi^(5/2)), xi >= x - 8 >= first.
    const double truncation = (slope + model.slopeError) * (j * j * j / 16) * (inverse3 * inverse * inverse) * kUp;
    // The roundings of y -+ w, of the increment (products and sum, 3 * 2^-53 of it at most) and of
    // the increment's addition; y stays below the model's largest value.
    const double largest = (slope * std::sqrt(static_cast<double>(last)) * kUp + std::fabs(model.offset)) * kUp + 1;
    const double evaluation = HalfUlpDouble(largest) + increments * 0x1p-51 + HalfUlpDouble((largest + increments) * kUp);
    const double width = (bound + coefficients + truncation + evaluation + 0x1p-12) * kUp + 0x1p-1000;
    return width < 0.5 ? width : kNothing;
}

void DecideBatches(const TermModel& model, double halfWidth, int64_t first, int batches, int64_t* units,
                   bool* decided)
{
    static const DecideBatchesVersion version =
        ForWidestUnit<DecideBatchesVersion>(DecideBatchesPlain, DecideBatchesAvx2, DecideBatchesAvx2);
    version(model, halfWidth, first, batches, units, decided);
}
