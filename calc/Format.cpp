// Weight to text: fixed point with one decimal, at least four characters, " kg".
//
// |W| = m * 2^E exactly. A decimal scale k brings the quotient q = |W| / 10^k
// into [1, 16) (k = 0 below 10); q is rounded exactly to 17 decimal places
// (ties to even), giving the digit string N = q * 10^17. The shown digit is
// then rounded half-up from that string. Below 2^120 everything fits in
// 128-bit integers; above, a small big-integer does the same steps and the
// exponent form is written.
#include "ShaftWeight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

u128 Pow10(int n) { return kPow10[static_cast<std::size_t>(n)]; }

int BitLength(u128 v)
{
    const auto high = static_cast<std::uint64_t>(v >> 64);
    const auto low = static_cast<std::uint64_t>(v);
    if (high != 0) return 128 - __builtin_clzll(high);
    return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// round(num / 2^shift), ties to even.
u128 ShiftRoundEven(u128 num, int shift)
{
    if (shift == 0) return num;
    if (shift >= 128) return 0;
    const u128 q = num >> shift;
    const u128 rest = num & ((u128(1) << shift) - 1);
    const u128 half = u128(1) << (shift - 1);
    return (rest > half || (rest == half && (q & 1))) ? q + 1 : q;
}

// round(num / den), ties to even.
u128 DivRoundEven(u128 num, u128 den)
{
    const u128 q = num / den;
    const u128 rest = num % den;
    const u128 twice = rest * 2;  // rest < den < 2^127
    return (twice > den || (twice == den && (q & 1))) ? q + 1 : q;
}

std::string ToDecimal(u128 v)
{
    if (v <= UINT64_MAX) return std::to_string(static_cast<std::uint64_t>(v));
    std::string s;
    do {
        s += static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    std::reverse(s.begin(), s.end());
    return s;
}

// Unsigned big integer, base 2^32, least significant limb first.
class BigUint {
public:
    explicit BigUint(std::uint64_t v)
    {
        limbs_.push_back(static_cast<std::uint32_t>(v));
        limbs_.push_back(static_cast<std::uint32_t>(v >> 32));
        Trim();
    }

    BigUint& ShiftLeft(int bits)
    {
        const int whole = bits / 32;
        const int part = bits % 32;
        std::vector<std::uint32_t> out(limbs_.size() + whole + 1, 0);
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint64_t v = std::uint64_t(limbs_[i]) << part;
            out[i + whole] |= static_cast<std::uint32_t>(v);
            out[i + whole + 1] |= static_cast<std::uint32_t>(v >> 32);
        }
        limbs_ = std::move(out);
        Trim();
        return *this;
    }

    BigUint& MultiplySmall(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (auto& limb : limbs_) {
            const std::uint64_t v = std::uint64_t(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
        Trim();
        return *this;
    }

    BigUint& Subtract(const BigUint& other)  // requires *this >= other
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t v = std::int64_t(limbs_[i]) - borrow -
                             (i < other.limbs_.size() ? std::int64_t(other.limbs_[i]) : 0);
            borrow = v < 0 ? 1 : 0;
            if (v < 0) v += std::int64_t(1) << 32;
            limbs_[i] = static_cast<std::uint32_t>(v);
        }
        Trim();
        return *this;
    }

    int BitLength() const
    {
        if (limbs_.empty()) return 0;
        int top = 0;
        for (std::uint32_t v = limbs_.back(); v != 0; v >>= 1) ++top;
        return static_cast<int>(limbs_.size() - 1) * 32 + top;
    }

    friend int Compare(const BigUint& a, const BigUint& b)
    {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

private:
    void Trim()
    {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

BigUint BigPow10(int n)
{
    BigUint p(1);
    for (int i = 0; i < n; ++i) p.MultiplySmall(10);
    return p;
}

// floor(log2(num / den)) for num >= den > 0.
int FloorLog2Ratio(const BigUint& num, const BigUint& den)
{
    const int diff = num.BitLength() - den.BitLength();
    BigUint shifted = den;
    shifted.ShiftLeft(diff);
    return Compare(num, shifted) >= 0 ? diff : diff - 1;
}

// The first kDecimals-place digit string of |W| >= 2^120 and its scale k.
u128 BigDigits(std::uint64_t m, int e2, int& k)
{
    BigUint num(m);
    num.ShiftLeft(e2);
    k = 0;
    BigUint den(1);
    for (int e = num.BitLength() - 1; e >= 4; e = FloorLog2Ratio(num, den)) {
        k += (e * 19728) >> 16;
        den = BigPow10(k);
    }
    BigUint rest = num;
    for (int i = 0; i < kDecimals; ++i) rest.MultiplySmall(10);
    u128 quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
        BigUint step = den;
        step.ShiftLeft(bit);
        if (Compare(rest, step) >= 0) {
            rest.Subtract(step);
            quotient |= u128(1) << bit;
        }
    }
    rest.ShiftLeft(1);
    const int c = Compare(rest, den);
    return (c > 0 || (c == 0 && (quotient & 1))) ? quotient + 1 : quotient;
}

std::string ExponentForm(bool negative, std::uint64_t m, int e2)
{
    int k = 0;
    const u128 digits = BigDigits(m, e2, k);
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

// |W| * 10, rounded: first to the 17-decimal digit string, then half-up.
u128 TenfoldRounded(std::uint64_t m, int e2)
{
    const long double ten = 10.0L;
    const bool belowTen = std::ldexp(static_cast<long double>(m), e2) < ten;
    u128 digits = 0;
    int k = 0;
    if (belowTen) {
        digits = ShiftRoundEven(u128(m) * Pow10(kDecimals), -e2);
    } else {
        const u128 a = e2 >= 0 ? u128(m) << e2 : u128(m);
        const int scale = e2 >= 0 ? 0 : -e2;  // |W| = a / 2^scale
        for (int e = BitLength(a) - 1 - scale; e >= 4; e = BitLength(a / Pow10(k)) - 1 - scale) {
            k += (e * 19728) >> 16;
        }
        digits = k <= kDecimals ? ShiftRoundEven(a * Pow10(kDecimals - k), scale)
                                : DivRoundEven(a, Pow10(k - kDecimals) << scale);
    }
    // digits * 10^(k-17) is the rounded |W|; keep one decimal.
    if (k >= kDecimals - 1) return digits * Pow10(k - (kDecimals - 1));
    const u128 unit = Pow10(kDecimals - 1 - k);
    return (digits + unit / 2) / unit;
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
    std::uint64_t m = 0;
    int e2 = 0;
    if (magnitude != 0.0L) {
        int exponent = 0;
        const long double fraction = std::frexp(magnitude, &exponent);
        m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        e2 = exponent - 64;
    }

    std::string text;
    if (magnitude >= std::ldexp(1.0L, 120)) {
        text = ExponentForm(negative, m, e2);
    } else {
        const u128 tenfold = m == 0 ? 0 : TenfoldRounded(m, e2);
        text = std::string(negative ? "-" : "") + ToDecimal(tenfold / 10) + "." +
               static_cast<char>('0' + static_cast<int>(tenfold % 10));
        if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
    }
    return text + " kg";
}
