#pragma once
// Distinct vectors, each stored once and numbered in the order first seen: the vertex and normal
// tables of mesh2, keyed by the units of their coordinates' "0.0000" texts (CoordinateUnits of
// core/numbers/in_place.h), so that two vectors share a number exactly when their texts are
// alike. A hash table of numbers finds them. The units are held in 32 bits each while every one
// of the table fits (magnitudes below 214,748.3648), else in 64.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/chunks.h"
#include "core/io/large_blocks.h"

namespace meshmill {

// The mesh2 writer's tables are kept from mesh to mesh: their first block holds 262,144 values on
// ordinary pages, so that a mesh up to that size leaves no huge page partly unused.
inline constexpr unsigned kMesh2FirstBits = 18;

class VectorTable {
public:
    using Units = std::array<std::int64_t, 3>;

    // Where units are looked for in the table.
    static std::uint64_t Hash(const Units& units) noexcept {
        // Each coordinate mixed in by a multiplication, then the high bits folded down: the slot
        // is taken from the top, where every input bit has reached.
        std::uint64_t h = static_cast<std::uint64_t>(units[0]) * 0x9E3779B97F4A7C15u;
        h = (h ^ (h >> 29) ^ static_cast<std::uint64_t>(units[1])) * 0xBF58476D1CE4E5B9u;
        h = (h ^ (h >> 32) ^ static_cast<std::uint64_t>(units[2])) * 0x94D049BB133111EBu;
        return h ^ (h >> 31);
    }

    // The number of the vector, which is added when it is new; hash is Hash(units).
    std::uint32_t Intern(const Units& units, std::uint64_t hash);
    std::uint32_t Intern(const Units& units) { return Intern(units, Hash(units)); }

    std::size_t Size() const noexcept { return wide_ ? wideUnits_.size() : narrowUnits_.size(); }
    Units At(std::uint32_t index) const noexcept {
        if (wide_) return wideUnits_[index];
        const auto& u = narrowUnits_[index];
        return {u[0], u[1], u[2]};
    }

    // Forgets every vector but keeps the memory, ready for the next mesh.
    void Clear() noexcept;

private:
    using Narrow = std::array<std::int32_t, 3>;
    static bool FitsNarrow(const Units& units) noexcept;
    void Widen();
    void Rehash(std::size_t slotCount);
    std::size_t Slot(const Units& units) const noexcept { return static_cast<std::size_t>(Hash(units) >> shift_); }
    static std::uint64_t Entry(std::uint64_t hash, std::uint32_t index) noexcept { return hash << 32 | (index + 1u); }

    bool wide_ = false;
    Chunks<Narrow, kMesh2FirstBits> narrowUnits_;
    Chunks<Units, kMesh2FirstBits> wideUnits_;
    // Per slot the low half of its vector's hash above its number + 1, 0 for a free slot; a
    // power of two long. The hash's half spares loading every other vector a probe meets.
    LargeVector<std::uint64_t> slots_;
    int shift_ = 64;                    // 64 less the bits of a slot's number
};

}  // namespace meshmill
