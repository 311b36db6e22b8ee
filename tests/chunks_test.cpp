// The tables held until a mesh ends: every value where it was put across the small first block
// and the large ones, after a clear that keeps the blocks and after a release.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "core/chunks.h"
#include "core/io/large_blocks.h"
#include "core/records.h"

namespace meshmill {
namespace {

// A value that tells its place: a point (48 bytes with the padding of extended values) and a
// corner number (4 bytes), so that both block sizes are crossed.
T3Pnt PointAt(std::size_t i, std::size_t round) {
    T3Pnt p;
    SetPoint(p, static_cast<double>(i), static_cast<double>(round), -static_cast<double>(i) / 8);
    return p;
}

bool SamePoint(const T3Pnt& a, const T3Pnt& b) {
    return std::memcmp(&a.X, &b.X, 10) == 0 && std::memcmp(&a.Y, &b.Y, 10) == 0 && std::memcmp(&a.Z, &b.Z, 10) == 0;
}

TEST(Chunks, EveryValueStaysWhereItWasPutAcrossBlocks) {
    Chunks<T3Pnt> points;
    Chunks<std::uint32_t> numbers;
    Chunks<std::uint32_t, 18> later;  // a first block of 262,144
    // Past the first block (16,384) and several of a huge page each: 43,690 points, 524,288
    // numbers; then fewer after a clear, which keeps the blocks, and after a release.
    const std::array<std::size_t, 3> counts = {16384 + 2 * 131072 + 1000, 20000, 16385};
    for (std::size_t round = 0; round < counts.size(); ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        if (round == 2) points.Release(), numbers.Release(), later.Release();
        ASSERT_TRUE(points.empty());
        const std::size_t n = counts[round];
        for (std::size_t i = 0; i < n; ++i) {
            points.push_back(PointAt(i, round));
            for (int k = 0; k < 4; ++k) numbers.push_back(static_cast<std::uint32_t>(4 * i + k + round));
            for (int k = 0; k < 4; ++k) later.emplace_back() = static_cast<std::uint32_t>(4 * i + k + round);
        }
        ASSERT_EQ(points.size(), n);
        ASSERT_EQ(numbers.size(), 4 * n);
        ASSERT_EQ(later.size(), 4 * n);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(SamePoint(points[i], PointAt(i, round))) << i;
            for (int k = 0; k < 4; ++k) ASSERT_EQ(numbers[4 * i + k], 4 * i + k + round) << i;
            for (int k = 0; k < 4; ++k) ASSERT_EQ(later[4 * i + k], 4 * i + k + round) << i;
        }
        points[n - 1] = PointAt(0, 9);  // written in place, where it lies
        ASSERT_TRUE(SamePoint(points[n - 1], PointAt(0, 9)));
        points.clear(), numbers.clear(), later.clear();
    }
}

TEST(LargeVector, KeepsItsValuesAsItGrowsPastTheLargeSizeAndShrinks) {
    LargeVector<std::uint64_t> values;
    const std::size_t n = 3 * kLargeBlockBytes / sizeof(std::uint64_t) + 7;
    for (std::size_t i = 0; i < n; ++i) values.push_back(i * 0x9E3779B97F4A7C15u);
    values.resize(100);
    values.shrink_to_fit();  // from a large block back to operator new
    values.resize(n, 5);     // and out again
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(values[i], i < 100 ? i * 0x9E3779B97F4A7C15u : 5) << i;
}

}  // namespace
}  // namespace meshmill
