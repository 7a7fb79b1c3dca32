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

[[gnu::always_inline]] inline void DecideBatchesBody(const TermModel& model, double halfWidth, int64_t first,
                                                    int batches, BatchDecisions& out)
{
    // The constants of all the batches a block can have, whatever it has: a fixed count
    // vectorises whole.
    alignas(32) double low[kMaxTermBatches], high[kMaxTermBatches], d1[kMaxTermBatches], d2[kMaxTermBatches];
    // The middles in doubles (exact): a conversion from 64-bit integers would not vectorise.
    const double middle = static_cast<double>(first + kTermBatch / 2);
    for (int b = 0; b < kMaxTermBatches; ++b) {
        const TermBatch batch = MakeTermBatchAt(model, halfWidth, middle + static_cast<double>(kTermBatch * b));
        low[b] = batch.low;
        high[b] = batch.high;
        d1[b] = batch.d1;
        d2[b] = batch.d2;
    }

    // Lane by batch, 16 passes each in turn, as DecideInBatch takes one.
    alignas(32) uint64_t sums[kMaxTermBatches], differs[kMaxTermBatches];
    const Lanes shift = Lanes{} + kRoundingShift;
    for (int b = 0; b < kMaxTermBatches; b += kLanes) {
        Lanes lo, hi, first1, second;
        std::memcpy(&lo, low + b, sizeof lo);
        std::memcpy(&hi, high + b, sizeof hi);
        std::memcpy(&first1, d1 + b, sizeof first1);
        std::memcpy(&second, d2 + b, sizeof second);
        LaneBits sum = LaneBits{}, differ = LaneBits{};
#pragma GCC unroll 16
        for (int k = 0; k < kTermBatch; ++k) {
            Lanes step;
            BatchStep(first1, second, static_cast<double>(k - kTermBatch / 2), step);
            const Lanes a = (step + lo) + shift;
            const Lanes h = (step + hi) + shift;
            // A cast between vectors of one size keeps the bits.
            const LaneBits bits = (LaneBits)a;
            const LaneBits apart = bits ^ (LaneBits)h;
            sum += bits;
            differ |= apart;
            std::memcpy(&out.lowBits[k][b], &bits, sizeof bits);
            std::memcpy(&out.differ[k][b], &apart, sizeof apart);
        }
        std::memcpy(sums + b, &sum, sizeof sum);
        std::memcpy(differs + b, &differ, sizeof differ);
    }
    for (int b = 0; b < batches; ++b) {
        out.decided[b] = differs[b] == 0;
        out.units[b] = static_cast<int64_t>(sums[b] - kTermBatch * kRoundingShiftBits);  // wraps back into range
    }
}

using DecideBatchesVersion = void (*)(const TermModel&, double, int64_t, int, BatchDecisions&);

void DecideBatchesPlain(const TermModel& model, double halfWidth, int64_t first, int batches, BatchDecisions& out)
{
    DecideBatchesBody(model, halfWidth, first, batches, out);
}

#if CYLMASS_HAVE_VECTOR_VERSIONS
CYLMASS_TARGET_AVX2 void DecideBatchesAvx2(const TermModel& model, double halfWidth, int64_t first, int batches,
                                           BatchDecisions& out)
{
    DecideBatchesBody(model, halfWidth, first, batches, out);
}
#else
constexpr DecideBatchesVersion DecideBatchesAvx2 = DecideBatchesPlain;
#endif

}  // namespace

// w = 2^-12 + TermBound(last) + the expansion's coefficients, truncation (32 |c| first^(-5/2)) and
// roundings, all rounded up: FILTER.md, 4.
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

void DecideBatches(const TermModel& model, double halfWidth, int64_t first, int batches, BatchDecisions& out)
{
    static const DecideBatchesVersion version =
        ForWidestUnit<DecideBatchesVersion>(DecideBatchesPlain, DecideBatchesAvx2, DecideBatchesAvx2);
    version(model, halfWidth, first, batches, out);
}
