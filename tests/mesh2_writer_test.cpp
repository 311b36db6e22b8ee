// The mesh2 form, the declared form and the turns of the axes, checked against the union form of
// the same input: both must describe the same triangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/write/mesh2_writer.h"
#include "core/write/union_writer.h"
#include "support/mesh2_text.h"
#include "support/null_status.h"
#include "support/render_text.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace meshmill {
namespace {

using test::FacetData;
using test::Lines;
using test::NullStatus;
using test::ReadFile;
using test::RenderSolid;
using test::TempDir;
using test::Vec;
using test::WriteFile;

class Mesh2Test : public ::testing::Test {
protected:

    std::string Convert(const std::string& input, ConvertOptions options, const std::string& out = "out.pov") {
        WriteFile(dir_.File("in.slp"), input);
        NullStatus status;
        result_ = meshmill::Convert(dir_.File("in.slp"), dir_.File(out), options, status);
        return ReadFile(dir_.File(out));
    }

    TempDir dir_;
    ConvertResult result_;
};

// The entries of the block "keyword {", their count checked against the one written first.
std::vector<std::string> Entries(const std::vector<std::string>& lines, const std::string& keyword) {
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != "    " + keyword + " {") ++i;
    if (i == lines.size()) return {};
    std::size_t count = std::stoul(lines[i + 1].substr(6));
    std::vector<std::string> entries;
    for (i += 2; lines[i] != "    }"; ++i) {
        std::string e = lines[i];
        if (e.back() == ',') e.pop_back();
        entries.push_back(e);
    }
    EXPECT_EQ(entries.size(), count) << keyword;
    return entries;
}

std::vector<int> Indices(const std::string& entry) {
    int a, b, c;
    EXPECT_EQ(std::sscanf(entry.c_str(), "<%d,%d,%d>", &a, &b, &c), 3) << entry;
    return {a, b, c};
}

// The triangles a mesh2 file describes, written the way the union form writes them.
std::vector<std::string> TrianglesOfMesh2(const std::string& file) {
    auto lines = Lines(file);
    auto vertices = Entries(lines, "vertex_vectors"), normals = Entries(lines, "normal_vectors");
    for (auto* table : {&vertices, &normals})
        for (std::string& v : *table) v = test::UnionVector(v);
    auto faces = Entries(lines, "face_indices"), normalFaces = Entries(lines, "normal_indices");
    std::vector<std::string> triangles;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        auto v = Indices(faces[f]);
        if (normals.empty()) {
            triangles.push_back("    triangle {" + vertices.at(v[0]) + ",  " + vertices.at(v[1]).substr(1) + ",  " +
                                vertices.at(v[2]).substr(1) + " }");
            continue;
        }
        auto n = Indices(normalFaces.at(f));
        std::string t = "    smooth_triangle {";
        for (int i = 0; i < 3; ++i) t += "|      " + vertices.at(v[i]) + ", " + normals.at(n[i]);
        triangles.push_back(t);
    }
    return triangles;
}

// The union form's triangles, a smooth one joined into one text like TrianglesOfMesh2's.
std::vector<std::string> TrianglesOfUnion(const std::string& file) {
    std::vector<std::string> triangles;
    auto lines = Lines(file);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("    triangle {")) triangles.push_back(lines[i]);
        if (lines[i] != "    smooth_triangle {") continue;
        std::string t = lines[i];
        for (int c = 1; c <= 3; ++c) {
            std::string corner = lines[i + c];
            if (corner.back() == ',') corner.pop_back();
            t += "|" + corner;
        }
        triangles.push_back(t);
    }
    return triangles;
}

std::vector<FacetData> Cube() {
    auto p = [](int i) { return Vec{double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)}; };
    // Two triangles per side, by corner numbers (bit 0 = x, bit 1 = y, bit 2 = z).
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const Vec normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    std::vector<FacetData> facets;
    for (int s = 0; s < 6; ++s) {
        const int* q = sides[s];
        facets.push_back({{normals[s], normals[s], normals[s]}, {p(q[0]), p(q[1]), p(q[2])}});
        facets.push_back({{normals[s], normals[s], normals[s]}, {p(q[0]), p(q[2]), p(q[3])}});
    }
    return facets;
}

// The side of a cylinder of radius 2 and height 3 in n segments, normals pointing outwards.
std::vector<FacetData> Cylinder(int n) {
    auto at = [n](int i, double z) {
        double a = 2 * std::numbers::pi * (i % n) / n;
        return std::pair<Vec, Vec>{{2 * std::cos(a), 2 * std::sin(a), z}, {std::cos(a), std::sin(a), 0}};
    };
    std::vector<FacetData> facets;
    for (int i = 0; i < n; ++i) {
        auto [a0, na] = at(i, 0);
        auto [b0, nb] = at(i + 1, 0);
        auto [a1, na1] = at(i, 3);
        auto [b1, nb1] = at(i + 1, 3);
        facets.push_back({{na, nb, nb1}, {a0, b0, b1}});
        facets.push_back({{na, nb1, na1}, {a0, b1, a1}});
    }
    return facets;
}

TEST_F(Mesh2Test, CubeSharesItsEightCorners) {
    const std::string input = RenderSolid("Cube", Cube());
    ConvertOptions options;
    options.output.form = WriterNamed("mesh2");
    const std::string mesh2 = Convert(input, options);
    auto lines = Lines(mesh2);
    EXPECT_EQ(Entries(lines, "vertex_vectors").size(), 8u);
    EXPECT_EQ(Entries(lines, "face_indices").size(), 12u);
    // Without smooth no normals are written.
    EXPECT_EQ(mesh2.find("normal"), std::string::npos);
    EXPECT_EQ(TrianglesOfMesh2(mesh2), TrianglesOfUnion(Convert(input, {})));
    // The same object lines as the union form.
    EXPECT_NE(mesh2.find("\r\n// OBJECT Cube\r\nobject { \r\n  mesh2 {\r\n    vertex_vectors {\r\n      8,\r\n"
                         "<0,0,0>,\r\n<0,1,0>,\r\n<1,1,0>,\r\n<1,0,0>,\r\n<0,0,1>,\r\n"),
              std::string::npos);
    EXPECT_NE(mesh2.find(">\r\n    }\r\n}\r\n  pigment {color rgb < 0.5,0.5,0.5 >}\r\n"
                         "  scale The_Scale\r\n  translate The_Vector\r\n}  // end of Cube\r\n"),
              std::string::npos);
}

TEST_F(Mesh2Test, SmoothCylinderCarriesItsNormals) {
    const std::string input = RenderSolid("Tube", Cylinder(12));
    ConvertOptions options;
    options.output.form = WriterNamed("mesh2");
    options.output.smooth = true;
    options.output.rotate = true;
    options.output.manipString = "finish { phong 0.4 }";
    const std::string mesh2 = Convert(input, options);
    auto lines = Lines(mesh2);
    EXPECT_EQ(Entries(lines, "vertex_vectors").size(), 24u);
    EXPECT_EQ(Entries(lines, "normal_vectors").size(), 12u);
    EXPECT_EQ(Entries(lines, "face_indices").size(), 24u);
    EXPECT_EQ(Entries(lines, "normal_indices").size(), 24u);
    options.output.form = WriterNamed("union");
    EXPECT_EQ(TrianglesOfMesh2(mesh2), TrianglesOfUnion(Convert(input, options)));
    EXPECT_NE(mesh2.find("}\r\n  pigment {color rgb < 0.5,0.5,0.5 >}\r\n  rotate <-90, 0, 0> \r\n"
                         "  finish { phong 0.4 }\r\n  scale The_Scale\r\n"),
              std::string::npos);
}

TEST_F(Mesh2Test, SolidWithoutFacetsWritesNoObject) {
    // POV-Ray refuses a mesh2 without vertices; the other solids are written as usual.
    const std::string input = RenderSolid("Empty", {}) + RenderSolid("Cube", Cube());
    ConvertOptions options;
    options.output.form = WriterNamed("mesh2");
    options.output.declare = true;
    const std::string mesh2 = Convert(input, options, "parts.pov");
    EXPECT_NE(mesh2.find("\r\n// OBJECT Empty\r\n// no facets: no object\r\n\r\n// OBJECT Cube\r\n#declare Cube = object { "),
              std::string::npos);
    EXPECT_NE(mesh2.find("#declare Parts = object { Cube }\r\n"), std::string::npos);
    EXPECT_EQ(mesh2.find("Empty ="), std::string::npos);
    EXPECT_EQ(result_.unitedName, "Parts");
}

TEST_F(Mesh2Test, DeclaredObjectsAndTheirUnion) {
    const std::string input = RenderSolid("cube", Cube()) + RenderSolid("The_Scale", Cube()) +
                              RenderSolid("model", Cube()) + RenderSolid("cube", Cube());
    for (const WriterFormat* form : {WriterNamed("union"), WriterNamed("mesh2")}) {
        ConvertOptions options;
        options.output.form = form;
        options.output.declare = true;
        const std::string file = Convert(input, options, "model.pov");
        // The header's identifiers and the union's name are taken before any solid's.
        for (const char* declared : {"#declare Cube = object { ", "#declare The_Scale_2 = object { ",
                                     "#declare Model_2 = object { ", "#declare Cube_2 = object { "})
            EXPECT_NE(file.find(declared), std::string::npos) << declared;
        EXPECT_EQ(file.find("\r\nobject { "), std::string::npos);
        EXPECT_NE(file.find("//   Cube_2  cube\r\n//   Model  all of them\r\n#declare Model = union {\r\n"
                            "  object { Cube }\r\n  object { The_Scale_2 }\r\n  object { Model_2 }\r\n"
                            "  object { Cube_2 }\r\n}\r\n"),
                  std::string::npos);
        EXPECT_EQ(result_.unitedName, "Model");
    }
    // Nothing to declare: no union, and no name for a scene to place.
    ConvertOptions options;
    options.output.declare = true;
    EXPECT_NE(Convert("", options).find("// no object was declared\r\n"), std::string::npos);
    EXPECT_EQ(result_.unitedName, "");
}

// Every turn of the axes, in both forms: corners and normals alike, the extent that of the corners
// written. A render file keeps its coordinates unless told its up axis.
TEST_F(Mesh2Test, AxesTurnCornersAndNormals) {
    // An asymmetric facet: every coordinate differs, so any other turn would show; a Z of 0 must
    // not become "-0.0000".
    const std::string input =
        RenderSolid("Wedge", {{{Vec{0.1, 0.2, 0.9}, Vec{0.3, 0.4, 0.8}, Vec{0.5, 0.6, 0.7}},
                               {Vec{1, 2, 3}, Vec{4, 5, 6}, Vec{7, 8, 0}}}});
    const std::string kept = "       < 1.0000, 2.0000, 3.0000 >,  < 0.1000, 0.2000, 0.9000 >,\r\n"
                             "       < 4.0000, 5.0000, 6.0000 >,  < 0.3000, 0.4000, 0.8000 >,\r\n"
                             "       < 7.0000, 8.0000, 0.0000 >,  < 0.5000, 0.6000, 0.7000 >\r\n";
    const std::string exchanged = "       < 1.0000, 3.0000, 2.0000 >,  < 0.1000, 0.9000, 0.2000 >,\r\n"
                                  "       < 4.0000, 6.0000, 5.0000 >,  < 0.3000, 0.8000, 0.4000 >,\r\n"
                                  "       < 7.0000, 0.0000, 8.0000 >,  < 0.5000, 0.7000, 0.6000 >\r\n";
    const std::string negated = "       < 1.0000, 2.0000, -3.0000 >,  < 0.1000, 0.2000, -0.9000 >,\r\n"
                                "       < 4.0000, 5.0000, -6.0000 >,  < 0.3000, 0.4000, -0.8000 >,\r\n"
                                "       < 7.0000, 8.0000, 0.0000 >,  < 0.5000, 0.6000, -0.7000 >\r\n";
    struct Case {
        const char* name;
        Axes axes;
        std::optional<UpAxis> up;
        const std::string& corners;
        T3Pnt min, max;
        std::string mesh2Corner;  // the third corner in the mesh2 form's vertex list
    } cases[] = {
        {"kept", Axes::Keep, std::nullopt, kept, {1, 2, 0}, {7, 8, 6}, "<7,8,0>"},
        {"kept, up ignored", Axes::Keep, UpAxis::Y, kept, {1, 2, 0}, {7, 8, 6}, "<7,8,0>"},
        {"upright render file", Axes::Upright, std::nullopt, kept, {1, 2, 0}, {7, 8, 6}, "<7,8,0>"},
        {"upright, z up", Axes::Upright, UpAxis::Z, exchanged, {1, 0, 2}, {7, 6, 8}, "<7,0,8>"},
        {"upright, y up", Axes::Upright, UpAxis::Y, negated, {1, 2, -6}, {7, 8, 0}, "<7,8,0>"},
        {"y-up exchange", Axes::ExchangeYZ, UpAxis::Y, exchanged, {1, 0, 2}, {7, 6, 8}, "<7,0,8>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConvertOptions options;
        options.output.axes = c.axes;
        options.output.up = c.up;
        options.output.smooth = true;
        options.scene.corners = true;
        const std::string file = Convert(input, options);
        EXPECT_NE(file.find("    smooth_triangle {\r\n" + c.corners), std::string::npos) << file;
        EXPECT_EQ(file.find("rotate"), std::string::npos);
        // The extent is that of the corners written; normals stay out of it.
        ASSERT_FALSE(result_.corners.Empty);
        EXPECT_EQ(result_.corners.Min.X, c.min.X);
        EXPECT_EQ(result_.corners.Min.Y, c.min.Y);
        EXPECT_EQ(result_.corners.Min.Z, c.min.Z);
        EXPECT_EQ(result_.corners.Max.X, c.max.X);
        EXPECT_EQ(result_.corners.Max.Y, c.max.Y);
        EXPECT_EQ(result_.corners.Max.Z, c.max.Z);
        options.output.form = WriterNamed("mesh2");
        EXPECT_NE(Convert(input, options).find("\r\n" + c.mesh2Corner + "\r\n    }"), std::string::npos);
    }
}

// Which turn a run takes: by the reader's convention unless the up axis is given.
TEST(Axes, TurnFollowsTheFormatUnlessTold) {
    struct Case {
        Axes axes;
        std::optional<UpAxis> up;
        const char* reader;
        AxisTurn turn;
    } cases[] = {
        {Axes::Upright, std::nullopt, "stl", AxisTurn::ExchangeYZ},
        {Axes::Upright, UpAxis::Y, "stl", AxisTurn::NegateZ},
        {Axes::Upright, std::nullopt, "slp", AxisTurn::None},
        {Axes::Upright, UpAxis::Z, "slp", AxisTurn::ExchangeYZ},
        {Axes::Keep, std::nullopt, "stl", AxisTurn::None},
        {Axes::ExchangeYZ, std::nullopt, "slp", AxisTurn::ExchangeYZ},
    };
    for (const Case& c : cases) {
        ConvertOptions options;
        options.format = ReaderNamed(c.reader);
        options.output.axes = c.axes;
        options.output.up = c.up;
        EXPECT_EQ(TurnOf(options), c.turn) << c.reader << " " << static_cast<int>(c.axes);
    }
    // A y-up format, as the indexed formats declare: Z negated.
    EXPECT_EQ(TurnFor(Axes::Upright, std::nullopt, UpAxis::Y), AxisTurn::NegateZ);
}

// Each facet leaves the turn with its corners and normals turned, everything else as it came: its
// flags, texture and group, and the UV and colours of a facet that has them, also after one that has
// none and before one whose own are left behind.
TEST(Axes, SinkTurnsCornersAndNormalsAndPassesTheRest) {
    class Keep final : public MeshSink {
    public:
        void BeginFile(std::string_view) override {}
        void BeginSolid(const SolidInfo&) override {}
        void DefineTexture(std::uint16_t, const Material&) override {}
        void Facet(const TFace& face) override { faces.push_back(face); }
        void EndSolid(const SolidInfo&) override {}
        void EndFile() override {}
        std::vector<TFace> faces;
    };
    TFace plain;
    plain.Texture = 3;
    plain.SmoothGroup = 7;
    TFace full = plain;
    full.HasNormals = full.HasUv = full.HasColors = true;
    for (int k = 0; k < 3; ++k) {
        plain.Vertices[k] = {k + 0.5L, -0.0L, k == 1 ? 0.0L : -2.25L};
        full.Vertices[k] = {1.0L, 2.0L + k, 3.0L};
        full.Normals[k] = {0.0L, -0.0L, k - 1.0L};
        full.Uv[k] = {0.25L * k, 1.0L};
        full.Colors[k] = {0.1L, 0.2L * k, 0.3L};
    }
    const auto same = [](Extended a, Extended b) { return a == b && std::signbit(a) == std::signbit(b); };
    for (const AxisTurn turn : {AxisTurn::NegateZ, AxisTurn::ExchangeYZ}) {
        Keep kept;
        AxesSink axes(kept, turn);
        for (const TFace* face : {&plain, &full, &plain}) axes.Facet(*face);
        ASSERT_EQ(kept.faces.size(), 3u);
        for (int f = 0; f < 3; ++f) {
            const TFace& in = f == 1 ? full : plain;
            const TFace& out = kept.faces[f];
            EXPECT_EQ(out.HasNormals, in.HasNormals);
            EXPECT_EQ(out.HasUv, in.HasUv);
            EXPECT_EQ(out.HasColors, in.HasColors);
            EXPECT_EQ(out.Texture, 3);
            EXPECT_EQ(out.SmoothGroup, 7u);
            for (int k = 0; k < 3; ++k) {
                for (const auto& [got, was] : {std::pair{&out.Vertices[k], &in.Vertices[k]}, std::pair{&out.Normals[k], &in.Normals[k]}}) {
                    const T3Pnt want = Turned(*was, turn);
                    EXPECT_TRUE(same(got->X, want.X) && same(got->Y, want.Y) && same(got->Z, want.Z))
                        << static_cast<int>(turn) << " facet " << f << " corner " << k;
                }
                if (in.HasUv) {
                    EXPECT_TRUE(out.Uv[k].U == in.Uv[k].U && out.Uv[k].V == in.Uv[k].V);
                }
                if (in.HasColors) {
                    EXPECT_TRUE(out.Colors[k].R == in.Colors[k].R && out.Colors[k].G == in.Colors[k].G &&
                                out.Colors[k].B == in.Colors[k].B);
                }
            }
        }
    }
}

// Vertices and normals found by their units must be those found by their texts: the same tables in
// the same order, the same indices, byte for byte what the reference run (by text alone) writes.
// The values are random and adversarial: neighbours that print alike, ties of the fifth decimal,
// -0 and tiny negatives, the change to 64-bit units in the middle of a solid (and back in the
// next), the end of the units (10^12) and of the direct path (2^43), the long form and beyond.
TEST_F(Mesh2Test, ByUnitsWritesWhatByTextWrites) {
    std::mt19937_64 random(7);
    std::vector<Extended> pool{0.0L, -0.0L, -1e-30L, 1e-30L, -0.00004L, -0.00005L, 0.00005L, 0.03125L, -0.03125L,
                               214748.3647L, 214748.36474L, -214748.3648L, -214748.36485L, 214748.3648L,
                               999999999999.99994L, 999999999999.99995L, -1e12L, 8796093022208.0L, 1e18L, 1.5e20L,
                               std::numeric_limits<Extended>::max(), std::numeric_limits<Extended>::infinity()};
    for (int i = 0; i < 300; ++i) {
        Extended tie = (static_cast<Extended>(random() % 2000000) + 0.5L) / 10000;
        pool.push_back(random() & 1 ? -tie : tie);
        pool.push_back(std::ldexp(static_cast<Extended>(random() | (std::uint64_t{1} << 63)), static_cast<int>(random() % 60) - 83));
    }
    for (std::size_t i = 0, n = pool.size(); i < n; ++i) {
        pool.push_back(std::nextafter(pool[i], std::numeric_limits<Extended>::infinity()));
        pool.push_back(std::nextafter(pool[i], -std::numeric_limits<Extended>::infinity()));
    }
    // Two solids: the first narrow until its wide values, the second narrow only, then all of them.
    std::vector<std::vector<TFace>> solids(3);
    auto pick = [&](std::size_t limit) { return pool[random() % limit]; };
    const std::size_t narrow = 9;  // the first values are of narrow units
    for (std::size_t s = 0; s < solids.size(); ++s)
        for (int f = 0; f < 3000; ++f) {
            TFace face;
            const std::size_t limit = s == 1 || f < 1000 ? narrow : pool.size();
            for (int c = 0; c < 3; ++c) {
                SetPoint(face.Vertices[c], pick(limit), pick(limit), pick(limit));
                SetPoint(face.Normals[c], pick(limit), pick(limit), pick(limit));
            }
            solids[s].push_back(face);
        }
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "flat");
        TSolid settings;
        settings.Smooth = smooth;
        TextCache texts;
        auto write = [&](bool reference, bool mesh2 = true) {
            {
                LineFile out;
                out.OpenWrite(dir_.File("out.pov"));
                Mesh2Writer meshes(out, settings, texts, false, {}, reference);
                UnionWriter triangles(out, settings, texts);
                MeshSink& writer = mesh2 ? static_cast<MeshSink&>(meshes) : triangles;
                writer.BeginFile("test");
                for (const auto& facets : solids) {
                    SolidInfo solid;
                    solid.Name = "s";
                    solid.Color = "1,1,1";
                    writer.BeginSolid(solid);
                    for (const TFace& face : facets) writer.Facet(face);
                    writer.EndSolid(solid);
                }
                writer.EndFile();
                out.Close();
            }
            return ReadFile(dir_.File("out.pov"));
        };
        const std::string byUnits = write(false), byText = write(true);
        EXPECT_EQ(byUnits, byText);
        // The tables did share vectors, and held long texts beside units.
        auto lines = Lines(byUnits);
        EXPECT_LT(Entries(lines, "vertex_vectors").size(), 3 * 3000u);
        EXPECT_NE(byUnits.find("E4932"), std::string::npos);
        EXPECT_NE(byUnits.find("1000000000000,"), std::string::npos);
        // And the first solid's triangles are the union form's, across the output buffer's ends.
        auto triangles = TrianglesOfUnion(write(false, false));
        triangles.resize(solids[0].size());
        EXPECT_EQ(TrianglesOfMesh2(byUnits), triangles);
    }
}

// Textures through the seam, over two solids as a reader of several solids gives them: the union
// form declares each once in the file, mesh2 lists per solid only those its faces use.
TEST_F(Mesh2Test, TexturesOverSeveralSolids) {
    auto write = [this](MeshSink& writer, LineFile& out) {
        writer.BeginFile("test");
        SolidInfo solid;
        TFace face;
        auto facet = [&](double x, std::uint16_t texture) {
            SetPoint(face.Vertices[0], x, 0, 0);
            SetPoint(face.Vertices[1], x, 1, 0);
            SetPoint(face.Vertices[2], x, 0, 1);
            face.Texture = texture;
            writer.Facet(face);
        };
        solid.Name = "a";
        solid.Color = "1,1,1";
        writer.BeginSolid(solid);
        writer.DefineTexture(1, "1,0,0");
        facet(1, 1);
        writer.DefineTexture(2, "0,1,0");
        facet(2, 2);
        writer.EndSolid(solid);
        solid.Name = "b";
        writer.BeginSolid(solid);
        facet(3, 2);
        facet(4, 0);
        writer.DefineTexture(3, "0,0,1");
        facet(5, 3);
        writer.EndSolid(solid);
        writer.EndFile();
        out.Close();
        return Lines(ReadFile(dir_.File("out.pov")));
    };
    TSolid settings;
    TextCache texts;
    {
        LineFile out;
        out.OpenWrite(dir_.File("out.pov"));
        UnionWriter writer(out, settings, texts);
        auto lines = write(writer, out);
        std::vector<std::string> textures;
        for (const std::string& line : lines)
            if (line.find("texture") != std::string::npos) textures.push_back(line);
        EXPECT_EQ(textures,
                  (std::vector<std::string>{
                      "    #declare A_Color_1 = texture { pigment { color rgb < 1,0,0 > } }",
                      "    triangle { < 1.0000, 0.0000, 0.0000 >,  < 1.0000, 1.0000, 0.0000 >,  < 1.0000, 0.0000, 1.0000 > "
                      "texture { A_Color_1 } }",
                      "    #declare A_Color_2 = texture { pigment { color rgb < 0,1,0 > } }",
                      "    triangle { < 2.0000, 0.0000, 0.0000 >,  < 2.0000, 1.0000, 0.0000 >,  < 2.0000, 0.0000, 1.0000 > "
                      "texture { A_Color_2 } }",
                      "    triangle { < 3.0000, 0.0000, 0.0000 >,  < 3.0000, 1.0000, 0.0000 >,  < 3.0000, 0.0000, 1.0000 > "
                      "texture { A_Color_2 } }",
                      "    #declare B_Color_3 = texture { pigment { color rgb < 0,0,1 > } }",
                      "    triangle { < 5.0000, 0.0000, 0.0000 >,  < 5.0000, 1.0000, 0.0000 >,  < 5.0000, 0.0000, 1.0000 > "
                      "texture { B_Color_3 } }"}));
    }
    LineFile out;
    out.OpenWrite(dir_.File("out.pov"));
    Mesh2Writer writer(out, settings, texts);
    auto lines = write(writer, out);
    std::vector<std::string> lists, faces;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "    texture_list {") lists.push_back(lines[i + 1] + lines[i + 2] + lines[i + 3]);
    EXPECT_EQ(lists, (std::vector<std::string>{"      2,      texture { pigment { color rgb < 1,0,0 > } },"
                                               "      texture { pigment { color rgb < 0,1,0 > } }",
                                               "      2,      texture { pigment { color rgb < 0,1,0 > } },"
                                               "      texture { pigment { color rgb < 0,0,1 > } }"}));
    auto b = std::find(lines.begin(), lines.end(), "// OBJECT b");
    EXPECT_EQ(Entries(std::vector<std::string>(b, lines.end()), "face_indices"), (std::vector<std::string>{"<0,1,2>,0", "<3,4,5>", "<6,7,8>,1"}));
}

}  // namespace
}  // namespace meshmill
