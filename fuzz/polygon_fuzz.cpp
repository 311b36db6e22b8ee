// The polygon cutter on any corners: triangles of the polygon's own corners, each three distinct,
// n - 2 of them, whose vector areas add up to the polygon's exactly (a cut that drops one corner
// per triangle keeps the sum, whatever the polygon's shape); no triangle only where the polygon
// has no area. A planar quad is told convex or dart-shaped exactly, and must be cut accordingly.
//
// Input: byte 0 bit 0 puts every corner in the plane z = a x + b y (a and b from byte 1, bits 0-1
// and 2-3, each -1 to 2); byte 1 bits 4-7 scale every coordinate by a power of two, 2^-64 to
// 2^56; then three signed bytes per corner. Whole numbers so scaled keep every sum exact.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/read/polygon.h"
#include "fuzz/support.h"

namespace {

using namespace meshmill;
using namespace meshmill::fuzz;

T3Pnt Cross(const T3Pnt& a, const T3Pnt& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool planar = data[0] & 1;
    const int a = (data[1] & 3) - 1, b = ((data[1] >> 2) & 3) - 1, shift = ((data[1] >> 4) - 8) * 8;
    std::vector<T3Pnt> corners;
    for (std::size_t i = 2; i + 3 <= size; i += 3) {
        const int x = static_cast<std::int8_t>(data[i]), y = static_cast<std::int8_t>(data[i + 1]);
        const int z = planar ? a * x + b * y : static_cast<std::int8_t>(data[i + 2]);
        corners.push_back({std::ldexp(Extended(x), shift), std::ldexp(Extended(y), shift), std::ldexp(Extended(z), shift)});
    }
    T3Pnt area;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const T3Pnt s = Cross(corners[i], corners[(i + 1) % corners.size()]);
        area = {area.X + s.X, area.Y + s.Y, area.Z + s.Z};
    }

    std::vector<std::uint32_t> triangles = {1, 2, 3};
    const bool cut = CutPolygon(corners, triangles);
    Require(GivesTriangles(corners) == cut);
    Require(triangles[0] == 1 && triangles[1] == 2 && triangles[2] == 3);
    if (!cut) {
        Require(triangles.size() == 3);
        Require(corners.size() < 3 || (corners.size() > 3 && area.X == 0 && area.Y == 0 && area.Z == 0));
        return 0;
    }
    Require(corners.size() >= 3);
    Require(triangles.size() == 3 + 3 * (corners.size() - 2));
    T3Pnt sum;
    for (std::size_t i = 3; i < triangles.size(); i += 3) {
        const std::uint32_t p = triangles[i], q = triangles[i + 1], r = triangles[i + 2];
        Require(p < corners.size() && q < corners.size() && r < corners.size());
        Require(p != q && q != r && r != p);
        const T3Pnt &pa = corners[p], &pb = corners[q], &pc = corners[r];
        const T3Pnt s = Cross({pb.X - pa.X, pb.Y - pa.Y, pb.Z - pa.Z}, {pc.X - pa.X, pc.Y - pa.Y, pc.Z - pa.Z});
        sum = {sum.X + s.X, sum.Y + s.Y, sum.Z + s.Z};
    }
    Require(sum.X == area.X && sum.Y == area.Y && sum.Z == area.Z);

    // A planar quad, by its turns exactly: convex, the fan; one inner corner (a dart), two
    // triangles that both turn as the quad does.
    if (planar && corners.size() == 4) {
        int inner = 0;
        bool straight = false;
        for (std::size_t i = 0; i < 4; ++i) {
            const T3Pnt &p = corners[(i + 3) % 4], &q = corners[i], &r = corners[(i + 1) % 4];
            const T3Pnt turn = Cross({q.X - p.X, q.Y - p.Y, q.Z - p.Z}, {r.X - q.X, r.Y - q.Y, r.Z - q.Z});
            const Extended along = turn.X * area.X + turn.Y * area.Y + turn.Z * area.Z;
            inner += along < 0;
            straight = straight || along == 0;
        }
        if (inner == 0) Require((triangles == std::vector<std::uint32_t>{1, 2, 3, 0, 1, 2, 0, 2, 3}));
        if (inner == 1 && !straight)
            for (std::size_t i = 3; i < triangles.size(); i += 3) {
                const T3Pnt &pa = corners[triangles[i]], &pb = corners[triangles[i + 1]], &pc = corners[triangles[i + 2]];
                const T3Pnt s = Cross({pb.X - pa.X, pb.Y - pa.Y, pb.Z - pa.Z}, {pc.X - pa.X, pc.Y - pa.Y, pc.Z - pa.Z});
                Require(s.X * area.X + s.Y * area.Y + s.Z * area.Z > 0);
            }
    }
    return 0;
}
