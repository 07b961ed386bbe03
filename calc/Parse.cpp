// Text to number: the two conversions of the input fields.
//
// ParseInteger reads a signed 32-bit decimal or a 32-bit hexadecimal pattern;
// ParseReal reads sign, digits, the caller's decimal separator, digits and
// exponent, then hands the significant digits and the decimal exponent to a
// correctly rounding conversion (a short exact path first, glibc's strtold
// otherwise). Any text that does not fit raises EConvertError carrying the
// whole text, a NUL in it shown as the visible symbol U+2400 so that what()
// holds the whole message.
#include "ShaftWeight.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// The field's text for a message: unchanged but for each NUL, which would end
// the C string what() and is shown as the symbol for NUL (U+2400) instead.
// Copied in runs between NULs into room made once: a field may hold megabytes.
std::string Quoted(const std::string& text, std::string_view after)
{
    std::string quoted;
    quoted.reserve(text.size() + after.size() + 8);
    quoted += '\'';
    std::string_view rest = text;
    for (auto nul = rest.find('\0'); nul != std::string_view::npos; nul = rest.find('\0')) {
        quoted.append(rest.substr(0, nul)).append("\xE2\x90\x80");
        rest.remove_prefix(nul + 1);
    }
    quoted.append(rest).append("'").append(after);
    return quoted;
}

[[noreturn]] void BadInteger(const std::string& text)
{
    throw EConvertError(Quoted(text, " is not a valid integer value"));
}

[[noreturn]] void BadReal(const std::string& text)
{
    throw EConvertError(Quoted(text, " is not a valid floating point value"));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// UTF-8 encoding of one code point (the separator as it stands in the text).
std::string Utf8(char32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// Powers of ten that the extended type holds exactly (5^27 < 2^64).
constexpr long double kExactPow10[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// digits (no leading zeros) x 10^exp10, correctly rounded to nearest even.
// Returns false on overflow.
bool DecimalToExtended(std::string_view digits, long long exp10, long double& out)
{
    if (digits.empty()) {
        out = 0.0L;
        return true;
    }
    // Exact operands and one correctly rounded operation give the correctly
    // rounded result.
    if (digits.size() <= 19 && exp10 >= -27 && exp10 <= 27) {
        unsigned long long m = 0;
        for (char c : digits) m = m * 10 + static_cast<unsigned>(c - '0');
        const long double v = static_cast<long double>(m);
        out = exp10 >= 0 ? v * kExactPow10[exp10] : v / kExactPow10[-exp10];
        return true;
    }
    // Far outside the range: decide without building a huge string.
    const long long magnitude = exp10 + static_cast<long long>(digits.size());
    if (magnitude > 4940) return false;
    if (magnitude < -4960) {
        out = 0.0L;
        return true;
    }
    std::string text(digits);
    text += 'e';
    text += std::to_string(exp10);
    errno = 0;
    char* end = nullptr;
    const long double v = std::strtold(text.c_str(), &end);
    if (std::isinf(v)) return false;
    out = v;
    return true;
}

}  // namespace

std::int32_t ParseInteger(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i == n) BadInteger(text);

    std::size_t hexStart = std::string::npos;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        hexStart = i + 1;
    } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hexStart = i + 2;
    }
    if (hexStart != std::string::npos) {
        std::uint32_t value = 0;
        int significant = 0;
        std::size_t j = hexStart;
        for (; j < n; ++j) {
            const int h = HexValue(text[j]);
            if (h < 0) BadInteger(text);
            if (significant > 0 || h != 0) ++significant;
            if (significant > 8) BadInteger(text);
            value = (value << 4) | static_cast<std::uint32_t>(h);
        }
        if (j == hexStart) BadInteger(text);
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n) BadInteger(text);
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long value = 0;
    for (; i < n; ++i) {
        if (!IsDigit(text[i])) BadInteger(text);
        value = value * 10 + (text[i] - '0');
        if (value > limit) BadInteger(text);
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

long double ParseReal(const std::string& text, char32_t decimalSeparator)
{
    const std::string separator = Utf8(decimalSeparator);
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    std::string digits;  // significant digits, leading zeros dropped
    long long exp10 = 0;
    bool mantissa = false;
    for (; i < n && IsDigit(text[i]); ++i) {
        mantissa = true;
        if (!digits.empty() || text[i] != '0') digits += text[i];
    }
    if (text.compare(i, separator.size(), separator) == 0) {
        mantissa = true;
        i += separator.size();
        for (; i < n && IsDigit(text[i]); ++i) {
            if (!digits.empty() || text[i] != '0') digits += text[i];
            --exp10;
        }
    }
    if (!mantissa) BadReal(text);

    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            ++i;
        }
        long long e = 0;
        while (i < n && IsDigit(text[i]) && e < 500) {
            e = e * 10 + (text[i] - '0');
            ++i;
        }
        exp10 += expNegative ? -e : e;
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) BadReal(text);

    // Trailing zeros of the digit string only shift the exponent.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exp10;
    }
    long double value = 0.0L;
    if (!DecimalToExtended(digits, exp10, value)) BadReal(text);
    return negative ? -value : value;
}
