// The two field conversions against hand-checked values; real values are the
// nearest extended values computed with exact rationals
// (tests/reference/extended.py).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "calc/ShaftWeight.h"
#include "tests/RowName.h"

namespace {

using namespace std::string_literals;

// One text for ParseInteger with the value it must give, or no value when it must be refused.
struct IntegerRow {
    std::string text;
    std::optional<std::int32_t> value;  // nullopt: rejected
};

class ParseIntegerTest : public testing::TestWithParam<IntegerRow> {};

TEST_P(ParseIntegerTest, ReadsOrRejects)
{
    const IntegerRow& row = GetParam();
    if (row.value) {
        EXPECT_EQ(ParseInteger(row.text), *row.value);
        return;
    }
    // Caught by hand instead of with EXPECT_THROW because the message is checked too. FAIL ends
    // the test when the text is accepted.
    try {
        ParseInteger(row.text);
        FAIL() << "accepted '" << row.text << "'";
    } catch (const EConvertError& e) {
        // The message quotes the text as given, so the blank in "7850 " stays visible. It has no
        // final full stop, which the error box adds.
        EXPECT_EQ(std::string(e.what()), "'" + row.text + "' is not a valid integer value");
    }
}

// Leading blanks are skipped but trailing ones refused. "$", "x" and "0x" introduce hexadecimal,
// which may fill all 32 bits and is then read as signed: $FFFFFFFF gives -1, while decimal
// 2147483648 is out of range. Leading zeros do not count towards the limit, so $000000000001 is 1
// and $100000000 is refused. A sign goes with decimal digits only, hence "-$A" and "+0x1" are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseIntegerTest,
    testing::Values(
        IntegerRow{"7850", 7850}, IntegerRow{"0", 0}, IntegerRow{"  7850", 7850},
        IntegerRow{"+12", 12}, IntegerRow{"-7850", -7850}, IntegerRow{"007", 7},
        IntegerRow{"2147483647", 2147483647}, IntegerRow{"-2147483648", INT32_MIN},
        IntegerRow{"$A", 10}, IntegerRow{"$a", 10}, IntegerRow{"xff", 255}, IntegerRow{"XfF", 255},
        IntegerRow{"0x10", 16}, IntegerRow{"0X7FFFFFFF", 2147483647},
        IntegerRow{"$FFFFFFFF", -1}, IntegerRow{"$80000000", INT32_MIN},
        IntegerRow{"$000000000001", 1}, IntegerRow{" $1F", 31},
        // rejected
        IntegerRow{"", {}}, IntegerRow{"   ", {}}, IntegerRow{"-", {}}, IntegerRow{"+", {}},
        IntegerRow{"7850 ", {}}, IntegerRow{"7850.5", {}}, IntegerRow{"78x0", {}},
        IntegerRow{"2147483648", {}}, IntegerRow{"-2147483649", {}},
        IntegerRow{"99999999999999999999", {}}, IntegerRow{"$", {}}, IntegerRow{"0x", {}},
        IntegerRow{"x", {}}, IntegerRow{"$100000000", {}}, IntegerRow{"-$A", {}},
        IntegerRow{"+0x1", {}}, IntegerRow{"$G", {}}, IntegerRow{"1,000", {}},
        IntegerRow{"\t7", {}}, IntegerRow{"\xD9\xA1", {}} /* Arabic-Indic one */,
        IntegerRow{"1e3", {}}, IntegerRow{"- 1", {}}),
    [](const auto& info) { return RowName(info.param.text); });

struct RealRow {
    std::string text;
    std::optional<long double> value;  // nullopt: rejected
};

// These rows are read with "." as the decimal separator.
class ParseRealTest : public testing::TestWithParam<RealRow> {};

TEST_P(ParseRealTest, ReadsOrRejects)
{
    const RealRow& row = GetParam();
    if (row.value) {
        const long double got = ParseReal(row.text, U'.');
        // Compared for exact equality, since the conversion must give the nearest extended value;
        // hexfloat shows differences in the last bits that a decimal print would hide.
        EXPECT_EQ(got, *row.value) << std::hexfloat << got << " vs " << *row.value;
        // -0 and 0 compare equal, so the sign of "-0" and "-." needs a check of its own.
        EXPECT_EQ(std::signbit(got), std::signbit(*row.value));
        return;
    }
    try {
        ParseReal(row.text, U'.');
        FAIL() << "accepted '" << row.text << "'";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + row.text + "' is not a valid floating point value");
    }
}

// Unlike the integers, reals may have trailing blanks, and missing digits are tolerated: "." is 0
// and "5e" is 5. 9007199254740993 is 2^53 + 1, which a double cannot hold. 18446744073709551617 is
// 2^64 + 1, halfway between two extended values, and goes to the even one, 2^64. Too large a value
// is refused as a conversion error, while one too small, such as 1e-4951, becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseRealTest,
    testing::Values(
        RealRow{"0", 0.0L}, RealRow{"100", 100.0L}, RealRow{" 2.5 ", 2.5L}, RealRow{"+2.5", 2.5L},
        RealRow{"5.", 5.0L}, RealRow{".5", 0.5L}, RealRow{".", 0.0L}, RealRow{"-.", -0.0L},
        RealRow{"-0", -0.0L}, RealRow{"5e", 5.0L}, RealRow{"5e+", 5.0L}, RealRow{"5E-1", 0.5L},
        RealRow{"1e0000000000000000003", 1000.0L},
        RealRow{"0.1", 0xCCCCCCCCCCCCCCCDp-67L},
        RealRow{"3.14159", 0xC90FCF80DC33721Dp-62L},
        RealRow{"0.0499999999999999994", 0xCCCCCCCCCCCCCC1Cp-68L},
        RealRow{"9007199254740993", 0x8000000000000400p-10L},
        RealRow{"18446744073709551617", 0x8000000000000000p+1L},
        RealRow{"123456789012345678901234567890", 0xC77487FB61B9F077p+33L},
        RealRow{"0.000000000000000000000000000001", 0xA2425FF75E14FC32p-163L},
        RealRow{"1e500", 0xF9B2FF649B8695D7p+1597L},
        RealRow{"1.18973149535723176502e+4932", 0xFFFFFFFFFFFFFFFFp+16320L},
        RealRow{"1.5e-4950", 0x8000000000000000p-16506L},  // underflow: nearest subnormal
        RealRow{"1e-4951", 0.0L}, RealRow{"1e-499", 1e-499L},
        // rejected
        RealRow{"", {}}, RealRow{"  ", {}}, RealRow{"-", {}}, RealRow{"+", {}}, RealRow{"e5", {}},
        RealRow{"abc", {}}, RealRow{"1,5", {}}, RealRow{"1.2.3", {}}, RealRow{"1 000", {}},
        RealRow{"1e5000", {}}, RealRow{"1e4933", {}}, RealRow{"1.19e4932", {}},
        RealRow{"0x10", {}}, RealRow{"inf", {}}, RealRow{"nan", {}}, RealRow{"1e5x", {}},
        RealRow{"--1", {}}, RealRow{"\t1", {}}, RealRow{"1\xD9\xAB" "5", {}}),
    [](const auto& info) { return RowName(info.param.text); });

// The messages carry the whole text: what() is a C string, so each NUL is
// shown as the symbol for NUL, U+2400 (UTF-8 E2 90 80); everything else,
// blanks and line breaks included, is kept as typed.
struct MessageRow {
    std::string text;
    std::string shown;  // the text as the messages quote it
};

class ConversionMessageTest : public testing::TestWithParam<MessageRow> {};

// Each text must be refused by both conversions, and both messages must quote it the same way.
TEST_P(ConversionMessageTest, QuoteTheWholeText)
{
    const MessageRow& row = GetParam();
    try {
        ParseInteger(row.text);
        FAIL() << "accepted as integer";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + row.shown + "' is not a valid integer value");
    }
    try {
        ParseReal(row.text, U'.');
        FAIL() << "accepted as real";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + row.shown + "' is not a valid floating point value");
    }
}

// The s suffix keeps the NULs, where a plain C string would end at the first one. The literals are
// split because the digit after "\0" or "\x80" would otherwise be read as part of the escape. The
// last row shows that a typed U+2400 is quoted unchanged, so it looks the same as a replaced NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionMessageTest,
    testing::Values(MessageRow{"12\0" "3"s, "12\xE2\x90\x80" "3"},
                    MessageRow{"\0"s, "\xE2\x90\x80"},
                    MessageRow{"7850\0\0"s, "7850\xE2\x90\x80\xE2\x90\x80"},
                    MessageRow{" 1\n\0\t\xD9\xAB "s, " 1\n\xE2\x90\x80\t\xD9\xAB "},
                    MessageRow{"\xE2\x90\x80" "1"s, "\xE2\x90\x80" "1"}),
    [](const auto& info) { return RowName(info.param.text); });

// The decimal separator is one character, the Persian one included; the
// full stop is accepted only while it is the separator.
struct SeparatorRow {
    char32_t separator;
    std::string text;
    std::optional<long double> value;
};

class DecimalSeparatorTest : public testing::TestWithParam<SeparatorRow> {};

TEST_P(DecimalSeparatorTest, OnlyTheSeparatorIsAccepted)
{
    const SeparatorRow& row = GetParam();
    if (row.value) {
        EXPECT_EQ(ParseReal(row.text, row.separator), *row.value);
    } else {
        // Only the type of the error is checked here; its wording is covered by the tests above.
        EXPECT_THROW(ParseReal(row.text, row.separator), EConvertError);
    }
}

// U+066B is the two bytes D9 AB in UTF-8, and both are needed: "2" followed by D9 alone is
// refused. The separator may also come first, so U+066B followed by "5e1" is 0.5 times 10, or 5.
INSTANTIATE_TEST_SUITE_P(
    Table, DecimalSeparatorTest,
    testing::Values(SeparatorRow{U',', " 2,5 ", 2.5L}, SeparatorRow{U',', " 2.5 ", {}},
                    SeparatorRow{U'\u066B', "2\xD9\xAB" "5", 2.5L},
                    SeparatorRow{U'\u066B', "\xD9\xAB" "5e1", 5.0L},
                    SeparatorRow{U'\u066B', "2.5", {}}, SeparatorRow{U'\u066B', "2\xD9", {}}),
    [](const auto& info) {
        // The separator is named by its code, for example sep1643 for U+066B, since the character
        // itself is not allowed in a test name.
        return "sep" + std::to_string(static_cast<unsigned>(info.param.separator)) + "_" +
               RowName(info.param.text);
    });

}  // namespace
