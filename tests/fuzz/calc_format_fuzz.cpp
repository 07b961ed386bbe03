// Five texts (split at line breaks) and a mode: Calc either fails with a
// conversion or overflow error, or its text ends in " kg" and, below 2^120,
// reads back within half a tenth of the weight (plus the 18-digit rounding).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "calc/ShaftWeight.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const TSectionMode mode = data[0] & 1 ? TSectionMode::smThickness : TSectionMode::smInsideDia;
    std::vector<std::string> fields(5);
    std::size_t f = 0;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            if (++f == fields.size()) break;
            continue;
        }
        fields[f] += static_cast<char>(data[i]);
    }
    long double w = 0;
    try {
        w = CalcShaftWeight(mode, {fields[0], fields[1], fields[2], fields[3], fields[4]});
    } catch (const EConvertError&) {
        return 0;
    } catch (const EOverflow&) {
        return 0;
    }
    const std::string text = FormatWeight(w);
    if (text.size() < 7 || text.compare(text.size() - 3, 3, " kg") != 0) std::abort();
    if (std::fabs(w) < 0x1p120L) {
        const long double shown = std::strtold(text.c_str(), nullptr);
        if (std::signbit(shown) != std::signbit(w)) std::abort();
        if (std::fabs(shown - w) > 0.05L + std::fabs(w) * 1e-16L) std::abort();
    }
    return 0;
}
