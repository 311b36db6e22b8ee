#include "core/numbers.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/io/codepage.h"
#include "core/numbers/bigint.h"
#include "core/numbers/digits.h"
#include "core/numbers/direct.h"
#include "core/numbers/in_place.h"

namespace meshmill {

thread_local char DecimalMark = '.';

namespace {

using detail::BigUnsigned;
using U128 = unsigned __int128;

static_assert(sizeof(Extended) >= 10 && __LDBL_MANT_DIG__ == 64, "needs the 80-bit extended type");

constexpr int kMaxExamined = 63;
constexpr int kExponentLimit = 500;
constexpr int kMinExponent = -16382;   // of a normal value's leading bit
constexpr int kMaxExponent = 16383;
constexpr int kLowestBit = -16445;     // place of the smallest subnormal

// ---------------------------------------------------------------------------------------------
// Extended values bit by bit

struct Parts {
    std::uint64_t significand;  // explicit leading bit
    int exponentField;          // biased, 0 for zero and subnormals
    bool negative;
};

Parts Split(Extended value) noexcept {
    unsigned char raw[sizeof(Extended)] = {};
    std::memcpy(raw, &value, 10);
    Parts p{};
    std::memcpy(&p.significand, raw, 8);
    std::uint16_t se;
    std::memcpy(&se, raw + 8, 2);
    p.exponentField = se & 0x7FFF;
    p.negative = (se & 0x8000) != 0;
    return p;
}

Extended Join(std::uint64_t significand, int exponentField, bool negative) noexcept {
    unsigned char raw[sizeof(Extended)] = {};
    std::memcpy(raw, &significand, 8);
    auto se = static_cast<std::uint16_t>(exponentField | (negative ? 0x8000 : 0));
    std::memcpy(raw + 8, &se, 2);
    Extended value;
    std::memcpy(&value, raw, sizeof(Extended));
    return value;
}

int BitLength(U128 v) noexcept {
    auto high = static_cast<std::uint64_t>(v >> 64);
    if (high) return 128 - __builtin_clzll(high);
    auto low = static_cast<std::uint64_t>(v);
    return low ? 64 - __builtin_clzll(low) : 0;
}

// The extended value nearest to (q + d) * 2^e, where 0 <= d < 1 and sticky says d > 0; ties to
// even, subnormals rounded at their own last place. False when the result lies beyond the range.
bool RoundToExtended(U128 q, bool sticky, int e, bool negative, Extended& out) noexcept {
    int length = BitLength(q);
    if (length == 0) {
        out = Join(0, 0, negative);
        return true;
    }
    int top = length - 1 + e;
    int keep = top >= kMinExponent ? 64 : top - kLowestBit + 1;
    int drop = length - keep;
    U128 kept;
    if (drop <= 0) {
        kept = q << -drop;
        e += drop;
    } else if (drop > length) {
        kept = 0;  // below half the smallest subnormal
        e += drop;
    } else {
        kept = drop >= 128 ? 0 : q >> drop;
        bool half = (q >> (drop - 1)) & 1;
        bool rest = sticky || (drop >= 2 && (q & ((U128{1} << (drop - 1)) - 1)) != 0);
        if (half && (rest || (kept & 1))) ++kept;
        e += drop;
    }
    if (kept == 0) {
        out = Join(0, 0, negative);
        return true;
    }
    if (BitLength(kept) > 64) {  // the carry ran past the top
        kept >>= 1;
        ++e;
    }
    int keptLength = BitLength(kept);
    top = keptLength - 1 + e;
    if (top > kMaxExponent) return false;
    if (top >= kMinExponent) {
        out = Join(static_cast<std::uint64_t>(kept) << (64 - keptLength), top + 16383, negative);
    } else {
        out = Join(static_cast<std::uint64_t>(kept), 0, negative);  // here e is the lowest place
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The accepted text

struct Scanned {
    bool negative = false;
    char digits[kMaxExamined];  // the mantissa's digits without leading zeros
    int count = 0;
    int scale = 0;              // value = integer(digits) * 10^scale
    std::uint64_t leading = 0;  // the first 19 digits as a number

    void DropTrailingZeros() noexcept {
        while (count > 0 && digits[count - 1] == '0') {
            --count;
            ++scale;
        }
        leading = 0;
        for (int i = 0; i < count && i < 19; ++i) leading = leading * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    }
};

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

bool Scan(std::string_view token, Scanned& s) noexcept {
    std::size_t n = std::min<std::size_t>(token.size(), kMaxExamined);
    const char* text = token.data();
    // An empty view may have no data at all, and memchr must not be handed a null pointer.
    if (n > 0)
        if (const void* nul = std::memchr(text, '\0', n)) n = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    std::size_t i = 0;
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) s.negative = text[i++] == '-';

    std::size_t mantissaStart = i;
    int fraction = 0;
    auto take = [&](char c) {
        if (s.count == 0 && c == '0') return;
        if (s.count < 19) s.leading = s.leading * 10 + static_cast<std::uint64_t>(c - '0');
        s.digits[s.count++] = c;
    };
    while (i < n && IsDigit(text[i])) take(text[i++]);
    if (i < n && text[i] == DecimalMark) {
        ++i;
        while (i < n && IsDigit(text[i])) {
            take(text[i++]);
            ++fraction;
        }
    }
    if (i == mantissaStart) return false;

    int exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        while (i < n && IsDigit(text[i]) && exponent < kExponentLimit) exponent = exponent * 10 + (text[i++] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) return false;

    s.scale = exponent - fraction;
    return true;
}

[[noreturn]] void Reject(std::string_view token) { throw NumberError(token); }

// integer(digits) * 10^scale by exact integer arithmetic.
bool ExactValue(const Scanned& s, Extended& out) noexcept {
    if (s.count == 0) {
        out = Join(0, 0, s.negative);
        return true;
    }
    BigUnsigned a;
    for (int i = 0; i < s.count;) {
        std::uint32_t chunk = 0, factor = 1;
        for (int k = 0; k < 9 && i < s.count; ++k, ++i) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(s.digits[i] - '0');
            factor *= 10;
        }
        a.MulSmall(factor);
        a.AddSmall(chunk);
    }
    if (s.scale >= 0) {
        // 10^s = 5^s * 2^s: the power of two goes to the binary exponent.
        a.MulPow5(s.scale);
        int length = a.BitLength();
        int low = std::max(0, length - 66);
        return RoundToExtended(a.Bits(low, length - low), a.AnyBelow(low), low + s.scale, s.negative, out);
    }
    // a / (5^n * 2^n): scale numerator or denominator so that the quotient has 67 or 68 bits,
    // then divide by shift and subtract; the remainder only matters as being zero or not.
    int n = -s.scale;
    BigUnsigned b(1);
    b.MulPow5(n);
    int e = -n;
    int gap = a.BitLength() - b.BitLength();
    if (gap < 67) {
        a.ShiftLeft(67 - gap);
        e -= 67 - gap;
    } else if (gap > 67) {
        b.ShiftLeft(gap - 67);
        e += gap - 67;
    }
    b.ShiftLeft(67);
    U128 q = 0;
    for (int bit = 67; bit >= 0; --bit) {
        q <<= 1;
        if (Compare(a, b) >= 0) {
            a.Subtract(b);
            q |= 1;
        }
        b.ShiftRight1();
    }
    return RoundToExtended(q, !a.IsZero(), e, s.negative, out);
}

// 10^0 .. 10^27, each exact in 64 bits of significand.
struct PowersOfTen {
    Extended value[28];
    constexpr PowersOfTen() : value() {
        Extended p = 1;
        for (int i = 0; i < 28; ++i, p *= 10) value[i] = p;
    }
};
constexpr PowersOfTen kPowersOfTen;

// The whole token of the common shape (no blank, no NUL, at most 63 characters), read from a
// copy with room behind it.
bool ParseCommon(std::string_view token, Extended& out) noexcept {
    // An empty view may have no data at all.
    if (token.empty() || token.size() > kMaxExamined) return false;
    char text[kMaxExamined + TokenSlack] = {};
    std::copy_n(token.data(), token.size(), text);
    const char* end = text + token.size();
    direct::Bits bits;
    if (direct::ReadCommon(text, end, bits, DecimalMark) != end) return false;
    direct::Store(out, bits);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Digits of a binary value

// The first 19 significant decimal digits of an exact value and whether anything nonzero follows.
class DigitSink {
public:
    void Put(int digit) noexcept {
        if (count_ == 0 && digit == 0) {
            --exponent_;  // a leading zero after the point
            return;
        }
        if (count_ < 19) digit_[count_++] = static_cast<char>(digit);
        else if (digit) sticky_ = true;
    }
    void PutInteger(std::uint64_t v) noexcept {
        char buf[20];
        int n = 0;
        for (; v; v /= 10) buf[n++] = static_cast<char>(v % 10);
        exponent_ = n;
        for (int i = n - 1; i >= 0; --i) Put(buf[i]);
    }
    void SetSticky() noexcept { sticky_ = true; }
    bool Full() const noexcept { return count_ == 19; }

    // Rounds to 18 digits, nearest, ties to even.
    void Round18(char* out, int& exponent) const noexcept {
        int d[19] = {};
        for (int i = 0; i < count_; ++i) d[i] = digit_[i];
        bool up = d[18] > 5 || (d[18] == 5 && (sticky_ || (d[17] & 1)));
        exponent = exponent_;
        if (up) {
            int i = 17;
            while (i >= 0 && d[i] == 9) d[i--] = 0;
            if (i < 0) {
                d[0] = 1;
                ++exponent;
            } else {
                ++d[i];
            }
        }
        for (int i = 0; i < 18; ++i) out[i] = static_cast<char>(d[i]);
    }

    void SetExponent(int e) noexcept { exponent_ = e; }

private:
    char digit_[19] = {};
    int count_ = 0;
    int exponent_ = 0;  // magnitude = 0.d1 d2 ... * 10^exponent_
    bool sticky_ = false;
};

// m * 2^e, m odd, with e < 0 and -e <= 124: integer part and fraction in 128 bits.
void DigitsSmallFraction(std::uint64_t m, int e, DigitSink& sink) noexcept {
    int w = -e;
    U128 mask = (U128{1} << w) - 1;
    U128 fraction = U128{m} & mask;
    if (w < 64 && (m >> w) != 0) sink.PutInteger(m >> w);
    while (!sink.Full() && fraction) {
        fraction *= 10;
        sink.Put(static_cast<int>(fraction >> w));
        fraction &= mask;
    }
    if (fraction) sink.SetSticky();
}

void DigitsBig(std::uint64_t m, int e, DigitSink& sink) noexcept {
    BigUnsigned v(m);
    if (e >= 0) {
        v.ShiftLeft(e);
        // Nine digits at a time from the bottom; only the top ones are kept.
        static thread_local std::uint32_t chunk[BigUnsigned::Capacity * 32 / 29 + 2];
        int chunks = 0;
        while (!v.IsZero()) chunk[chunks++] = v.DivSmall(1000000000);
        int top = chunk[chunks - 1];
        int topDigits = 0;
        for (int t = top; t; t /= 10) ++topDigits;
        sink.SetExponent(topDigits + 9 * (chunks - 1));
        char buf[9];
        for (int i = chunks - 1; i >= 0; --i) {
            int width = i == chunks - 1 ? topDigits : 9;
            std::uint32_t c = chunk[i];
            for (int k = width - 1; k >= 0; --k, c /= 10) buf[k] = static_cast<char>(c % 10);
            for (int k = 0; k < width; ++k) sink.Put(buf[k]);
            if (sink.Full()) {
                for (int j = i - 1; j >= 0; --j)
                    if (chunk[j]) sink.SetSticky();
                break;
            }
        }
        return;
    }
    // A pure fraction (m < 2^64 <= 2^-e): nine digits per multiplication.
    int w = -e;
    sink.SetExponent(0);
    while (!sink.Full() && !v.IsZero()) {
        v.MulSmall(1000000000);
        std::uint32_t c = v.SplitAt(w);
        char buf[9];
        for (int k = 8; k >= 0; --k, c /= 10) buf[k] = static_cast<char>(c % 10);
        for (int k = 0; k < 9; ++k) sink.Put(buf[k]);
    }
    if (!v.IsZero()) sink.SetSticky();
}

// ---------------------------------------------------------------------------------------------
// Text

char* PutExponent(char* p, int e) noexcept {
    char buf[8];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + e % 10);
        e /= 10;
    } while (e);
    while (n) *p++ = buf[--n];
    return p;
}

char* PutFixed(char* p, const DigitRecord& r, int decimals) noexcept {
    if (r.Negative) *p++ = '-';
    int lead = r.Exponent < 0 ? -r.Exponent : 0;
    auto q = [&](int i) -> char {
        if (i < lead) return '0';
        i -= lead;
        return i < r.Count ? r.Digits[i] : '0';
    };
    int integerDigits = r.Exponent > 0 ? r.Exponent : 0;
    if (integerDigits == 0) *p++ = '0';
    for (int i = 0; i < integerDigits; ++i) *p++ = q(i);
    *p++ = DecimalMark;
    for (int i = 0; i < decimals; ++i) *p++ = q(integerDigits + i);
    return p;
}

char* PutScientific(char* p, const DigitRecord& r) noexcept {
    if (r.Negative) *p++ = '-';
    *p++ = r.Digits[0];
    if (r.Count > 1) {
        *p++ = DecimalMark;
        for (int i = 1; i < r.Count; ++i) *p++ = r.Digits[i];
    }
    *p++ = 'E';
    return PutExponent(p, r.Exponent - 1);
}

void RequireCoordinatePattern(std::string_view pattern) {
    // The only pattern the converter writes; others would be a programming error.
    if (pattern != "0.0000") throw std::invalid_argument("FormatNumber supports only the patterns 0.0000 and 0.############");
}

char* PutCoordinateReference(Extended value, char* p) noexcept {
    DigitRecord r = RoundDigits(value, 18, 4);
    if (r.Exponent <= 18) return PutFixed(p, r, 4);
    return PutScientific(p, RoundDigits(value, 15, 9999));
}

// The direct path of PutCoordinate works below 2^43 (about 8.8 * 10^12): there ten thousand
// times the value is below 10^17, so the unit of its 18th significant digit is at most 0.1 and
// every n + 1/2 is one of the 18-digit values. The 18-digit step, being monotone, then keeps a
// value at or above n + 1/2 at or above it, and a value more than half a unit below it below it:
// only that half unit decides differently from the exact binary value.
constexpr int kFastLimitBit = 43;
constexpr int kFastDecades = 17;  // ten thousand times the value has at most 17 integer digits

// Half a unit of the 18th significant digit of x = 10^4 |value| in units of 2^-64, by the number
// k of integer digits of x less one: 5 * 10^(k-18) * 2^64, rounded up, plus room for the bits cut
// off the fraction. x below 1 shares k = 0, whose half unit is larger than its own.
struct HalfUnits {
    std::uint64_t value[kFastDecades];
    constexpr HalfUnits() : value() {
        for (int k = 0; k < kFastDecades; ++k) {
            U128 divisor = 1;
            for (int i = 0; i < 18 - k; ++i) divisor *= 10;
            U128 numerator = U128{5} << 64;
            value[k] = static_cast<std::uint64_t>((numerator + divisor - 1) / divisor) + 2;
        }
    }
};
constexpr HalfUnits kHalfUnitsTable;
constexpr const std::uint64_t* kHalfUnitOf18th = kHalfUnitsTable.value;
static_assert(kFastLimitBit == direct::kCoordinateLimitBit && kHalfUnitOf18th[kFastDecades - 1] == direct::kLargestHalfUnit,
              "the inline path hands over where this one starts to look closer");

// The number of decimal digits of n less one, 0 for n = 0; n below 10^17.
int DecadeOf(std::uint64_t n) noexcept {
    int k = 0;
    for (std::uint64_t p = 10; k < kFastDecades - 1 && n >= p; p *= 10) ++k;
    return k;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* PutFourDigits(char* p, unsigned v) noexcept {
    std::memcpy(p, kDigitPairs + 2 * (v / 100), 2);
    std::memcpy(p + 2, kDigitPairs + 2 * (v % 100), 2);
    return p + 4;
}

char* PutUnsigned(char* p, std::uint64_t v) noexcept {
    char buf[20];
    char* q = buf + sizeof buf;
    while (v >= 100) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * v, 2);
    } else {
        *--q = static_cast<char>('0' + v);
    }
    auto n = static_cast<std::size_t>(buf + sizeof buf - q);
    std::memcpy(p, q, n);
    return p + n;
}

char* PutZeroCoordinate(char* p) noexcept {
    *p++ = '0';
    *p++ = DecimalMark;
    std::memcpy(p, "0000", 4);
    return p + 4;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

EConvertError NumberError(std::string_view token) {
    std::string message;
    message.reserve(token.size() + 40);
    message += '\'';
    message += token;
    message += "' ist kein g\xFC" "ltiger Gleitkommawert";
    EConvertError error(message);
    error.SetNumber(token);
    return error;
}

Extended ParseNumberReference(std::string_view token) {
    Scanned s;
    Extended value;
    if (!Scan(token, s)) Reject(token);
    s.DropTrailingZeros();
    if (!ExactValue(s, value)) Reject(token);
    return value;
}

Extended ParseNumber(std::string_view token) {
    Extended value;
    if (ParseCommon(token, value)) return value;
    Scanned s;
    if (!Scan(token, s)) Reject(token);
    // Up to 19 digits fit the significand exactly, and so does 10^27: one correctly rounded
    // multiplication or division gives the nearest value.
    auto fast = [&s](Extended& v) {
        if (s.count > 19 || s.scale < -27 || s.scale > 27) return false;
        v = static_cast<Extended>(s.leading);
        v = s.scale >= 0 ? v * kPowersOfTen.value[s.scale] : v / kPowersOfTen.value[-s.scale];
        if (s.negative) v = -v;
        return true;
    };
    if (fast(value)) return value;
    s.DropTrailingZeros();
    if (fast(value)) return value;
    if (!ExactValue(s, value)) Reject(token);
    return value;
}

DigitRecord RoundDigits(Extended value, int precision, int decimals) noexcept {
    DigitRecord r;
    Parts parts = Split(value);
    if (parts.significand == 0) return r;
    std::uint64_t m = parts.significand;
    int e = (parts.exponentField == 0 ? 1 : parts.exponentField) - 16383 - 63;
    int zeros = __builtin_ctzll(m);
    m >>= zeros;
    e += zeros;

    DigitSink sink;
    if (e >= 0 && e <= __builtin_clzll(m)) {
        sink.PutInteger(m << e);
    } else if (e < 0 && e >= -124) {
        DigitsSmallFraction(m, e, sink);
    } else {
        DigitsBig(m, e, sink);
    }
    char d[18];
    int exponent;
    sink.Round18(d, exponent);

    int keep = decimals + exponent;
    if (keep < 0) return r;
    if (keep > precision) keep = precision;
    if (keep < 18) {
        if (d[keep] >= 5) {
            int i = keep - 1;
            while (i >= 0 && d[i] == 9) d[i--] = 0;
            if (i < 0) {
                d[0] = 1;
                keep = 1;
                ++exponent;
            } else {
                ++d[i];
            }
        }
    } else {
        keep = 18;
    }
    while (keep > 0 && d[keep - 1] == 0) --keep;
    if (keep == 0) return r;
    r.Exponent = static_cast<std::int16_t>(exponent);
    r.Negative = parts.negative;
    r.Count = static_cast<unsigned char>(keep);
    for (int i = 0; i < keep; ++i) r.Digits[i] = static_cast<char>('0' + d[i]);
    return r;
}

const char* ParseToken(const char* begin, const char* end, Extended& value) {
    if (begin == end) return direct::ParseTokenLong(begin, end, value);
    return direct::ReadToken(begin, end, value, DecimalMark);
}

const char* direct::ParseTokenLong(const char* begin, const char* end, Extended& value) {
    const char* blank = static_cast<const char*>(std::memchr(begin, ' ', static_cast<std::size_t>(end - begin)));
    const char* tokenEnd = blank ? blank : end;
    value = ParseNumber(std::string_view(begin, static_cast<std::size_t>(tokenEnd - begin)));
    return tokenEnd;
}

const direct::ShortTokens direct::kShortTokens = [] {
    ShortTokens t{};
    for (int d = 0; d < 10; ++d) t.bits[d] = ScaledValue(static_cast<std::uint64_t>(d), 0, false);
    for (int m = 0; m < 100; ++m) t.bits[10 + m] = ScaledValue(static_cast<std::uint64_t>(m), -1, false);
    for (int m = 0; m < 100; ++m) t.bits[110 + m] = ScaledValue(static_cast<std::uint64_t>(m), 0, false);
    return t;
}();

Extended direct::Divide(std::uint64_t m, int n) noexcept {
    return static_cast<Extended>(m) / meshmill::kPowersOfTen.value[n];
}

namespace {

// Up to twelve decimals, those that change nothing dropped ("0.7071067811", "-25", "0"); the
// long scientific form from 10^18 on. By exact digit rounding: it serves a few numbers a placement.
ShortLine FormatMatrixNumber(Extended value) {
    char buf[48];
    const DigitRecord r = RoundDigits(value, 18, 12);
    if (r.Exponent > 18) {
        char* end = PutScientific(buf, RoundDigits(value, 15, 9999));
        return ShortLine(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    }
    char* end = PutFixed(buf, r, 12);
    while (end[-1] == '0') --end;
    if (end[-1] == DecimalMark) --end;
    return ShortLine(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

}  // namespace

ShortLine FormatNumber(Extended value, std::string_view pattern) {
    if (pattern == kMatrixPattern) return FormatMatrixNumber(value);
    RequireCoordinatePattern(pattern);
    char buf[MaxCoordinateText];
    char* end = PutCoordinate(value, buf);
    return ShortLine(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

ShortLine FormatNumberReference(Extended value, std::string_view pattern) {
    if (pattern == kMatrixPattern) return FormatMatrixNumber(value);
    RequireCoordinatePattern(pattern);
    char buf[MaxCoordinateText];
    char* end = PutCoordinateReference(value, buf);
    return ShortLine(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

namespace {

// Ten thousand times |value| rounded as the "0.0000" text rounds it, into n; false where only
// the exact digits decide (and for values of 2^43 or more).
bool RoundedUnits(const Parts& parts, std::uint64_t& n) noexcept {
    // The value is m * 2^(lead - 63) with the leading bit of m set.
    int lead = parts.exponentField - 16383;
    // Below 2^-20 even ten thousand times the value stays under 0.01: zero, without a sign.
    // Zero and the subnormals are among them.
    if (lead < direct::kCoordinateLowBit) {
        n = 0;
        return true;
    }
    if (lead >= kFastLimitBit || (parts.significand >> 63) == 0) return false;

    direct::Scaled x = direct::TimesTenThousand(parts.significand, lead);
    if (x.f >= direct::kHalf) {
        ++x.n;  // at or above one half: up, whatever the 18-digit step does
    } else if (direct::kHalf - x.f < kHalfUnitOf18th[kFastDecades - 1] &&
               direct::kHalf - x.f < kHalfUnitOf18th[DecadeOf(x.n)]) {
        // Within half a unit of the 18th digit below one half: the 18-digit step may reach the
        // half and so round up where the binary value would not.
        return false;
    }
    n = x.n;
    return true;
}

// The units of a "0.0000" text with the mark: false for the long form and from
// MaxCoordinateUnits on.
bool UnitsOfText(std::string_view text, char mark, std::int64_t& units) noexcept {
    const bool negative = !text.empty() && text[0] == '-';
    text.remove_prefix(negative ? 1 : 0);
    const std::size_t point = text.find(mark);
    if (point == std::string_view::npos || point == 0 || text.size() != point + 5) return false;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == point) continue;
        if (!IsDigit(text[i])) return false;
        n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (n >= static_cast<std::uint64_t>(MaxCoordinateUnits)) return false;
    }
    units = negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
    return true;
}

}  // namespace

bool CoordinateUnits(Extended value, std::int64_t& units) noexcept {
    const Parts parts = Split(value);
    std::uint64_t n;
    if (RoundedUnits(parts, n)) {
        if (n >= static_cast<std::uint64_t>(MaxCoordinateUnits)) return false;
        units = parts.negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
        return true;
    }
    // From the exact text itself: what it shows is what counts.
    char buf[MaxCoordinateText];
    char* end = PutCoordinateReference(value, buf);
    return UnitsOfText(std::string_view(buf, static_cast<std::size_t>(end - buf)), DecimalMark, units);
}

char* PutCompactUnits(std::int64_t units, char* out) noexcept { return direct::PutCompactUnits(units, out, DecimalMark); }

char* PutCompactCoordinate(Extended value, char* out) noexcept {
    std::int64_t units;
    if (CoordinateUnits(value, units)) return PutCompactUnits(units, out);
    // A long text: of the fixed form its zeros after the last decimal go, the long form has none.
    char* end = PutCoordinate(value, out);
    if (std::find(out, end, 'E') != end) return end;
    while (end[-1] == '0') --end;
    return end[-1] == DecimalMark ? end - 1 : end;
}

ShortLine FormatCompactNumber(Extended value) {
    char buf[MaxCoordinateText];
    char* end = PutCompactCoordinate(value, buf);
    return ShortLine(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

ShortLine FormatCompactNumberReference(Extended value) {
    char buf[MaxCoordinateText];
    std::string text(buf, PutCoordinateReference(value, buf));
    if (text.find('E') != std::string::npos) return ShortLine(text);
    while (text.back() == '0') text.pop_back();
    if (text.back() == DecimalMark) text.pop_back();
    // "0.5" and "-0.5" without their zero; "0" keeps it.
    const std::size_t zero = text[0] == '-' ? 1 : 0;
    if (text.size() > zero + 1 && text[zero] == '0' && text[zero + 1] == DecimalMark) text.erase(zero, 1);
    return ShortLine(text);
}

char* PutCoordinate(Extended value, char* out) noexcept {
    Parts parts = Split(value);
    std::uint64_t n;
    if (!RoundedUnits(parts, n)) return PutCoordinateReference(value, out);
    if (n == 0) return PutZeroCoordinate(out);
    if (parts.negative) *out++ = '-';
    std::uint64_t integer = n / 10000;
    auto decimals = static_cast<std::uint32_t>(n - integer * 10000);
    if (integer < 10000) return direct::PutShortFixed(out, static_cast<std::uint32_t>(integer), decimals, DecimalMark);
    out = PutUnsigned(out, integer);
    *out++ = DecimalMark;
    return PutFourDigits(out, decimals);
}

ShortLine DisplayNumber(Extended value) noexcept {
    char buf[32];
    char* p = buf;
    DigitRecord r = RoundDigits(value, 4, 3);
    p = r.Exponent <= 4 ? PutFixed(p, r, 3) : PutScientific(p, r);
    return ShortLine(std::string_view(buf, static_cast<std::size_t>(p - buf)));
}

char DecimalMarkOfLocale(std::string_view localeName) noexcept {
    if (localeName.empty()) return '.';
    try {
        std::string name(localeName);
        // A locale object of its own: the process's locale stays as it is.
        std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> locale(
            newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr)), &freelocale);
        if (!locale) return '.';
        const char* text = nl_langinfo_l(RADIXCHAR, locale.get());
        std::string radix = text ? text : "";
        if (radix.empty()) return '.';
        // A character without a Windows-1252 byte comes back as "?".
        std::string ansi = AnsiFromUtf8(radix);
        if (ansi.empty() || (ansi[0] == '?' && radix[0] != '?')) return '.';
        return ansi[0];
    } catch (...) {
        return '.';
    }
}

void LoadDecimalMark() noexcept {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* name = std::getenv(variable);
        if (name && *name) {
            DecimalMark = DecimalMarkOfLocale(name);
            return;
        }
    }
    DecimalMark = '.';
}

}  // namespace meshmill
