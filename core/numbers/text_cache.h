#pragma once
// The "0.0000" texts of the coordinates written last, by their values' bits: where coordinates
// repeat, copying a text is cheaper than forming its digits. For the writers whose mark is the
// point.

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
    char* Put(const Extended& value, char* out) noexcept {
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

private:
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
};

}  // namespace meshmill
