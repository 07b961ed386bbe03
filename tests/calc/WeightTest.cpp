// The weight formula in both modes against values evaluated step by step with
// exact rationals rounded to extended (tests/reference/extended.py), the
// order in which fields are read and the overflow rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calc/ShaftWeight.h"
#include "tests/RowName.h"

namespace {

using namespace std::string_literals;

// Runs text inputs through the whole weight calculation and compares the results exactly. One
// table pairs inputs with an extended-precision weight and its formatted text, and a second pairs
// bad inputs with the message of the error that must come first. Both tables name their rows
// through the same helper. Two plain tests then pin the circle constant and show that an overflow
// does not disturb the next calculation.
constexpr auto kIn = TSectionMode::smInsideDia;
constexpr auto kThk = TSectionMode::smThickness;

struct WeightRow {
    TSectionMode mode;
    TWeightInputs inputs;
    // Compared bit for bit, so the platform's long double must have a 64-bit significand; a
    // narrower one would round the 16-digit hexadecimal literals.
    long double weight;
    std::string text;
};

// Googletest needs unique row names, so the mode and all five fields go in. A separator other than
// the point adds its code number: a comma gives _sep44.
std::string Name(TSectionMode mode, const TWeightInputs& in)
{
    std::string name = std::string(mode == kIn ? "in_" : "thk_") + RowName(in.density) + "_" +
                       RowName(in.outsideDiameter) + "_" + RowName(in.innerValue) + "_" +
                       RowName(in.length) + "_" + RowName(in.quantity);
    if (in.decimalSeparator != U'.') name += "_sep" + std::to_string(unsigned(in.decimalSeparator));
    return name;
}

// Table rows register as Table/WeightTest and the plain tests below as WeightTest, so a filter on
// WeightTest.* leaves the table out.
class WeightTest : public testing::TestWithParam<WeightRow> {};

TEST_P(WeightTest, WeightAndText)
{
    const WeightRow& row = GetParam();
    const long double w = CalcShaftWeight(row.mode, row.inputs);
    EXPECT_EQ(w, row.weight) << std::hexfloat << w;
    // Equality treats -0.0 and 0.0 as the same, so the sign needs its own check for the rows that
    // expect "-0.0 kg".
    EXPECT_EQ(std::signbit(w), std::signbit(row.weight));
    EXPECT_EQ(FormatWeight(w), row.text);
}

// Thickness 10 on diameter 100 leaves 100 - 2 * 10 = 80 inside, hence the same weight as the
// inside diameter row with 80. Thickness 60 gives -20, whose square still counts, so 59.2 kg is
// less than the 61.7 kg of a solid bar. An inside diameter above the outside one yields a negative
// weight, not an error. The quantity "$3" is hexadecimal. Literals are split after \xAB because a
// following 0 or e would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, WeightTest,
    testing::Values(
        WeightRow{kIn, {"7850", "0", "0", "0", "1"}, 0.0L, " 0.0 kg"},
        WeightRow{kIn, {"7850", "100", "80", "1000", "1"}, 0xB1900AEE708B8355p-59L, "22.2 kg"},
        WeightRow{kThk, {"7850", "100", "10", "1000", "1"}, 0xB1900AEE708B8355p-59L, "22.2 kg"},
        WeightRow{kThk, {"7850", "100", "50", "1000", "1"}, 0xF69D64840E1719F7p-58L, "61.7 kg"},
        WeightRow{kThk, {"7850", "100", "60", "1000", "1"}, 0xECC00E9340BA0473p-58L, "59.2 kg"},
        WeightRow{kIn, {"7850", "80", "100", "1000", "1"}, -0xB1900AEE708B8355p-59L, "-22.2 kg"},
        WeightRow{kIn, {"7850", "10", "0", "100", "1"}, 0xFC889814894EF3AFp-68L, " 0.1 kg"},
        WeightRow{kIn, {"7850", "100", "10", "1000", "1"}, 0xF4260F07DABFD496p-58L, "61.0 kg"},
        WeightRow{kIn, {"7850", "168.3", "154.1", "6000", "12"}, 0xFE07AFFF568AC4C6p-53L,
                  "2032.2 kg"},
        WeightRow{kThk, {"2700", "60.3", "3.91", "2500", "7"}, 0x82EA4C4B8DA7F93Dp-58L, "32.7 kg"},
        WeightRow{kIn, {"7850", "0.1", "0.05", "0.3", "$3"}, 0xB2BD8D0221F9D343p-88L, " 0.0 kg"},
        WeightRow{kIn, {"-7850", "100", "100", "1000", "1"}, -0.0L, "-0.0 kg"},
        WeightRow{kIn, {"7850", "100", "80", "-.", "1"}, -0.0L, "-0.0 kg"},
        WeightRow{kIn, {"7850", "1e-3000", "0", "1", "1"}, 0.0L, " 0.0 kg"},
        // every real field is read with the separator the inputs carry
        WeightRow{kIn, {"7850", "100,0", "80,0", "1000,0", "1", U','}, 0xB1900AEE708B8355p-59L,
                  "22.2 kg"},
        WeightRow{kThk, {"7850", "1\xD9\xAB" "0e2", "10\xD9\xAB", "\xD9\xAB" "1e4", "1", U'\u066B'},
                  0xB1900AEE708B8355p-59L, "22.2 kg"}),
    [](const auto& info) { return Name(info.param.mode, info.param.inputs); });

struct ErrorRow {
    TSectionMode mode;
    TWeightInputs inputs;
    std::string message;
};

class WeightErrorTest : public testing::TestWithParam<ErrorRow> {};

TEST_P(WeightErrorTest, ReportsTheFirstFailure)
{
    const ErrorRow& row = GetParam();
    try {
        CalcShaftWeight(row.mode, row.inputs);
        // Without this, inputs that calculate normally would pass unnoticed.
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), row.message);
    }
}

// Where several fields are bad, the message shows the reading order: density, outside diameter,
// inner value, length, quantity. The largest extended value is about 1.19e4932. Squaring 1e2470
// passes it at once, while 6e2465 squared is 3.6e4931 and fits, so a later step has to overflow.
// Doubling a thickness of 1e4932 also passes it; in the last row the doubled 6e4931 fits, but
// subtracting it from -1.1e4932 does not. The s suffix keeps text after a NUL, which a plain C
// string would drop.
INSTANTIATE_TEST_SUITE_P(
    Table, WeightErrorTest,
    testing::Values(
        ErrorRow{kIn, {"7850.5", "100", "80", "1000", "1"}, "'7850.5' is not a valid integer value"},
        ErrorRow{kIn, {"78x0", "100", "80", "1000", "1"}, "'78x0' is not a valid integer value"},
        ErrorRow{kIn, {"7850", "100", "80", "1000", ""}, "'' is not a valid integer value"},
        ErrorRow{kIn, {"7850 ", "100", "80", "1000", "1"}, "'7850 ' is not a valid integer value"},
        ErrorRow{kIn, {"x", "abc", "80", "1000", "1"}, "'x' is not a valid integer value"},
        ErrorRow{kIn, {"7850", "abc", "y", "z", "w"}, "'abc' is not a valid floating point value"},
        ErrorRow{kThk, {"7850", "100", " 1 0", "z", "w"}, "' 1 0' is not a valid floating point value"},
        ErrorRow{kIn, {"7850", "100", "80", "1,5", "w"}, "'1,5' is not a valid floating point value"},
        ErrorRow{kIn, {"7850", "100", "80", "1000.0", "1", U','},
                 "'1000.0' is not a valid floating point value"},
        // a NUL in a field is quoted as U+2400 (E2 90 80), the rest of the text follows
        ErrorRow{kIn, {"78\0" "50"s, "100", "80", "1000", "1"},
                 "'78\xE2\x90\x80" "50' is not a valid integer value"},
        ErrorRow{kThk, {"7850", "100", "10\0"s, "1000", "1"},
                 "'10\xE2\x90\x80' is not a valid floating point value"},
        ErrorRow{kIn, {"7850", "100", "80", "1000", "\0" "1 "s},
                 "'\xE2\x90\x80" "1 ' is not a valid integer value"},
        // fields are all read before the formula: a bad length wins over a huge diameter
        ErrorRow{kIn, {"7850", "1e2470", "0", "x", "1"}, "'x' is not a valid floating point value"},
        ErrorRow{kIn, {"7850", "1e2470", "0", "1", "1"}, "Floating point overflow"},
        ErrorRow{kIn, {"7850", "6e2465", "0", "1", "1"}, "Floating point overflow"},
        ErrorRow{kIn, {"7850", "1e2000", "0", "1e2000", "1"}, "Floating point overflow"},
        // in thickness mode the inside diameter is formed before the length is read
        ErrorRow{kThk, {"7850", "0", "1e4932", "x", "1"}, "Floating point overflow"},
        ErrorRow{kThk, {"7850", "-1.1e4932", "3e4931", "x", "1"}, "Floating point overflow"}),
    [](const auto& info) { return Name(info.param.mode, info.param.inputs); });

TEST(WeightTest, CircleConstantIsThreePointOneFourOneFiveNine)
{
    // nearest extended value to 3.14159 (exact rationals)
    EXPECT_EQ(kCircleConstant, 0xC90FCF80DC33721Dp-62L);
}

// The table checks overflow by message only; here the exception type is checked too.
// Floating-point status flags stay raised until cleared, so a calculation relying on them would
// fail the second line if it left one set.
TEST(WeightTest, NextCalcAfterOverflowIsNormal)
{
    EXPECT_THROW(CalcShaftWeight(kIn, {"7850", "1e2470", "0", "1", "1"}), EOverflow);
    EXPECT_EQ(FormatWeight(CalcShaftWeight(kIn, {"7850", "100", "80", "1000", "1"})), "22.2 kg");
}

}  // namespace
