#include "core/filter/vertex_normals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <numbers>

#include "core/numbers/direct.h"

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

// Equal points hash equally. Where Extended is the x87 format its significand and exponent are
// taken as integers, the sign left out only for a zero, so that zero and negative zero (equal
// values) hash alike while a point and its mirror image (common in models) do not; any other two
// equal values have the same bits. Elsewhere a hash of the nearest doubles, negative zero made
// positive.
constexpr bool kX87 = std::numeric_limits<Extended>::digits == 64 && sizeof(Extended) >= 10;

struct ValueBits {
    std::uint64_t significand;
    std::uint16_t exponent;  // with the sign in its top bit
};

ValueBits BitsOf(const Extended& v) noexcept {
    ValueBits bits;
    std::memcpy(&bits.significand, &v, 8);
    std::memcpy(&bits.exponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return bits;
}

std::uint64_t PointHash(const T3Pnt& p) noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (const Extended& v : {p.X, p.Y, p.Z}) {
        if constexpr (kX87) {
            const ValueBits bits = BitsOf(v);
            const std::uint64_t sign = bits.significand != 0 ? 0x8000u : 0;
            h ^= bits.significand + (std::uint64_t{bits.exponent & (0x7FFFu | sign)} << 48);
        } else {
            h ^= std::bit_cast<std::uint64_t>(static_cast<double>(v) + 0.0);
        }
        h *= 0xFF51AFD7ED558CCDu;
        h ^= h >> 32;
    }
    return h;
}

bool SignsDiffer(const T3Pnt& a, const T3Pnt& b) noexcept {
    return std::signbit(a.X) != std::signbit(b.X) || std::signbit(a.Y) != std::signbit(b.Y) ||
           std::signbit(a.Z) != std::signbit(b.Z);
}

// Whether two points are equal, and if so whether also in the signs of their zeros. Mostly the
// same bits, compared as integers; values only where they differ.
enum class Match { Unequal, Same, SignsDiffer };
Match Compare(const T3Pnt& a, const T3Pnt& b) noexcept {
    if constexpr (kX87) {
        bool same = true;
        for (auto [x, y] : {std::pair{&a.X, &b.X}, std::pair{&a.Y, &b.Y}, std::pair{&a.Z, &b.Z}}) {
            const ValueBits u = BitsOf(*x), v = BitsOf(*y);
            same &= u.significand == v.significand && u.exponent == v.exponent;
        }
        if (same) return Match::Same;
    }
    if (!(a.X == b.X && a.Y == b.Y && a.Z == b.Z)) return Match::Unequal;
    return SignsDiffer(a, b) ? Match::SignsDiffer : Match::Same;
}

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

// The normal and the angles of one facet, from its corners.
struct Shape {
    Vec normal;       // unit length; zero for a facet without area
    double angle[3];  // radians, at each corner
    bool flat;
};

Shape ShapeOf(const T3Pnt& a, const T3Pnt& b, const T3Pnt& c) noexcept {
    const Vec p[3] = {ToVec(a), ToVec(b), ToVec(c)};
    Shape s;
    const Vec normal = Cross(Minus(p[1], p[0]), Minus(p[2], p[0]));
    const double length = Length(normal);
    s.flat = !(length > 0) || !std::isfinite(length);
    s.normal = s.flat ? Vec{0, 0, 0} : Vec{normal.x / length, normal.y / length, normal.z / length};
    for (int k = 0; k < 3; ++k) s.angle[k] = s.flat ? 0 : Angle(Minus(p[(k + 1) % 3], p[k]), Minus(p[(k + 2) % 3], p[k]));
    return s;
}

// The nearest floats on or below and on or above a finite double: its rounded value, stepped by
// one in its bits (as std::nextafter, which costs more than the rest of a facet's box) where the
// rounding went the other way. Chosen by masks, without a jump: which way a normal's part rounds
// is a coin toss, and a jump on it is mispredicted half the time.
std::uint32_t MaskOf(bool b) noexcept { return 0u - static_cast<std::uint32_t>(b); }
std::uint32_t Choose(std::uint32_t mask, std::uint32_t yes, std::uint32_t no) noexcept { return no ^ ((no ^ yes) & mask); }

void FloatsAround(double v, float& lo, float& hi) noexcept {
    const auto f = static_cast<float>(v);
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const double back = f;
    // Towards -infinity a positive value's bits go down and a negative one's up; towards
    // +infinity the other way; from either zero to the float nearest to it on that side.
    const std::uint32_t negative = bits >> 31, zero = MaskOf((bits << 1) == 0);
    const std::uint32_t down = Choose(zero, 0x80000001u, bits + 2 * negative - 1);
    const std::uint32_t up = Choose(zero, 0x00000001u, bits + 1 - 2 * negative);
    lo = std::bit_cast<float>(Choose(MaskOf(back > v), down, bits));
    hi = std::bit_cast<float>(Choose(MaskOf(back < v), up, bits));
}

// One corner at a mixed point: its facet, and that facet's normal and angle at the point.
struct Corner {
    std::uint32_t facet;
    Vec normal;
    double angle;
    bool flat;
};

struct Scratch {
    std::vector<Corner> corners;
    std::vector<Group> groups;
    std::vector<std::uint32_t> groupOf;  // per corner: its group, or Free for a facet of zero area
    std::vector<std::uint32_t> slots;    // open addressing over the groups' normal bits
    std::vector<std::uint32_t> order;    // the groups in the tree's order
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

constexpr std::uint32_t Free = UINT32_MAX;

// Each corner's sum, corner by corner: the facets at the point in file order, those whose normal
// fails the crease test against the corner's own left out (a facet always counts itself; one of
// zero area counts every facet).
void SumCornerByCorner(const std::vector<Corner>& corners, double cosCrease, Vec* out) {
    for (std::size_t j = 0; j < corners.size(); ++j) {
        const Corner& own = corners[j];
        Vec sum{0, 0, 0};
        for (const Corner& other : corners) {
            const bool self = other.facet == own.facet;
            if (!own.flat && !self && Dot(other.normal, own.normal) < cosCrease) continue;
            const double w = other.angle;
            sum = {sum.x + w * other.normal.x, sum.y + w * other.normal.y, sum.z + w * other.normal.z};
        }
        out[j] = sum;
    }
}

// The same at a crowded point, by groups of bit-equal normals and their k-d tree: the corners of
// zero area take the sum over every facet (in file order, the same bits); the others their
// group's sum, plus their own facet where the group's normal fails the test against itself.
void SumGrouped(Scratch& scratch, double cosCrease, Vec* out) {
    const std::vector<Corner>& corners = scratch.corners;
    Vec all{0, 0, 0};
    for (const Corner& c : corners) all = Add(all, Scaled(c.angle, c.normal));

    auto& groups = scratch.groups;
    groups.clear();
    scratch.groupOf.assign(corners.size(), Free);
    scratch.slots.assign(std::bit_ceil(2 * corners.size()), Free);
    const std::size_t mask = scratch.slots.size() - 1;
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vec n = corners[i].normal;
        if (n.x == 0 && n.y == 0 && n.z == 0) continue;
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
        groups[g].weight += corners[i].angle;
        scratch.groupOf[i] = g;
    }

    std::vector<Vec> sums(groups.size());
    if (!groups.empty()) {
        scratch.order.resize(groups.size());
        for (std::uint32_t g = 0; g < groups.size(); ++g) scratch.order[g] = g;
        scratch.nodes.clear();
        scratch.Build(0, static_cast<std::uint32_t>(groups.size()));
        for (std::size_t g = 0; g < groups.size(); ++g) {
            Vec sum{0, 0, 0};
            scratch.Query(0, groups[g].normal, cosCrease, sum);
            sums[g] = sum;
        }
    }
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const std::uint32_t g = scratch.groupOf[i];
        if (g == Free) {
            out[i] = all;
            continue;
        }
        out[i] = sums[g];
        // Corner by corner a facet always counts itself; when its normal fails the test against
        // itself, so do its equals, and each corner adds its own facet alone.
        if (Dot(groups[g].normal, groups[g].normal) < cosCrease) out[i] = Add(out[i], Scaled(corners[i].angle, corners[i].normal));
    }
}

// A face's fields, mirrored: a field added to TFace must be held and passed on here too.
struct FaceFields {
    T3Pnt normals[3];
    T3Pnt vertices[3];
    std::uint16_t texture;
    bool hasNormals, hasUv, hasColors, hasPoints;
    std::uint32_t smoothGroup;
    std::uint32_t points[3];
    T2Pnt uv[3];
    TColor colors[3];
};
static_assert(sizeof(FaceFields) == sizeof(TFace), "VertexNormals passes on every field of TFace");

}  // namespace

VertexNormals::VertexNormals(MeshSink& next, double creaseDegrees, bool reference)
    : next_(next), cosCrease_(std::cos(creaseDegrees * std::numbers::pi / 180)), reference_(reference) {}

void VertexNormals::BeginSolid(const SolidInfo& solid) {
    next_.BeginSolid(solid);
    facets_ = 0;
}

// A slot holds a point's number and, above it, the high half of its hash, so that most probes
// that meet another point are settled without looking at it. A point's first slot is given by
// the top bits of that half, so that the table grows from the slots alone: in the order of the
// old slots, their points' first slots in the new one come in order too, and the new table is
// written from front to back, not at random.
constexpr std::uint64_t kEmpty = UINT64_MAX;
constexpr std::uint64_t kTag = 0xFFFFFFFF00000000u;

int HomeShift(std::size_t slots) noexcept { return 64 - std::countr_zero(slots); }

void VertexNormals::Grow() {
    const std::size_t size = std::max<std::size_t>(1024, 2 * slots_.size());
    LargeVector<std::uint64_t> old(size, kEmpty);
    old.swap(slots_);
    const std::size_t mask = size - 1;
    const int shift = HomeShift(size);
    for (const std::uint64_t slot : old) {
        if (slot == kEmpty) continue;
        std::size_t at = (slot & kTag) >> shift;
        while (slots_[at] != kEmpty) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

std::uint32_t VertexNormals::PointOf(const T3Pnt& point, std::uint64_t h, bool& ownSign) {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = h & kTag;
    std::size_t at = tag >> HomeShift(slots_.size());
    while (slots_[at] != kEmpty) {
        const std::uint64_t slot = slots_[at];
        const auto p = static_cast<std::uint32_t>(slot);
        if ((slot & kTag) == tag) {
            const Match match = Compare(points_[p], point);
            ownSign = match == Match::SignsDiffer;
            if (ownSign) ownPoints_.push_back({static_cast<std::uint32_t>(corners_.size()), point});
            if (match != Match::Unequal) return p;
        }
        at = (at + 1) & mask;
    }
    const auto p = static_cast<std::uint32_t>(points_.size());
    slots_[at] = tag | p;
    points_.push_back(point);
    return p;
}

// A point found by value may be kept under its number where every later corner of that number
// would find it by value too: always for the same bits; elsewhere a value unequal to itself (NaN)
// is a point of its own at each corner.
bool Keepable(const T3Pnt& p) noexcept {
    if constexpr (kX87) return true;
    return p.X == p.X && p.Y == p.Y && p.Z == p.Z;
}

// The numbers' window is never wider than this plus the solid's corners so far: a solid whose
// numbers lie far apart holds no table of every number up to its largest.
constexpr std::uint64_t kNumberFloor = 4096;

// The entry of a vertex number, the window grown to it (to twice its width at least, towards the
// number); null when that would make it too wide.
std::uint32_t* VertexNormals::NumberSlot(std::uint32_t number) {
    const std::size_t size = numbered_.size();
    if (const std::uint32_t at = number - numberBase_; at < size) return &numbered_[at];
    const std::uint64_t base = numberBase_, n = number;
    const std::uint64_t lo = size == 0 ? n : std::min(base, n), hi = size == 0 ? n + 1 : std::max(base + size, n + 1);
    const std::uint64_t limit = kNumberFloor + corners_.size() + pendingCount_;
    if (hi - lo > limit) return nullptr;
    const std::uint64_t width = std::min(limit, std::max({hi - lo, std::uint64_t{2} * size, std::uint64_t{1024}}));
    constexpr std::uint64_t kNumbers = std::uint64_t{1} << 32;
    const std::uint64_t from = size == 0 || n >= base ? std::min(lo, kNumbers - width) : hi > width ? hi - width : 0;
    LargeVector<std::uint32_t> grown(width, 0);
    if (size > 0) std::copy(numbered_.begin(), numbered_.end(), grown.begin() + static_cast<std::ptrdiff_t>(base - from));
    numbered_.swap(grown);
    numberBase_ = static_cast<std::uint32_t>(from);
    return &numbered_[n - from];
}

// The pending corners in file order. The table grows first, to at most half full with those not
// known yet (with linear probing a point not there yet meets few others), so that the slots
// fetched ahead are the ones looked at.
void VertexNormals::TakePending() {
    std::size_t unknown = 0;
    for (std::size_t i = 0; i < pendingCount_; ++i) unknown += pending_[i].known == kUnknown;
    if (2 * (points_.size() + unknown) > slots_.size()) Grow();
    const int shift = HomeShift(slots_.size());
    for (std::size_t i = 0; i < pendingCount_; ++i)
        if (pending_[i].known == kUnknown) __builtin_prefetch(&slots_[(pending_[i].hash & kTag) >> shift]);
    for (std::size_t i = 0; i < pendingCount_; ++i) {
        const Pending& c = pending_[i];
        if (c.known != kUnknown) {
            corners_.push_back(c.known);
            continue;
        }
        bool ownSign = false;
        const std::uint32_t p = PointOf(c.point, c.hash, ownSign);
        corners_.push_back(p);
        if (c.numbered && !ownSign && Keepable(c.point)) numbered_[c.number - numberBase_] = p + 1;
    }
    pendingCount_ = 0;
}

void VertexNormals::Facet(const TFace& face) {
    if (pendingCount_ + 3 > kPending) TakePending();
    // The reference path finds every corner by its value.
    const bool numbered = face.HasPoints && !reference_;
    for (int k = 0; k < 3; ++k) {
        Pending& p = pending_[pendingCount_++];
        p.known = kUnknown;
        p.numbered = false;
        if (numbered) {
            const std::uint32_t number = face.Points[k], at = number - numberBase_;
            if (const std::uint32_t* slot = at < numbered_.size() ? &numbered_[at] : NumberSlot(number)) {
                if (*slot != 0) {
                    p.known = *slot - 1;
                    continue;
                }
                p.numbered = true;
                p.number = number;
            }
        }
        std::memcpy(static_cast<void*>(&p.point), &face.Vertices[k], sizeof face.Vertices[k]);
        p.hash = PointHash(face.Vertices[k]);
    }
    textures_.push_back(face.Texture);
    if (face.HasNormals) ownNormals_.push_back({facets_, {face.Normals[0], face.Normals[1], face.Normals[2]}});
    if (face.HasUv) uv_.push_back({facets_, {face.Uv[0], face.Uv[1], face.Uv[2]}});
    if (face.HasColors) colors_.push_back({facets_, {face.Colors[0], face.Colors[1], face.Colors[2]}});
    if (face.SmoothGroup != kCreaseDecides) groups_.push_back({facets_, face.SmoothGroup});
    ++facets_;
}

const T3Pnt& VertexNormals::CornerPoint(std::uint32_t corner) const {
    if (ownPoints_.size() > 0) {
        // Rare: a binary search among the corners that keep a zero's sign.
        std::size_t lo = 0, hi = ownPoints_.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (ownPoints_[mid].facet < corner) lo = mid + 1;
            else hi = mid;
        }
        if (lo < ownPoints_.size() && ownPoints_[lo].facet == corner) return ownPoints_[lo].value;
    }
    return points_[corners_[corner]];
}

void VertexNormals::EndSolid(const SolidInfo& solid) {
    TakePending();
    slots_ = {};
    numbered_ = {};
    numberBase_ = 0;
    SumPoints();
    SumMixed();
    Pass();
    next_.EndSolid(solid);
    // Give the memory back: the next solid may be small.
    points_.Release();
    corners_.Release();
    textures_.Release();
    ownPoints_.Release();
    ownNormals_.Release();
    uv_.Release();
    colors_.Release();
    groups_.Release();
    sums_ = {};
    cursor_ = {};
    mixed_ = {};
}

// Every facet's weighted normal added to each of its points' sums, in file order as corner by
// corner adds them, and its normal to their boxes; then which points are mixed.
void VertexNormals::SumPoints() {
    const std::size_t points = points_.size();
    PointSum empty;
    empty.summing = {{0, 0, 0}, {INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    sums_.assign(points, empty);
    // The corners in order: those that keep a zero's sign are met in the order of ownPoints_.
    std::size_t ownPoint = 0;
    auto corner = [&](std::uint32_t at) -> const T3Pnt& {
        if (ownPoint < ownPoints_.size() && ownPoints_[ownPoint].facet == at) return ownPoints_[ownPoint++].value;
        return points_[corners_[at]];
    };
    for (std::uint32_t f = 0; f < facets_; ++f) {
        const T3Pnt& first = corner(3 * f);
        const T3Pnt& second = corner(3 * f + 1);
        const T3Pnt& third = corner(3 * f + 2);
        const Shape s = ShapeOf(first, second, third);
        // The facet's normal rounded outwards to floats, once for its three corners.
        float lo[3], hi[3];
        for (int k = 0; k < 3 && !s.flat; ++k) FloatsAround((&s.normal.x)[k], lo[k], hi[k]);
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t p = corners_[3 * f + c];
            PointSum::Summing& box = sums_[p].summing;
            double* sum = box.v;
            const double w = s.angle[c];
            sum[0] = sum[0] + w * s.normal.x, sum[1] = sum[1] + w * s.normal.y, sum[2] = sum[2] + w * s.normal.z;
            if (s.flat) continue;
            for (int k = 0; k < 3; ++k) {
                box.lo[k] = std::min(box.lo[k], lo[k]);
                box.hi[k] = std::max(box.hi[k], hi[k]);
            }
        }
    }

    // Two unit normals d apart have a dot product of 1 - d * d / 2, and no two normals in a box
    // lie further apart than its diagonal; a facet of zero area adds nothing to any sum. So where
    // the box passes the test by the margin, so does every pair, and every corner takes the sum.
    cursor_.assign(points, kShared);
    mixedPoints_ = 0;
    for (std::size_t p = 0; p < points; ++p) {
        const PointSum::Summing& box = sums_[p].summing;
        bool shared = !reference_;
        if (shared && box.lo[0] <= box.hi[0]) {
            double d2 = 0;
            for (int k = 0; k < 3; ++k) {
                const double d = static_cast<double>(box.hi[k]) - static_cast<double>(box.lo[k]);
                d2 += d * d;
            }
            shared = 1 - d2 / 2 >= cosCrease_ + kMargin;
        }
        if (shared) {
            Vec v = {box.v[0], box.v[1], box.v[2]};
            const double length = Length(v);
            if (length > 0) v = {v.x / length, v.y / length, v.z / length};
            // By integer steps: the writer looks at the parts of each value next.
            T3Pnt normal;
            direct::StoreWhole(normal.X, direct::BitsOfDouble(v.x));
            direct::StoreWhole(normal.Y, direct::BitsOfDouble(v.y));
            direct::StoreWhole(normal.Z, direct::BitsOfDouble(v.z));
            std::memcpy(static_cast<void*>(&sums_[p].normal), &normal, sizeof normal);  // every byte as stored
        } else {
            cursor_[p] = 0;
            ++mixedPoints_;
        }
    }
}

// The sums of the corners at mixed points, each point's corners in file order.
void VertexNormals::SumMixed() {
    // Where every point is shared (a smooth mesh) no corner needs a sum of its own.
    if (mixedPoints_ == 0) return;
    const std::size_t points = points_.size();
    // Count the corners at each mixed point, then place them, from the end, so that each point's
    // corners come in file order and its cursor ends at its first.
    std::uint64_t total = 0;
    for (std::size_t corner = 0; corner < corners_.size(); ++corner) {
        std::uint32_t& count = cursor_[corners_[corner]];
        if (count != kShared) ++count;
    }
    for (std::size_t p = 0; p < points; ++p)
        if (cursor_[p] != kShared) total += cursor_[p], cursor_[p] = static_cast<std::uint32_t>(total);
    if (total == 0) return;
    std::vector<std::uint32_t> list(total);
    for (std::size_t corner = corners_.size(); corner-- > 0;) {
        std::uint32_t& at = cursor_[corners_[corner]];
        if (at != kShared) list[--at] = static_cast<std::uint32_t>(corner);
    }

    mixed_.resize(total);
    Scratch scratch;
    std::vector<Vec> out;
    for (std::size_t p = 0; p < points; ++p) {
        if (cursor_[p] == kShared) continue;
        const std::uint32_t begin = cursor_[p];
        scratch.corners.clear();
        for (std::uint32_t i = begin; i < total && corners_[list[i]] == p; ++i) {
            const std::uint32_t corner = list[i], f = corner / 3;
            const Shape s = ShapeOf(CornerPoint(3 * f), CornerPoint(3 * f + 1), CornerPoint(3 * f + 2));
            scratch.corners.push_back({f, s.normal, s.angle[corner % 3], s.flat});
        }
        out.resize(scratch.corners.size());
        if (reference_ || scratch.corners.size() <= kCrowded) SumCornerByCorner(scratch.corners, cosCrease_, out.data());
        else SumGrouped(scratch, cosCrease_, out.data());
        for (std::size_t i = 0; i < out.size(); ++i) mixed_[begin + i] = Sum{{out[i].x, out[i].y, out[i].z}};
    }
}

void VertexNormals::Pass() {
    TFace face;
    std::size_t ownPoint = 0, ownNormal = 0, uv = 0, color = 0, group = 0;
    for (std::uint32_t f = 0; f < facets_; ++f) {
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t corner = 3 * f + static_cast<std::uint32_t>(c), p = corners_[corner];
            const T3Pnt& at = ownPoint < ownPoints_.size() && ownPoints_[ownPoint].facet == corner ? ownPoints_[ownPoint++].value : points_[p];
            std::memcpy(static_cast<void*>(&face.Vertices[c]), &at, sizeof at);
            if (cursor_[p] == kShared) {
                std::memcpy(static_cast<void*>(&face.Normals[c]), &sums_[p].normal, sizeof face.Normals[c]);
                continue;
            }
            const double* v = mixed_[cursor_[p]++].v;
            Vec n = {v[0], v[1], v[2]};
            const double length = Length(n);
            if (length > 0) n = {n.x / length, n.y / length, n.z / length};
            direct::StoreWhole(face.Normals[c].X, direct::BitsOfDouble(n.x));
            direct::StoreWhole(face.Normals[c].Y, direct::BitsOfDouble(n.y));
            direct::StoreWhole(face.Normals[c].Z, direct::BitsOfDouble(n.z));
        }
        face.Texture = textures_[f];
        face.HasNormals = ownNormal < ownNormals_.size() && ownNormals_[ownNormal].facet == f;
        if (face.HasNormals)
            for (int c = 0; c < 3; ++c) face.Normals[c] = ownNormals_[ownNormal].value[static_cast<std::size_t>(c)];
        ownNormal += face.HasNormals;
        // UV and colours as given, zero where the face has none; set only when that changes.
        const bool hasUv = uv < uv_.size() && uv_[uv].facet == f;
        if (hasUv) std::memcpy(static_cast<void*>(face.Uv), uv_[uv++].value.data(), sizeof face.Uv);
        else if (face.HasUv) std::fill(std::begin(face.Uv), std::end(face.Uv), T2Pnt{});
        face.HasUv = hasUv;
        const bool hasColors = color < colors_.size() && colors_[color].facet == f;
        if (hasColors) std::memcpy(static_cast<void*>(face.Colors), colors_[color++].value.data(), sizeof face.Colors);
        else if (face.HasColors) std::fill(std::begin(face.Colors), std::end(face.Colors), TColor{});
        face.HasColors = hasColors;
        const bool grouped = group < groups_.size() && groups_[group].facet == f;
        face.SmoothGroup = grouped ? groups_[group++].value : kCreaseDecides;
        next_.Facet(face);
    }
}

}  // namespace meshmill
