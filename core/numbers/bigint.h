/*
 * Keeps a number as 32-bit limbs, lowest first, with a count of the limbs in use. The top limb in
 * use is never zero and zero has no limbs; the bit length, the zero test and the comparison rest
 * on that, so steps that can empty the top limb end by trimming it. Steps that grow the number
 * append a limb for the last carry. A power of ten is made in two steps: the power of five by
 * multiplication, the power of two by a shift.
 */
#pragma once
// A fixed-capacity unsigned integer for the exact paths of the number text: big enough for a
// 63-digit mantissa times 10^±5100 and for every extended value written out in full. Only the
// few operations those paths need; nothing allocates.

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace meshmill::detail {

class BigUnsigned {
public:
    // 2^16445 (the smallest subnormal's scale) times 10^9, with room to spare.
    static constexpr int Capacity = 528;

    BigUnsigned() noexcept = default;
    explicit BigUnsigned(std::uint64_t v) noexcept { Set(v); }

    void Set(std::uint64_t v) noexcept {
        limb_[0] = static_cast<std::uint32_t>(v);
        limb_[1] = static_cast<std::uint32_t>(v >> 32);
        size_ = limb_[1] ? 2 : limb_[0] ? 1 : 0;
    }

    bool IsZero() const noexcept { return size_ == 0; }

    int BitLength() const noexcept {
        if (size_ == 0) return 0;
        // The top limb is nonzero here, which __builtin_clz needs. For 5 in one limb: 0 * 32 + (32
        // - 29) = 3.
        return (size_ - 1) * 32 + (32 - __builtin_clz(limb_[size_ - 1]));
    }

    bool Bit(int pos) const noexcept {
        int i = pos / 32;
        // The size test comes first because limbs from size_ on may never have been set; positions
        // up there read as 0.
        return i < size_ && ((limb_[i] >> (pos % 32)) & 1u);
    }

    // Any bit set below position pos.
    bool AnyBelow(int pos) const noexcept {
        int full = std::min(pos / 32, size_);
        for (int i = 0; i < full; ++i)
            if (limb_[i]) return true;
        if (full < size_ && pos % 32) return (limb_[full] & ((1u << (pos % 32)) - 1)) != 0;
        return false;
    }

    // Bits [pos, pos + count) as a number, count <= 128.
    unsigned __int128 Bits(int pos, int count) const noexcept {
        unsigned __int128 r = 0;
        for (int b = count - 1; b >= 0; --b) r = (r << 1) | (Bit(pos + b) ? 1u : 0u);
        return r;
    }

    // m must not be 0: the limbs would all turn zero while size_ stayed, since nothing is trimmed
    // here.
    void MulSmall(std::uint32_t m) noexcept {
        std::uint64_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            // At most (2^32 - 1)^2 + 2^32 - 1, which still fits in 64 bits.
            std::uint64_t p = std::uint64_t{limb_[i]} * m + carry;
            limb_[i] = static_cast<std::uint32_t>(p);
            carry = p >> 32;
        }
        if (carry) Push(static_cast<std::uint32_t>(carry));
    }

    void AddSmall(std::uint32_t a) noexcept {
        std::uint64_t carry = a;
        for (int i = 0; i < size_ && carry; ++i) {
            std::uint64_t s = std::uint64_t{limb_[i]} + carry;
            limb_[i] = static_cast<std::uint32_t>(s);
            carry = s >> 32;
        }
        if (carry) Push(static_cast<std::uint32_t>(carry));
    }

    void MulPow5(int n) noexcept {
        constexpr std::uint32_t kFive13 = 1220703125;  // 5^13, the largest power below 2^32
        for (; n >= 13; n -= 13) MulSmall(kFive13);
        // Fewer than 13 factors are left, so rest stays below 2^32. For n = 30: twice 5^13, then
        // 5^4 = 625.
        std::uint32_t rest = 1;
        while (n-- > 0) rest *= 5;
        if (rest != 1) MulSmall(rest);
    }

    // Returns the remainder.
    std::uint32_t DivSmall(std::uint32_t d) noexcept {
        std::uint64_t rem = 0;
        for (int i = size_ - 1; i >= 0; --i) {
            // rem is below d, so each quotient fits one limb.
            std::uint64_t cur = (rem << 32) | limb_[i];
            limb_[i] = static_cast<std::uint32_t>(cur / d);
            rem = cur % d;
        }
        Trim();
        return static_cast<std::uint32_t>(rem);
    }

    void ShiftLeft(int bits) noexcept {
        if (size_ == 0 || bits == 0) return;
        int words = bits / 32, rest = bits % 32;
        assert(size_ + words + 1 <= Capacity);
        // A rest of 0 must skip this, as it would shift a limb by 32, which is undefined.
        if (rest) {
            limb_[size_] = 0;
            // From the top down, so that limb_[i - 1] still holds its old bits.
            for (int i = size_; i > 0; --i) limb_[i] = (limb_[i] << rest) | (limb_[i - 1] >> (32 - rest));
            limb_[0] <<= rest;
            ++size_;
        }
        if (words) {
            for (int i = size_ - 1; i >= 0; --i) limb_[i + words] = limb_[i];
            for (int i = 0; i < words; ++i) limb_[i] = 0;
            size_ += words;
        }
        Trim();
    }

    void ShiftRight1() noexcept {
        for (int i = 0; i < size_; ++i)
            limb_[i] = (limb_[i] >> 1) | (i + 1 < size_ ? limb_[i + 1] << 31 : 0u);
        Trim();
    }

    // Returns the bits at and above position bits and keeps only those below.
    std::uint32_t SplitAt(int bits) noexcept {
        // The callers keep the part above below 2^32.
        std::uint32_t high = static_cast<std::uint32_t>(Bits(bits, 32));
        // The high part is already taken, so its limbs can go. With bits = 32, 0x300000005 returns
        // 3 and keeps 5.
        int i = bits / 32;
        if (i < size_) {
            limb_[i] &= bits % 32 ? (1u << (bits % 32)) - 1 : 0u;
            size_ = i + 1;
            Trim();
        }
        return high;
    }

    friend int Compare(const BigUnsigned& a, const BigUnsigned& b) noexcept {
        if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
        for (int i = a.size_ - 1; i >= 0; --i)
            if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
        return 0;
    }

    // *this -= b; requires *this >= b.
    void Subtract(const BigUnsigned& b) noexcept {
        std::int64_t borrow = 0;
        for (int i = 0; i < size_; ++i) {
            std::int64_t d = std::int64_t{limb_[i]} - (i < b.size_ ? b.limb_[i] : 0u) - borrow;
            // A borrow adds 2^32 back to this limb and takes one from the next: 2^32 - 1 leaves
            // 0xFFFFFFFF and an empty top limb, which Trim drops.
            borrow = d < 0;
            limb_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
        }
        Trim();
    }

private:
    void Push(std::uint32_t v) noexcept {
        assert(size_ < Capacity);
        limb_[size_++] = v;
    }
    void Trim() noexcept {
        while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
    }

    // Left unset on construction; only the first size_ limbs mean anything.
    std::uint32_t limb_[Capacity];
    int size_ = 0;
};

}  // namespace meshmill::detail
