// The 3MF reader: build items placing shared objects under their transforms, nested components,
// colours per object, triangle and corner, what is skipped with a warning, and the faults of
// broken packages and models, each naming its place and writing nothing.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/content.h"
#include "core/convert.h"
#include "core/io/zip_package.h"
#include "core/lines.h"
#include "core/read/threemf_model.h"
#include "core/read/threemf_reader.h"
#include "core/run.h"
#include "support/null_status.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"

namespace meshmill {
namespace {

using test::NullStatus;
using test::TempDir;
using test::Write3mf;
using test::WriteZip;

// Keeps the solids as they come; a placement of a declared mesh becomes a solid of the mesh's
// facets under its matrix, as POV-Ray draws it.
class Recorder final : public MeshSink {
public:
    struct Solid {
        std::string name, color;
        std::vector<TFace> faces;
        std::uint32_t mesh = 0;  // declared: its number; placed: the number of its mesh
        Matrix34 matrix;
    };
    void BeginFile(std::string_view text) override { source = text; }
    void BeginSolid(const SolidInfo& solid) override {
        (solid.Mesh != 0 ? meshes : solids).push_back({solid.Name.Str(), solid.Color.Str(), {}, solid.Mesh, {}});
        current = solid.Mesh != 0 ? &meshes.back() : &solids.back();
    }
    void DefineTexture(std::uint16_t id, const Material& material) override {
        EXPECT_EQ(textures.count(id), 0u) << id;
        textures[id] = material;
    }
    void Facet(const TFace& face) override { current->faces.push_back(face); }
    void EndSolid(const SolidInfo&) override { current = nullptr; }
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) override {
        EXPECT_EQ(current, nullptr);
        ASSERT_TRUE(mesh >= 1 && mesh <= meshes.size() && meshes[mesh - 1].mesh == mesh) << mesh;
        solids.push_back({placed.Name.Str(), placed.Color.Str(), meshes[mesh - 1].faces, mesh, matrix});
        for (TFace& face : solids.back().faces)
            for (T3Pnt& corner : face.Vertices) corner = matrix.Apply(corner);
    }
    void EndFile() override { ended = true; }

    std::string source;
    std::vector<Solid> solids, meshes;
    Solid* current = nullptr;
    std::map<std::uint16_t, Material> textures;
    bool ended = false;
};

class Warnings final : public WarningSink {
public:
    void Warn(std::string_view) override {}
    void Tell(std::string_view, const char* english, const std::vector<std::string>& values) override {
        told.push_back({english, values});
    }
    struct Told {
        std::string format;
        std::vector<std::string> values;
    };
    std::vector<Told> told;
};

constexpr const char* kEntry = "3D/3dmodel.model";

// A model whose resources start on line 4 and whose build items start on line 7.
std::string Model(const std::string& resources, const std::string& build, const std::string& attributes = "") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<model xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" "
           "xmlns:m=\"http://schemas.microsoft.com/3dmanufacturing/material/2015/02\" "
           "xmlns:p=\"http://schemas.microsoft.com/3dmanufacturing/production/2015/06\"") +
           (attributes.find("unit=") == std::string::npos ? " unit=\"millimeter\"" : "") + attributes + ">\n<resources>\n" + resources + "\n</resources>\n<build>\n" + build + "\n</build>\n</model>\n";
}

// A tetrahedron with corners 0, 10 on each axis; extra goes into the object's start tag, and
// lastTriangle in place of its last triangle's v1.
std::string Tetra(const std::string& id, const std::string& extra = "", const std::string& lastTriangle = "") {
    return "<object id=\"" + id + "\"" + extra +
           "><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"10\" y=\"0\" z=\"0\"/>"
           "<vertex x=\"0\" y=\"10\" z=\"0\"/><vertex x=\"0\" y=\"0\" z=\"10\"/></vertices><triangles>"
           "<triangle v1=\"0\" v2=\"2\" v3=\"1\"/><triangle v1=\"0\" v2=\"1\" v3=\"3\"/>"
           "<triangle v1=\"0\" v2=\"3\" v3=\"2\"/><triangle v2=\"2\" v3=\"3\"" +
           (lastTriangle.empty() ? std::string(" v1=\"1\"") : lastTriangle) + "/></triangles></mesh></object>";
}

const T3Pnt kTetra[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
const int kCorners[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

class ThreeMfTest : public ::testing::Test {
protected:
    // Reads the file as the run does; the sink and warnings keep what came out.
    void Read(const std::string& file, bool smooth = false, bool standardInput = false) {
        LineFile input;
        input.OpenRead(file);
        NullStatus status;
        ShownState shown;
        RunState state(shown, status);
        SolidInfo solid;
        ConvertOptions options;
        options.warnings = &warnings_;
        options.output.smooth = smooth;
        options.io.standardInput = standardInput;
        ReadThreeMfRun(ReadRun{input, sink_, solid, state, file, options});
    }
    std::string Package(const std::string& model) {
        const std::string file = dir_.File("part.3mf");
        Write3mf(file, model);
        return file;
    }

    TempDir dir_;
    Recorder sink_;
    Warnings warnings_;
};

void ExpectPoint(const T3Pnt& got, Extended x, Extended y, Extended z) {
    EXPECT_EQ(got.X, x);
    EXPECT_EQ(got.Y, y);
    EXPECT_EQ(got.Z, z);
}

TEST_F(ThreeMfTest, BuildItemsPlaceOneObjectUnderTheirTransformsNamesAndColours) {
    Read(Package(Model("<basematerials id=\"5\"><base name=\"Red\" displaycolor=\"#FF0000\"/>"
                       "<base name=\"Glass\" displaycolor=\"#0000FF80\"/></basematerials>" +
                           Tetra("1", " name=\"Tetra\"") +
                           "<object id=\"2\" pid=\"5\" pindex=\"0\"><components><component objectid=\"1\"/></components></object>"
                           "<object id=\"3\" name=\"Blue W\xC3\xBCrfel\" pid=\"5\" pindex=\"1\"><components>"
                           "<component objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 20 0 0\"/></components></object>",
                       "<item objectid=\"2\" partnumber=\"P-1\"/>"
                       "<item objectid=\"3\" transform=\"2 0 0 0 2 0 0 0 2 0 0 5\"/>"
                       "<item objectid=\"1\" transform=\"-1 0 0 0 1 0 0 0 1 0 0 0\"/>"
                       "<item objectid=\"2\" transform=\"1 0 0 0 1 0 0 0 1 0 0 -20\"/>",
                       " requiredextensions=\"m\"")));
    EXPECT_EQ(sink_.source, "3MF, millimetre");
    ASSERT_EQ(sink_.solids.size(), 4u);
    EXPECT_TRUE(sink_.ended);
    EXPECT_TRUE(warnings_.told.empty());
    const Recorder::Solid &red = sink_.solids[0], &blue = sink_.solids[1], &plain = sink_.solids[2],
                          &lower = sink_.solids[3];
    EXPECT_EQ(red.name, "P-1");
    EXPECT_EQ(red.color, "1.0000,0.0000,0.0000");
    EXPECT_EQ(blue.name, "Blue W\xFCrfel");  // in the core's Windows-1252
    EXPECT_EQ(blue.color, "0.0000,0.0000,1.0000");
    EXPECT_EQ(plain.name, "Tetra");
    EXPECT_EQ(plain.color, "1,1,1");  // the default colour
    EXPECT_EQ(lower.name, "Item 4");
    // One placement's colour lets light through, which no placement's pigment can: the mesh is
    // not declared, every placement has the transform applied.
    EXPECT_TRUE(sink_.meshes.empty());
    // Light through the glass needs a texture of its own; the red is the solid's colour.
    ASSERT_EQ(sink_.textures.size(), 1u);
    EXPECT_EQ(sink_.textures[1].Name.Str(), "Glass");
    EXPECT_EQ(sink_.textures[1].Color.Str(), "0.0000,0.0000,1.0000");
    EXPECT_EQ(sink_.textures[1].Transmit, 1 - Extended(128) / 255);
    for (const auto* solid : {&red, &blue, &plain, &lower}) ASSERT_EQ(solid->faces.size(), 4u) << solid->name;
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(red.faces[f].Texture, 0);
        EXPECT_EQ(blue.faces[f].Texture, 1);
        for (int i = 0; i < 3; ++i) {
            const T3Pnt& p = kTetra[kCorners[f][i]];
            ExpectPoint(red.faces[f].Vertices[i], p.X, p.Y, p.Z);
            // The component's move, then the item's scale and move.
            ExpectPoint(blue.faces[f].Vertices[i], (p.X + 20) * 2, p.Y * 2, p.Z * 2 + 5);
            ExpectPoint(lower.faces[f].Vertices[i], p.X, p.Y, p.Z - 20);
            // Mirrored: the second and third corners change places, so the facet still faces out.
            const T3Pnt& m = kTetra[kCorners[f][i == 0 ? 0 : 3 - i]];
            ExpectPoint(plain.faces[f].Vertices[i], -m.X, m.Y, m.Z);
            EXPECT_FALSE(red.faces[f].HasColors);
        }
    }
}

TEST_F(ThreeMfTest, NestedComponentsTakeEachTransformInOrder) {
    // A scale with a move, inside a quarter turn about z with a move, inside an item's move: each
    // product exact, so the corners must be too.
    Read(Package(Model(Tetra("1") +
                           "<object id=\"2\"><components><component objectid=\"1\" transform=\"0.5 0 0 0 0.5 0 0 0 "
                           "0.5 1 2 3\"/></components></object>"
                           "<object id=\"3\" name=\"Turned\"><components><component objectid=\"2\" transform=\"0 1 0 -1 0 "
                           "0 0 0 1 100 0 0\"/></components></object>",
                       "<item objectid=\"3\" transform=\"1 0 0 0 1 0 0 0 1 0 0 1000\"/>")));
    ASSERT_EQ(sink_.solids.size(), 1u);
    ASSERT_EQ(sink_.solids[0].faces.size(), 4u);
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 3; ++i) {
            const T3Pnt& p = kTetra[kCorners[f][i]];
            const Extended x = p.X / 2 + 1, y = p.Y / 2 + 2, z = p.Z / 2 + 3;
            // (x, y) turned a quarter to the left: (-y, x).
            ExpectPoint(sink_.solids[0].faces[f].Vertices[i], -y + 100, x, z + 1000);
        }
    // Exact number text: the nearest extended value, not a double's. Without a transform the
    // corners are what the identity's arithmetic gives, a negative zero made positive.
    sink_ = Recorder();
    Read(Package(Model("<object id=\"1\"><mesh><vertices><vertex x=\"0.1\" y=\"1e-3\" z=\"-2.5E+2\"/><vertex x=\"-0\" "
                       "y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle v1=\"0\" "
                       "v2=\"1\" v3=\"2\"/></triangles></mesh></object>",
                       "<item objectid=\"1\"/>\n<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 0 -0\"/>")));
    ASSERT_EQ(sink_.solids.size(), 2u);
    EXPECT_EQ(sink_.meshes.size(), 1u);  // placed twice: declared once
    for (const auto& solid : sink_.solids) {
        ExpectPoint(solid.faces.at(0).Vertices[0], 0.1L, 1e-3L, -250);
        EXPECT_FALSE(std::signbit(solid.faces.at(0).Vertices[1].X)) << solid.name;
    }
}

// A mesh placed more than once is declared once in its own coordinates, with the textures of its
// own triangles; each placement is an object under its whole transform, in the colour it takes
// there. A mesh placed once keeps the transform applied, also in an item that places both.
TEST_F(ThreeMfTest, AMeshPlacedMoreThanOnceIsDeclaredOnceAndPlacedByItsMatrix) {
    Read(Package(Model("<m:colorgroup id=\"7\"><m:color color=\"#FF0000\"/><m:color color=\"#0000FF\"/>"
                       "<m:color color=\"#00FF00\"/></m:colorgroup>" +
                           Tetra("1", " name=\"Tetra\"", " v1=\"1\" pid=\"7\" p1=\"2\"") + Tetra("6", " name=\"Single\"") +
                           "<object id=\"2\" name=\"Red\" pid=\"7\" pindex=\"0\"><components><component objectid=\"1\" "
                           "transform=\"1 0 0 0 1 0 0 0 1 20 0 0\"/></components></object>"
                           "<object id=\"3\" name=\"Blue\" pid=\"7\" pindex=\"1\"><components><component objectid=\"1\" "
                           "transform=\"0 1 0 1 0 0 0 0 1 0 0 0\"/></components></object>"
                           "<object id=\"5\" name=\"Mixed\"><components><component objectid=\"6\"/>"
                           "<component objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 0 -30\"/></components></object>",
                       "<item objectid=\"2\" transform=\"2 0 0 0 2 0 0 0 2 0 0 5\"/>"
                       "<item objectid=\"3\"/>\n<item objectid=\"5\"/>")));
    ASSERT_EQ(sink_.meshes.size(), 1u);
    const Recorder::Solid& mesh = sink_.meshes[0];
    EXPECT_EQ(mesh.name, "Tetra");
    EXPECT_EQ(mesh.color, "");
    EXPECT_EQ(mesh.mesh, 1u);
    ASSERT_EQ(mesh.faces.size(), 4u);
    // The mesh's own corners; its green triangle is textured, the others take the placement's pigment.
    for (int f = 0; f < 4; ++f) {
        for (int i = 0; i < 3; ++i) {
            const T3Pnt& p = kTetra[kCorners[f][i]];
            ExpectPoint(mesh.faces[f].Vertices[i], p.X, p.Y, p.Z);
        }
        EXPECT_EQ(mesh.faces[f].Texture, f == 3 ? 1 : 0) << f;
    }
    ASSERT_EQ(sink_.textures.size(), 1u);
    EXPECT_EQ(sink_.textures[1].Color.Str(), "0.0000,1.0000,0.0000");
    ASSERT_EQ(sink_.solids.size(), 4u);
    const Recorder::Solid &red = sink_.solids[0], &blue = sink_.solids[1], &single = sink_.solids[2],
                          &mixed = sink_.solids[3];
    EXPECT_EQ(red.name, "Red");
    EXPECT_EQ(red.color, "1.0000,0.0000,0.0000");
    EXPECT_EQ(blue.name, "Blue");
    EXPECT_EQ(blue.color, "0.0000,0.0000,1.0000");
    EXPECT_EQ(single.name, "Mixed");
    EXPECT_EQ(single.mesh, 0u);  // its own mesh, placed once: applied
    EXPECT_EQ(mixed.name, "Mixed");
    EXPECT_EQ(mixed.color, "1,1,1");
    for (const auto* placed : {&red, &blue, &mixed}) EXPECT_EQ(placed->mesh, 1u) << placed->name;
    // The component's move, then the item's scale and move: the product, as written.
    const Extended redMatrix[12] = {2, 0, 0, 0, 2, 0, 0, 0, 2, 40, 0, 5};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(red.matrix.m[k], redMatrix[k]) << k;
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 3; ++i) {
            const T3Pnt& p = kTetra[kCorners[f][i]];
            ExpectPoint(red.faces[f].Vertices[i], (p.X + 20) * 2, p.Y * 2, p.Z * 2 + 5);
            // A mirroring matrix draws the same corners; POV-Ray needs no change of their order.
            ExpectPoint(blue.faces[f].Vertices[i], p.Y, p.X, p.Z);
            ExpectPoint(single.faces[f].Vertices[i], p.X, p.Y, p.Z);
            ExpectPoint(mixed.faces[f].Vertices[i], p.X, p.Y, p.Z - 30);
        }
    // Smooth output makes the declared mesh's normals in its own coordinates and passes the
    // placements on after it.
    const std::string file = dir_.File("part.3mf");
    sink_ = Recorder();
    Read(file, true);
    ASSERT_EQ(sink_.meshes.size(), 1u);
    ASSERT_EQ(sink_.solids.size(), 4u);
    EXPECT_EQ(sink_.solids[3].mesh, 1u);
    for (const TFace& face : sink_.meshes[0].faces)
        for (const T3Pnt& n : face.Normals) EXPECT_NEAR(std::sqrt(double(n.X * n.X + n.Y * n.Y + n.Z * n.Z)), 1, 1e-12);
}

TEST_F(ThreeMfTest, ColoursPerObjectTriangleAndCorner) {
    Read(Package(Model("<basematerials id=\"5\"><base name=\"Steel\" displaycolor=\"#808080\"/></basematerials>"
                       "<m:colorgroup id=\"7\"><m:color color=\"#FF0000\"/><m:color color=\"#00ff00\"/>"
                       "<m:color color=\"#0000FFFF\"/></m:colorgroup>"
                       "<object id=\"1\" pid=\"7\" pindex=\"0\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"
                       "<vertex x=\"1\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles>"
                       "<triangle v1=\"0\" v2=\"1\" v3=\"2\"/><triangle v1=\"0\" v2=\"1\" v3=\"2\" p1=\"1\"/>"
                       "<triangle v1=\"0\" v2=\"1\" v3=\"2\" p1=\"0\" p2=\"1\" p3=\"2\"/>"
                       "<triangle v1=\"0\" v2=\"1\" v3=\"2\" pid=\"5\" p1=\"0\"/></triangles></mesh></object>",
                       "<item objectid=\"1\"/>")));
    ASSERT_EQ(sink_.solids.size(), 1u);
    const auto& faces = sink_.solids[0].faces;
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_EQ(sink_.solids[0].color, "1.0000,0.0000,0.0000");
    ASSERT_EQ(sink_.textures.size(), 2u);
    EXPECT_EQ(sink_.textures[1].Color.Str(), "0.0000,1.0000,0.0000");
    EXPECT_EQ(sink_.textures[2].Color.Str(), "0.5020,0.5020,0.5020");
    EXPECT_EQ(sink_.textures[2].Name.Str(), "Steel");
    EXPECT_EQ(faces[0].Texture, 0);  // the object's colour is the solid's
    EXPECT_EQ(faces[1].Texture, 1);
    EXPECT_EQ(faces[3].Texture, 2);
    for (int f : {0, 1, 3}) EXPECT_FALSE(faces[f].HasColors) << f;
    // Corners of different colours: each its own, the first one's as the facet's texture.
    ASSERT_TRUE(faces[2].HasColors);
    EXPECT_EQ(faces[2].Texture, 0);
    const TColor expected[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(faces[2].Colors[i].R, expected[i].R);
        EXPECT_EQ(faces[2].Colors[i].G, expected[i].G);
        EXPECT_EQ(faces[2].Colors[i].B, expected[i].B);
    }
}

TEST_F(ThreeMfTest, SmoothOutputComputesNormalsFromThePlacedCorners) {
    Read(Package(Model(Tetra("1"), "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 -1 0 0 0\"/>")), true);
    ASSERT_EQ(sink_.solids.at(0).faces.size(), 4u);
    // The bottom facet (z = 0) of the tetrahedron mirrored below the plane faces up, away from it.
    for (const TFace& face : sink_.solids[0].faces) {
        for (const T3Pnt& n : face.Normals) EXPECT_NEAR(std::sqrt(double(n.X * n.X + n.Y * n.Y + n.Z * n.Z)), 1, 1e-12);
        bool bottom = true;
        for (const T3Pnt& v : face.Vertices) bottom = bottom && v.Z == 0;
        if (bottom) {
            T3Pnt a = face.Vertices[0], b = face.Vertices[1], c = face.Vertices[2];
            const Extended nz = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
            EXPECT_GT(nz, 0);
        }
    }
}

TEST_F(ThreeMfTest, RelationshipsNameTheModelPart) {
    const std::string file = dir_.File("other.3mf");
    WriteZip(file, {{"_rels/.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\" "
                     "Target=\"/3D/Part.model\" Id=\"r\"/></Relationships>"},
                    {"3D/3dmodel.model", "not even XML"},
                    {"3D/Part.model", Model(Tetra("1", " name=\"Named\""), "<item objectid=\"1\"/>")}});
    Read(file);
    ASSERT_EQ(sink_.solids.size(), 1u);
    EXPECT_EQ(sink_.solids[0].name, "Named");
}

// Slicers keep each object's mesh in a model part of its own, with ids of its own, which the
// root model's components (or items) name by their production path.
TEST_F(ThreeMfTest, ObjectsInOtherModelPartsAreReadThroughTheirPaths) {
    const std::string root = Model(
        Tetra("9") +
        "\n<object id=\"2\" name=\"Left\"><components><component p:path=\"/3D/Objects/object_1.model\" objectid=\"1\" "
        "transform=\"1 0 0 0 1 0 0 0 1 5 0 0\"/><component objectid=\"9\"/></components></object>\n"
        "<object id=\"4\" name=\"Right\"><components><component p:path=\"/3D/Objects/OBJECT_2.model\" objectid=\"1\"/>"
        "<component p:path=\"/3D/Objects/missing.model\" objectid=\"1\"/></components></object>",
        "<item objectid=\"2\"/>\n<item objectid=\"4\" transform=\"1 0 0 0 1 0 0 0 1 0 0 100\"/>\n"
        "<item p:path=\"/3D/Objects/object_1.model\" objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 50 0\"/>",
        " requiredextensions=\"p\"");
    // A part of its own has a unit, a build and references of its own, none of which count.
    const auto part = [](const std::string& object) {
        return Model(object, "<item objectid=\"1\"/>",
                     " unit=\"inch\" requiredextensions=\"p\"");
    };
    const std::string file = dir_.File("slicer.3mf");
    WriteZip(file, {{"3D/3dmodel.model", root},
                    {"3D/Objects/object_1.model", part(Tetra("1", " name=\"Inner\""))},
                    {"3D/Objects/object_2.model", part(Tetra("1", " name=\"Other\"") +
                                                       "<object id=\"3\"><components><component p:path=\"/3D/x.model\" "
                                                       "objectid=\"1\"/></components></object>")}});
    Read(file);
    EXPECT_EQ(sink_.source, "3MF, millimetre");
    // The part's object is placed twice, so it is declared once: Left is the root's own
    // tetrahedron and a placement of the part's moved by 5; Right is the other part's; the third
    // item places the part's object straight.
    ASSERT_EQ(sink_.meshes.size(), 1u);
    EXPECT_EQ(sink_.meshes[0].name, "Inner");
    ASSERT_EQ(sink_.solids.size(), 4u);
    const std::string names[4] = {"Left", "Left", "Right", "Inner"};
    const T3Pnt moves[4] = {{0, 0, 0}, {5, 0, 0}, {0, 0, 100}, {0, 50, 0}};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(sink_.solids[s].name, names[s]);
        ASSERT_EQ(sink_.solids[s].faces.size(), 4u);
        for (int f = 0; f < 4; ++f)
            for (int i = 0; i < 3; ++i) {
                const T3Pnt& p = kTetra[kCorners[f][i]];
                ExpectPoint(sink_.solids[s].faces[f].Vertices[i], p.X + moves[s].X, p.Y + moves[s].Y, p.Z + moves[s].Z);
            }
    }
    // The part the package lacks, and the reference from within a part, are skipped.
    ASSERT_EQ(warnings_.told.size(), 2u);
    EXPECT_EQ(warnings_.told[0].format, "%s:%s: a reference to the package part %s is skipped");
    EXPECT_EQ(warnings_.told[0].values, (std::vector<std::string>{"3D/Objects/OBJECT_2.model", "4", "/3D/x.model"}));
    EXPECT_EQ(warnings_.told[1].values, (std::vector<std::string>{kEntry, "6", "/3D/Objects/missing.model"}));

    // An id the part lacks is a fault at the reference.
    sink_ = Recorder();
    WriteZip(file, {{"3D/3dmodel.model", root}, {"3D/Objects/object_1.model", part(Tetra("7"))}});
    try {
        Read(file);
        ADD_FAILURE() << "no fault";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.EnglishFormat(), std::string("%s:%s: no resource before this one has the id %s"));
        EXPECT_EQ(error.EnglishValues(), (std::vector<std::string>{kEntry, "5", "1"}));
    }
    EXPECT_TRUE(sink_.solids.empty());

    // A model read without its package skips every reference to another part.
    warnings_.told.clear();
    ThreeMfModel alone(kEntry, &warnings_, false);
    alone.Feed(root, true);
    NullStatus status;
    ShownState shown;
    RunState state(shown, status);
    SolidInfo solid;
    alone.Emit(sink_, solid, state, ShortLine("1,1,1"));
    ASSERT_EQ(sink_.solids.size(), 1u);  // Left's own tetrahedron; Right has nothing left
    EXPECT_EQ(sink_.solids[0].name, "Left");
    EXPECT_EQ(warnings_.told.size(), 4u);
}

TEST_F(ThreeMfTest, WhatIsNotReadIsSkippedWithAWarning) {
    const std::string beams = "<b:beamlattice xmlns:b=\"http://schemas.microsoft.com/3dmanufacturing/beamlattice/2017/02\">"
                              "<b:beams><b:beam v1=\"0\" v2=\"1\"/></b:beams></b:beamlattice>";
    const struct {
        const char* what;
        std::string model;
        std::string format;
        std::vector<std::string> values;
        std::size_t solids;
        const char* source;
    } cases[] = {
        {"extension", Model(Tetra("1") + "<x:note xmlns:x=\"urn:example:notes\"><x:line/></x:note>", "<item objectid=\"1\"/>"),
         "%s:%s: the extension %s is not read; its elements are skipped", {kEntry, "4", "urn:example:notes"}, 1,
         "3MF, millimetre"},
        {"extension in a mesh",
         Model("<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/>"
               "<vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles>\n" +
                   beams + "</mesh></object>",
               "<item objectid=\"1\"/>"),
         "%s:%s: the extension %s is not read; its elements are skipped",
         {kEntry, "5", "http://schemas.microsoft.com/3dmanufacturing/beamlattice/2017/02"}, 1, "3MF, millimetre"},
        {"another part", Model(Tetra("1"), "<item objectid=\"1\"/>\n<item objectid=\"1\" p:path=\"/3D/Other.model\"/>"),
         "%s:%s: a reference to the package part %s is skipped", {kEntry, "8", "/3D/Other.model"}, 1, "3MF, millimetre"},
        {"texture group",
         Model("<m:texture2d id=\"3\" path=\"/3D/Textures/a.png\" contenttype=\"image/png\"/>\n<m:texture2dgroup id=\"4\" "
               "texid=\"3\"><m:tex2coord u=\"0\" v=\"0\"/></m:texture2dgroup>" +
                   Tetra("1", " pid=\"4\" pindex=\"0\""),
               "<item objectid=\"1\"/>"),
         "%s:%s: <%s> is not read; it is skipped", {kEntry, "4", "texture2d"}, 1, "3MF, millimetre"},
        {"unit", Model(Tetra("1"), "<item objectid=\"1\"/>", " unit=\"furlong\""),
         "%s:%s: unknown unit '%s', millimetres taken", {kEntry, "2", "furlong"}, 1, "3MF, millimetre"},
        {"inches", Model(Tetra("1"), "<item objectid=\"1\"/>", " unit=\"inch\""), "", {}, 1,
         "3MF, inch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sink_ = Recorder();
        warnings_.told.clear();
        Read(Package(c.model));
        EXPECT_EQ(sink_.solids.size(), c.solids);
        EXPECT_EQ(sink_.source, c.source);
        for (const auto& solid : sink_.solids) EXPECT_EQ(solid.color, "1,1,1");
        if (c.format.empty()) {
            EXPECT_TRUE(warnings_.told.empty());
            continue;
        }
        ASSERT_GE(warnings_.told.size(), 1u);
        EXPECT_EQ(warnings_.told[0].format, c.format);
        EXPECT_EQ(warnings_.told[0].values, c.values);
    }
}

TEST_F(ThreeMfTest, FaultsNameTheirPlaceAndNothingIsPassedOn) {
    const std::string good = Model(Tetra("1"), "<item objectid=\"1\"/>");
    // Each object twice in the next: 2^k placements of the mesh at depth k.
    std::string nested = Tetra("1");
    for (int id = 2; id <= 26; ++id)
        nested += "<object id=\"" + std::to_string(id) + "\"><components><component objectid=\"" +
                  std::to_string(id - 1) + "\"/><component objectid=\"" + std::to_string(id - 1) +
                  "\"/></components></object>";
    std::string deep = Tetra("1");
    for (int id = 2; id <= 33; ++id)
        deep += "<object id=\"" + std::to_string(id) + "\"><components><component objectid=\"" +
                std::to_string(id - 1) + "\"/></components></object>";
    const struct {
        const char* what;
        std::string model;
        std::string format;
        std::vector<std::string> values;
    } cases[] = {
        {"not well-formed", Model(Tetra("1") + "<object id=\"2\">", "<item objectid=\"1\"/>"),
         "%s:%s: not well-formed XML: %s", {kEntry, "5", "mismatched tag"}},
        {"vertex out of range", Model(Tetra("1", "", " v1=\"4\""), "<item objectid=\"1\"/>"),
         "%s:%s: vertex %s is out of range (the mesh has %s)", {kEntry, "4", "4", "4"}},
        {"vertex not an index", Model(Tetra("1", "", " v1=\"-1\""), "<item objectid=\"1\"/>"),
         "%s:%s: %s=\"%s\" is not a valid index", {kEntry, "4", "v1", "-1"}},
        {"property out of range",
         Model("<m:colorgroup id=\"7\"><m:color color=\"#FF0000\"/></m:colorgroup>\n" +
                   Tetra("1", " pid=\"7\"", " v1=\"1\" p2=\"1\""),
               "<item objectid=\"1\"/>"),
         "%s:%s: property %s is out of range (group %s has %s)", {kEntry, "5", "1", "7", "1"}},
        {"object pindex out of range",
         Model("<basematerials id=\"7\"><base name=\"A\" displaycolor=\"#FF0000\"/></basematerials>\n" +
                   Tetra("1", " pid=\"7\" pindex=\"3\""),
               "<item objectid=\"1\"/>"),
         "%s:%s: property %s is out of range (group %s has %s)", {kEntry, "5", "3", "7", "1"}},
        {"unknown group", Model(Tetra("1", " pid=\"9\""), "<item objectid=\"1\"/>"),
         "%s:%s: no resource before this one has the id %s", {kEntry, "4", "9"}},
        {"unknown object", Model(Tetra("1"), "<item objectid=\"2\"/>"),
         "%s:%s: no resource before this one has the id %s", {kEntry, "7", "2"}},
        {"object of its own",
         Model(Tetra("1") + "\n<object id=\"2\"><components><component objectid=\"2\"/></components></object>",
               "<item objectid=\"2\"/>"),
         "%s:%s: no resource before this one has the id %s", {kEntry, "5", "2"}},
        {"id twice", Model(Tetra("1") + "\n" + Tetra("1"), "<item objectid=\"1\"/>"), "%s:%s: the id %s is used twice",
         {kEntry, "5", "1"}},
        {"eleven numbers", Model(Tetra("1"), "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 0\"/>"),
         "%s:%s: a transform needs 12 finite numbers", {kEntry, "7"}},
        {"infinite transform", Model(Tetra("1"), "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 0 1e9999\"/>"),
         "%s:%s: a transform needs 12 finite numbers", {kEntry, "7"}},
        {"product not finite",
         Model(Tetra("1") + "<object id=\"2\"><components><component objectid=\"1\" transform=\"1e3000 0 0 0 1 0 0 0 1 0 "
                            "0 0\"/></components></object>",
               "<item objectid=\"2\" transform=\"1e3000 0 0 0 1 0 0 0 1 0 0 0\"/>"),
         "%s:%s: a transform needs 12 finite numbers", {kEntry, "7"}},
        {"coordinate", Model(Tetra("1").replace(Tetra("1").find("x=\"10\""), 6, "x=\"1,5\""), "<item objectid=\"1\"/>"),
         "%s:%s: %s=\"%s\" is not a valid number", {kEntry, "4", "x", "1,5"}},
        {"missing coordinate", Model(Tetra("1").replace(Tetra("1").find("y=\"10\""), 6, ""), "<item objectid=\"1\"/>"),
         "%s:%s: <%s> has no %s attribute", {kEntry, "4", "vertex", "y"}},
        {"colour", Model("<m:colorgroup id=\"7\"><m:color color=\"#FF000\"/></m:colorgroup>", "<item objectid=\"1\"/>"),
         "%s:%s: '%s' is not a colour (#RRGGBB or #RRGGBBAA)", {kEntry, "4", "#FF000"}},
        {"required extension",
         Model(Tetra("1"), "<item objectid=\"1\"/>",
               " xmlns:s=\"http://schemas.microsoft.com/3dmanufacturing/slice/2015/07\" requiredextensions=\"m p s\""),
         "the model requires the extension %s, which Meshmill does not read",
         {"http://schemas.microsoft.com/3dmanufacturing/slice/2015/07"}},
        {"undeclared extension", Model(Tetra("1"), "<item objectid=\"1\"/>", " requiredextensions=\"q\""),
         "the model requires the extension %s, which Meshmill does not read", {"q"}},
        {"nothing placed", Model(Tetra("1"), ""), "the 3MF model places no triangle", {}},
        {"placed too often", Model(nested, "<item objectid=\"26\"/>"),
         "%s:%s: components nested too deeply or placed too often", {kEntry, "4"}},
        {"nested too deeply", Model(deep, "<item objectid=\"33\"/>"),
         "%s:%s: components nested too deeply or placed too often", {kEntry, "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sink_ = Recorder();
        try {
            Read(Package(c.model));
            ADD_FAILURE() << "no fault";
        } catch (const EConvertError& error) {
            ASSERT_NE(error.EnglishFormat(), nullptr) << error.Message();
            EXPECT_EQ(error.EnglishFormat(), c.format);
            EXPECT_EQ(error.EnglishValues(), c.values);
            // The window's text names the same place.
            if (c.values.size() > 1 && c.values[0] == kEntry) {
                EXPECT_EQ(error.Message().rfind(std::string(kEntry) + ", Zeile " + c.values[1] + ": ", 0), 0u)
                    << error.Message();
            }
        }
        EXPECT_TRUE(sink_.source.empty());
        EXPECT_TRUE(sink_.solids.empty());
    }
    // The good model reads.
    Read(Package(good));
    EXPECT_EQ(sink_.solids.size(), 1u);
}

TEST_F(ThreeMfTest, BrokenPackagesAreRefusedByName) {
    const std::string model = Model(Tetra("1"), "<item objectid=\"1\"/>");
    const std::string file = dir_.File("broken.3mf");
    // A stored model with one byte changed: its checksum fails at its end.
    WriteZip(file, {{"3D/3dmodel.model", model}}, true);
    std::string bytes = test::ReadFile(file);
    bytes[bytes.find("millimeter")] = 'M';
    const std::string damaged = bytes;
    const struct {
        const char* what;
        std::string bytes;
        std::string format;
        std::vector<std::string> values;
    } cases[] = {
        {"no ZIP", "solid a\nendsolid a\n", "not a valid 3MF package (ZIP): %s", {"Not a zip archive"}},
        {"cut short", damaged.substr(0, damaged.size() / 2), "not a valid 3MF package (ZIP): %s", {"Not a zip archive"}},
        {"bad checksum", damaged, "%s: damaged ZIP entry: %s", {kEntry, "CRC error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFile(file, c.bytes);
        sink_ = Recorder();
        try {
            Read(file);
            ADD_FAILURE() << "no fault";
        } catch (const EConvertError& error) {
            ASSERT_NE(error.EnglishFormat(), nullptr) << error.Message();
            EXPECT_EQ(error.EnglishFormat(), c.format);
            EXPECT_EQ(error.EnglishValues(), c.values);
        }
        EXPECT_TRUE(sink_.solids.empty());
    }
    // A package without the model part its relationships name, or without any.
    const struct {
        test::ZipEntries entries;
        const char* part;
    } missing[] = {
        {{{"3D/model.xml", model}}, "3D/3dmodel.model"},
        {{{"_rels/.rels",
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
           "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\" Target=\"/3D/../../etc/passwd\"/>"
           "</Relationships>"},
          {"3D/3dmodel.model", model}},
         "3D/../../etc/passwd"},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(c.part);
        WriteZip(file, c.entries);
        try {
            Read(file);
            ADD_FAILURE() << "no fault";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.EnglishFormat(), std::string("the 3MF package holds no model %s"));
            EXPECT_EQ(error.EnglishValues(), std::vector<std::string>{c.part});
        }
    }
    // A ZIP needs seeking: not from the standard input, whatever it is.
    Write3mf(file, model);
    try {
        Read(file, false, true);
        ADD_FAILURE() << "no fault";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.EnglishFormat(),
                  std::string("a 3MF package cannot be read from a pipe or the standard input, only from a file"));
    }
}

// A ZIP is 3MF by its model part, named near its start or only in its directory at the end (a
// large first entry); the name decides nothing, and a ZIP without the part is refused.
TEST_F(ThreeMfTest, APackageIsToldByItsModelPart) {
    std::string picture(20000, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7919 % 251);
    const std::string model = Model(Tetra("1"), "<item objectid=\"1\"/>");
    const struct {
        const char* file;
        test::ZipEntries entries;
        const char* reader;
        const char* problem;
    } cases[] = {
        {"a.dat", {{"3D/3dmodel.model", model}}, "3mf", ""},
        {"b.zip", {{"Metadata/thumbnail.png", picture}, {"3D/3dmodel.model", model}}, "3mf", ""},
        {"c.3mf", {{"3D/model.xml", model}}, nullptr, "a ZIP archive, not a mesh file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = dir_.File(c.file);
        WriteZip(file, c.entries, true);
        const cli::ReaderChoice choice = cli::ChooseReader(file);
        if (c.reader) {
            ASSERT_NE(choice.reader, nullptr) << choice.problem;
            EXPECT_EQ(choice.reader->name, c.reader);
            EXPECT_EQ(cli::MeshInputKind(file), "3MF");
        } else {
            EXPECT_EQ(choice.reader, nullptr);
            EXPECT_EQ(choice.problem, c.problem);
        }
    }
}

// A program the batch tool starts meanwhile (POV-Ray for a preview) inherits no descriptor of a
// package being read.
TEST_F(ThreeMfTest, ThePackageIsReadThroughADescriptorClosedOnExec) {
    const auto inherited = [] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            const int fd = std::stoi(entry.path().filename().string());
            const int flags = ::fcntl(fd, F_GETFD);
            if (fd > 2 && flags >= 0 && !(flags & FD_CLOEXEC)) ++count;
        }
        return count;
    };
    const std::string file = Package(Model(Tetra("1"), "<item objectid=\"1\"/>"));
    LineFile input;
    input.OpenRead(file);
    const int before = inherited();
    const ZipPackage package(input);
    EXPECT_TRUE(package.Has("3d/3DMODEL.model"));
    EXPECT_EQ(inherited(), before);
}

}  // namespace
}  // namespace meshmill
