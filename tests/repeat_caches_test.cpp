// The caches of repeated tokens and texts: a value found gives exactly what reading or writing
// it anew gives, and whether the caches look at all is decided by samples.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/lines.h"
#include "core/numbers.h"
#include "core/numbers/direct.h"
#include "core/numbers/in_place.h"
#include "core/numbers/repeat_sampler.h"
#include "core/numbers/text_cache.h"
#include "core/numbers/token_cache.h"

namespace meshmill {
namespace {

// What reading a token gave: its value's bits and how far it read, or the error's text.
struct Outcome {
    std::optional<std::string> bits;
    std::ptrdiff_t read = 0;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    if (!o.bits) return os << "error '" << o.error << "'";
    os << "read " << o.read << ", bits";
    for (unsigned char c : *o.bits) os << ' ' << static_cast<int>(c);
    return os;
}

std::string BitsOf(const Extended& v) { return std::string(reinterpret_cast<const char*>(&v), 10); }

// The token's bytes, then the slack a line view has, holding whatever follows in the buffer.
template <typename Read>
Outcome ReadOne(const std::string& token, const std::string& slack, Read&& read) {
    std::string buffer = token + slack + std::string(LineFile::ViewSlack, '7');
    Outcome o;
    Extended value = 0;
    try {
        o.read = read(buffer.data(), buffer.data() + token.size(), value) - buffer.data();
        o.bits = BitsOf(value);
    } catch (const Exception& e) {
        o.error = e.Message();
    }
    return o;
}

Outcome Direct(const std::string& token, const std::string& slack = "") {
    return ReadOne(token, slack, [](const char* p, const char* end, Extended& v) { return direct::ReadToken(p, end, v, '.'); });
}

Outcome Cached(TokenCache& cache, const std::string& token, const std::string& slack = "") {
    return ReadOne(token, slack, [&](const char* p, const char* end, Extended& v) { return cache.Read(p, end, v); });
}

// Each token read twice through one cache, the second time where the first put it: both give
// what reading it directly gives. The line ends after the token; digits behind the end, where
// a longer token's bytes would stand, must not count.
TEST(TokenCache, FoundTokensAreReadTokens) {
    PointScope scope;
    auto cache = std::make_unique<TokenCache>();
    const std::string tokens[] = {"0", "1", "-1", "+2", "10", "0.5", "-0.5", "-0", ".5", "5.", "1e5", "-1.25e-3",
                                  "12", "1234567", "12345678", "0.000001", "1 2", "1x", "-", ".", "e5", "1,5", "9e9999",
                                  std::string("1\0", 2), std::string("1\0002", 3), "\x80", "1e-4950"};
    const std::string slacks[] = {"", " 5 6", "2 ", "234567", "\r\n", std::string(1, '\0')};
    for (const std::string& slack : slacks)
    for (int pass = 0; pass < 2; ++pass)
    for (const std::string& token : tokens) {
        SCOPED_TRACE("'" + token + "' before '" + slack + "', pass " + std::to_string(pass));
        EXPECT_EQ(Cached(*cache, token, slack), Direct(token, slack));
    }
    // A text that the cache holds, in a longer line: the line decides how much is the token.
    EXPECT_EQ(Cached(*cache, "1234567"), Direct("1234567"));
    EXPECT_EQ(Cached(*cache, "1", "234567"), Direct("1", "234567"));
    EXPECT_EQ(*Cached(*cache, "1", "234567").bits, BitsOf(1));
}

// Far more distinct tokens than the cache has room for, in random order: entries are replaced
// all the time and never give another token's value.
TEST(TokenCache, ReplacedEntriesGiveNoStaleValues) {
    PointScope scope;
    auto cache = std::make_unique<TokenCache>();
    std::mt19937 rng(5);
    const char* const shapes[] = {"%d", "-%d", "0.%d", "-%d.5", "%de1"};
    for (int i = 0; i < 200000; ++i) {
        char token[32];
        std::snprintf(token, sizeof token, shapes[rng() % 5], static_cast<int>(rng() % (i < 100000 ? 80 : 3000)));
        const Outcome want = Direct(token), got = Cached(*cache, token);
        if (got != want) {
            ADD_FAILURE() << "token '" << token << "' at read " << i;
            return;
        }
    }
}

// Texts written twice through one cache: found or not, the text PutCoordinate writes.
TEST(TextCache, FoundTextsAreWrittenTexts) {
    PointScope scope;
    auto cache = std::make_unique<TextCache>();
    std::mt19937_64 rng(9);
    std::vector<Extended> pool = {0, -0.0L, 1, -1, 0.5L, 10, 0.00005L, -0.00005L, 0.000049999L, 9999.99995L, 1e12L,
                                  -123456789.98765L, 1e-30L, 8796093022208.5L, 1e300L};
    // Values that share their significand and differ in the exponent only.
    for (Extended base : {1.0L, 1.5L, 0.1L, -3.3L})
        for (int k = -12; k <= 12; ++k) pool.push_back(std::ldexp(base, k));
    for (int i = 0; i < 64; ++i) pool.push_back(static_cast<Extended>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 1000);
    for (int i = 0; i < 300000; ++i) {
        // Mostly the pool, which repeats; now and then a value of its own, which does not.
        Extended v = rng() % 4 ? pool[rng() % pool.size()]
                               : static_cast<Extended>(static_cast<std::int64_t>(rng() % 20000000001) - 10000000000) / 1000000;
        char want[MaxCoordinateText], got[MaxCoordinateText];
        const std::string a(want, direct::PutCoordinate(v, want, '.')), b(got, cache->Put(v, got));
        if (a != b) {
            ADD_FAILURE() << "value " << static_cast<double>(v) << " at write " << i << ": '" << b << "', expected '" << a << "'";
            return;
        }
    }
}

// Points written again and again through one cache: found or not, " < X, Y, Z >" of the texts
// PutCoordinate writes. The points share coordinates in other places, differ in one sign or
// exponent only, and some are too long to be kept.
TEST(TextCache, FoundPointsAreWrittenPoints) {
    PointScope scope;
    auto cache = std::make_unique<TextCache>();
    std::mt19937_64 rng(11);
    const std::vector<Extended> values = {0, -0.0L, 1, -1, 2, 0.5L, 0.00005L, -0.00005L, 9999.99995L, -9999.9999L,
                                          1e12L, -123456789.98765L, 1e-30L, 1e300L, -1e300L};
    struct Triple {
        Extended x, y, z;
    };
    std::vector<Triple> pool;
    for (int i = 0; i < 200; ++i) {
        const Extended x = values[rng() % values.size()], y = values[rng() % values.size()],
                       z = static_cast<Extended>(static_cast<std::int64_t>(rng() % 20001) - 10000) / 1000;
        // The same three in another order, and one coordinate of another sign or exponent.
        for (const Triple& t : {Triple{x, y, z}, Triple{y, z, x}, Triple{z, x, y}, Triple{x, y, -z}, Triple{x, y, 2 * z}})
            pool.push_back(t);
    }
    pool.push_back({1e300L, -1e300L, -123456789.98765L});  // longer than an entry holds
    for (int i = 0; i < 300000; ++i) {
        const Triple t = rng() % 8 ? pool[rng() % pool.size()]
                                   : Triple{static_cast<Extended>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 1000,
                                            values[rng() % values.size()], 1};
        char want[3 * MaxCoordinateText + 16], got[3 * MaxCoordinateText + 16];
        char* w = want;
        for (const Extended* v : {&t.x, &t.y, &t.z}) {
            std::memcpy(w, v == &t.x ? " < " : ", ", v == &t.x ? 3 : 2);
            w = direct::PutCoordinate(*v, w + (v == &t.x ? 3 : 2), '.');
        }
        std::memcpy(w, " >", 2);
        const std::string a(want, w + 2), b(got, cache->PutPoint(t.x, t.y, t.z, got));
        if (a != b) {
            ADD_FAILURE() << "point at write " << i << ": '" << b << "', expected '" << a << "'";
            return;
        }
    }
}

// The sampler keeps looking while at least half of a sample's looks find their value, and
// otherwise passes the next kSkip by before sampling again.
TEST(RepeatSampler, LooksWhileHalfOfASampleIsFound) {
    RepeatSampler sampler;
    auto sample = [&](std::uint32_t found) {
        for (std::uint32_t i = 0; i < RepeatSampler::kSample; ++i) {
            ASSERT_TRUE(sampler.Looking()) << "look " << i;
            if (i < found) sampler.Found();
        }
    };
    sample(RepeatSampler::kSample / 2);
    sample(RepeatSampler::kSample / 2 - 1);
    for (std::uint32_t i = 0; i < RepeatSampler::kSkip; ++i) {
        if (sampler.Looking()) {
            ADD_FAILURE() << "looked after a poor sample, at " << i;
            return;
        }
    }
    sample(RepeatSampler::kSample);
    EXPECT_TRUE(sampler.Looking());
}

}  // namespace
}  // namespace meshmill
