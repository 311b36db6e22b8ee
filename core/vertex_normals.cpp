/*
 * Collects a solid's facets and passes them on with computed normals only when the solid ends,
 * since a corner may share its point with a facet that comes much later. EndSolid drives the work:
 * ComputeAndPass first fills a normal and three angles per facet, GroupCorners then lists the
 * corners of each point, and a second pass over the facets sums over those lists. Facets leave in
 * the order they came, between the next sink's BeginSolid and EndSolid.
 */
#include "core/vertex_normals.h"

#include <algorithm>
#include <bit>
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

// Equal points hash equally: the extended values are compared exactly, so a hash of their
// nearest doubles is enough, with negative zero made positive (it equals zero).
std::uint64_t PointHash(const T3Pnt& p) noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (Extended v : {p.X, p.Y, p.Z}) {
        h ^= std::bit_cast<std::uint64_t>(static_cast<double>(v) + 0.0);
        h *= 0xFF51AFD7ED558CCDu;
        // Folds the high bits down, because the slot index is taken from the low bits.
        h ^= h >> 32;
    }
    return h;
}

bool PointEqual(const T3Pnt& a, const T3Pnt& b) noexcept { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

}  // namespace

// The limit is kept as a cosine so that it compares directly with the dot product of two unit
// normals: 60 degrees gives 0.5, and a smaller dot product means a wider angle.
VertexNormals::VertexNormals(MeshSink& next, double creaseDegrees)
    : next_(next), cosCrease_(std::cos(creaseDegrees * std::numbers::pi / 180)) {}

void VertexNormals::BeginSolid(const TSolid& solid) {
    next_.BeginSolid(solid);
    facets_.clear();
    textures_.clear();
}

void VertexNormals::Facet(const TFace& face) {
    // The incoming normals are dropped here; only corners and texture number are kept.
    facets_.push_back({{face.Vertices[0], face.Vertices[1], face.Vertices[2]}});
    textures_.push_back(face.Texture);
}

void VertexNormals::EndSolid(const TSolid& solid) {
    ComputeAndPass();
    next_.EndSolid(solid);
    // Give the memory back: the next solid may be small.
    facets_ = {};
    textures_ = {};
    shapes_ = {};
    pointOf_ = {};
    start_ = {};
    byPoint_ = {};
}

void VertexNormals::GroupCorners() {
    const std::size_t corners = 3 * facets_.size();
    // Corner 7 is corner 1 of facet 2, as 7 / 3 = 2 and 7 % 3 = 1.
    auto point = [this](std::uint32_t corner) -> const T3Pnt& { return facets_[corner / 3].point[corner % 3]; };

    // Open addressing: each slot holds the first corner of a point, kept at most three quarters full.
    constexpr std::uint32_t Free = UINT32_MAX;
    // The size is a power of two so that the mask can wrap the index, and at least one slot stays
    // free, which ends every probe. Four facets have 12 corners: 12 + 4 + 1 = 17, rounded up to 32
    // slots.
    std::vector<std::uint32_t> slots(std::bit_ceil(corners + corners / 3 + 1), Free);
    const std::size_t mask = slots.size() - 1;
    std::vector<std::uint32_t> count;  // per point: its corners
    pointOf_.resize(corners);
    for (std::uint32_t corner = 0; corner < corners; ++corner) {
        std::size_t at = PointHash(point(corner)) & mask;
        while (slots[at] != Free && !PointEqual(point(slots[at]), point(corner))) at = (at + 1) & mask;
        if (slots[at] == Free) {
            slots[at] = corner;
            pointOf_[corner] = static_cast<std::uint32_t>(count.size());
            count.push_back(0);
        } else {
            pointOf_[corner] = pointOf_[slots[at]];
        }
        ++count[pointOf_[corner]];
    }
    slots = {};

    // Running sums: counts 2, 1, 3 give starts 0, 2, 3, 6. The extra last entry closes the last
    // point's range and keeps the array non-empty for a solid without facets.
    start_.assign(count.size() + 1, 0);
    for (std::size_t p = 0; p < count.size(); ++p) start_[p + 1] = start_[p] + count[p];
    byPoint_.resize(corners);
    // One write position per point, moved on as its corners are placed; going through the corners
    // in ascending order keeps each group in file order.
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    for (std::uint32_t corner = 0; corner < corners; ++corner) byPoint_[next[pointOf_[corner]]++] = corner;
}

void VertexNormals::ComputeAndPass() {
    const std::size_t n = facets_.size();
    shapes_.resize(n);
    for (std::size_t f = 0; f < n; ++f) {
        Vec p[3] = {ToVec(facets_[f].point[0]), ToVec(facets_[f].point[1]), ToVec(facets_[f].point[2])};
        Shape& s = shapes_[f];
        Vec normal = Cross(Minus(p[1], p[0]), Minus(p[2], p[0]));
        double length = Length(normal);
        // Written as a negation so that a NaN length counts as flat too.
        bool flat = !(length > 0) || !std::isfinite(length);
        for (int c = 0; c < 3; ++c) {
            s.normal[c] = flat ? 0 : (&normal.x)[c] / length;
            // The angle lies between the edges to the other two corners; for corner 2 these are
            // corners 0 and 1.
            s.angle[c] = flat ? 0 : Angle(Minus(p[(c + 1) % 3], p[c]), Minus(p[(c + 2) % 3], p[c]));
        }
    }

    GroupCorners();

    TFace face;
    for (std::size_t f = 0; f < n; ++f) {
        const Shape& own = shapes_[f];
        // The exact test works because flat facets were given literal zeros above.
        bool flat = own.normal[0] == 0 && own.normal[1] == 0 && own.normal[2] == 0;
        for (int c = 0; c < 3; ++c) {
            const T3Pnt& at = facets_[f].point[c];
            Vec sum{0, 0, 0};
            const std::uint32_t p = pointOf_[3 * f + c];
            for (std::uint32_t i = start_[p]; i < start_[p + 1]; ++i) {
                const std::uint32_t corner = byPoint_[i];
                const Shape& other = shapes_[corner / 3];
                Vec on{other.normal[0], other.normal[1], other.normal[2]};
                bool self = corner / 3 == f;
                // The facet itself is never tested: rounding could put its dot product with itself
                // just below 1 and drop it at a crease angle of 0. A flat facet has no direction
                // to compare, so it skips no neighbour.
                if (!flat && !self && Dot(on, {own.normal[0], own.normal[1], own.normal[2]}) < cosCrease_) continue;
                // Weighting by angle makes the cut of a face irrelevant: a square's corner counts
                // 90 degrees, whether in one triangle or as 45 + 45 in two.
                double w = other.angle[corner % 3];
                sum = {sum.x + w * on.x, sum.y + w * on.y, sum.z + w * on.z};
            }
            double length = Length(sum);
            // Normals that cancel out leave a zero vector, which must not be divided by its
            // length.
            if (length > 0) sum = {sum.x / length, sum.y / length, sum.z / length};
            SetPoint(face.Normals[c], sum.x, sum.y, sum.z);
            face.Vertices[c] = at;
        }
        face.Texture = textures_[f];
        next_.Facet(face);
    }
}

}  // namespace meshmill
