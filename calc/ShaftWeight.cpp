// The weight formula: reads the five fields in their fixed order and
// evaluates the cross-section area and the weight step by step in extended
// precision, stopping with EOverflow at the first step that leaves the range.
#include "ShaftWeight.h"

#include <cmath>

namespace {

long double Checked(long double value)
{
    if (std::isinf(value)) throw EOverflow();
    return value;
}

long double CircleArea(long double diameter)
{
    const long double squared = Checked(diameter * diameter);
    return Checked(squared * kCircleConstant) / 4.0L;
}

}  // namespace

long double CalcShaftWeight(TSectionMode mode, const TWeightInputs& inputs)
{
    const long double density = ParseInteger(inputs.density);
    const long double outside = ParseReal(inputs.outsideDiameter, inputs.decimalSeparator);
    long double inside = ParseReal(inputs.innerValue, inputs.decimalSeparator);
    if (mode == TSectionMode::smThickness) {
        const long double twice = Checked(inside * 2.0L);
        inside = Checked(outside - twice);
    }
    const long double length = ParseReal(inputs.length, inputs.decimalSeparator);
    const long double quantity = ParseInteger(inputs.quantity);

    const long double area = Checked(CircleArea(outside) - CircleArea(inside));
    long double weight = Checked(area * density);
    weight = Checked(weight * length);
    weight = Checked(weight * quantity);
    return weight / 1000.0L / 1000.0L / 1000.0L;
}
