/*
 * Checks how the calculator picks its decimal separator, first from a radix string alone, then
 * from the locale variables of the environment. The environment tests change variables with Use,
 * call ReadLocaleSettings, and then look at DecimalSeparator or a whole calculation. Both the
 * variables and the separator are process-wide, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "calc/CylinderMass.h"
#include "calc/texts/NumberTexts.h"

namespace {

TEST(DecimalSeparator, FromRadixText)
{
    // A single ASCII byte is taken as it is; empty, null, longer or non-ASCII text gives '.'.
    EXPECT_EQ(SeparatorFromRadix(","), ',');
    EXPECT_EQ(SeparatorFromRadix("."), '.');
    EXPECT_EQ(SeparatorFromRadix("'"), '\'');
    EXPECT_EQ(SeparatorFromRadix(""), '.');
    EXPECT_EQ(SeparatorFromRadix(nullptr), '.');
    EXPECT_EQ(SeparatorFromRadix(",,"), '.');
    EXPECT_EQ(SeparatorFromRadix("\xD9\xAB"), '.');  // ARABIC DECIMAL SEPARATOR in UTF-8
    EXPECT_EQ(SeparatorFromRadix("\xAB"), '.');
}

// Sets the environment's locale variables for one test and restores them afterwards.
class UserLocale : public testing::Test {
protected:
    // A null argument removes its variable, so nothing inherited from the shell can decide a case.
    void Use(const char* lcAll, const char* lcNumeric, const char* lang)
    {
        const auto set = [](const char* name, const char* value) {
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        };
        set("LC_ALL", lcAll);
        set("LC_NUMERIC", lcNumeric);
        set("LANG", lang);
    }
    void SetUp() override
    {
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const char* v = std::getenv(name);
            // The value is copied because later setenv calls may invalidate getenv's pointer;
            // nullopt keeps unset apart from set but empty.
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        SetDecimalSeparator('.');
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(UserLocale, SeparatorFollowsTheEnvironment)
{
    // LC_ALL outranks LC_NUMERIC, which outranks LANG; an unknown locale gives '.'.
    const struct {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        char separator;
    } cases[] = {
        {"ru_RU.UTF-8", nullptr, nullptr, ','},
        {"en_US.UTF-8", nullptr, nullptr, '.'},
        {nullptr, "ru_RU.UTF-8", "en_US.UTF-8", ','},
        {nullptr, "en_US.UTF-8", "ru_RU.UTF-8", '.'},
        {nullptr, nullptr, "de_DE.UTF-8", ','},
        {"en_US.UTF-8", "ru_RU.UTF-8", nullptr, '.'},
        {nullptr, nullptr, nullptr, '.'},
        {"C", nullptr, nullptr, '.'},
        {"xx_NOWHERE.UTF-8", nullptr, nullptr, '.'},
    };
    for (const auto& c : cases) {
        Use(c.lcAll, c.lcNumeric, c.lang);
        // The placeholder matches no expected value, so a separator left by the previous case
        // cannot pass.
        SetDecimalSeparator('?');
        ReadLocaleSettings();
        EXPECT_EQ(DecimalSeparator(), c.separator)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcNumeric ? c.lcNumeric : "-") << " " << (c.lang ? c.lang : "-");
    }
    // The process's own locale is left alone.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(UserLocale, NextCalculationUsesTheNewSeparator)
{
    Use("ru_RU.UTF-8", nullptr, nullptr);
    ReadLocaleSettings();
    // The three walls sum to 2π(3·0.0001 + 0.02·4.14626) ≈ 0.52292, times 7800 ≈ 4078.775; input
    // and result both use the comma.
    EXPECT_EQ(CalculateCylinderMass("3", "2", "7800", "0,01", "1"), "4078,77524316745");
    Use("en_US.UTF-8", nullptr, nullptr);
    ReadLocaleSettings();
    EXPECT_EQ(CalculateCylinderMass("3", "2", "7800", "0.01", "1"), "4078.77524316745");
}

}  // namespace
