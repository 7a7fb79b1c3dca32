// Every build against the x87 unit's own answers (tests/calc/answers/x87-answers.bin, written on
// an x86 machine by tools/make_x87_answers.cpp): the same operations with this build's extended
// type, the results compared bit for bit. Where there is an x87 unit, the file must also still be
// what the unit and the drawing of the operands give now.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/NumericEnvironment.h"
#include "calc/extended/Extended.h"
#include "tests/calc/answers/AnswerFile.h"
#include "tests/calc/answers/Answering.h"

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define CYLMASS_TEST_HAS_X87 1
#include <fpu_control.h>

#include "calc/extended/NativeExtended.h"
#else
#define CYLMASS_TEST_HAS_X87 0
#endif

namespace {

const std::vector<Answer>& FileAnswers()
{
    static const std::vector<Answer> answers = ReadAnswerFile(CYLMASS_X87_ANSWERS_FILE);
    return answers;
}

// The replies `answer` gives to the file's questions (those `which` picks) against the file's, with
// the first differences of each operation shown.
void ExpectFileReplies(const std::function<Reply(const Question&)>& answer,
                       const std::function<bool(const Question&)>& which = [](const Question&) { return true; })
{
    struct Tally {
        int compared = 0, differing = 0;
        std::string shown;
    };
    std::map<Operation, Tally> tallies;
    for (const Answer& a : FileAnswers()) {
        if (!which(a.question)) continue;
        Tally& t = tallies[a.question.operation];
        ++t.compared;
        const Reply got = answer(a.question);
        if (got == a.reply) continue;
        if (++t.differing <= 5) {
            t.shown += "\n  " + Describe(a.question) + "\n    x87  " + Describe(a.reply) + "\n    here " + Describe(got);
        }
    }
    for (const auto& [operation, t] : tallies) {
        EXPECT_EQ(t.differing, 0) << OperationName(operation) << ": " << t.differing << " of " << t.compared << " differ"
                                  << t.shown;
    }
    EXPECT_FALSE(tallies.empty());
}

TEST(X87Answers, ThisBuildGivesTheSameBits)
{
    SetNumericEnvironment();
    ExpectFileReplies([](const Question& q) { return ReplyTo<Extended>(q); });
    RecordProperty("operations", static_cast<int>(FileAnswers().size()));
}

TEST(X87Answers, FileDecodesAsItWasEncoded)
{
    const std::string bytes = EncodeAnswers(FileAnswers());
    const std::vector<Answer> again = DecodeAnswers(bytes);
    ASSERT_EQ(again.size(), FileAnswers().size());
    for (size_t i = 0; i < again.size(); ++i) {
        ASSERT_TRUE(again[i].question == FileAnswers()[i].question && again[i].reply == FileAnswers()[i].reply) << i;
    }
    EXPECT_THROW(DecodeAnswers(bytes.substr(0, bytes.size() - 1)), Exception);
    EXPECT_THROW(DecodeAnswers("x87 answers 1\n\x7F"), Exception);
    EXPECT_THROW(DecodeAnswers("not answers"), Exception);
}

#if CYLMASS_TEST_HAS_X87

// A stale file: the operands drawn now must be the ones in the file, in the same order.
TEST(X87Answers, FileHoldsTheOperandsAsDrawnNow)
{
    const std::vector<Question> now = DrawQuestions();
    ASSERT_EQ(now.size(), FileAnswers().size()) << "run the x87_answers target to write the file again";
    for (size_t i = 0; i < now.size(); ++i) {
        ASSERT_TRUE(now[i] == FileAnswers()[i].question)
            << "question " << i << " is now " << Describe(now[i]) << ", in the file " << Describe(FileAnswers()[i].question)
            << "; run the x87_answers target to write the file again";
    }
}

bool IsSingleOperation(const Question& q) { return q.operation < Operation::Reading; }

// The single operations on the unit itself, also in the build whose calculation uses the software
// type; in the x87 build the readings and calculations are the unit's too.
TEST(X87Answers, FileMatchesTheX87Unit)
{
    fpu_control_t saved;
    _FPU_GETCW(saved);
    const fpu_control_t cw = _FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM |
                             _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM;
    _FPU_SETCW(cw);
    ExpectFileReplies([](const Question& q) { return ReplyTo<NativeExtended>(q); }, IsSingleOperation);
    _FPU_SETCW(saved);
}

#endif

}  // namespace
