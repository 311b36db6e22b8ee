#include "core/write/vector_table.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace meshmill {

std::uint64_t VectorTable::Hash(const Units& units) noexcept {
    // Each coordinate mixed in by a multiplication, then the high bits folded down: the slot is
    // taken from the top, where every input bit has reached.
    std::uint64_t h = static_cast<std::uint64_t>(units[0]) * 0x9E3779B97F4A7C15u;
    h = (h ^ (h >> 29) ^ static_cast<std::uint64_t>(units[1])) * 0xBF58476D1CE4E5B9u;
    h = (h ^ (h >> 32) ^ static_cast<std::uint64_t>(units[2])) * 0x94D049BB133111EBu;
    return h ^ (h >> 31);
}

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
    std::vector<std::uint32_t>().swap(slots_);
    slots_.assign(slotCount, 0);
    shift_ = 64 - std::countr_zero(slotCount);
    const std::size_t mask = slotCount - 1;
    for (std::uint32_t i = 0; i < Size(); ++i) {
        std::size_t s = Slot(At(i));
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = i + 1;
    }
}

std::uint32_t VectorTable::Intern(const Units& units) {
    // At most half the slots are taken, so a probe run stays short.
    if (slots_.size() < 2 * (Size() + 1)) Rehash(std::max<std::size_t>(64, 2 * slots_.size()));
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = Slot(units);
    while (slots_[s] != 0) {
        std::uint32_t index = slots_[s] - 1;
        if (At(index) == units) return index;
        s = (s + 1) & mask;
    }
    const bool narrow = FitsNarrow(units);
    if (!wide_ && !narrow) Widen();
    const auto index = static_cast<std::uint32_t>(Size());
    if (wide_)
        wideUnits_.push_back(units);
    else
        narrowUnits_.push_back({static_cast<std::int32_t>(units[0]), static_cast<std::int32_t>(units[1]),
                                static_cast<std::int32_t>(units[2])});
    slots_[s] = index + 1;
    return index;
}

void VectorTable::Clear() noexcept {
    // Frees each vector's own slot rather than the whole table, so that many small meshes after
    // a large one cost their own size only.
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t i = 0; i < Size(); ++i) {
        std::size_t s = Slot(At(i));
        while (slots_[s] != i + 1) s = (s + 1) & mask;
        slots_[s] = 0;
    }
    narrowUnits_.clear();
    wideUnits_.clear();
    wide_ = false;
}

}  // namespace meshmill
