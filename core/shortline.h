#pragma once
// ShortLine: a text of 0 to 255 single bytes in a fixed buffer. Every byte value is a character;
// storing or joining past 255 cuts silently. Nothing here allocates.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>

namespace meshmill {

class ShortLine {
public:
    static constexpr std::size_t Capacity = 255;

    ShortLine() noexcept = default;
    ShortLine(std::string_view text) noexcept { Assign(text); }  // NOLINT: implicit on purpose
    ShortLine(const char* text) noexcept : ShortLine(std::string_view(text)) {}  // NOLINT

    void Assign(std::string_view text) noexcept {
        length_ = static_cast<unsigned char>(std::min(text.size(), Capacity));
        std::copy_n(text.data(), length_, data_);  // memcpy from a null view is undefined
    }
    // Appends what fits; the rest is dropped without report.
    ShortLine& Append(std::string_view text) noexcept {
        std::size_t n = std::min(text.size(), Capacity - length_);
        std::copy_n(text.data(), n, data_ + length_);
        length_ = static_cast<unsigned char>(length_ + n);
        return *this;
    }
    ShortLine& operator+=(std::string_view text) noexcept { return Append(text); }
    ShortLine& operator+=(char c) noexcept { return Append(std::string_view(&c, 1)); }

    std::size_t Length() const noexcept { return length_; }
    bool Empty() const noexcept { return length_ == 0; }
    const char* Data() const noexcept { return data_; }
    char* Data() noexcept { return data_; }
    std::string_view View() const noexcept { return {data_, length_}; }
    std::string Str() const { return std::string(View()); }
    operator std::string_view() const noexcept { return View(); }  // NOLINT

    // Positions count from 1 to Length(); position 0 would lie before the buffer.
    char At(std::size_t pos) const noexcept {
        assert(pos >= 1 && pos <= length_);
        return data_[pos - 1];
    }
    char& At(std::size_t pos) noexcept {
        assert(pos >= 1 && pos <= length_);
        return data_[pos - 1];
    }

    void Clear() noexcept { length_ = 0; }
    // For readers that fill the buffer in place; n is cut to the capacity.
    void SetLength(std::size_t n) noexcept { length_ = static_cast<unsigned char>(std::min(n, Capacity)); }

    friend bool operator==(const ShortLine& a, std::string_view b) noexcept { return a.View() == b; }

private:
    unsigned char length_ = 0;
    char data_[Capacity];  // only the first length_ bytes are meaningful
};

// Joining: the result is cut at 255 characters.
inline ShortLine operator+(ShortLine a, std::string_view b) noexcept { return a += b; }

}  // namespace meshmill
