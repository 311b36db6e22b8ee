#pragma once
// The direct reading of the number tokens that exporters write, inline for the line readers that
// call it for every coordinate. ParseNumber and ParseToken use it too; whatever it refuses goes
// the long way there, which is checked against ParseNumberReference.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/numbers.h"
#include "core/numbers/in_place.h"

namespace meshmill::direct {

using U128 = unsigned __int128;

static_assert(std::endian::native == std::endian::little, "digits are read eight bytes at a time, first byte lowest");

// An extended value as its two parts, sign and exponent in the upper one.
struct Bits {
    std::uint64_t significand;
    std::uint16_t signExponent;
};

// Joins the value straight in memory: two integer stores, which later integer loads of the same
// parts take without waiting, where loading the whole value back would stall.
inline void Store(Extended& out, Bits bits) noexcept {
    auto* raw = reinterpret_cast<unsigned char*>(&out);
    std::memcpy(raw, &bits.significand, 8);
    std::memcpy(raw + 8, &bits.signExponent, 2);
}

// The value's two parts, read the same way.
inline Bits Load(const Extended& value) noexcept {
    const auto* raw = reinterpret_cast<const unsigned char*>(&value);
    Bits bits;
    std::memcpy(&bits.significand, raw, 8);
    std::memcpy(&bits.signExponent, raw + 8, 2);
    return bits;
}

inline Bits BitsOf(std::uint64_t significand, int exponentField, bool negative) noexcept {
    return {significand, static_cast<std::uint16_t>(exponentField | (negative ? 0x8000 : 0))};
}

// The powers of five up to 5^27 (below 2^63) and for n >= 1 the reciprocal 2^(127 + b) / 5^n cut
// to an integer, b the bit length of 5^n: 128 bits with the leading one set. With it the biased
// exponent field of a product's leading bit, less the leading zeros of the integer.
struct PowersOfFive {
    std::uint64_t power[28];
    struct Reciprocal {
        std::uint64_t high, low;
        int exponentField;
    } reciprocal[28];
    constexpr PowersOfFive() : power(), reciprocal() {
        std::uint64_t p = 1;
        for (int n = 0; n < 28; ++n, p *= 5) {
            power[n] = p;
            int b = 0;
            while (b < 64 && (p >> b) != 0) ++b;
            // Long division of 2^(127 + b) by p, one bit at a time.
            U128 remainder = 0, quotient = 0;
            for (int bit = 127 + b; bit >= 0; --bit) {
                remainder = (remainder << 1) | (bit == 127 + b ? 1 : 0);
                quotient <<= 1;
                if (remainder >= p) {
                    remainder -= p;
                    quotient |= 1;
                }
            }
            if (n == 0) quotient = 0;
            reciprocal[n] = {static_cast<std::uint64_t>(quotient >> 64), static_cast<std::uint64_t>(quotient),
                             16383 + 63 - b - n};
        }
    }
};
inline constexpr PowersOfFive kFives;

// 10^0 .. 10^19, all below 2^64.
struct PowersOfTenInteger {
    std::uint64_t value[20];
    constexpr PowersOfTenInteger() : value() {
        std::uint64_t p = 1;
        for (int i = 0; i < 20; ++i, p *= 10) value[i] = p;
    }
};
inline constexpr PowersOfTenInteger kTens;

// m / 10^n by one correctly rounded division: both are exact in 64 bits of significand.
Extended Divide(std::uint64_t m, int n) noexcept;

// The extended value nearest to m * 10^scale, ties to even, for m below 10^19 and |scale| <= 27,
// where it lies well inside the normal range. Positive scales are exact in 128 bits. A negative
// one multiplies by the reciprocal of 5^n, which is cut by less than one unit: the upper 128 bits
// of the product are less than two units below the exact value's. Only an exact value at or just
// above a midpoint, with those bits just below it, could round otherwise; that case divides
// instead. No token of this shape gets there: an exact value lies at least 1/5^n of half a last
// place from a midpoint, more than the error for n <= 26, and the tests walk every one of
// n = 27 that comes nearer.
inline Bits ScaledValue(std::uint64_t m, int scale, bool negative) noexcept {
    if (m == 0) return BitsOf(0, 0, negative);
    if (scale >= 0) {
        std::uint64_t significand;
        int exponent;  // of the leading bit
        U128 x = U128{m} * kFives.power[scale];  // times 2^scale: exact below 2^127
        auto high = static_cast<std::uint64_t>(x >> 64);
        if (high == 0) {
            int zeros = std::countl_zero(static_cast<std::uint64_t>(x));
            significand = static_cast<std::uint64_t>(x) << zeros;
            exponent = 63 - zeros + scale;
        } else {
            int drop = 64 - std::countl_zero(high);
            U128 kept = x >> drop;
            U128 rest = x & ((U128{1} << drop) - 1), half = U128{1} << (drop - 1);
            if (rest > half || (rest == half && (kept & 1))) ++kept;
            exponent = 63 + drop + scale;
            if (kept >> 64) {
                kept >>= 1;
                ++exponent;
            }
            significand = static_cast<std::uint64_t>(kept);
        }
        return BitsOf(significand, exponent + 16383, negative);
    }
    int n = -scale;
    int zeros = std::countl_zero(m);
    std::uint64_t w = m << zeros;
    const PowersOfFive::Reciprocal& t = kFives.reciprocal[n];
    U128 u = U128{w} * t.high + ((U128{w} * t.low) >> 64);
    // The product's leading one to the top: then the significand is the upper half and the
    // lower half starts with the rounding bit.
    auto high = static_cast<std::uint64_t>(u >> 64), low = static_cast<std::uint64_t>(u);
    std::uint64_t top = high >> 63, shift = top ^ 1;
    std::uint64_t significand = (high << shift) | ((low >> 63) & shift);
    low <<= shift;
    // The rounding bit clear and every bit after it set (the last one may be the shifted-in
    // zero): the cut-off part of the reciprocal might carry into the rounding bit.
    if ((low | 1) == 0x7FFFFFFFFFFFFFFFu) [[unlikely]] {
        Bits bits = Load(Divide(m, n));
        bits.signExponent |= negative ? 0x8000 : 0;
        return bits;
    }
    int field = t.exponentField + static_cast<int>(top) - zeros;
    significand += low >> 63;
    if (significand == 0) [[unlikely]] {  // the carry ran past the top
        significand = std::uint64_t{1} << 63;
        ++field;
    }
    return BitsOf(significand, field, negative);
}

// The digits among the eight bytes at p, but no more than left: how many lead (0 to 8) and their
// value. Bytes are tested eight at a time; a borrow or carry only runs towards later bytes, so
// the first byte that is no digit is always found.
inline int LeadingDigits(const char* p, std::ptrdiff_t left, std::uint64_t& value) noexcept {
    std::uint64_t bytes;
    std::memcpy(&bytes, p, 8);
    std::uint64_t d = bytes - 0x3030303030303030u;
    std::uint64_t other = (d | (bytes + 0x4646464646464646u)) & 0x8080808080808080u;
    int n = std::countr_zero(other) >> 3;  // 8 when all are digits
    if (left < n) n = static_cast<int>(left);
    // The digits to the top, zeros before them; none at all is a shift the type cannot take.
    d = n == 0 ? 0 : d << (64 - 8 * n);
    d = d * 10 + (d >> 8);
    d = (((d & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32))) +
         (((d >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32)))) >> 32;
    value = static_cast<std::uint32_t>(d);
    return n;
}

// The run of digits at p (before end) as a number, which wraps beyond 19 digits; its end is
// returned through p.
inline std::uint64_t ReadDigits(const char*& p, const char* const end) noexcept {
    std::uint64_t m;
    int n = LeadingDigits(p, end - p, m);
    p += n;
    while (n == 8) [[unlikely]] {
        std::uint64_t value;
        n = LeadingDigits(p, end - p, value);
        m = m * kTens.value[n] + value;
        p += n;
    }
    return m;
}

// The bits of "d" (index d), of "d.d" (index 10 + 10 * d + d') and of "dd" (index 110 + 10 * d +
// d'), without the sign: the shortest tokens, which ScaledValue gives no differently, taken by
// one look-up.
struct ShortTokens {
    Bits bits[210];
};
extern const ShortTokens kShortTokens;

// The tokens that exporters write: a sign, digits with one decimal mark, an exponent of at most
// three digits, with at most 19 digits in all (leading zeros too) and a scale within ±27. For
// them the long path would only find the same integer and scale and take the same one rounded
// step. Reads that shape from p (before end) on and returns where it stops, at most 26
// characters on; null when the text there is not of that shape or beyond those limits. The
// caller checks what follows. Reads up to TokenSlack bytes beyond end, but nothing there counts.
// The mark is DecimalMark, read once by the caller: it lives per thread, and each look costs.
inline const char* ReadCommon(const char* p, const char* const end, Bits& out, const char mark) noexcept {
    const char first = *p;
    const bool negative = first == '-';
    p += negative || first == '+';
    // "d", "dd" or "d.d" up to a blank or the end. Bytes from end on are slack, so only left
    // decides whether the shape lies before it; what follows it is the caller's to check, and is
    // looked at here only so that longer tokens keep the steps below.
    const std::ptrdiff_t left = end - p;
    const auto d0 = static_cast<unsigned char>(p[0] - '0'), d1 = static_cast<unsigned char>(p[1] - '0'),
               d2 = static_cast<unsigned char>(p[2] - '0');
    const bool one = left >= 1 && d0 < 10 && (left == 1 || p[1] == ' ');
    const bool two = left >= 2 && d0 < 10 && d1 < 10 && (left == 2 || p[2] == ' ');
    const bool three = left >= 3 && d0 < 10 && p[1] == mark && d2 < 10 && (left == 3 || p[3] == ' ');
    if (one || two || three) {
        out = kShortTokens.bits[one ? d0 : (two ? 110 + d1 : 10 + d2) + 10 * d0];
        out.signExponent = static_cast<std::uint16_t>(out.signExponent | (negative ? 0x8000 : 0));
        return p + (one ? 1 : two ? 2 : 3);
    }
    const char* const mantissa = p;
    std::uint64_t m;  // wraps beyond 19 digits, which are refused below
    // One digit before the point is the most common integer part of all. (A point just past
    // end does not matter: only the digit is taken here.)
    if (p[1] == mark && static_cast<unsigned char>(*p - '0') < 10) {
        m = static_cast<unsigned char>(*p - '0');
        ++p;
    } else {
        m = ReadDigits(p, end);
    }
    long digits = p - mantissa;
    long fraction = 0;
    const bool point = p < end && *p == mark;
    if (point) {
        const char* const start = ++p;
        std::uint64_t low = ReadDigits(p, end);
        fraction = p - start;
        m = fraction < 20 ? m * kTens.value[fraction] + low : 0;  // longer ones are refused below
        digits += fraction;
    }
    if ((digits == 0 && !point) || digits > 19) return nullptr;
    long exponent = 0;
    if (p < end && (*p | 0x20) == 'e') {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        // Three digits never reach the limit of 500 before the last one.
        const char* const start = p;
        while (p < end && p - start < 3 && *p >= '0' && *p <= '9') exponent = exponent * 10 + (*p++ - '0');
        if (negativeExponent) exponent = -exponent;
    }
    long scale = exponent - fraction;
    if (scale < -27 || scale > 27) return nullptr;
    out = ScaledValue(m, static_cast<int>(scale), negative);
    return p;
}

// ParseToken for begin before end: the common shape here, anything else the long way.
const char* ParseTokenLong(const char* begin, const char* end, Extended& value);

inline const char* ReadToken(const char* begin, const char* end, Extended& value, const char mark) {
    Bits bits;
    const char* stop = ReadCommon(begin, end, bits, mark);
    if (stop && (stop == end || *stop == ' ')) [[likely]] {
        Store(value, bits);
        return stop;
    }
    return ParseTokenLong(begin, end, value);
}

// The extended value of a double, as the x87 load of it gives (a signalling NaN made quiet), by
// integer steps: a value that is stored this way and then looked at in parts, as the writers and
// the point table do, does not wait for an x87 store.
inline Bits BitsOfDouble(double d) noexcept {
    const auto u = std::bit_cast<std::uint64_t>(d);
    const auto sign = static_cast<std::uint16_t>((u >> 48) & 0x8000);
    const auto field = static_cast<int>((u >> 52) & 0x7FF);
    const std::uint64_t fraction = u & ((std::uint64_t{1} << 52) - 1);
    if (field == 0) {
        if (fraction == 0) return {0, sign};
        const int zeros = std::countl_zero(fraction);  // a subnormal: normal in 64 bits
        return {fraction << zeros, static_cast<std::uint16_t>(sign | (16383 - 1011 - zeros))};
    }
    const std::uint64_t significand = std::uint64_t{1} << 63 | fraction << 11;
    if (field == 0x7FF) return {significand | (fraction != 0 ? std::uint64_t{1} << 62 : 0), static_cast<std::uint16_t>(sign | 0x7FFF)};
    return {significand, static_cast<std::uint16_t>(sign | (field - 1023 + 16383))};
}

// Stores the value as one 16-byte word, its unused bytes zero: later loads of any part of it,
// or of the whole, take it from that one store without waiting.
inline void StoreWhole(Extended& out, Bits bits) noexcept {
    static_assert(sizeof(Extended) == 16, "an extended value fills 16 bytes");
    using Word = long long __attribute__((vector_size(16)));
    const Word word = {static_cast<long long>(bits.significand), static_cast<long long>(bits.signExponent)};
    std::memcpy(&out, &word, 16);
}

// ---------------------------------------------------------------------------------------------
// The "0.0000" text of the common values, for the writers that call it for every coordinate.

// The values PutCoordinate writes directly have their leading bit at 2^-20 to 2^42.
inline constexpr int kCoordinateLowBit = -20;
inline constexpr int kCoordinateLimitBit = 43;
inline constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
// Half a unit of the 18th significant digit of x = 10^4 |value| for x of 17 integer digits, in
// units of 2^-64 and with room for the cut bits: the largest such half unit of these values.
inline constexpr std::uint64_t kLargestHalfUnit = static_cast<std::uint64_t>(((U128{5} << 64) + 99) / 100) + 2;

// x = |value| * 10^4 for a value m * 2^(lead - 63) of those: x = n + f / 2^64, n below 2^57, f
// its fraction's first 64 bits. As 64.64 fixed point m * 10^4 * 2^(lead + 1), shifted left by
// 43 first so that one right shift does it; that shift drops only bits that f cuts off anyway.
struct Scaled {
    std::uint64_t n, f;
};
inline Scaled TimesTenThousand(std::uint64_t significand, int lead) noexcept {
    U128 x = (U128{significand} * 10000) << kCoordinateLimitBit;
    x >>= kCoordinateLimitBit - 1 - lead;
    return {static_cast<std::uint64_t>(x >> 64), static_cast<std::uint64_t>(x)};
}

// The digits of two numbers below 10^4 as eight bytes of values 0 to 9, the first number's
// first digit lowest: each step splits every lane of the word by a constant at once.
inline std::uint64_t FourDigitPairs(std::uint32_t first, std::uint32_t second) noexcept {
    std::uint64_t v = first | (std::uint64_t{second} << 32);
    // Hundreds: v / 100 is (v * 5243) >> 19 for v below 10^4.
    std::uint64_t hundreds = ((v * 5243) >> 19) & 0x0000007F0000007Fu;
    v = hundreds | ((v - hundreds * 100) << 16);
    // Tens: v / 10 is (v * 103) >> 10 for v below 100.
    std::uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000Fu;
    return tens | ((v - tens * 10) << 8);
}

// The text of integer + decimals / 10^4 with integer below 10^4: both four-digit groups at
// once, the integer's leading zeros then dropped. Writes up to 4 bytes more than it keeps.
inline char* PutShortFixed(char* out, std::uint32_t integer, std::uint32_t decimals, const char mark) noexcept {
    std::uint64_t digits = FourDigitPairs(integer, decimals);
    int zeros = std::countr_zero(digits) >> 3;
    zeros = zeros < 3 ? zeros : 3;
    std::uint64_t text = digits + 0x3030303030303030u;
    auto whole = static_cast<std::uint32_t>(text) >> (8 * zeros);
    auto fraction = static_cast<std::uint32_t>(text >> 32);
    std::memcpy(out, &whole, 4);
    out += 4 - zeros;
    *out++ = mark;
    std::memcpy(out, &fraction, 4);
    return out + 4;
}

// PutCoordinate for the common values, the rest handed to it. The mark is DecimalMark, read once
// by the caller.
inline char* PutCoordinate(const Extended& value, char* out, const char mark) noexcept {
    const auto [significand, signExponent] = Load(value);
    int lead = (signExponent & 0x7FFF) - 16383;
    if (lead < kCoordinateLowBit || lead >= kCoordinateLimitBit || (significand >> 63) == 0) [[unlikely]]
        return meshmill::PutCoordinate(value, out);
    Scaled x = TimesTenThousand(significand, lead);
    // Below one half by less than that half unit (the 18th digit might reach the half): handed
    // over. Otherwise up from one half on; the fraction is random, so no branch decides it.
    if (kHalf - x.f - 1 < kLargestHalfUnit - 1) [[unlikely]] return meshmill::PutCoordinate(value, out);
    x.n += x.f >> 63;
    std::uint64_t integer = x.n / 10000;
    if (integer >= 10000) [[unlikely]] return meshmill::PutCoordinate(value, out);
    *out = '-';  // kept only for a negative value that is not written as zero
    out += (signExponent >> 15) & (x.n != 0);
    return PutShortFixed(out, static_cast<std::uint32_t>(integer), static_cast<std::uint32_t>(x.n - integer * 10000), mark);
}

// CoordinateUnits for the common values, the rest handed to it: the rounding of PutCoordinate
// above, without the text.
inline bool CoordinateUnits(const Extended& value, std::int64_t& units) noexcept {
    const auto [significand, signExponent] = Load(value);
    int lead = (signExponent & 0x7FFF) - 16383;
    if (lead < kCoordinateLowBit || lead >= kCoordinateLimitBit || (significand >> 63) == 0) [[unlikely]]
        return meshmill::CoordinateUnits(value, units);
    Scaled x = TimesTenThousand(significand, lead);
    if (kHalf - x.f - 1 < kLargestHalfUnit - 1) [[unlikely]] return meshmill::CoordinateUnits(value, units);
    x.n += x.f >> 63;
    if (x.n >= static_cast<std::uint64_t>(MaxCoordinateUnits)) [[unlikely]] return false;
    const auto n = static_cast<std::int64_t>(x.n);
    units = (signExponent >> 15) ? -n : n;
    return true;
}

// PutCompactUnits with the mark read once by the caller.
inline char* PutCompactUnits(std::int64_t units, char* out, const char mark) noexcept {
    std::uint64_t n = static_cast<std::uint64_t>(units);
    if (units < 0) {
        *out++ = '-';
        n = 0 - n;
    }
    const std::uint64_t integer = n / 10000;
    const auto decimals = static_cast<std::uint32_t>(n - integer * 10000);
    if (integer != 0 || decimals == 0) {
        char digits[20];
        char* d = digits + sizeof digits;
        std::uint64_t rest = integer;
        do {
            *--d = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        const auto length = static_cast<std::size_t>(digits + sizeof digits - d);
        std::memcpy(out, d, length);
        out += length;
    }
    if (decimals != 0) {
        *out++ = mark;
        // The four decimals as one word, first digit lowest; the zeros at its end are dropped.
        std::uint64_t word = FourDigitPairs(decimals, 0);
        const auto four = static_cast<std::uint32_t>(word + 0x30303030u);
        std::memcpy(out, &four, 4);
        out += 4 - (std::countl_zero(static_cast<std::uint32_t>(word)) >> 3);
    }
    return out;
}

// The same text of the common values as two words in registers, its first byte lowest and
// zeros after its last, with its length: for a writer that keeps the text as well, so that it
// need not load back what it just stored in pieces (which waits for those stores). False for
// the values that PutCoordinate hands to the long way, but for those written as zero.
struct ShortText {
    std::uint64_t low, high;
    int length;  // at most 10: "-9999.9999"
};
inline bool CoordinateText(const Extended& value, ShortText& text, const char mark) noexcept {
    const auto [significand, signExponent] = Load(value);
    int lead = (signExponent & 0x7FFF) - 16383;
    // Zeros and values below 2^-20 (of an exponent field of zero, or normal), which repeat in
    // models: "0.0000", without a sign.
    if (lead < kCoordinateLowBit && ((significand >> 63) != 0 || (signExponent & 0x7FFF) == 0)) {
        text.low = 0x303030300030u | static_cast<std::uint64_t>(static_cast<unsigned char>(mark)) << 8;
        text.high = 0;
        text.length = 6;
        return true;
    }
    if (lead < kCoordinateLowBit || lead >= kCoordinateLimitBit || (significand >> 63) == 0) [[unlikely]]
        return false;
    Scaled x = TimesTenThousand(significand, lead);
    if (kHalf - x.f - 1 < kLargestHalfUnit - 1) [[unlikely]] return false;
    x.n += x.f >> 63;
    std::uint64_t integer = x.n / 10000;
    if (integer >= 10000) [[unlikely]] return false;
    const std::uint64_t digits = FourDigitPairs(static_cast<std::uint32_t>(integer), static_cast<std::uint32_t>(x.n - integer * 10000));
    int zeros = std::countr_zero(digits) >> 3;
    zeros = zeros < 3 ? zeros : 3;
    const std::uint64_t bytes = digits + 0x3030303030303030u;
    const int sign = (signExponent >> 15) & (x.n != 0);
    // "iiii.ffff" from the lowest byte on, then the integer's leading zeros shifted out and room
    // made for the sign.
    U128 t = (bytes & 0xFFFFFFFFu) | std::uint64_t{static_cast<unsigned char>(mark)} << 32 | (U128{bytes >> 32} << 40);
    t = t >> (8 * zeros) << (8 * sign) | static_cast<unsigned>(sign ? '-' : 0);
    text.low = static_cast<std::uint64_t>(t);
    text.high = static_cast<std::uint64_t>(t >> 64);
    text.length = sign + 9 - zeros;
    return true;
}

}  // namespace meshmill::direct
