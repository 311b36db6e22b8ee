#include "core/write/vector_table.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace meshmill {

bool VectorTable::FitsNarrow(const Units& units) noexcept {
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
    return std::all_of(units.begin(), units.end(), [](std::int64_t u) { return u >= low && u <= high; });
}

void VectorTable::Widen() {
    // Rare (only a mesh of magnitudes beyond the narrow units), so the two are held at once.
    wideUnits_.clear();
    for (std::size_t i = 0; i < narrowUnits_.size(); ++i) {
        const Narrow& u = narrowUnits_[i];
        wideUnits_.push_back({u[0], u[1], u[2]});
    }
    narrowUnits_.Release();
    wide_ = true;
}

void VectorTable::Rehash(std::size_t slotCount) {
    // The old table goes first: the vectors themselves tell where each one lies in the new one,
    // so the two are never held at once.
    LargeVector<std::uint64_t>().swap(slots_);
    slots_.assign(slotCount, 0);
    shift_ = 64 - std::countr_zero(slotCount);
    const std::size_t mask = slotCount - 1;
    // Each vector's slot is a cache miss of its own; the slots of those a few ahead are loaded
    // meanwhile.
    constexpr std::uint32_t kAhead = 8;
    std::uint64_t ahead[kAhead];
    const auto size = static_cast<std::uint32_t>(Size());
    for (std::uint32_t i = 0; i < std::min(kAhead, size); ++i) {
        ahead[i] = Hash(At(i));
        __builtin_prefetch(&slots_[static_cast<std::size_t>(ahead[i] >> shift_)], 1);
    }
    for (std::uint32_t i = 0; i < size; ++i) {
        const std::uint64_t hash = ahead[i % kAhead];
        if (i + kAhead < size) {
            ahead[i % kAhead] = Hash(At(i + kAhead));
            __builtin_prefetch(&slots_[static_cast<std::size_t>(ahead[i % kAhead] >> shift_)], 1);
        }
        std::size_t s = static_cast<std::size_t>(hash >> shift_);
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = Entry(hash, i);
    }
}

std::uint32_t VectorTable::Intern(const Units& units, std::uint64_t hash) {
    // At most three quarters of the slots are taken: with the hash's half in each slot a probe
    // run is a few slots of one cache line.
    if (4 * (Size() + 1) > 3 * slots_.size()) Rehash(std::max<std::size_t>(64, 2 * slots_.size()));
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = static_cast<std::size_t>(hash >> shift_);
    const std::uint64_t tag = hash << 32;
    for (std::uint64_t slot; (slot = slots_[s]) != 0; s = (s + 1) & mask) {
        if ((slot & ~std::uint64_t{0xFFFFFFFF}) != tag) continue;
        const auto index = static_cast<std::uint32_t>(slot) - 1;
        if (At(index) == units) return index;
    }
    const bool narrow = FitsNarrow(units);
    if (!wide_ && !narrow) Widen();
    const auto index = static_cast<std::uint32_t>(Size());
    if (wide_)
        wideUnits_.push_back(units);
    else
        narrowUnits_.push_back({static_cast<std::int32_t>(units[0]), static_cast<std::int32_t>(units[1]),
                                static_cast<std::int32_t>(units[2])});
    slots_[s] = Entry(hash, index);
    return index;
}

void VectorTable::Clear() noexcept {
    // Frees each vector's own slot rather than the whole table, so that many small meshes after
    // a large one cost their own size only.
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t i = 0; i < Size(); ++i) {
        std::size_t s = Slot(At(i));
        while (static_cast<std::uint32_t>(slots_[s]) != i + 1) s = (s + 1) & mask;
        slots_[s] = 0;
    }
    narrowUnits_.clear();
    wideUnits_.clear();
    wide_ = false;
}

}  // namespace meshmill
