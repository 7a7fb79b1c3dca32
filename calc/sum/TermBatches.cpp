#include "calc/sum/TermBatches.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "calc/sum/FloatFields.h"
#include "calc/sum/InstructionSets.h"

namespace {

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
#endif

constexpr KernelVersion<BatchDecider> kVersions[] = {
    {InstructionSet::Baseline, DecideBatchesPlain},
#if CYLMASS_HAVE_VECTOR_VERSIONS
    {InstructionSet::Avx2, DecideBatchesAvx2},
#endif
};

}  // namespace

// w = 2^-12 + the bound on |low − (τ − w)| of §4, rounded up (kUp), in FILTER.md's symbols: f the
// first pass, x a batch's middle, |j| <= 8, c the slope, I the largest increment, Y the largest
// |y0| plus 1.
double BatchHalfWidth(const TermModel& model, int64_t first, int64_t last)
{
    constexpr double kNothing = std::numeric_limits<double>::infinity();
    const double bound = TermBound(model, last);  // the model and the literal steps, §2 and §3
    if (first < kTermBatch || last < first || !(bound < 0.5)) return kNothing;
    // Every batch's middle x has x − 8 >= f; the expansion's terms shrink as x grows.
    const double c = std::fabs(model.slope);
    const double inverse = kUp / std::sqrt(static_cast<double>(first));  // >= f^(-1/2) >= x^(-1/2)
    const double inverse3 = inverse * inverse * inverse * kUp;           // >= f^(-3/2)
    const double j = kTermBatch / 2;
    // I = 8|d1| + 64|d2| >= |j·d1 + j²·d2|, d1 = c/(2√x), d2 = −c/(8x^(3/2)) at their largest, x = f, §4
    const double I = (j * 0.5 * c * inverse + j * j * 0.125 * c * inverse3) * kUp;
    // d1, d2 and the increment: 2^-50·I for their roundings (the increment's own among them) and
    // (8/(2√f) + 64/(8f^(3/2)))·|c − c*| for the slope's error, §4
    const double coefficients = (I * 0x1p-50 + (j * 0.5 * inverse + j * j * 0.125 * inverse3) * model.slopeError) * kUp;
    // the truncation: 32·(|c| + |c − c*|)·f^(-5/2), from |ρ| <= |j|³/(16ξ^(5/2)), ξ >= x − 8 >= f, §4
    const double truncation = (c + model.slopeError) * (j * j * j / 16) * (inverse3 * inverse * inverse) * kUp;
    // y0 ∓ w and the sum: h₅₃(Y) + h₅₃(Y + I), §4
    const double Y = (c * std::sqrt(static_cast<double>(last)) * kUp + std::fabs(model.offset)) * kUp + 1;
    const double evaluation = HalfUlpDouble(Y) + HalfUlpDouble((Y + I) * kUp);
    const double width = (bound + coefficients + truncation + evaluation + 0x1p-12) * kUp + 0x1p-1000;  // w, §4
    return width < 0.5 ? width : kNothing;
}

void DecideBatches(const TermModel& model, double halfWidth, int64_t first, int batches, BatchDecisions& out)
{
    static const BatchDecider decide = ChosenVersion(BatchDeciderVersions()).version;
    decide(model, halfWidth, first, batches, out);
}

std::span<const KernelVersion<BatchDecider>> BatchDeciderVersions() { return kVersions; }
