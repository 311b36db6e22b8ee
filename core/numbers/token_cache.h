#pragma once
// The values of the short number tokens read last, by their text: coordinates repeat ("0",
// "1", "-0.5"), and a token's value depends on its text alone once the decimal mark is fixed.
// For the point readers, whose mark is the point.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/numbers/direct.h"
#include "core/numbers/repeat_sampler.h"

namespace meshmill {

class TokenCache {
public:
    // direct::ReadToken(p, end, value, '.'): the same value, the same end, the same error, for
    // a token at p of a line that ends at end, with the line view's slack behind it.
    const char* Read(const char* p, const char* const end, Extended& value) {
        if (sampler_.Looking()) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // The first blank among the eight bytes: a byte is flagged where it is zero after the
            // exclusive or; bytes after it may be flagged too, never one before.
            const std::uint64_t x = word ^ 0x2020202020202020u;
            const std::uint64_t blanks = (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
            std::ptrdiff_t length = blanks ? std::countr_zero(blanks) >> 3 : 8;
            if (length > end - p) length = end - p;
            // An empty text would match the empty entries; the callers never pass one.
            if (length >= 1 && length <= kLongest) {
                // The text's bytes and its length, so that a key stands for one text only.
                const std::uint64_t key =
                    (word & ((std::uint64_t{1} << (8 * length)) - 1)) | (static_cast<std::uint64_t>(length) << 56);
                Entry& entry = entries_[(key * 0x9E3779B97F4A7C15u) >> (64 - kIndexBits)];
                if (entry.key != key) return ReadAndRemember(p, end, value, entry, key, length);
                sampler_.Found();
                direct::Store(value, entry.bits);
                return p + length;
            }
        }
        return direct::ReadToken(p, end, value, '.');
    }

    static constexpr std::ptrdiff_t kLongest = 7;  // characters of a remembered token

private:
    static constexpr int kIndexBits = 8;
    // key 0 (no text has length 0) marks an empty entry.
    struct Entry {
        std::uint64_t key;
        direct::Bits bits;
    };

    // Not found: read, and remembered when the token is the whole text the key was made of.
    static const char* ReadAndRemember(const char* p, const char* end, Extended& value, Entry& entry, std::uint64_t key,
                                       std::ptrdiff_t length);

    Entry entries_[std::size_t{1} << kIndexBits] = {};
    RepeatSampler sampler_;
};

}  // namespace meshmill
