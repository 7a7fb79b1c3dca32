/*
 * Plans the double-precision filter over a range of passes, predicts whether it would pay for a
 * whole run, and sums passes into block summaries. Summaries reuse a stored plan that covers their
 * range; the prediction stores nothing.
 */
#include "calc/sum/BinadeBlocks.h"

#include <algorithm>
#include <cmath>

#include "base/NumericEnvironment.h"
#include "calc/sum/BlockSummaries.h"

using namespace block_summaries;

template <class X>
void PlanFilter(BinadeTerms<X>& terms, int64_t from, int64_t to)
{
    terms.plan = MakePlan(terms.model, terms.doublesNearest, from, to, MaxBandShare<X>());
}

template <class X>
bool FilterExpectedFor(int32_t n, double h, double t, double r)
{
    // The plan below starts at n / 2, and MakePlan refuses a start under kTermBatch: with batches
    // of 16, n = 31 would start at 15.
    if (n < 2 * kTermBatch) return false;
    const double last = static_cast<double>(n);
    // The real terms' sum, pi H (t^2 n + (4/3) R t n^(3/2)), and the last term's sign.
    const double sum = M_PI * h * (t * t * last + 4.0 / 3 * r * t * last * std::sqrt(last));
    const double term = h * t * (2 * r * std::sqrt(last) + t);
    if (!std::isfinite(sum) || sum == 0 || term == 0) return false;
    // Tiny sums are raised to the lowest binade the summaries take, e = 12 - 1074 = -1062.
    const int e = std::max(std::ilogb(sum), kMinGridTop - 1074);
    if (e > 1023) return false;
    const TermModel model = MakeTermModel(MakeTermParameters(h, t, r), GridUnitExponent(e), term < 0);
    return MakePlan(model, DoublesRoundToNearest(), n / 2, n, MaxBandShare<X>()).active;
}

template <class X>
void SummariseBinadeBlocks(const BinadeTerms<X>& terms, int64_t first, int64_t passes, int64_t blockPasses,
                           BinadeBlock* out)
{
    // Normal sums with the shift as a constant: the exact kernel's shifts take immediates.
    if (terms.shift == 11) {
        Summarise<false, 11>(terms, first, passes, blockPasses, out, nullptr);
    } else {
        // Zero makes BlockGrowth use terms.shift at run time: a subnormal sum with e = -1030 has p
        // = 44 and g = 19.
        Summarise<false, 0>(terms, first, passes, blockPasses, out, nullptr);
    }
}

#if CYLMASS_EXTENDED_IS_X87
template void PlanFilter(BinadeTerms<X87Register>&, int64_t, int64_t);
template bool FilterExpectedFor<X87Register>(int32_t, double, double, double);
template void SummariseBinadeBlocks(const BinadeTerms<X87Register>&, int64_t, int64_t, int64_t, BinadeBlock*);
#endif
// The template bodies are in this source file, so another X needs its own instantiations here to
// link.
template void PlanFilter(BinadeTerms<SoftExtended>&, int64_t, int64_t);
template bool FilterExpectedFor<SoftExtended>(int32_t, double, double, double);
template void SummariseBinadeBlocks(const BinadeTerms<SoftExtended>&, int64_t, int64_t, int64_t, BinadeBlock*);
