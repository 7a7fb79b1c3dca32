// Writes the x87 answers file that the calculation's tests compare every build with: the questions
// as the test draws them, answered on the x87 unit (the single operations with the x87 type, the
// readings and calculations with this build's calculation, whose type must be the x87 one).
#include <cstdio>
#include <map>
#include <vector>

#include "base/Errors.h"
#include "base/NumericEnvironment.h"
#include "calc/extended/Extended.h"
#include "calc/extended/NativeExtended.h"
#include "tests/calc/answers/AnswerFile.h"
#include "tests/calc/answers/Answering.h"

static_assert(CYLMASS_EXTENDED_IS_X87, "the answers must come from a build with the x87 type");

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_x87_answers <file>\n");
        return 2;
    }
    SetNumericEnvironment();
    std::vector<Answer> answers;
    std::map<Operation, int> counts;
    for (const Question& q : DrawQuestions()) {
        answers.push_back({q, ReplyTo<NativeExtended>(q)});
        ++counts[q.operation];
    }
    try {
        WriteAnswerFile(argv[1], answers);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%zu answers:", answers.size());
    for (const auto& [operation, count] : counts) std::printf(" %d %s;", count, OperationName(operation));
    std::printf("\n");
    return 0;
}
