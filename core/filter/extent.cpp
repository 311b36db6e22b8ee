#include "core/filter/extent.h"

#include <algorithm>

namespace meshmill {

void Extent::Add(const T3Pnt& p) noexcept {
    if (Empty) {
        Min = Max = p;
        Empty = false;
        return;
    }
    Min = {std::min(Min.X, p.X), std::min(Min.Y, p.Y), std::min(Min.Z, p.Z)};
    Max = {std::max(Max.X, p.X), std::max(Max.Y, p.Y), std::max(Max.Z, p.Z)};
}

Extent RotatedAboutX(const Extent& e) noexcept {
    Extent r = e;
    r.Min.Y = e.Min.Z;
    r.Max.Y = e.Max.Z;
    r.Min.Z = -e.Max.Y;
    r.Max.Z = -e.Min.Y;
    return r;
}

bool ZeroArea(const TFace& face) noexcept {
    const T3Pnt& a = face.Vertices[0];
    const T3Pnt& b = face.Vertices[1];
    const T3Pnt& c = face.Vertices[2];
    const Extended ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
    const Extended vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
    return uy * vz - uz * vy == 0 && uz * vx - ux * vz == 0 && ux * vy - uy * vx == 0;
}

void ExtentSink::Facet(const TFace& face) {
    for (const T3Pnt& corner : face.Vertices) extent_.Add(corner);
    ++counts_.triangles;
    if (ZeroArea(face)) ++counts_.zeroArea;
    next_.Facet(face);
}

}  // namespace meshmill
