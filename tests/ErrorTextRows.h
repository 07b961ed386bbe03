// The error box's text for an error's message: a "." added when the last
// character's code is above that of ".". The window layer keeps the rule for
// its box and the parts list for its error column; both are checked against
// these rows, named by their message.
#pragma once

struct TErrorTextRow {
    const char* message;
    const char* shown;
};

inline constexpr TErrorTextRow kErrorTextRows[] = {
    {"'x' is not a valid integer value", "'x' is not a valid integer value."},
    {"Floating point overflow", "Floating point overflow."},
    {"ends 7", "ends 7."},
    {"quote'", "quote'"},
    {"done.", "done."},
    {"(paren)", "(paren)"},
    {"bang!", "bang!"},
    {"slash/", "slash/."},
    {"", ""},
    {"\xD9\xAB", "\xD9\xAB."},  // the Persian decimal separator
};
