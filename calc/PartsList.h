// A parts list weighed in one go: CSV rows of shafts in, the same rows with
// their weights out, and a total line.
//
//   input bytes --CSV records (RFC 4180)--> header: which column is which
//               --each row's fields--> TWeightInputs --CalcShaftWeight--> W
//               --the row's own text + FormatWeight(W) + error--> output bytes
//   sum of the good rows' W (extended) --FormatWeight--> total line
//
// The list is comma-separated, or semicolon-separated where the decimal
// separator is the comma. Its first row names the columns: outside, inside or
// wall, length, and optionally density and quantity (7850 and 1 when left
// out); other columns are carried along. Each row comes out as it came in,
// with two fields added, weight and error; a bad row keeps its text, gets an
// empty weight and the error box's text, and is left out of the total. Rows
// whose every field is empty are copied unchanged and not counted. Row
// numbers count the header as row 1, as a spreadsheet numbers the rows.
//
// The last line is the total: "Total" in the first column, the sum in the
// weight column, and in the error column how many rows the sum leaves out.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// Where the list comes from.
class IListInput {
public:
    // Fills buffer with up to size bytes; returns how many, 0 at the end.
    // Throws EListError when the input cannot be read.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;

protected:
    ~IListInput() = default;
};

// Where the weighed list and the bad rows' reports go.
class IListOutput {
public:
    virtual void Write(std::string_view text) = 0;
    // A row left out of the total, by its row number, with its error text.
    virtual void BadRow(std::size_t row, std::string_view error) = 0;

protected:
    ~IListOutput() = default;
};

// A list that cannot be weighed at all: no header row, or one without the
// columns the weight needs. Nothing has been written when it is raised.
class EListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TListTotal {
    std::size_t rows = 0;      // rows of parts read
    std::size_t leftOut = 0;   // of them, rows with an error
    long double weight = 0.0L; // sum of the other rows' weights
    bool overflow = false;     // the sum left the extended range; weight is not shown
};

// The field separator that goes with a decimal separator.
char ListSeparator(char32_t decimalSeparator);

// The text the error box shows for an error's message: a "." is added when
// the last character's code is above that of ".".
std::string ErrorBoxText(std::string_view message);

// Reads the whole list, writes it with its weights and the total line.
TListTotal WeighList(IListInput& input, IListOutput& output, char32_t decimalSeparator);
