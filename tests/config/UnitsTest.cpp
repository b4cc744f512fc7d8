// Number formatting, unit factors and the arithmetic that raises.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "platform/CheckedArithmetic.h"
#include "config/Units.h"

namespace {

// Narrows each UTF-16 unit to a char, which is enough for the ASCII these strings hold.
std::string Ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(FormatNumber, DecimalsOneToFourElseNone) {
    // Decimals outside 1–4 print none, as 7 and −1 show. 1.25 is an exact tie and gives 1.2, while
    // 1.35 is stored a little above its value and gives 1.4; 1e6 prints in full, without an
    // exponent.
    const std::tuple<double, int32_t, const char*> cases[] = {
        {0.4, 0, "0"},          {-10, 3, "-10.000"},   {12.34, 7, "12"},     {12.34, -1, "12"},
        {2.5, 3, "2.500"},      {1.25, 1, "1.2"},      {1.35, 1, "1.4"},     {99999.99995, 4, "99999.9999"},
        {1000.0 + 0.001, 0, "1000"}, {998.2f + 0.001, 0, "998"}, {1e6, 2, "1000000.00"},
    };
    for (const auto& [value, decimals, expected] : cases)
        EXPECT_EQ(Ascii(config::FormatNumber(value, decimals)), expected) << value << " with " << decimals;
}

TEST(Units, NominalRangeOf100000PaInEveryPressureUnit) {
    const char* expected[] = {"100000", "100.000", "0.100", "1000.0", "1.000", "14.500"};
    for (const config::PressureUnit& unit : config::PressureUnits) {
        // 100000 Pa is multiplied by the unit's factor and shown at the unit's decimals; expected
        // is indexed by unit.index, not by the order of PressureUnits.
        const std::u16string shown = config::FormatNumber(100000.0 * unit.factor, unit.decimals) + u" " + unit.text;
        EXPECT_EQ(Ascii(shown), std::string(expected[unit.index]) + " " + Ascii(unit.text));
    }
    // 0.000145 gives 14.500 psi, whereas 1 / 6894.757 would give about 14.504.
    EXPECT_EQ(config::PressureUnits[5].factor, 0.000145f);  // not 1 / 6894.757
}

TEST(Units, LiquidColumnAtOneThousandKilogramsPerCubicMetre) {
    const std::tuple<int, double, const char*> cases[] = {
        {0, 9810, "1000"}, {1, 9810, "1.000"}, {2, 9810, "39.4"}, {0, 100000, "10194"},
    };
    for (const auto& [row, pascals, expected] : cases) {
        const config::LengthUnit& unit = config::LengthUnits[row];
        // The factor is numerator / density / 9.81; for row 0 at density 1000, 9810 Pa gives 1000,
        // and 100000 Pa gives 10193.7, shown as 10194.
        const float factor = config::LengthFactor(unit.numerator, 1000);
        EXPECT_EQ(Ascii(config::FormatNumber(pascals * factor, unit.decimals)), expected) << Ascii(unit.text);
    }
    EXPECT_EQ(config::LengthFactor(1000, 800), static_cast<float>(1000.0 / 800 / 9.81));
    EXPECT_NEAR(config::LengthFactor(1000, 800), 0.127421f, 1e-6);
    // A negative density gives a negative factor without raising; only zero raises, as the next
    // test shows.
    EXPECT_LT(config::LengthFactor(1000, -1000), 0.0f);
}

TEST(CheckedArithmetic, DivisionByZeroOverflowAndInvalidOperationsRaise) {
    auto errorOf = [](auto work) {
        try {
            work();
        } catch (const platform::ArithmeticError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // A density of 0 raises division by zero inside LengthFactor.
    EXPECT_EQ(errorOf([] { config::LengthFactor(1000, 0); }), "Floating point division by zero");
    EXPECT_EQ(errorOf([] { platform::CheckedDivide(0, 0); }), "Invalid floating point operation");
    // DBL_MAX / 0.5 exceeds the double range and raises overflow.
    EXPECT_EQ(errorOf([] { platform::CheckedDivide(DBL_MAX, 0.5); }), "Floating point overflow");
    // ±1e39 exceed the float range and raise, while 1e-50 underflows without an error, and FLT_MAX
    // and NaN pass through unchanged.
    EXPECT_EQ(errorOf([] { platform::CheckedToFloat(1e39); }), "Floating point overflow");
    EXPECT_EQ(errorOf([] { platform::CheckedToFloat(-1e39); }), "Floating point overflow");
    EXPECT_EQ(errorOf([] { platform::CheckedToFloat(1e-50); }), "no error");  // underflow is silent
    EXPECT_EQ(platform::CheckedToFloat(FLT_MAX), FLT_MAX);
    EXPECT_TRUE(std::isnan(platform::CheckedToFloat(std::nan(""))));
    EXPECT_DOUBLE_EQ(platform::CheckedDivide(1, 4), 0.25);
}

}  // namespace
