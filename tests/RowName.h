// Test rows are named by their input text: RowName("$FF ") == "dollarFF_".
#pragma once

#include <string>
#include <string_view>

inline std::string RowName(std::string_view text)
{
    // gtest does not accept an empty parameter name, so the empty text gets a word.
    if (text.empty()) return "empty";
    std::string name;
    // Bytes are taken unsigned: 0xD9 becomes "x217", where a signed char would put a minus sign,
    // not allowed in a test name.
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            name += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case ' ': name += "_"; break;
        case '.': name += "dot"; break;
        case ',': name += "comma"; break;
        case '-': name += "minus"; break;
        case '+': name += "plus"; break;
        case '$': name += "dollar"; break;
        default: name += "x" + std::to_string(c); break;
        }
    }
    return name;
}
