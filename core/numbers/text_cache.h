#pragma once
// The "0.0000" texts of the coordinates written last, by their values' bits: where coordinates
// repeat, copying a text is cheaper than forming its digits. For the writers whose mark is the
// point. The points written last are kept whole as well: a mesh's corners repeat as points, and
// one look then takes the place of three.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/numbers.h"
#include "core/numbers/direct.h"
#include "core/numbers/repeat_sampler.h"

namespace meshmill {

class TextCache {
public:
    // direct::PutCoordinate(value, out, '.'): the same text. Writes up to sixteen bytes at
    // out whatever the text's length, within the MaxCoordinateText bytes a coordinate has room for.
    // Inlined also into PutPoint's three calls, which the compiler otherwise leaves as calls.
    [[gnu::always_inline]] char* Put(const Extended& value, char* out) noexcept {
        if (!sampler_.Looking()) return direct::PutCoordinate(value, out, '.');
        const auto [significand, signExponent] = direct::Load(value);
        Entry& entry = entries_[((significand ^ signExponent) * 0x9E3779B97F4A7C15u) >> (64 - kIndexBits)];
        if (entry.length != 0 && entry.significand == significand && entry.signExponent == signExponent) {
            sampler_.Found();
            std::memcpy(out, entry.text, sizeof entry.text);
            return out + entry.length;
        }
        // Not found: the text made in registers goes to both, so nothing is loaded back from out.
        direct::ShortText text;
        if (!direct::CoordinateText(value, text, '.')) [[unlikely]] return PutLong(value, out, entry);
        entry.significand = significand;
        entry.signExponent = signExponent;
        entry.length = static_cast<std::uint8_t>(text.length);
        std::memcpy(entry.text, &text.low, 8);
        std::memcpy(entry.text + 8, &text.high, 8);
        std::memcpy(out, &text.low, 8);
        std::memcpy(out + 8, &text.high, 8);
        return out + text.length;
    }

    // " < X, Y, Z >" of the three by Put: the same text. Writes within the room of three
    // coordinates and their separators, 3 * MaxCoordinateText + 16 bytes, whatever the length.
    char* PutPoint(const Extended& x, const Extended& y, const Extended& z, char* out) noexcept {
        if (!pointSampler_.Looking()) return PutPointOfTexts(x, y, z, out);
        const direct::Bits a = direct::Load(x), b = direct::Load(y), c = direct::Load(z);
        // The three signs and exponents in one word, its top bit set so that an empty entry
        // (all zero) never matches.
        const std::uint64_t exponents = a.signExponent | std::uint64_t{b.signExponent} << 16 |
                                        std::uint64_t{c.signExponent} << 32 | std::uint64_t{1} << 63;
        const std::uint64_t mixed = a.significand ^ std::rotl(b.significand, 21) ^ std::rotl(c.significand, 42) ^ exponents;
        PointEntry& entry = points_[(mixed * 0x9E3779B97F4A7C15u) >> (64 - kPointIndexBits)];
        if (((entry.significands[0] ^ a.significand) | (entry.significands[1] ^ b.significand) |
             (entry.significands[2] ^ c.significand) | (entry.exponents ^ exponents)) == 0) {
            pointSampler_.Found();
            std::memcpy(out, entry.text, sizeof entry.text);
            return out + entry.length;
        }
        char* const end = PutPointOfTexts(x, y, z, out);
        const auto length = static_cast<std::size_t>(end - out);
        if (length <= sizeof entry.text) {
            entry.significands[0] = a.significand;
            entry.significands[1] = b.significand;
            entry.significands[2] = c.significand;
            entry.exponents = exponents;
            entry.length = static_cast<std::uint8_t>(length);
            std::memcpy(entry.text, out, sizeof entry.text);
        }
        return end;
    }

    static constexpr std::size_t kPointRoom = 40;

private:
    char* PutPointOfTexts(const Extended& x, const Extended& y, const Extended& z, char* out) noexcept {
        std::memcpy(out, " < ", 3);
        out = Put(x, out + 3);
        std::memcpy(out, ", ", 2);
        out = Put(y, out + 2);
        std::memcpy(out, ", ", 2);
        out = Put(z, out + 2);
        std::memcpy(out, " >", 2);
        return out + 2;
    }

    // A text of the long way, seldom made: copied from out into the entry when it fits. Out of
    // line, so that Put stays small enough to be inlined where it is called.
    struct Entry;
    [[gnu::noinline]] static char* PutLong(const Extended& value, char* out, Entry& entry) noexcept {
        char* end = meshmill::PutCoordinate(value, out);
        const auto length = static_cast<std::size_t>(end - out);
        if (length <= sizeof entry.text) {
            const direct::Bits bits = direct::Load(value);
            entry.significand = bits.significand;
            entry.signExponent = bits.signExponent;
            entry.length = static_cast<std::uint8_t>(length);
            std::memcpy(entry.text, out, sizeof entry.text);
        }
        return end;
    }

    static constexpr int kIndexBits = 9;
    static_assert(MaxCoordinateText >= 16, "a text is copied sixteen bytes at once");
    // Length 0 (no text is empty) marks an empty entry.
    struct Entry {
        std::uint64_t significand;
        std::uint16_t signExponent;
        std::uint8_t length;
        char text[16];
    };

    Entry entries_[std::size_t{1} << kIndexBits] = {};
    RepeatSampler sampler_;

    static constexpr int kPointIndexBits = 8;
    // A point's text is kept when it fits; " < " and " >" around three short texts always do.
    struct PointEntry {
        std::uint64_t significands[3];
        std::uint64_t exponents;
        std::uint8_t length;
        char text[kPointRoom];
    };
    static_assert(kPointRoom >= 3 + 3 * 10 + 2 * 2 + 2, "the texts of the direct path fit");
    static_assert(kPointRoom <= 3 * MaxCoordinateText + 16, "within the room a point's text has");
    PointEntry points_[std::size_t{1} << kPointIndexBits] = {};
    RepeatSampler pointSampler_;
};

}  // namespace meshmill
