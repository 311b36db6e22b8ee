#include "core/io/large_blocks.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>

#include "core/testing.h"

namespace meshmill {

namespace {

// AddressSanitizer checks only the blocks of its own heap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnHeap = true;
#else
constexpr bool kOwnHeap = false;
#endif
#else
constexpr bool kOwnHeap = false;
#endif

std::atomic<bool> fromHeap{false};

bool FromHeap() noexcept { return kOwnHeap || fromHeap.load(std::memory_order_relaxed); }

constexpr std::size_t kHugePage = kHugePageBytes;

std::size_t Rounded(std::size_t bytes) noexcept { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void TakeLargeBlocksFromHeap() noexcept { fromHeap.store(true, std::memory_order_relaxed); }

void* AllocateLarge(std::size_t bytes) {
    if (FromHeap()) return ::operator new(bytes);
    if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
    // A huge page must start at a multiple of its size: a page more is mapped, and what lies
    // before the first such start and after the block is given back.
    const std::size_t length = Rounded(bytes);
    void* const mapped =
        ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto from = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (from + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    if (start > from) ::munmap(mapped, start - from);
    if (const std::uintptr_t end = from + length + kHugePage; end > start + length)
        ::munmap(reinterpret_cast<void*>(start + length), end - (start + length));
    // Only a hint: where the system declines, the block has ordinary pages.
    ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void FreeLarge(void* block, std::size_t bytes) noexcept {
    if (FromHeap()) return ::operator delete(block);
    ::munmap(block, Rounded(bytes));
}

}  // namespace meshmill
