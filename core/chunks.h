#pragma once
// A sequence that grows a block at a time: what it holds never moves, so growing copies nothing
// and never holds the old and the new storage at once, as a vector's doubling does at three
// times its size. For the tables held until a mesh ends. The first block is small, from operator
// new, so that a small mesh costs little; each other is one huge page, which a large mesh's
// millions of entries fill: a page fault brings 2 MiB, and no more than a page lies unused. A
// table kept from mesh to mesh may take a larger first block (2^firstBits values): its ordinary
// pages cost only what is written, so a mid-sized mesh leaves no huge page partly unused. A block
// is raw storage, each value made as it is stored: made ahead, a block of points would be written
// whole for a solid of one facet.

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/io/large_blocks.h"

namespace meshmill {

template <typename T, unsigned firstBits = 14>
class Chunks {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    void push_back(const T& value) {
        if (size_ == capacity_) Grow();
        // As bytes: extended values would otherwise go through the x87 registers.
        std::memcpy(static_cast<void*>(&At(size_)), &value, sizeof(T));
        ++size_;
    }
    // A value at the end whose bytes the caller sets, every one.
    T& emplace_back() {
        if (size_ == capacity_) Grow();
        return At(size_++);
    }
    void assign(std::size_t n, const T& value) {
        clear();
        while (size_ < n) push_back(value);
    }
    T& operator[](std::size_t i) noexcept { return At(i); }
    const T& operator[](std::size_t i) const noexcept { return const_cast<Chunks&>(*this).At(i); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Forgets what it holds but keeps its blocks, ready for the next mesh.
    void clear() noexcept { size_ = 0; }
    // Forgets what it holds and frees its blocks.
    void Release() noexcept {
        std::vector<std::unique_ptr<T, FreeBlock>>().swap(blocks_);
        first_.reset();
        size_ = capacity_ = 0;
    }

private:
    static constexpr std::size_t kFirst = std::size_t{1} << firstBits;
    // The values of each later block: as many as fill a huge page.
    static constexpr std::size_t kBlock = sizeof(T) < kHugePageBytes ? kHugePageBytes / sizeof(T) : 1;

    T& At(std::size_t i) noexcept {
        if (i < kFirst) return first_.get()[i];
        i -= kFirst;
        return blocks_[i / kBlock].get()[i % kBlock];
    }
    void Grow() {
        if (!first_) {
            first_.reset(static_cast<T*>(::operator new(kFirst * sizeof(T))));
        } else {
            // Owned before the list grows, so that a failing growth frees it.
            std::unique_ptr<T, FreeBlock> block(static_cast<T*>(AllocateLarge(kBlock * sizeof(T))));
            blocks_.push_back(std::move(block));
        }
        capacity_ = kFirst + blocks_.size() * kBlock;
    }

    struct Free {
        void operator()(T* block) const noexcept { ::operator delete(static_cast<void*>(block)); }
    };
    struct FreeBlock {
        void operator()(T* block) const noexcept { FreeLarge(block, kBlock * sizeof(T)); }
    };
    std::unique_ptr<T, Free> first_;
    std::vector<std::unique_ptr<T, FreeBlock>> blocks_;
    std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace meshmill
