#pragma once
// Distinct texts, each stored once and numbered in the order first seen: the vertex and normal
// tables of a mesh. All texts share one character buffer; a hash table of indices finds them, so
// adding a text allocates nothing but the amortised growth of three arrays.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace meshmill {

class TextPool {
public:
    // The number of text, which is added when it is new.
    std::uint32_t Intern(std::string_view text);

    std::size_t Size() const noexcept { return ends_.size(); }
    std::string_view At(std::uint32_t index) const noexcept {
        std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(chars_).substr(begin, ends_[index] - begin);
    }

    // Forgets every text but keeps the memory, ready for the next mesh.
    void Clear() noexcept;

private:
    static std::uint64_t Hash(std::string_view text) noexcept;
    void Rehash(std::size_t slotCount);

    std::string chars_;
    std::vector<std::size_t> ends_;      // end of each text in chars_; it starts where the one before ends
    std::vector<std::uint32_t> slots_;   // index + 1 of a text, 0 for a free slot; a power of two long
};

}  // namespace meshmill
