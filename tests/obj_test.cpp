// OBJ and MTL input: every statement form, the faces each gives exactly, objects and groups,
// materials, smoothing groups, and each fault with its line.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/lines.h"
#include "core/read/obj_reader.h"
#include "core/run.h"
#include "core/testing.h"
#include "core/warnings.h"
#include "support/null_status.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using namespace std::string_literals;

using test::NullStatus;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Keeps each warning twice: the finished text given to Warn, and an English line built in Tell. A
// warning that arrives through Warn alone lands only in german, so a test comparing english does
// not see it.
class Warnings final : public WarningSink {
public:
    void Warn(std::string_view text) override { german.emplace_back(text); }
    void Tell(std::string_view text, const char* format, const std::vector<std::string>& values) override {
        Warn(text);
        std::string line = format;
        // Each value takes the leftmost %s still there, so values fill the format from left to
        // right. With more values than places, find gives npos and replace throws
        // std::out_of_range, which fails the test instead of passing a half-filled line.
        for (const std::string& value : values) line.replace(line.find("%s"), 2, value);
        english.push_back(line);
    }
    std::vector<std::string> german, english;
};

using P3 = std::array<Extended, 3>;

// One facet together with the index in Recorder::solids of the solid that was open when it came,
// so tests can check both the triangle and where it belongs.
struct Passed {
    std::size_t solid;
    TFace face;
};

// Everything a reader passes, in order.
class Recorder final : public MeshSink {
public:
    void BeginFile(std::string_view source) override { this->source = source; }
    // Solids must not nest: a second begin without an end between fails here. Name and colour go
    // to parallel lists, so solids[i] and colors[i] describe the same solid.
    void BeginSolid(const SolidInfo& solid) override {
        EXPECT_FALSE(open);
        open = true;
        solids.push_back(solid.Name.Str());
        colors.push_back(solid.Color.Str());
    }
    // Ids must arrive as 1, 2, 3 and so on without gaps. The material of id n is therefore
    // textures[n - 1], and 0 stays free for faces without a material.
    void DefineTexture(std::uint16_t id, const Material& material) override {
        EXPECT_EQ(id, textures.size() + 1);
        textures.push_back(material);
    }
    // A facet is valid only inside an open solid, and it may name only a material defined before
    // it. The solid's index is the last one begun: with two solids begun so far, the facet is
    // stored with index 1.
    void Facet(const TFace& face) override {
        EXPECT_TRUE(open);
        EXPECT_LE(face.Texture, textures.size());
        facets.push_back({solids.size() - 1, face});
    }
    void EndSolid(const SolidInfo&) override {
        EXPECT_TRUE(open);
        open = false;
    }
    // Shows that the reader reached its regular end; a read cut short by an exception leaves ended
    // false.
    void EndFile() override { ended = true; }

    std::string source;
    std::vector<std::string> solids, colors;
    std::vector<Material> textures;
    std::vector<Passed> facets;
    bool open = false, ended = false;
};

P3 Point(const T3Pnt& p) { return {p.X, p.Y, p.Z}; }
// Reduces the recorded facets to their corner points, in the order they were passed, so a whole
// mesh can be compared with one vector. Solids, textures, UV, normals and colours are left out and
// need checks of their own.
std::vector<std::array<P3, 3>> Corners(const Recorder& r) {
    std::vector<std::array<P3, 3>> corners;
    for (const Passed& f : r.facets)
        corners.push_back({Point(f.face.Vertices[0]), Point(f.face.Vertices[1]), Point(f.face.Vertices[2])});
    return corners;
}

class ObjTest : public ::testing::Test {
protected:
    // Reads text as leaf (other files of the folder given by name first) into record.
    void Read(const std::string& text, ConvertOptions options = {}, const std::string& leaf = "model.obj",
              const std::map<std::string, std::string>& files = {}) {
        // The companion files are written before the model is read, since the reader opens them
        // while it works through the text. Names may contain folders, so the parent folders are
        // made first.
        for (const auto& [name, bytes] : files) {
            std::filesystem::create_directories(std::filesystem::path(dir_.File(name)).parent_path());
            WriteFile(dir_.File(name), bytes);
        }
        std::filesystem::create_directories(std::filesystem::path(dir_.File(leaf)).parent_path());
        WriteFile(dir_.File(leaf), text);
        // Replaces whatever format and warning sink the caller set; the other options pass
        // through. The parameter is a copy, so a caller may use the same options for several
        // reads.
        options.format = ReaderNamed("obj");
        options.warnings = &warnings;
        ShownState shown;
        RunState state(shown, status_);
        LineFile input;
        input.OpenRead(dir_.File(leaf));
        SolidInfo solid;
        // Empties the recorder, so that after a read it holds that read alone, even when a test
        // loops over many texts. The warnings are not emptied here and add up until a test resets
        // them.
        record = {};
        // The file's own path goes along with the open input: material files are looked up from
        // the folder of the model, and the name of a solid without o or g comes from it.
        options.format->read(ReadRun{input, record, solid, state, dir_.File(leaf), options});
    }
    // Reads text with a material of an image in use first: the reader passes UV for its faces
    // only, as no form writes them for others.
    void ReadImaged(const std::string& text, ConvertOptions options = {}) {
        // Two lines are put before the text, so line numbers in it shift by two. The image file
        // holds plain words, which suffices because reading the mesh does not decode it.
        Read("mtllib m.mtl\nusemtl picture\n" + text, options, "model.obj",
             {{"m.mtl", "newmtl picture\nmap_Kd picture.png\n"}, {"picture.png", "not read here"}});
    }
    // The English form and line of the fault reading text raises.
    std::string Fault(const std::string& text, std::uint64_t& line) {
        try {
            Read(text);
        } catch (const Exception& e) {
            // The line is written only when a fault is raised; otherwise the caller's value stays,
            // which is why callers start it at 0.
            line = e.Line();
            // A bad number carries its token and not an English format, so its message is put
            // together here in the wording the tables expect.
            if (e.Kind() == Fault::BadNumber) return "'" + e.Token() + "' is not a valid number";
            // An exception without an English format is marked with (none), so it cannot be
            // mistaken for an expected English message and the comparison shows what arrived.
            std::string english = e.EnglishFormat() ? e.EnglishFormat() : "(none) " + e.Message();
            for (const std::string& value : e.EnglishValues()) english.replace(english.find("%s"), 2, value);
            return english;
        }
        return "no fault";
    }

    TempDir dir_;
    NullStatus status_;
    Warnings warnings;
    Recorder record;
};

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
// The corners that f 1 2 3 must give on kTriangle.
const std::array<P3, 3> kUnit = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};

TEST_F(ObjTest, EveryLineFormGivesItsTriangles) {
    // The upper left half of the unit square. It is the second triangle of the quad's fan, corners
    // 1, 3, 4, and also what f 1 4 3 gives once the vertex 1 1 0 has been added as the fourth.
    const std::array<P3, 3> square2 = {{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    // Each text must give exactly the listed triangles, no more and no fewer. Negative indices
    // count back from the vertices read up to that face: with three vertices -3 is the first, and
    // after one more vertex the first is -4, so both faces of that case are the same triangle.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::array<P3, 3>> triangles;
    } cases[] = {
        {"plain", kTriangle + "f 1 2 3\n", {kUnit}},
        {"weight ignored", "v 0 0 0 1\nv 1 0 0 0.5\nv 0 1 0 2\nf 1 2 3\n", {kUnit}},
        {"negative indices", kTriangle + "f -3 -2 -1\n", {kUnit}},
        {"negative from the vertices so far", kTriangle + "f -3 -2 -1\nv 5 5 5\nf -4 -3 -2\n", {kUnit, kUnit}},
        {"faces between vertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 1 1 0\nf 1 4 3\n", {kUnit, square2}},
        {"quad: the fan from its first corner", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n",
         {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, square2}},
        {"comments", "# a model\n" + kTriangle + "f 1 2 3 # the face\n#f 3 2 1\n", {kUnit}},
        {"byte order mark", "\xEF\xBB\xBF" + kTriangle + "f 1 2 3\n", {kUnit}},
        {"CR LF", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n", {kUnit}},
        {"CR", "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3", {kUnit}},
        {"a number last, without a line end", kTriangle + "f 1 2 3\nv 0 0 0.1234567", {kUnit}},
        {"blanks and tabs", "  v\t0 0  0\nv 1\t0 0 \nv 0 1 0\t\n\tf 1\t 2 3\n", {kUnit}},
        {"continued lines", "v 0 0 \\\n0\nv 1 0 0\nv 0 1 0\nf 1 \\\n 2 \\\n 3\n", {kUnit}},
        {"every index form", kTriangle + "vt 0 0\nvn 0 0 1\nf 1/1 2/1 3/1\nf 1//1 2//1 3//1\nf 1/1/1 2/1/1 3/1/1\n",
         {kUnit, kUnit, kUnit}},
        {"lines, points and other statements", kTriangle + "l 1 2\np 3\nvp 0.5\ncstype bezier\nf 1 2 3\n", {kUnit}},
        {"upper-case numbers and signs", "v +0 -0e0 0\nv 1E0 0 .0\nv 0 1. 0\nf 1 2 3\n", {kUnit}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same fixture serves all cases, which works because Read overwrites the model file
        // and starts a new record.
        Read(c.text);
        EXPECT_EQ(record.source, "OBJ");
        EXPECT_TRUE(record.ended);
        EXPECT_EQ(Corners(record), c.triangles);
    }
}

// The same mesh in any format gives these triangles: the corners are the numbers of the text,
// exactly, in the order of their face. The quad is not planar, so it is cut in its best-fitting
// plane rather than as its fan.
TEST_F(ObjTest, TriangleCornersAreTheExactValuesOfTheText) {
    // The corners are called a, b, c, d below. A fan from the first corner would cut the quad
    // along a-c into a b c and a c d; the cut expected here runs along b-d.
    Read("v 0.1 -2.5 1e-3\nv 3.14159265358979323846 0 7\nv 1 2 3\nv -0.3 0.7 123456789.123456789\n"
         "f 1 2 3 4\nf 4 3 2\n");
    // The expected numbers go through the project's own parser instead of C++ literals, so the
    // exact comparison does not depend on how the compiler rounds a value such as 0.1.
    auto n = [](const char* text) {
        PointScope scope;
        return ParseNumber(text);
    };
    const P3 a{n("0.1"), n("-2.5"), n("1e-3")}, b{n("3.14159265358979323846"), 0, 7}, c{1, 2, 3},
        d{n("-0.3"), n("0.7"), n("123456789.123456789")};
    const std::vector<std::array<P3, 3>> expected = {{d, a, b}, {d, b, c}, {d, c, b}};
    EXPECT_EQ(Corners(record), expected);
    // With nothing but positions in the text, no optional part may be flagged as present and the
    // texture must be 0, which stands for none.
    for (const Passed& f : record.facets) {
        EXPECT_FALSE(f.face.HasUv || f.face.HasNormals || f.face.HasColors);
        EXPECT_EQ(f.face.Texture, 0);
    }
}

// The file's normals are passed for smooth output only, UV for a face with an image only: no
// form writes them otherwise.
TEST_F(ObjTest, TextureCoordinatesNormalsAndColoursPerCorner) {
    // Vertices 1 to 3 have colours and vertex 4 has none. The vt lines have one, two and three
    // numbers: a missing second number is read as 0 and the third is dropped. The four faces give
    // all indices, normals only, UV only and neither.
    const std::string text = "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 0.5\nv 1 1 0\n"
                             "vt 0.25\nvt 0.5 0.75\nvt 1 1 9\nvn 0 0 1\nvn 0 1 0\n"
                             "f 1/1/1 2/2/2 3/3/1\nf 1//2 2//2 3//2\nf 2/2 4/3 3/1\nf 1 2 3\n";
    // First without smooth output and without an image: the same face lines must parse, but their
    // normals and UV are held back. Colours depend on neither and still pass.
    Read(text);
    ASSERT_EQ(record.facets.size(), 4u);
    for (const Passed& f : record.facets) EXPECT_FALSE(f.face.HasNormals || f.face.HasUv);
    EXPECT_TRUE(record.facets[0].face.HasColors);
    ConvertOptions smooth;
    smooth.output.smooth = true;
    ReadImaged(text, smooth);
    ASSERT_EQ(record.facets.size(), 4u);
    const TFace& full = record.facets[0].face;
    EXPECT_TRUE(full.HasUv && full.HasNormals && full.HasColors);
    EXPECT_EQ(full.Uv[0].U, 0.25L);
    EXPECT_EQ(full.Uv[0].V, 0);
    EXPECT_EQ(full.Uv[1].V, 0.75L);
    EXPECT_EQ(full.Uv[2].U, 1);
    // Corner 2 is 2/2/2 and takes the second normal, while corner 3 is 3/3/1 and goes back to the
    // first. The normal index is thus followed separately from the vertex index.
    EXPECT_EQ(Point(full.Normals[1]), (P3{0, 1, 0}));
    EXPECT_EQ(Point(full.Normals[2]), (P3{0, 0, 1}));
    EXPECT_EQ(full.Colors[0].R, 1);
    EXPECT_EQ(full.Colors[1].G, 1);
    EXPECT_EQ(full.Colors[2].B, 0.5L);
    const TFace& normals = record.facets[1].face;
    EXPECT_TRUE(normals.HasNormals && !normals.HasUv);
    EXPECT_EQ(Point(normals.Normals[0]), (P3{0, 1, 0}));
    // Vertex 4 has no colour: the face has none; nor normals of its own (its corners' are made).
    const TFace& uv = record.facets[2].face;
    EXPECT_TRUE(uv.HasUv && !uv.HasNormals && !uv.HasColors);
    // The last face has bare vertex indices. The image is still in use, but without vt indices
    // there is no UV to pass.
    EXPECT_FALSE(record.facets[3].face.HasUv || record.facets[3].face.HasNormals);
    EXPECT_TRUE(record.facets[3].face.HasColors);
}

// Traces when a solid begins and how names are made unique. A solid begins with the first face
// under a new name, not with the o or g line itself, and a name that returns after another solid
// gets a number: _2, then _3.
TEST_F(ObjTest, ObjectsAndGroupsAreSolidsInFileOrder) {
    ConvertOptions options;
    options.stl.color = "0.5,0.5,0.5";
    Read(kTriangle + "f 1 2 3\n"
         "o Body\nf 1 2 3\nf 1 2 3\n"
         "g Body\nf 1 2 3\n"  // the same name goes on
         "g Empty\n"          // no face: no solid
         "g Wheel left \nf 1 2 3\n"
         "g Body\nf 1 2 3\n"
         "o Wheel left # a comment\nf 1 2 3\n"
         "g\nf 1 2 3\n"
         "o Body\nf 1 2 3\n",
         options, "parts/Car.obj");
    // Car is the file's name without folder and extension; it serves for the faces before any name
    // and again, as Car_2, after a g without a name. Blanks at the end of a name and a comment
    // behind it are dropped.
    EXPECT_EQ(record.solids, (std::vector<std::string>{"Car", "Body", "Wheel left", "Body_2", "Wheel left_2", "Car_2", "Body_3"}));
    EXPECT_EQ(record.colors, std::vector<std::string>(7, "0.5,0.5,0.5"));
    std::vector<std::size_t> solidOf;
    for (const Passed& f : record.facets) solidOf.push_back(f.solid);
    // Nine faces in seven solids: the two faces under o Body and the one under the repeated g Body
    // all belong to solid 1.
    EXPECT_EQ(solidOf, (std::vector<std::size_t>{0, 1, 1, 1, 2, 3, 4, 5, 6}));
}

TEST_F(ObjTest, FaultsNameTheirLine) {
    const struct {
        std::string text;
        std::uint64_t line;
        std::string fault;
    } cases[] = {
        {kTriangle + "f 0 1 2\n", 4, "index 0 (OBJ counts from 1)"},
        {kTriangle + "f 1 2 4\n", 4, "index 4 is out of range: 3 vertices (v) read so far"},
        {kTriangle + "f 1 2 -4\n", 4, "index -4 is out of range: 3 vertices (v) read so far"},
        {kTriangle + "f 1 2 99999999999999999999999\n", 4,
         "index 99999999999999999999999 is out of range: 3 vertices (v) read so far"},
        {kTriangle + "f 1 2 3\nf 3 2 1\nf 4 1 2\nv 1 1 1\n", 6, "index 4 is out of range: 3 vertices (v) read so far"},
        {kTriangle + "vt 0 0\nf 1/1 2/2 3/1\n", 5, "index 2 is out of range: 1 texture coordinates (vt) read so far"},
        {kTriangle + "f 1//1 2//1 3//1\n", 4, "index 1 is out of range: 0 normals (vn) read so far"},
        {kTriangle + "f 1 2\n", 4, "a face needs at least three corners"},
        {kTriangle + "f\n", 4, "a face needs at least three corners"},
        {kTriangle + "f 1 2 x\n", 4, "'x' is not a face corner (v, v/vt, v//vn or v/vt/vn)"},
        {kTriangle + "f 1 2 3/\n", 4, "'3/' is not a face corner (v, v/vt, v//vn or v/vt/vn)"},
        {kTriangle + "f 1 2 3//\n", 4, "'3//' is not a face corner (v, v/vt, v//vn or v/vt/vn)"},
        {kTriangle + "vt 0 0\nvn 0 0 1\nf 1 2 3/1/1/1\n", 6, "'3/1/1/1' is not a face corner (v, v/vt, v//vn or v/vt/vn)"},
        {kTriangle + "f 1 2 +3\n", 4, "'+3' is not a face corner (v, v/vt, v//vn or v/vt/vn)"},
        {"v 0 0 inf\n", 1, "'inf' is not a finite number"},
        {"v 0 -NaN 0\n", 1, "'-NaN' is not a finite number"},
        {"# big\nv 0 0 1e5000\n", 2, "'1e5000' is not a finite number"},
        {"v 0 0 1.5x\n", 1, "'1.5x' is not a valid number"},
        {"v 0 0 1,5\n", 1, "'1,5' is not a valid number"},
        {"v 0 0 1e-5000\n", 1, "'1e-5000' is not a valid number"},
        // A NUL anywhere in a token, in its first eight bytes or after them, is no number.
        {"v 0 0 "s + '\0' + "1\n", 1, "'"s + '\0' + "1' is not a valid number"},
        {"v 0 0 1234567"s + '\0' + "\n", 1, "'1234567"s + '\0' + "' is not a valid number"},
        {"v 0 0 0.1234567"s + '\0' + "8\n", 1, "'0.1234567"s + '\0' + "8' is not a valid number"},
        {"v 0 0 0.12345678901234"s + '\0' + "\n", 1, "'0.12345678901234"s + '\0' + "' is not a valid number"},
        {"v 0 0\n", 1, "a vertex (v) needs 3, 4 or 6 numbers"},
        {"v 0 0 0 1 1\n", 1, "a vertex (v) needs 3, 4 or 6 numbers"},
        {"v 0 0 0 1 1 1 1\n", 1, "a vertex (v) needs 3, 4 or 6 numbers"},
        {"vt\n", 1, "texture coordinates (vt) need 1 to 3 numbers"},
        {"vt 0 0 0 0\n", 1, "texture coordinates (vt) need 1 to 3 numbers"},
        {"vn 0 1\n", 1, "a normal (vn) needs three numbers"},
        // A continued statement is at the line it starts on.
        {"v 0 0 0\nv 1 \\\n 0 \\\n x\n", 2, "'x' is not a valid number"},
        {"v 0 0 0\r\n\r\nv 1 0 0 \\\r\n\r\nv 0 1\r\n", 5, "a vertex (v) needs 3, 4 or 6 numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint64_t line = 0;
        // Fault has to run in a statement of its own before the line is compared, as it is the
        // call that fills in line.
        EXPECT_EQ(Fault(c.text, line), c.fault);
        EXPECT_EQ(line, c.line);
    }
}

// Indices of every length, eight digits and more, beside every byte that ends them: the vertex
// each names (vertex k lies at x = k), or the fault.
TEST_F(ObjTest, IndicesOfEveryLengthNameTheirVertex) {
    std::string vertices;
    // The x coordinate alone tells which vertex a corner took. The z coordinate alternates between
    // 1 and 0, so that three neighbouring vertices do not lie on one line.
    for (int k = 1; k <= 12; ++k) vertices += "v " + std::to_string(k) + " 0 " + std::to_string(k % 2) + "\n";
    // One vt and one vn, so that the only valid index for either is 1, however many zeros stand
    // before it.
    vertices += "vt 0 0\nvn 0 0 1\n";
    // The lengths lie around eight digits, where a reader taking eight bytes at a time changes its
    // path. In 000000013 the first eight digits alone would name vertex 1; only the ninth makes it
    // 13 and out of range. The colon is the byte right after 9, and 0xB1 is the digit 1 with its
    // top bit set, so both catch a digit test that is too loose.
    const struct {
        const char* what;
        std::string faces;
        std::vector<std::array<int, 3>> corners;  // the vertices of each triangle; none: the fault
        std::string fault = {};
    } cases[] = {
        {"one digit to eight", "f 1 02 003\nf 0004 00005 000006\nf 0000007 00000008 9\n", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {"nine digits and more", "f 000000010 0000000011 000000000000000000012\n", {{10, 11, 12}}},
        {"each index of a corner",
         "f 00000012/00000001/00000001 000000011//0000000001 0000000010/000000001\n", {{12, 11, 10}}},
        {"negative, long", "f -00000001 -000000002 -0000000000012\n", {{12, 11, 1}}},
        {"at the statement's end and by other bytes", "f 1\t2\v3\f\nf 4 5 6 # c\r\nf 7 8 \\\n9", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {"eight zeros", "f 1 2 00000000\n", {}, "index 0 (OBJ counts from 1)"},
        {"twelve zeros", "f 1 2 000000000000\n", {}, "index 0 (OBJ counts from 1)"},
        {"eight digits beyond", "f 1 2 12345678\n", {}, "index 12345678 is out of range: 12 vertices (v) read so far"},
        {"nine digits beyond", "f 1 2 123456789\n", {}, "index 123456789 is out of range: 12 vertices (v) read so far"},
        {"beyond by its ninth digit", "f 1 2 000000013\n", {}, "index 000000013 is out of range: 12 vertices (v) read so far"},
        {"a colon after digits", "f 1 2 12:\n", {}, "'12:' is not a face corner (v, v/vt, v//vn or v/vt/vn)"},
        {"a byte above the digits", "f 1 2 0000012\xB1\n", {}, "'0000012\xB1' is not a face corner (v, v/vt, v//vn or v/vt/vn)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t line = 0;
        const std::string fault = Fault(vertices + c.faces, line);
        EXPECT_EQ(fault, c.fault.empty() ? "no fault" : c.fault);
        // After a fault the record holds at most part of a mesh, so corners are compared only for
        // texts that must read through.
        if (!c.fault.empty()) continue;
        std::vector<std::array<int, 3>> corners;
        for (const auto& triangle : Corners(record))
            corners.push_back({static_cast<int>(triangle[0][0]), static_cast<int>(triangle[1][0]), static_cast<int>(triangle[2][0])});
        EXPECT_EQ(corners, c.corners);
    }
}

// Tables of many thousands of vertices, texture coordinates and normals (colours from the
// 30001st vertex on): each corner gets the values of the entry it names, wherever that lies.
TEST_F(ObjTest, LargeTablesGiveEachCornerItsEntry) {
    // The tables must be long enough for indices on both sides of 16384 and 32768, and the colours
    // begin late, so a table that starts in the middle of the file is covered too.
    constexpr int kCount = 40000, kColoured = 30001;
    std::string text;
    for (int k = 1; k <= kCount; ++k) {
        const std::string n = std::to_string(k);
        // Each entry is derived from its own number, so a wrong lookup shows. Vertex 30001 becomes
        // v 30001 6 0 0 0 0.30001, with 30001 % 7 = 6 as y and 0.30001 as blue; its vt is 30001
        // 0.30001 and its normal 0 30001 1.
        text += "v " + n + " " + std::to_string(k % 7) + " 0" + (k >= kColoured ? " 0 0 0." + n : "") + "\nvt " + n +
                " 0." + n + "\nvn 0 " + n + " 1\n";
    }
    // The triples straddle powers of two, the first coloured vertex and the end of the tables. The
    // last one mixes vertex 30000, which has no colour, with two coloured ones, so its face must
    // have none.
    const std::vector<std::array<int, 3>> faces = {{1, 2, 16384}, {16384, 16385, 16386}, {32767, 32768, 32769},
                                                   {kColoured, kCount - 1, kCount}, {kColoured - 1, kColoured, kCount}};
    for (const auto& f : faces) {
        text += "f";
        for (int k : f) text += " " + std::to_string(k) + "/" + std::to_string(k) + "/" + std::to_string(k);
        text += "\n";
    }
    ConvertOptions smooth;  // so that the normals are passed too
    smooth.output.smooth = true;
    ReadImaged(text, smooth);
    ASSERT_EQ(record.facets.size(), faces.size());
    PointScope scope;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const TFace& face = record.facets[i].face;
        // The indices in each triple ascend, so if the first is coloured, all three are.
        const bool coloured = faces[i][0] >= kColoured;
        EXPECT_EQ(face.HasColors, coloured) << i;
        for (int c = 0; c < 3; ++c) {
            const int k = faces[i][c];
            const std::string n = std::to_string(k);
            EXPECT_EQ(Point(face.Vertices[c]), (P3{Extended(k), Extended(k % 7), 0})) << i << " " << c;
            EXPECT_EQ(face.Uv[c].U, k) << i << " " << c;
            EXPECT_EQ(face.Uv[c].V, ParseNumber("0." + n)) << i << " " << c;
            EXPECT_EQ(Point(face.Normals[c]), (P3{0, Extended(k), 1})) << i << " " << c;
            if (coloured) {
                EXPECT_EQ(face.Colors[c].B, ParseNumber("0." + n)) << i << " " << c;
            }
        }
    }
}

TEST_F(ObjTest, SkippedStatementsAndFlatPolygonsAreCountedInAWarningEach) {
    // Vertices 1, 2 and 4 lie on the x axis at 0, 1 and 2. The two l and one p statements are
    // summed into one warning of 3; the flat quad 1 2 4 2 gives no triangle and gets its own
    // warning, while the flat triangle 1 2 4 passes.
    Read(kTriangle + "v 2 0 0\nl 1 2\np 1\nl 2 3 1\nf 1 2 4\nf 1 2 3\nf 1 2 4 2\n");
    EXPECT_EQ(warnings.english, (std::vector<std::string>{"3 line and point statements (l, p) skipped",
                                                          "1 polygon gives no triangle (all its corners on a line)"}));
    // A triangle passes even without area, as STL's do.
    EXPECT_EQ(record.facets.size(), 2u);
    // Needed because the sink keeps its entries between reads; without it the second read would
    // seem to have warned.
    warnings = {};
    Read(kTriangle + "f 1 2 3\n");
    EXPECT_TRUE(warnings.english.empty());
}

TEST_F(ObjTest, MaterialsFromMaterialFiles) {
    // The map_Kd line is the fifteenth of this text, the number the warnings below must name.
    // Statement names are matched without regard to case, as kd shows, and a single number stands
    // for all three channels.
    const std::string mtl =
        "# materials\n"
        "newmtl red\nKd 1 0 0\n"
        "newmtl shiny\nkd 0.5\nKa 1 1 1\nKs 0.2 0.4 0.6\nNs 100\nd 0.25\n"
        "newmtl glass\nKd 0 0 1.5\nTr 0.75\nNs 0\n"
        "newmtl wood\nmap_Kd -o 0.5 0.25 -blendu off -s 2 -mm 0 1 tex\\old wood.png\n"
        "newmtl empty\nillum 2\n"
        "newmtl unused\nKd 0 1 0\n";
    // The mtllib line names three files although one name contains a blank, and one file appears
    // twice. Selecting a material has no effect by itself: shiny is selected before glass, but the
    // first face after it uses glass, so glass is defined first.
    Read(kTriangle +
             "mtllib lib/first one.mtl second.mtl lib/first one.mtl\n"
             "f 1 2 3\nusemtl red\nf 1 2 3\nusemtl wood\nf 1 2 3\nusemtl red\nf 1 2 3\n"
             "usemtl shiny\nusemtl glass\nf 1 2 3\nusemtl shiny\nf 1 2 3\nusemtl empty\nf 1 2 3\n"
             "usemtl nowhere\nf 1 2 3\nf 1 2 3\n",
         {}, "sub/model.obj", {{"sub/lib/first one.mtl", mtl}, {"sub/second.mtl", "newmtl red\nKd 0 1 0\n"}});
    std::vector<int> textures;
    for (const Passed& f : record.facets) textures.push_back(f.face.Texture);
    // Ids follow the first use by a face, not the order in the material file: red 1, wood 2, glass
    // 3, shiny 4. A material without usable content and an undefined one both give 0, and unused
    // gets no id.
    EXPECT_EQ(textures, (std::vector<int>{0, 1, 2, 1, 3, 4, 0, 0, 0}));
    ASSERT_EQ(record.textures.size(), 4u);
    const Material& red = record.textures[0];
    EXPECT_EQ(red.Name.Str(), "red");
    EXPECT_EQ(red.Color.Str(), "1.0000,0.0000,0.0000");  // the first definition counts
    EXPECT_FALSE(red.HasFinish);
    EXPECT_EQ(red.Transmit, 0);
    const Material& wood = record.textures[1];
    EXPECT_EQ(wood.Color.Str(), "");
    // The image is looked up from the folder of the material file, not of the model, and the
    // backslash in its name is taken as a folder separator.
    EXPECT_EQ(wood.Image, dir_.File("sub/lib/tex/old wood.png"));
    EXPECT_EQ(wood.ImageOffset.U, 0.5L);
    EXPECT_EQ(wood.ImageOffset.V, 0.25L);
    EXPECT_EQ(wood.ImageScale.U, 2);
    // Option -s has just one number here, which sets U to 2 and leaves V at 1. The values of
    // -blendu and -mm have to be skipped as well, or they would become part of the image name.
    EXPECT_EQ(wood.ImageScale.V, 1);
    const Material& glass = record.textures[2];
    // The blue value 1.5 is limited to 1.
    EXPECT_EQ(glass.Color.Str(), "0.0000,0.0000,1.0000");
    // Tr is the transparency itself, whereas d is opacity and is turned round: the d 0.25 of shiny
    // gives 1 - 0.25 = 0.75, the same value as Tr 0.75 here.
    EXPECT_EQ(glass.Transmit, 0.75L);
    EXPECT_TRUE(glass.HasFinish);
    // Roughness is the reciprocal of Ns, 1 / 100 for shiny; Ns 0 has no reciprocal and gives 1.
    EXPECT_EQ(glass.Roughness, 1);
    const Material& shiny = record.textures[3];
    EXPECT_EQ(shiny.Color.Str(), "0.5000,0.5000,0.5000");
    EXPECT_TRUE(shiny.HasFinish);
    EXPECT_EQ(shiny.Ambient, 0.1L);
    {
        PointScope scope;
        // Specular is the mean of the three Ks numbers, 0.4 here. The sum is formed in the same
        // order as the numbers stand, since the comparison is exact and another order could round
        // differently.
        EXPECT_EQ(shiny.Specular, (ParseNumber("0.2") + ParseNumber("0.4") + ParseNumber("0.6")) / 3);
        EXPECT_EQ(shiny.Roughness, 1 / ParseNumber("100"));
        EXPECT_EQ(shiny.Transmit, 1 - ParseNumber("0.25"));
    }
    // Only options without effect are told, each with its line; -o and -s are used and stay
    // silent. The undefined material is told once although two faces have it.
    EXPECT_EQ(warnings.english,
              (std::vector<std::string>{dir_.File("sub/lib/first one.mtl") + ":15: map_Kd option -blendu ignored",
                                        dir_.File("sub/lib/first one.mtl") + ":15: map_Kd option -mm ignored",
                                        "material 'nowhere' is not defined; its faces take the default pigment"}));
}
TEST_F(ObjTest, MissingMaterialFilesAndBadStatementsAreWarnings) {
    // The endless device must be refused like a missing file, or the read would not return. In
    // here.mtl the Kd before the first newmtl belongs to no material and is passed over without a
    // warning.
    Read(kTriangle + "mtllib gone.mtl\nmtllib /dev/zero\nmtllib here.mtl\nusemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\nusemtl c\nf 1 2 3\n", {},
         "model.obj",
         {{"here.mtl", "Kd 1 1 1\nnewmtl a\nKd 1 x 0\nKd 0 0 1\nKs xyz 1 1 1\nnewmtl b\nd 0.5 #\nnewmtl c\nmap_Kd -o\n"}});
    // Unknown names are what a missing file leaves: not told again.
    EXPECT_EQ(warnings.english,
              (std::vector<std::string>{"material file '" + dir_.File("gone.mtl") + "' cannot be read; its materials take the default pigment",
                                        "material file '/dev/zero' cannot be read; its materials take the default pigment",
                                        dir_.File("here.mtl") + ":3: 'x' is not a valid number; the statement is ignored",
                                        dir_.File("here.mtl") + ":5: Ks ignored (a spectral or XYZ colour)",
                                        dir_.File("here.mtl") + ":9: '' is not a valid number; the statement is ignored"}));
    ASSERT_EQ(record.textures.size(), 2u);
    // The faulty Kd 1 x 0 is dropped as a whole, without keeping its leading 1, and the next Kd
    // sets the colour.
    EXPECT_EQ(record.textures[0].Color.Str(), "0.0000,0.0000,1.0000");
    EXPECT_FALSE(record.textures[0].HasFinish);
    EXPECT_EQ(record.textures[1].Transmit, 0.5L);
    // The map_Kd of c failed, so c has nothing to show: its face takes texture 0 and no third
    // material is defined.
    EXPECT_EQ(record.facets[2].face.Texture, 0);
}

// One material file under many names (folders walked in and out, a link) is read once, so that a
// short OBJ file cannot have a long one read again for each of its lines.
TEST_F(ObjTest, OneMaterialFileUnderManyNamesIsReadOnce) {
    // The folder must exist, as the path sub/../m.mtl leads through it.
    std::filesystem::create_directories(dir_.File("sub"));
    // The bad number makes reading visible: each time the file is read it would warn once, so a
    // single warning at the end proves a single read under all six names.
    WriteFile(dir_.File("m.mtl"), "newmtl a\nKd 1 x 0\n");
    std::filesystem::create_symlink(dir_.File("m.mtl"), dir_.File("link.mtl"));
    Read(kTriangle + "mtllib m.mtl\nmtllib ./m.mtl\nmtllib sub/../m.mtl\nmtllib .//m.mtl link.mtl\nmtllib " +
         dir_.File("m.mtl") + "\nusemtl a\nf 1 2 3\n");
    EXPECT_EQ(warnings.english, (std::vector<std::string>{dir_.File("m.mtl") + ":2: 'x' is not a valid number; the statement is ignored"}));
}

// A corner normal computed by the smoothing: the facets' unit normals at the corner's point,
// weighted by their angles there; here two facets of right angles, so the sum of the two.
P3 Unit(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

// Normals equal to a few units in the last place of a double (the order of the sums may differ).
testing::AssertionResult Near(const std::vector<P3>& got, const std::vector<P3>& expected) {
    // The sizes are compared first because the loop runs over got and uses the same index in
    // expected.
    if (got.size() != expected.size()) return testing::AssertionFailure() << got.size() << " normals";
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k)
            if (std::fabs(static_cast<double>(got[i][k] - expected[i][k])) > 1e-15)
                return testing::AssertionFailure() << "normal " << i << " component " << k << ": "
                                                   << static_cast<double>(got[i][k]);
    return testing::AssertionSuccess();
}

TEST_F(ObjTest, SmoothingGroupsDecideWhichFacesShareNormals) {
    // Two faces meeting at a right angle along the edge 1-2: the crease (30) keeps it sharp, a
    // smoothing group does not.
    const std::string fold = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0.5 0.5\n";
    const std::string faces = "f 1/1 2/1 3/1\nf 2/1 1/1 4/1\n";
    ConvertOptions smooth;
    smooth.output.smooth = true;
    struct Seen {
        std::vector<P3> normals;
        std::vector<std::uint32_t> groups;
    };
    // Reads with an image in use, so that UV passes, and flattens the result to three normals and
    // one group per face. The normals are narrowed to double because the expected ones are
    // computed in double.
    auto read = [&](const std::string& text) {
        ReadImaged(text, smooth);
        Seen seen;
        for (const Passed& f : record.facets) {
            EXPECT_TRUE(f.face.HasUv);  // kept across the smoothing
            EXPECT_EQ(f.face.Uv[2].U, 0.5L);
            seen.groups.push_back(f.face.SmoothGroup);
            for (const T3Pnt& n : f.face.Normals)
                seen.normals.push_back({static_cast<double>(n.X), static_cast<double>(n.Y), static_cast<double>(n.Z)});
        }
        return seen;
    };
    const P3 up{0, 0, 1}, back{0, 1, 0}, mean = Unit(0, 1, 1);
    // Without an s statement the faces carry kCreaseDecides, and 90 degrees is over the crease of
    // 30, so each face keeps its own normal at the shared edge.
    Seen none = read(fold + faces);
    EXPECT_EQ(none.normals, (std::vector<P3>{up, up, up, back, back, back}));
    EXPECT_EQ(none.groups, (std::vector<std::uint32_t>{kCreaseDecides, kCreaseDecides}));
    Seen grouped = read(fold + "s 1\n" + faces);
    // The order is that of the corners: 1 2 3, then 2 1 4. Vertices 1 and 2 are shared and get the
    // mean; vertices 3 and 4 belong to one face each and keep that face's normal.
    EXPECT_TRUE(Near(grouped.normals, {mean, mean, up, mean, mean, back}));
    EXPECT_EQ(grouped.groups, (std::vector<std::uint32_t>{1, 1}));
    // Two groups: each smooths alone, and the faces pass group by group.
    Seen apart = read(fold + "s 2\nf 1/1 2/1 3/1\ns 3\nf 2/1 1/1 4/1\ns 2\nf 1/1 2/1 3/1\n");
    EXPECT_EQ(apart.groups, (std::vector<std::uint32_t>{2, 2, 3}));
    ASSERT_EQ(apart.normals.size(), 9u);
    EXPECT_EQ(std::vector<P3>(apart.normals.begin(), apart.normals.begin() + 6), std::vector<P3>(6, up));
    EXPECT_EQ(std::vector<P3>(apart.normals.begin() + 6, apart.normals.end()), std::vector<P3>(3, back));
    // Off: each face its own normal, even within the crease of its neighbour.
    Seen flat = read(fold + "s off\nf 1/1 2/1 3/1\nf 1/1 2/1 3/1\ns 0\n" + faces);
    EXPECT_EQ(flat.normals, (std::vector<P3>{up, up, up, up, up, up, up, up, up, back, back, back}));
    EXPECT_EQ(flat.groups, (std::vector<std::uint32_t>(4, kFlatGroup)));
    // The file's own normals are kept as they are, in any group.
    Read(fold + "vn 0 0 2\ns 1\nf 1/1/1 2/1/1 3/1/1\nf 2/1/1 1/1/1 4/1/1\n", smooth);
    for (const Passed& f : record.facets) {
        EXPECT_TRUE(f.face.HasNormals);
        for (const T3Pnt& n : f.face.Normals) EXPECT_EQ(Point(n), (P3{0, 0, 2}));
    }
    // A hundred groups, more than are summed as they arrive: the later ones wait and are summed
    // at the end alike, their faces in the order of their groups, with their UV.
    std::string many = fold;
    // The two faces of a group stand a hundred statements apart, so each group must stay open
    // until the second loop reaches it, and none is complete when its first face has been read.
    for (int g = 1; g <= 100; ++g) many += "s " + std::to_string(g) + "\nf 1/1 2/1 3/1\n";
    for (int g = 1; g <= 100; ++g) many += "s " + std::to_string(g) + "\nf 2/1 1/1 4/1\n";
    const Seen hundred = read(many);
    std::vector<P3> expected;
    std::vector<std::uint32_t> groups;
    // Output goes group by group: both faces of group 1, then both of group 2, and so on, 200
    // faces and 600 normals in all.
    for (std::uint32_t g = 1; g <= 100; ++g) {
        expected.insert(expected.end(), {mean, mean, up, mean, mean, back});
        groups.insert(groups.end(), {g, g});
    }
    EXPECT_TRUE(Near(hundred.normals, expected));
    EXPECT_EQ(hundred.groups, groups);
}

// Through the whole run: the reader chosen by name, the objects written.
TEST_F(ObjTest, ConvertsThroughTheRun) {
    WriteFile(dir_.File("m.obj"), kTriangle + "o Tri\nf 1 2 3\n");
    ConvertOptions options;
    options.format = &ReaderFor("m.obj");
    NullStatus status;
    // The options are copied inside the lambda, so counting is switched on for this run without
    // changing the options outside, and the result can be const.
    const ConvertResult result = [&] {
        ConvertOptions counted = options;
        counted.count = true;
        return meshmill::Convert(dir_.File("m.obj"), dir_.File("m.pov"), counted, status);
    }();
    EXPECT_EQ(result.solids, 1u);
    EXPECT_EQ(result.facets, 1u);
    const std::string out = ReadFile(dir_.File("m.pov"));
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the line. Output lines end in CR LF although the input has plain LF.
    EXPECT_EQ(out.rfind("// converted from OBJ data by Meshmill\r\n", 0), 0u);
    // The line ends on both sides make sure that the name is the whole of its line, not part of a
    // longer one.
    EXPECT_NE(out.find("\r\n// OBJECT Tri\r\n"), std::string::npos);
}
// The direct paths (line views, tokens eight bytes at a time, the token cache, table values as
// bytes) give the bytes and the bounds of the exact reference path, flat, smooth and as mesh2.
TEST_F(ObjTest, DirectPathGivesTheBytesOfTheReference) {
    std::string text = "# numbers of every shape\r\n";
    const char* tokens[] = {"0", "1", "-1", "0.5", "0.123456", "-12.75e1", "3.14159265358979323846", "1e-3", "+7.",
                            ".25", "123456789012.5", "0.000049999", "2.00005"};
    // There are 13 tokens. The steps 1, 7 and 5 used below share no factor with 13, so each of the
    // three coordinates meets all the tokens within 13 vertices, in differing combinations.
    const std::size_t count = sizeof tokens / sizeof *tokens;
    // The separators vary along with the numbers: each third vertex starts with a tab, and each
    // fourth ends in a backslash, whose continuation is an empty line that closes the statement.
    for (std::size_t i = 0; i < 60; ++i)
        text += std::string(i % 3 ? "v " : "v\t") + tokens[i % count] + " " + tokens[(i * 7 + 3) % count] + "  " +
                tokens[(i * 5 + 1) % count] + (i % 4 ? "\n" : " \\\n\n");
    text += "vt 0.5 0.25\nvn 0 0 1\ns 1\n";
    // The start runs over 1, 3, up to 57, which gives 29 quads. Their corners mix v/vt, v//vn and
    // bare indices within one face, and the -1 is vertex 60 in each of them.
    for (int i = 1; i + 3 <= 60; i += 2)
        text += "f " + std::to_string(i) + "/1 " + std::to_string(i + 1) + "//1 " + std::to_string(i + 2) + " -1\n";
    WriteFile(dir_.File("m.obj"), text);
    NullStatus status;
    for (const char* form : {"union", "mesh2"})
        for (bool smooth : {false, true}) {
            SCOPED_TRACE(std::string(form) + (smooth ? " smooth" : " flat"));
            ConvertOptions options;
            options.format = ReaderNamed("obj");
            options.output.form = WriterNamed(form);
            options.output.smooth = smooth;
            // Each run gets its own state, so the bounds compared below come from that run alone.
            ShownState direct, reference;
            meshmill::Convert(dir_.File("m.obj"), dir_.File("direct.pov"), options, status, direct, TestKnobs{});
            meshmill::Convert(dir_.File("m.obj"), dir_.File("reference.pov"), options, status, reference,
                              TestKnobs{.referencePath = true});
            EXPECT_EQ(ReadFile(dir_.File("direct.pov")), ReadFile(dir_.File("reference.pov")));
            EXPECT_EQ(Point(direct.MaxPnt), Point(reference.MaxPnt));
            EXPECT_EQ(Point(direct.MinPnt), Point(reference.MinPnt));
            // Two empty or cut-off files would be equal too; the minimum size makes sure that the
            // comparison covered real output.
            EXPECT_GT(ReadFile(dir_.File("direct.pov")).size(), 1000u);
        }
}
}  // namespace
}  // namespace meshmill
