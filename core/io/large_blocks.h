#pragma once
// Storage for the large tables a conversion holds until a solid ends (its points, their sums and
// lookups), from the system in huge pages where it allows them: a table of millions of entries
// then costs a page fault for each 2 MiB, not for each 4 KiB. Smaller tables come from operator
// new, and so does every table under AddressSanitizer (whose checks cover only its own heap) and
// in a benchmark that counts the heap (TakeLargeBlocksFromHeap of core/testing.h).

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace meshmill {

// A table of this many bytes or more is taken from the system, in whole huge pages.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Any size, rounded up to whole huge pages; throws std::bad_alloc when the system has no room.
void* AllocateLarge(std::size_t bytes);
// A block of AllocateLarge, with the same count of bytes.
void FreeLarge(void* block, std::size_t bytes) noexcept;

// For std::vector: the same as std::allocator below kLargeBlockBytes.
template <typename T>
struct LargeAllocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}  // NOLINT: as std::allocator converts

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= kLargeBlockBytes ? AllocateLarge(bytes) : ::operator new(bytes));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kLargeBlockBytes) FreeLarge(block, bytes);
        else ::operator delete(block);
    }
    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace meshmill
