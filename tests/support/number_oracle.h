#pragma once
// An independent model of the number text, for the long differential tests and for fuzzing. It
// shares no code with the core: every extended value is written out in full in base 10^9 and all
// rounding is done on the decimal digit string; texts are read by a scanner of its own and the C
// library's correctly rounded strtold in the "C" locale.

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.h"

namespace meshmill::test {

// ---------------------------------------------------------------------------------------------
// Exact decimal expansion

using Decimal = std::vector<std::uint32_t>;  // base 10^9, lowest limb first

inline void Multiply(Decimal& d, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : d) {
        std::uint64_t p = std::uint64_t{limb} * factor + carry;
        carry = p / 1000000000;
        limb = static_cast<std::uint32_t>(p - carry * 1000000000);
    }
    while (carry) {
        d.push_back(static_cast<std::uint32_t>(carry % 1000000000));
        carry /= 1000000000;
    }
}

inline std::string Text(const Decimal& d) {
    std::string s = std::to_string(d.back());
    for (std::size_t i = d.size() - 1; i-- > 0;) {
        std::string part = std::to_string(d[i]);
        s += std::string(9 - part.size(), '0') + part;
    }
    return s;
}

// magnitude = 0.digits * 10^exponent; digits without leading or trailing zeros, empty for zero.
struct Exact {
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

inline Decimal FromU64(std::uint64_t m) {
    Decimal d{static_cast<std::uint32_t>(m % 1000000000), static_cast<std::uint32_t>(m / 1000000000 % 1000000000),
              static_cast<std::uint32_t>(m / 1000000000 / 1000000000)};
    while (d.size() > 1 && d.back() == 0) d.pop_back();
    return d;
}

// d * 2^e written out.
inline Exact ExpandScaled(Decimal d, int e, bool negative) {
    Exact r;
    r.negative = negative;
    if (d.size() == 1 && d[0] == 0) return r;
    int shift10 = 0;
    if (e >= 0) {
        for (int k = e; k > 0; k -= 29) Multiply(d, std::uint32_t{1} << std::min(k, 29));
    } else {
        // d / 2^n = d * 5^n / 10^n
        for (int k = -e; k > 0; k -= 13) {
            std::uint32_t p = 1;
            for (int i = 0; i < std::min(k, 13); ++i) p *= 5;
            Multiply(d, p);
        }
        shift10 = e;
    }
    std::string s = Text(d);
    r.exponent = static_cast<int>(s.size()) + shift10;
    while (!s.empty() && s.back() == '0') s.pop_back();
    r.digits = s;
    return r;
}

// Significand and exponent taken apart by frexpl, not by the core's bit layout.
inline void Decompose(Extended x, std::uint64_t& m, int& e) {
    int e2;
    Extended f = std::frexp(std::fabs(x), &e2);  // [0.5, 1)
    m = static_cast<std::uint64_t>(std::ldexp(f, 64));
    e = e2 - 64;
}

inline Exact Expand(Extended x) {
    if (x == 0) return Exact{"", 0, static_cast<bool>(std::signbit(x))};
    std::uint64_t m;
    int e;
    Decompose(x, m, e);
    return ExpandScaled(FromU64(m), e, std::signbit(x));
}

// Adds one unit in the last place; may grow by one digit.
inline std::string Increment(std::string s) {
    int i = static_cast<int>(s.size()) - 1;
    while (i >= 0 && s[i] == '9') s[i--] = '0';
    if (i < 0) return "1" + s;
    ++s[i];
    return s;
}

inline std::string Decrement(std::string s) {
    int i = static_cast<int>(s.size()) - 1;
    while (s[i] == '0') s[i--] = '9';
    --s[i];
    if (s.size() > 1 && s[0] == '0') s.erase(0, 1);
    return s;
}

// ---------------------------------------------------------------------------------------------
// The rounding rules on digit strings

struct Rounded {
    std::string digits;  // empty for zero
    int exponent = 0;
    bool negative = false;
};

inline Rounded RoundRule(const Exact& x, int precision, int decimals) {
    Rounded r;
    if (x.digits.empty()) return r;
    std::string d = x.digits;
    int e = x.exponent;
    if (d.size() > 18) {
        char next = d[18];
        bool rest = d.find_first_not_of('0', 19) != std::string::npos;
        d.resize(18);
        bool up = next > '5' || (next == '5' && (rest || (d[17] - '0') % 2 == 1));
        if (up) {
            d = Increment(d);
            if (d.size() > 18) {
                ++e;
                d.resize(18);
            }
        }
    }
    d.resize(18, '0');
    int keep = decimals + e;
    if (keep < 0) return r;
    keep = std::min(keep, precision);
    if (keep < 18) {
        char dropped = d[keep];
        d.resize(keep);
        if (dropped >= '5') {
            std::string up = Increment(d);
            if (up.size() > d.size()) ++e;
            d = up;
        }
    }
    while (!d.empty() && d.back() == '0') d.pop_back();
    if (d.empty()) return r;
    r.digits = d;
    r.exponent = e;
    r.negative = x.negative;
    return r;
}

// The rounded value times 10^decimals is an integer: write it and put the mark in.
inline std::string FixedText(const Rounded& r, int decimals, char mark) {
    std::string s = r.digits.empty() ? "0" : r.digits + std::string(r.exponent - r.digits.size() + decimals, '0');
    if (s.size() < static_cast<std::size_t>(decimals) + 1) s.insert(0, decimals + 1 - s.size(), '0');
    std::string out = r.negative ? "-" : "";
    return out + s.substr(0, s.size() - decimals) + mark + s.substr(s.size() - decimals);
}

inline std::string ScientificText(const Rounded& r, char mark) {
    std::string out = r.negative ? "-" : "";
    out += r.digits[0];
    if (r.digits.size() > 1) out += mark + r.digits.substr(1);
    return out + "E" + std::to_string(r.exponent - 1);
}

inline std::string ExpectedFormat(const Exact& x) {
    Rounded r = RoundRule(x, 18, 4);
    if (r.exponent <= 18) return FixedText(r, 4, '.');
    return ScientificText(RoundRule(x, 15, 9999), '.');
}

inline std::string ExpectedDisplay(const Exact& x, char mark) {
    Rounded r = RoundRule(x, 4, 3);
    return r.exponent <= 4 ? FixedText(r, 3, mark) : ScientificText(r, mark);
}

// 21 significant digits, nearest: enough to name every extended value.
inline std::string Text21(const Exact& x) {
    if (x.digits.empty()) return x.negative ? "-0" : "0";
    std::string d = x.digits;
    int e = x.exponent;
    if (d.size() > 21) {
        bool up = d[21] >= '5';
        d.resize(21);
        if (up) {
            d = Increment(d);
            if (d.size() > 21) {
                ++e;
                d.resize(21);
            }
        }
    }
    std::string out = x.negative ? "-" : "";
    out += d[0];
    out += '.';
    out += d.substr(1);
    return out + "e" + std::to_string(e - 1);
}


// ---------------------------------------------------------------------------------------------
// Reading a number text

// The value of a token by the accepted syntax: blanks, one sign, digits with one mark, an exponent
// whose digits are read until it reaches 500, blanks; only the first 63 characters up to a NUL
// count. False when the text is refused, also for a magnitude beyond the extended range.
inline bool OracleParse(std::string_view token, char mark, Extended& value) {
    std::string text(token.substr(0, 63));
    text = text.substr(0, text.find('\0'));
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    std::string plain;  // the same number for strtold: sign, digits, '.', digits, 'e', exponent
    if (text[i] == '+' || text[i] == '-') plain += text[i++];
    std::size_t digits = 0;
    auto isDigit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    for (; isDigit(i); ++i, ++digits) plain += text[i];
    bool marked = i < text.size() && text[i] == mark;
    if (marked) {
        plain += '.';
        for (++i; isDigit(i); ++i, ++digits) plain += text[i];
    }
    if (digits == 0 && !marked) return false;
    if (digits == 0) plain += '0';  // "." alone is zero
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        long exponent = 0;
        while (exponent < 500 && isDigit(i)) exponent = exponent * 10 + (text[i++] - '0');
        plain += "e" + std::string(negative ? "-" : "") + std::to_string(exponent);
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return false;

    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    errno = 0;
    Extended v = strtold_l(plain.c_str(), nullptr, c);
    if (std::isinf(v)) return false;  // beyond the range; too small is no failure
    value = v;
    return true;
}

}  // namespace meshmill::test
