#include "core/filter/vertex_normals.h"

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
        h ^= h >> 32;
    }
    return h;
}

bool PointEqual(const T3Pnt& a, const T3Pnt& b) noexcept { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// Set in pointOf_ for a corner whose normal is summed ahead, at a crowded point.
constexpr std::uint32_t kSummed = 0x80000000u;

// A box's test against the crease is decided this far from it, or left to each normal: a dot
// product of unit vectors is off by a few units in the 16th place at most, so a whole subtree
// is taken or dropped only where every normal in it would be, tested alone.
constexpr double kMargin = 1e-9;
constexpr std::uint32_t kLeaf = 8;

struct Group {
    Vec normal;
    double weight;  // the group's angles at the point, added in file order
};

struct Node {
    double lo[3], hi[3];  // the box of its groups' normals
    Vec sum;              // weight times normal over its groups
    std::uint32_t begin, end;  // its groups in the tree's order
    std::uint32_t left = 0, right = 0;  // children; 0 for a leaf (the root is no one's child)
};

Vec Add(Vec a, Vec b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Scaled(double w, Vec a) noexcept { return {w * a.x, w * a.y, w * a.z}; }

}  // namespace

struct VertexNormals::Scratch {
    std::vector<Group> groups;
    std::vector<std::uint32_t> slots;  // open addressing over the groups' normal bits
    std::vector<std::uint32_t> order;  // the groups in the tree's order
    std::vector<Node> nodes;

    std::uint32_t Build(std::uint32_t begin, std::uint32_t end) {
        const std::uint32_t at = static_cast<std::uint32_t>(nodes.size());
        nodes.emplace_back();
        Node node;
        node.begin = begin;
        node.end = end;
        for (int k = 0; k < 3; ++k) node.lo[k] = INFINITY, node.hi[k] = -INFINITY;
        for (std::uint32_t i = begin; i < end; ++i) {
            const Vec& n = groups[order[i]].normal;
            for (int k = 0; k < 3; ++k) {
                node.lo[k] = std::min(node.lo[k], (&n.x)[k]);
                node.hi[k] = std::max(node.hi[k], (&n.x)[k]);
            }
        }
        if (end - begin <= kLeaf) {
            node.sum = {0, 0, 0};
            for (std::uint32_t i = begin; i < end; ++i) node.sum = Add(node.sum, Scaled(groups[order[i]].weight, groups[order[i]].normal));
        } else {
            int axis = 0;
            for (int k = 1; k < 3; ++k)
                if (node.hi[k] - node.lo[k] > node.hi[axis] - node.lo[axis]) axis = k;
            const std::uint32_t mid = begin + (end - begin) / 2;
            std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end,
                             [&](std::uint32_t a, std::uint32_t b) { return (&groups[a].normal.x)[axis] < (&groups[b].normal.x)[axis]; });
            node.left = Build(begin, mid);
            node.right = Build(mid, end);
            node.sum = Add(nodes[node.left].sum, nodes[node.right].sum);
        }
        nodes[at] = node;
        return at;
    }

    // The weighted normals of the groups whose normal passes the crease test against own.
    void Query(std::uint32_t at, Vec own, double cosCrease, Vec& sum) const {
        const Node& node = nodes[at];
        double low = 0, high = 0;
        for (int k = 0; k < 3; ++k) {
            double a = (&own.x)[k] * node.lo[k], b = (&own.x)[k] * node.hi[k];
            low += std::min(a, b);
            high += std::max(a, b);
        }
        if (high < cosCrease - kMargin) return;
        if (low >= cosCrease + kMargin) {
            sum = Add(sum, node.sum);
        } else if (node.left == 0) {
            for (std::uint32_t i = node.begin; i < node.end; ++i) {
                const Group& g = groups[order[i]];
                if (Dot(g.normal, own) < cosCrease) continue;
                sum = Add(sum, Scaled(g.weight, g.normal));
            }
        } else {
            Query(node.left, own, cosCrease, sum);
            Query(node.right, own, cosCrease, sum);
        }
    }
};

VertexNormals::VertexNormals(MeshSink& next, double creaseDegrees, bool reference)
    : next_(next), cosCrease_(std::cos(creaseDegrees * std::numbers::pi / 180)), reference_(reference) {}

void VertexNormals::BeginSolid(const SolidInfo& solid) {
    next_.BeginSolid(solid);
    facets_.clear();
    textures_.clear();
}

void VertexNormals::Facet(const TFace& face) {
    facets_.push_back({{face.Vertices[0], face.Vertices[1], face.Vertices[2]}});
    textures_.push_back(face.Texture);
}

void VertexNormals::EndSolid(const SolidInfo& solid) {
    ComputeAndPass();
    next_.EndSolid(solid);
    // Give the memory back: the next solid may be small.
    facets_ = {};
    textures_ = {};
    shapes_ = {};
    pointOf_ = {};
    start_ = {};
    byPoint_ = {};
    sums_ = {};
}

void VertexNormals::GroupCorners() {
    const std::size_t corners = 3 * facets_.size();
    auto point = [this](std::uint32_t corner) -> const T3Pnt& { return facets_[corner / 3].point[corner % 3]; };

    // Open addressing: each slot holds the first corner of a point, kept at most three quarters full.
    constexpr std::uint32_t Free = UINT32_MAX;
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

    start_.assign(count.size() + 1, 0);
    for (std::size_t p = 0; p < count.size(); ++p) start_[p + 1] = start_[p] + count[p];
    byPoint_.resize(corners);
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
        bool flat = !(length > 0) || !std::isfinite(length);
        for (int c = 0; c < 3; ++c) {
            s.normal[c] = flat ? 0 : (&normal.x)[c] / length;
            s.angle[c] = flat ? 0 : Angle(Minus(p[(c + 1) % 3], p[c]), Minus(p[(c + 2) % 3], p[c]));
        }
    }

    GroupCorners();

    // kSummed marks a corner in pointOf_, beside its point or its sum; a solid too large for that
    // sums every point corner by corner.
    const bool reference = reference_ || 4 * static_cast<std::uint64_t>(n) >= kSummed;
    if (!reference) {
        Scratch scratch;
        for (std::uint32_t p = 0; p + 1 < start_.size(); ++p)
            if (start_[p + 1] - start_[p] > kCrowded) SumCrowded(p, scratch);
    }

    TFace face;
    for (std::size_t f = 0; f < n; ++f) {
        const Shape& own = shapes_[f];
        bool flat = own.normal[0] == 0 && own.normal[1] == 0 && own.normal[2] == 0;
        for (int c = 0; c < 3; ++c) {
            const T3Pnt& at = facets_[f].point[c];
            Vec sum{0, 0, 0};
            const std::uint32_t p = pointOf_[3 * f + c];
            if (p & kSummed) {
                const Sum& ahead = sums_[p & ~kSummed];
                sum = {ahead.v[0], ahead.v[1], ahead.v[2]};
                if (ahead.addOwn) sum = Add(sum, Scaled(own.angle[c], {own.normal[0], own.normal[1], own.normal[2]}));
            } else {
                for (std::uint32_t i = start_[p]; i < start_[p + 1]; ++i) {
                    const std::uint32_t corner = byPoint_[i];
                    const Shape& other = shapes_[corner / 3];
                    Vec on{other.normal[0], other.normal[1], other.normal[2]};
                    bool self = corner / 3 == f;
                    if (!flat && !self && Dot(on, {own.normal[0], own.normal[1], own.normal[2]}) < cosCrease_) continue;
                    double w = other.angle[corner % 3];
                    sum = {sum.x + w * on.x, sum.y + w * on.y, sum.z + w * on.z};
                }
            }
            double length = Length(sum);
            if (length > 0) sum = {sum.x / length, sum.y / length, sum.z / length};
            SetPoint(face.Normals[c], sum.x, sum.y, sum.z);
            face.Vertices[c] = at;
        }
        face.Texture = textures_[f];
        next_.Facet(face);
    }
}

// Sums a crowded point's corners ahead, once per point for its facets of zero area and once per
// group of equal normals for the others, and points each corner at its sum.
void VertexNormals::SumCrowded(std::uint32_t point, Scratch& scratch) {
    const std::uint32_t* const begin = byPoint_.data() + start_[point];
    const std::uint32_t* const end = byPoint_.data() + start_[point + 1];
    auto normalOf = [this](std::uint32_t corner) {
        const Shape& s = shapes_[corner / 3];
        return Vec{s.normal[0], s.normal[1], s.normal[2]};
    };

    // A corner of zero area takes every facet at the point, in file order as corner by corner.
    Vec all{0, 0, 0};
    for (const std::uint32_t* i = begin; i != end; ++i) all = Add(all, Scaled(shapes_[*i / 3].angle[*i % 3], normalOf(*i)));
    const std::uint32_t flatSum = static_cast<std::uint32_t>(sums_.size());
    sums_.push_back({{all.x, all.y, all.z}, false});

    // Groups of bit-equal normals; a corner's pointOf_ holds its group until the groups are summed.
    constexpr std::uint32_t Free = UINT32_MAX;
    auto& groups = scratch.groups;
    groups.clear();
    scratch.slots.assign(std::bit_ceil(2 * static_cast<std::size_t>(end - begin)), Free);
    const std::size_t mask = scratch.slots.size() - 1;
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (const std::uint32_t* i = begin; i != end; ++i) {
        const Vec n = normalOf(*i);
        if (n.x == 0 && n.y == 0 && n.z == 0) {
            pointOf_[*i] = kSummed | flatSum;
            continue;
        }
        std::uint64_t h = 0x9E3779B97F4A7C15u;
        for (double v : {n.x, n.y, n.z}) {
            h ^= bits(v);
            h *= 0xFF51AFD7ED558CCDu;
            h ^= h >> 32;
        }
        std::size_t at = h & mask;
        auto same = [&](const Vec& m) { return bits(m.x) == bits(n.x) && bits(m.y) == bits(n.y) && bits(m.z) == bits(n.z); };
        while (scratch.slots[at] != Free && !same(groups[scratch.slots[at]].normal)) at = (at + 1) & mask;
        if (scratch.slots[at] == Free) {
            scratch.slots[at] = static_cast<std::uint32_t>(groups.size());
            groups.push_back({n, 0});
        }
        const std::uint32_t g = scratch.slots[at];
        groups[g].weight += shapes_[*i / 3].angle[*i % 3];
        pointOf_[*i] = g;
    }
    if (groups.empty()) return;

    scratch.order.resize(groups.size());
    for (std::uint32_t g = 0; g < groups.size(); ++g) scratch.order[g] = g;
    scratch.nodes.clear();
    scratch.Build(0, static_cast<std::uint32_t>(groups.size()));

    const std::uint32_t base = static_cast<std::uint32_t>(sums_.size());
    for (const Group& g : groups) {
        Vec sum{0, 0, 0};
        scratch.Query(0, g.normal, cosCrease_, sum);
        // Corner by corner a facet always counts itself; when its normal fails the test against
        // itself, so do its equals, and each corner adds its own facet alone.
        sums_.push_back({{sum.x, sum.y, sum.z}, Dot(g.normal, g.normal) < cosCrease_});
    }
    for (const std::uint32_t* i = begin; i != end; ++i)
        if (!(pointOf_[*i] & kSummed)) pointOf_[*i] = kSummed | (base + pointOf_[*i]);
}

}  // namespace meshmill
