#include "core/vertex_normals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace meshmill {

namespace {

struct Vec {
    double x, y, z;
};

Vec ToVec(const T3Pnt& p) noexcept {
    return {static_cast<double>(p.X), static_cast<double>(p.Y), static_cast<double>(p.Z)};
}
Vec Minus(Vec a, Vec b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) noexcept { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Vec a) noexcept { return std::sqrt(Dot(a, a)); }

// The angle between two edges, robust also for very small and very flat ones.
double Angle(Vec a, Vec b) noexcept { return std::atan2(Length(Cross(a, b)), Dot(a, b)); }

bool PointLess(const T3Pnt& a, const T3Pnt& b) noexcept {
    if (a.X != b.X) return a.X < b.X;
    if (a.Y != b.Y) return a.Y < b.Y;
    return a.Z < b.Z;
}

bool PointEqual(const T3Pnt& a, const T3Pnt& b) noexcept { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

}  // namespace

VertexNormals::VertexNormals(MeshSink& next, double creaseDegrees)
    : next_(next), cosCrease_(std::cos(creaseDegrees * std::numbers::pi / 180)) {}

void VertexNormals::BeginSolid(const TSolid& solid) {
    next_.BeginSolid(solid);
    facets_.clear();
}

void VertexNormals::Facet(const TFace& face) {
    facets_.push_back({{face.Vertices[0], face.Vertices[1], face.Vertices[2]}});
}

void VertexNormals::EndSolid(const TSolid& solid) {
    ComputeAndPass();
    next_.EndSolid(solid);
    // Give the memory back: the next solid may be small.
    facets_ = {};
    shapes_ = {};
    order_ = {};
    groupOf_ = {};
}

void VertexNormals::ComputeAndPass() {
    const std::size_t n = facets_.size();
    shapes_.resize(n);
    for (std::size_t f = 0; f < n; ++f) {
        Vec p[3] = {ToVec(facets_[f].point[0]), ToVec(facets_[f].point[1]), ToVec(facets_[f].point[2])};
        Shape& s = shapes_[f];
        Vec normal = Cross(Minus(p[1], p[0]), Minus(p[2], p[0]));
        double length = Length(normal);
        bool flat = !(length > 0) || !std::isfinite(length);
        for (int c = 0; c < 3; ++c) {
            s.normal[c] = flat ? 0 : (&normal.x)[c] / length;
            s.angle[c] = flat ? 0 : Angle(Minus(p[(c + 1) % 3], p[c]), Minus(p[(c + 2) % 3], p[c]));
        }
    }

    // Corners with equal points lie next to each other in order_; ties keep file order, so the
    // sums below always add in the same order.
    order_.resize(3 * n);
    for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    auto point = [this](std::uint32_t corner) -> const T3Pnt& { return facets_[corner / 3].point[corner % 3]; };
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return PointLess(point(a), point(b)); });
    groupOf_.resize(3 * n);
    for (std::size_t i = 0, start = 0; i < order_.size(); ++i) {
        if (i > 0 && !PointEqual(point(order_[i]), point(order_[i - 1]))) start = i;
        groupOf_[order_[i]] = static_cast<std::uint32_t>(start);
    }

    TFace face;
    for (std::size_t f = 0; f < n; ++f) {
        const Shape& own = shapes_[f];
        bool flat = own.normal[0] == 0 && own.normal[1] == 0 && own.normal[2] == 0;
        for (int c = 0; c < 3; ++c) {
            const T3Pnt& at = facets_[f].point[c];
            Vec sum{0, 0, 0};
            for (std::size_t i = groupOf_[3 * f + c]; i < order_.size() && PointEqual(point(order_[i]), at); ++i) {
                const Shape& other = shapes_[order_[i] / 3];
                Vec on{other.normal[0], other.normal[1], other.normal[2]};
                bool self = order_[i] / 3 == f;
                if (!flat && !self && Dot(on, {own.normal[0], own.normal[1], own.normal[2]}) < cosCrease_) continue;
                double w = other.angle[order_[i] % 3];
                sum = {sum.x + w * on.x, sum.y + w * on.y, sum.z + w * on.z};
            }
            double length = Length(sum);
            if (length > 0) sum = {sum.x / length, sum.y / length, sum.z / length};
            SetPoint(face.Normals[c], sum.x, sum.y, sum.z);
            face.Vertices[c] = at;
        }
        next_.Facet(face);
    }
}

}  // namespace meshmill
