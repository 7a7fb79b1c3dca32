/*
 * Answers readings and calculations by running the calculation library under the question's
 * decimal separator and turning its conversion and overflow exceptions into reply flags.
 */
#include "tests/calc/answers/Answering.h"

#include "base/Errors.h"
#include "calc/CylinderMass.h"
#include "calc/texts/NumberTexts.h"

Reply ReplyWithTheCalculation(const Question& q)
{
    Reply r;
    const char saved = DecimalSeparator();
    SetDecimalSeparator(q.separator);
    try {
        if (q.operation == Operation::Reading) {
            r.value = ReadReal(q.texts.at(0)).Bits();
        } else {
            r.text = CalculateCylinderMass(q.texts.at(0), q.texts.at(1), q.texts.at(2), q.texts.at(3), q.texts.at(4));
        }
    } catch (const EConvertError& e) {
        // A reading's message is its text in a fixed frame; a calculation's says which text failed.
        r.flags = kConvertError;
        if (q.operation == Operation::Calculation) r.text = e.Message();
    } catch (const EOverflow& e) {
        r.flags = kOverflow;
        r.text = e.Message();
    }
    // Reached after success and after both handled exceptions, so the next caller finds its own
    // separator again.
    SetDecimalSeparator(saved);
    return r;
}
