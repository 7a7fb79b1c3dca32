/*
 * Makes block summaries while comparing the filter's decisions with the exact steps, instantiated
 * here for each extended type.
 */
#include "calc/sum/BinadeBlocks.h"

#include "calc/sum/BlockSummaries.h"

using namespace block_summaries;

template <class X>
void CheckBinadeBlocks(const BinadeTerms<X>& terms, int64_t first, int64_t passes, int64_t blockPasses,
                       BinadeBlock* out, FilterCheck& check)
{
    // The 0 makes BlockGrowth take its shift from terms.shift at run time; check is added to,
    // never reset, so tallies accumulate over calls.
    Summarise<true, 0>(terms, first, passes, blockPasses, out, &check);
}

#if CYLMASS_EXTENDED_IS_X87
template void CheckBinadeBlocks(const BinadeTerms<X87Register>&, int64_t, int64_t, int64_t, BinadeBlock*,
                                FilterCheck&);
#endif
template void CheckBinadeBlocks(const BinadeTerms<SoftExtended>&, int64_t, int64_t, int64_t, BinadeBlock*,
                                FilterCheck&);
