// Any text, under '.' or the Persian separator: ParseReal returns a finite
// value or raises the conversion error naming the whole text. With '.', an
// accepted plain number also reads the same through the C library.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/ShaftWeight.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const char32_t separator = data[0] & 1 ? U'\u066B' : U'.';
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const long double value = ParseReal(text, separator);
        if (!std::isfinite(value)) std::abort();
        const bool plain = separator == U'.' &&
                           text.find_first_not_of("0123456789.") == std::string::npos &&
                           text.find_first_of("0123456789") != std::string::npos && text.size() < 200;
        if (plain && std::strtold(text.c_str(), nullptr) != value) std::abort();
    } catch (const EConvertError& e) {
        // The whole text, each NUL shown as U+2400 so that the C string what()
        // holds the whole message.
        std::string message = "'";
        for (char c : text) message += c == '\0' ? std::string("\xE2\x90\x80") : std::string(1, c);
        message += "' is not a valid floating point value";
        if (std::string(e.what()) != message) std::abort();
    }
    return 0;
}
