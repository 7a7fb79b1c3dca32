/*
 * Pins down which texts ReadInteger takes for a 32-bit signed value and which it refuses with
 * EConvertError. Decimal texts must fit the range, while hexadecimal ones give the 32-bit pattern,
 * so $FFFFFFFF is -1.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"
#include "calc/texts/NumberTexts.h"

namespace {

TEST(ReadInteger, AcceptedTexts)
{
    // The sign is applied after the hexadecimal pattern is read: -$FFFFFFFF is minus -1, so 1, and
    // negating $80000000 gives the same value back.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"7", 7}, {"  7", 7}, {"+7", 7}, {"-7", -7}, {"007", 7}, {"-0", 0}, {"0", 0},
        {"$1A", 26}, {"0x1a", 26}, {"X1A", 26}, {"x1a", 26}, {"0X1A", 26}, {"-$10", -16}, {"+$10", 16},
        {"$FFFFFFFF", -1}, {"$0FFFFFFFF", -1}, {"$000000000000000000001", 1}, {"$7FFFFFFF", 2147483647},
        {"$80000000", -2147483647 - 1}, {"-$80000000", -2147483647 - 1}, {"-$FFFFFFFF", 1},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"+2147483647", 2147483647},
        {"00000000000000000000002147483647", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadInteger(c.text), c.value) << "'" << c.text << "'";
}

TEST(ReadInteger, RejectedTextsNameThemselves)
{
    // Leading spaces pass but trailing ones do not, and the message quotes the text untrimmed.
    const char* cases[] = {
        "7 ", "- 7", "+-7", "--7", "2147483648", "-2147483649", "4294967296", "99999999999999999999",
        "$100000000", "$", "0x", "x", "-$", "1.5", "1e3", "1,5", "", "  ", "+", "-", "\t7", "7\t", "0x-1",
        "$-1", "1A", "$G", "0b1", " $ 1", "0$1", "\xD0\x9F",
    };
    for (const char* text : cases) {
        try {
            ReadInteger(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(ReadInteger, LongTextsAreRejectedWithoutWrapping)
{
    EXPECT_EQ(ReadInteger(std::string(32760, '0') + "42"), 42);
    EXPECT_EQ(ReadInteger(std::string(32760, ' ') + "42"), 42);
    // 10^32766 is a multiple of 2^64, so an accumulator that wrapped would end at 0 and look in
    // range.
    EXPECT_THROW(ReadInteger("1" + std::string(32766, '0')), EConvertError);
    // 2^64 + 1 would wrap to 1 in 64 bits.
    EXPECT_THROW(ReadInteger("18446744073709551617"), EConvertError);
    EXPECT_THROW(ReadInteger("$10000000000000001"), EConvertError);
}

}  // namespace
