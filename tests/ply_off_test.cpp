// PLY and OFF input: every syntax of the headers and bodies, both byte orders and every index
// type, the same mesh from every form, what the vertices and faces carry, and each fault with its
// place, raised before anything of the object is passed on.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/read/registry.h"
#include "core/run.h"
#include "core/warnings.h"
#include "support/gltf_builder.h"
#include "support/null_status.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "support/zip_file.h"

namespace meshmill {
namespace {

using test::NullStatus;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using namespace std::string_literals;

// Everything a reader passes on, as it came.
class Recorder final : public MeshSink {
public:
    void BeginFile(std::string_view s) override {
        ++calls;
        source = s;
    }
    void BeginSolid(const SolidInfo& solid) override {
        ++calls;
        // Name and colour are copied out as strings, so they can still be compared after the
        // reader and its solid are gone.
        name = solid.Name.Str();
        color = solid.Color.Str();
    }
    void DefineTexture(std::uint16_t id, const Material& material) override {
        ++calls;
        // Ids must come as 1, 2, 3 and so on without a gap, so that a face's Texture t is
        // materials[t - 1] and 0 is free to mean no material.
        EXPECT_EQ(id, materials.size() + 1);
        materials.push_back(material);
    }
    void Facet(const TFace& face) override {
        ++calls;
        faces.push_back(face);
    }
    void EndSolid(const SolidInfo&) override { ++calls; }
    void EndFile() override {
        ++calls;
        // Set by the last call of a reading, so a reader that stops partway leaves it false.
        ended = true;
    }

    // Counted in each method of the sink, so that 0 proves a failed reader passed nothing on, not
    // even the start of the file.
    int calls = 0;
    bool ended = false;
    std::string source, name, color;
    std::vector<Material> materials;
    std::vector<TFace> faces;
};

// Takes warnings in both forms a reader may use. A warning that comes through Tell is kept as
// shown text, as its English format and as the values put into that format, so a test need not
// depend on the language.
class Warnings final : public WarningSink {
public:
    void Warn(std::string_view text) override { seen.emplace_back(text); }
    void Tell(std::string_view text, const char* english, const std::vector<std::string>& values) override {
        Warn(text);
        // Only Tell adds to formats and values, and the two stay in step. A plain Warn fills seen
        // alone, so an index into formats need not fit seen.
        formats.emplace_back(english);
        // The parameter hides the member of the same name, hence this->.
        this->values.push_back(values);
    }
    std::vector<std::string> seen, formats;
    std::vector<std::vector<std::string>> values;
};

using Point = std::array<Extended, 3>;

// The result of one reading. The fields from english to kind are filled in when the reader throws
// and otherwise keep their defaults, while the sink and the bounds hold whatever had arrived by
// then.
struct Outcome {
    Recorder sink;
    bool failed = false;
    std::string english;  // the fault's English format
    std::vector<std::string> values;
    std::string message;
    // 0 stands for a fault that names no line, as with binary input or a file that ends too soon.
    std::uint64_t line = 0;
    Fault kind = Fault::Other;
    Point low{}, high{};  // the run's bounds afterwards
};

using Triangle = std::array<std::array<Extended, 3>, 3>;

// Reduces the faces to their corners, in the order received. Comparing these lists is exact but
// takes -0 for 0; Carried further down compares the bytes.
std::vector<Triangle> Triangles(const Recorder& sink) {
    std::vector<Triangle> found;
    for (const TFace& f : sink.faces) {
        Triangle t;
        for (int c = 0; c < 3; ++c) t[c] = {f.Vertices[c].X, f.Vertices[c].Y, f.Vertices[c].Z};
        found.push_back(t);
    }
    return found;
}

// A fault: the input, its message's English format, the line it names (0 for none) and the values
// put into the format (not checked where none are given).
struct FaultCase {
    const char* what;
    std::string input;
    std::string english;
    std::uint64_t line;
    std::vector<std::string> values = {};
};

// The tests' common ground: each reading stores its bytes in the test's own folder and runs one
// reader over them with a fresh state, so that no bounds or counts carry over from an earlier
// reading. Faults are turned into fields of the Outcome and do not end the test.
class IndexedTest : public ::testing::Test {
protected:
    // Reads bytes stored as leaf with the reader named format.
    Outcome Read(std::string_view format, std::string_view bytes, const std::string& leaf = "model.ply",
                 ConvertOptions options = {}, bool reference = false) {
        WriteFile(dir_.File(leaf), bytes);
        Outcome out;
        NullStatus status;
        ShownState shown;
        // With reference set, the run takes the general path in place of its fast ones. Tests that
        // read the same bytes both ways rest on this argument.
        RunState state(shown, status, reference);
        state.Start();
        LineFile input;
        input.OpenRead(dir_.File(leaf));
        SolidInfo solid;
        // The reader is chosen by name here, whatever the leaf or the content looks like.
        // Recognising a file is tested separately at the end.
        options.format = ReaderNamed(format);
        // The sink stands outside the try block, so calls made before a throw stay visible in it.
        // ExpectFaults depends on that.
        try {
            options.format->read(ReadRun{input, out.sink, solid, state, dir_.File(leaf), options});
        } catch (const Exception& e) {
            out.failed = true;
            // A fault without an English format is recorded as an empty string, which a
            // std::string could not be built from if the pointer were null.
            out.english = e.EnglishFormat() ? e.EnglishFormat() : "";
            out.values = e.EnglishValues();
            out.message = e.Message();
            out.line = e.Line();
            out.kind = e.Kind();
        }
        // Taken after a fault as well, so two readings that fail can also be compared by the
        // bounds they left.
        out.low = {shown.MinPnt.X, shown.MinPnt.Y, shown.MinPnt.Z};
        out.high = {shown.MaxPnt.X, shown.MaxPnt.Y, shown.MaxPnt.Z};
        return out;
    }
    // The leaf also supplies the object's name where the input has none, so meshes read through
    // these two helpers are called model.
    Outcome Ply(std::string_view bytes, ConvertOptions options = {}) { return Read("ply", bytes, "model.ply", options); }
    Outcome Off(std::string_view bytes, ConvertOptions options = {}) { return Read("off", bytes, "model.off", options); }

    // Each case fails in the reader named with its message and place, having passed nothing on.
    void ExpectFaults(std::string_view format, const std::vector<FaultCase>& cases) {
        for (const FaultCase& c : cases) {
            // Any format but "ply" goes to the OFF reader, so a third format would need a branch
            // of its own.
            const Outcome out = format == "ply" ? Ply(c.input) : Off(c.input);
            // ASSERT leaves this helper at the first case that does not fail as it should. The
            // remaining cases are then skipped, while the calling test goes on.
            ASSERT_TRUE(out.failed) << c.what;
            EXPECT_EQ(out.english, c.english) << c.what << ": " << out.message;
            EXPECT_EQ(out.line, c.line) << c.what << ": " << out.message;
            if (!c.values.empty()) {
                EXPECT_EQ(out.values, c.values) << c.what;
            }
            // Checked after each fault, since a reader that passed on even part of an object would
            // leave a broken scene behind it.
            EXPECT_EQ(out.sink.calls, 0) << c.what;
            EXPECT_FALSE(out.message.empty()) << c.what;
        }
    }

    TempDir dir_;
};

// Each coordinate is a whole number or a short binary fraction, so float, double and decimal text
// hold it exactly and the forms can be compared with ==.
const Point A{0, 0, 0}, B{2, 0, 0}, C{2, 1, 0}, D{0, 1, 0.5}, E{1, 2, -0.25};

// The canonical mesh: a quad ABCD and a triangle DCE. The quad is not planar (D lies above the
// others' plane), so it is cut in its best-fitting plane, not as its fan.
const std::vector<Triangle> kMeshTriangles = {{D, A, B}, {D, B, C}, {D, C, E}};
// The same five points A to E as text. The order must stay that of the constants above, since the
// faces refer to them by position.
const char* const kVertexText[] = {"0 0 0", "2 0 0", "2 1 0", "0 1 0.5", "1 2 -0.25"};
// Zero-based indices into the points: ABCD and DCE. kAsciiFaces below says the same with the count
// in front of each face, and a change to one needs the other.
const std::vector<std::vector<std::uint32_t>> kMeshFaces = {{0, 1, 2, 3}, {3, 2, 4}};

const std::string kAsciiHead = "ply\nformat ascii 1.0\n";
const std::string kXyz = "property float x\nproperty float y\nproperty float z\n";
// An element line and its list property. The 2 must match the number of rows in kAsciiFaces.
const std::string kFaceList = "element face 2\nproperty list uchar int vertex_indices\n";

// One line per vertex, each ended by a line feed, so a face appended afterwards starts a new line.
std::string AsciiVertices() {
    std::string text;
    for (const char* v : kVertexText) text += std::string(v) + "\n";
    return text;
}
const std::string kAsciiFaces = "4 0 1 2 3\n3 3 2 4\n";

// The canonical mesh as ASCII PLY, vertices first.
std::string AsciiMesh() {
    return kAsciiHead + "element vertex 5\n" + kXyz + kFaceList + "end_header\n" + AsciiVertices() + kAsciiFaces;
}

// A binary value of a PLY type, in the byte order.
void Put(std::string& to, std::string_view type, double value, bool big) {
    // The value is first brought into the low bits of one 64-bit word, whatever its type. The loop
    // at the end then writes its n bytes in either order.
    std::uint64_t bits = 0;
    std::size_t n = 4;
    if (type == "char" || type == "int8" || type == "uchar" || type == "uint8") {
        n = 1;
        // The way through int64 keeps negative numbers defined, as converting a negative double
        // straight to an unsigned type is not. -1 becomes 255, the same byte char and uchar share.
        // Fractions are cut off: 0.5 becomes 0.
        bits = static_cast<std::uint8_t>(static_cast<std::int64_t>(value));
    } else if (type == "short" || type == "int16" || type == "ushort" || type == "uint16") {
        n = 2;
        bits = static_cast<std::uint16_t>(static_cast<std::int64_t>(value));
    } else if (type == "int" || type == "int32" || type == "uint" || type == "uint32") {
        bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
    } else if (type == "float" || type == "float32") {
        // Narrowed to float first, then taken bit for bit. The size stays at the 4 set above.
        bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    } else {
        // Whatever name was not matched so far is written as an 8-byte double, which covers double
        // and float64. A misspelt type would end up here too.
        n = 8;
        bits = std::bit_cast<std::uint64_t>(value);
    }
    // Little endian shifts by 0, 8 and so on, big endian starts at the highest byte. The short
    // 300, or 0x012C, is written 2C 01 in the first and 01 2C in the second.
    for (std::size_t i = 0; i < n; ++i) to += static_cast<char>(bits >> (8 * (big ? n - 1 - i : i)));
}

// The canonical mesh as binary PLY with the given types, faces before or after the vertices.
std::string BinaryMesh(bool big, std::string_view coordinate, std::string_view count, std::string_view index,
                       bool facesFirst = false) {
    // The type names go into the header as given and the same names choose the bytes below, so
    // header and body cannot disagree.
    const std::string type(coordinate);
    const std::string vertexHead = "element vertex 5\nproperty " + type + " x\nproperty " + type + " y\nproperty " +
                                   type + " z\n";
    const std::string faceHead = "element face 2\nproperty list " + std::string(count) + " " + std::string(index) +
                                 " vertex_indices\n";
    std::string head = "ply\nformat binary_"s + (big ? "big" : "little") + "_endian 1.0\n" +
                       (facesFirst ? faceHead + vertexHead : vertexHead + faceHead) + "end_header\n";
    // The two bodies are built apart and joined in the order of their elements in the header. With
    // floats, a uchar count and int indices the vertices take 5 x 12 = 60 bytes and the faces 17
    // and 13.
    std::string vertices, faces;
    for (const Point& p : {A, B, C, D, E})
        for (Extended v : p) Put(vertices, coordinate, static_cast<double>(v), big);
    for (const auto& face : kMeshFaces) {
        Put(faces, count, static_cast<double>(face.size()), big);
        for (std::uint32_t i : face) Put(faces, index, i, big);
    }
    return head + (facesFirst ? faces + vertices : vertices + faces);
}

// One mesh in ten forms has to give identical triangles, name, colour and bounds. A difference in
// how a reader cuts the quad or resolves an index would show in the exact comparison.
TEST_F(IndexedTest, SameMeshFromEveryFormGivesTheSameTriangles) {
    struct Case {
        const char* what;
        std::string format, bytes;
    };
    const std::string off = "OFF\n5 2 0\n" + AsciiVertices() + kAsciiFaces;
    // glTF, y up as OBJ, PLY and OFF are: its indices are the triangles the others' faces are cut into.
    test::GltfBuilder gltf;
    const int position = gltf.Positions({0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0.5f, 1, 2, -0.25f});
    // The triangles D A B, D B C and D C E as indices, already cut the way the quad is cut
    // elsewhere. glTF holds triangles, so here the reader has nothing to divide.
    const int indices = gltf.Values(std::vector<std::uint8_t>{3, 0, 1, 3, 1, 2, 3, 2, 4}, test::kUnsignedByte, "SCALAR", 1);
    gltf.Node({{"name", "part"}, {"mesh", gltf.Mesh({{"attributes", {{"POSITION", position}}}, {"indices", indices}})}});
    // OBJ counts from 1, and its negative indices count back from the last vertex read: with five
    // vertices -2 -3 -1 are numbers 4, 3 and 5, which is D C E. The faces-first forms make a
    // reader meet indices before it has any vertex to put to them.
    const std::vector<Case> cases = {
        {"ascii", "ply", AsciiMesh()},
        {"ascii, faces first", "ply",
         kAsciiHead + kFaceList + "element vertex 5\n" + kXyz + "end_header\n" + kAsciiFaces + AsciiVertices()},
        {"little endian", "ply", BinaryMesh(false, "float", "uchar", "int")},
        {"big endian", "ply", BinaryMesh(true, "float", "uchar", "int")},
        {"big endian doubles, faces first", "ply", BinaryMesh(true, "double", "uchar", "uint", true)},
        {"little endian float64, faces first", "ply", BinaryMesh(false, "float64", "uint8", "int32", true)},
        {"OFF", "off", off},
        {"OBJ", "obj", "v " + std::string(kVertexText[0]) + "\nv " + kVertexText[1] + "\nv " + kVertexText[2] + "\nv " +
                           kVertexText[3] + "\nv " + kVertexText[4] + "\nf 1 2 3 4\nf -2 -3 -1\n"},
        {"glTF", "gltf", gltf.Gltf()},
        {"binary glTF", "glb", gltf.Glb()},
    };
    for (const Case& c : cases) {
        // The binary glTF goes to the same reader as the text one and keeps its own file ending.
        // The others take the name "part" from the leaf, while in glTF the node carries it.
        const Outcome out = Read(c.format == "glb" ? "gltf" : c.format, c.bytes, "part." + c.format);
        ASSERT_FALSE(out.failed) << c.what << ": " << out.message;
        EXPECT_EQ(Triangles(out.sink), kMeshTriangles) << c.what;
        EXPECT_EQ(out.sink.name, "part") << c.what;
        EXPECT_EQ(out.sink.color, "1,1,1") << c.what;
        EXPECT_TRUE(out.sink.ended) << c.what;
        // The lowest z is E's -0.25 and the highest D's 0.5; the highest y is E's 2. All five
        // points are used by a face, so each counts.
        EXPECT_EQ(out.low, (Point{0, 0, -0.25})) << c.what;
        EXPECT_EQ(out.high, (Point{2, 2, 0.5})) << c.what;
        // Nothing in these inputs sets normals, UV, colours or a material. A flag set here would
        // mean a reader had made something up.
        for (const TFace& f : out.sink.faces) EXPECT_FALSE(f.HasNormals || f.HasUv || f.HasColors || f.Texture) << c.what;
    }
}

// After the turn to POV-Ray's axes, a y-up mesh (OBJ, PLY, glTF) and the same mesh stood on z
// (3MF: each point x, -z, y) write the same objects.
TEST_F(IndexedTest, SameMeshUprightFromEveryAxisConvention) {
    // Runs a whole conversion and returns the objects as text. Each call overwrites out.inc, which
    // is read before the next one starts.
    const auto convert = [&](const std::string& leaf, const std::string& format, Axes axes) {
        ConvertOptions options;
        options.format = ReaderNamed(format);
        options.output.axes = axes;
        NullStatus status;
        Convert(dir_.File(leaf), dir_.File("out.inc"), options, status);
        std::string objects;  // without the comments, which name the input
        for (const std::string& line : test::Lines(ReadFile(dir_.File("out.inc"))))
            if (line.rfind("//", 0) != 0) objects += line + "\n";
        return objects;
    };
    WriteFile(dir_.File("part.obj"), "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0.5\nv 1 2 -0.25\nf 1 2 3 4\nf -2 -3 -1\n");
    WriteFile(dir_.File("part.ply"), AsciiMesh());
    test::GltfBuilder gltf;
    const int position = gltf.Positions({0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0.5f, 1, 2, -0.25f});
    const int indices = gltf.Values(std::vector<std::uint8_t>{3, 0, 1, 3, 1, 2, 3, 2, 4}, test::kUnsignedByte, "SCALAR", 1);
    gltf.Node({{"name", "part"}, {"mesh", gltf.Mesh({{"attributes", {{"POSITION", position}}}, {"indices", indices}})}});
    WriteFile(dir_.File("part.gltf"), gltf.Gltf());
    // The same five points standing on z: D, which is (0, 1, 0.5) in the other files, is stored as
    // (0, -0.5, 1), and E as (1, 0.25, 2). The triangles are the ones the glTF indices list.
    test::Write3mf(dir_.File("part.3mf"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<model xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" unit=\"millimeter\">\n"
                   "<resources><object id=\"1\" name=\"part\"><mesh><vertices>"
                   "<vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"2\" y=\"0\" z=\"0\"/><vertex x=\"2\" y=\"0\" z=\"1\"/>"
                   "<vertex x=\"0\" y=\"-0.5\" z=\"1\"/><vertex x=\"1\" y=\"0.25\" z=\"2\"/></vertices><triangles>"
                   "<triangle v1=\"3\" v2=\"0\" v3=\"1\"/><triangle v1=\"3\" v2=\"1\" v3=\"2\"/>"
                   "<triangle v1=\"3\" v2=\"2\" v3=\"4\"/></triangles></mesh></object></resources>\n"
                   "<build><item objectid=\"1\"/></build>\n</model>\n");
    const std::string obj = convert("part.obj", "obj", Axes::Upright);
    // Makes sure there is something to compare, as texts without a single triangle would also be
    // equal.
    ASSERT_NE(obj.find("triangle"), std::string::npos) << obj;
    // The turn is seen: kept, the y-up mesh writes other corners.
    EXPECT_NE(obj, convert("part.obj", "obj", Axes::Keep));
    EXPECT_EQ(convert("part.ply", "ply", Axes::Upright), obj);
    EXPECT_EQ(convert("part.gltf", "gltf", Axes::Upright), obj);
    EXPECT_EQ(convert("part.3mf", "3mf", Axes::Upright), obj);
}

// The bounds are those of the corners passed on, in their order: a vertex no face uses is left out,
// and where a bound is zero the first corner at it gives its sign, whichever zero the vertex table
// holds first.
TEST_F(IndexedTest, BoundsAreThoseOfTheCornersInTheirOrder) {
    struct Case {
        const char* what;
        const char* faces;
        bool lowXNegative, highYNegative;
    };
    // X: +0, -0, 1, 5 (unused); Y: -1, -0, +0, -9 (unused).
    const char* const vertices = "0 -1 0\n-0 -0 0\n1 0 1\n5 -9 0\n";
    // With order 0 1 2 x meets +0 before -0, so the lower bound is positive, and y meets -1, then
    // -0, then +0, so the upper bound is -0. With 1 2 0 the -0 of vertex 1 comes first for both.
    // With 2 0 1 x meets 1 and then +0, and y starts with +0, so neither is negative.
    const Case cases[] = {
        {"table order", "3 0 1 2\n", false, true},
        {"-0 first", "3 1 2 0\n", true, true},
        {"+0 first", "3 2 0 1\n", false, false},
    };
    for (const Case& c : cases)
        for (const bool binary : {false, true}) {
            // Both bodies are tried because they take the zero's sign from different places, the
            // minus in the text and the sign bit of a double.
            std::string bytes;
            if (!binary) {
                bytes = kAsciiHead + "element vertex 4\n" + kXyz + "element face 1\nproperty list uchar int vertex_indices\n" +
                        "end_header\n" + vertices + c.faces;
            } else {
                bytes = "ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty double x\nproperty double y\n"
                        "property double z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
                // The same four vertices row by row. -0.0 keeps its sign through Put, since a
                // double is copied bit for bit.
                for (double v : {0.0, -1.0, 0.0, -0.0, -0.0, 0.0, 1.0, 0.0, 1.0, 5.0, -9.0, 0.0}) Put(bytes, "double", v, false);
                Put(bytes, "uchar", 3, false);
                // Turns the text's indices into binary ones: + 2 skips the count and its blank,
                // and each step of 2 goes to the next digit. In "3 0 1 2\n" the step after '2'
                // lands on the terminating zero. This holds for single digits only.
                for (const char* i = c.faces + 2; *i; i += 2) Put(bytes, "int", *i - '0', false);
            }
            const Outcome out = Ply(bytes);
            ASSERT_FALSE(out.failed) << c.what << ": " << out.message;
            // -0 and 0 compare equal here, so the two signbit checks below are what tells them
            // apart.
            EXPECT_EQ(out.low, (Point{0, -1, 0})) << c.what << (binary ? ", binary" : "");
            EXPECT_EQ(out.high, (Point{1, 0, 1})) << c.what << (binary ? ", binary" : "");
            EXPECT_EQ(std::signbit(out.low[0]), c.lowXNegative) << c.what << (binary ? ", binary" : "");
            EXPECT_EQ(std::signbit(out.high[1]), c.highYNegative) << c.what << (binary ? ", binary" : "");
        }
}

TEST_F(IndexedTest, EveryIndexAndCountTypeInBothByteOrders) {
    // Both spellings of each of PLY's integer types. The mesh's indices and counts go up to 4, so
    // even a signed char holds them.
    const char* const integers[] = {"char", "uchar", "short", "ushort", "int", "uint",
                                    "int8", "uint8", "int16", "uint16", "int32", "uint32"};
    // Two byte orders, twelve index types and four count types make 96 files, so an offset that is
    // wrong for one width shows up under its name.
    for (bool big : {false, true})
        for (const char* index : integers)
            for (const char* count : {"uchar", "ushort", "uint32", "char"}) {
                const Outcome out = Ply(BinaryMesh(big, "float32", count, index));
                ASSERT_FALSE(out.failed) << index << " " << count << ": " << out.message;
                EXPECT_EQ(Triangles(out.sink), kMeshTriangles) << index << " " << count << (big ? " big" : " little");
            }
    // Coordinates of integer types too.
    for (const char* coordinate : {"char", "short", "int", "uint16"}) {
        const Outcome out = Ply(BinaryMesh(false, coordinate, "uchar", "int"));
        ASSERT_FALSE(out.failed) << coordinate;
        EXPECT_EQ(Triangles(out.sink)[0][1], (Point{2, 0, 0})) << coordinate;
    }
}

// Header syntax and body layout that change nothing of the mesh.
TEST_F(IndexedTest, PlySyntaxThatKeepsTheMesh) {
    struct Case {
        const char* what;
        std::string text;
    };
    // Shared by the cases that vary the header alone. Those that also change the rows spell out
    // their own body.
    const std::string body = "end_header\n" + AsciiVertices() + kAsciiFaces;
    // In the case with reordered properties a vertex row such as "7 -0.25 3 1 2 3 1 2" reads as
    // flag 7, z -0.25, a list of three values to skip, then x 1 and y 2, which is E. A reader has
    // to step over the list by the length found in that very row, since it differs between rows:
    // 2, 0, 1, 0 and 3.
    std::vector<Case> cases = {
        {"comments and obj_info anywhere",
         "ply\ncomment made by hand\nformat ascii 1.0\nobj_info num_cols 3\nelement vertex 5\ncomment between\n" + kXyz +
             kFaceList + "comment last\n" + body},
        {"CR LF line ends",
         "ply\r\nformat ascii 1.0\r\nelement vertex 5\r\nproperty float x\r\nproperty float y\r\nproperty float z\r\n"
         "element face 2\r\nproperty list uchar int vertex_indices\r\nend_header\r\n0 0 0\r\n2 0 0\r\n2 1 0\r\n"
         "0 1 0.5\r\n1 2 -0.25\r\n4 0 1 2 3\r\n3 3 2 4\r\n"},
        {"blanks around values, trailing blank lines", kAsciiHead + "element vertex 5\n" + kXyz + kFaceList +
                                                           "end_header\n 0\t0  0 \n2 0 0\n2 1 0\n0 1 0.5\n1 2 -0.25\n"
                                                           "4 0 1 2 3\n3  3 2 4\t\n\n  \n"},
        {"signs and leading zeros in the faces", kAsciiHead + "element vertex 5\n" + kXyz + kFaceList +
                                                     "end_header\n" + AsciiVertices() + "+4 0 +1 002 3\n3 00000000003 2 4\n"},
        {"vertex_index, uint8/int32 names",
         kAsciiHead + "element vertex 5\n" + kXyz + "element face 2\nproperty list uint8 int32 vertex_index\n" + body},
        {"properties in another order, others skipped (a list too)",
         kAsciiHead +
             "element vertex 5\nproperty uchar flag\nproperty double z\nproperty list uchar float extra\n"
             "property float64 x\nproperty int16 y\n"
             "element face 2\nproperty int tag\nproperty list uchar int vertex_indices\nproperty float quality\n"
             "end_header\n7 0 2 9 9 0 0\n7 0 0 2 0\n7 0 1 1 2 1\n7 0.5 0 0 1\n7 -0.25 3 1 2 3 1 2\n"
             "1 4 0 1 2 3 0.5\n2 3 3 2 4 1\n"},
        {"other elements before, between and after",
         kAsciiHead + "element camera 1\nproperty float view\nelement vertex 5\n" + kXyz +
             "element edge 2\nproperty int vertex1\nproperty int vertex2\n" + kFaceList +
             "element material 1\nproperty list uchar uchar name\nend_header\n1.5\n" + AsciiVertices() + "0 1\n1 2\n" +
             kAsciiFaces + "3 65 66 67\n"},
    };
    // Starts as an ordinary binary mesh. The element is put in just before end_header and so comes
    // last in the body, where a reader that counted its way through the rows would not come to an
    // end.
    std::string empty = BinaryMesh(false, "float", "uchar", "int");
    // A binary element without properties holds no byte, whatever its count says.
    empty.insert(empty.find("end_header"), "element marker 999999999999999999\n");
    cases.push_back({"binary element without properties", empty});
    for (const Case& c : cases) {
        const Outcome out = Ply(c.text);
        ASSERT_FALSE(out.failed) << c.what << ": " << out.message;
        EXPECT_EQ(Triangles(out.sink), kMeshTriangles) << c.what;
    }
}

TEST_F(IndexedTest, AsciiNumbersAreExactExtendedValues) {
    // The third number has more digits than an extended value can hold, so the reader has to round
    // it exactly as ParseNumber does.
    const Outcome out =
        Ply(kAsciiHead + "element vertex 3\n" + kXyz + "element face 1\nproperty list uchar int vertex_indices\n"
            "end_header\n0.1 1e-5 -7.00000000000000000001\n1 0 0\n0 1 0\n3 0 1 2\n");
    ASSERT_FALSE(out.failed) << out.message;
    const T3Pnt& p = out.sink.faces.at(0).Vertices[0];
    EXPECT_EQ(p.X, ParseNumber("0.1"));
    EXPECT_NE(p.X, Extended(0.1));  // a double would not hold it
    EXPECT_EQ(p.Y, ParseNumber("1e-5"));
    EXPECT_EQ(p.Z, ParseNumber("-7.00000000000000000001"));
    // A binary double keeps every bit.
    std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty double x\nproperty double y\n"
                        "property double z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    // The first vertex carries the telling values: 0.1 has no exact binary form and 1e-300 lies
    // far below the range of a float, where it would turn to 0.
    for (double v : {0.1, 1e-300, -3.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) Put(bytes, "double", v, false);
    Put(bytes, "uchar", 3, false);
    for (int i : {0, 1, 2}) Put(bytes, "int", i, false);
    const Outcome binary = Ply(bytes);
    ASSERT_FALSE(binary.failed) << binary.message;
    // Extended(0.1) is the double widened, which is what the file holds. It differs from
    // ParseNumber("0.1"), the value wanted of the text above.
    EXPECT_EQ(binary.sink.faces.at(0).Vertices[0].X, Extended(0.1));
    EXPECT_EQ(binary.sink.faces.at(0).Vertices[0].Y, Extended(1e-300));
}

// A text face of more corners than the common faces' loop takes is read all the same.
TEST_F(IndexedTest, PlyPolygonOfManyCorners) {
    // Forty corners on a circle, which are enough to leave the short loop for the common faces.
    constexpr int kCorners = 40;
    std::string text = kAsciiHead + "element vertex " + std::to_string(kCorners) + "\n" + kXyz +
                       "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    for (int k = 0; k < kCorners; ++k) {
        const double angle = 2 * std::numbers::pi * k / kCorners;
        // Rounded to whole numbers at a radius of 1000. Neighbours lie about 157 apart and the
        // direction changes by 9 degrees at each corner, so rounding neither joins two corners nor
        // puts three on a line. k = 0 gives "1000 0 0" and k = 10 gives "0 1000 0".
        text += std::to_string(std::lround(1000 * std::cos(angle))) + " " + std::to_string(std::lround(1000 * std::sin(angle))) + " 0\n";
    }
    text += std::to_string(kCorners);
    for (int k = 0; k < kCorners; ++k) text += " " + std::to_string(k);
    const Outcome out = Ply(text + "\n");
    ASSERT_FALSE(out.failed) << out.message;
    // A polygon of n corners is cut into n - 2 triangles, 38 here. Fewer would mean corners lost.
    EXPECT_EQ(out.sink.faces.size(), std::size_t{kCorners - 2});
}

TEST_F(IndexedTest, PlyVertexNormalsColoursAndUv) {
    struct Case {
        const char* what;
        std::string vertexProperties;
        std::vector<std::string> rows;  // three vertices after x y z
        bool normals, uv, colors;
        T3Pnt normal;  // of the first vertex
        T2Pnt uv0;
        TColor color0;
    };
    // Colours of type uchar are divided by 255, so 51 must equal Extended(51) / 255 exactly, and a
    // quotient taken in double would fail. Float colours are passed on as they stand, and an alpha
    // is read but not kept. The last case puts the colour before the UV and the normals, so values
    // have to be found by name and not by position.
    const std::vector<Case> cases = {
        {"normals", "property float nx\nproperty float ny\nproperty float nz\n", {"0 0 1", "0 1 0", "1 0 0"}, true,
         false, false, {0, 0, 1}, {}, {}},
        {"uchar colours", "property uchar red\nproperty uchar green\nproperty uchar blue\n",
         {"255 0 51", "0 255 0", "0 0 255"}, false, false, true, {}, {}, {1, 0, Extended(51) / 255}},
        {"float colours, alpha left out",
         "property float red\nproperty float green\nproperty float blue\nproperty float alpha\n",
         {"0.5 0.25 1 0.5", "0 0 0 1", "1 1 1 1"}, false, false, true, {}, {}, {0.5, 0.25, 1}},
        {"s t", "property float s\nproperty float t\n", {"0.25 0.75", "1 0", "0 1"}, false, true, false, {}, {0.25, 0.75}, {}},
        {"u v", "property float u\nproperty float v\n", {"0.5 1", "1 0", "0 1"}, false, true, false, {}, {0.5, 1}, {}},
        {"texture_u texture_v", "property float texture_u\nproperty float texture_v\n", {"1 0.5", "1 0", "0 1"}, false,
         true, false, {}, {1, 0.5}, {}},
        {"all, colour first",
         "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty float s\nproperty float t\n"
         "property float nx\nproperty float ny\nproperty float nz\n",
         {"0 255 0 0.5 0.5 0 -1 0", "0 0 0 1 0 0 0 1", "0 0 0 0 0 0 0 1"}, true, true, true, {0, -1, 0}, {0.5, 0.5},
         {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // Each row of a case is added after that vertex's x y z, matching the properties added
        // after kXyz in the header.
        const std::string text = kAsciiHead + "element vertex 3\n" + kXyz + c.vertexProperties +
                                 "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0 " +
                                 c.rows[0] + "\n1 0 0 " + c.rows[1] + "\n0 1 0 " + c.rows[2] + "\n3 0 1 2\n";
        const Outcome out = Ply(text);
        ASSERT_FALSE(out.failed) << c.what << ": " << out.message;
        ASSERT_EQ(out.sink.faces.size(), 1u) << c.what;
        const TFace& f = out.sink.faces[0];
        EXPECT_EQ(f.HasNormals, c.normals) << c.what;
        EXPECT_EQ(f.HasUv, c.uv) << c.what;
        EXPECT_EQ(f.HasColors, c.colors) << c.what;
        if (c.normals) {
            // Compared as the file gives it, including the direction (0,-1,0) of the last case,
            // which the triangle's own plane would not yield.
            EXPECT_EQ((Point{f.Normals[0].X, f.Normals[0].Y, f.Normals[0].Z}), (Point{c.normal.X, c.normal.Y, c.normal.Z}))
                << c.what;
        }
        if (c.uv) {
            EXPECT_EQ(f.Uv[0].U, c.uv0.U) << c.what;
            EXPECT_EQ(f.Uv[0].V, c.uv0.V) << c.what;
            // Each case with UV has 1 as the second vertex's first value, so this shows that the
            // corners do not all receive the first vertex's pair.
            EXPECT_EQ(f.Uv[1].U, 1) << c.what;
        }
        if (c.colors) {
            EXPECT_EQ(f.Colors[0].R, c.color0.R) << c.what;
            EXPECT_EQ(f.Colors[0].G, c.color0.G) << c.what;
            EXPECT_EQ(f.Colors[0].B, c.color0.B) << c.what;
        }
    }
}

TEST_F(IndexedTest, PlyFaceColoursTexcoordsAndTextureFile) {
    // The four corners of a unit square, shared by the two inputs below.
    const std::string vertices = "element vertex 4\n" + kXyz;
    const std::string rows = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
    // A material per distinct face colour, in the order first met; a quad's two triangles share it.
    const Outcome colored = Ply(kAsciiHead + vertices +
                                "element face 3\nproperty list uchar int vertex_indices\nproperty uchar red\n"
                                "property uchar green\nproperty uchar blue\nend_header\n" +
                                rows + "4 0 1 2 3 255 0 0\n3 0 1 3 0 0 255\n3 1 2 3 255 0 0\n");
    ASSERT_FALSE(colored.failed) << colored.message;
    ASSERT_EQ(colored.sink.materials.size(), 2u);
    EXPECT_EQ(colored.sink.materials[0].Color.Str(), "1.0000,0.0000,0.0000");
    EXPECT_EQ(colored.sink.materials[1].Color.Str(), "0.0000,0.0000,1.0000");
    // The red quad gives two triangles with texture 1 and the blue face gets 2. The third face is
    // red again and finds 1, without a third material being defined.
    std::vector<int> textures;
    for (const TFace& f : colored.sink.faces) textures.push_back(f.Texture);
    EXPECT_EQ(textures, (std::vector<int>{1, 1, 2, 1}));

    // Per-face texcoords and the texture image, relative to the file's folder.
    const Outcome textured = Ply("ply\nformat ascii 1.0\ncomment TextureFile maps/wood grain.png\n" + vertices +
                                 "element face 2\nproperty list uchar int vertex_indices\n"
                                 "property list uchar float texcoord\nend_header\n" +
                                 rows + "3 0 1 2 6 0 0 1 0 1 1\n3 0 2 3 0\n");
    ASSERT_FALSE(textured.failed) << textured.message;
    ASSERT_EQ(textured.sink.materials.size(), 1u);
    // The comment's text after TextureFile is taken to the end of the line, blank included, and
    // joined to the folder of the PLY file.
    EXPECT_EQ(textured.sink.materials[0].Image, dir_.File("maps/wood grain.png"));
    // With an image the material has no colour of its own.
    EXPECT_EQ(textured.sink.materials[0].Color.Str(), "");
    ASSERT_EQ(textured.sink.faces.size(), 2u);
    // The list of six numbers holds a U and a V for each corner in turn: (0,0), (1,0) and (1,1).
    // Corners 1 and 2 are checked because only they can show a mix-up of the pairs or of U and V.
    const TFace& first = textured.sink.faces[0];
    EXPECT_TRUE(first.HasUv);
    EXPECT_EQ(first.Texture, 1);
    EXPECT_EQ(first.Uv[2].U, 1);
    EXPECT_EQ(first.Uv[2].V, 1);
    EXPECT_EQ(first.Uv[1].U, 1);
    EXPECT_EQ(first.Uv[1].V, 0);
    // Without UV the image cannot be mapped: the face keeps the solid's colour.
    EXPECT_FALSE(textured.sink.faces[1].HasUv);
    EXPECT_EQ(textured.sink.faces[1].Texture, 0);
}

// Texture ids are 16 bits: 65534 face colours and the texture image.
TEST_F(IndexedTest, PlyFaceColoursUpToTheTexturesThereAreRoomFor) {
    // Builds a PLY whose faces share one triangle and differ in colour alone, so the number of
    // materials equals the number of faces.
    auto colored = [](int faces) {
        std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
                            "property float y\nproperty float z\nelement face " + std::to_string(faces) +
                            "\nproperty list uchar int vertex_indices\nproperty uchar red\nproperty uchar green\n"
                            "property uchar blue\nend_header\n";
        for (double v : {0, 0, 0, 1, 0, 0, 0, 1, 0}) Put(bytes, "float", v, false);
        for (int i = 0; i < faces; ++i) {
            Put(bytes, "uchar", 3, false);
            for (int k : {0, 1, 2}) Put(bytes, "int", k, false);
            // Red and green together hold the face's number, which makes the colour unique for up
            // to 65536 faces. Face 300 gets 44, 1 and 7.
            for (int channel : {i & 255, i >> 8, 7}) Put(bytes, "uchar", channel, false);
        }
        return bytes;
    };
    const Outcome most = Ply(colored(65534));
    ASSERT_FALSE(most.failed) << most.message;
    // The limit itself still has to pass, with the last face holding the highest id there is for a
    // colour.
    EXPECT_EQ(most.sink.materials.size(), 65534u);
    EXPECT_EQ(most.sink.faces.back().Texture, 65534);
    const Outcome over = Ply(colored(65535));
    ASSERT_TRUE(over.failed);
    EXPECT_EQ(over.english, "%s %s: more than 65534 face colours");
    // The face that finds no id left is the 65535th, and the fault counts faces from one.
    EXPECT_EQ(over.values, (std::vector<std::string>{"face", "65535"}));
    // The colours are numbered before anything is passed on. Otherwise a fault this late would
    // come after thousands of textures.
    EXPECT_EQ(over.sink.calls, 0);
}

TEST_F(IndexedTest, TriangleStripsRestartAndKeepTheirWinding) {
    // A strip makes a triangle from each three neighbouring indices and exchanges the first two in
    // every second one, so that they all face the same way. The triangle dropped for its repeated
    // corner still counts in that alternation. If it did not, the last one would come out as C D
    // E, facing the other way.
    const Outcome out = Ply(kAsciiHead + "element vertex 5\n" + kXyz +
                            "element tristrips 1\nproperty list int int vertex_indices\nend_header\n" +
                            AsciiVertices() + "9 0 1 3 2 -1 2 2 3 4\n");
    ASSERT_FALSE(out.failed) << out.message;
    // 0 1 3, then 1 3 2 turned back; after the restart 2 2 3 has a repeated corner, and 2 3 4, the
    // second triangle, is turned back.
    EXPECT_EQ(Triangles(out.sink), (std::vector<Triangle>{{A, B, D}, {D, B, C}, {D, C, E}}));
}

TEST_F(IndexedTest, SmoothOutputKeepsTheFilesNormalsElseComputesThem) {
    ConvertOptions smooth;
    smooth.output.smooth = true;
    const Outcome computed = Ply(AsciiMesh(), smooth);
    ASSERT_FALSE(computed.failed) << computed.message;
    ASSERT_EQ(computed.sink.faces.size(), 3u);
    const T3Pnt& n = computed.sink.faces[0].Normals[0];
    // A computed normal has length one. The squared length is tested, which is 1 in the same case
    // and needs no root.
    EXPECT_NEAR(static_cast<double>(n.X * n.X + n.Y * n.Y + n.Z * n.Z), 1.0, 1e-9);
    // The file's normals have length 2, which no computed normal would have, so they show clearly
    // whose normals arrive.
    const Outcome own =
        Ply(kAsciiHead + "element vertex 3\n" + kXyz + "property float nx\nproperty float ny\nproperty float nz\n"
                "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0 0 0 2\n1 0 0 0 0 2\n"
                "0 1 0 0 0 2\n3 0 1 2\n",
            smooth);
    ASSERT_FALSE(own.failed) << own.message;
    EXPECT_TRUE(own.sink.faces.at(0).HasNormals);
    EXPECT_EQ(own.sink.faces[0].Normals[1].Z, 2);  // as the file has it
}

// A bumpy grid of n x n points, written twice (the second time with its zeros negative), as quads
// and triangles whose corners come from either copy; in OFF, PLY or OBJ.
std::string TwiceWrittenGrid(std::string_view format, int n) {
    std::string vertices, faces;
    int count = 0;
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Writes a coordinate given in quarters as exact decimal text: 7 becomes "1.75".
                // Zero is written "-0" in the second copy, so the copies are equal in value but
                // not in bits.
                auto text = [&](int quarters) {
                    static const char* const fractions[] = {"", ".25", ".5", ".75"};
                    return quarters == 0 ? std::string(copy ? "-0" : "0") : std::to_string(quarters / 4) + fractions[quarters % 4];
                };
                // The grid lies at whole x and y, as both are passed as four quarters each. The
                // height takes 0 to 4 quarters from a pattern that differs between neighbours, so
                // the faces meet at real angles.
                vertices += (format == "obj" ? "v " : "") + text(4 * i) + " " + text(4 * j) + " " + text((i * 7 + j * 3) % 5) + "\n";
            }
    const int base = format == "obj" ? 1 : 0;
    // The number of a grid point's vertex, in the second copy for each third point. The choice
    // rests on the point alone. With n = 12 in OBJ the point (1,1) is 1 + 12 + 1 = 14 in the first
    // copy and, as 1 + 2 is divisible by 3, 144 more: 158.
    auto at = [&](int i, int j) { return std::to_string(base + i * n + j + ((i + 2 * j) % 3 == 0 ? n * n : 0)); };
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            const std::string a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            const std::string head = format == "obj" ? "f " : "";
            // Cells alternate like a chessboard between one quad and two triangles cut along a-c,
            // and count follows with 1 or 2. OFF and PLY put the corner count in front of a face,
            // OBJ does not.
            if ((i + j) % 2) {
                faces += head + (format == "obj" ? "" : "4 ") + a + " " + b + " " + c + " " + d + "\n";
                ++count;
            } else {
                faces += head + (format == "obj" ? "" : "3 ") + a + " " + b + " " + c + "\n" + head + (format == "obj" ? "" : "3 ") +
                         a + " " + c + " " + d + "\n";
                count += 2;
            }
            // Halfway through the grid an OBJ smoothing group begins, so its faces lie partly
            // before it and partly in it.
            if (format == "obj" && i == n / 2 && j == 0) faces += "s 1\n";
        }
    // The counts stand in the header but are known only after the loops, so the text is put
    // together here. Both copies count as vertices: 288 for n = 12.
    const std::string v = std::to_string(2 * n * n), f = std::to_string(count);
    if (format == "off") return "OFF\n" + v + " " + f + " 0\n" + vertices + faces;
    if (format == "ply")
        return "ply\nformat ascii 1.0\nelement vertex " + v +
               "\nproperty float x\nproperty float y\nproperty float z\nelement face " + f +
               "\nproperty list uchar int vertex_indices\nend_header\n" + vertices + faces;
    return vertices + faces;
}

// Smooth output finds a corner's point by its vertex number; the reference path by its value. Both
// give every corner the same normal and keep its own zeros, bit for bit.
TEST_F(IndexedTest, SmoothNormalsByVertexNumberAreThoseByValue) {
    for (const char* format : {"off", "ply", "obj"})
        for (double crease : {30.0, 0.0}) {
            SCOPED_TRACE(testing::Message() << format << ", crease " << crease);
            ConvertOptions options;
            options.output.smooth = true;
            options.stl.creaseDegrees = crease;
            const std::string text = TwiceWrittenGrid(format, 12), leaf = "grid."s + format;
            // The same text and options go through both paths. The two readings differ only in the
            // last argument.
            const Outcome byNumber = Read(format, text, leaf, options), byValue = Read(format, text, leaf, options, true);
            ASSERT_FALSE(byNumber.failed) << byNumber.message;
            ASSERT_EQ(byNumber.sink.faces.size(), byValue.sink.faces.size());
            // The 11 x 11 cells give two triangles each, 242 in all. The bound makes sure that the
            // loops below compare a real mesh and not an empty one.
            ASSERT_GT(byNumber.sink.faces.size(), 100u);
            for (std::size_t f = 0; f < byValue.sink.faces.size(); ++f)
                for (int c = 0; c < 3; ++c) {
                    const TFace &got = byNumber.sink.faces[f], &want = byValue.sink.faces[f];
                    for (int k = 0; k < 3; ++k) {
                        // The bytes are compared because == takes -0 for 0. An extended value
                        // fills 10 bytes, and the rest of its storage is padding whose content
                        // means nothing. Indexing from X relies on X, Y and Z lying next to each
                        // other.
                        ASSERT_EQ(std::memcmp(&(&got.Vertices[c].X)[k], &(&want.Vertices[c].X)[k], 10), 0) << f << " " << c;
                        ASSERT_EQ(std::memcmp(&(&got.Normals[c].X)[k], &(&want.Normals[c].X)[k], 10), 0) << f << " " << c;
                    }
                }
        }
}

TEST_F(IndexedTest, FacesWithEveryCornerOnALineAreCountedInAWarning) {
    Warnings warnings;
    ConvertOptions options;
    options.warnings = &warnings;
    // Points 0 to 3 lie on the x axis, so the first face and the last, the same points backwards,
    // have no area. Only 0 1 4 gives a triangle.
    const Outcome out = Off("OFF\n5 3\n0 0 0\n1 0 0\n2 0 0\n3 0 0\n0 1 0\n4 0 1 2 3\n3 0 1 4\n4 3 2 1 0\n", options);
    ASSERT_FALSE(out.failed) << out.message;
    EXPECT_EQ(out.sink.faces.size(), 1u);
    // One warning for the whole file with the number in it, not one for each face left out.
    ASSERT_EQ(warnings.formats.size(), 1u);
    EXPECT_EQ(warnings.formats[0], "%s faces with every corner on one line left out");
    EXPECT_EQ(warnings.values[0], (std::vector<std::string>{"2"}));
}

// Each fault names its line (text) or its element (binary), and nothing of the object is passed on.
TEST_F(IndexedTest, PlyFaultsNameTheirPlaceAndPassNothing) {
    const std::string head = kAsciiHead + "element vertex 5\n" + kXyz + kFaceList + "end_header\n";
    std::string nan = BinaryMesh(false, "float", "uchar", "int");
    // The first byte after the header, whose last line is 11 characters long. It also serves to
    // cut the other binary cases short. The big endian header is 3 characters shorter, so body +
    // 30 there leaves the 30 bytes of both faces and 3 bytes of the first vertex: 0 of 5 vertices
    // read.
    const std::size_t body = nan.find("end_header\n") + 11;
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    // One vertex is 12 bytes and x another 4, which leads to the second vertex's y. Faults number
    // the elements from one, hence "vertex 2".
    std::memcpy(nan.data() + body + 12 + 4, &notANumber, 4);  // vertex 2's y
    std::string bigIndex = BinaryMesh(true, "float", "uchar", "int");
    // In big endian the last byte is the lowest, so this turns the index 4 into 9, beyond the five
    // vertices.
    bigIndex[bigIndex.size() - 1] = 9;  // the last corner of the last face
    const std::vector<FaultCase> cases = {
        {"not ply", "plx\nformat ascii 1.0\n", "not a PLY file: the first line is not ply", 0},
        {"no format", "ply\nelement vertex 0\nend_header\n", "the PLY header has no format line", 0},
        {"format of another version", "ply\nformat ascii 2.0\nend_header\n",
         "the format line '%s' is not read (ascii, binary_little_endian or binary_big_endian 1.0)", 2},
        {"unknown format", "ply\nformat binary 1.0\nend_header\n",
         "the format line '%s' is not read (ascii, binary_little_endian or binary_big_endian 1.0)", 2},
        {"unknown header word", kAsciiHead + "elements vertex 3\n", "unknown word '%s' in the PLY header", 3, {"elements"}},
        {"a long word shown by its start", kAsciiHead + std::string(100, 'q') + "\n", "unknown word '%s' in the PLY header",
         3, {std::string(64, 'q') + "..."}},
        {"property before element", kAsciiHead + "property float x\n", "a property before any element", 3},
        {"unknown type", kAsciiHead + "element vertex 3\nproperty real x\n", "a property needs a known type and a name", 4},
        {"list length of float type", kAsciiHead + "element face 1\nproperty list float int vertex_indices\n",
         "a list's length needs an integer type", 4},
        {"element without count", kAsciiHead + "element vertex\n", "an element needs a name and a count", 3},
        {"negative count", kAsciiHead + "element vertex -3\n", "an element needs a name and a count", 3},
        {"two vertex elements", kAsciiHead + "element vertex 1\nelement vertex 1\n", "a second %s element", 4, {"vertex"}},
        {"no end_header", kAsciiHead + "element vertex 5\n" + kXyz, "the PLY header ends without end_header", 0},
        {"vertex without z", kAsciiHead + "element vertex 1\nproperty float x\nproperty float y\nend_header\n0 0\n",
         "the vertex element has no x, y and z", 0},
        {"face without indices", kAsciiHead + "element vertex 5\n" + kXyz + "element face 1\nproperty int n\nend_header\n",
         "the face element has no vertex_indices list", 0},
        {"float indices", kAsciiHead + "element vertex 5\n" + kXyz + "element face 1\nproperty list uchar float vertex_indices\nend_header\n",
         "the list %s needs an integer type", 8, {"vertex_indices"}},
        {"too few values", kAsciiHead + "element vertex 5\n" + kXyz + kFaceList + "end_header\n0 0 0\n2 0\n",
         "too few values for a %s element", 11, {"vertex"}},
        {"too many values", head + "0 0 0\n2 0 0 1\n", "more values than a %s element has", 11, {"vertex"}},
        {"more corners than the count", head + AsciiVertices() + "3 0 1 2 3\n", "more values than a %s element has", 15, {"face"}},
        {"no number", head + "0 0 0\n2 0 x\n", "", 11},
        {"index not whole", head + AsciiVertices() + "3 0 1.5 2\n", "'%s' is not a whole number", 15, {"1.5"}},
        {"negative index", head + AsciiVertices() + "3 0 -1 2\n", "vertex index %s out of range", 15, {"-1"}},
        {"index beyond the vertices", head + AsciiVertices() + "4 0 1 2 3\n3 3 2 5\n",
         "vertex index %s out of range (%s vertices)", 16, {"5", "5"}},
        {"index beyond the vertices, faces first",
         kAsciiHead + kFaceList + "element vertex 5\n" + kXyz + "end_header\n3 0 1 2\n3 0 7 2\n" + AsciiVertices(),
         "vertex index %s out of range (%s vertices)", 11, {"7", "5"}},
        {"face of two corners", head + AsciiVertices() + "2 0 1\n", "a face needs three corners", 15},
        {"cut short in the faces", head + AsciiVertices() + "4 0 1 2 3\n", "the file ends in element %s after %s of %s",
         0, {"face", "1", "2"}},
        {"cut short in the vertices", head + "0 0 0\n", "the file ends in element %s after %s of %s", 0,
         {"vertex", "1", "5"}},
        {"data after the last element", AsciiMesh() + "3 0 1 2\n", "data after the last element", 17},
        {"no face", kAsciiHead + "element vertex 1\n" + kXyz + "end_header\n0 0 0\n", "the file holds no face", 0},
        {"faces that give no triangle", kAsciiHead + "element vertex 3\n" + kXyz +
                                            "element tristrips 1\nproperty list int int vertex_indices\nend_header\n"
                                            "0 0 0\n1 0 0\n0 1 0\n7 0 1 1 2 -1 2 2\n",
         "the file holds no face", 0},
        {"binary cut short", BinaryMesh(false, "float", "uchar", "int").substr(0, body + 60 + 10),
         "the file ends in element %s after %s of %s", 0, {"face", "0", "2"}},
        {"binary cut short, faces first", BinaryMesh(true, "float", "uchar", "int", true).substr(0, body + 30),
         "the file ends in element %s after %s of %s", 0, {"vertex", "0", "5"}},
        {"binary trailing bytes", BinaryMesh(false, "float", "uchar", "int") + "\n", "%s bytes after the last element",
         0, {"1"}},
        {"binary not finite", nan, "%s %s: a value is not a finite number", 0, {"vertex", "2"}},
        {"binary index beyond the vertices", bigIndex, "%s %s: vertex index %s out of range (%s vertices)", 0,
         {"face", "2", "9", "5"}},
        {"binary negative list length", kAsciiHead.substr(0, 4) + "format binary_little_endian 1.0\nelement vertex 0\n" + kXyz +
                                            "element face 1\nproperty list char int vertex_indices\nend_header\n\xFF",
         "%s %s: a list of length %s", 0, {"face", "1", "-1"}},
    };
    ExpectFaults("ply", cases);
    // The case of a bad number has no format to be recognised by, so its kind is checked here, on
    // the same input.
    EXPECT_EQ(Ply(head + "0 0 0\n2 0 x\n").kind, Fault::BadNumber);
}

TEST_F(IndexedTest, OffSyntax) {
    struct Case {
        const char* what;
        std::string text;
        // The canonical mesh unless a case gives another list, since these spellings are meant to
        // change nothing.
        std::vector<Triangle> triangles = kMeshTriangles;
    };
    const std::string v = AsciiVertices();
    // In the last case the numbers after the indices are colours: a single one is an index into a
    // colour map, four are red, green, blue and alpha. The corner count at the start of the row
    // decides where the indices end. Comments may follow values on a line or fill lines of their
    // own, even ahead of the keyword.
    const std::vector<Case> cases = {
        {"plain", "OFF\n5 2 0\n" + v + kAsciiFaces},
        {"counts on the keyword's line, no edge count", "OFF 5 2\n" + v + kAsciiFaces},
        {"comments and blank lines anywhere",
         "# made by hand\nOFF # keyword\n\n# counts next\n5 2 7\n0 0 0 # first\n2 0 0\n\n2 1 0\n# between\n0 1 0.5\n"
         "1 2 -0.25\n4 0 1 2 3 # quad\n\n3 3 2 4\n# end\n"},
        {"CR LF and tabs", "OFF\r\n5\t2\t0\r\n0 0 0\r\n2 0 0\r\n2 1 0\r\n0 1 0.5\r\n1 2 -0.25\r\n4\t0 1 2 3\r\n3 3 2 4\r\n"},
        {"a byte order mark", "\xEF\xBB\xBFOFF\n5 2 0\n" + v + kAsciiFaces},
        {"face colours of every form", "OFF\n5 2 0\n" + v + "4 0 1 2 3 7\n3 3 2 4 0.5 0.5 0.5 1\n"},
    };
    for (const Case& c : cases) {
        const Outcome out = Off(c.text);
        ASSERT_FALSE(out.failed) << c.what << ": " << out.message;
        EXPECT_EQ(Triangles(out.sink), c.triangles) << c.what;
        // The source is the same for each spelling, and the name comes from the file, as OFF has
        // no place for one.
        EXPECT_EQ(out.sink.source, "OFF") << c.what;
        EXPECT_EQ(out.sink.name, "model") << c.what;
    }
}

TEST_F(IndexedTest, OffVertexNormalsColoursUvAndFaceColours) {
    struct Case {
        const char* what;
        std::string keyword;
        // The extras are the values the keyword announces after x, y and z.
        std::string first;  // the first vertex's line; the others are "1 0 0" and "0 1 0" with the same extras
        std::string rest;
        bool normals, uv, colors;
        TColor color0;
    };
    // The letters before OFF tell what follows the coordinates, but not in their own order: an
    // STCNOFF line holds the normal, then the colour, then the UV. So "0 0 0 0 0 1 255 255 255 1
    // 0.25 0.75" is the origin, normal (0,0,1), white with an alpha, and UV (0.25,0.75). A colour
    // in bytes comes out divided by 255, one in fractions comes out unchanged, and the alpha may
    // be absent.
    const std::vector<Case> cases = {
        {"NOFF", "NOFF", "0 0 0 0 0 1", " 0 0 1", true, false, false, {}},
        {"COFF bytes", "COFF", "0 0 0 255 0 51 255", " 0 0 0 255", false, false, true, {1, 0, Extended(51) / 255}},
        {"COFF fractions, no alpha", "COFF", "0 0 0 0.5 1 0.25", " 0 0 0", false, false, true, {0.5, 1, 0.25}},
        {"STOFF", "STOFF", "0 0 0 0.25 0.75", " 1 1", false, true, false, {}},
        {"STCNOFF", "STCNOFF", "0 0 0 0 0 1 255 255 255 1 0.25 0.75", " 0 0 1 0 0 0 1 1 1", true, true, true, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const Outcome out =
            Off(c.keyword + "\n3 1 0\n" + c.first + "\n1 0 0" + c.rest + "\n0 1 0" + c.rest + "\n3 0 1 2\n");
        ASSERT_FALSE(out.failed) << c.what << ": " << out.message;
        ASSERT_EQ(out.sink.faces.size(), 1u) << c.what;
        const TFace& f = out.sink.faces[0];
        EXPECT_EQ(f.HasNormals, c.normals) << c.what;
        EXPECT_EQ(f.HasUv, c.uv) << c.what;
        EXPECT_EQ(f.HasColors, c.colors) << c.what;
        // The expected normal and UV are written out here because the cases that have them share
        // the same first vertex values.
        if (c.normals) {
            EXPECT_EQ(f.Normals[0].Z, 1) << c.what;
        }
        if (c.uv) {
            EXPECT_EQ(f.Uv[0].U, 0.25) << c.what;
            EXPECT_EQ(f.Uv[0].V, 0.75) << c.what;
        }
        if (c.colors) {
            EXPECT_EQ(f.Colors[0].R, c.color0.R) << c.what;
            EXPECT_EQ(f.Colors[0].G, c.color0.G) << c.what;
            EXPECT_EQ(f.Colors[0].B, c.color0.B) << c.what;
        }
    }
    // The first three faces give red as bytes, as fractions with alpha 0.5, and as bytes with
    // alpha 255. That they end up in one material shows that neither the form nor the alpha sets
    // colours apart.
    const Outcome faces = Off("OFF\n4 4 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2 255 0 0\n3 0 2 3 1.0 0 0 0.5\n"
                              "3 0 1 3 255 0 0 255\n3 1 2 3 2\n");
    ASSERT_FALSE(faces.failed) << faces.message;
    ASSERT_EQ(faces.sink.materials.size(), 1u);  // 255 0 0 and 1.0 0 0 are one colour
    EXPECT_EQ(faces.sink.materials[0].Color.Str(), "1.0000,0.0000,0.0000");
    std::vector<int> textures;
    for (const TFace& f : faces.sink.faces) textures.push_back(f.Texture);
    EXPECT_EQ(textures, (std::vector<int>{1, 1, 1, 0}));  // a colour map index gives no colour
}

TEST_F(IndexedTest, OffFaultsNameTheirLineAndPassNothing) {
    const std::string v = AsciiVertices();
    // A fault in a row gives that row's line, and one about the file as a whole, such as a wrong
    // keyword or an early end, gives 0. A vertex row is measured by its keyword: 3 numbers for
    // OFF, 6 or 7 for COFF, where the alpha may be left out. In the last case the first four
    // points lie on one line, so both faces vanish and the file counts as having none.
    const std::vector<FaultCase> cases = {
        {"not OFF", "OBJ\n5 2 0\n", "not an OFF file: the first word is not OFF, COFF, NOFF, STOFF or a combination of them", 0},
        {"4OFF", "4OFF\n5 2 0\n", "not an OFF file: the first word is not OFF, COFF, NOFF, STOFF or a combination of them", 0},
        {"empty", "# nothing\n", "not an OFF file: the first word is not OFF, COFF, NOFF, STOFF or a combination of them", 0},
        {"no counts", "OFF\n# none\n", "the file ends before its counts line", 0},
        {"counts not numbers", "OFF\n5 x 0\n", "the counts line needs the numbers of vertices, faces and edges", 2},
        {"one count", "OFF\n5\n", "the counts line needs the numbers of vertices, faces and edges", 2},
        {"vertex of two numbers", "OFF\n5 2 0\n0 0 0\n2 0\n", "a vertex needs %s numbers", 4, {"3"}},
        {"COFF vertex without colour", "COFF\n5 2 0\n0 0 0\n", "a vertex needs %s or %s numbers", 3, {"6", "7"}},
        {"no number", "OFF\n5 2 0\n0 0 0\n2 0 zwei\n", "", 4},
        {"cut short in the vertices", "OFF\n5 2 0\n0 0 0\n", "the file ends after %s of %s vertices", 0, {"1", "5"}},
        {"cut short in the faces", "OFF\n5 2 0\n" + v + "4 0 1 2 3\n", "the file ends after %s of %s faces", 0, {"1", "2"}},
        {"face of two corners", "OFF\n5 2 0\n" + v + "2 0 1\n", "a face needs three corners", 8},
        {"face count no number", "OFF\n5 2 0\n" + v + "x 0 1\n", "a face starts with the number of its corners", 8},
        {"face short of its corners", "OFF\n5 2 0\n" + v + "4 0 1 2\n",
         "a face needs %s corners and none, one, three or four colour numbers", 8, {"4"}},
        {"face with two colour numbers", "OFF\n5 2 0\n" + v + "3 0 1 2 1 1\n",
         "a face needs %s corners and none, one, three or four colour numbers", 8, {"3"}},
        {"index beyond the vertices", "OFF\n5 2 0\n" + v + "4 0 1 2 3\n3 3 2 5\n",
         "vertex index %s out of range (%s vertices)", 9, {"5", "5"}},
        {"negative index", "OFF\n5 2 0\n" + v + "3 0 -1 2\n", "vertex index %s out of range (%s vertices)", 8, {"-1", "5"}},
        {"data after the last face", "OFF\n5 2 0\n" + v + kAsciiFaces + "3 0 1 2\n", "data after the last face", 10},
        {"no face", "OFF\n5 0 0\n" + v, "the file holds no face", 0},
        {"faces that give no triangle", "OFF\n5 2 0\n0 0 0\n1 1 1\n2 2 2\n3 3 3\n0 1 0\n4 0 1 2 3\n4 3 2 1 0\n",
         "the file holds no face", 0},
    };
    ExpectFaults("off", cases);
}

// The bytes of every value a face carries (-0 is not 0), its flags and texture: two readings agree
// only when each of these is the same.
std::vector<std::string> Carried(const Outcome& out) {
    // Ten bytes are the extended value itself. Taking the padding behind it as well would make
    // equal values look different.
    auto bytes = [](std::string& to, const Extended& v) { to.append(reinterpret_cast<const char*>(&v), 10); };
    std::vector<std::string> found;
    for (const TFace& f : out.sink.faces) {
        std::string text;
        for (int c = 0; c < 3; ++c) {
            for (const T3Pnt* p : {&f.Vertices[c], &f.Normals[c]})
                for (const Extended* v : {&p->X, &p->Y, &p->Z}) bytes(text, *v);
            bytes(text, f.Uv[c].U);
            bytes(text, f.Uv[c].V);
        }
        // The texture number and a letter for each flag set, so 1 with normals and UV ends in
        // "1nu". A value left at zero is thereby told apart from one that was read as zero.
        text += std::to_string(f.Texture) + (f.HasNormals ? "n" : "") + (f.HasUv ? "u" : "") + (f.HasColors ? "c" : "");
        found.push_back(text);
    }
    // Each bound becomes an entry of its own, six in all. They are added for a failed reading too,
    // so both paths have to leave the same bounds when they stop at a fault.
    for (const Point* p : {&out.low, &out.high})
        for (const Extended& v : *p) bytes(found.emplace_back("bound "), v);
    return found;
}

// Vertex and face lines of numbers and indices alone are read by a loop of their own; every line
// at its edge gives what the general loop (the reference path's) gives: the same values to the
// bit, or the same fault on the same line.
TEST_F(IndexedTest, OffPlainLinesReadAsEveryOtherLine) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::string v = AsciiVertices(), head = "OFF\n5 2 0\n";
    // A polygon of forty corners around the unit circle. Vertices and face are collected side by
    // side, and the face line is added once both are complete.
    std::string many = "OFF\n40 1 0\n", manyFace = "40";
    for (int k = 0; k < 40; ++k) {
        const double angle = 2 * std::numbers::pi * k / 40;
        many += std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " 0\n";
        manyFace += " " + std::to_string(k);
    }
    // The cases come in pairs around the plain loop's limits: a count of nine digits and one of
    // ten, an index of ten digits and one of eleven. Others hold what it has to leave to the
    // general loop or judge in the same way, such as signs, comments, colours or a number run
    // together with a letter. The NUL is added as a single character, because a literal would end
    // at it.
    const std::vector<Case> cases = {
        {"blanks of every kind around and between", head + " 0\t0\v0 \n2\f0  0\t\n2 1 0\n0 1 0.5\n1 2 -0.25\n"
                                                            "\t4 0\t1 2  3 \n3\v3 2\f4\n"},
        {"CR LF and lone CR", "OFF\r\n5 2 0\r\n0 0 0\r2 0 0\r\n2 1 0\r0 1 0.5\r\n1 2 -0.25\r4 0 1 2 3\r\n3 3 2 4\r"},
        {"exponents, signs, -0", head + "-0 +0 0e0\n2e0 -0.0 .0\n2.0E+00 1E-0 -0e5\n0 1 5e-1\n1 2 -25e-2\n" + kAsciiFaces},
        {"long numbers and a bare exponent", head + "0.00000000000000000000000001 0 0\n2.000000000000000000001 0 0\n"
                                                    "2 1 0\n0 1 0.5e\n1 2 -0.250000000000000000000000000000000000000000000000000000001\n" +
                                                    kAsciiFaces},
        {"comments after values and indices", head + "0 0 0#a\n2 0 0 # b\n2 1 0\n0 1 0.5\n1 2 -0.25\n4 0 1 2 3#c\n3 3 2 4 # d\n"},
        {"leading zeros, nine-digit count, ten-digit index", head + v + "000000004 0 01 002 0000000003\n3 3 2 4\n"},
        {"face colours", head + v + "4 0 1 2 3 1\n3 3 2 4 255 0 0\n"},
        {"a face of more corners than the plain loop holds", many + manyFace + "\n"},
        {"NOFF", "NOFF\n3 1\n0 0 0 0 0 1\n1 0 0 0 0 -0\n0 1 0 0 0 1e0\n3 0 1 2\n"},
        {"STOFF", "STOFF\n3 1\n0 0 0 0.25 0.75\n1 0 0 1 1\n0 1 0 -0 1\n3 0 1 2\n"},
        {"COFF", "COFF\n3 1\n0 0 0 1 0 0\n1 0 0 0 1 0 1\n0 1 0 0 0 255\n3 0 1 2\n"},
        {"a vertex of four numbers", head + "0 0 0 0\n" + v},
        {"a vertex of two numbers and a comment", head + "0 0 # 0\n" + v},
        {"a number that is none", head + "0 0 0\n2 0 1x\n"},
        {"a number of 64 characters", head + "0 0 " + std::string(64, '1') + "\n"},
        {"a NUL in a number", head + "0 0 "s + '1' + '\0' + "\n"},
        {"an index equal to the count", head + v + "4 0 1 2 3\n3 3 2 5\n"},
        {"an eleven-digit index", head + v + "4 0 1 2 00000000003\n3 3 2 4\n"},
        {"a ten-digit count", head + v + "0000000004 0 1 2 3\n3 3 2 4\n"},
        {"a signed index", head + v + "4 0 +1 2 3\n3 3 2 4\n"},
        {"a face of two corners", head + v + "2 0 1\n3 3 2 4\n"},
        {"a face short of its corners", head + v + "4 0 1 2\n3 3 2 4\n"},
    };
    for (const Case& c : cases) {
        // Neither result is assumed to be right or to fail. The general reading says what the
        // plain one must give.
        const Outcome plain = Read("off", c.text, "model.off"), general = Read("off", c.text, "model.off", {}, true);
        EXPECT_EQ(plain.failed, general.failed) << c.what << ": " << plain.message << " / " << general.message;
        // The shown message is compared besides its format and values, as a fault without an
        // English format differs from another in its message alone.
        EXPECT_EQ(plain.message, general.message) << c.what;
        EXPECT_EQ(plain.english, general.english) << c.what;
        EXPECT_EQ(plain.values, general.values) << c.what;
        EXPECT_EQ(plain.line, general.line) << c.what;
        EXPECT_EQ(Carried(plain), Carried(general)) << c.what;
        // Two readings that both give nothing would agree as well, so a successful one has to hold
        // a face.
        if (!general.failed) {
            EXPECT_FALSE(plain.sink.faces.empty()) << c.what;
        }
    }
}

// Through the whole run: recognised by name and by content, one object named after the file.
TEST_F(IndexedTest, ConvertWritesOneObjectNamedAfterTheFile) {
    // The ending is in capitals on purpose: the reader has to be found by it all the same, and the
    // object is to be called Gear as the file is written.
    WriteFile(dir_.File("Gear.PLY"), BinaryMesh(false, "float", "uchar", "int"));
    ConvertOptions options;
    // The options hold a pointer to the registry's own reader, so nothing is copied.
    options.format = &ReaderFor("Gear.PLY");
    EXPECT_EQ(options.format->name, "ply");
    NullStatus status;
    meshmill::Convert(dir_.File("Gear.PLY"), dir_.File("gear.pov"), options, status);
    const std::string pov = ReadFile(dir_.File("gear.pov"));
    EXPECT_NE(pov.find("// converted from PLY data"), std::string::npos) << pov;
    EXPECT_NE(pov.find("// OBJECT Gear"), std::string::npos) << pov;
    // The triangle D C E with four decimals. It is the last of the three and the one that did not
    // come from the quad, so its corners do not depend on how the quad is cut.
    EXPECT_NE(pov.find("< 0.0000, 1.0000, 0.5000 >,  < 2.0000, 1.0000, 0.0000 >,  < 1.0000, 2.0000, -0.2500 >"),
              std::string::npos)
        << pov;
    EXPECT_EQ(ReaderFor("x.off").name, "off");
    // A PLY file is recognised beyond doubt by its first lines, while the OFF keyword makes a file
    // no more than likely. Comments, blank lines and leading blanks may come before that keyword,
    // but one inside a comment does not count, as the "solid x" case shows.
    EXPECT_EQ(ReaderNamed("ply")->contentFit("ply\nformat ascii 1.0\n", std::nullopt), ContentFit::Certain);
    EXPECT_EQ(ReaderNamed("off")->contentFit("COFF\n3 1 0\n", std::nullopt), ContentFit::Likely);
    EXPECT_EQ(ReaderNamed("off")->contentFit("# made by hand\n\n  NOFF 3 1 0\n", std::nullopt), ContentFit::Likely);
    EXPECT_EQ(ReaderNamed("off")->contentFit("# OFF\nsolid x\n", std::nullopt), ContentFit::No);
}

}  // namespace
}  // namespace meshmill
