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

void ExtentSink::Facet(const TFace& face) {
    for (const T3Pnt& corner : face.Vertices) extent_.Add(corner);
    next_.Facet(face);
}

}  // namespace meshmill
