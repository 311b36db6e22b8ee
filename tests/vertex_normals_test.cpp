// Vertex normals at ordinary and at crowded points: the grouped sums against corner by corner
// (a solid's reference path), and the normals that crowded shapes must get.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "core/filter/smooth_groups.h"
#include "core/filter/vertex_normals.h"

namespace meshmill {
namespace {

using P = std::array<double, 3>;
using Tri = std::array<P, 3>;

class Collect final : public MeshSink {
public:
    void BeginFile(std::string_view) override {}
    void DefineTexture(std::uint16_t, const Material&) override {}
    void BeginSolid(const SolidInfo&) override {}
    void Facet(const TFace& face) override {
        faces.push_back(face);
        for (const T3Pnt& n : face.Normals)
            normals.push_back({static_cast<double>(n.X), static_cast<double>(n.Y), static_cast<double>(n.Z)});
    }
    void EndSolid(const SolidInfo&) override {}
    void EndFile() override {}
    std::vector<P> normals;  // three per facet, in file order
    std::vector<TFace> faces;
};

std::vector<P> Normals(const std::vector<Tri>& mesh, double crease, bool reference) {
    Collect out;
    VertexNormals normals(out, crease, reference);
    SolidInfo solid;
    normals.BeginFile("STL");
    normals.BeginSolid(solid);
    TFace face;
    for (const Tri& t : mesh) {
        for (int c = 0; c < 3; ++c) SetPoint(face.Vertices[c], t[c][0], t[c][1], t[c][2]);
        normals.Facet(face);
    }
    normals.EndSolid(solid);
    normals.EndFile();
    return out.normals;
}

// A grid of rows x columns quads closed into a torus, each quad cut along a random diagonal, the
// corners moved at random: up to six facets and distinct normals at each point.
std::vector<Tri> JitteredTorus(int rows, int columns, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    std::vector<P> at(static_cast<std::size_t>(rows * columns));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            double u = 2 * std::numbers::pi * i / rows, v = 2 * std::numbers::pi * j / columns;
            at[i * columns + j] = {(3 + std::cos(v)) * std::cos(u) + jitter(rng), (3 + std::cos(v)) * std::sin(u) + jitter(rng),
                                   std::sin(v) + jitter(rng)};
        }
    std::vector<Tri> mesh;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const P& a = at[i * columns + j];
            const P& b = at[(i + 1) % rows * columns + j];
            const P& c = at[(i + 1) % rows * columns + (j + 1) % columns];
            const P& d = at[i * columns + (j + 1) % columns];
            if (rng() % 2) {
                mesh.push_back({a, b, c}), mesh.push_back({a, c, d});
            } else {
                mesh.push_back({a, b, d}), mesh.push_back({b, c, d});
            }
        }
    return mesh;
}

// A sphere of `segments` around and `rings` down; each pole is a fan of `segments` facets.
std::vector<Tri> Sphere(int segments, int rings) {
    auto at = [&](int i, int r) -> P {
        if (r == 0) return {0, 0, 1};
        if (r == rings) return {0, 0, -1};
        double u = 2 * std::numbers::pi * (i % segments) / segments, v = std::numbers::pi * r / rings;
        return {std::sin(v) * std::cos(u), std::sin(v) * std::sin(u), std::cos(v)};
    };
    std::vector<Tri> mesh;
    for (int i = 0; i < segments; ++i)
        for (int r = 0; r < rings; ++r) {
            if (r > 0) mesh.push_back({at(i, r), at(i, r + 1), at(i + 1, r)});
            if (r + 1 < rings) mesh.push_back({at(i + 1, r), at(i, r + 1), at(i + 1, r + 1)});
        }
    return mesh;
}

// The mantle of a cone around z with its tip at the origin, the side at `half` degrees from the axis.
std::vector<Tri> Cone(int segments, double half) {
    const double r = std::tan(half * std::numbers::pi / 180);
    auto rim = [&](int i) -> P {
        double u = 2 * std::numbers::pi * (i % segments) / segments;
        return {r * std::cos(u), r * std::sin(u), -1};
    };
    std::vector<Tri> mesh;
    for (int i = 0; i < segments; ++i) mesh.push_back({P{0, 0, 0}, rim(i), rim(i + 1)});
    return mesh;
}

// A fan around `centre` in the plane through it with the given normal.
std::vector<Tri> Fan(int count, P centre, P normal) {
    P e1 = std::abs(normal[0]) < 0.9 ? P{0, -normal[2], normal[1]} : P{-normal[2], 0, normal[0]};
    double l = std::hypot(e1[0], e1[1], e1[2]);
    for (double& v : e1) v /= l;
    const P e2 = {normal[1] * e1[2] - normal[2] * e1[1], normal[2] * e1[0] - normal[0] * e1[2], normal[0] * e1[1] - normal[1] * e1[0]};
    auto rim = [&](int i) -> P {
        double u = 2 * std::numbers::pi * (i % count) / count;
        P p;
        for (int k = 0; k < 3; ++k) p[k] = centre[k] + std::cos(u) * e1[k] + std::sin(u) * e2[k];
        return p;
    };
    std::vector<Tri> mesh;
    for (int i = 0; i < count; ++i) mesh.push_back({centre, rim(i), rim(i + 1)});
    return mesh;
}

std::vector<std::size_t> CornersAt(const std::vector<Tri>& mesh, P point) {
    std::vector<std::size_t> found;
    for (std::size_t f = 0; f < mesh.size(); ++f)
        for (int c = 0; c < 3; ++c)
            if (mesh[f][c] == point) found.push_back(3 * f + c);
    return found;
}

void ExpectNear(const P& got, const P& want, double tolerance) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "axis " << k;
}

// Grouping changes the order of a crowded point's sum and nothing else: a few units in the 16th place.
constexpr double kTolerance = 1e-11;

void ExpectLikeReference(const std::vector<Tri>& mesh, double crease) {
    const std::vector<P> fast = Normals(mesh, crease, false), exact = Normals(mesh, crease, true);
    ASSERT_EQ(fast.size(), exact.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(fast[i], exact[i], kTolerance);
    }
}

TEST(VertexNormals, OrdinaryMeshesGiveTheReferenceBitForBit) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> crease(0, 180);
    for (int round = 0; round < 24; ++round) {
        std::vector<Tri> mesh = round % 2 ? JitteredTorus(6 + round, 5 + round / 2, rng)
                                          : Sphere(3 + static_cast<int>(rng() % 24), 2 + round / 3);
        // Two zero-area facets at a pole, which stays within kCrowded corners (at most 26 + 5).
        mesh.push_back({mesh[0][0], mesh[0][0], mesh[0][1]});
        mesh.push_back({mesh[0][0], mesh[0][0], mesh[0][0]});
        const double angle = round % 8 == 0 ? 0 : round % 8 == 1 ? 180 : crease(rng);
        SCOPED_TRACE(testing::Message() << "round " << round << ", crease " << angle);
        const std::vector<P> fast = Normals(mesh, angle, false), exact = Normals(mesh, angle, true);
        ASSERT_EQ(fast.size(), 3 * mesh.size());
        for (std::size_t i = 0; i < fast.size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(fast[i][k]), std::bit_cast<std::uint64_t>(exact[i][k])) << i;
    }
}

// Two facets on a hinge just sharper than the crease: their normals' box, in floats, must be
// rounded outwards, or it comes out narrower than the normals and the edge is taken as smooth.
// Also with normals whose parts round to a zero float, from either side.
TEST(VertexNormals, HingesJustSharperThanTheCreaseStaySharp) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> coordinate(-1, 1);
    auto normal = [](P a, P b, P c) {
        const P u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        P n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double l = std::hypot(n[0], n[1], n[2]);
        for (double& x : n) x /= l;
        return n;
    };
    int hinges = 0;
    for (int round = 0; round < 400; ++round) {
        const P a = {0, 0, 0}, c = {0, 1, 0};
        // Every fourth hinge: one facet tilted out of z = 0 by a part far below the least float.
        const double tiny = round % 4 == 0 ? 1e-50 : round % 4 == 1 ? -1e-50 : 0;
        const P b = tiny != 0 ? P{1, 0, tiny} : P{coordinate(rng), coordinate(rng), coordinate(rng)};
        const P d = {coordinate(rng), coordinate(rng), coordinate(rng)};
        const P n1 = normal(a, b, c), n2 = normal(a, c, d);
        const double dot = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
        if (!(dot > -0.9 && dot < 0.95)) continue;
        const double crease = std::acos(dot + 3e-9) * 180 / std::numbers::pi;
        SCOPED_TRACE(testing::Message() << "round " << round << ", crease " << crease);
        const std::vector<Tri> mesh = {{a, b, c}, {a, c, d}};
        const std::vector<P> fast = Normals(mesh, crease, false), exact = Normals(mesh, crease, true);
        ASSERT_EQ(fast.size(), exact.size());
        for (std::size_t i = 0; i < fast.size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(fast[i][k]), std::bit_cast<std::uint64_t>(exact[i][k])) << i;
        ++hinges;
    }
    EXPECT_GT(hinges, 100);
}

TEST(VertexNormals, ZeroAreaFacetsAtACrowdedPointTakeTheSumOverThePointExactly) {
    const P at{1, 2, 3};
    std::vector<Tri> mesh;
    for (int i = 0; i < 2000; ++i) mesh.push_back({at, at, P{1, 2, 3.0 + i}});
    {
        std::vector<P> normals = Normals(mesh, 30, false);
        for (std::size_t i = 0; i < normals.size(); ++i) ASSERT_EQ(normals[i], (P{0, 0, 0})) << i;
    }
    // Real facets among them: two at right angles, sharp to each other at 30 degrees, one facing
    // up and one facing y.
    mesh.insert(mesh.begin() + 700, Tri{at, P{2, 2, 3}, P{1, 3, 3}});
    mesh.push_back({at, P{1, 2, 4}, P{2, 2, 3}});
    for (double crease : {30.0, 120.0}) {
        SCOPED_TRACE(crease);
        const std::vector<P> fast = Normals(mesh, crease, false), exact = Normals(mesh, crease, true);
        const double s = 1 / std::sqrt(2.0);
        for (std::size_t corner : CornersAt(mesh, at)) {
            SCOPED_TRACE(corner);
            EXPECT_EQ(fast[corner], exact[corner]);
            const std::size_t f = corner / 3;
            if (f == 700) {
                ExpectNear(fast[corner], crease == 30 ? P{0, 0, 1} : P{0, s, s}, 1e-15);
            } else if (f == mesh.size() - 1) {
                ExpectNear(fast[corner], crease == 30 ? P{0, 1, 0} : P{0, s, s}, 1e-15);
            } else {
                ExpectNear(fast[corner], P{0, s, s}, 1e-15);
            }
        }
    }
    // More facets of many directions, where the order of the sum shows in its last bits.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> coordinate(-2, 2);
    for (int i = 0; i < 40; ++i)
        mesh.insert(mesh.begin() + 50 * i, Tri{at, P{coordinate(rng), coordinate(rng), coordinate(rng)}, P{coordinate(rng), 1, 2}});
    const std::vector<P> fast = Normals(mesh, 30, false), exact = Normals(mesh, 30, true);
    for (std::size_t corner : CornersAt(mesh, at)) {
        if (mesh[corner / 3][0] == mesh[corner / 3][1]) {
            EXPECT_EQ(fast[corner], exact[corner]) << corner;
        }
    }
}

TEST(VertexNormals, FlatFansTakeThePlanesNormal) {
    struct Case {
        int count;
        P normal;
    };
    const double s = 1 / std::sqrt(3.0);
    for (const Case& c : {Case{VertexNormals::kCrowded, {0, 0, 1}}, Case{VertexNormals::kCrowded + 1, {0, 0, 1}},
                          Case{5000, {0, 0, 1}}, Case{3000, {s, -s, s}}}) {
        for (double crease : {0.0, 1.0, 30.0}) {
            SCOPED_TRACE(testing::Message() << c.count << " facets, crease " << crease);
            const std::vector<Tri> fan = Fan(c.count, {0.5, -2, 7}, c.normal);
            const std::vector<P> normals = Normals(fan, crease, false);
            for (std::size_t corner : CornersAt(fan, {0.5, -2, 7})) ExpectNear(normals[corner], c.normal, 1e-9);
            ExpectLikeReference(fan, crease);
        }
    }
}

TEST(VertexNormals, ConeTipsAndSpherePolesAgreeWithTheReference) {
    // A flat cone whose sides lie within 20 degrees of each other: the tip takes the axis. A steep
    // one whose sides turn by 140 degrees: each corner at the tip takes the sides within 30 degrees.
    for (double half : {80.0, 20.0}) {
        SCOPED_TRACE(half);
        const std::vector<Tri> cone = Cone(3000, half);
        if (half == 80) {
            const std::vector<P> normals = Normals(cone, 30, false);
            for (std::size_t corner : CornersAt(cone, {0, 0, 0})) ExpectNear(normals[corner], {0, 0, 1}, 1e-9);
        }
        ExpectLikeReference(cone, 30);
    }
    const std::vector<Tri> sphere = Sphere(1000, 12);
    for (double crease : {30.0, 60.0}) {
        SCOPED_TRACE(crease);
        const std::vector<P> normals = Normals(sphere, crease, false);
        for (std::size_t corner : CornersAt(sphere, {0, 0, 1})) ExpectNear(normals[corner], {0, 0, 1}, 1e-9);
        for (std::size_t corner : CornersAt(sphere, {0, 0, -1})) ExpectNear(normals[corner], {0, 0, -1}, 1e-9);
        ExpectLikeReference(sphere, crease);
    }
}

TEST(VertexNormals, NormalsSpreadOverTheSphereAtOnePointAgreeWithTheReference) {
    // Facets with their own corner at one point and random others, some of them twice over (equal
    // normals), some of zero area: every crease test near the edge of a tree's box.
    std::mt19937_64 rng(5);
    std::normal_distribution<double> gauss;
    const P at{0.25, 0.5, -1};
    std::vector<Tri> mesh;
    for (int i = 0; i < 1500; ++i) {
        P a, b;
        for (int k = 0; k < 3; ++k) a[k] = at[k] + gauss(rng), b[k] = at[k] + gauss(rng);
        mesh.push_back({at, a, b});
        if (i % 7 == 0) mesh.push_back({b, at, a});
        if (i % 11 == 0) mesh.push_back({a, at, a});
    }
    for (double crease : {0.0, 10.0, 45.0, 90.0, 135.0, 180.0}) {
        SCOPED_TRACE(crease);
        ExpectLikeReference(mesh, crease);
    }
}

// Each point is held once, yet every face comes out with what it went in with: its corners to the
// sign of a zero, its texture, and its own normals, UV, colours and smoothing group where it has
// them; a corner at negative zero shares the normals of its point.
TEST(VertexNormals, PassesOnWhatEachFaceCarries) {
    const double nz = -0.0;
    // Two facets of a tetrahedron's corner at the origin, one written with negative zeros, and
    // facets with more than corners.
    const std::vector<Tri> mesh = {{P{0, 0, 0}, P{1, 0, 0}, P{0, 1, 0}}, {P{nz, 0, nz}, P{0, 0, 1}, P{1, 0, 0}},
                                   {P{0, 0, 0}, P{0, 1, 0}, P{0, 0, 1}}, {P{1, 0, 0}, P{0, 0, 1}, P{0, 1, 0}}};
    Collect out;
    VertexNormals normals(out, 180, false);
    SolidInfo solid;
    normals.BeginFile("OBJ");
    normals.BeginSolid(solid);
    std::vector<TFace> in;
    for (std::size_t f = 0; f < mesh.size(); ++f) {
        TFace face;
        for (int c = 0; c < 3; ++c) SetPoint(face.Vertices[c], mesh[f][c][0], mesh[f][c][1], mesh[f][c][2]);
        face.Texture = static_cast<std::uint16_t>(f);
        if (f == 1) {
            face.HasUv = face.HasColors = true;
            face.SmoothGroup = 7;
            for (int c = 0; c < 3; ++c) {
                face.Uv[c] = {0.25L * c, 1 - 0.25L * c};
                face.Colors[c] = {0.1L * c, 0.2L, 0.3L + c};
            }
        }
        if (f == 2) {
            face.HasNormals = true;
            for (int c = 0; c < 3; ++c) SetPoint(face.Normals[c], c, -1, 0.5);
        }
        in.push_back(face);
        normals.Facet(face);
    }
    normals.EndSolid(solid);
    ASSERT_EQ(out.faces.size(), in.size());
    auto same = [](const T3Pnt& a, const T3Pnt& b) {
        for (auto [x, y] : {std::pair{a.X, b.X}, std::pair{a.Y, b.Y}, std::pair{a.Z, b.Z}})
            if (x != y || std::signbit(x) != std::signbit(y)) return false;
        return true;
    };
    for (std::size_t f = 0; f < in.size(); ++f) {
        SCOPED_TRACE(f);
        const TFace &got = out.faces[f], &want = in[f];
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(same(got.Vertices[c], want.Vertices[c])) << c;
        EXPECT_EQ(got.Texture, want.Texture);
        EXPECT_EQ(got.HasUv, want.HasUv);
        EXPECT_EQ(got.HasColors, want.HasColors);
        EXPECT_EQ(got.HasNormals, want.HasNormals);
        EXPECT_EQ(got.SmoothGroup, want.SmoothGroup);
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(got.Uv[c].U == want.Uv[c].U && got.Uv[c].V == want.Uv[c].V) << c;
            EXPECT_TRUE(got.Colors[c].R == want.Colors[c].R && got.Colors[c].G == want.Colors[c].G &&
                        got.Colors[c].B == want.Colors[c].B) << c;
            if (want.HasNormals) {
                EXPECT_TRUE(same(got.Normals[c], want.Normals[c])) << c;
            }
        }
    }
    // The origin's corners, zeros signed or not, take one normal: all three facets there.
    const std::vector<P> plain = Normals({mesh[0], {P{0, 0, 0}, P{0, 0, 1}, P{1, 0, 0}}, mesh[2], mesh[3]}, 180, false);
    EXPECT_EQ(out.normals[0], plain[0]);
    EXPECT_EQ(out.normals[3], plain[3]);
    const double s = 1 / std::sqrt(3.0);
    ExpectNear(out.normals[3], P{s, s, s}, 1e-15);
}

// A mesh as an indexed reader gives it: a table of vertices under their numbers, faces by number.
struct Indexed {
    const char* name;
    std::vector<P> vertices;
    std::vector<std::uint32_t> numbers;  // per vertex its number; empty: its place in the table
    std::vector<std::array<std::uint32_t, 3>> faces;  // by place in the table
    std::vector<std::uint32_t> groups;   // per face its smoothing group; empty: the crease decides
    double crease = 30;
};

// Every face's corners and normals as the sinks pass them on, with or without the vertex numbers
// (through SmoothGroups when the faces name groups). A small mesh's faces come each after a
// strip of faces without numbers elsewhere, so that its corners are not all looked up together.
std::vector<TFace> Passed(const Indexed& mesh, bool numbered, bool reference) {
    Collect out;
    VertexNormals normals(out, mesh.crease, reference);
    SmoothGroups groups(out, mesh.crease, reference);
    MeshSink& sink = mesh.groups.empty() ? static_cast<MeshSink&>(normals) : groups;
    SolidInfo solid;
    sink.BeginFile("PLY");
    sink.BeginSolid(solid);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        for (int i = 0; mesh.faces.size() < 40 && i < 40; ++i) {
            TFace apart;
            const double x = 100.0 * (1 + f) + i;
            SetPoint(apart.Vertices[0], x, 0, 0), SetPoint(apart.Vertices[1], x + 1, 0, 0), SetPoint(apart.Vertices[2], x, 1, 0);
            sink.Facet(apart);
        }
        TFace face;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t v = mesh.faces[f][c];
            SetPoint(face.Vertices[c], mesh.vertices[v][0], mesh.vertices[v][1], mesh.vertices[v][2]);
            face.Points[c] = mesh.numbers.empty() ? v : mesh.numbers[v];
        }
        face.HasPoints = numbered;
        if (!mesh.groups.empty()) face.SmoothGroup = mesh.groups[f];
        sink.Facet(face);
    }
    sink.EndSolid(solid);
    sink.EndFile();
    return out.faces;
}

bool SameBits(const T3Pnt& a, const T3Pnt& b) {
    return std::memcmp(&a.X, &b.X, 10) == 0 && std::memcmp(&a.Y, &b.Y, 10) == 0 && std::memcmp(&a.Z, &b.Z, 10) == 0;
}

// A grid of n x n points on a bumpy sheet, each quad cut in two, the points numbered in the order
// given: many facets, so that lookups wait in batches and the numbers' window grows.
Indexed Sheet(const char* name, int n, std::vector<std::uint32_t> numbers) {
    Indexed mesh{name, {}, std::move(numbers), {}, {}, 30};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) mesh.vertices.push_back({double(i), double(j), std::sin(i * 0.7) * std::cos(j * 1.3)});
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            const auto a = static_cast<std::uint32_t>(i * n + j), b = a + 1, c = a + static_cast<std::uint32_t>(n), d = c + 1;
            mesh.faces.push_back({a, c, d});
            mesh.faces.push_back({a, d, b});
        }
    return mesh;
}

// Finding a point by its vertex number gives every corner the normal, and keeps the corner, that
// finding it by value does, bit for bit: where two numbers hold one point, where they differ in a
// zero's sign, at creases, within smoothing groups, and for numbers far apart or beyond the window.
TEST(VertexNormals, VertexNumbersGiveTheNormalsOfTheValues) {
    const double nz = -0.0;
    // A tetrahedron's corner at the origin with the origin under three numbers (4 also at -0, 5
    // the same bits as 0) and x's tip twice (1 and 6).
    const std::vector<P> corner = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {nz, 0, nz}, {0, 0, 0}, {1, 0, 0}};
    const std::vector<std::array<std::uint32_t, 3>> corners = {{0, 1, 2}, {4, 3, 6}, {5, 2, 3}, {1, 3, 2}, {4, 2, 6}};
    std::vector<std::uint32_t> shuffled(40 * 40);
    for (std::uint32_t i = 0; i < shuffled.size(); ++i) shuffled[i] = (i * 977) % 1600;  // a permutation
    std::vector<std::uint32_t> high(40 * 40), descending(60 * 60);
    for (std::uint32_t i = 0; i < high.size(); ++i) high[i] = i < 800 ? 4000000000u + i : 100 + i;  // too far apart
    for (std::uint32_t i = 0; i < descending.size(); ++i) descending[i] = 10000 - i;  // the window grows down
    std::vector<Indexed> cases = {
        {"two numbers, one point, zeros of both signs", corner, {}, corners, {}, 180},
        {"the same at a crease", corner, {}, corners, {}, 30},
        {"the same at crease 0", corner, {}, corners, {}, 0},
        {"smoothing groups", corner, {}, corners, {1, 2, 1, kFlatGroup, kCreaseDecides}, 30},
        {"a number far beyond the others", corner, {0, 1, 2, 3, 4, 4294967294u, 6}, corners, {}, 180},
        Sheet("a sheet, in order", 40, {}),
        Sheet("a sheet, numbers shuffled", 40, shuffled),
        Sheet("a sheet, numbers half near the top", 40, high),
        Sheet("a sheet, numbers descending", 60, descending),
    };
    // The sheet once more, each point also under a second number, every other face using those.
    Indexed doubled = Sheet("a sheet, every point under two numbers", 40, {});
    doubled.vertices.insert(doubled.vertices.end(), doubled.vertices.begin(), doubled.vertices.end());
    for (std::size_t f = 0; f < doubled.faces.size(); f += 2)
        for (std::uint32_t& v : doubled.faces[f]) v += 1600;
    cases.push_back(doubled);
    // More smoothing groups than sum as they come: the last wait with their numbers.
    Indexed grouped = Sheet("a sheet in 70 smoothing groups", 40, {});
    for (std::size_t f = 0; f < grouped.faces.size(); ++f) grouped.groups.push_back(static_cast<std::uint32_t>(1 + f / 40 % 70));
    cases.push_back(grouped);

    for (const Indexed& mesh : cases) {
        SCOPED_TRACE(mesh.name);
        const std::vector<TFace> byValue = Passed(mesh, false, false), byNumber = Passed(mesh, true, false),
                                 reference = Passed(mesh, true, true);
        ASSERT_EQ(byNumber.size(), byValue.size());
        ASSERT_EQ(reference.size(), byValue.size());
        for (std::size_t f = 0; f < byValue.size(); ++f)
            for (int c = 0; c < 3; ++c) {
                SCOPED_TRACE(testing::Message() << "facet " << f << " corner " << c);
                ASSERT_TRUE(SameBits(byNumber[f].Vertices[c], byValue[f].Vertices[c]));
                ASSERT_TRUE(SameBits(byNumber[f].Normals[c], byValue[f].Normals[c]));
                ASSERT_TRUE(SameBits(reference[f].Normals[c], byValue[f].Normals[c]));
            }
    }
    // The origin's corners all meet, whatever their number and sign: with crease 180 each takes
    // the sum over every face there, and keeps its own zeros.
    const std::vector<TFace> origin = Passed(cases[0], true, false);
    auto face = [&](std::size_t f) { return origin[41 * f + 40]; };
    EXPECT_TRUE(SameBits(face(0).Normals[0], face(2).Normals[0]));
    EXPECT_TRUE(SameBits(face(0).Normals[0], face(4).Normals[0]));
    EXPECT_TRUE(std::signbit(face(1).Vertices[0].X) && std::signbit(face(4).Vertices[0].Z));
    EXPECT_FALSE(std::signbit(face(2).Vertices[0].X));
}

}  // namespace
}  // namespace meshmill
