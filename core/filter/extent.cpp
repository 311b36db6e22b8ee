#include "core/filter/extent.h"

#include <algorithm>
#include <cmath>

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

void ExtentSink::BeginSolid(const SolidInfo& solid) {
    if (solid.Mesh != 0) {
        declaring_ = &meshes_[solid.Mesh];
        *declaring_ = Mesh();
    } else {
        declaring_ = nullptr;
        ++counts_.solids;
    }
    next_.BeginSolid(solid);
}

void ExtentSink::Facet(const TFace& face) {
    if (declaring_) {
        // A point that is not a number would break the order the points are sorted by.
        for (const T3Pnt& corner : face.Vertices)
            if (!std::isnan(corner.X) && !std::isnan(corner.Y) && !std::isnan(corner.Z)) declaring_->points.push_back(corner);
        ++declaring_->triangles;
        if (ZeroArea(face)) ++declaring_->zeroArea;
        // Repeats dropped whenever the points have doubled: a closed mesh has about six corners a
        // point, so the list stays near its distinct points.
        if (declaring_->points.size() >= 2 * declaring_->compacted + 3072) declaring_->Compact();
    } else {
        for (const T3Pnt& corner : face.Vertices) extent_.Add(corner);
        ++counts_.triangles;
        if (ZeroArea(face)) ++counts_.zeroArea;
    }
    next_.Facet(face);
}

void ExtentSink::EndSolid(const SolidInfo& solid) {
    if (declaring_) declaring_->Compact();
    declaring_ = nullptr;
    next_.EndSolid(solid);
}

void ExtentSink::Mesh::Compact() {
    // By value: points equal but for the sign of a zero are one, and either gives the same box.
    const auto less = [](const T3Pnt& a, const T3Pnt& b) {
        return a.X != b.X ? a.X < b.X : a.Y != b.Y ? a.Y < b.Y : a.Z < b.Z;
    };
    const auto equal = [](const T3Pnt& a, const T3Pnt& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; };
    std::sort(points.begin(), points.end(), less);
    points.erase(std::unique(points.begin(), points.end(), equal), points.end());
    points.shrink_to_fit();
    compacted = points.size();
}

void ExtentSink::Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) {
    ++counts_.solids;
    const auto found = meshes_.find(mesh);
    if (found != meshes_.end()) {
        for (const T3Pnt& point : found->second.points) extent_.Add(matrix.Apply(point));
        counts_.triangles += found->second.triangles;
        counts_.zeroArea += found->second.zeroArea;
    }
    next_.Place(placed, mesh, matrix);
}

}  // namespace meshmill
