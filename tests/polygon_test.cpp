// Polygons cut into triangles: convex ones into the fan from their first corner, others by ear
// clipping, so that the triangles cover the polygon exactly and none lies outside it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "core/read/polygon.h"

namespace meshmill {
namespace {

using Corners = std::vector<T3Pnt>;

T3Pnt Minus(const T3Pnt& a, const T3Pnt& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
T3Pnt Cross(const T3Pnt& a, const T3Pnt& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
Extended Dot(const T3Pnt& a, const T3Pnt& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
Extended Length(const T3Pnt& a) { return std::sqrt(Dot(a, a)); }

// The polygon's normal by the shoelace sum in each coordinate plane; its length is twice the
// area of a planar polygon.
T3Pnt Normal(const Corners& c) {
    T3Pnt n;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const T3Pnt s = Cross(c[i], c[(i + 1) % c.size()]);
        n = {n.X + s.X, n.Y + s.Y, n.Z + s.Z};
    }
    return n;
}

// Coordinates in the plane seen along the normal, by dropping the axis it is nearest to.
struct Flat {
    Extended u, v;
};
Flat Drop(const T3Pnt& p, const T3Pnt& n) {
    const Extended ax = std::fabs(n.X), ay = std::fabs(n.Y), az = std::fabs(n.Z);
    if (ax >= ay && ax >= az) return {p.Y, p.Z};
    if (ay >= az) return {p.Z, p.X};
    return {p.X, p.Y};
}

// Even-odd rule in the dropped plane.
bool InsidePolygon(const T3Pnt& p, const Corners& c) {
    const T3Pnt n = Normal(c);
    const Flat q = Drop(p, n);
    bool inside = false;
    for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        const Flat a = Drop(c[i], n), b = Drop(c[j], n);
        if ((a.v > q.v) != (b.v > q.v) && q.u < a.u + (b.u - a.u) * (q.v - a.v) / (b.v - a.v)) inside = !inside;
    }
    return inside;
}

std::string Text(const std::vector<std::uint32_t>& t) {
    std::string s;
    for (std::size_t i = 0; i < t.size(); ++i) s += (i % 3 == 0 && i ? " | " : i ? "," : "") + std::to_string(t[i]);
    return s;
}

// Cuts c and checks what holds for every cut: whole triangles of the polygon's own corners, each
// turning as the polygon does, of areas (seen along the normal) that add up to the polygon's,
// every one with area lying inside it.
std::vector<std::uint32_t> CheckedCut(const Corners& c) {
    std::vector<std::uint32_t> t;
    EXPECT_TRUE(CutPolygon(c, t));
    EXPECT_EQ(t.size(), 3 * (c.size() - 2)) << Text(t);
    const T3Pnt n = Normal(c);
    const Extended unit = Length(n);
    Extended area = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        for (std::size_t k = 0; k < 3; ++k) EXPECT_LT(t[i + k], c.size());
        if (t[i] >= c.size() || t[i + 1] >= c.size() || t[i + 2] >= c.size()) return t;
        const T3Pnt &a = c[t[i]], &b = c[t[i + 1]], &d = c[t[i + 2]];
        // Twice the triangle's area seen along the normal; negative: turned against the polygon.
        const Extended seen = Dot(Cross(Minus(b, a), Minus(d, a)), n) / unit;
        EXPECT_GE(seen, -1e-12L * unit) << "triangle " << i / 3 << " turns the other way: " << Text(t);
        area += seen;
        if (seen > 1e-9L * unit) {
            const T3Pnt centre{(a.X + b.X + d.X) / 3, (a.Y + b.Y + d.Y) / 3, (a.Z + b.Z + d.Z) / 3};
            EXPECT_TRUE(InsidePolygon(centre, c)) << "triangle " << i / 3 << " lies outside: " << Text(t);
        }
    }
    EXPECT_NEAR(static_cast<double>(area / unit), 1.0, 1e-12) << Text(t);
    return t;
}

std::vector<std::uint32_t> Fan(std::size_t corners) {
    std::vector<std::uint32_t> fan;
    for (std::uint32_t i = 1; i + 1 < corners; ++i) fan.insert(fan.end(), {0, i, i + 1});
    return fan;
}

// A star of points corners, its tips on radius 2, its inner corners on radius 0.8, starting at a
// tip, in the plane z = 0.5.
Corners Star(int points) {
    Corners c;
    for (int i = 0; i < 2 * points; ++i) {
        const Extended angle = std::numbers::pi_v<long double> * i / points, r = i % 2 ? 0.8L : 2.0L;
        c.push_back({r * std::cos(angle), r * std::sin(angle), 0.5L});
    }
    return c;
}

TEST(Polygon, ConvexPolygonsGiveTheFanExactly) {
    const struct {
        const char* name;
        Corners corners;
    } cases[] = {
        {"quad", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
        {"quad turning the other way, tilted", {{0, 0, 0}, {0, 1, 1}, {2, 1.5, 1.5}, {2, 0, 0}}},
        {"hexagon", {{2, 0, 5}, {1, 2, 5}, {-1, 2, 5}, {-2, 0, 5}, {-1, -2, 5}, {1, -2, 5}}},
        {"square with a corner on an edge", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
        {"square with a corner given twice", {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckedCut(c.corners), Fan(c.corners.size()));
    }
}

TEST(Polygon, NonConvexAndNonPlanarPolygonsAreCutInside) {
    // The L starts at the corner beside its inner one, so the fan would cover the missing square.
    const Corners l = {{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}};
    Corners tilted, lifted = l;
    // The same L in the plane z = x + y, turning the other way.
    for (auto it = l.rbegin(); it != l.rend(); ++it) tilted.push_back({it->X, it->Y, it->X + it->Y});
    lifted[3].Z = 0.25;
    const struct {
        const char* name;
        Corners corners;
    } cases[] = {
        {"dart, from beside its inner corner", {{4, 0, 0}, {1, 1, 0}, {0, 4, 0}, {0, 0, 0}}},
        {"dart far from the origin, turning the other way", {{1e6, 1e6, 5}, {1e6, 1e6 + 4, 5}, {1e6 + 1, 1e6 + 1, 5}, {1e6 + 4, 1e6, 5}}},
        {"L", l},
        {"L, tilted and turning the other way", tilted},
        {"L with a corner given twice", {{2, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}}},
        {"L closed by its first corner again", {l[0], l[1], l[2], l[3], l[4], l[5], l[0]}},
        {"star of five", Star(5)},
        {"star of twelve", Star(12)},
        {"comb", {{0, 0, 0}, {5, 0, 0}, {5, 3, 0}, {4, 3, 0}, {4, 1, 0}, {3, 1, 0}, {3, 3, 0}, {2, 3, 0},
                  {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}},
        {"non-planar quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.3}, {0, 1, 0}}},
        {"non-planar L", lifted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedCut(c.corners);
        EXPECT_TRUE(GivesTriangles(c.corners));
    }
    // Plainly not the fan where the fan would leave the polygon.
    EXPECT_NE(CheckedCut(l), Fan(l.size()));
    EXPECT_NE(CheckedCut({{4, 0, 0}, {1, 1, 0}, {0, 4, 0}, {0, 0, 0}}), Fan(4));
    EXPECT_NE(CheckedCut(Star(5)), Fan(10));
}

// Ear clipping costs the square of the corners or more: a face of very many is clipped only as far
// as a bound linear in its corners allows, and what is left becomes one fan. The triangles still
// use every corner once as their tip, n - 2 of them, and their areas still add up to the polygon's.
TEST(Polygon, VeryManyCornersEndInAFan) {
    const Corners star = Star(1 << 13);
    std::vector<std::uint32_t> t;
    ASSERT_TRUE(CutPolygon(star, t));
    ASSERT_EQ(t.size(), 3 * (star.size() - 2));
    const T3Pnt n = Normal(star);
    Extended area = 0;
    for (std::size_t i = 0; i < t.size(); i += 3) {
        ASSERT_TRUE(t[i] < star.size() && t[i + 1] < star.size() && t[i + 2] < star.size());
        ASSERT_TRUE(t[i] != t[i + 1] && t[i + 1] != t[i + 2] && t[i] != t[i + 2]);
        area += Dot(Cross(Minus(star[t[i + 1]], star[t[i]]), Minus(star[t[i + 2]], star[t[i]])), n);
    }
    EXPECT_NEAR(static_cast<double>(area / Dot(n, n)), 1.0, 1e-9);
    // The fan at the end: triangles from one corner, each starting where the one before ended.
    std::size_t fan = 1;
    for (std::size_t i = t.size() - 3; i >= 3 && t[i - 3] == t[i] && t[i - 1] == t[i + 1]; i -= 3) ++fan;
    EXPECT_GT(fan, star.size() * 3 / 4) << "the star was clipped to its end";
}

TEST(Polygon, WithoutAreaNoTriangle) {
    const struct {
        const char* name;
        Corners corners;
    } cases[] = {
        {"corners on a line", {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {2, 2, 2}}},
        {"one point", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        {"two corners", {{0, 0, 0}, {1, 0, 0}}},
        {"no corner", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> t = {7, 8, 9};
        EXPECT_FALSE(GivesTriangles(c.corners));
        EXPECT_FALSE(CutPolygon(c.corners, t));
        EXPECT_EQ(t, (std::vector<std::uint32_t>{7, 8, 9})) << "nothing is added";
    }
    // A triangle is passed on as it is, with area or without; what was there stays.
    std::vector<std::uint32_t> t = {7, 8, 9};
    EXPECT_TRUE(CutPolygon(Corners{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, t));
    EXPECT_EQ(t, (std::vector<std::uint32_t>{7, 8, 9, 0, 1, 2}));
}

}  // namespace
}  // namespace meshmill
