// The glTF reader: the hierarchy's transforms, the primitive modes, accessors of every kind,
// materials, scenes, the three containers, and the faults, each checked on what crosses the seam.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/filter/axes.h"
#include "core/lines.h"
#include "core/numbers.h"
#include "core/read/gltf_reader.h"
#include "core/run.h"
#include "core/write/registry.h"
#include "support/gltf_builder.h"
#include "support/null_status.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::GltfBuilder;
using test::kFloat;
using test::NullStatus;
using test::TempDir;
using test::WriteFile;
using json = GltfBuilder::json;

using P = std::array<double, 3>;

struct Corner {
    P at, normal;
    double u = 0, v = 0;
    P color{};
};

struct Face {
    std::size_t solid;
    std::array<Corner, 3> corners;
    int texture;
    bool hasNormals, hasUv, hasColors;
};

struct Placed {
    std::string name, color;
    std::uint32_t mesh;
    Matrix34 matrix;
};

struct Recorded {
    std::string source;
    std::vector<std::string> solids;   // names, in order begun
    std::vector<std::uint32_t> meshes;  // each solid's SolidInfo::Mesh
    std::vector<std::string> objects;  // the objects drawn: solids that are no declared mesh, and placements
    std::vector<Placed> placements;
    std::size_t ended = 0;
    std::vector<Face> faces;
    std::vector<Material> materials;  // by id - 1
    std::vector<std::string> warnings;
};

class Record final : public MeshSink, public WarningSink {
public:
    explicit Record(Recorded& out) : out_(out) {}
    void BeginFile(std::string_view source) override { out_.source = source; }
    void BeginSolid(const SolidInfo& solid) override {
        out_.solids.push_back(solid.Name.Str());
        out_.meshes.push_back(solid.Mesh);
        if (solid.Mesh == 0) out_.objects.push_back(solid.Name.Str());
    }
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) override {
        out_.objects.push_back(placed.Name.Str());
        out_.placements.push_back({placed.Name.Str(), placed.Color.Str(), mesh, matrix});
    }
    void DefineTexture(std::uint16_t id, const Material& material) override {
        EXPECT_EQ(id, out_.materials.size() + 1);
        out_.materials.push_back(material);
    }
    void Facet(const TFace& face) override {
        Face f{out_.solids.size() - 1, {}, face.Texture, face.HasNormals, face.HasUv, face.HasColors};
        const auto p = [](const T3Pnt& t) { return P{double(t.X), double(t.Y), double(t.Z)}; };
        for (int i = 0; i < 3; ++i)
            f.corners[i] = {p(face.Vertices[i]), p(face.Normals[i]), double(face.Uv[i].U), double(face.Uv[i].V),
                            {double(face.Colors[i].R), double(face.Colors[i].G), double(face.Colors[i].B)}};
        out_.faces.push_back(f);
    }
    void EndSolid(const SolidInfo&) override { ++out_.ended; }
    void EndFile() override {}
    void Warn(std::string_view text) override { out_.warnings.emplace_back(text); }
    void Tell(std::string_view, const char* english, const std::vector<std::string>& values) override {
        std::string text = english;
        for (const std::string& v : values) text.replace(text.find("%s"), 2, v);
        out_.warnings.push_back(text);
    }

private:
    Recorded& out_;
};

class GltfTest : public ::testing::Test {
protected:
    // The reader's run over a file, recorded; a fault leaves what was recorded before it in last_.
    Recorded Read(const std::string& name, ConvertOptions options = {}) {
        last_ = {};
        Record sink(last_);
        options.warnings = &sink;
        options.format = ReaderNamed("gltf");
        LineFile input;
        input.OpenRead(name);
        SolidInfo solid;
        ShownState shown;
        NullStatus status;
        RunState state(shown, status);
        state.Start();
        ReadGltfRun(ReadRun{input, sink, solid, state, name, options});
        return last_;
    }
    Recorded ReadText(const std::string& text, ConvertOptions options = {}, const char* file = "m.gltf") {
        WriteFile(dir_.File(file), text);
        return Read(dir_.File(file), options);
    }
    // The English form of the fault reading the text raises.
    std::string Fault(const std::string& text, ConvertOptions options = {}, const char* file = "m.gltf") {
        try {
            ReadText(text, options, file);
        } catch (const Exception& e) {
            std::string english = e.EnglishFormat() ? e.EnglishFormat() : e.Message();
            for (const std::string& v : e.EnglishValues()) english.replace(english.find("%s"), 2, v);
            return english;
        }
        return "no fault";
    }

    TempDir dir_;
    Recorded last_;
};

// One triangle's mesh, (0,0,0) (1,0,0) (0,1,0).
int Triangle(GltfBuilder& b, const std::string& name = "") {
    return b.Mesh({{"attributes", {{"POSITION", b.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0})}}}}, name);
}

void ExpectPoint(const P& got, const P& want) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "axis " << i;
}

// A parent rotated 90 degrees about z, scaled by 2 and moved, with a child moved by its matrix:
// the child's corners carry both transforms, the parent's own object only its own; each mesh is
// used once, so its corners are placed, and each object is named after its node, else its mesh,
// else the node's number.
TEST_F(GltfTest, NodeHierarchyAppliesEveryTransformOnTheWay) {
    GltfBuilder b;
    const int mesh = Triangle(b, "Parent's");
    const double h = std::sqrt(0.5);
    const int child = b.Node({{"mesh", Triangle(b, "Tri")},
                              {"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}}});
    const int parent = b.Node({{"name", "Parent"}, {"mesh", mesh}, {"children", {child}},
                               {"translation", {10, 0, 0}}, {"rotation", {0, 0, h, h}}, {"scale", {2, 2, 2}}});
    const int bare = b.Node({{"mesh", b.Mesh({{"attributes", {{"POSITION", b.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0})}}}})},
                             {"translation", {0, 0, -1}}});
    b.Scene({parent, bare});
    const Recorded r = ReadText(b.Gltf());
    EXPECT_EQ(r.source, "glTF");
    ASSERT_EQ(r.solids, (std::vector<std::string>{"Parent", "Tri", "node 2"}));
    EXPECT_EQ(r.meshes, (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_TRUE(r.placements.empty());
    EXPECT_EQ(r.ended, 3u);
    ASSERT_EQ(r.faces.size(), 3u);
    // Parent: (x, y) -> (10 - 2y, 2x).
    ExpectPoint(r.faces[0].corners[1].at, {10, 2, 0});
    ExpectPoint(r.faces[0].corners[2].at, {8, 0, 0});
    // Child: moved by 5 in z first, then the parent's transform.
    ExpectPoint(r.faces[1].corners[0].at, {10, 0, 10});
    ExpectPoint(r.faces[1].corners[1].at, {10, 2, 10});
    ExpectPoint(r.faces[2].corners[2].at, {0, 1, -1});
}

// A node that does not move its mesh gives what the identity's products and sums give (1 x + 0 y
// + 0 z + 0): every value itself, a negative zero made positive.
TEST_F(GltfTest, UnmovedCornersAreTheValuesRead) {
    GltfBuilder b;
    b.Node({{"mesh", b.Mesh({{"attributes", {{"POSITION", b.Positions({-0.0f, -0.0f, -0.0f, 0.1f, -3e38f, 1e-45f, 0, 1, 0})}}}})},
            {"scale", {1, 1, 1}}});
    const Recorded r = ReadText(b.Gltf());
    ASSERT_EQ(r.faces.size(), 1u);
    for (double v : r.faces[0].corners[0].at) EXPECT_FALSE(std::signbit(v));
    EXPECT_EQ(r.faces[0].corners[1].at, (P{double(0.1f), double(-3e38f), double(1e-45f)}));
}

// Each mode's triangles, from the indices or the vertices in order; strips keep every triangle's
// turn, fans share their first corner; points and lines are skipped with a warning.
TEST_F(GltfTest, PrimitiveModesMakeTheirTriangles) {
    const struct {
        const char* what;
        int mode;
        std::vector<std::uint16_t> indices;  // empty: none
        std::vector<std::array<int, 3>> triangles;  // by vertex
    } cases[] = {
        {"triangles", 4, {}, {{0, 1, 2}, {3, 4, 5}}},
        {"triangles, indexed, a lone index left", 4, {5, 4, 3, 0, 1, 2, 3}, {{5, 4, 3}, {0, 1, 2}}},
        {"strip", 5, {}, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}}},
        {"strip, indexed", 5, {0, 2, 4, 1}, {{0, 2, 4}, {2, 1, 4}}},
        {"fan", 6, {}, {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 5, 0}}},
        {"fan, indexed", 6, {5, 0, 1, 2}, {{0, 1, 5}, {1, 2, 5}}},
        {"points", 0, {}, {}},
        {"lines", 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GltfBuilder b;
        // Vertex k at (k, k * k, 0): each corner tells its vertex by its x.
        std::vector<float> xyz;
        for (int k = 0; k < 6; ++k) xyz.insert(xyz.end(), {float(k), float(k * k), 0});
        json primitive = {{"attributes", {{"POSITION", b.Positions(xyz)}}}, {"mode", c.mode}};
        if (!c.indices.empty())
            primitive["indices"] = b.Values(c.indices, test::kUnsignedShort, "SCALAR", 1);
        b.Node({{"mesh", b.Mesh(primitive)}});
        const Recorded r = ReadText(b.Gltf());
        ASSERT_EQ(r.faces.size(), c.triangles.size());
        for (std::size_t t = 0; t < c.triangles.size(); ++t)
            for (int i = 0; i < 3; ++i) EXPECT_EQ(r.faces[t].corners[i].at[0], c.triangles[t][i]) << t << " " << i;
        if (c.mode < 4) {
            EXPECT_TRUE(r.solids.empty());
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_EQ(r.warnings[0], "mesh 0, primitive 0: points or lines (mode " + std::to_string(c.mode) + ") skipped");
        }
    }
}

// Positions of short integers within an interleaved view (a stride of 12 bytes), normals of
// normalized bytes, UV of normalized unsigned bytes (v turned over), colours of normalized
// unsigned shorts with an alpha that is dropped, indices of unsigned bytes and of unsigned ints.
TEST_F(GltfTest, AccessorsOfEveryComponentTypeStrideAndNormalization) {
    for (const int indexType : {test::kUnsignedByte, test::kUnsignedInt}) {
        SCOPED_TRACE(indexType);
        GltfBuilder b;
        // Per vertex: 3 shorts of position, 2 bytes padding, 4 bytes of normal (3 used) = 12 bytes.
        std::string interleaved;
        const std::vector<std::array<std::int16_t, 3>> at = {{-3, 0, 7}, {300, -32768, 1}, {0, 2, 32767}};
        const std::vector<std::array<std::int8_t, 3>> normal = {{127, 0, 0}, {0, -128, 0}, {0, 0, -127}};
        for (int k = 0; k < 3; ++k) {
            interleaved += test::BytesOf(std::vector<std::int16_t>(at[k].begin(), at[k].end())) + std::string(2, 'x');
            interleaved += test::BytesOf(std::vector<std::int8_t>(normal[k].begin(), normal[k].end())) + std::string(1, 'y');
        }
        const int view = b.View(interleaved, 12);
        const int position = b.Accessor(view, test::kShort, "VEC3", 3);
        const int normals = b.Accessor(view, test::kByte, "VEC3", 3, true, 8);
        const int uv = b.Values(std::vector<std::uint8_t>{0, 255, 51, 0, 255, 102}, test::kUnsignedByte, "VEC2", 2, true);
        const int color = b.Values(std::vector<std::uint16_t>{65535, 0, 0, 1, 0, 65535, 0, 1, 13107, 13107, 13107, 1},
                                   test::kUnsignedShort, "VEC4", 4, true);
        const int indices = indexType == test::kUnsignedByte
                                ? b.Values(std::vector<std::uint8_t>{2, 1, 0}, indexType, "SCALAR", 1)
                                : b.Values(std::vector<std::uint32_t>{2, 1, 0}, indexType, "SCALAR", 1);
        b.Node({{"mesh", b.Mesh({{"attributes", {{"POSITION", position}, {"NORMAL", normals}, {"TEXCOORD_0", uv},
                                                 {"COLOR_0", color}}},
                                 {"indices", indices}})}});
        // Bytes at the very end of the buffer: a component is read by its own size, no further.
        const int last = b.Values(std::vector<std::int8_t>{0, 0, 127, 0, 127, 0, 127, 0, 0}, test::kByte, "VEC3", 3, true);
        b.Node({{"mesh", b.Mesh({{"attributes", {{"POSITION", position}, {"NORMAL", last}}}})}});
        ConvertOptions smooth;  // the file's normals are passed on for smooth output only
        smooth.output.smooth = true;
        const Recorded r = ReadText(b.Gltf(), smooth);
        ASSERT_EQ(r.faces.size(), 2u);
        ExpectPoint(r.faces[1].corners[2].normal, {1, 0, 0});
        const Face& f = r.faces[0];
        EXPECT_TRUE(f.hasNormals && f.hasUv && f.hasColors);
        ExpectPoint(f.corners[0].at, {0, 2, 32767});
        ExpectPoint(f.corners[1].at, {300, -32768, 1});
        ExpectPoint(f.corners[2].at, {-3, 0, 7});
        ExpectPoint(f.corners[0].normal, {0, 0, -1});
        ExpectPoint(f.corners[1].normal, {0, -1, 0});  // -128 clamps to -1
        ExpectPoint(f.corners[2].normal, {1, 0, 0});
        EXPECT_DOUBLE_EQ(f.corners[2].u, 0);
        EXPECT_DOUBLE_EQ(f.corners[2].v, 0);  // 1 - 255/255
        EXPECT_DOUBLE_EQ(f.corners[1].u, 0.2);
        EXPECT_DOUBLE_EQ(f.corners[1].v, 1);
        EXPECT_DOUBLE_EQ(f.corners[0].u, 1);
        EXPECT_DOUBLE_EQ(f.corners[0].v, 0.6);
        ExpectPoint(f.corners[2].color, {1, 0, 0});
        ExpectPoint(f.corners[0].color, {0.2, 0.2, 0.2});
    }
}

// A sparse accessor replaces some elements of its view's, or of zeros without a view.
TEST_F(GltfTest, SparseAccessorsReplaceTheirElements) {
    for (const bool based : {true, false}) {
        SCOPED_TRACE(based);
        GltfBuilder b;
        const int base = based ? b.View(test::BytesOf(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0})) : -1;
        const int position = b.Accessor(base, kFloat, "VEC3", 3);
        b.doc["accessors"][position]["sparse"] = {
            {"count", 2},
            {"indices", {{"bufferView", b.View(test::BytesOf(std::vector<std::uint16_t>{0, 2}))},
                         {"componentType", test::kUnsignedShort}}},
            {"values", {{"bufferView", b.View(test::BytesOf(std::vector<float>{5, 5, 5, 7, 8, 9}))}}}};
        b.Node({{"mesh", b.Mesh({{"attributes", {{"POSITION", position}}}})}});
        const Recorded r = ReadText(b.Gltf());
        ASSERT_EQ(r.faces.size(), 1u);
        ExpectPoint(r.faces[0].corners[0].at, {5, 5, 5});
        ExpectPoint(r.faces[0].corners[1].at, based ? P{1, 0, 0} : P{0, 0, 0});
        ExpectPoint(r.faces[0].corners[2].at, {7, 8, 9});
    }
}

// A mirroring node turns the corners' order back, so the facet faces out as before; normals
// follow the inverse transpose (a stretch along x tilts a slanted normal towards y), unit length.
TEST_F(GltfTest, NormalsAndWindingFollowTheTransform) {
    GltfBuilder b;
    const int normals = b.Values(std::vector<float>{1, 1, 0, 1, 1, 0, 1, 1, 0}, kFloat, "VEC3", 3);
    const int mesh = b.Mesh({{"attributes", {{"POSITION", b.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0})}, {"NORMAL", normals}}}});
    b.Node({{"mesh", mesh}, {"scale", {-2, 1, 1}}});
    // Flat output writes no normals: none are passed on.
    const Recorded flat = ReadText(b.Gltf());
    ASSERT_EQ(flat.faces.size(), 1u);
    EXPECT_FALSE(flat.faces[0].hasNormals);
    ConvertOptions smooth;
    smooth.output.smooth = true;
    const Recorded r = ReadText(b.Gltf(), smooth);
    ASSERT_EQ(r.faces.size(), 1u);
    const Face& f = r.faces[0];
    ExpectPoint(f.corners[0].at, {0, 0, 0});
    ExpectPoint(f.corners[1].at, {0, 1, 0});  // the third corner, swapped in
    ExpectPoint(f.corners[2].at, {-2, 0, 0});
    // (1, 1) through diag(-1/2, 1, 1), made unit: (-0.5, 1) / |...|.
    const double length = std::hypot(0.5, 1);
    ExpectPoint(f.corners[0].normal, {-0.5 / length, 1 / length, 0});
}

// With smooth output a mesh without NORMAL gets computed normals; one with them keeps its own.
TEST_F(GltfTest, SmoothOutputComputesOnlyMissingNormals) {
    GltfBuilder b;
    const int down = b.Values(std::vector<float>{0, 0, -1, 0, 0, -1, 0, 0, -1}, kFloat, "VEC3", 3);
    b.Node({{"mesh", b.Mesh({{"attributes", {{"POSITION", b.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0})}, {"NORMAL", down}}}})}});
    b.Node({{"mesh", Triangle(b)}});
    ConvertOptions smooth;
    smooth.output.smooth = true;
    const Recorded r = ReadText(b.Gltf(), smooth);
    ASSERT_EQ(r.faces.size(), 2u);
    EXPECT_TRUE(r.faces[0].hasNormals);
    ExpectPoint(r.faces[0].corners[1].normal, {0, 0, -1});
    ExpectPoint(r.faces[1].corners[1].normal, {0, 0, 1});
}

// Every triangle of a union-form file as POV-Ray draws it, corners then (smooth) normals: a
// placement's from its declared mesh's under its matrix, the normals by the matrix's inverse
// transpose, made unit; a mirroring matrix's with two corners exchanged, as the applied form has them.
std::vector<std::vector<double>> Drawn(const std::string& text) {
    const auto numbers = [](std::string_view list) {
        std::vector<double> out;
        PointScope point;
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            std::string_view number = list.substr(0, comma);
            while (number.starts_with(' ')) number.remove_prefix(1);
            while (number.ends_with(' ')) number.remove_suffix(1);
            out.push_back(static_cast<double>(ParseNumber(number)));
            list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
        }
        return out;
    };
    const auto unit = [](double* n) {
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k) n[k] /= length;
    };
    std::vector<std::vector<double>> mesh, drawn;
    const std::size_t meshFrom = text.find("#declare Wedge_Mesh"), meshTo = text.find("}  // end of mesh");
    // Each item: a triangle, up to its texture or its end, or a matrix line, in the order written.
    for (std::size_t at = 0;;) {
        const std::size_t triangle = text.find("triangle {", at), matrix = text.find("\n  matrix < ", at);
        if (triangle == std::string::npos && matrix == std::string::npos) break;
        if (triangle < matrix) {
            const std::size_t end = std::min(text.find("texture", triangle), text.find('}', triangle));
            const std::string_view body = std::string_view(text).substr(triangle, end - triangle);
            // <p>, <p>, <p> or <p>, <n>, <p>, <n>, <p>, <n>: kept as three corners, then the normals.
            std::vector<std::vector<double>> vectors;
            for (std::size_t v = 0; (v = body.find('<', v)) != std::string_view::npos; ++v)
                vectors.push_back(numbers(body.substr(v + 1, body.find('>', v) - v - 1)));
            EXPECT_TRUE(vectors.size() == 3 || vectors.size() == 6) << body;
            const bool smooth = vectors.size() == 6;
            std::vector<double> corners;
            for (std::size_t pass = 0; pass < (smooth ? 2u : 1u); ++pass)
                for (std::size_t i = 0; i < 3 && (smooth ? 2 * i + pass : i) < vectors.size(); ++i)
                    for (double v : vectors[smooth ? 2 * i + pass : i]) corners.push_back(v);
            (triangle > meshFrom && triangle < meshTo ? mesh : drawn).push_back(corners);
            at = end;
            continue;
        }
        at = text.find('\n', matrix + 1);
        const std::string_view line = std::string_view(text).substr(matrix + 1, at - matrix - 1);
        const std::vector<double> m = numbers(line.substr(11, line.rfind('>') - 11));
        EXPECT_EQ(m.size(), 12u);
        // a(i, j): output axis i of input axis j, for column vectors; its inverse transpose by cofactors.
        const auto a = [&](int i, int j) { return m[3 * j + i]; };
        double cof[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cof[i][j] = a((i + 1) % 3, (j + 1) % 3) * a((i + 2) % 3, (j + 2) % 3) -
                            a((i + 1) % 3, (j + 2) % 3) * a((i + 2) % 3, (j + 1) % 3);
        const double det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
        for (const std::vector<double>& t : mesh) {
            std::vector<double> placed(t.size());
            for (std::size_t c = 0; c < 9; c += 3)
                for (int k = 0; k < 3; ++k)
                    placed[c + k] = t[c] * a(k, 0) + t[c + 1] * a(k, 1) + t[c + 2] * a(k, 2) + m[9 + k];
            for (std::size_t c = 9; c < t.size(); c += 3) {
                for (int k = 0; k < 3; ++k)
                    placed[c + k] = (t[c] * cof[k][0] + t[c + 1] * cof[k][1] + t[c + 2] * cof[k][2]) / det;
                unit(&placed[c]);
            }
            if (det < 0)
                for (std::size_t base : {std::size_t{0}, std::size_t{9}})
                    if (base < t.size())
                        for (int k = 0; k < 3; ++k) std::swap(placed[base + 3 + k], placed[base + 6 + k]);
            drawn.push_back(placed);
        }
    }
    for (std::vector<double>& t : drawn)
        for (std::size_t c = 9; c < t.size(); c += 3) unit(&t[c]);
    return drawn;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

// Two nodes use one mesh under different TRS, the second mirroring and under a parent: the mesh is
// declared once in its own coordinates and each node placed by its whole matrix. What POV-Ray
// draws from the written mesh and matrices is what the same file with a copy of the mesh for each
// node gives applied, within the four decimals: corners, and with smooth output the normals, the
// file's own or computed; and the box (the bounds) is the same. A mesh used once has no matrix.
TEST_F(GltfTest, AMeshSeveralNodesUseIsDeclaredOnceAndPlacedByItsMatrix) {
    const auto file = [](bool shared, bool normals) {
        GltfBuilder b;
        json attributes = {{"POSITION", b.Positions({0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1})}};
        if (normals)
            attributes["NORMAL"] = b.Values(std::vector<float>{-1, -1, -1, 3, -0.5f, -0.25f, -0.75f, 1.5f, -0.25f, -0.75f, -0.5f, 0.75f},
                                            kFloat, "VEC3", 3);
        const json primitive = {{"attributes", attributes}, {"material", 0},
                                {"indices", b.Values(std::vector<std::uint8_t>{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3},
                                                     test::kUnsignedByte, "SCALAR", 1)}};
        b.doc["materials"] = {{{"pbrMetallicRoughness", {{"baseColorFactor", {0.9, 0.3, 0.1, 1}}}}}};
        const int mesh = b.Mesh(primitive, "Wedge");
        const int other = shared ? mesh : b.Mesh(primitive, "Wedge");
        const int a = b.Node({{"name", "A"}, {"mesh", mesh}, {"translation", {5, -2, 1}},
                              {"rotation", {0.2, 0.4, 0.1, 0.8}}, {"scale", {2, 1.5, 0.5}}});
        const int mirrored = b.Node({{"name", "B"}, {"mesh", other}, {"translation", {-4, 3, 0.25}},
                                     {"rotation", {-0.3, 0.1, 0.5, 0.7}}, {"scale", {-1.25, 1, 2}}});
        b.Scene({a, b.Node({{"name", "Group"}, {"translation", {0, 0, 10}}, {"children", {mirrored}}})});
        return b.Gltf();
    };
    struct Written {
        std::string text;
        Extent box;
    };
    const auto convert = [&](const std::string& gltf, const char* form, bool smooth) {
        WriteFile(dir_.File("pair.gltf"), gltf);
        ConvertOptions options;
        options.format = ReaderNamed("gltf");
        options.output.form = WriterNamed(form);
        options.output.smooth = smooth;
        options.output.axes = Axes::Upright;
        options.scene.corners = true;
        NullStatus status;
        const ConvertResult result = Convert(dir_.File("pair.gltf"), dir_.File("pair.pov"), options, status);
        return Written{test::ReadFile(dir_.File("pair.pov")), result.corners};
    };
    for (const bool normals : {false, true})
        for (const bool smooth : {false, true}) {
            SCOPED_TRACE(std::string(normals ? "NORMAL" : "no NORMAL") + (smooth ? ", smooth" : ""));
            const Written placed = convert(file(true, normals), "union", smooth);
            const Written applied = convert(file(false, normals), "union", smooth);
            EXPECT_EQ(Occurrences(placed.text, "#declare Wedge_Mesh = "), 1u);
            EXPECT_EQ(Occurrences(placed.text, "\r\n  matrix < "), 2u);
            for (const char* name : {"A", "B"})
                EXPECT_NE(placed.text.find(std::string("\r\n// OBJECT ") + name + "\r\nobject { Wedge_Mesh\r\n  matrix < "),
                          std::string::npos) << name;
            EXPECT_EQ(applied.text.find("matrix"), std::string::npos);
            const auto drawn = Drawn(placed.text), expected = Drawn(applied.text);
            ASSERT_EQ(drawn.size(), 8u);
            ASSERT_EQ(expected.size(), 8u);
            for (std::size_t f = 0; f < 8; ++f) {
                ASSERT_EQ(drawn[f].size(), smooth ? 18u : 9u) << f;
                ASSERT_EQ(expected[f].size(), drawn[f].size()) << f;
                for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(drawn[f][k], expected[f][k], 0.5e-4 + 1e-9) << f << " " << k;
                for (std::size_t k = 9; k < drawn[f].size(); ++k) EXPECT_NEAR(drawn[f][k], expected[f][k], 1e-3) << f << " " << k;
            }
            for (auto [got, want] : {std::pair{placed.box.Min, applied.box.Min}, std::pair{placed.box.Max, applied.box.Max}}) {
                EXPECT_NEAR(static_cast<double>(got.X), static_cast<double>(want.X), 1e-12);
                EXPECT_NEAR(static_cast<double>(got.Y), static_cast<double>(want.Y), 1e-12);
                EXPECT_NEAR(static_cast<double>(got.Z), static_cast<double>(want.Z), 1e-12);
            }
            // The mesh2 form declares the mesh2 once and writes the same matrices, and the same box.
            const Written mesh2 = convert(file(true, normals), "mesh2", smooth);
            EXPECT_EQ(Occurrences(mesh2.text, "#declare Wedge_Mesh = \r\n  mesh2 {"), 1u);
            const auto matrices = [](const std::string& text) {
                std::vector<std::string> lines;
                for (std::size_t at = 0; (at = text.find("\r\n  matrix < ", at)) != std::string::npos; ++at)
                    lines.push_back(text.substr(at, text.find('>', at) - at));
                return lines;
            };
            EXPECT_EQ(matrices(mesh2.text), matrices(placed.text));
            EXPECT_EQ(static_cast<double>(mesh2.box.Min.X), static_cast<double>(placed.box.Min.X));
            EXPECT_EQ(static_cast<double>(mesh2.box.Max.Z), static_cast<double>(placed.box.Max.Z));
        }
}

// baseColorFactor, its alpha by the alpha mode, the finish's mapping, emission, and the image:
// a file's path decoded and beside the model; one inside the file is told and left out.
TEST_F(GltfTest, MaterialsBecomeTexturesWithTheirFinish) {
    GltfBuilder b;
    b.doc["images"] = {{{"uri", "tex%20a.png"}}, {{"uri", "data:image/png;base64,iVBORw0KGgo="}}};
    b.doc["textures"] = {{{"source", 0}}, {{"source", 1}}};
    b.doc["materials"] = {
        {{"name", "Glass"},
         {"alphaMode", "BLEND"},
         {"pbrMetallicRoughness",
          {{"baseColorFactor", {0.5, 0.25, 1, 0.25}}, {"metallicFactor", 0.75}, {"roughnessFactor", 0.5},
           {"baseColorTexture", {{"index", 0}}}}},
         {"emissiveFactor", {0.1, 0.4, 0.2}}},
        {{"alphaMode", "MASK"}, {"alphaCutoff", 0.5}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 1, 1, 0.4}}, {"baseColorTexture", {{"index", 1}}}}}},
        {{"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 0.1}}}}},
    };
    const int position = b.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    json mesh = {{"primitives",
                  {{{"attributes", {{"POSITION", position}}}, {"material", 2}},
                   {{"attributes", {{"POSITION", position}}}, {"material", 0}},
                   {{"attributes", {{"POSITION", position}}}},
                   {{"attributes", {{"POSITION", position}}}, {"material", 1}},
                   {{"attributes", {{"POSITION", position}}}, {"material", 0}}}}};
    b.doc["meshes"].push_back(mesh);
    b.Node({{"mesh", 0}});
    const Recorded r = ReadText(b.Gltf());
    ASSERT_EQ(r.materials.size(), 3u);
    std::vector<int> textures;
    for (const Face& f : r.faces) textures.push_back(f.texture);
    EXPECT_EQ(textures, (std::vector<int>{1, 2, 0, 3, 2}));
    const Material& opaque = r.materials[0];
    EXPECT_EQ(opaque.Color.Str(), "1.0000,0.0000,0.0000");
    EXPECT_EQ(opaque.Transmit, 0);  // OPAQUE ignores the alpha
    EXPECT_EQ(double(opaque.Metallic), 1);
    const Material& glass = r.materials[1];
    EXPECT_EQ(glass.Name.Str(), "Glass");
    EXPECT_EQ(glass.Color.Str(), "0.5000,0.2500,1.0000");
    EXPECT_DOUBLE_EQ(double(glass.Transmit), 0.75);
    EXPECT_TRUE(glass.HasFinish);
    EXPECT_DOUBLE_EQ(double(glass.Metallic), 0.75);
    EXPECT_DOUBLE_EQ(double(glass.Roughness), 0.25);
    EXPECT_DOUBLE_EQ(double(glass.Specular), 0.5);  // mostly metal: 0.76 * (4 + 8) / 8, at most 1, * 0.5
    EXPECT_NEAR(double(glass.Emission), 0.4, 1e-7);
    EXPECT_EQ(glass.Image, dir_.File("tex a.png"));
    const Material& masked = r.materials[2];
    EXPECT_EQ(double(masked.Transmit), 1);
    ASSERT_TRUE(masked.ImageBytes);
    EXPECT_EQ(*masked.ImageBytes, "\x89PNG\r\n\x1A\n");  // the data URI's bytes
    EXPECT_EQ(masked.Image, "#1");
    EXPECT_FALSE(glass.ImageBytes);
    EXPECT_TRUE(r.warnings.empty());

    // Blender writes an Emission shader fed by an image as an emissive texture without a base
    // colour image: that image is what the surface shows. Without emission it shows nothing.
    GltfBuilder e;
    e.doc["images"] = {{{"uri", "glow.png"}}, {{"uri", "base.png"}}};
    // Blender's Mapping node: the image looked up at uv * scale + offset, glTF's v downwards.
    const json mapping = {{"offset", {0.25, 0.5}}, {"scale", {2, 3}}};
    const json turned = {{"offset", {0.25, 0.5}}, {"rotation", 0.5}};
    e.doc["textures"] = {{{"source", 0}}, {{"source", 1}}};
    e.doc["materials"] = {{{"alphaCutoff", 0},
                           {"alphaMode", "MASK"},
                           {"emissiveFactor", {1, 1, 1}},
                           {"emissiveTexture", {{"index", 0}}},
                           {"pbrMetallicRoughness", json::object()}},
                          {{"emissiveTexture", {{"index", 0}}}},
                          {{"emissiveFactor", {1, 1, 1}},
                           {"emissiveTexture", {{"index", 0}}},
                           {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 1}}}}}},
                          {{"pbrMetallicRoughness", {{"metallicFactor", 0}, {"roughnessFactor", 0.5}}}},
                          {{"pbrMetallicRoughness", {{"metallicFactor", 0}, {"roughnessFactor", 0.1}}}},
                          {{"extensions", {{"KHR_materials_transmission", {{"transmissionFactor", 0.75}}}}}},
                          {{"alphaMode", "BLEND"},
                           {"pbrMetallicRoughness", {{"baseColorFactor", {1, 1, 1, 0.5}}}},
                           {"extensions", {{"KHR_materials_transmission", {{"transmissionFactor", 0.5}}}}}},
                          {{"pbrMetallicRoughness",
                            {{"baseColorTexture", {{"index", 1}, {"extensions", {{"KHR_texture_transform", mapping}}}}}}}},
                          {{"pbrMetallicRoughness",
                            {{"baseColorTexture", {{"index", 1}, {"extensions", {{"KHR_texture_transform", turned}}}}}}}}};
    const int corners = e.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    json glowing = {{"primitives", json::array()}};
    for (int material = 0; material < 9; ++material)
        glowing["primitives"].push_back({{"attributes", {{"POSITION", corners}}}, {"material", material}});
    e.doc["meshes"].push_back(glowing);
    e.Node({{"mesh", 0}});
    const Recorded g = ReadText(e.Gltf());
    ASSERT_EQ(g.materials.size(), 9u);
    EXPECT_EQ(g.materials[0].Image, dir_.File("glow.png"));
    EXPECT_EQ(double(g.materials[0].Emission), 1);
    EXPECT_EQ(double(g.materials[0].Transmit), 0);
    EXPECT_EQ(g.materials[1].Image, "");
    EXPECT_EQ(g.materials[2].Image, dir_.File("base.png"));
    // A dielectric reflects 4 % head-on: Blender's default plastic keeps its colour under a faint
    // broad highlight, a polished one gets a brighter, tighter one.
    EXPECT_NEAR(double(g.materials[3].Specular), 0.04 * (4 + 8) / 8 * 0.5, 1e-9);
    EXPECT_NEAR(double(g.materials[4].Specular), 0.04 * (100 + 8) / 8 * 0.9, 1e-6);
    // Glass lets its share of the light through, together with what the alpha lets through.
    EXPECT_EQ(double(g.materials[5].Transmit), 0.75);
    EXPECT_EQ(double(g.materials[6].Transmit), 0.75);
    // The mapping in POV-Ray's v, upwards: a glTF v of 0 (the top) is 1, and 1 - v maps to
    // 1 - (v * 3 + 0.5) = (1 - v) * 3 - 2.5.
    EXPECT_EQ(double(g.materials[7].ImageScale.U), 2);
    EXPECT_EQ(double(g.materials[7].ImageScale.V), 3);
    EXPECT_EQ(double(g.materials[7].ImageOffset.U), 0.25);
    EXPECT_EQ(double(g.materials[7].ImageOffset.V), -2.5);
    // A turn cannot be written: the image stays as it is, with a warning.
    EXPECT_EQ(double(g.materials[8].ImageOffset.U), 0);
    EXPECT_EQ(double(g.materials[8].ImageScale.V), 1);
    ASSERT_EQ(g.warnings.size(), 1u);
    EXPECT_EQ(g.warnings[0], "material 8: the image's rotation (KHR_texture_transform) is not read");
}

// Images held in the file, as a data URI or in a buffer view, in a .gltf and a .glb: their bytes
// as they are, shared by every material that shows them; a view past its buffer is a fault.
TEST_F(GltfTest, EmbeddedImagesCarryTheirBytes) {
    const std::string png = "\x89PNG\r\n\x1A\n" + std::string("\0\1\2\3 pixels", 11);
    const auto model = [&](auto&& change) {
        GltfBuilder b;
        const int view = b.View("head" + png + "tail");
        b.doc["bufferViews"][view]["byteOffset"] = b.doc["bufferViews"][view]["byteOffset"].get<std::size_t>() + 4;
        b.doc["bufferViews"][view]["byteLength"] = png.size();
        b.doc["images"] = {{{"bufferView", view}, {"mimeType", "image/png"}},
                           {{"uri", "data:image/png;base64," + test::Base64(png + "!")}}};
        b.doc["textures"] = {{{"source", 0}}, {{"source", 1}}};
        b.doc["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}},
                              {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 1}}}}}},
                              {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
        const int position = b.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
        b.doc["meshes"].push_back({{"primitives",
                                    {{{"attributes", {{"POSITION", position}}}, {"material", 0}},
                                     {{"attributes", {{"POSITION", position}}}, {"material", 1}},
                                     {{"attributes", {{"POSITION", position}}}, {"material", 2}}}}});
        b.Node({{"mesh", 0}});
        change(b);
        return b;
    };
    const GltfBuilder b = model([](GltfBuilder&) {});
    for (const Recorded& r : {ReadText(b.Gltf()), ReadText(b.Glb(), {}, "m.glb")}) {
        ASSERT_EQ(r.materials.size(), 3u);
        ASSERT_TRUE(r.materials[0].ImageBytes && r.materials[1].ImageBytes);
        EXPECT_EQ(*r.materials[0].ImageBytes, png);
        EXPECT_EQ(r.materials[0].Image, "#0");
        EXPECT_EQ(*r.materials[1].ImageBytes, png + "!");
        EXPECT_EQ(r.materials[1].Image, "#1");
        EXPECT_EQ(r.materials[2].ImageBytes, r.materials[0].ImageBytes);  // read once
        EXPECT_TRUE(r.warnings.empty());
    }
    const GltfBuilder past = model([](GltfBuilder& b) { b.doc["bufferViews"][0]["byteLength"] = b.bin.size(); });
    EXPECT_EQ(Fault(past.Gltf()), "image 0 runs past the end of its buffer");
    EXPECT_EQ(Fault(past.Glb(), {}, "m.glb"), "image 0 runs past the end of its buffer");
    EXPECT_TRUE(last_.materials.empty());
}

// The same model as .gltf with a data URI, with a .bin beside it, and as .glb: the same faces.
TEST_F(GltfTest, ContainersGiveTheSameTriangles) {
    GltfBuilder b;
    b.Node({{"mesh", Triangle(b)}, {"translation", {1, 2, 3}}});
    std::filesystem::create_directories(dir_.File("parts"));
    WriteFile(dir_.File("parts/m data.bin"), b.bin);
    const Recorded read[] = {ReadText(b.Gltf()), ReadText(b.Gltf("parts/m%20data.bin"), {}, "ext.gltf"),
                             ReadText(b.Glb(), {}, "m.glb")};
    for (const Recorded* r : {&read[0], &read[1], &read[2]}) {
        ASSERT_EQ(r->faces.size(), 1u);
        ExpectPoint(r->faces[0].corners[1].at, {2, 2, 3});
    }
}

// A binary file's BIN chunk is read straight into its buffer; a file laid out otherwise is read
// whole by tinygltf. Both give the same faces, a layout tinygltf refuses keeps its message, and a
// second buffer without a URI is refused, since it would be given a copy of the whole chunk.
TEST_F(GltfTest, BinaryLayoutsGiveTheSameTrianglesOrTheirFault) {
    GltfBuilder b;
    b.Node({{"mesh", Triangle(b)}, {"translation", {1, 2, 3}}});
    const auto word = [](std::uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); };
    const auto glb = [&](json doc, const std::string& chunk, std::uint32_t extraLength = 0) {
        std::string text = doc.dump();
        while (text.size() % 4 != 0) text += ' ';
        const std::size_t total = 20 + text.size() + (chunk.empty() ? 0 : 8 + chunk.size());
        std::string out = "glTF" + word(2) + word(static_cast<std::uint32_t>(total) + extraLength) +
                          word(static_cast<std::uint32_t>(text.size())) + "JSON" + text;
        if (!chunk.empty()) out += word(static_cast<std::uint32_t>(chunk.size())) + std::string("BIN\0", 4) + chunk;
        return out;
    };
    const json inChunk = json::array({{{"byteLength", b.bin.size()}}});
    const json asData = json::parse(b.Gltf())["buffers"];
    WriteFile(dir_.File("beside.bin"), b.bin);
    json doc = b.doc;
    const auto with = [&](json buffers) {
        json d = doc;
        d["buffers"] = std::move(buffers);
        return d;
    };
    const std::string padded = b.bin + std::string(12 - b.bin.size() % 4, '\0');
    const struct {
        const char* what;
        std::string file;
        const char* fault;  // empty: read
    } cases[] = {
        {"the chunk as the first buffer", glb(with(inChunk), b.bin), ""},
        {"a chunk longer than its buffer", glb(with(inChunk), padded), ""},
        {"no chunk, a data URI", glb(with(asData), ""), ""},
        {"a chunk no buffer uses, a file beside", glb(with(json::array({{{"byteLength", b.bin.size()}, {"uri", "beside.bin"}}})), b.bin), ""},
        {"a chunk shorter than its buffer", glb(with(json::array({{{"byteLength", b.bin.size() + 4}}})), b.bin),
         "not a valid glTF file: Invalid `byteLength'. Must be equal or less than binary size: `byteLength' = 40, binary size = 36"},
        {"a length past the file's end", glb(with(inChunk), b.bin, 4), "not a valid glTF file: Invalid glTF binary."},
        {"a second buffer without a URI", glb(with(json::array({inChunk[0], inChunk[0]})), b.bin),
         "buffer 1 has no URI; only the first buffer may be the BIN chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.fault) {
            const std::string fault = Fault(c.file, {}, "m.glb");
            EXPECT_EQ(fault.substr(0, std::string(c.fault).size()), c.fault) << fault;
            continue;
        }
        const Recorded r = ReadText(c.file, {}, "m.glb");
        ASSERT_EQ(r.faces.size(), 1u);
        ExpectPoint(r.faces[0].corners[1].at, {2, 2, 3});
    }
}

// The default scene, a scene chosen, every scene, and a file without scenes (its root nodes).
// The nodes share one mesh: it is declared when the scenes read use it more than once.
TEST_F(GltfTest, ScenesChooseTheirNodes) {
    GltfBuilder b;
    const int mesh = Triangle(b);
    for (const char* name : {"A", "B", "C"}) b.Node({{"name", name}, {"mesh", mesh}});
    b.doc["nodes"][0]["children"] = {2};
    const std::string noScenes = b.Gltf();
    b.Scene({1});
    b.Scene({0, 1});
    b.doc["scene"] = 1;
    const struct {
        int scene;
        std::vector<std::string> objects;
        bool declared;
    } cases[] = {
        {GltfOptions::kDefaultScene, {"A", "C", "B"}, true},
        {0, {"B"}, false},
        {GltfOptions::kAllScenes, {"B", "A", "C", "B"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        ConvertOptions options;
        options.gltf.scene = c.scene;
        const Recorded r = ReadText(b.Gltf(), options);
        EXPECT_EQ(r.objects, c.objects);
        EXPECT_EQ(r.placements.size(), c.declared ? c.objects.size() : 0u);
        EXPECT_EQ(r.meshes, c.declared ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{0});
    }
    const Recorded r = ReadText(noScenes);
    EXPECT_EQ(r.objects, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(r.placements.size(), 3u);
}

// Broken files, references and transforms: each fault names its place, and nothing of the object
// at fault was begun.
TEST_F(GltfTest, FaultsNameTheirPlace) {
    const auto model = [](auto&& change) {
        GltfBuilder b;
        b.Node({{"name", "First"}, {"mesh", Triangle(b)}});
        const int position = b.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
        b.Node({{"name", "Second"}, {"mesh", b.Mesh({{"attributes", {{"POSITION", position}}}})}});
        change(b);
        return b;
    };
    const auto second = [](GltfBuilder& b) -> json& { return b.doc["meshes"][1]["primitives"][0]; };
    const struct {
        const char* what;
        GltfBuilder b;
        const char* fault;
        bool firstWritten;  // the fault lies in the second object, not in the hierarchy checked first
    } cases[] = {
        {"accessor past its view", model([](GltfBuilder& b) { b.doc["accessors"][1]["count"] = 4; }),
         "accessor 1 runs past the end of its buffer", true},
        {"offset past its view", model([](GltfBuilder& b) { b.doc["accessors"][1]["byteOffset"] = 4; }),
         "accessor 1 runs past the end of its buffer", true},
        {"view past its buffer", model([](GltfBuilder& b) { b.doc["bufferViews"][1]["byteLength"] = 400; }),
         "accessor 1 runs past the end of its buffer", true},
        {"index out of range",
         model([&](GltfBuilder& b) { second(b)["indices"] = b.Values(std::vector<std::uint16_t>{0, 1, 3}, test::kUnsignedShort, "SCALAR", 1); }),
         "accessor 2: index 3 is out of range (3 vertices)", true},
        {"indices of floats",
         model([&](GltfBuilder& b) { second(b)["indices"] = b.Values(std::vector<float>{0, 1, 2}, kFloat, "SCALAR", 1); }),
         "accessor 2: SCALAR UNSIGNED_BYTE/UNSIGNED_SHORT/UNSIGNED_INT expected", true},
        {"position not finite",
         model([&](GltfBuilder& b) { second(b)["attributes"]["POSITION"] = b.Positions({0, 0, 0, 1, 0, 0, 0, INFINITY, 0}); }),
         "accessor 2: a value is not a finite number", true},
        {"UV not finite",
         model([&](GltfBuilder& b) { second(b)["attributes"]["TEXCOORD_0"] = b.Values(std::vector<float>{0, 0, NAN, 0, 1, 1}, kFloat, "VEC2", 2); }),
         "accessor 2: a value is not a finite number", true},
        {"normals of another count",
         model([&](GltfBuilder& b) { second(b)["attributes"]["NORMAL"] = b.Values(std::vector<float>{0, 0, 1}, kFloat, "VEC3", 3); }),
         "accessor 2: 1 values, POSITION has 3", true},
        {"sparse indices falling", model([](GltfBuilder& b) {
             b.doc["accessors"][1]["sparse"] = {
                 {"count", 2},
                 {"indices", {{"bufferView", b.View(test::BytesOf(std::vector<std::uint16_t>{2, 0}))}, {"componentType", test::kUnsignedShort}}},
                 {"values", {{"bufferView", b.View(test::BytesOf(std::vector<float>(6, 1)))}}}};
         }),
         "accessor 1: its sparse indices do not rise", true},
        {"sparse index past the count", model([](GltfBuilder& b) {
             b.doc["accessors"][1]["sparse"] = {
                 {"count", 1},
                 {"indices", {{"bufferView", b.View(test::BytesOf(std::vector<std::uint16_t>{3}))}, {"componentType", test::kUnsignedShort}}},
                 {"values", {{"bufferView", b.View(test::BytesOf(std::vector<float>(3, 1)))}}}};
         }),
         "accessor 1: index 3 is out of range (3 vertices)", true},
        {"no such accessor", model([&](GltfBuilder& b) { second(b)["attributes"]["POSITION"] = 9; }),
         "there is no accessor 9", true},
        {"no such material", model([&](GltfBuilder& b) { second(b)["material"] = 0; }), "there is no material 0", true},
        {"transform not complete", model([](GltfBuilder& b) { b.doc["nodes"][1]["translation"] = {1, 2}; }),
         "node 1: its transform is not finite or not complete", false},
        {"zero rotation", model([](GltfBuilder& b) { b.doc["nodes"][1]["rotation"] = {0, 0, 0, 0}; }),
         "node 1: its transform is not finite or not complete", false},
        {"a loop", model([](GltfBuilder& b) { b.doc["nodes"][1]["children"] = {1}; b.Scene({0, 1}); }),
         "node 1 occurs twice in the hierarchy", false},
        {"no such node", model([](GltfBuilder& b) { b.Scene({0, 7}); }), "there is no node 7", false},
        {"draco", model([&](GltfBuilder& b) { second(b)["extensions"]["KHR_draco_mesh_compression"] = {{"bufferView", 0}, {"attributes", {{"POSITION", 0}}}}; }),
         "mesh 1 is compressed with KHR_draco_mesh_compression, which is not read; export it uncompressed", true},
        {"required extension",
         model([](GltfBuilder& b) { b.doc["extensionsUsed"] = {"KHR_draco_mesh_compression"}; b.doc["extensionsRequired"] = {"KHR_draco_mesh_compression"}; }),
         "the file requires the extension KHR_draco_mesh_compression, which is not read", false},
        {"no asset", model([](GltfBuilder& b) { b.doc.erase("asset"); }), "not a valid glTF file: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fault = Fault(c.b.Gltf());
        EXPECT_EQ(fault.substr(0, std::string(c.fault).size()), c.fault) << fault;
        EXPECT_EQ(last_.solids, c.firstWritten ? std::vector<std::string>{"First"} : std::vector<std::string>{});
        EXPECT_EQ(last_.faces.size(), last_.solids.size());
    }
    ConvertOptions third;
    third.gltf.scene = 3;
    GltfBuilder scenes = model([](GltfBuilder& b) { b.Scene({0}); });
    EXPECT_EQ(Fault(scenes.Gltf(), third), "there is no scene 3");
    EXPECT_EQ(Fault("{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [", {}), "not a valid glTF file: [json.exception.parse_error.101] parse error at line 1, column 41: syntax error while parsing value - unexpected end of ");
    EXPECT_EQ(Fault(model([](GltfBuilder&) {}).Glb().substr(0, 60), {}, "cut.glb").substr(0, 22), "not a valid glTF file:");
}

// Buffers are read only inside the model's folder, and from no other place tinygltf would try.
TEST_F(GltfTest, UrisStayInsideTheModelsFolder) {
    WriteFile(dir_.File("outside.bin"), std::string(36, '\0'));
    std::filesystem::create_directories(dir_.File("in"));
    for (const char* uri : {"../outside.bin", "sub/../../outside.bin", "%2E%2E/outside.bin", "/etc/passwd",
                            "file:///etc/passwd"}) {
        SCOPED_TRACE(uri);
        GltfBuilder b;
        b.Node({{"mesh", Triangle(b)}});
        WriteFile(dir_.File("in/m.gltf"), b.Gltf(uri));
        try {
            Read(dir_.File("in/m.gltf"));
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            ASSERT_NE(e.EnglishFormat(), nullptr);
            EXPECT_STREQ(e.EnglishFormat(), "the URI %s lies outside the glTF file's folder");
        }
    }
    // Beside the model only: the current folder is never looked into.
    GltfBuilder b;
    b.Node({{"mesh", Triangle(b)}});
    WriteFile(dir_.File("in/m.gltf"), b.Gltf("only_here.bin"));
    WriteFile(dir_.File("only_here.bin"), b.bin);
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    EXPECT_THROW(Read("in/m.gltf"), EInOutError);
    std::filesystem::current_path(was);
    // A buffer of another size than declared: named as the file gives it.
    WriteFile(dir_.File("short.bin"), "12345");
    EXPECT_EQ(Fault(b.Gltf("short.bin")), "not a valid glTF file: File size mismatch : short.bin, requestedBytes 36, but got 5");
    ConvertOptions piped;
    piped.io.standardInput = true;
    EXPECT_EQ(Fault(b.Gltf(), piped), "a glTF file is read only by its name: its buffers and images lie beside it");
    for (const auto& [uri, inside] : std::vector<std::pair<std::string, bool>>{
             {"a.bin", true}, {"sub/a.bin", true}, {"./a.bin", true}, {"a..b.bin", true}, {"", false},
             {"..", false}, {"a/..", false}, {"C:/a.bin", false}, {std::string("a\0b", 3), false}})
        EXPECT_EQ(GltfUriInside(uri), inside) << uri;
}

TEST(GltfContent, MagicOrAJsonObjectWithAsset) {
    const struct {
        std::string head;
        ContentFit fit;
    } cases[] = {
        {std::string("glTF\x02\0\0\0", 8), ContentFit::Certain},
        {std::string("glTF\x01\0\0\0", 8), ContentFit::Likely},
        {"\xEF\xBB\xBF \r\n{\"asset\": {}}", ContentFit::Likely},
        {"{\"accessors\": []", ContentFit::Possible},
        {"solid cube\n", ContentFit::No},
        {"", ContentFit::No},
    };
    for (const auto& c : cases) EXPECT_EQ(GltfContentFit(c.head, std::nullopt), c.fit) << c.head;
    EXPECT_EQ(&ReaderFor("Model.GLB"), ReaderNamed("gltf"));
    EXPECT_EQ(ReaderNamed("gltf")->up, UpAxis::Y);
}

}  // namespace
}  // namespace meshmill
