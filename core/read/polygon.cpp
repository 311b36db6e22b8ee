#include "core/read/polygon.h"

namespace meshmill {

bool CutPolygon(std::span<const T3Pnt> corners, std::vector<std::uint32_t>& triangles) {
    if (corners.size() < 3) return false;
    // Newell's normal: zero when every corner lies on one line.
    T3Pnt normal;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const T3Pnt& a = corners[i];
        const T3Pnt& b = corners[(i + 1) % corners.size()];
        normal.X += (a.Y - b.Y) * (a.Z + b.Z);
        normal.Y += (a.Z - b.Z) * (a.X + b.X);
        normal.Z += (a.X - b.X) * (a.Y + b.Y);
    }
    // A triangle is passed on as it is, even without area, as STL's are.
    if (corners.size() > 3 && normal.X == 0 && normal.Y == 0 && normal.Z == 0) return false;
    for (std::uint32_t i = 1; i + 1 < corners.size(); ++i) {
        triangles.push_back(0);
        triangles.push_back(i);
        triangles.push_back(i + 1);
    }
    return true;
}

}  // namespace meshmill
