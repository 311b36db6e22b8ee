// Differential tests of the number text against the independent model of support/number_oracle.h,
// which shares no code with the core. MESHMILL_ORACLE_ROUNDS=<n> runs n times as many cases.

#include "core/numbers.h"
#include "core/numbers/digits.h"
#include "core/numbers/direct.h"
#include "support/bits.h"
#include "support/number_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace meshmill {
namespace {

int Rounds() {
    const char* text = std::getenv("MESHMILL_ORACLE_ROUNDS");
    int n = text ? std::atoi(text) : 1;
    return n > 0 ? n : 1;
}

using namespace test;

// ---------------------------------------------------------------------------------------------
// Values

class Values {
public:
    explicit Values(std::uint64_t start) : random_(start) {}

    std::uint64_t Next() { return random_(); }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Random significand, binary exponent of the leading bit in [low, high], either sign.
    Extended Binary(int low, int high) {
        std::uint64_t m = Next() | (std::uint64_t{1} << 63);
        Extended v = std::ldexp(static_cast<Extended>(m), Between(low, high) - 63);
        return Next() & 1 ? -v : v;
    }

    Extended Subnormal() {
        std::uint64_t m = Next() >> Between(1, 63);
        Extended v = std::ldexp(static_cast<Extended>(m), -16445);
        return Next() & 1 ? -v : v;
    }

    // A decimal text that ends in 5 right after the digit where the output rounds.
    std::string HalfwayText(int integerDigits, int decimals) {
        std::string s = Next() & 1 ? "-" : "";
        for (int i = 0; i < integerDigits; ++i) s += static_cast<char>('0' + Between(i == 0 ? 1 : 0, 9));
        if (integerDigits == 0) s += '0';
        s += '.';
        for (int i = 0; i < decimals; ++i) s += static_cast<char>('0' + Between(0, 9));
        return s + "5";
    }

    // j + k/2^bits with k odd: k/32 ends in a 5 at the fifth decimal, k/16 at the fourth.
    Extended ExactTie(int bits, std::uint64_t integerLimit) {
        Extended j = static_cast<Extended>(Next() % integerLimit);
        auto k = static_cast<Extended>((Next() % (std::uint64_t{1} << (bits - 1))) * 2 + 1);
        Extended v = j + std::ldexp(k, -bits);
        return Next() & 1 ? -v : v;
    }

private:
    std::mt19937_64 random_;
};

void CheckDigits(Extended v, const Exact& x, int precision, int decimals) {
    Rounded want = RoundRule(x, precision, decimals);
    DigitRecord got = RoundDigits(v, precision, decimals);
    ASSERT_EQ(got.DigitText(), want.digits) << "RoundDigits(" << Bits(v) << ", " << precision << ", " << decimals << ")";
    ASSERT_EQ(got.Exponent, want.exponent) << "RoundDigits(" << Bits(v) << ", " << precision << ", " << decimals << ")";
    ASSERT_EQ(got.Negative, want.negative) << "RoundDigits(" << Bits(v) << ", " << precision << ", " << decimals << ")";
}

void CheckOutputs(Extended v) {
    Exact x = Expand(v);
    CheckDigits(v, x, 18, 9999);
    std::string expected = ExpectedFormat(x);
    char direct[MaxCoordinateText];
    ASSERT_EQ(std::string(direct, direct::PutCoordinate(v, direct, DecimalMark)), expected) << "direct::PutCoordinate of " << Bits(v);
    std::string got = FormatNumber(v, "0.0000").Str();
    ASSERT_EQ(got, expected) << "FormatNumber of " << Bits(v) << " = 0." << x.digits.substr(0, 40) << "e"
                             << x.exponent;
    ASSERT_EQ(FormatNumberReference(v, "0.0000").Str(), expected) << "FormatNumberReference of " << Bits(v);
    for (char mark : {'.', ','}) {
        DecimalMark = mark;
        std::string shown = DisplayNumber(v).Str();
        DecimalMark = '.';
        ASSERT_EQ(shown, ExpectedDisplay(x, mark))
            << "DisplayNumber of " << Bits(v) << " = 0." << x.digits.substr(0, 40) << "e" << x.exponent;
    }
}

void CheckRoundTrip(Extended v) {
    Exact x = Expand(v);
    std::string text = Text21(x);
    Extended fast = ParseNumber(text), exact = ParseNumberReference(text);
    ASSERT_TRUE(SameBits(fast, v)) << text << ": " << Bits(fast) << " expected " << Bits(v);
    ASSERT_TRUE(SameBits(exact, v)) << text << ": " << Bits(exact) << " expected " << Bits(v);
    // The full expansion, when it fits the examined characters.
    std::string full = (x.negative ? "-." : ".") + x.digits + "e" + std::to_string(x.exponent);
    if (!x.digits.empty() && full.size() <= 63) {
        ASSERT_TRUE(SameBits(ParseNumber(full), v)) << full;
        ASSERT_TRUE(SameBits(ParseNumberReference(full), v)) << full;
    }
}

class OracleTest : public ::testing::Test {
protected:
    void SetUp() override { DecimalMark = '.'; }
    void TearDown() override { DecimalMark = '.'; }
};

TEST_F(OracleTest, OutputsOfRandomValues) {
    Values values(20240611);
    const int n = 25000 * Rounds();
    for (int i = 0; i < n; ++i) {
        CheckOutputs(values.Binary(-20, 20));   // around 1
        CheckOutputs(values.Binary(10, 17));    // around 10^4
        CheckOutputs(values.Binary(56, 64));    // around 10^18
        CheckOutputs(values.Binary(-80, 130));  // the fast and the wide paths of the digits
        if (i % 500 == 0) {
            CheckOutputs(values.Subnormal());
            CheckOutputs(values.Binary(-16382, -16200));
            CheckOutputs(values.Binary(16200, 16383));
            CheckOutputs(values.Binary(-16000, 16000));
        }
        if (HasFatalFailure()) return;
    }
}

TEST_F(OracleTest, OutputsNearTies) {
    Values values(77);
    const int n = 8000 * Rounds();
    auto checkAround = [](Extended v) {
        CheckOutputs(v);
        CheckOutputs(std::nextafter(v, std::numeric_limits<Extended>::infinity()));
        CheckOutputs(std::nextafter(v, -std::numeric_limits<Extended>::infinity()));
    };
    for (int i = 0; i < n; ++i) {
        // Decimal halfway texts for four and for three decimals, read and one ulp beside.
        checkAround(ParseNumber(values.HalfwayText(values.Between(0, 6), 4)));
        checkAround(ParseNumber(values.HalfwayText(values.Between(0, 5), 3)));
        checkAround(ParseNumber(values.HalfwayText(values.Between(12, 18), values.Between(0, 4))));
        // Exact binary ties of the fourth and third decimal.
        checkAround(values.ExactTie(5, 100000));
        checkAround(values.ExactTie(4, 100000));
        checkAround(values.ExactTie(5, std::uint64_t{1} << 40));
        // Ties of the 18-digit step: a 19th digit 5 with nothing after it.
        std::uint64_t big = 1000000000000000000u + values.Next() % 8000000000000000000u;
        checkAround(static_cast<Extended>(big - big % 10 + 5));
        std::uint64_t n17 = 100000000000000000u + values.Next() % 900000000000000000u;
        checkAround(static_cast<Extended>(n17) + 0.5L);
        if (HasFatalFailure()) return;
    }
    for (const char* text : {"1e18", "9999.5", "9999.4995", "999999999999999999.96875", "0.00005", "0.0005",
                             "1e4", "10000", "99999.5", "1e-4", "0.000049999999999999999"}) {
        // Boundaries of the layouts, walked ulp by ulp.
        Extended v = ParseNumber(text);
        for (int k = 0; k < 40; ++k) {
            CheckOutputs(v);
            CheckOutputs(-v);
            v = std::nextafter(v, std::numeric_limits<Extended>::infinity());
        }
    }
}

TEST_F(OracleTest, RoundTrips) {
    Values values(4932);
    const int n = 25000 * Rounds();
    for (int i = 0; i < n; ++i) {
        CheckRoundTrip(values.Binary(-30, 64));
        CheckRoundTrip(values.Binary(-200, 200));
        if (i % 125 == 0) {
            CheckRoundTrip(values.Subnormal());
            CheckRoundTrip(values.Binary(-16382, 16383));
        }
        if (HasFatalFailure()) return;
    }
    CheckRoundTrip(std::numeric_limits<Extended>::max());
    CheckRoundTrip(std::numeric_limits<Extended>::min());
    CheckRoundTrip(std::numeric_limits<Extended>::denorm_min());
}

// Exact midpoints between neighbours, and texts just below and above them: the answer is known
// without any conversion.
TEST_F(OracleTest, Midpoints) {
    Values values(16445);
    const int n = 20000 * Rounds();
    int tried = 0;
    for (int i = 0; i < n; ++i) {
        // Only here do the midpoints fit the 63 examined characters.
        Extended low = std::fabs(values.Binary(-60, 140));
        Extended high = std::nextafter(low, std::numeric_limits<Extended>::infinity());
        if (!std::isfinite(high)) continue;
        // (2m + 1) * 2^(e-1) with low = m * 2^e, m taken at the place of the last bit.
        std::uint64_t m;
        int e;
        Decompose(low, m, e);
        Decimal twice = FromU64(m);
        Multiply(twice, 2);
        twice[0] += 1;
        Exact mid = ExpandScaled(twice, e - 1, false);
        std::string digits = mid.digits;
        int scale = mid.exponent - static_cast<int>(digits.size());  // value = digits * 10^scale
        if (scale > 0) {
            // An integer midpoint: half an ulp is at least 1, so the neighbours below go at 0.1.
            digits += std::string(scale, '0');
            scale = 0;
        }
        if (digits.size() + 8 > 63) continue;
        ++tried;
        bool lowIsEven = m % 2 == 0;
        std::string at = digits + "e" + std::to_string(scale);
        std::string above = digits + "1e" + std::to_string(scale - 1);
        std::string below = Decrement(digits) + "9e" + std::to_string(scale - 1);
        Extended tie = lowIsEven ? low : high;
        for (auto parse : {&ParseNumber, &ParseNumberReference}) {
            ASSERT_TRUE(SameBits(parse(at), tie)) << at << " gave " << Bits(parse(at)) << ", low " << Bits(low);
            ASSERT_TRUE(SameBits(parse(above), high)) << above;
            ASSERT_TRUE(SameBits(parse(below), low)) << below;
        }
    }
    EXPECT_GT(tried, n / 4);
}

// Random texts around the fast path's limits: both paths and the model give the same bits, or all
// three refuse.
TEST_F(OracleTest, FastPathAgreesWithReference) {
    Values values(27);
    const int n = 200000 * Rounds();
    for (int i = 0; i < n; ++i) {
        std::string s;
        if (values.Between(0, 9) == 0) s += ' ';
        if (values.Between(0, 3) == 0) s += values.Between(0, 1) ? '-' : '+';
        int digits = values.Between(0, 24);
        int point = values.Between(-1, digits);
        for (int k = 0; k < digits; ++k) {
            if (k == point) s += '.';
            s += static_cast<char>('0' + values.Between(0, 9));
        }
        if (point == digits) s += '.';
        if (values.Between(0, 1)) s += 'e' + std::to_string(values.Between(-45, 45));
        Extended fast = 0, exact = 0;
        bool fastOk = true, exactOk = true;
        try {
            fast = ParseNumber(s);
        } catch (const EConvertError&) {
            fastOk = false;
        }
        try {
            exact = ParseNumberReference(s);
        } catch (const EConvertError&) {
            exactOk = false;
        }
        ASSERT_EQ(fastOk, exactOk) << s;
        Extended model = 0;
        ASSERT_EQ(OracleParse(s, '.', model), fastOk) << s;
        if (fastOk) {
            ASSERT_TRUE(SameBits(fast, exact)) << s << ": " << Bits(fast) << " vs " << Bits(exact);
            ASSERT_TRUE(SameBits(fast, model)) << s << ": " << Bits(fast) << " vs the model's " << Bits(model);
        }
    }
}

// Tokens as exporters and people write them, in the shapes where the faster paths work and just
// beyond: both paths give the same bits and the same "0.0000" text, and now and then the text is
// checked against the full expansion too.
TEST_F(OracleTest, CommonTokensAgreeWithReferences) {
    Values values(1000003);
    const int n = 250000 * Rounds();
    char buf[64];
    for (int i = 0; i < n; ++i) {
        std::string token;
        int shape = values.Between(0, 5);
        double magnitude = std::ldexp(static_cast<double>(values.Next() >> 11), values.Between(-60, 40) - 53);
        double sign = values.Next() & 1 ? -1 : 1;
        switch (shape) {
        case 0:  // fixed, six decimals
            std::snprintf(buf, sizeof buf, "%.6f", sign * magnitude);
            token = buf;
            break;
        case 1:  // scientific, six or more decimals
            std::snprintf(buf, sizeof buf, "%.*e", values.Between(0, 20), sign * magnitude);
            token = buf;
            break;
        case 2:  // short tokens
            token = std::to_string(values.Between(-99, 99)) + (values.Between(0, 1) ? "" : ".5");
            break;
        default: {  // 1 to 21 random digits with a point somewhere and an exponent of 0 to 3 digits
            int digits = values.Between(1, 21);
            int point = values.Between(0, digits);
            token = values.Between(0, 1) ? "-" : "";
            for (int k = 0; k < digits; ++k) {
                if (k == point) token += '.';
                token += static_cast<char>('0' + values.Between(0, 9));
            }
            if (shape == 3) token += (values.Between(0, 1) ? "e" : "E") + std::to_string(values.Between(-40, 40));
            if (shape == 4) token += "e-0" + std::to_string(values.Between(0, 30));
        }
        }
        Extended fast = ParseNumber(token), exact = ParseNumberReference(token);
        ASSERT_TRUE(SameBits(fast, exact)) << token << ": " << Bits(fast) << " vs " << Bits(exact);
        std::string text = FormatNumber(fast, "0.0000").Str();
        ASSERT_EQ(text, FormatNumberReference(fast, "0.0000").Str()) << token << " = " << Bits(fast);
        if (i % 16 == 0) {
            ASSERT_EQ(text, ExpectedFormat(Expand(fast))) << token << " = " << Bits(fast);
        }
    }
}

// Walks down from ties of the fourth decimal in every decade of the direct formatting path, ulp by
// ulp, through the half unit of the 18th digit in which the 18-digit step still reaches the tie,
// and beyond it: fast and reference texts agree at every step, and the walk sees the text change.
TEST_F(OracleTest, FormatAgreesAcrossTheHalfUnitBelowTies) {
    Values values(180018);
    const int n = 600 * Rounds();
    for (int i = 0; i < n; ++i) {
        int integerDigits = values.Between(0, 12);  // up to 2^43
        std::string tie = values.HalfwayText(integerDigits, 4);
        Extended v = ParseNumber(tie);
        if (std::fabs(v) >= 0x1p43L) continue;
        std::string first = FormatNumberReference(v, "0.0000").Str(), last;
        // The half unit is at most 5 * 10^-18 of the value, under a hundred ulps.
        for (int k = 0; k < 250; ++k) {
            last = FormatNumberReference(v, "0.0000").Str();
            ASSERT_EQ(FormatNumber(v, "0.0000").Str(), last) << tie << " less " << k << " ulps: " << Bits(v);
            char direct[MaxCoordinateText];
            ASSERT_EQ(std::string(direct, direct::PutCoordinate(v, direct, DecimalMark)), last) << tie << " less " << k;
            v = std::nextafter(v, 0.0L);
        }
        EXPECT_NE(first, last) << tie;
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace meshmill
