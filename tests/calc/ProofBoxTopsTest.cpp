#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "calc/sum/FloatFields.h"
#include "calc/sum/TermBatches.h"
#include "calc/sum/TermFilter.h"

// The bounds the code computes at run time against the proofs' (proofs/): at the box tops of the
// goals, TermBound's evaluation part and BatchHalfWidth's increment and truncation must cover
// what the goals prove, and not exceed it by more than the code's own rounding up.

#if !(defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0)

namespace {

struct E3Row {
    int64_t last;
    double c, d, slopeError, offsetError, low, high;
};
struct BatchRow {
    int64_t first;
    double c, low, high;
};

#include "tests/calc/ProofBoxTops.inc"

const E3Row kE3Rows[] = {CYLMASS_PROOF_E3_ROWS};
const BatchRow kBatchRows[] = {CYLMASS_PROOF_BATCH_ROWS};

// A model whose literal part (E₂) vanishes: |k|/u far below any double, so that TermBound is E₃
// alone (and its floor).
TermModel EvaluationOnly(double c, double d, double slopeError, double offsetError)
{
    TermModel m;
    m.slope = c;
    m.offset = d;
    m.slopeError = slopeError;
    m.offsetError = offsetError;
    m.kScaled = 1;
    m.kExponent = -3000;
    m.radius = 1;
    m.thickness = 1;
    m.covered = true;
    return m;
}

TEST(ProofBoxTops, TermBoundCoversTheProvedEvaluationBound)
{
    for (const E3Row& row : kE3Rows) {
        SCOPED_TRACE(testing::Message() << "last " << row.last << " d " << row.d);
        const double bound = TermBound(EvaluationOnly(row.c, row.d, row.slopeError, row.offsetError), row.last);
        EXPECT_GE(bound, row.low);
        // Rounded up by kUp on the way, a magnitude at its binade's very top can take the next
        // binade's half unit: at most one of the four terms doubled.
        EXPECT_LE(bound, 1.5 * row.high + 0x1p-1000);
    }
}

TEST(ProofBoxTops, MirroredSignsGiveTheSameBound)
{
    for (const E3Row& row : kE3Rows) {
        const double plus = TermBound(EvaluationOnly(row.c, row.d, row.slopeError, row.offsetError), row.last);
        const double minus = TermBound(EvaluationOnly(-row.c, -row.d, row.slopeError, row.offsetError), row.last);
        EXPECT_EQ(plus, minus) << "last " << row.last << " d " << row.d;
    }
}

TEST(ProofBoxTops, BatchHalfWidthCoversTheProvedIncrementAndTruncation)
{
    for (const BatchRow& row : kBatchRows) {
        SCOPED_TRACE(testing::Message() << "first " << row.first << " c " << row.c);
        const TermModel model = EvaluationOnly(row.c, 0, 0, 0);
        const double width = BatchHalfWidth(model, row.first, row.first);
        const double bound = TermBound(model, row.first);
        ASSERT_LT(width, 0.5);
        EXPECT_GE(width, 0x1p-12 + bound + row.low);
        // Beyond the proved terms only y0 ∓ w and the sum's roundings, each a half unit of at most
        // Y + I, and the code's rounding up.
        const double root = std::sqrt(static_cast<double>(row.first));
        const double increment = 4 * row.c / root + 8 * row.c / (root * row.first);
        const double evaluation = 0x1p-51 * (row.c * root + 1 + increment);
        EXPECT_LE(width, (0x1p-12 + bound + row.high + evaluation) * (1 + 0x1p-45));
    }
}

}  // namespace

#endif
