#include "core/write/text_pool.h"

#include <algorithm>

namespace meshmill {

std::uint64_t TextPool::Hash(std::string_view text) noexcept {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

void TextPool::Rehash(std::size_t slotCount) {
    slots_.assign(slotCount, 0);
    const std::size_t mask = slotCount - 1;
    for (std::uint32_t i = 0; i < ends_.size(); ++i) {
        std::size_t s = Hash(At(i)) & mask;
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = i + 1;
    }
}

std::uint32_t TextPool::Intern(std::string_view text) {
    // At most half the slots are taken, so a probe run stays short.
    if (slots_.size() < 2 * (ends_.size() + 1)) Rehash(std::max<std::size_t>(64, 2 * slots_.size()));
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = Hash(text) & mask;
    while (slots_[s] != 0) {
        std::uint32_t index = slots_[s] - 1;
        if (At(index) == text) return index;
        s = (s + 1) & mask;
    }
    const auto index = static_cast<std::uint32_t>(ends_.size());
    chars_.append(text);
    ends_.push_back(chars_.size());
    slots_[s] = index + 1;
    return index;
}

void TextPool::Clear() noexcept {
    // Frees each text's own slot rather than the whole table, so that many small meshes after a
    // large one cost their own size only.
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t i = 0; i < ends_.size(); ++i) {
        std::size_t s = Hash(At(i)) & mask;
        while (slots_[s] != i + 1) s = (s + 1) & mask;
        slots_[s] = 0;
    }
    chars_.clear();
    ends_.clear();
}

}  // namespace meshmill
