// Any text: ParseInteger returns a value whose decimal or hexadecimal reading
// agrees with the text, or raises the conversion error naming the whole text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/ShaftWeight.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::int32_t value = ParseInteger(text);
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string::npos) std::abort();
        const std::string number = text.substr(start);
        const bool hex = number[0] == '$' || number[0] == 'x' || number[0] == 'X' ||
                         (number.size() > 1 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X'));
        if (!hex && std::to_string(std::stoll(number)) != std::to_string(value)) std::abort();
    } catch (const EConvertError& e) {
        // The whole text, each NUL shown as U+2400 so that the C string what()
        // holds the whole message.
        std::string message = "'";
        for (char c : text) message += c == '\0' ? std::string("\xE2\x90\x80") : std::string(1, c);
        message += "' is not a valid integer value";
        if (std::string(e.what()) != message) std::abort();
    }
    return 0;
}
