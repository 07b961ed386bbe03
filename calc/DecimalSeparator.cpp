// UTF-8 decoding of a text that should hold one character: the lead byte
// gives the length, the continuation bytes the rest; overlong forms,
// surrogates and values above U+10FFFF are not characters.
#include "DecimalSeparator.h"

std::optional<char32_t> SingleCharacter(std::string_view utf8)
{
    if (utf8.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t least = 0;  // the smallest value this length may carry
    if (lead < 0x80) {
        length = 1;
        cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (utf8.size() != length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return cp;
}

char32_t SeparatorFromLocale(std::string_view decimalPoint)
{
    return SingleCharacter(decimalPoint).value_or(U'.');
}
