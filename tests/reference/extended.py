#!/usr/bin/env python3
"""Reference values for the calculator tests, derived with exact rationals.

Independent of the C++ code: every value here is computed from Fractions and
rounded to the 80-bit extended format (64-bit significand, nearest-even) by
hand, step by step, then printed as a C hex-float literal for the test tables.

  python3 tests/reference/extended.py
"""
from fractions import Fraction as F
import math

MIN_EXP = -16445          # quantum of the smallest subnormal: 2^-16445
MAX = (2**64 - 1) * F(2) ** (16383 - 63)


def round_ext(x):
    """Nearest extended value of the rational x (ties to even); None = overflow."""
    if x == 0:
        return F(0)
    sign = -1 if x < 0 else 1
    a = abs(x)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if F(2) ** e > a:
        e -= 1
    q = max(e - 63, MIN_EXP)             # quantum exponent
    scaled = a / F(2) ** q
    n = math.floor(scaled)
    rest = scaled - n
    if rest > F(1, 2) or (rest == F(1, 2) and n % 2 == 1):
        n += 1
    r = n * F(2) ** q
    if r > MAX:
        return None
    return sign * r


def from_bits(pattern):
    """The extended value of an 80-bit pattern: sign and exponent (4 hex
    digits), then the 64-bit significand with its explicit integer bit."""
    bits = int(pattern, 16)
    sign = -1 if bits >> 79 else 1
    biased = (bits >> 64) & 0x7FFF
    m = bits & (2 ** 64 - 1)
    return sign * m * F(2) ** (max(biased, 1) - 16383 - 63)


def hexlit(x):
    if x == 0:
        return "0.0L"
    sign = "-" if x < 0 else ""
    a = abs(x)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if F(2) ** e > a:
        e -= 1
    m = a / F(2) ** (e - 63)
    assert m.denominator == 1
    return f"{sign}0x{m.numerator:016X}p{e - 63:+d}L"


PI = round_ext(F("3.14159"))


def mul(a, b): return round_ext(a * b)
def div(a, b): return round_ext(a / b)
def sub(a, b): return round_ext(a - b)


def area(d):
    return div(mul(mul(d, d), PI), F(4))


def weight(mode, rho, D, inner, L, Q):
    D, inner, L = (round_ext(F(v)) for v in (D, inner, L))
    d = inner if mode == "in" else sub(D, mul(inner, F(2)))
    A = sub(area(D), area(d))
    w = mul(mul(mul(A, F(rho)), L), F(Q))
    return div(div(div(w, F(1000)), F(1000)), F(1000))


def floor_log2(q):
    """The e with 2^e <= q < 2^(e+1), for a rational q > 0."""
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if F(2) ** e > q:
        e -= 1
    return e


def pow10_ext(p):
    """The divisor of the scaling loop: the extended value nearest to 10^p."""
    return round_ext(F(10) ** p)


def scale(a):
    """Step 2's decimal scale k and quotient q of |w| = a > 0.

    While the quotient's power-of-two exponent e is 4 or more, it is divided
    by the extended value nearest to 10^p, p = floor(e * 19728 / 65536), and
    the quotient is rounded to extended (nearest, ties to even), like every
    intermediate result of the program."""
    k, q = 0, a
    while a != 0:
        e = floor_log2(q)
        if e < 4:
            break
        p = (e * 19728) >> 16
        k += p
        q = div(q, pow10_ext(p))
    return k, q


def digits17(q):
    """The extended quotient rounded to 17 decimal places (ties to even), as an integer."""
    scaled = q * F(10) ** 17
    n = math.floor(scaled)
    rest = scaled - n
    if rest > F(1, 2) or (rest == F(1, 2) and n % 2 == 1):
        n += 1
    return n


def format_weight(w):
    """The result text, by the two-stage rounding rule, for |w| < 2^120."""
    neg = w < 0
    k, q = scale(abs(F(w)))
    digits = F(digits17(q)) * F(10) ** (k - 17)   # the 17-decimal digit string
    hundredths = math.floor(digits * 100)
    tenths = hundredths // 10 + (1 if hundredths % 10 >= 5 else 0)
    text = ("-" if neg else "") + f"{tenths // 10}.{tenths % 10}"
    return text.rjust(4) + " kg"


if __name__ == "__main__":
    print("pi", hexlit(PI))
    for s in ["0.1", "2.5", "3.14159", "1e-4951", "1.18973149535723176502e+4932",
              "123456789012345678901234567890", "0.0499999999999999994",
              "1e500", "1.5e-4950", "9007199254740993", "18446744073709551617",
              "0.000000000000000000000000000001"]:
        r = round_ext(F(s))
        print("real", s, hexlit(r) if r is not None else "overflow")
    cases = [("in", 7850, "100", "80", "1000", 1), ("th", 7850, "100", "10", "1000", 1),
             ("th", 7850, "100", "50", "1000", 1), ("th", 7850, "100", "60", "1000", 1),
             ("in", 7850, "80", "100", "1000", 1), ("in", 7850, "10", "0", "100", 1),
             ("in", 7850, "100", "10", "1000", 1), ("in", 7850, "168.3", "154.1", "6000", 12),
             ("th", 2700, "60.3", "3.91", "2500", 7), ("in", 7850, "0.1", "0.05", "0.3", 3)]
    for c in cases:
        w = weight(*c)
        print("weight", c, hexlit(w), float(w), format_weight(w))
    for s in ["0.25", "0.35", "0.05", "0.0499999999999999994", "7.25", "12.34", "1234.56",
              "9.95", "99.95", "0.15", "1e36", "123456789.25", "2.675",
              # two divisions, the first by a rounded power of ten
              "1.6012760760589697949e32", "1.6089891440533810550e35"]:
        w = round_ext(F(s))
        print("format", s, hexlit(w), repr(format_weight(w)))
    # the quotient 2.2349999999999999949 of 22.349999999999999995 / 10 ends in ...999
    for bits in ["4003B2CCCCCCCCCCCCB0", "C003B2CCCCCCCCCCCCB0"]:
        w = from_bits(bits)
        print("format bits", bits, hexlit(w), repr(format_weight(w)))


def add(a, b): return round_ext(a + b)


def list_total(rows):
    """A parts list's total: the rows' weights added in order, each sum
    rounded to extended."""
    total = F(0)
    for row in rows:
        total = add(total, weight(*row))
    return total


if __name__ == "__main__":
    lists = {
        "inside": [("in", 7850, "100", "80", "1000", 1), ("in", 7850, "168.3", "154.1", "6000", 12),
                   ("in", 7850, "10", "0", "100", 1), ("in", 7850, "80", "100", "1000", 1),
                   ("in", 7850, "0.1", "0.05", "0.3", 3)],
        "wall": [("th", 7850, "100", "10", "1000", 1), ("th", 7850, "100", "50", "1000", 1),
                 ("th", 7850, "100", "60", "1000", 1), ("th", 2700, "60.3", "3.91", "2500", 7)],
        # density and quantity left out: 7850 and 1
        "defaults": [("in", 7850, "100", "80", "1000", 1), ("in", 7850, "10", "0", "100", 1),
                     ("in", 7850, "80", "100", "1000", 1)],
        "two rows of the inside list": [("in", 7850, "168.3", "154.1", "6000", 12),
                                        ("in", 7850, "0.1", "0.05", "0.3", 3)],
        # the inside list's first two rows: what is left of it with bad rows among them
        "inside, two rows": [("in", 7850, "100", "80", "1000", 1), ("in", 7850, "168.3", "154.1", "6000", 12)],
    }
    for name, rows in lists.items():
        for row in rows:
            print("list", name, "row", row, format_weight(weight(*row)))
        t = list_total(rows)
        print("list", name, "total", hexlit(t), float(t), repr(format_weight(t)))


def exponent_form(w):
    """The result text for |w| >= 2^120."""
    neg = w < 0
    k, q = scale(abs(F(w)))
    n = digits17(q)
    if n >= 10 ** 18:
        lead, k = n // 10 ** 17, k + 1
    else:
        lead = n // 10 ** 16 + (1 if (n // 10 ** 15) % 10 >= 5 else 0)
        if lead == 100:
            lead, k = 10, k + 1
    return ("-" if neg else " ") + f"{lead // 10}.{lead % 10}E+{k:04d} kg"


def first_wide_quotient(start_exp):
    """The smallest power of two from 2^start_exp whose quotient ends at 10 or more."""
    for e in range(start_exp, 16384):
        p = (e * 19728) >> 16
        if F(2) ** (e + 1) > F(10) ** (p + 1):
            return e, p


if __name__ == "__main__":
    e, p = first_wide_quotient(120)
    print("wide quotient from 2^%d: 10^%d" % (e, p + 1))
    for s in [str(2 ** 120), "1.234e40", "-1.25e50", "9.96e100", "1.18973149535723176502e+4932",
              "1.5e%d" % (p + 1), "9.999999999999999999e200", "1.249999999999999995e40"]:
        w = round_ext(F(s))
        print("exp", s, hexlit(w), repr(exponent_form(w)))
    # quotients just below a half of the second digit (2.35e200, 4.55e4000)
    for bits in ["4298C47C4FECE89C82C2", "73E8EE90F52C24814F9C"]:
        w = from_bits(bits)
        print("exp bits", bits, hexlit(w), repr(exponent_form(w)))
