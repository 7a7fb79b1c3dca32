#include "calc/sum/GrowthLanes.h"

#include <cstring>

#include "calc/sum/InstructionSets.h"

namespace {

typedef uint64_t LaneBits __attribute__((vector_size(32)));
static_assert(sizeof(LaneBits) == kGrowthLanes * sizeof(uint64_t));
// Twice the lanes, for AVX-512: a set of them is two of kGrowthLanes.
typedef uint64_t WideLaneBits __attribute__((vector_size(64)));

template <class Bits>
constexpr int kLanesOf = sizeof(Bits) / sizeof(uint64_t);

template <class Bits>
[[gnu::always_inline]] inline uint64_t Either(Bits v)
{
    uint64_t any = 0;
    for (int j = 0; j < kLanesOf<Bits>; ++j) any |= v[j];
    return any;
}

// q = floor(m / 2^g) + (rest > half), as BlockGrowth::AddExact takes it for a pass that is no tie,
// in unsigned lanes, which have only logical shifts: floor(m / 2^g) is ((m + 2^63) >> g) - 2^(63 - g),
// the bias taken off once for the whole stretch. Every sum wraps modulo 2^64, and the true growth
// of a block lies within the 64-bit range, so the wrapped sum is it.
// kStopAtTie: each set of lanes looked at before it is added (else all are added, and `tied`
// tells whether any held a tie, which makes the sum meaningless).
template <class Bits, bool kStopAtTie>
[[gnu::always_inline]] inline TieFreeGrowth AddLanes(const int64_t* m, int64_t count, int shift, bool& tied)
{
    constexpr int kLanes = kLanesOf<Bits>;
    const uint64_t half = uint64_t{1} << (shift - 1);
    const uint64_t restMask = 2 * half - 1;
    const Bits sign = Bits{} + (uint64_t{1} << 63);
    Bits sum{}, negatives{}, positives{}, ties{};
    int64_t done = 0;
    for (; done + kLanes <= count; done += kLanes) {
        Bits bits;
        std::memcpy(&bits, m + done, sizeof bits);
        const Bits rest = bits & restMask;
        const Bits tie = rest == half;  // all bits set in a tie's lane
        if constexpr (kStopAtTie) {
            if (Either(tie) != 0) break;
        } else {
            ties |= tie;
        }
        negatives |= bits;
        positives |= 0 - bits;
        sum += ((bits ^ sign) >> shift) + ((rest + (half - 1)) >> shift);
    }
    tied = Either(ties) != 0;
    uint64_t total = 0;
    for (int j = 0; j < kLanes; ++j) total += sum[j];
    TieFreeGrowth out;
    out.passes = done;
    const uint64_t bias = uint64_t{1} << (63 - shift);
    out.growth = static_cast<int64_t>(total - static_cast<uint64_t>(done) * bias);
    out.negatives = Either(negatives);
    out.positives = Either(positives);
    return out;
}

// Ties are rare (one pass in about 2^g): the whole stretch at once, and only where that met a tie
// again, each set of kGrowthLanes looked at first. With wider lanes, the last set of
// kGrowthLanes that does not fill them after them, so that the passes taken are the same.
template <class Bits>
[[gnu::always_inline]] inline TieFreeGrowth AddTieFreeBody(const int64_t* m, int64_t count, int shift)
{
    bool tied;
    TieFreeGrowth all = AddLanes<Bits, false>(m, count, shift, tied);
    if constexpr (kLanesOf<Bits> != kGrowthLanes) {
        bool restTied;
        const TieFreeGrowth rest = AddLanes<LaneBits, false>(m + all.passes, count - all.passes, shift, restTied);
        all.passes += rest.passes;
        all.growth = static_cast<int64_t>(static_cast<uint64_t>(all.growth) + static_cast<uint64_t>(rest.growth));
        all.negatives |= rest.negatives;
        all.positives |= rest.positives;
        tied = tied || restTied;
    }
    return tied ? AddLanes<LaneBits, true>(m, count, shift, tied) : all;
}

TieFreeGrowth AddTieFreePlain(const int64_t* m, int64_t count, int shift)
{
    return AddTieFreeBody<LaneBits>(m, count, shift);
}

#if CYLMASS_HAVE_VECTOR_VERSIONS
CYLMASS_TARGET_AVX2 TieFreeGrowth AddTieFreeAvx2(const int64_t* m, int64_t count, int shift)
{
    return AddTieFreeBody<LaneBits>(m, count, shift);
}

CYLMASS_TARGET_AVX512 TieFreeGrowth AddTieFreeAvx512(const int64_t* m, int64_t count, int shift)
{
    return AddTieFreeBody<WideLaneBits>(m, count, shift);
}
#endif

constexpr KernelVersion<TieFreeAdder> kVersions[] = {
    {InstructionSet::Baseline, AddTieFreePlain},
#if CYLMASS_HAVE_VECTOR_VERSIONS
    {InstructionSet::Avx2, AddTieFreeAvx2},
    {InstructionSet::Avx512, AddTieFreeAvx512},
#endif
};

}  // namespace

TieFreeGrowth AddTieFree(const int64_t* m, int64_t count, int shift)
{
    static const TieFreeAdder add = ChosenVersion(TieFreeAdderVersions()).version;
    return add(m, count, shift);
}

std::span<const KernelVersion<TieFreeAdder>> TieFreeAdderVersions() { return kVersions; }
