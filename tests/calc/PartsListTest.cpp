// The parts list: whole lists in, whole lists out. Weights and totals are
// the values derived with exact rationals (tests/reference/extended.py, its
// "list" lines); each list is also fed in pieces of 1 and 3 bytes, so that
// records, quotes and line ends are cut at every place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "calc/DecimalSeparator.h"
#include "calc/PartsList.h"
#include "tests/ErrorTextRows.h"
#include "tests/ListText.h"
#include "tests/RowName.h"

namespace {

using namespace std::string_literals;

// Keeps what WeighList writes as one string, whatever the number of Write calls, so the tests do
// not depend on how the output is divided.
struct TCollected : public IListOutput {
    void Write(std::string_view text) override { list += text; }
    // The error text is copied, because a string_view need not stay valid after the call.
    void BadRow(std::size_t row, std::string_view error) override { bad.emplace_back(row, std::string(error)); }

    std::string list;
    std::vector<std::pair<std::size_t, std::string>> bad;
};

// Reads of one byte split each CRLF, each two-byte separator and the byte order mark. The last
// size is larger than any list in the table, so there only the caller's buffer limits a read.
constexpr std::size_t kPieces[] = {1, 3, 1 << 20};

// One list with what must come out of it: the text, the exact total, the count of rows read and
// the reports of the bad ones.
struct ListRow {
    std::string name;
    char32_t decimalSeparator;
    std::string in;
    std::string out;
    long double total;
    // Rows of parts only: the header, blank rows and the total line are not counted, but bad rows
    // are.
    std::size_t rows;
    // The row number of each bad row, counting the header as 1, with the text of its error, in the
    // order of the list.
    std::vector<std::pair<std::size_t, std::string>> bad;
};

class PartsListTest : public testing::TestWithParam<ListRow> {};

TEST_P(PartsListTest, WritesEachRowWithItsWeightAndTheTotal)
{
    const ListRow& row = GetParam();
    for (std::size_t piece : kPieces) {
        SCOPED_TRACE("read " + std::to_string(piece) + " bytes at a time");
        // Input and output are made anew for each piece size, since the input keeps its read
        // position and the output appends.
        TListText input(row.in, piece);
        TCollected output;
        const TListTotal total = WeighList(input, output, row.decimalSeparator);
        EXPECT_EQ(output.list, row.out);
        // The sum is compared bit for bit, which the total line, with its one decimal, could not
        // show.
        EXPECT_EQ(total.weight, row.total) << std::hexfloat << total.weight;
        // Needed for the row whose total is -0, as -0 and 0 compare equal.
        EXPECT_EQ(std::signbit(total.weight), std::signbit(row.total));
        EXPECT_EQ(total.rows, row.rows);
        // Ties the count in the result to the reports: each row left out must have been reported
        // once.
        EXPECT_EQ(total.leftOut, row.bad.size());
        EXPECT_FALSE(total.overflow);
        EXPECT_EQ(output.bad, row.bad);
    }
}

// The first shaft, 100 by 80 by 1000 mm at 7850 kg/m^3, has a section of 3.14159 * (10000 - 6400)
// / 4 = 2827.431 mm^2 and so weighs 22.195 kg, shown as 22.2. An inside larger than the outside is
// no error: it gives -22.2 kg and lowers the total. Nor is a wall beyond the radius: in row C, 100
// - 2 * 60 gives an inside of -20, whose square is taken off, leaving 59.2 kg. In the overflow
// row, 1e2470 is itself in range, but its square is not.
INSTANTIATE_TEST_SUITE_P(
    Table, PartsListTest,
    testing::Values(
        ListRow{"inside_all_columns", U'.',
                "density,outside,inside,length,quantity\n"
                "7850,100,80,1000,1\n"
                "7850,168.3,154.1,6000,12\n"
                "7850,10,0,100,1\n"
                "7850,80,100,1000,1\n"
                "7850,0.1,0.05,0.3,$3\n",
                "density,outside,inside,length,quantity,weight,error\n"
                "7850,100,80,1000,1,22.2 kg,\n"
                "7850,168.3,154.1,6000,12,2032.2 kg,\n"
                "7850,10,0,100,1, 0.1 kg,\n"
                "7850,80,100,1000,1,-22.2 kg,\n"
                "7850,0.1,0.05,0.3,$3, 0.0 kg,\n"
                "Total,,,,,2032.3 kg,\n",
                0xFE09A9109D0B8905p-53L, 5, {}},
        // columns in any order and case, others carried along unchanged with
        // their quotes; CRLF line ends kept; the last row without one
        ListRow{"wall_other_columns_crlf", U'.',
                "Part, Length ,WALL,note,Outside,Density,Qty,quantity\r\n"
                "\"Shaft, \"\"A\"\"\",1000,10,\"two\r\nlines\",100,7850,x,1\r\n"
                "B,1000,50,,100,7850,,1\r\n"
                "C,\"1000\",\"60\",,\"100\",\" 7850\",,\"1\"\r\n"
                "D,2500,3.91,,60.3,2700,,7",
                "Part, Length ,WALL,note,Outside,Density,Qty,quantity,weight,error\r\n"
                "\"Shaft, \"\"A\"\"\",1000,10,\"two\r\nlines\",100,7850,x,1,22.2 kg,\r\n"
                "B,1000,50,,100,7850,,1,61.7 kg,\r\n"
                "C,\"1000\",\"60\",,\"100\",\" 7850\",,\"1\",59.2 kg,\r\n"
                "D,2500,3.91,,60.3,2700,,7,32.7 kg,\r\n"
                "Total,,,,,,,,175.8 kg,\r\n",
                0xAFC3F136852FB654p-56L, 4, {}},
        // decimal comma: fields separated by ";"; density and quantity left
        // out (7850 and 1); a byte order mark kept; the sum in extended
        // arithmetic (22.2 + 0.06 - 22.2 is not the 0.06 row)
        ListRow{"comma_defaults_bom", U',',
                "\xEF\xBB\xBFoutside;inside;length\n"
                "100,0;80;1000,0\n"
                "10;0;1e2\n"
                "80;100,;1000\n",
                "\xEF\xBB\xBFoutside;inside;length;weight;error\n"
                "100,0;80;1000,0;22.2 kg;\n"
                "10;0;1e2; 0.1 kg;\n"
                "80;100,;1000;-22.2 kg;\n"
                "Total;;; 0.1 kg;\n",
                0xFC889814894EF400p-68L, 3, {}},
        // the Arabic decimal separator (U+066B): fields separated by ","
        ListRow{"arabic_separator", U'\u066B',
                "density,outside,inside,length,quantity\n"
                "7850,168\xD9\xAB" "3,154\xD9\xAB" "1,6000,12\n"
                "7850,\xD9\xAB" "1,0\xD9\xAB" "05,0\xD9\xAB" "3,3\n",
                "density,outside,inside,length,quantity,weight,error\n"
                "7850,168\xD9\xAB" "3,154\xD9\xAB" "1,6000,12,2032.2 kg,\n"
                "7850,\xD9\xAB" "1,0\xD9\xAB" "05,0\xD9\xAB" "3,3, 0.0 kg,\n"
                "Total,,,,,2032.2 kg,\n",
                0xFE07AFFF6CE27666p-53L, 2, {}},
        // blank rows (an empty line, empty fields) are copied and not counted
        ListRow{"blank_rows", U'.',
                "outside,inside,length\n\n100,80,1000\n,,\n\"\",,\"\"\n",
                "outside,inside,length,weight,error\n\n100,80,1000,22.2 kg,\n,,\n\"\",,\"\"\n"
                "Total,,,22.2 kg,\n",
                0xB1900AEE708B8355p-59L, 1, {}},
        ListRow{"header_only", U'.', "outside,inside,length", "outside,inside,length,weight,error\nTotal,,, 0.0 kg,\n",
                0.0L, 0, {}},
        // a row whose weight is -0 keeps the sign in the total
        ListRow{"negative_zero", U'.', "density,outside,inside,length\n-7850,100,100,1000\n",
                "density,outside,inside,length,weight,error\n-7850,100,100,1000,-0.0 kg,\nTotal,,,,-0.0 kg,\n",
                -0.0L, 1, {}},
        // every kind of bad row: each keeps its text and gets the error
        // box's text (quoted where it holds the separator or a quote); the
        // total is that of the two good rows; fields beyond the header's
        // follow the error; a quote left open is closed
        ListRow{"bad_rows", U'.',
                "density,outside,inside,length,quantity\n"
                "78x0,100,80,1000,1\n"
                "7850,100,80,1000,1\n"
                "7850,abc,80,1000,1\n"
                "7850,100,80,1000,\n"
                "7850,\"1,5\",80,1000,1\n"
                "\"7\"\"850\",100,80,1000,1\n"
                "7850 ,100,80,1000,1\n"
                "7850,1e2470,0,1,1\n"
                "7850,168.3,154.1,6000,12\n"
                "7850,100,80\n"
                "7850,100,80,1000,1,extra,\"more\"\n"
                "7850,100,80,1000,\"1\n",
                "density,outside,inside,length,quantity,weight,error\n"
                "78x0,100,80,1000,1,,'78x0' is not a valid integer value.\n"
                "7850,100,80,1000,1,22.2 kg,\n"
                "7850,abc,80,1000,1,,'abc' is not a valid floating point value.\n"
                "7850,100,80,1000,,,'' is not a valid integer value.\n"
                "7850,\"1,5\",80,1000,1,,\"'1,5' is not a valid floating point value.\"\n"
                "\"7\"\"850\",100,80,1000,1,,\"'7\"\"850' is not a valid integer value.\"\n"
                "7850 ,100,80,1000,1,,'7850 ' is not a valid integer value.\n"
                "7850,1e2470,0,1,1,,Floating point overflow.\n"
                "7850,168.3,154.1,6000,12,2032.2 kg,\n"
                "7850,100,80,,,,The row has 3 fields; the header has 5.\n"
                "7850,100,80,1000,1,,The row has 7 fields; the header has 5.,extra,\"more\"\n"
                "7850,100,80,1000,\"1\n\",,A quoted field is not closed before the end of the list.\n"
                "Total,,,,,2054.4 kg,10 of 12 rows have errors and are left out.\n",
                0x8066F8158826796Ap-52L, 12,
                {{2, "'78x0' is not a valid integer value."},
                 {4, "'abc' is not a valid floating point value."},
                 {5, "'' is not a valid integer value."},
                 {6, "'1,5' is not a valid floating point value."},
                 {7, "'7\"850' is not a valid integer value."},
                 {8, "'7850 ' is not a valid integer value."},
                 {9, "Floating point overflow."},
                 {11, "The row has 3 fields; the header has 5."},
                 {12, "The row has 7 fields; the header has 5."},
                 {13, "A quoted field is not closed before the end of the list."}}},
        // with the decimal comma, "." is no separator, as in the window;
        // row numbers count a row with a line break in a quoted field once
        ListRow{"comma_refuses_full_stop", U',',
                "note;outside;inside;length\n"
                "\"a\nb\";100;80;1000,0\n"
                "c;100;80;1000.0\n",
                "note;outside;inside;length;weight;error\n"
                "\"a\nb\";100;80;1000,0;22.2 kg;\n"
                "c;100;80;1000.0;;'1000.0' is not a valid floating point value.\n"
                "Total;;;;22.2 kg;1 of 2 rows has an error and is left out.\n",
                0xB1900AEE708B8355p-59L, 2, {{3, "'1000.0' is not a valid floating point value."}}}),
    [](const auto& info) { return info.param.name; });

// The table's lists are short, so this test makes a single row that no one read can deliver.
TEST(PartsListTest, RowLongerThanTheReadBufferIsReadWhole)
{
    // The note is 3 MiB and the input hands over at most 1 MiB at a time, so the row needs more
    // than three reads whatever buffer is offered.
    const std::string note(3 << 20, 'n');
    const std::string list = "outside,inside,length,note\n100,80,1000," + note + "\n";
    TListText input(list, 1 << 20);
    TCollected output;
    const TListTotal total = WeighList(input, output, U'.');
    EXPECT_EQ(output.list, "outside,inside,length,note,weight,error\n100,80,1000," + note +
                               ",22.2 kg,\nTotal,,,,22.2 kg,\n");
    // The same shaft as in the blank_rows list, hence the same total to the last bit: the long
    // note has no effect on the weight.
    EXPECT_EQ(total.weight, 0xB1900AEE708B8355p-59L);
}

// A list that must be refused because of its first row, with the full message of the EListError.
struct HeaderRow {
    std::string name;
    char32_t decimalSeparator;
    std::string in;
    std::string message;
};

class ListHeaderTest : public testing::TestWithParam<HeaderRow> {};

TEST_P(ListHeaderTest, RefusesTheListAndWritesNothing)
{
    const HeaderRow& row = GetParam();
    TListText input(row.in, 1 << 20);
    TCollected output;
    try {
        WeighList(input, output, row.decimalSeparator);
        FAIL() << "accepted";
    } catch (const EListError& e) {
        // The whole message is compared, so a change in its wording needs a change in the rows
        // below.
        EXPECT_EQ(std::string(e.what()), row.message);
    }
    // Reached only after the expected error, as FAIL has left the test otherwise. A refused list
    // must leave the output empty, with no header written and no bad row reported.
    EXPECT_EQ(output.list, "");
    EXPECT_TRUE(output.bad.empty());
}

// The explanation shared by the messages for an empty list and for missing columns. The messages
// for a column named twice, for inside together with wall and for an open quote go without it.
const std::string kNeeded =
    "A list names its columns in its first row: outside, inside or wall, length, "
    "and optionally density and quantity (7850 and 1 when left out).";

// An empty first line is taken as the header and refused, although blank rows further down are
// allowed. Names are compared without regard to case, so "Outside" repeats "outside". With the
// wrong separator the whole header is one field: "outside;inside;length" read with commas lacks
// all three columns, and the message then adds which decimal separator would suit the list.
INSTANTIATE_TEST_SUITE_P(
    Table, ListHeaderTest,
    testing::Values(
        HeaderRow{"empty", U'.', "", "The list is empty. " + kNeeded},
        HeaderRow{"no_length", U'.', "outside,inside,len\n1,2,3\n",
                  "The header row has no 'length' column. " + kNeeded},
        HeaderRow{"none_needed", U'.', "a,b\n",
                  "The header row has no 'outside', no 'inside' or 'wall' and no 'length' columns. " + kNeeded},
        HeaderRow{"blank_first_row", U'.', "\noutside,inside,length\n",
                  "The header row has no 'outside', no 'inside' or 'wall' and no 'length' columns. " + kNeeded},
        HeaderRow{"inside_and_wall", U'.', "outside,inside,wall,length\n",
                  "The header row names both 'inside' and 'wall'; a list gives one of them."},
        HeaderRow{"twice", U'.', "outside,inside,length,Outside\n",
                  "The header row names the column 'outside' twice."},
        HeaderRow{"semicolons_with_full_stop", U'.', "outside;inside;length\n",
                  "The header row has no 'outside', no 'inside' or 'wall' and no 'length' columns. " + kNeeded +
                      " Its fields are read as separated by ','; for a list separated by ';', give "
                      "--decimal-separator ','."},
        HeaderRow{"commas_with_decimal_comma", U',', "outside,inside,length\n",
                  "The header row has no 'outside', no 'inside' or 'wall' and no 'length' columns. " + kNeeded +
                      " Its fields are read as separated by ';'; for a list separated by ',', give "
                      "--decimal-separator '.'."},
        HeaderRow{"unclosed_quote", U'.', "outside,inside,\"length\n",
                  "The header row has a quoted field that is not closed before the end of the list."}),
    [](const auto& info) { return info.param.name; });

TEST(ListSeparatorTest, SemicolonGoesWithTheDecimalComma)
{
    EXPECT_EQ(ListSeparator(U','), ';');
    EXPECT_EQ(ListSeparator(U'.'), ',');
    EXPECT_EQ(ListSeparator(U'\u066B'), ',');
    // Even with ";" as the decimal separator the fields are separated by ",", so the two
    // characters differ.
    EXPECT_EQ(ListSeparator(U';'), ',');
}

// The text a locale gives as its decimal point, with the character to be used for it. Being in the
// unnamed namespace, it does not clash with the type of the same name in ParseTest.cpp.
struct SeparatorRow {
    std::string decimalPoint;
    char32_t separator;
};

class SeparatorFromLocaleTest : public testing::TestWithParam<SeparatorRow> {};

TEST_P(SeparatorFromLocaleTest, OneCharacterOrFullStop)
{
    EXPECT_EQ(SeparatorFromLocale(GetParam().decimalPoint), GetParam().separator);
}

// Characters of one to four UTF-8 bytes are accepted, but the text must be exactly one of them:
// U+066B followed by a comma falls back to the full stop. Decoding the bits alone would not do,
// since C0 AC would then come out as 0x2C, the comma.
INSTANTIATE_TEST_SUITE_P(
    Table, SeparatorFromLocaleTest,
    testing::Values(SeparatorRow{",", U','}, SeparatorRow{".", U'.'}, SeparatorRow{"\xD9\xAB", U'\u066B'},
                    SeparatorRow{"\xE2\x8E\x96", U'\u2396'}, SeparatorRow{"\xF0\x9F\x98\x80", U'\U0001F600'},
                    // two characters, none, or not UTF-8: the full stop
                    SeparatorRow{",.", U'.'}, SeparatorRow{"", U'.'}, SeparatorRow{"\xD9", U'.'},
                    SeparatorRow{"\xAB", U'.'}, SeparatorRow{"\xC0\xAC", U'.'} /* overlong "," */,
                    SeparatorRow{"\xED\xA0\x80", U'.'} /* a surrogate */,
                    SeparatorRow{"\xF4\x90\x80\x80", U'.'} /* above U+10FFFF */, SeparatorRow{"\xD9\xAB,", U'.'}),
    [](const auto& info) { return RowName(info.param.decimalPoint); });

class ErrorBoxTextTest : public testing::TestWithParam<TErrorTextRow> {};

TEST_P(ErrorBoxTextTest, FullStopAfterACharacterAboveIt)
{
    // Checks the parts list's form of the rule; the rows hold the empty message too, which must
    // stay empty.
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

// The code of "." is 0x2E, so "slash/" gets a full stop, "/" being 0x2F, while "'", ")" and "!"
// lie below it and get none. The row ending in the byte AB needs that byte compared as unsigned:
// as a negative char it would fall below ".".
INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxTextTest, testing::ValuesIn(kErrorTextRows),
                         [](const auto& info) { return RowName(info.param.message); });

}  // namespace
