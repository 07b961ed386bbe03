// Weight to text: fixed point with one decimal, at least four characters, " kg".
//
// A decimal scale k brings the quotient q = |W| / 10^k into [1, 16) (k = 0
// below 16): while the power-of-two exponent e of q is 4 or more, q is
// divided by the extended value nearest to 10^p, p = floor(e * 19728 / 65536),
// and like every intermediate result the quotient is rounded to extended.
// The extended q is then rounded exactly to 17 decimal places (ties to even),
// giving the digit string N = q * 10^17, below 2^64. Below 2^120 the shown
// digit is rounded half-up from N * 10^(k-17); from 2^120 on, the exponent
// form is written from N and k.
#include "ShaftWeight.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr int kDecimals = 17;

// 10^0 .. 10^38, all that 128 bits hold.
constexpr auto kPow10 = [] {
    std::array<u128, 39> table{};
    u128 p = 1;
    for (auto& entry : table) {
        entry = p;
        p *= 10;
    }
    return table;
}();

constexpr u128 Pow10(int n) { return kPow10[static_cast<std::size_t>(n)]; }

constexpr int BitLength(u128 v)
{
    const auto high = static_cast<std::uint64_t>(v >> 64);
    const auto low = static_cast<std::uint64_t>(v);
    if (high != 0) return 128 - __builtin_clzll(high);
    return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// round(num / 2^shift), ties to even.
constexpr u128 ShiftRoundEven(u128 num, int shift)
{
    if (shift == 0) return num;
    if (shift >= 128) return 0;
    const u128 q = num >> shift;
    const u128 rest = num & ((u128(1) << shift) - 1);
    const u128 half = u128(1) << (shift - 1);
    return (rest > half || (rest == half && (q & 1))) ? q + 1 : q;
}

// 10^p = 5^p * 2^p. Up to 10^55, 5^p fits in 128 bits; up to 10^27 it fits
// in the 64-bit significand and the power is exact.
constexpr int kTablePow10 = 55;

// m * 2^shift with m <= 2^64, as an extended value (exact doublings, so the
// table below is built at compile time).
constexpr long double Scaled(u128 m, int shift)
{
    if (BitLength(m) > 64) {  // the rounding carried into a 65th bit: m = 2^64
        m >>= 1;
        ++shift;
    }
    long double v = static_cast<long double>(static_cast<std::uint64_t>(m));
    for (int i = 0; i < shift; ++i) v *= 2.0L;
    return v;
}

// The extended values nearest to 10^0 .. 10^55.
constexpr auto kPow10Extended = [] {
    std::array<long double, kTablePow10 + 1> table{};
    u128 five = 1;
    for (int p = 0; p <= kTablePow10; ++p) {
        const int shift = std::max(0, BitLength(five) - 64);
        table[static_cast<std::size_t>(p)] = Scaled(ShiftRoundEven(five, shift), shift + p);
        if (p < kTablePow10) five *= 5;
    }
    return table;
}();

// Unsigned big integer, base 2^32, least significant limb first.
class BigUint {
public:
    explicit BigUint(std::uint32_t v) : limbs_{v} {}

    void MultiplySmall(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (auto& limb : limbs_) {
            const std::uint64_t v = std::uint64_t(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    int BitLength() const
    {
        return static_cast<int>(limbs_.size()) * 32 - __builtin_clz(limbs_.back());
    }

    // round(*this / 2^shift), ties to even; shift > 0 leaves at most 64 bits.
    u128 ShiftRoundEven(int shift) const
    {
        u128 q = 0;
        for (int bit = BitLength() - 1; bit >= shift; --bit) q = (q << 1) | u128(Bit(bit));
        bool sticky = false;
        for (int bit = 0; bit < shift - 1 && !sticky; ++bit) sticky = Bit(bit);
        return Bit(shift - 1) && (sticky || (q & 1)) ? q + 1 : q;
    }

private:
    bool Bit(int bit) const { return (limbs_[static_cast<std::size_t>(bit / 32)] >> (bit % 32)) & 1; }

    std::vector<std::uint32_t> limbs_;  // nonzero top limb
};

// The extended value nearest to 10^p, p >= 0 (p <= 4931 stays in range).
long double Pow10Extended(int p)
{
    if (p <= kTablePow10) return kPow10Extended[static_cast<std::size_t>(p)];
    constexpr std::uint32_t kFivePow13 = 1220703125;  // the largest power of 5 in 32 bits
    BigUint five(1);
    int left = p;
    for (; left >= 13; left -= 13) five.MultiplySmall(kFivePow13);
    for (; left > 0; --left) five.MultiplySmall(5);
    const int shift = five.BitLength() - 64;
    const long double m = Scaled(five.ShiftRoundEven(shift), 0);
    return std::ldexp(m, shift + p);
}

static_assert(std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::endian::native == std::endian::little,
              "the digit extraction reads the x87 extended layout");

// A finite extended value as m * 2^(e - 63): the 64-bit significand with its
// explicit integer bit, and the exponent (that of 2^e <= |v| < 2^(e+1) when
// v is normal; subnormals give e = -16382).
struct TBits {
    std::uint64_t m;
    int e;
};

TBits Bits(long double v)
{
    std::array<unsigned char, sizeof(long double)> bytes{};
    std::memcpy(bytes.data(), &v, sizeof v);
    std::uint64_t m = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&m, bytes.data(), sizeof m);
    std::memcpy(&signAndExponent, bytes.data() + sizeof m, sizeof signAndExponent);
    const int biased = signAndExponent & 0x7FFF;
    return {m, std::max(biased, 1) - 16383};
}

struct TDigits {
    std::uint64_t digits;  // q rounded to 17 decimal places, times 10^17
    int k;                 // |W| ~ q * 10^k
};

TDigits ScaledDigits(long double magnitude)
{
    int k = 0;
    long double q = magnitude;
    TBits bits = Bits(q);
    while (bits.e >= 4) {
        const int p = (bits.e * 19728) >> 16;
        k += p;
        q /= Pow10Extended(p);  // rounded to nearest extended, ties to even
        bits = Bits(q);
    }
    // q < 16, so the digit string stays below 2^64.
    return {static_cast<std::uint64_t>(ShiftRoundEven(u128(bits.m) * Pow10(kDecimals), 63 - bits.e)), k};
}

// Writes v in decimal so that it ends just before last; returns its start.
char* WriteDecimal(char* last, u128 v)
{
    for (; v > UINT64_MAX; v /= 10) *--last = static_cast<char>('0' + static_cast<int>(v % 10));
    auto rest = static_cast<std::uint64_t>(v);
    do {
        *--last = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    return last;
}

// |W| * 10 from the digit string, the last shown digit rounded half-up.
u128 Tenfold(TDigits scaled)
{
    // digits * 10^(k-17) is the rounded |W|; keep one decimal.
    if (scaled.k >= kDecimals - 1) return u128(scaled.digits) * Pow10(scaled.k - (kDecimals - 1));
    const auto unit = static_cast<std::uint64_t>(Pow10(kDecimals - 1 - scaled.k));
    return (scaled.digits + unit / 2) / unit;
}

std::string FixedForm(bool negative, TDigits scaled)
{
    std::array<char, 48> buffer{};  // 2^120 has 37 integer digits
    char* const last = buffer.data() + buffer.size();
    const u128 tenfold = Tenfold(scaled);
    char* first = WriteDecimal(last, tenfold / 10);
    if (negative) *--first = '-';
    while (last - first < 2) *--first = ' ';  // with ".d", at least four characters
    std::string text(first, last);
    text += '.';
    text += static_cast<char>('0' + static_cast<int>(tenfold % 10));
    return text;
}

std::string ExponentForm(bool negative, TDigits scaled)
{
    int k = scaled.k;
    const std::uint64_t digits = scaled.digits;
    int lead = 0;
    if (digits >= Pow10(kDecimals + 1)) {
        lead = static_cast<int>(digits / Pow10(kDecimals));  // first two digits as they stand
        ++k;
    } else {
        lead = static_cast<int>(digits / Pow10(kDecimals - 1));
        if ((digits / Pow10(kDecimals - 2)) % 10 >= 5) ++lead;
        if (lead == 100) {
            lead = 10;
            ++k;
        }
    }
    std::string exponent = std::to_string(k);
    exponent.insert(0, 4 - std::min<std::size_t>(4, exponent.size()), '0');
    std::string s(1, negative ? '-' : ' ');
    s += static_cast<char>('0' + lead / 10);
    s += '.';
    s += static_cast<char>('0' + lead % 10);
    s += "E+" + exponent;
    return s;
}

}  // namespace

std::string FormatWeight(long double weight)
{
    const bool negative = std::signbit(weight);
    const long double magnitude = std::fabs(weight);
    if (!std::isfinite(magnitude)) {
        std::string text = std::string(negative ? "-" : "") + (std::isnan(magnitude) ? "NAN" : "INF");
        if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
        return text + " kg";
    }
    const TDigits scaled = ScaledDigits(magnitude);
    std::string text = magnitude >= 0x1p120L ? ExponentForm(negative, scaled) : FixedForm(negative, scaled);
    text += " kg";
    return text;
}
