#include <cstdint>
#include <cstring>

#include "core/lines.h"

namespace meshmill {

std::size_t FindText(std::string_view keyword, std::string_view line) noexcept {
    const std::size_t k = keyword.size();
    if (k == 0 || k > line.size()) return 0;
    // The converter's keywords have 5 to 10 characters and its lines are short: a candidate is
    // compared by two overlapping words (its first and its last bytes), which cover it whole.
    const char* const key = keyword.data();
    auto word8 = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    auto word4 = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    };
    auto same = [&](const char* at) {
        if (k >= 8 && k <= 16) return word8(at) == word8(key) && word8(at + k - 8) == word8(key + k - 8);
        if (k >= 4 && k < 8) return word4(at) == word4(key) && word4(at + k - 4) == word4(key + k - 4);
        return std::memcmp(at, key, k) == 0;
    };
    const char* const text = line.data();
    for (std::size_t i = 0, last = line.size() - k; i <= last; ++i)
        if (text[i] == key[0] && same(text + i)) return i + 1;
    return 0;
}

ShortLine TailFrom(std::string_view line, long pos) noexcept {
    if (pos < 1) pos = 1;
    if (static_cast<unsigned long>(pos) > line.size()) return ShortLine();
    return ShortLine(line.substr(static_cast<std::size_t>(pos) - 1));
}

}  // namespace meshmill
