#include "calc/sum/GrowthLanes.h"

#include <cstring>

#include "calc/sum/InstructionSets.h"

namespace {

typedef uint64_t LaneBits __attribute__((vector_size(32)));
static_assert(sizeof(LaneBits) == kGrowthLanes * sizeof(uint64_t));

// q = floor(m / 2^g) + (rest > half), as BlockGrowth::AddExact takes it for a pass that is no tie,
// in unsigned lanes, which have only logical shifts: floor(m / 2^g) is ((m + 2^63) >> g) - 2^(63 - g),
// the bias taken off once for the whole stretch. Every sum wraps modulo 2^64, and the true growth
// of a block lies within the 64-bit range, so the wrapped sum is it.
// kStopAtTie: each set of lanes looked at before it is added (else all are added, and `tied`
// tells whether any held a tie, which makes the sum meaningless).
template <bool kStopAtTie>
[[gnu::always_inline]] inline TieFreeGrowth AddLanes(const int64_t* m, int64_t count, int shift, bool& tied)
{
    const uint64_t half = uint64_t{1} << (shift - 1);
    const uint64_t restMask = 2 * half - 1;
    const LaneBits sign = LaneBits{} + (uint64_t{1} << 63);
    LaneBits sum{}, negatives{}, positives{}, ties{};
    int64_t done = 0;
    for (; done + kGrowthLanes <= count; done += kGrowthLanes) {
        LaneBits bits;
        std::memcpy(&bits, m + done, sizeof bits);
        const LaneBits rest = bits & restMask;
        const LaneBits tie = rest == half;  // all bits set in a tie's lane
        if constexpr (kStopAtTie) {
            if ((tie[0] | tie[1] | tie[2] | tie[3]) != 0) break;
        } else {
            ties |= tie;
        }
        negatives |= bits;
        positives |= 0 - bits;
        sum += ((bits ^ sign) >> shift) + ((rest + (half - 1)) >> shift);
    }
    tied = (ties[0] | ties[1] | ties[2] | ties[3]) != 0;
    TieFreeGrowth out;
    out.passes = done;
    const uint64_t bias = uint64_t{1} << (63 - shift);
    out.growth = static_cast<int64_t>(sum[0] + sum[1] + sum[2] + sum[3] - static_cast<uint64_t>(done) * bias);
    out.negatives = negatives[0] | negatives[1] | negatives[2] | negatives[3];
    out.positives = positives[0] | positives[1] | positives[2] | positives[3];
    return out;
}

// Ties are rare (one pass in about 2^g): the whole stretch at once, and only where that met a tie
// again, each set of lanes looked at first.
[[gnu::always_inline]] inline TieFreeGrowth AddTieFreeBody(const int64_t* m, int64_t count, int shift)
{
    bool tied;
    const TieFreeGrowth all = AddLanes<false>(m, count, shift, tied);
    return tied ? AddLanes<true>(m, count, shift, tied) : all;
}

TieFreeGrowth AddTieFreePlain(const int64_t* m, int64_t count, int shift) { return AddTieFreeBody(m, count, shift); }

#if CYLMASS_HAVE_VECTOR_VERSIONS
CYLMASS_TARGET_AVX2 TieFreeGrowth AddTieFreeAvx2(const int64_t* m, int64_t count, int shift)
{
    return AddTieFreeBody(m, count, shift);
}
#endif

constexpr KernelVersion<TieFreeAdder> kVersions[] = {
    {InstructionSet::Baseline, AddTieFreePlain},
#if CYLMASS_HAVE_VECTOR_VERSIONS
    {InstructionSet::Avx2, AddTieFreeAvx2},
#endif
};

}  // namespace

TieFreeGrowth AddTieFree(const int64_t* m, int64_t count, int shift)
{
    static const TieFreeAdder add = ChosenVersion(TieFreeAdderVersions()).version;
    return add(m, count, shift);
}

std::span<const KernelVersion<TieFreeAdder>> TieFreeAdderVersions() { return kVersions; }
