// The long run of the filter's check, run by hand (not a test: it takes minutes):
//   filter_soak STRETCHES PASSES THREADS [FIRST_SEED [soft]]
// checks STRETCHES random stretches of PASSES passes each (one seed each, from FIRST_SEED on),
// every decision against the exact steps, with the build's exact type (or the software type),
// and for each seed a second stretch aimed at one of the wall sum's regimes (AimedStretches.h),
// and prints the totals of both.
#include <cstdio>
#include <string>

#include "calc/extended/SoftExtended.h"
#include "calc/sum/ExactPassType.h"
#include "tests/calc/AimedStretches.h"
#include "tests/calc/FilterCheck.h"
#include "tests/calc/SoakDriver.h"

namespace {

// The aimed stretches' seeds: another stream than the plain ones'.
constexpr uint64_t kAimedStream = 0x9e3779b97f4a7c15;

struct Totals {
    FilterCheck check;
    int64_t stretches = 0;
    int64_t failed = 0;
};

bool Failed(const FilterCheck& check) { return check.mismatches != 0 || check.worstShare > 1 || check.worstBatchShare > 1; }

void Add(Totals& totals, const FilterCheck& check)
{
    FilterCheck& total = totals.check;
    total.batched += check.batched;
    total.single += check.single;
    total.exact += check.exact;
    total.mismatches += check.mismatches;
    total.beyondGrid += check.beyondGrid;
    if (check.worstShare > total.worstShare) total.worstShare = check.worstShare;
    if (check.worstBatchShare > total.worstBatchShare) total.worstBatchShare = check.worstBatchShare;
    ++totals.stretches;
    totals.failed += Failed(check);
}

void Print(const char* what, const Totals& totals, int64_t passes)
{
    const FilterCheck& total = totals.check;
    std::printf("%s: stretches %lld passes %lld: batched %lld single %lld exact %lld (beyond the grid %lld) mismatches %lld "
                "worst share %.4f (batches %.4f), %lld stretches failed\n",
                what, static_cast<long long>(totals.stretches), static_cast<long long>(totals.stretches * passes),
                static_cast<long long>(total.batched), static_cast<long long>(total.single),
                static_cast<long long>(total.exact), static_cast<long long>(total.beyondGrid),
                static_cast<long long>(total.mismatches), total.worstShare, total.worstBatchShare,
                static_cast<long long>(totals.failed));
}

}  // namespace

int main(int argc, char** argv)
{
    SoakArguments a;
    if (!ReadSoakArguments(argc, argv, "STRETCHES PASSES THREADS [FIRST_SEED [soft]]", a)) return 2;
    const bool soft = argc > 5 && std::string(argv[5]) == "soft";
    Totals plain, aimed;
    int64_t byRegime[static_cast<int>(Regime::kCount)] = {};
    struct Result {
        Stretch stretch;
        FilterCheck check;
        Stretch aimed;
        Regime regime;
        FilterCheck aimedCheck;
    };
    const auto check = [soft](const Stretch& s, FilterCheck& c) {
        if (soft) {
            CheckStretch<SoftExtended>(s, c);
        } else {
            CheckStretch<ExactPassType>(s, c);
        }
    };
    SoakStretches(
        a,
        [&](uint64_t seed, std::mt19937_64& rng) {
            Result r{RandomStretch(rng, a.passes), {}, {}, Regime::kRaw, {}};
            check(r.stretch, r.check);
            std::mt19937_64 aimedRng(seed ^ kAimedStream);
            r.aimed = AimedStretch(aimedRng, a.passes, r.regime);
            check(r.aimed, r.aimedCheck);
            return r;
        },
        [&](uint64_t seed, const Result& r) {
            Add(plain, r.check);
            Add(aimed, r.aimedCheck);
            ++byRegime[static_cast<int>(r.regime)];
            PrintMismatches(seed, Failed(r.check), r.stretch, Failed(r.aimedCheck), r.regime, r.aimed);
        });
    Print("spread", plain, a.passes);
    Print("aimed", aimed, a.passes);
    std::printf("aimed at:");
    for (int k = 0; k < static_cast<int>(Regime::kCount); ++k) {
        std::printf(" %s %lld", RegimeName(static_cast<Regime>(k)), static_cast<long long>(byRegime[k]));
    }
    std::printf("\n");
    return plain.failed + aimed.failed == 0 ? 0 : 1;
}
