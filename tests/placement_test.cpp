// A mesh declared once and placed under a matrix, through the axes' turn, the extent and both
// writers: what POV-Ray draws from the declared mesh and the written matrix must be the corners
// the same transform applied to the facets gives, within the four decimals, and the extent must
// see the placed corners.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/filter/axes.h"
#include "core/filter/extent.h"
#include "core/filter/range_check.h"
#include "core/lines.h"
#include "core/numbers.h"
#include "core/numbers/text_cache.h"
#include "core/write/mesh2_writer.h"
#include "core/write/union_writer.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::ReadFile;
using test::TempDir;

// Three edges of length 10 lie along the axes from the origin. Corner 0 therefore shows a matrix's
// translation alone, and each of the other three shows one of its rows, times ten, plus that
// translation.
const T3Pnt kTetra[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
// Each row lists a face's corners so that the right-hand normal points outwards. Face 0 2 1, for
// example, has the edges (0,10,0) and (10,0,0), whose cross product is (0,0,-100), away from
// corner 3.
const int kCorners[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

// What one run leaves behind. The text is read back from the closed file, while box and counts
// come from the extent sink and so hold values the writer has not yet rounded.
struct Written {
    std::string text;
    Extent box;
    MeshCounts counts;
};

// The tetrahedron through the turn and the extent into a writer: declared and placed under
// matrix, or (placed false) as one object with the matrix applied to its corners.
template <class Writer>
Written Write(const TempDir& dir, const Matrix34& matrix, AxisTurn turn, bool placed) {
    // Each run writes to this one name. That works because the text is copied into Written before
    // the function returns, so the next run may overwrite the file.
    const std::string name = dir.File("out.pov");
    Written written;
    {
        // The stages are built from the file outwards, each on the one before it, and a facet
        // travels the other way: turn, extent, writer, file. The extent stands behind the turn, so
        // its box is in turned coordinates. The inner block ends the whole chain before the file
        // is read.
        LineFile output;
        output.OpenWrite(name);
        TSolid settings;
        TextCache texts;
        Writer writer(output, settings, texts);
        ExtentSink extent(writer);
        AxesSink axes(extent, turn);
        axes.BeginFile("test");
        SolidInfo solid;
        solid.Name = "Tetra";
        // A number other than 0 declares the solid as a mesh, and Place below refers to it by that
        // same 1. The colour is left out of a declared mesh and given with its placement instead.
        solid.Mesh = placed ? 1 : 0;
        if (!placed) solid.Color = "1,0,0";
        axes.BeginSolid(solid);
        TFace face;
        for (const auto& corners : kCorners) {
            // The applied run moves the corner here, ahead of the turn. The placed run sends the
            // bare corner through the turn and passes the matrix separately, so the two agree only
            // if the matrix is carried over into the turned axes too.
            for (int i = 0; i < 3; ++i) face.Vertices[i] = placed ? kTetra[corners[i]] : matrix.Apply(kTetra[corners[i]]);
            axes.Facet(face);
        }
        axes.EndSolid(solid);
        // The placement comes after EndSolid, when the mesh it names is complete. Its own Mesh is
        // 0, as it is an object and not another declaration.
        if (placed) axes.Place(SolidInfo{"Placed", "1,0,0", 0}, 1, matrix);
        axes.EndFile();
        output.Close();
        written.box = extent.Box();
        written.counts = extent.Counts();
    }
    written.text = ReadFile(name);
    return written;
}

// Splits at the commas and parses each piece with its blanks still around it. An empty list gives
// no numbers.
std::vector<double> Numbers(std::string_view list) {
    std::vector<double> numbers;
    PointScope point;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        numbers.push_back(static_cast<double>(ParseNumber(list.substr(0, comma))));
        // Without a further comma, find gives npos: the substr above has then taken the whole
        // rest, and removing list.size() characters ends the loop. Otherwise the comma goes too,
        // so "1,2" leaves "2".
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return numbers;
}

// Every triangle's corners in the order written; a placement's from its mesh's under its matrix.
std::vector<std::vector<double>> DrawnCorners(const std::string& text) {
    // Triangles inside the declaration are held back in mesh and enter drawn only when a matrix
    // line places them. This relies on the declaration standing before its placement in the text.
    // In an applied run inMesh stays false, and the triangles go straight to drawn.
    std::vector<std::vector<double>> mesh, drawn;
    bool inMesh = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#declare Tetra_Mesh")) inMesh = true;
        if (line.starts_with("}  // end of mesh")) inMesh = false;
        if (line.find("triangle {") != std::string::npos) {
            std::vector<double> corners;
            // Each '<' opens a vector that runs to the next '>', and ++at steps past the one just
            // found. A triangle's three vectors give nine numbers, x, y and z of each corner in
            // turn.
            for (std::size_t at = 0; (at = line.find('<', at)) != std::string::npos; ++at)
                for (double v : Numbers(std::string_view(line).substr(at + 1, line.find('>', at) - at - 1)))
                    corners.push_back(v);
            (inMesh ? mesh : drawn).push_back(corners);
        }
        if (line.starts_with("  matrix < ")) {
            // The prefix "  matrix < " is 11 characters long, so the list starts there and ends
            // before the last '>'.
            const std::vector<double> m = Numbers(std::string_view(line).substr(11, line.rfind('>') - 11));
            EXPECT_EQ(m.size(), 12u);
            for (const auto& corners : mesh) {
                std::vector<double> placed;
                // A corner is a row vector times the matrix, the way POV-Ray applies its twelve
                // numbers: m[0..2] is where x goes and m[9..11] is the move. Under the translation
                // case (10,0,0) becomes (15.25,-3,1000).
                for (std::size_t c = 0; c < 9; c += 3)
                    for (int k = 0; k < 3; ++k)
                        placed.push_back(corners[c] * m[k] + corners[c + 1] * m[3 + k] + corners[c + 2] * m[6 + k] + m[9 + k]);
                drawn.push_back(placed);
            }
        }
    }
    return drawn;
}

// A turn by degrees about the axis (ax, ay, az), followed by a fixed move of (12.5,-3,0.25). The
// axis may have any length except zero, since it is divided by that length.
Matrix34 Rotation(Extended ax, Extended ay, Extended az, Extended degrees) {
    const Extended length = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= length, ay /= length, az /= length;
    const Extended a = degrees * std::numbers::pi_v<Extended> / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    // Rows: where each axis goes, for row vectors.
    Matrix34 m;
    // Rodrigues' formula, transposed for row vectors. For the z axis and 90 degrees c is 0 and s
    // and t are 1, so the first row is (0,1,0): x goes to y.
    m.m = {t * ax * ax + c,      t * ax * ay + s * az, t * ax * az - s * ay, t * ax * ay - s * az, t * ay * ay + c,
           t * ay * az + s * ax, t * ax * az + s * ay, t * ay * az - s * ax, t * az * az + c,      12.5L, -3, 0.25L};
    return m;
}

// Each matrix is run under each axis turn twice, once placed and once applied to the corners. The
// placed text is then evaluated as POV-Ray would do it and held against the plainly written
// triangles.
TEST(PlacementTest, APlacedMeshDrawsTheCornersTheAppliedTransformGives) {
    TempDir dir;
    Matrix34 translation, mirror, turnedMirror, scaled = Rotation(1, 1, 0, -75);
    translation.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5.25L, -3, 1e3L};
    mirror.m = {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // x goes to 2y and y to 1.5x, so the axes are exchanged and scaled unevenly. The determinant
    // is -3, a mirror as well.
    turnedMirror.m = {0, 2, 0, 1.5L, 0, 0, 0, 0, 1, 4, 5, 6};
    // All twelve numbers are scaled, the move included: 12.5 becomes 46.875.
    for (Extended& v : scaled.m) v *= 3.75L;
    // Twelve numbers of some twenty characters each: a matrix line longer than a ShortLine.
    Matrix34 large = Rotation(1, 2, 3, 40);
    for (Extended& v : large.m) v *= 1234567.123456789L;
    const struct {
        const char* what;
        Matrix34 matrix;
    } cases[] = {
        {"identity", Matrix34()},
        {"translation", translation},
        {"rotation", Rotation(1, 2, 3, 40)},
        {"rotation, scale and move", scaled},
        {"mirror", mirror},
        {"exchange and mirror", turnedMirror},
        {"long numbers", large},
    };
    for (const auto& c : cases) {
        for (AxisTurn turn : {AxisTurn::None, AxisTurn::ExchangeYZ, AxisTurn::NegateZ}) {
            SCOPED_TRACE(std::string(c.what) + ", turn " + std::to_string(static_cast<int>(turn)));
            const Written placed = Write<UnionWriter>(dir, c.matrix, turn, true);
            const Written applied = Write<UnionWriter>(dir, c.matrix, turn, false);
            // Declared once, placed once.
            EXPECT_NE(placed.text.find("\r\n#declare Tetra_Mesh = \r\n  mesh { \r\n"), std::string::npos);
            EXPECT_NE(placed.text.find("\r\n// OBJECT Placed\r\nobject { Tetra_Mesh\r\n  matrix < "), std::string::npos);
            // The matrix has to come before scale and translate, because POV-Ray applies
            // transforms in the order written and the scene's own scale and move belong outside
            // the placement.
            EXPECT_NE(placed.text.find(" >\r\n  pigment {color rgb < 1,0,0 >}\r\n  scale The_Scale\r\n  translate The_Vector\r\n}"),
                      std::string::npos);
            const auto drawn = DrawnCorners(placed.text), expected = DrawnCorners(applied.text);
            ASSERT_EQ(drawn.size(), 4u);
            ASSERT_EQ(expected.size(), 4u);
            // The applied corners were rounded to four decimals, which is off by at most 0.00005.
            // The placed mesh's corners are 0 and 10 in size and lose nothing to that rounding, so
            // 1e-9 is left for the arithmetic in double.
            for (std::size_t f = 0; f < 4; ++f)
                for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(drawn[f][k], expected[f][k], 0.5e-4 + 1e-9) << f << " " << k;
            // The extent sees the placed corners, and counts the object and its triangles.
            ASSERT_FALSE(placed.box.Empty);
            // Both boxes are taken ahead of the writer's rounding, which is why the tolerance is
            // far tighter than for the text.
            for (auto [got, want] : {std::pair{placed.box.Min, applied.box.Min}, std::pair{placed.box.Max, applied.box.Max}}) {
                EXPECT_NEAR(static_cast<double>(got.X), static_cast<double>(want.X), 1e-12);
                EXPECT_NEAR(static_cast<double>(got.Y), static_cast<double>(want.Y), 1e-12);
                EXPECT_NEAR(static_cast<double>(got.Z), static_cast<double>(want.Z), 1e-12);
            }
            // Only the placement counts. Adding the declaration to it would give 2 solids and 8
            // triangles.
            EXPECT_EQ(placed.counts.solids, 1u);
            EXPECT_EQ(placed.counts.triangles, 4u);
            // The mesh2 form writes the same matrix after its declared mesh2.
            const Written mesh2 = Write<Mesh2Writer>(dir, c.matrix, turn, true);
            EXPECT_NE(mesh2.text.find("\r\n#declare Tetra_Mesh = \r\n  mesh2 {\r\n"), std::string::npos);
            const auto matrixLine = [](const std::string& text) {
                const std::size_t at = text.find("  matrix < ");
                return at == std::string::npos ? std::string() : text.substr(at, text.find('\r', at) - at);
            };
            EXPECT_EQ(matrixLine(mesh2.text), matrixLine(placed.text));
            // matrixLine gives an empty string where it finds no matrix, and two empty strings
            // would pass the comparison above.
            EXPECT_FALSE(matrixLine(placed.text).empty());
            // Picks out the case of long numbers by its first element, copied unchanged from
            // large. Its line has to exceed 255 characters, or the case would not reach past a
            // short line.
            if (c.matrix.m[0] == large.m[0]) {
                EXPECT_GT(matrixLine(placed.text).size(), 255u);
            }
        }
    }
}

// The mesh's identifier keeps clear of every other name, and its comment of every control byte.
TEST(PlacementTest, TheMeshsNameIsAnIdentifierOfItsOwn) {
    TempDir dir;
    for (bool mesh2 : {false, true}) {
        SCOPED_TRACE(mesh2 ? "mesh2" : "union");
        {
            LineFile output;
            output.OpenWrite(dir.File("out.pov"));
            TSolid settings;
            TextCache texts;
            // Given true and a name, the writers declare the objects and at the end gather them
            // under that name, as the last expectation of this test shows.
            UnionWriter unionWriter(output, settings, texts, true, "Scene");
            Mesh2Writer mesh2Writer(output, settings, texts, true, "Scene");
            // The cast gives both branches the type MeshSink&, without which the conditional has
            // no common type. Both writers stand on the same file, but only the chosen one is sent
            // anything.
            MeshSink& writer = mesh2 ? static_cast<MeshSink&>(mesh2Writer) : unionWriter;
            writer.BeginFile("test");
            // The line feed would end the // comment early and leave the rest of the line as scene
            // text, so it has to be written as '?'. The identifier drops it and gets _Mesh added:
            // Tetra_Mesh.
            SolidInfo mesh{"Tetra\n", "", 1};
            writer.BeginSolid(mesh);
            TFace face;
            for (int i = 0; i < 3; ++i) face.Vertices[i] = kTetra[i];
            writer.Facet(face);
            writer.EndSolid(mesh);
            // A blank becomes an underscore in an identifier, so this name would be Tetra_Mesh as
            // well. It has to give way to the mesh's and becomes Tetra_Mesh_2.
            writer.Place(SolidInfo{"Tetra Mesh", "", 0}, 1, Matrix34());
            writer.EndFile();
            output.Close();
        }
        const std::string text = ReadFile(dir.File("out.pov"));
        EXPECT_NE(text.find("\r\n// MESH Tetra?\r\n#declare Tetra_Mesh = \r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\r\n#declare Tetra_Mesh_2 = object { Tetra_Mesh\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\r\n#declare Scene = object { Tetra_Mesh_2 }\r\n"), std::string::npos) << text;
    }
}

// A corner that is not a number leaves the placed extent to the others.
TEST(PlacementTest, APointThatIsNotANumberLeavesTheExtentToTheOthers) {
    TempDir dir;
    LineFile output;
    output.OpenWrite(dir.File("out.pov"));
    TSolid settings;
    TextCache texts;
    UnionWriter writer(output, settings, texts);
    ExtentSink extent(writer);
    extent.BeginFile("test");
    SolidInfo mesh{"Tetra", "", 1};
    extent.BeginSolid(mesh);
    TFace face;
    face.Vertices[0] = {std::numeric_limits<Extended>::quiet_NaN(), 0, 0};
    face.Vertices[1] = {1, 2, 3};
    face.Vertices[2] = {-1, 5, 0};
    extent.Facet(face);
    extent.EndSolid(mesh);
    // A default matrix is the identity, and m[9] is its move in x. The two numeric corners land on
    // (11,2,3) and (9,5,0).
    Matrix34 move;
    move.m[9] = 10;
    extent.Place(SolidInfo{"Placed", "", 0}, 1, move);
    extent.EndFile();
    output.Close();
    const Extent& box = extent.Box();
    ASSERT_FALSE(box.Empty);
    EXPECT_EQ(box.Min.X, 9);
    EXPECT_EQ(box.Max.X, 11);
    // The corner with the NaN has y = 0. A minimum of 2 shows that the whole corner is left out
    // and not just its x.
    EXPECT_EQ(box.Min.Y, 2);
    EXPECT_EQ(box.Max.Z, 3);
}

// Keeps each warning as a string of its own, as the view passed to Warn need not outlive the call.
class Told final : public WarningSink {
public:
    void Warn(std::string_view text) override { warnings.emplace_back(text); }
    std::vector<std::string> warnings;
};

// A matrix's number is written as well: one POV-Ray reads as infinite is warned of, by the
// placement's name, and only for that placement.
TEST(PlacementTest, AMatrixBeyondPovRaysRangeIsWarnedOf) {
    TempDir dir;
    LineFile output;
    output.OpenWrite(dir.File("out.pov"));
    TSolid settings;
    TextCache texts;
    UnionWriter writer(output, settings, texts);
    Told told;
    RangeSink range(writer, told, false);
    range.BeginFile("test");
    SolidInfo mesh{"Tetra", "", 1};
    range.BeginSolid(mesh);
    TFace face;
    for (int i = 0; i < 3; ++i) face.Vertices[i] = kTetra[i];
    range.Facet(face);
    range.EndSolid(mesh);
    Matrix34 far;
    range.Place(SolidInfo{"Near", "", 0}, 1, far);
    // 1E400 fits an extended value but not a double, where it becomes infinite. It is parsed from
    // text because a double literal could not hold it. m[10] is the move in y.
    far.m[10] = ParseNumber("1E400");
    range.Place(SolidInfo{"Far", "", 0}, 1, far);
    // A fresh identity after the far one shows that the warning does not carry over to later
    // placements.
    range.Place(SolidInfo{"Near again", "", 0}, 1, Matrix34());
    range.EndFile();
    output.Close();
    ASSERT_EQ(told.warnings.size(), 1u);
    // The literal is split after \xDF because a hex escape takes in each hex digit that follows,
    // and the 'e' of "erhalb" is one.
    EXPECT_EQ(told.warnings[0], "Solid 'Far': eine Koordinate liegt au\xDF" "erhalb des Zahlenbereichs von POV-Ray");
}

}  // namespace
}  // namespace meshmill
