#pragma once
// Computes the reply to a question: the single operations with the extended type X, the readings
// and the calculations with the calculation library as built (its own extended type).

#include <cstring>

#include "tests/calc/answers/Questions.h"

// The readings and the calculations; they change the decimal separator and put it back.
Reply ReplyWithTheCalculation(const Question& q);

template <class X>
Reply ReplyTo(const Question& q)
{
    Reply r;
    const X a = X::FromBits(q.a), b = X::FromBits(q.b);
    switch (q.operation) {
    case Operation::Add: r.value = (a + b).Bits(); break;
    case Operation::Subtract: r.value = (a - b).Bits(); break;
    case Operation::Multiply: r.value = (a * b).Bits(); break;
    case Operation::Compare:
        r.flags = static_cast<uint8_t>((a == b ? kEqual : 0) | (a < b ? kLess : 0) | (b < a ? kGreater : 0) |
                                       (a.IsZero() ? kFirstIsZero : 0) | (a.IsNegative() ? kFirstIsNegative : 0));
        break;
    case Operation::Fields:
        r.value = a.Bits();
        r.second = (-a).Bits();
        break;
    case Operation::ToDouble: {
        double d = 1.5;
        r.flags = a.ToDouble(d) ? 1 : 0;
        std::memcpy(&r.word, &d, sizeof d);
        break;
    }
    case Operation::FromDouble: {
        double d;
        std::memcpy(&d, &q.word, sizeof d);
        r.value = X::FromDouble(d).Bits();
        break;
    }
    case Operation::FromInt: r.value = X::FromInt(static_cast<int64_t>(q.word)).Bits(); break;
    case Operation::Sqrt: r.value = Sqrt(a).Bits(); break;
    case Operation::RoundToInteger: r.word = static_cast<uint64_t>(RoundToInteger(a)); break;
    case Operation::Reading:
    case Operation::Calculation: return ReplyWithTheCalculation(q);
    }
    return r;
}
