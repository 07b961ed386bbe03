// Shaft weight: the five field texts go in, the result text comes out.
//
//   TWeightInputs --ParseInteger/ParseReal--> extended values
//                 --CalcShaftWeight (fixed order of operations)--> W [kg]
//                 --FormatWeight--> "22.2 kg"
//
// All arithmetic is 80-bit extended. Errors are exceptions whose what() is the
// message the user reads (the error box adds the final full stop).
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the weight arithmetic needs the 80-bit extended type (64-bit significand)");

enum class TSectionMode { smInsideDia, smThickness };

struct TWeightInputs {
    std::string density;          // kg/m^3, integer
    std::string outsideDiameter;  // mm
    std::string innerValue;       // mm: inside diameter or wall thickness, by mode
    std::string length;           // mm
    std::string quantity;         // pieces, integer
    char32_t decimalSeparator = U'.';  // the one character the real fields take as decimal point
};

// A text that is not a number of the expected form.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An intermediate result beyond the extended range.
class EOverflow : public std::runtime_error {
public:
    EOverflow() : std::runtime_error("Floating point overflow") {}
};

long double CalcShaftWeight(TSectionMode mode, const TWeightInputs& inputs);
std::string FormatWeight(long double weight);
std::int32_t ParseInteger(const std::string& text);
long double ParseReal(const std::string& text, char32_t decimalSeparator);

// The circle constant of the formula: the extended value nearest to 3.14159.
inline constexpr long double kCircleConstant = 3.14159L;
