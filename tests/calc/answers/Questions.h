#pragma once
// The operations whose results the x87 answers file keeps: single operations of the extended type,
// readings of number texts and whole calculations, each with its operands, and the result the x87
// build gave. Any build computes the same questions with its own extended type and must get the
// same bits.

#include <cstdint>
#include <string>
#include <vector>

#include "calc/extended/ExtendedBits.h"

enum class Operation : uint8_t {
    Add = 1,
    Subtract,
    Multiply,
    Compare,
    Fields,  // the fields as stored come back, and a sign change
    ToDouble,
    FromDouble,
    FromInt,
    Sqrt,
    RoundToInteger,  // the integer store at rounding to nearest
    Reading,      // the real reading of a text
    Calculation,  // CalculateCylinderMass on five texts
};
inline constexpr Operation kLastOperation = Operation::Calculation;

const char* OperationName(Operation operation);

// What goes in.
struct Question {
    Operation operation = Operation::Add;
    ExtendedBits a, b;        // the operands of the single operations (b only of the binary ones)
    uint64_t word = 0;        // FromDouble: the double's bits; FromInt: the integer, two's complement
    char separator = '.';     // Reading, Calculation: the decimal separator
    std::vector<std::string> texts;  // Reading: the text; Calculation: N, H, density, t, R
};

// What comes out.
struct Reply {
    ExtendedBits value;   // the result; Fields: the fields of the value made from a
    ExtendedBits second;  // Fields: the fields of its sign change
    uint64_t word = 0;    // ToDouble: the double's bits (1.5, untouched, where it does not fit);
                          // RoundToInteger: the integer, two's complement
    uint8_t flags = 0;    // Compare: kEqual...; ToDouble: 1 when it fits; Reading and Calculation: an Outcome
    std::string text;     // Calculation: the result text or the error's message
};

// Compare's flags.
inline constexpr uint8_t kEqual = 1, kLess = 2, kGreater = 4, kFirstIsZero = 8, kFirstIsNegative = 16;
// How a reading or a calculation ended.
enum Outcome : uint8_t { kValue = 0, kConvertError = 1, kOverflow = 2 };

struct Answer {
    Question question;
    Reply reply;
};

bool SameBits(const ExtendedBits& x, const ExtendedBits& y);
bool operator==(const Question& x, const Question& y);
bool operator==(const Reply& x, const Reply& y);
std::string Describe(const Question& q);
std::string Describe(const Reply& r);

// The questions, each set drawn with its own fixed seed from the sources the differential test and
// the reading's tests draw from, so that a set does not change when another one does.
std::vector<Question> DrawQuestions();
