#include "core/numbers.h"
#include "core/numbers/digits.h"
#include "core/numbers/direct.h"
#include "core/numbers/in_place.h"
#include "support/bits.h"
#include "support/expect_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace meshmill {
namespace {

using namespace std::string_literals;

using test::Bits;

std::string Shown(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

// Both the fast and the exact path must give exactly these bits.
void ExpectParses(std::string_view text, Extended expected) {
    SCOPED_TRACE("text \"" + Shown(text) + "\"");
    for (auto parse : {&ParseNumber, &ParseNumberReference}) {
        Extended got = 0;
        ASSERT_NO_THROW(got = parse(text));
        EXPECT_EQ(Bits(got), Bits(expected)) << "got " << Bits(got) << " expected " << Bits(expected);
    }
}

// The text the writers' inline path gives.
std::string DirectText(Extended v) {
    char buf[MaxCoordinateText];
    return std::string(buf, direct::PutCoordinate(v, buf, DecimalMark));
}

// The text kept in registers, for the writers that also remember it; "" where it is left to the
// long way.
std::string RegisterText(Extended v) {
    direct::ShortText text;
    if (!direct::CoordinateText(v, text, DecimalMark)) return {};
    char buf[16];
    std::memcpy(buf, &text.low, 8);
    std::memcpy(buf + 8, &text.high, 8);
    return std::string(buf, static_cast<std::size_t>(text.length));
}

// The bits of an accepted text, or the message of its refusal.
std::string OutcomeOf(Extended (*parse)(std::string_view), std::string_view text) {
    try {
        Extended v = parse(text);
        return "accepted, bits " + Bits(v);
    } catch (const EConvertError& e) {
        return e.Message();
    }
}

void ExpectRejected(std::string_view text) {
    SCOPED_TRACE("text \"" + Shown(text) + "\"");
    std::string expected = "'" + std::string(text) + "' ist kein g\xFC" "ltiger Gleitkommawert";
    expected.resize(std::min<std::size_t>(expected.size(), 255));
    EXPECT_THROW_MSG(ParseNumber(text), EConvertError, expected);
    EXPECT_THROW_MSG(ParseNumberReference(text), EConvertError, expected);
}

class NumbersTest : public ::testing::Test {
protected:
    void SetUp() override { DecimalMark = '.'; }
    void TearDown() override { DecimalMark = '.'; }
};

TEST_F(NumbersTest, AcceptedTexts) {
    ExpectParses("1.5", 1.5L);
    ExpectParses("-2.25", -2.25L);
    ExpectParses("+.5", 0.5L);
    ExpectParses("5.", 5.0L);
    ExpectParses(".", 0.0L);
    ExpectParses("-.", -0.0L);
    ExpectParses("-0", -0.0L);
    ExpectParses("007", 7.0L);
    ExpectParses("1e3", 1000.0L);
    ExpectParses("1E+3", 1000.0L);
    ExpectParses("2.5e-2", 0.025L);
    ExpectParses("1e", 1.0L);
    ExpectParses("1e-", 1.0L);
    ExpectParses(".e5", 0.0L);
    ExpectParses("1e0500", 1e500L);
    ExpectParses("1e-4999", 0.0L);
    ExpectParses("-1e-4999", -0.0L);
    ExpectParses("1.1e4932", 1.1e4932L);
    ExpectParses(" 1.5 ", 1.5L);
    ExpectParses("   -1.5e1   ", -15.0L);
    ExpectParses("1.5\0junk"s, 1.5L);
    ExpectParses("1" + std::string(69, '0'), 1e62L);
    std::string digits63 = "123456789012345678901234567890123456789012345678901234567890123";
    ExpectParses(digits63 + "abc", 1.23456789012345678901234567890123456789012345678901234567890123e62L);
    ExpectParses(std::string(62, ' ') + "7" + "x", 7.0L);
}

TEST_F(NumbersTest, RejectedTexts) {
    for (std::string text : {""s, "+"s, "-"s, "e5"s, "1,5"s, "1,000"s, "1.5d3"s, "1.5f"s, "1.2.3"s, "--1"s,
                             "+-1"s, "0x10"s, "1 e5"s, "1e 5"s, "1.0\t"s, "\t1.0"s, "1e5000"s, "1e-5000"s,
                             "1e4999"s, "2e4932"s, "1e++5"s, "1ee5"s, " "s, "\0"s "1"s, "1e5 x"s, "inf"s, "nan"s,
                             "--.5"s, "+-.5"s, "x.5"s, std::string(63, ' ') + "1"})
        ExpectRejected(text);
    ExpectRejected(std::string_view());  // no data pointer at all
}

TEST_F(NumbersTest, RejectionMessageBytes) {
    EXPECT_THROW_MSG(ParseNumber("1,5"), EConvertError, "'1,5' ist kein g\xFC" "ltiger Gleitkommawert");
    // The whole token goes into the message, also what was not examined; the message stops at 255.
    std::string token = "1" + std::string(250, 'x');
    EXPECT_THROW_MSG(ParseNumber(token), EConvertError, "'" + token + "' i");
    std::string token220 = "x" + std::string(219, '9');  // exactly 255 with the fixed text
    EXPECT_THROW_MSG(ParseNumber(token220), EConvertError,
                     "'" + token220 + "' ist kein g\xFC" "ltiger Gleitkommawert");
}

TEST_F(NumbersTest, RangeEdges) {
    constexpr Extended kMax = std::numeric_limits<Extended>::max();
    constexpr Extended kMinSub = std::numeric_limits<Extended>::denorm_min();
    ExpectParses("1.18973149535723176502e4932", kMax);
    ExpectRejected("1.18973149535723176509e4932");  // past the midpoint towards 2^16384
    ExpectParses("3.64519953188247460253e-4951", kMinSub);
    ExpectParses("1.8225997659412373012e-4951", 0.0L);  // just below half the smallest subnormal
    ExpectParses("1.8225997659412373013e-4951", kMinSub);  // just above it
    ExpectParses("3.36210314311209350626e-4932", std::numeric_limits<Extended>::min());
    // Exact midpoints between neighbours go to the even one.
    ExpectParses("18446744073709551617", 18446744073709551616.0L);   // 2^64 + 1
    ExpectParses("18446744073709551619", 18446744073709551620.0L);   // 2^64 + 3
    ExpectParses("18446744073709551617.000000000000000000000000001", 18446744073709551618.0L);
    ExpectParses("9223372036854775808.5", 9223372036854775808.0L);   // 2^63 + 0.5
    ExpectParses("9223372036854775809.5", 9223372036854775810.0L);
    ExpectParses("9223372036854775807.25", 9223372036854775807.0L);  // ulp 0.5 below 2^63
}

TEST_F(NumbersTest, FormatNumberTable) {
    struct Row {
        const char* value;
        const char* text;
    };
    for (Row row : std::initializer_list<Row>{
             {"0", "0.0000"}, {"1", "1.0000"}, {"1.23456", "1.2346"}, {"-0.25", "-0.2500"},
             {"0.00005", "0.0001"}, {"-0.00005", "-0.0001"}, {"-0.00004", "0.0000"}, {"-0", "0.0000"},
             {"0.03125", "0.0313"}, {"9.99995", "10.0000"}, {"0.0012345", "0.0012"},
             {"12345.678", "12345.6780"}, {"-1000", "-1000.0000"}, {"1.5e20", "1.5E20"},
             // Around the change to the long form and its digits.
             {"999999999999999999.99996", "1E18"}, {"999999999999999999.4", "999999999999999999.0000"},
             {"999999999999999999.6", "1E18"},
             {"123456789012345678", "123456789012345678.0000"}, {"-1.23456789012345678e25", "-1.23456789012346E25"},
             {"1e4000", "1E4000"}, {"1e-4000", "0.0000"}, {"0.00015", "0.0002"},
             // 2^63 + 1 is exact: its 19th digit 9 rounds the 18-digit step up.
             {"9223372036854775809", "9.22337203685478E18"},
             // 10^17 + 0.5: an exact tie at the 18th digit goes to the even one.
             {"100000000000000000.5", "100000000000000000.0000"},
             {"100000000000000001.5", "100000000000000002.0000"}}) {
        SCOPED_TRACE(row.value);
        Extended v = ParseNumber(row.value);
        EXPECT_EQ(FormatNumber(v, "0.0000").Str(), row.text) << Bits(v);
    }
}

// The compact text keeps the number of the "0.0000" text and drops only what does not change it.
TEST_F(NumbersTest, CompactNumberTable) {
    struct Row {
        const char* value;
        const char* text;
    };
    for (Row row : std::initializer_list<Row>{
             {"0", "0"}, {"-0", "0"}, {"-0.00004", "0"}, {"-0.00005", "-.0001"}, {"1.5", "1.5"},
             {"-0.25", "-.25"}, {"12", "12"}, {"-10.01", "-10.01"}, {"0.03125", ".0313"}, {"9.99995", "10"},
             {"10000.00004", "10000"}, {"1234.56785", "1234.5679"}, {"999999999999.99995", "1000000000000"},
             {"123456789012345678", "123456789012345678"}, {"1.5e20", "1.5E20"}, {"999999999999999999.6", "1E18"},
             {"-1e4000", "-1E4000"}}) {
        SCOPED_TRACE(row.value);
        Extended v = ParseNumber(row.value);
        EXPECT_EQ(FormatCompactNumber(v).Str(), row.text) << Bits(v);
        EXPECT_EQ(FormatCompactNumberReference(v).Str(), row.text) << Bits(v);
    }
    DecimalMark = ',';
    EXPECT_EQ(FormatCompactNumber(-0.25L).Str(), "-,25");
    EXPECT_EQ(FormatCompactNumber(1e13L).Str(), "10000000000000");
}

// The units of a "0.0000" text as the text itself shows them, apart from the code under test.
std::optional<std::int64_t> UnitsShown(const std::string& text) {
    if (text.find('E') != std::string::npos) return std::nullopt;
    const bool negative = text[0] == '-';
    std::string digits = text.substr(negative ? 1 : 0);
    EXPECT_EQ(digits.size() - digits.find('.'), 5u) << text;
    digits.erase(digits.find('.'), 1);
    if (digits.size() > 17 || std::stoll(digits) >= MaxCoordinateUnits) return std::nullopt;
    return negative ? -std::stoll(digits) : std::stoll(digits);
}

// CoordinateUnits (direct and long), PutCompactUnits and the compact text against the references
// on random values of every magnitude the units hold and beyond, on values that differ but print
// alike, on ties of the fifth decimal and their neighbours, on -0 and tiny negatives and around
// the limits (2^43, where the direct path ends, and 10^12, where the units end).
TEST_F(NumbersTest, CoordinateUnitsAndCompactTextFollowTheText) {
    std::vector<Extended> values{0.0L, -0.0L, 1e-30L, -1e-30L, -0.00004L, -0.00005L, 0.00005L,
                                 std::numeric_limits<Extended>::denorm_min(), -std::numeric_limits<Extended>::max(),
                                 std::numeric_limits<Extended>::infinity(), -std::numeric_limits<Extended>::infinity(),
                                 std::numeric_limits<Extended>::quiet_NaN(), 8796093022208.0L, 1e12L, -1e12L,
                                 ParseNumber("999999999999.99995"), ParseNumber("-999999999999.99994999"), 1e16L, 1e18L};
    std::mt19937_64 random(2026);
    for (int i = 0; i < 20000; ++i) {
        // A random significand and an exponent from 2^-24 to 2^50.
        std::uint64_t m = random() | (std::uint64_t{1} << 63);
        int e = static_cast<int>(random() % 75) - 24;
        Extended v = std::ldexp(static_cast<Extended>(m), e - 63);
        values.push_back(random() & 1 ? -v : v);
        // A tie of the fifth decimal (k + 1/2) / 10^4, which is rarely exact, and its neighbours.
        Extended tie = (static_cast<Extended>(random() % 200000000) + 0.5L) / 10000;
        values.push_back(random() & 1 ? -tie : tie);
    }
    const std::size_t drawn = values.size();
    for (std::size_t i = 0; i < drawn; ++i)
        for (Extended towards : {-std::numeric_limits<Extended>::infinity(), std::numeric_limits<Extended>::infinity()}) {
            Extended v = values[i];
            for (int step = 0; step < 3; ++step) values.push_back(v = std::nextafter(v, towards));
        }
    std::size_t fitting = 0, alike = 0;
    std::string last;
    for (Extended v : values) {
        SCOPED_TRACE(Bits(v));
        const std::string text = FormatNumberReference(v, "0.0000").Str();
        const std::string compact = FormatCompactNumberReference(v).Str();
        EXPECT_EQ(FormatCompactNumber(v).Str(), compact);
        std::int64_t units = -1, direct = -1;
        const bool fits = CoordinateUnits(v, units);
        EXPECT_EQ(direct::CoordinateUnits(v, direct), fits);
        const std::optional<std::int64_t> shown = UnitsShown(text);
        ASSERT_EQ(fits, shown.has_value()) << text;
        if (fits) {
            ++fitting;
            EXPECT_EQ(units, *shown) << text;
            EXPECT_EQ(direct, *shown) << text;
            char buf[MaxCoordinateText];
            EXPECT_EQ(std::string(buf, PutCompactUnits(units, buf)), compact);
        }
        // The same number as the text; the long form (also of NaN and the infinities) as it is.
        if (text.find('E') != std::string::npos)
            EXPECT_EQ(compact, text);
        else
            EXPECT_TRUE(test::SameBits(ParseNumberReference(compact), ParseNumberReference(text))) << compact << " " << text;
        alike += text == last;
        last = text;
    }
    EXPECT_GT(fitting, values.size() / 2);
    EXPECT_GT(alike, values.size() / 4);  // neighbours that print alike were among them
}

// Texts at the limits of the faster paths of ParseNumber and FormatNumber: both must answer as
// the references do, and where the text is given, with that text.
TEST_F(NumbersTest, FastPathsMatchReferencesAtTheirLimits) {
    struct Row {
        std::string token;
        const char* text;  // the "0.0000" text, when known
    };
    const std::vector<Row> rows{
        // 18 and 19 significant digits, and 20 with trailing zeros, before and after the point.
        {"123456789012345678", "123456789012345678.0000"},
        {"1234567890123456789", "1.23456789012346E18"},
        {"12345678901234567890", "1.23456789012346E19"},
        {"1.00000000000000000000", "1.0000"},
        {"000000000000000000000000001.5", "1.5000"},
        {"0.000000000000000000000000001", "0.0000"},
        // Scales near ±27 and exponents of three and four digits.
        {"1e27", "1E27"}, {"1e-27", "0.0000"}, {"1e28", "1E28"}, {"1e-28", "0.0000"},
        {"1234567890123456789e-27", "0.0000"}, {"1234567890123456789e-28", "0.0000"},
        {"9999999999999999999e-15", "10000.0000"}, {"1e027", "1E27"}, {"1e0027", "1E27"},
        {"1e499", "1E499"}, {"1e500", "1E500"}, {"1.5e+003", "1500.0000"}, {"15e-3", "0.0150"},
        // The 18-digit step reaching the tie of the fourth decimal from below, and not reaching it.
        {"1.234549999999999999", "1.2346"}, {"-1.234549999999999999", "-1.2346"},
        {"1.23454999999999999", "1.2345"}, {"0.00004999999999999999999", "0.0001"},
        {"0.000049999999999999999", "0.0000"}, {"12345678.12344999999", "12345678.1235"},
        {"12345678.1234499999", "12345678.1234"},
        // Binary ties of the fourth decimal, and decimal ones that are not exact.
        {"0.03125", "0.0313"}, {"-0.03125", "-0.0313"}, {"2.00005", "2.0001"}, {"0.00005", "0.0001"},
        {"-0.00005", "-0.0001"}, {"1234.56785", nullptr}, {"8796093022207.00005", nullptr},
        // Around 2^43, where the direct path ends, 10^13 and 10^18, where the long form starts.
        {"8796093022208", "8796093022208.0000"}, {"8796093022207.9999995", nullptr},
        {"8796093022208.0000005", nullptr}, {"9999999999999.99995", "10000000000000.0000"},
        {"99999999999999999.99995", "100000000000000000.0000"}, {"999999999999999999.5", "1E18"},
        {"999999999999999999.43", "999999999999999999.0000"}, {"999999999999999999.49", "1E18"}, {"1e18", "1E18"},
        // The integer part written four digits at a time: its leading zeros, 9999 and 10000.
        {"0.1", "0.1000"}, {"-0.00004", "0.0000"}, {"7", "7.0000"}, {"-10.01", "-10.0100"},
        {"100.00005", "100.0001"}, {"9999.99994", "9999.9999"}, {"-9999.99995", "-10000.0000"},
        {"10000.00004", "10000.0000"}, {"123456789.5", "123456789.5000"},
        // Around 2^-20, below which the text is zero at once; the subnormals; the range edges.
        {"9.5367431640625e-7", "0.0000"}, {"9.536743164062499e-7", "0.0000"}, {"-9.5367431640626e-7", "0.0000"},
        {"3.64519953188247460253e-4951", "0.0000"}, {"3.36210314311209350626e-4932", "0.0000"},
        {"1.18973149535723176502e4932", "1.18973149535723E4932"}, {"-0", "0.0000"}, {"-0.000000", "0.0000"},
        // Blanks, a NUL and a long token go the long way.
        {" 1.5", "1.5000"}, {"1.5 ", "1.5000"}, {"1.5\0x"s, "1.5000"}, {std::string(70, '1'), "1.11111111111111E62"}};
    for (const Row& row : rows) {
        SCOPED_TRACE("token \"" + Shown(row.token) + "\"");
        Extended fast = 0, exact = 0;
        ASSERT_NO_THROW(fast = ParseNumber(row.token));
        ASSERT_NO_THROW(exact = ParseNumberReference(row.token));
        ASSERT_EQ(Bits(fast), Bits(exact));
        for (Extended v : {fast, std::nextafter(fast, 0.0L), std::nextafter(fast, 2 * fast)}) {
            std::string text = FormatNumber(v, "0.0000").Str();
            EXPECT_EQ(text, FormatNumberReference(v, "0.0000").Str()) << Bits(v);
            EXPECT_EQ(DirectText(v), text) << Bits(v);
            const std::string kept = RegisterText(v);
            if (!kept.empty()) {
                EXPECT_EQ(kept, text) << Bits(v);
            }
            if (row.text && v == fast) {
                EXPECT_EQ(text, row.text) << Bits(v);
            }
        }
    }
    for (std::string text : {"1e5000"s, "1.2.3"s, "1e6000"s, "12345678901234567890x"s, "-"s, "1e+-5"s})
        ExpectRejected(text);
}

// The text kept in registers is the written text for every value below 10^4 that the direct
// path writes (its lengths 6 to 10, signs, the zero that drops its sign, ties) and for zeros and
// the values too small for a digit, and is left to the long way for the others.
TEST_F(NumbersTest, TextInRegistersIsTheWrittenText) {
    const Extended tiny = std::numeric_limits<Extended>::denorm_min();
    for (Extended v : {0.0L, -0.0L, 1.5L, -1.5L, 0.03125L, -0.03125L, -0.00004L, 0.00005L, 9999.99994L, -9999.99994L,
                       12.25L, -123.0625L, 1000.5L, 9.5367431640625e-7L, std::ldexp(1.0L, 42) / 1e9L, tiny, -tiny,
                       1e-30L, -1e-30L, std::nextafter(9.5367431640625e-7L, 0.0L), -std::ldexp(1.0L, -21)})
        EXPECT_EQ(RegisterText(v), FormatNumberReference(v, "0.0000").Str()) << Bits(v);
    for (Extended v : {9999.99995L, 10000.0L, -12345.5L, 1e12L, std::ldexp(1.0L, 43)})
        EXPECT_EQ(RegisterText(v), "") << Bits(v);
    std::mt19937_64 rng(21);
    for (int i = 0; i < 200000; ++i) {
        const Extended v = std::ldexp(static_cast<Extended>(static_cast<std::int64_t>(rng())), -static_cast<int>(rng() % 60) - 14);
        const std::string kept = RegisterText(v);
        if (!kept.empty()) {
            ASSERT_EQ(kept, FormatNumberReference(v, "0.0000").Str()) << Bits(v);
        }
    }
}

// A double's extended value by integer steps is the x87 conversion's, bit for bit: zeros,
// subnormals, the range's edges, infinities, NaNs (a signalling one made quiet) and random bits;
// stored whole, its six unused bytes are zero.
TEST_F(NumbersTest, DoublesByIntegerStepsAreTheirExtendedValues) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::uint64_t> patterns = {
        std::bit_cast<std::uint64_t>(0.0), std::bit_cast<std::uint64_t>(-0.0), std::bit_cast<std::uint64_t>(1.0),
        std::bit_cast<std::uint64_t>(-0.1), std::bit_cast<std::uint64_t>(inf), std::bit_cast<std::uint64_t>(-inf),
        std::bit_cast<std::uint64_t>(std::numeric_limits<double>::max()),
        std::bit_cast<std::uint64_t>(std::numeric_limits<double>::min()),
        std::bit_cast<std::uint64_t>(std::numeric_limits<double>::denorm_min()),
        std::bit_cast<std::uint64_t>(-std::numeric_limits<double>::denorm_min()),
        0x000FFFFFFFFFFFFFu, 0x0008000000000000u, 0x7FF8000000000000u, 0xFFF0000000000001u, 0x7FF4000000000000u};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t r = rng();
        patterns.push_back(i % 4 == 0 ? r & 0x800FFFFFFFFFFFFFu : r);  // a quarter of them subnormal
    }
    for (const std::uint64_t pattern : patterns) {
        const double d = std::bit_cast<double>(pattern);
        const Extended expected = static_cast<Extended>(d);
        Extended got;
        std::memset(&got, 0x5A, sizeof got);
        direct::StoreWhole(got, direct::BitsOfDouble(d));
        ASSERT_EQ(std::memcmp(&got, &expected, 10), 0) << std::hex << pattern << ": " << Bits(got) << " against " << Bits(expected);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&got);
        ASSERT_TRUE(std::all_of(bytes + 10, bytes + 16, [](unsigned char b) { return b == 0; })) << std::hex << pattern;
    }
}

// The direct reading works on integers of up to 19 digits times 10^-27 to 10^27: walks of
// integers around every power of two that such a value can hold, for every scale, and around the
// limits of the digit count. Carries past the top bit, exact powers of two and ties of the
// positive scales all lie on these walks. Both paths must give the same bits.
TEST_F(NumbersTest, DirectReadingAgreesAroundPowersOfTwo) {
    using U128 = unsigned __int128;
    const std::uint64_t limit = 9999999999999999999u;
    int tried = 0;
    auto check = [&](std::uint64_t m, int scale) {
        std::string token = std::to_string(m) + "e" + std::to_string(scale);
        Extended fast = ParseNumber(token), exact = ParseNumberReference(token);
        ++tried;
        return Bits(fast) == Bits(exact) ? std::string() : token + ": " + Bits(fast) + " vs " + Bits(exact);
    };
    for (int scale = -27; scale <= 27; ++scale) {
        // m * 10^scale near 2^j: m near 2^j / 10^scale, for each j that gives m within 19 digits.
        for (int j = -100; j <= 160; ++j) {
            long double center = std::ldexp(1.0L, j) / std::pow(10.0L, static_cast<long double>(scale));
            if (center < 1 || center > static_cast<long double>(limit)) continue;
            auto m0 = static_cast<std::uint64_t>(center);
            for (std::uint64_t m = m0 > 8 ? m0 - 8 : 1; m <= m0 + 8 && m <= limit; ++m) {
                std::string failure = check(m, scale);
                ASSERT_EQ(failure, "");
            }
        }
        for (std::uint64_t m = limit - 8; m <= limit && m >= limit - 8; ++m) ASSERT_EQ(check(m, scale), "");
    }
    // Ties of 64 bits for positive scales: m * 5^scale = (2q + 1) * 2^(d - 1) lies halfway between
    // q and q + 1, once with q even and once odd, and one apart from the tie on either side.
    for (int scale = 1; scale <= 3; ++scale) {
        std::uint64_t five = 1;
        for (int i = 0; i < scale; ++i) five *= 5;
        for (int d = 1; d <= 3; ++d) {
            for (std::uint64_t q = (std::uint64_t{1} << 63) + 1000003; q < (std::uint64_t{1} << 63) + 1000203; ++q) {
                U128 tie = (U128{2} * q + 1) << (d - 1);
                if (tie % five != 0) continue;
                U128 m = tie / five;
                if (m > limit) continue;
                for (U128 k = m - 1; k <= m + 1; ++k) ASSERT_EQ(check(static_cast<std::uint64_t>(k), scale), "");
            }
        }
    }
    EXPECT_GT(tried, 20000);
}

// The values of a negative scale that come closest to a midpoint: m * 10^-n within k / 5^n of
// (2h + 1) halves of a last place, k = ±1, ±2, ±3. The reciprocal of 5^n is cut, so these are
// the ones its product could put on the wrong side (only for n = 27 can it come near enough).
// m solves m * 2^g = k (mod 5^n) for the place g of each binade.
TEST_F(NumbersTest, DirectReadingNearMidpointsOfNegativeScales) {
    using U128 = unsigned __int128;
    const std::uint64_t limit = 9999999999999999999u;
    int tried = 0;
    // From 5^24 on the classes are sparse enough to walk whole; below, no product comes close.
    for (int n = 24; n <= 27; ++n) {
        std::uint64_t p = 1;
        for (int i = 0; i < n; ++i) p *= 5;
        auto mulmod = [p](std::uint64_t a, std::uint64_t b) { return static_cast<std::uint64_t>(U128{a} * b % p); };
        const std::uint64_t halfMod = (p + 1) / 2;  // the inverse of 2
        for (int a = 0; a < 64; ++a) {
            std::uint64_t low = std::uint64_t{1} << a;
            if (low > limit) break;
            std::uint64_t high = a == 63 ? limit : std::min(limit, (std::uint64_t{1} << (a + 1)) - 1);
            // The leading bit of m / 10^n: near a - n * log2(10); either neighbour may hold.
            int e0 = a - static_cast<int>(std::floor(n * 3.321928094887362));
            for (int e = e0 - 2; e <= e0 + 1; ++e) {
                int g = 64 - e - n;  // m * 2^g / 5^n counts halves of the last place
                if (g < 0) continue;
                std::uint64_t inverse = 1;
                for (int i = 0; i < g; ++i) inverse = mulmod(inverse, halfMod);
                for (std::int64_t k : {1, 2, 3, -1, -2, -3}) {
                    std::uint64_t residue = mulmod(k > 0 ? static_cast<std::uint64_t>(k) : p - static_cast<std::uint64_t>(-k), inverse);
                    U128 m = residue;
                    if (m < low) m += (low - m + p - 1) / p * p;
                    for (; m <= high; m += p) {
                        std::string token = std::to_string(static_cast<std::uint64_t>(m)) + "e-" + std::to_string(n);
                        Extended fast = ParseNumber(token), exact = ParseNumberReference(token);
                        ASSERT_EQ(Bits(fast), Bits(exact)) << token;
                        ++tried;
                    }
                }
            }
        }
    }
    EXPECT_GT(tried, 1000);
}

// Bytes right after a run of digits, and digit runs of every length up to past 19 and 27: the
// eight-at-a-time reading must stop and count exactly where the plain one does.
TEST_F(NumbersTest, DirectReadingOfDigitRuns) {
    std::string digits = "98765432109876543210987654321";
    for (std::size_t integer = 0; integer <= 21; ++integer) {
        for (std::size_t fraction : {0, 1, 7, 8, 9, 16, 17}) {
            for (const char* sign : {"", "-", "+"}) {
                std::string token = sign + digits.substr(0, integer);
                if (fraction || integer == 0) token += "." + digits.substr(integer, fraction);
                for (std::string text : {token, "0000" + token.substr(token[0] == '-' || token[0] == '+'), token + "e-5"}) {
                    SCOPED_TRACE(text);
                    std::string fast = OutcomeOf(&ParseNumber, text), exact = OutcomeOf(&ParseNumberReference, text);
                    EXPECT_EQ(fast, exact);
                }
            }
        }
    }
    for (char after : {'/', ':', '\0', '\x80', '\xAF', '\xB0', '\xB9', '\xBA', '\xFF', 'e', ' ', '.'}) {
        for (std::size_t run = 1; run <= 9; ++run) {
            std::string text = digits.substr(0, run) + after + "5";
            SCOPED_TRACE(Shown(text));
            EXPECT_EQ(OutcomeOf(&ParseNumber, text), OutcomeOf(&ParseNumberReference, text));
        }
    }
}

// "d", "dd" and "d.d" are taken by a look-up: every such token with either mark, signs, what may follow
// it and the bytes past the end that the reader may look at (which must not count).
TEST_F(NumbersTest, ShortestTokensAgreeWithTheReference) {
    std::vector<std::string> shapes{""};  // a sign alone, the shape's digits in the slack
    for (char a = '0'; a <= '9'; ++a) {
        shapes.push_back(std::string(1, a));
        for (char b = '0'; b <= '9'; ++b) {
            shapes.push_back(std::string{a, '.', b});
            shapes.push_back(std::string{a, b});
        }
    }
    for (char mark : {'.', ','}) {
        DecimalMark = mark;
        for (const std::string& shape : shapes) {
            for (const char* sign : {"", "-", "+"}) {
                for (const char* after : {"", " ", " 5", "5", ".", ".5", ",5", "e1", "x"}) {
                    std::string text = sign + shape + after;
                    if (mark == ',') std::replace(text.begin(), text.end(), '.', ',');
                    std::string token = text.substr(0, text.find(' '));
                    std::string expected = OutcomeOf(&ParseNumberReference, token);
                    for (const char* slack : {"7777", "    ", "5 5 ", "55 5", ".5 5"}) {
                        SCOPED_TRACE("\"" + text + "\" then \"" + slack + "\"");
                        std::string buffer = text + slack + std::string(TokenSlack, '7');
                        const char* begin = buffer.data();
                        Extended v = 0;
                        std::string got;
                        try {
                            const char* stop = ParseToken(begin, begin + text.size(), v);
                            got = "accepted, bits " + Bits(v);
                            EXPECT_EQ(stop - begin, static_cast<std::ptrdiff_t>(token.size()));
                        } catch (const EConvertError& e) {
                            got = e.Message();
                        }
                        EXPECT_EQ(got, expected);
                    }
                }
            }
        }
    }
}

TEST_F(NumbersTest, DisplayNumberTableWithPointAndComma) {
    struct Row {
        const char* value;
        const char* text;
    };
    const std::initializer_list<Row> rows{
        {"0", "0.000"},          {"1.23456", "1.235"},    {"12.3456", "12.350"},     {"123.456", "123.500"},
        {"1234.56", "1235.000"}, {"999.9996", "1000.000"}, {"9999.4", "9999.000"},  {"9999.5", "1E4"},
        {"10500", "1.05E4"},     {"12345.678", "1.235E4"}, {"-12345.678", "-1.235E4"}, {"1000", "1000.000"},
        {"-1000", "-1000.000"},  {"0.05", "0.050"},        {"0.0005", "0.001"},     {"0.0004", "0.000"},
        {"-0.0004", "0.000"},    {"-0.5", "-0.500"},       {"1.0625", "1.063"},     {"-1.0625", "-1.063"},
        {"1e20", "1E20"},        {"-0", "0.000"},          {"1e-4950", "0.000"},    {"1e4932", "1E4932"}};
    for (char mark : {'.', ','}) {
        for (Row row : rows) {
            SCOPED_TRACE(std::string(row.value) + " with separator " + mark);
            DecimalMark = '.';
            Extended v = ParseNumber(row.value);
            DecimalMark = mark;
            std::string expected = row.text;
            for (char& c : expected)
                if (c == '.') c = mark;
            EXPECT_EQ(DisplayNumber(v).Str(), expected) << Bits(v);
        }
    }
}

TEST_F(NumbersTest, RoundDigitsRecord) {
    DigitRecord zero = RoundDigits(-0.0L, 18, 4);
    EXPECT_EQ(zero.Exponent, 0);
    EXPECT_FALSE(zero.Negative);
    EXPECT_EQ(zero.Count, 0);

    DigitRecord r = RoundDigits(-0.0625L, 4, 3);  // 0.0625 -> 0.063
    EXPECT_EQ(r.Exponent, -1);
    EXPECT_TRUE(r.Negative);
    EXPECT_EQ(r.DigitText(), "63");

    DigitRecord gone = RoundDigits(-0.00004L, 18, 4);
    EXPECT_EQ(gone.Exponent, 0);
    EXPECT_FALSE(gone.Negative);
    EXPECT_EQ(gone.Count, 0);

    DigitRecord carry = RoundDigits(0.5L, 18, 0);  // K = 0, first dropped digit 5
    EXPECT_EQ(carry.Exponent, 1);
    EXPECT_EQ(carry.DigitText(), "1");

    DigitRecord full = RoundDigits(ParseNumber("0.1"), 18, 9999);  // 18 digits of the binary value
    EXPECT_EQ(full.Exponent, 0);
    EXPECT_EQ(full.DigitText(), "1");
    DigitRecord third = RoundDigits(1.0L / 3, 18, 9999);
    EXPECT_EQ(third.DigitText(), "333333333333333333");
    DigitRecord tiny = RoundDigits(std::numeric_limits<Extended>::denorm_min(), 18, 9999);
    EXPECT_EQ(tiny.Exponent, -4950);
    EXPECT_EQ(tiny.DigitText(), "36451995318824746");
    DigitRecord huge = RoundDigits(std::numeric_limits<Extended>::max(), 18, 9999);
    EXPECT_EQ(huge.Exponent, 4933);
    EXPECT_EQ(huge.DigitText(), "118973149535723177");
}

// A placement's matrix multiplies coordinates, so its numbers keep twelve decimals; what changes
// nothing is dropped, and the text reads back within half a unit of the twelfth decimal.
TEST_F(NumbersTest, MatrixNumberTable) {
    const struct {
        Extended value;
        const char* text;
    } rows[] = {
        {0, "0"},
        {-0.0L, "0"},
        {1, "1"},
        {-25, "-25"},
        {0.5L, "0.5"},
        {0.70710678118654752440L, "0.707106781187"},
        {-0.86602540378443864676L, "-0.866025403784"},
        {2.5e-12L, "0.000000000003"},  // half away from zero
        {-4e-13L, "0"},
        {123456.000000000000499L, "123456"},
        {999999999999.9999999996L, "1000000000000"},
        {1e20L, "1E20"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FormatNumber(row.value, kMatrixPattern).Str(), row.text);
        EXPECT_EQ(FormatNumberReference(row.value, kMatrixPattern).Str(), row.text);
        if (std::fabs(row.value) < 1e18L) {
            EXPECT_LE(std::fabs(ParseNumber(row.text) - row.value), 0.5e-12L);
        }
    }
    DecimalMark = ',';
    EXPECT_EQ(FormatNumber(0.25L, kMatrixPattern).Str(), "0,25");
}

TEST_F(NumbersTest, OtherPatternsAreRefused) {
    EXPECT_THROW(FormatNumber(1.0L, "0.00"), std::invalid_argument);
}

TEST_F(NumbersTest, SeparatorRules) {
    DecimalMark = ',';
    {
        PointScope scope;
        EXPECT_EQ(DecimalMark, '.');
        EXPECT_EQ(FormatNumber(ParseNumber("12.5"), "0.0000").Str(), "12.5000");
        ExpectRejected("12,5");
    }
    EXPECT_EQ(DecimalMark, ',');
    EXPECT_EQ(DisplayNumber(12.5L).Str(), "12,500");
    // Outside a scope the parser follows the separator as well.
    EXPECT_EQ(ParseNumber("2,5"), 2.5L);
    EXPECT_THROW(ParseNumber("2.5"), EConvertError);
}

TEST_F(NumbersTest, PointScopeRestoresOnError) {
    DecimalMark = ',';
    EXPECT_THROW(
        {
            PointScope scope;
            ParseNumber("1,5");
        },
        EConvertError);
    EXPECT_EQ(DecimalMark, ',');
    {
        PointScope outer;
        DecimalMark = ';';
    }
    EXPECT_EQ(DecimalMark, ',');
}

TEST_F(NumbersTest, DecimalMarkOfLocale) {
    EXPECT_EQ(DecimalMarkOfLocale(""), '.');
    EXPECT_EQ(DecimalMarkOfLocale("C"), '.');
    EXPECT_EQ(DecimalMarkOfLocale("POSIX"), '.');
    EXPECT_EQ(DecimalMarkOfLocale("xx_NOWHERE.UTF-8"), '.');
    EXPECT_EQ(DecimalMarkOfLocale("de_DE.UTF-8"), ',');
    EXPECT_EQ(DecimalMarkOfLocale("en_US.UTF-8"), '.');
}

class EnvironmentGuard {
public:
    EnvironmentGuard() {
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(kNames[i]);
            had_[i] = v != nullptr;
            if (v) saved_[i] = v;
        }
    }
    ~EnvironmentGuard() {
        for (int i = 0; i < 3; ++i) {
            if (had_[i]) setenv(kNames[i], saved_[i].c_str(), 1);
            else unsetenv(kNames[i]);
        }
    }
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_NUMERIC", "LANG"};

private:
    bool had_[3];
    std::string saved_[3];
};

TEST_F(NumbersTest, LoadDecimalMarkOrder) {
    EnvironmentGuard guard;
    struct Case {
        const char* all;
        const char* numeric;
        const char* lang;
        char mark;
    };
    for (Case c : std::initializer_list<Case>{{nullptr, nullptr, nullptr, '.'},
                                              {"", "", "", '.'},
                                              {nullptr, nullptr, "de_DE.UTF-8", ','},
                                              {nullptr, "de_DE.UTF-8", "C", ','},
                                              {"C", "de_DE.UTF-8", "de_DE.UTF-8", '.'},
                                              {"", "de_DE.UTF-8", "C", ','},
                                              {"xx_NOWHERE", "de_DE.UTF-8", nullptr, '.'}}) {
        const char* values[3] = {c.all, c.numeric, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) setenv(EnvironmentGuard::kNames[i], values[i], 1);
            else unsetenv(EnvironmentGuard::kNames[i]);
        }
        DecimalMark = '#';
        LoadDecimalMark();
        EXPECT_EQ(DecimalMark, c.mark) << (c.all ? c.all : "-") << " " << (c.numeric ? c.numeric : "-") << " "
                                       << (c.lang ? c.lang : "-");
    }
    // The process's own locale is left alone.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(NumbersTest, ProcessLocaleDoesNotMatter) {
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(set, nullptr) << "de_DE.UTF-8 must be installed (Debian: locales-all)";
    struct Restore {
        ~Restore() { std::setlocale(LC_ALL, "C"); }
    } restore;
    {
        PointScope scope;
        EXPECT_EQ(ParseNumber("1234.5678"), ParseNumberReference("1234.5678"));
        EXPECT_EQ(ParseNumber("-1.25e1"), -12.5L);
        EXPECT_THROW(ParseNumber("1,5"), EConvertError);
        EXPECT_EQ(FormatNumber(-1234.5L, "0.0000").Str(), "-1234.5000");
        EXPECT_EQ(FormatNumber(1.5e20L, "0.0000").Str(), "1.5E20");
    }
    DecimalMark = '.';
    EXPECT_EQ(DisplayNumber(12.3456L).Str(), "12.350");
    DecimalMark = ',';
    EXPECT_EQ(DisplayNumber(12345.678L).Str(), "1,235E4");
    EXPECT_EQ(DecimalMarkOfLocale("C"), '.');
}

}  // namespace
}  // namespace meshmill
