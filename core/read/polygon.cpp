#include "core/read/polygon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace meshmill {

namespace {

struct Flat {
    Extended U = 0, V = 0;
};

// Twice the signed area of a, b, c: positive when they turn left.
Extended Turn(const Flat& a, const Flat& b, const Flat& c) noexcept {
    return (b.U - a.U) * (c.V - a.V) - (b.V - a.V) * (c.U - a.U);
}

bool Same(const Flat& a, const Flat& b) noexcept { return a.U == b.U && a.V == b.V; }

// Whether p lies in the triangle a, b, c (turning left), its edges included.
bool Inside(const Flat& p, const Flat& a, const Flat& b, const Flat& c) noexcept {
    return Turn(a, b, p) >= 0 && Turn(b, c, p) >= 0 && Turn(c, a, p) >= 0;
}

// A planar polygon seen along the axis its normal is nearest to, turning left: dropping that axis
// keeps the coordinates exact, so that corners on one line stay exactly on it.
struct Drop {
    explicit Drop(const T3Pnt& normal) {
        const Extended ax = std::fabs(normal.X), ay = std::fabs(normal.Y), az = std::fabs(normal.Z);
        // (y, z), (z, x) and (x, y) turn left about +X, +Y and +Z.
        axis = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
        flip = (axis == 0 ? normal.X : axis == 1 ? normal.Y : normal.Z) < 0;
    }
    Flat operator()(const T3Pnt& p) const noexcept {
        const Flat f = axis == 0 ? Flat{p.Y, p.Z} : axis == 1 ? Flat{p.Z, p.X} : Flat{p.X, p.Y};
        return flip ? Flat{f.V, f.U} : f;
    }
    int axis;
    bool flip;
};

// The corners in a plane, turning left (counter-clockwise) about the normal: a planar polygon by
// Drop, any other projected onto its best-fitting plane.
std::vector<Flat> Flatten(std::span<const T3Pnt> corners, const T3Pnt& normal, bool planar) {
    std::vector<Flat> flat(corners.size());
    if (planar) {
        const Drop drop(normal);
        for (std::size_t i = 0; i < corners.size(); ++i) flat[i] = drop(corners[i]);
        return flat;
    }
    // u and v span the plane, with u, v and the normal right-handed.
    const Extended ax = std::fabs(normal.X), ay = std::fabs(normal.Y), az = std::fabs(normal.Z);
    const Extended length = std::sqrt(normal.X * normal.X + normal.Y * normal.Y + normal.Z * normal.Z);
    const T3Pnt n{normal.X / length, normal.Y / length, normal.Z / length};
    const T3Pnt e = ax <= ay && ax <= az ? T3Pnt{1, 0, 0} : ay <= az ? T3Pnt{0, 1, 0} : T3Pnt{0, 0, 1};
    T3Pnt u{n.Y * e.Z - n.Z * e.Y, n.Z * e.X - n.X * e.Z, n.X * e.Y - n.Y * e.X};
    const Extended ul = std::sqrt(u.X * u.X + u.Y * u.Y + u.Z * u.Z);
    u = {u.X / ul, u.Y / ul, u.Z / ul};
    const T3Pnt v{n.Y * u.Z - n.Z * u.Y, n.Z * u.X - n.X * u.Z, n.X * u.Y - n.Y * u.X};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const T3Pnt& p = corners[i];
        flat[i] = {p.X * u.X + p.Y * u.Y + p.Z * u.Z, p.X * v.X + p.Y * v.Y + p.Z * v.Z};
    }
    return flat;
}

// Whether every corner lies in the plane through the corners' mean with the given normal, to a
// trillionth of the polygon's size: what the file's numbers can hold of a plane. Squared, so that
// no root is drawn for the many faces that are planar.
bool Planar(std::span<const T3Pnt> corners, const T3Pnt& normal) {
    T3Pnt mean, low = corners[0], high = corners[0];
    for (const T3Pnt& p : corners) {
        mean = {mean.X + p.X, mean.Y + p.Y, mean.Z + p.Z};
        low = {std::min(low.X, p.X), std::min(low.Y, p.Y), std::min(low.Z, p.Z)};
        high = {std::max(high.X, p.X), std::max(high.Y, p.Y), std::max(high.Z, p.Z)};
    }
    const Extended count = static_cast<Extended>(corners.size());
    mean = {mean.X / count, mean.Y / count, mean.Z / count};
    const Extended size = std::max({high.X - low.X, high.Y - low.Y, high.Z - low.Z}) * 1e-12L;
    const Extended room = size * size * (normal.X * normal.X + normal.Y * normal.Y + normal.Z * normal.Z);
    for (const T3Pnt& p : corners) {
        const Extended off = (p.X - mean.X) * normal.X + (p.Y - mean.Y) * normal.Y + (p.Z - mean.Z) * normal.Z;
        if (!(off * off <= room)) return false;
    }
    return true;
}

// Whether the fan from corner 0 is the polygon: every corner turns left or goes straight on, and
// seen from corner 0 the others follow one another counter-clockwise within half a turn (which
// a star drawn in one stroke, turning left at every corner, does not).
bool Convex(std::span<const T3Pnt> corners, const Drop& drop) {
    const std::size_t n = corners.size();
    const Flat first = drop(corners[0]), second = drop(corners[1]);
    Flat before = drop(corners[n - 1]), at = first;
    for (std::size_t i = 0; i < n; ++i) {
        const Flat after = i + 1 < n ? drop(corners[i + 1]) : first;
        if (Turn(before, at, after) < 0) return false;
        if (i >= 1 && i + 1 < n && (Turn(first, at, after) < 0 || Turn(first, second, after) < 0)) return false;
        before = at;
        at = after;
    }
    return true;
}

// Ear clipping visits the corners left for every corner it tries, so that its cost grows with the
// square of the corners and, where ears are rare (a spiral), with their cube: a face of a million
// corners would take days. Past this many visits a corner, what is left becomes a fan.
constexpr std::uint64_t kVisitsPerCorner = 1024;

// Ear clipping: a corner that turns left and whose triangle with its two neighbours holds no
// other corner is cut off, until three are left. Where no corner qualifies (corners on one line,
// corners that meet, edges that cross), a corner going straight on is cut first, as a triangle
// without area, else any that turns left, so that every polygon ends. Once the visits allowed
// are spent, the corners left are cut as the fan from the corner the clipping has come to.
void ClipEars(const std::vector<Flat>& flat, std::vector<std::uint32_t>& triangles) {
    const std::uint32_t n = static_cast<std::uint32_t>(flat.size());
    std::uint64_t visits = kVisitsPerCorner * n;
    std::vector<std::uint32_t> prev(n), next(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    const auto cut = [&](std::uint32_t b) {
        triangles.insert(triangles.end(), {prev[b], b, next[b]});
        next[prev[b]] = next[b];
        prev[next[b]] = prev[b];
    };
    const auto isEar = [&](std::uint32_t b) {
        const std::uint32_t a = prev[b], c = next[b];
        if (visits > 0) --visits;
        if (Turn(flat[a], flat[b], flat[c]) <= 0) return false;
        // Corners outside the triangle's box, most of them, are told by comparisons alone.
        const Extended lowU = std::min({flat[a].U, flat[b].U, flat[c].U}), highU = std::max({flat[a].U, flat[b].U, flat[c].U});
        const Extended lowV = std::min({flat[a].V, flat[b].V, flat[c].V}), highV = std::max({flat[a].V, flat[b].V, flat[c].V});
        for (std::uint32_t p = next[c]; p != a && visits > 0; p = next[p], --visits) {
            const Flat& q = flat[p];
            if (q.U < lowU || q.U > highU || q.V < lowV || q.V > highV) continue;
            if (Same(q, flat[a]) || Same(q, flat[b]) || Same(q, flat[c])) continue;
            if (Inside(q, flat[a], flat[b], flat[c])) return false;
        }
        return true;
    };
    std::uint32_t at = 0;
    for (std::uint32_t left = n; left > 3; --left) {
        std::uint32_t b = at;
        bool found = false;
        for (std::uint32_t tried = 0; tried < left && visits > 0; ++tried, b = next[b])
            if (isEar(b)) {
                found = visits > 0;
                break;
            }
        if (visits == 0) {
            for (std::uint32_t p = next[at], q = next[p]; q != at; p = q, q = next[q])
                triangles.insert(triangles.end(), {at, p, q});
            return;
        }
        if (!found) {
            std::uint32_t straight = n, convex = n;
            b = at;
            for (std::uint32_t tried = 0; tried < left; ++tried, b = next[b]) {
                const Extended turn = Turn(flat[prev[b]], flat[b], flat[next[b]]);
                if (turn == 0 && straight == n) straight = b;
                if (turn > 0 && convex == n) convex = b;
            }
            b = straight != n ? straight : convex != n ? convex : at;
        }
        // Going on from the next corner spreads the cuts around the polygon.
        at = next[b];
        cut(b);
    }
    triangles.insert(triangles.end(), {prev[at], at, next[at]});
}

// Quads, the commonest polygon by far, decided in double precision where the margins allow it:
// planar to half the rule of Planar and turning left at every corner by far more than the
// rounding could turn. False leaves the quad to the exact path, which decides the same for any
// quad this takes (a fan), and cuts the doubtful ones.
bool PlainConvexQuad(std::span<const T3Pnt> c) noexcept {
    using V = std::array<double, 3>;
    const auto minus = [](const T3Pnt& a, const T3Pnt& b) {
        return V{static_cast<double>(a.X - b.X), static_cast<double>(a.Y - b.Y), static_cast<double>(a.Z - b.Z)};
    };
    const auto cross = [](const V& a, const V& b) {
        return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto largest = [](const V& a) { return std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])}); };
    const V edge[4] = {minus(c[1], c[0]), minus(c[2], c[1]), minus(c[3], c[2]), minus(c[0], c[3])};
    // A quad's Newell normal is the cross product of its diagonals; the corners then lie half the
    // first edge's height along it above and below their mean plane.
    const V normal = cross(minus(c[2], c[0]), minus(c[3], c[1]));
    const double n2 = dot(normal, normal), rise = dot(edge[0], normal);
    const double size = std::max({largest(edge[0]), largest(edge[1]), largest(edge[2]), largest(edge[3])}) * 1e-12;
    if (!(n2 > 0) || !(rise * rise <= size * size * n2)) return false;
    const double scale = largest(normal) * 1e-9;
    for (int i = 0; i < 4; ++i) {
        const V& before = edge[(i + 3) % 4];
        const V& after = edge[i];
        if (!(dot(cross(before, after), normal) > scale * largest(before) * largest(after))) return false;
    }
    return true;
}

// Newell's normal: zero when every corner lies on one line.
T3Pnt NewellNormal(std::span<const T3Pnt> corners) noexcept {
    T3Pnt normal;
    for (std::size_t i = 0, before = corners.size() - 1; i < corners.size(); before = i++) {
        const T3Pnt& a = corners[before];
        const T3Pnt& b = corners[i];
        normal.X += (a.Y - b.Y) * (a.Z + b.Z);
        normal.Y += (a.Z - b.Z) * (a.X + b.X);
        normal.Z += (a.X - b.X) * (a.Y + b.Y);
    }
    return normal;
}

bool IsZero(const T3Pnt& v) noexcept { return v.X == 0 && v.Y == 0 && v.Z == 0; }

}  // namespace

bool GivesTriangles(std::span<const T3Pnt> corners) {
    if (corners.size() < 3) return false;
    if (corners.size() == 3 || (corners.size() == 4 && PlainConvexQuad(corners))) return true;
    return !IsZero(NewellNormal(corners));
}

bool CutPolygon(std::span<const T3Pnt> corners, std::vector<std::uint32_t>& triangles) {
    if (corners.size() < 3) return false;
    // A triangle is passed on as it is, even without area, as STL's are.
    if (corners.size() == 3) {
        triangles.insert(triangles.end(), {0, 1, 2});
        return true;
    }
    if (corners.size() == 4 && PlainConvexQuad(corners)) {
        triangles.insert(triangles.end(), {0, 1, 2, 0, 2, 3});
        return true;
    }
    const T3Pnt normal = NewellNormal(corners);
    if (IsZero(normal)) return false;
    const auto fan = [&] {
        for (std::uint32_t i = 1; i + 1 < corners.size(); ++i) triangles.insert(triangles.end(), {0, i, i + 1});
        return true;
    };
    // Corners too far out for their products to be measured have no plane to cut in.
    if (!std::isfinite(normal.X + normal.Y + normal.Z)) return fan();
    const bool planar = Planar(corners, normal);
    if (planar && Convex(corners, Drop(normal))) return fan();
    ClipEars(Flatten(corners, normal, planar), triangles);
    return true;
}

}  // namespace meshmill
