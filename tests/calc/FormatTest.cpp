// The result text: two-stage rounding, width, sign and exponent form. Inputs
// are extended values; texts come from the rounding rule worked with exact
// rationals, each quotient of the scaling rounded to extended
// (tests/reference/extended.py), or from hand working.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calc/ShaftWeight.h"

namespace {

struct FormatRow {
    // Serves as the test's name, since the weights and texts hold dots, blanks and signs that a
    // test name cannot have.
    const char* name;
    // The hexadecimal rows spell out the 64-bit significand, so the input is exact to the last
    // bit; a double would drop the low 11 bits on which the rounding rows depend.
    long double weight;
    const char* text;
};

class FormatWeightTest : public testing::TestWithParam<FormatRow> {};

// The text is compared whole, with its leading blank: the number takes at least four places, as in
// " 2.7" and "12.3".
TEST_P(FormatWeightTest, Text) { EXPECT_EQ(FormatWeight(GetParam().weight), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Table, FormatWeightTest,
    testing::Values(
        FormatRow{"zero", 0.0L, " 0.0 kg"}, FormatRow{"negative_zero", -0.0L, "-0.0 kg"},
        FormatRow{"minus_0_01", -0.01L, "-0.0 kg"}, FormatRow{"minus_0_05", -0.05L, "-0.1 kg"},
        FormatRow{"half_0_25", 0.25L, " 0.3 kg"}, FormatRow{"half_7_25", 7.25L, " 7.3 kg"},
        FormatRow{"below_half_0_35", 0xB333333333333333p-65L, " 0.4 kg"},
        FormatRow{"double_rounding_0_0499999999999999994", 0xCCCCCCCCCCCCCC1Cp-68L, " 0.1 kg"},
        FormatRow{"below_0_05", 0.0499L, " 0.0 kg"},
        FormatRow{"v12_34", 0xC570A3D70A3D70A4p-60L, "12.3 kg"},
        FormatRow{"v1234_56", 0x9A51EB851EB851ECp-53L, "1234.6 kg"},
        FormatRow{"v9_95", 0x9F33333333333333p-60L, "10.0 kg"},
        FormatRow{"v99_95", 0xC7E6666666666666p-57L, "100.0 kg"},
        FormatRow{"v2_675", 0xAB33333333333333p-62L, " 2.7 kg"},
        FormatRow{"v123456789_25", 123456789.25L, "123456789.3 kg"},
        FormatRow{"v12345_65", 12345.65L, "12345.7 kg"},
        FormatRow{"minus_1234_56", -0x9A51EB851EB851ECp-53L, "-1234.6 kg"},
        // The quotient of each division is rounded to extended before the
        // 17-place rounding: 22.349999999999999995 / 10 gives 2.2349999999999999949.
        FormatRow{"bits_4003B2CCCCCCCCCCCCB0", 0xB2CCCCCCCCCCCCB0p-59L, "22.3 kg"},
        FormatRow{"bits_C003B2CCCCCCCCCCCCB0", -0xB2CCCCCCCCCCCCB0p-59L, "-22.3 kg"},
        // two divisions, the first by the rounded 10^31 and 10^34
        FormatRow{"v1_6012760760589697949e32", 0xFCA30691799FD266p+43L,
                  "160127607605896980000000000000000.0 kg"},
        FormatRow{"v1_6089891440533810550e35", 0xF7E76E7F8765DF80p+53L,
                  "160898914405338105000000000000000000.0 kg"},
        FormatRow{"smallest_subnormal", std::numeric_limits<long double>::denorm_min(), " 0.0 kg"},
        FormatRow{"ten_pow_36", 0xC097CE7BC90715B3p+56L,
                  "1000000000000000000000000000000000000.0 kg"},
        FormatRow{"just_below_two_pow_120", std::nextafter(0x1p120L, 0.0L),
                  "1329227995784915873000000000000000000.0 kg"},
        FormatRow{"two_pow_120", 0x1p120L, " 1.3E+0036 kg"},
        FormatRow{"minus_two_pow_120", -0x1p120L, "-1.3E+0036 kg"},
        FormatRow{"v1_234e40", 0x910E56349B58A608p+70L, " 1.2E+0040 kg"},
        FormatRow{"v1_249999999999999995e40", 0x92EFD1B8D0CF3794p+70L, " 1.3E+0040 kg"},
        FormatRow{"bits_4298C47C4FECE89C82C2", 0xC47C4FECE89C82C2p+602L, " 2.3E+0200 kg"},
        FormatRow{"bits_73E8EE90F52C24814F9C", 0xEE90F52C24814F9Cp+13226L, " 4.5E+4000 kg"},
        FormatRow{"wide_quotient_minus_1_25e50", -0xAB0E93B6EFEE0054p+103L, "-1.2E+0050 kg"},
        FormatRow{"carry_9_96e100", 0xB6257F1A25D88006p+272L, " 1.0E+0101 kg"},
        FormatRow{"carry_9_999e200", 0xD106F86E69D785C6p+604L, " 1.0E+0201 kg"},
        FormatRow{"largest", std::numeric_limits<long double>::max(), " 1.1E+4932 kg"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
