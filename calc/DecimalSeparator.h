// The decimal separator the real fields are read with: the locale's
// decimal-point text (UTF-8) goes in, one character comes out. A setting of
// one character is taken as it is; an empty, longer or unreadable one gives
// the full stop.
#pragma once

#include <optional>
#include <string_view>

// The one character a UTF-8 text consists of, or nothing when the text is
// empty, longer than one character or not well-formed UTF-8.
std::optional<char32_t> SingleCharacter(std::string_view utf8);

// The separator for the locale's decimal-point text.
char32_t SeparatorFromLocale(std::string_view decimalPoint);
