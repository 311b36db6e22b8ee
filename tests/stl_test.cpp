// STL input: ASCII quirks, binary layout and colours, the choice between the two, errors, and
// the vertex normals of smooth output.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/lines.h"
#include "core/numbers.h"
#include "core/read/registry.h"
#include "core/read/stl_reader.h"
#include "core/run.h"
#include "core/testing.h"
#include "core/warnings.h"
#include "support/mesh2_text.h"
#include "support/null_status.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::NullStatus;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using namespace std::string_literals;

// The lines of text that hold needle, in order.
std::vector<std::string> LinesWith(const std::string& text, std::string_view needle) {
    // Only CR LF ends a line here, so a lone CR or LF stays inside the line it stands in. An empty
    // needle matches each line, which CornersAndColours uses to get the whole text split up.
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        // Text after the last CR LF counts as a line too; start then lands two past the end and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find(needle) != std::string::npos) found.push_back(line);
        start = end + 2;
    }
    return found;
}

// What the union form writes for the corners of kUnit: four decimals, and two blanks between
// corners. The tests compare whole lines with it, so a change to the layout of triangles has to be
// made here as well.
const std::string kTriangle =
    "    triangle { < 0.0000, 0.0000, 0.0000 >,  < 1.0000, 0.0000, 0.0000 >,  < 0.0000, 1.0000, 0.0000 > }";

// One facet as a binary record: nine corner coordinates and the attribute word.
struct Record {
    // Three corners one after the other, each as x, y, z.
    std::vector<float> corners;
    std::uint16_t attribute = 0;
    // Comes first in the file but last in the struct, so that a test can write just {corners} or
    // {corners, attribute} and leave the normal to its default.
    std::vector<float> normal = {0, 0, 1};
};

// Shifts give the little-endian order of the format whatever the byte order of the machine. For
// example 1.0f has the bits 0x3F800000 and is appended as 00 00 80 3F.
void PutFloat(std::string& to, float value) {
    auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) to += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// header is padded with NULs to 80 bytes; count defaults to the number of records.
std::string Binary(std::string header, const std::vector<Record>& records, long count = -1) {
    // A binary STL is an 80-byte header, a 32-bit count and 50 bytes for each facet, so one record
    // gives 84 + 50 = 134 bytes. The resize also cuts a header longer than 80, which keeps the
    // count in its place.
    header.resize(80, '\0');
    // Only a negative count asks for the default. Zero is a count like any other, so a test can
    // claim no facets before a hundred records.
    auto n = static_cast<std::uint32_t>(count < 0 ? static_cast<long>(records.size()) : count);
    for (int i = 0; i < 4; ++i) header += static_cast<char>((n >> (8 * i)) & 0xFF);
    // Each record takes 12 bytes of normal, 36 of corners and 2 of attribute, low byte first. The
    // length of corners is not checked: with other than nine values each later record would be
    // shifted.
    for (const Record& r : records) {
        for (float v : r.normal) PutFloat(header, v);
        for (float v : r.corners) PutFloat(header, v);
        header += static_cast<char>(r.attribute & 0xFF);
        header += static_cast<char>(r.attribute >> 8);
    }
    return header;
}

// The corners (0,0,0), (1,0,0) and (0,1,0), with no attribute bits set; it converts to kTriangle.
const Record kUnit{{0, 0, 0, 1, 0, 0, 0, 1, 0}};
const TestKnobs kReference{.referencePath = true};  // read and written by the exact code

// Each test gets its own folder, in which Convert stores the input and writes out.pov. A later
// conversion in the same test uses the same output name, so its bytes must be taken from the
// return value or from Failure before the next one runs.
class StlTest : public ::testing::Test {
protected:
    // Handed to each conversion and read afterwards for the bounds of what was converted.
    ShownState shown_;

    // Converts bytes stored as leaf; returns the output's bytes.
    std::string Convert(std::string_view bytes, ConvertOptions options = {}, const std::string& leaf = "mesh.stl",
                        const TestKnobs& knobs = {}) {
        // The file's name is part of the test: a solid without a name is called after it, so the
        // default leaf gives "mesh". The format is set here and replaces whatever the caller's
        // options held.
        WriteFile(dir_.File(leaf), bytes);
        options.format = ReaderNamed("stl");
        // The qualified name is needed, because inside the class the member Convert hides the free
        // function.
        meshmill::Convert(dir_.File(leaf), Out(), options, status_, shown_, knobs);
        return ReadFile(Out());
    }
    // The message of the error that the conversion raises ("" when none), and the output it left.
    std::string Failure(std::string_view bytes, std::string& output, ConvertOptions options = {},
                        const TestKnobs& knobs = {}) {
        // Only Exception is caught; anything else goes on to gtest and fails the test. An empty
        // message therefore stands for a conversion that ran to its end.
        std::string message;
        try {
            Convert(bytes, options, "mesh.stl", knobs);
        } catch (const Exception& e) {
            message = e.Message();
        }
        // Read after the catch, so that it also holds what a failed conversion left behind. Many
        // tests compare just that part.
        output = ReadFile(Out());
        return message;
    }
    std::string Out() const { return dir_.File("out.pov"); }

    TempDir dir_;
    NullStatus status_;
};

// Each text is one way of writing the same facet, so the expected triangle is the same for all of
// them and only the object's name differs. Cases that contain control bytes put 80 blanks in
// front, since a control byte among the first 84 bytes makes the file count as binary.
TEST_F(StlTest, AsciiQuirksGiveEveryFacet) {
    struct Case {
        const char* what;
        std::string text;
        // Names expected after "// OBJECT ", in file order; "mesh" where the solid line gives
        // none.
        std::vector<std::string> objects;
    };
    // The facet most cases share, seven lines ended by LF. Cases about line ends, blanks or number
    // shapes spell out their own.
    const std::string facet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    const std::vector<Case> cases = {
        {"plain", "solid part\n" + facet + "endsolid part\n", {"part"}},
        {"upper case keywords",
         "SOLID part\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 0 1 0\nENDLOOP\nENDFACET\n"
         "ENDSOLID part\n",
         {"part"}},
        {"blanks and tabs",
         "  \tsolid \t part \t\n\t facet   normal\t0 0 1\n  outer\t loop\n\tvertex\t0  0\t 0 \n   vertex 1\t\t0 0\t\n"
         "vertex 0 1 0\n endloop\n endfacet\n\tendsolid\n",
         {"part"}},
        {"CR line ends", "solid part\r" + std::string("facet normal 0 0 1\router loop\rvertex 0 0 0\rvertex 1 0 0\r") +
                             "vertex 0 1 0\rendloop\rendfacet\rendsolid part\r",
         {"part"}},
        {"CR LF line ends", "solid part\r\nfacet normal 0 0 1\r\nouter loop\r\nvertex 0 0 0\r\nvertex 1 0 0\r\n"
                            "vertex 0 1 0\r\nendloop\r\nendfacet\r\nendsolid part\r\n",
         {"part"}},
        {"blank lines anywhere", "\n\n  \nsolid part\n\nfacet normal 0 0 1\n\nouter loop\nvertex 0 0 0\n\nvertex 1 0 0\n"
                                 "vertex 0 1 0\n\nendloop\nendfacet\n\n\nendsolid part\n\n\n",
         {"part"}},
        {"end solid in two words", "solid part\n" + facet + "end solid part", {"part"}},
        {"integers and exponents",
         "solid part\nfacet normal 0 0 1e0\nouter loop\nvertex 0 -0 0.0e5\nvertex 1e0 0E-3 +0\nvertex .0 10e-1 0\n"
         "endloop\nendfacet\nendsolid\n",
         {"part"}},
        {"no name: the file's", "solid\n" + facet + "endsolid\n", {"mesh"}},
        {"byte order mark", "\xEF\xBB\xBFsolid part\n" + facet + "endsolid part\n", {"part"}},
        {"name with blanks kept inside", "solid big part  \n" + facet + "endsolid big part\n", {"big part"}},
        {"a vertex line past 255 characters",
         "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1" + std::string(250, ' ') +
             "0\nendloop\nendfacet\nendsolid part\n",
         {"part"}},
        {"a megabyte of blanks in a vertex line",
         "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1" + std::string(1 << 20, ' ') +
             "0\t0\nvertex 0 1 0\nendloop\nendfacet\nendsolid part\n",
         {"part"}},
        // Past the first 84 bytes, as below.
        {"tabs, vertical tabs and form feeds between numbers",
         "solid part\n" + std::string(80, ' ') + "\nfacet normal 0 0 1\nouter loop\nvertex\t0\t0\v0\t\nvertex 1\f0 \t 0\nvertex 0 1\v\f0\nendloop\nendfacet\nendsolid part\n",
         {"part"}},
        {"63 characters are a number",
         "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0." + std::string(61, '0') + "\nvertex 1 0 0\nvertex 0 1 " +
             std::string(62, '0') + "\nendloop\nendfacet\nendsolid part\n",
         {"part"}},
        // Past the first 84 bytes: there a control byte would make the file binary.
        {"Ctrl-Z lines are no end", "solid part\n" + std::string(80, ' ') + "\n\x1A\n" + facet + "endsolid part\n\x1A", {"part"}},
    };
    for (const Case& c : cases) {
        // Names the case in the failure message, since all cases go through the same assertions.
        SCOPED_TRACE(c.what);
        std::string out = Convert(c.text);
        EXPECT_EQ(LinesWith(out, "triangle"), std::vector<std::string>{kTriangle});
        // The default path and the exact one must agree on the whole output, not only on the
        // triangle line.
        EXPECT_EQ(Convert(c.text, {}, "mesh.stl", kReference), out) << "the exact path reads the same";
        std::vector<std::string> objects;
        for (const std::string& name : c.objects) objects.push_back("// OBJECT " + name);
        EXPECT_EQ(LinesWith(out, "// OBJECT"), objects);
    }
}

// Every corner value the ASCII reader passes on.
class CornerRecorder final : public MeshSink {
public:
    void BeginFile(std::string_view) override {}
    void BeginSolid(const SolidInfo&) override {}
    void DefineTexture(std::uint16_t, const Material&) override {}
    // Nine values a facet, x, y and z of each corner in turn. Value i thus belongs to facet i / 9,
    // corner i / 3 % 3 and coordinate i % 3, which helps to find a mismatch reported by its index.
    void Facet(const TFace& face) override {
        for (const T3Pnt& v : face.Vertices)
            for (const Extended* x : {&v.X, &v.Y, &v.Z}) values.push_back(*x);
    }
    void EndSolid(const SolidInfo&) override {}
    void EndFile() override {}
    std::vector<Extended> values;
};

// The value of an 80-bit extended takes ten bytes; what the compiler adds behind them is padding
// with no defined content and must not be compared. Comparing bytes also tells -0 from 0, which ==
// would treat as equal.
bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

// The numbers of the shape most exporters write are read by a shorter way; it and everything
// next to its limits must give the exact value, bit for bit, also where a line crosses a fill of
// the read buffer and what lies behind it is left from an earlier line.
TEST_F(StlTest, AsciiNumbersOfEveryShapeAreTheExactValue) {
    // Grouped around the limits of the short shape: seven, eight and nine decimals, eight and nine
    // digits before the point, a missing digit on either side of it, exponents around 26 and 27.
    // "2.5e" and "2.5e+" have no exponent digits and still count as numbers. There are 37 tokens,
    // which is no multiple of three.
    const std::vector<std::string> tokens = {
        "2.699870", "-0.026505", "0.000000", "-0.000000", "1.5", "-1.5", "0.5", "9.9999999", "1.12345678", "1.123456789", "0.0000000001",
        "12345678.1234567", "123456789.5", "99999999.9999999", ".5", "5.", "+1.5", "-.5", "7", "-0", "12",
        "1.000000e+01", "1.000000E-01", "-2.5e+027", "1.5e-026", "1.5e-027", "3.25e1", "3.25e-1", "6.5e0",
        "1.5e+1234", "2.5e", "2.5e+", "1e5", "4.9406564584124654e-324", "0.1000000", "0.0000001",
        "1.7976931348623157e308"};
    // Six separators, taken in turn. The 39 numbers of a round are no multiple of six, so a token
    // meets other blanks in later rounds.
    const char* blanks[] = {" ", "\t", "  ", "\v", "\f", " \t "};
    // Leaves a facet open, ready for the first vertex line; the loop below closes it after three
    // corners and opens the next one.
    const std::string head = "solid part\nfacet normal 0 0 1\nouter loop\n";
    std::string text = head;
    std::vector<Extended> expected;
    // Kept beside expected only to name the token when a value is wrong, so both must grow
    // together.
    std::vector<std::string> read;  // each value's token
    // corners counts vertex lines, not numbers, and blank runs on over all rounds.
    std::size_t corners = 0, blank = 0;
    // More than three fills of the 64 KiB buffer, the tokens' lengths and places ever shifting.
    for (int round = 0; text.size() < 4 * LineFile::DefaultBufferSize; ++round) {
        // With 37 tokens this runs 13 times a round, and the modulo below wraps the last line
        // round to the first tokens: in round 0 it takes tokens 36, 0 and 1. Each round starts one
        // token further on, so a token changes its column and its place in the buffer.
        for (std::size_t i = 0; i < tokens.size(); i += 3) {
            text += round % 2 ? "  vertex" : "vertex";
            for (std::size_t k = 0; k < 3; ++k) {
                const std::string& token = tokens[(i + k + static_cast<std::size_t>(round)) % tokens.size()];
                text += blanks[blank++ % std::size(blanks)] + token;
                // The expected value comes from the reference parser, not from a literal, so the
                // test asks for agreement with that parser bit for bit.
                expected.push_back(ParseNumberReference(token));
                read.push_back(token);
            }
            text += round % 3 == 0 ? " \n" : "\n";
            // Three corners complete a facet. The next one is opened at once, so the text after
            // the loop can count on an open facet.
            if (++corners % 3 == 0) text += "endloop\nendfacet\nfacet normal 0 0 1\nouter loop\n";
        }
    }
    // Thirteen lines a round can leave the last facet with one or two corners, and a facet without
    // three is an error. Vertex lines of zeros fill it up, with their values added to expected and
    // read as well.
    while (corners % 3 != 0) {
        text += "vertex 0 0 0\n";
        for (int k = 0; k < 3; ++k) expected.push_back(0), read.push_back("0");
        ++corners;
    }
    text += "endloop\nendfacet\nendsolid part\n";
    WriteFile(dir_.File("mesh.stl"), text);
    // The reader is called directly, without a writer behind it. Through Convert the values would
    // be rounded to four decimals and differences in the last bits would not show.
    for (bool reference : {false, true}) {
        SCOPED_TRACE(reference ? "the exact path" : "the direct path");
        CornerRecorder sink;
        ShownState shown;
        RunState run(shown, status_, reference);
        run.Start();
        LineFile input;
        input.OpenRead(dir_.File("mesh.stl"));
        SolidInfo solid;
        ConvertOptions options;
        options.format = ReaderNamed("stl");
        options.format->read(ReadRun{input, sink, solid, run, dir_.File("mesh.stl"), options});
        // Must hold before the loop, which indexes both lists by the same number. A missing value
        // would also shift each one after it and hide the real place.
        ASSERT_EQ(sink.values.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(SameBits(sink.values[i], expected[i])) << "value " << i << ": " << read[i];
    }
}

// What one read of an ASCII file gave: every corner passed on, the bounds, the error if any.
struct AsciiRead {
    // On an error these are the corners passed on before it, so a comparison also covers how far
    // the reader got.
    std::vector<Extended> corners;
    // The bounds the run collected while reading.
    T3Pnt max, min;
    std::string message;
};

bool SamePoint(const T3Pnt& a, const T3Pnt& b) { return SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.Z, b.Z); }

// One complete read with its own sink, bounds and run state, so that reads can be compared without
// one leaving anything to the next. The buffer size is a parameter because the place where a fill
// ends decides which facets lie whole in the buffer.
AsciiRead ReadAscii(const std::string& file, bool reference, std::size_t bufferSize, StatusSink& status) {
    AsciiRead result;
    CornerRecorder sink;
    ShownState shown;
    RunState run(shown, status, reference);
    run.Start();
    LineFile input(bufferSize);
    input.OpenRead(file);
    SolidInfo solid;
    ConvertOptions options;
    options.format = ReaderNamed("stl");
    // The error is kept as text instead of being passed on, and the results are copied after the
    // catch. A read that stops half-way can so be compared corner by corner like one that
    // succeeds.
    try {
        options.format->read(ReadRun{input, sink, solid, run, file, options});
    } catch (const Exception& e) {
        result.message = e.Message();
    }
    result.corners = sink.values;
    result.max = shown.MaxPnt;
    result.min = shown.MinPnt;
    return result;
}

// A facet laid out as most writers lay it out is taken whole where it lies in the read buffer;
// any other layout, and a facet the buffer cuts, is read line by line. Both must give what the
// exact path gives, bit for bit, with the same error on the same line: each case's facet stands
// between plain ones, in buffers whose ends fall everywhere in the facets.
TEST_F(StlTest, AsciiFacetsTakenWholeReadAsLineByLine) {
    struct Case {
        const char* what;
        std::string facet;
        std::string message;  // "" when the case's facet reads
    };
    // Seven lines with the usual indents, 167 bytes long. Its numbers mix the common shapes with a
    // negative zero, a whole number and exponents in both cases.
    const std::string plain =
        " facet normal 0 0 1\n  outer loop\n   vertex 2.700000 -0.026505 1.000000e+01\n   vertex -0.000000 0.5 7\n"
        "   vertex 12345678.12345678 -3.25E-3 0.000001\n  endloop\n endfacet\n";
    // Joins the parts with the given line end after each one, the last included, so that the same
    // facet can be built with LF, CR LF or a lone CR.
    auto lines = [](std::initializer_list<const char*> parts, const char* end) {
        std::string text;
        for (const char* part : parts) text += part + std::string(end);
        return text;
    };
    // The full seven-line facet around three given vertex lines; cases that bend another line use
    // lines instead.
    auto facet = [&](const char* a, const char* b, const char* c, const char* end = "\n") {
        return lines({"facet normal 0 0 1", "outer loop", a, b, c, "endloop", "endfacet"}, end);
    };
    // Three corner lines that read without fault. A case replaces one of them, so that the fault
    // lies in a known place.
    const char* v0 = "vertex 1.5 2.25 -3.125";
    const char* v1 = "vertex 0.1 0.2 0.3";
    const char* v2 = "vertex 1e5 -0 9.99999999";
    const std::vector<Case> cases = {
        {"plain", plain, ""},
        {"no indent, LF", facet(v0, v1, v2), ""},
        {"CR LF", facet(v0, v1, v2, "\r\n"), ""},
        {"lone CR", facet(v0, v1, v2, "\r"), ""},
        {"CR LF and lone CR mixed", "facet normal 0 0 1\router loop\r\n" + lines({v0, v1, v2}, "\r") + "endloop\r\nendfacet\r", ""},
        {"upper case", "FACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 1 2 3\nVertex 4 5 6\nvErTeX 7 8 9\nENDLOOP\nEndFacet\n", ""},
        {"tabs, vertical tabs, form feeds and trailing blanks",
         "\tfacet\tnormal 0 0 1 \t\n\v outer\tloop\f\n\tvertex\t1.5\v2.25\f-3.125\t \n vertex  0.1   0.2    0.3\n"
         "vertex 1 2 3 \n\f endloop \n\t endfacet\t\n", ""},
        {"no normal, odd outer line, words after the end lines",
         "facet\nouter\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\nendloop of this facet\nendfacet here\n", ""},
        {"a normal of any text", "facet normal x \x01 \x1A\nouter loop\n" + lines({v0, v1, v2}, "\n") + "endloop\nendfacet\n", ""},
        {"long outer loop line", "facet normal 0 0 1\nouter loop" + std::string(40, ' ') + "and more\n" +
                                     lines({v0, v1, v2}, "\n") + "endloop\nendfacet\n", ""},
        {"numbers of other shapes", facet("vertex +1.5 .5 5.", "vertex 123456789.5 1.123456789 1.5e-30", "vertex 1.5e+1234 1e-5 -.0"), ""},
        {"exponents at the limits", facet("vertex 1.5e-27 1.5e+27 1.5e-26", "vertex 2.5e-028 2.5e28 1.0E000", "vertex 1.5e+0027 1E3 7e-0"), ""},
        {"-0 and zeros", facet("vertex -0 -0.0 -0.000000", "vertex 0 0.0 0e0", "vertex -0e5 00000000.00000000 -00"), ""},
        {"63 characters", facet(("vertex 0." + std::string(61, '1') + " 1 2").c_str(), v1, v2), ""},
        {"a blank line inside", "facet normal 0 0 1\nouter loop\n\n" + lines({v0, v1, v2}, "\n") + "endloop\nendfacet\n", ""},
        {"a long blank run", facet(("vertex 1" + std::string(300, ' ') + "2 3").c_str(), v1, v2), ""},
        {"facet and endfacet words run on", "facetnormal 0 0 1\nouter loop\n" + lines({v0, v1, v2}, "\n") + "endloop\nendfacets\nendfacet\n", ""},
        {"a corner where the outer line is", "facet normal 0 0 1\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\nendloop\nendfacet\n", ""},
        {"a fourth corner where the outer line is",
         "facet normal 0 0 1\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\nvertex 1 1 1\nendloop\nendfacet\n",
         "Zeile 14: eine Facette braucht drei Ecken"},
        {"no endloop", "facet normal 0 0 1\nouter loop\n" + lines({v0, v1, v2}, "\n") + "endfacet\n", ""},
        {"a decimal comma", facet(v0, "vertex 0,1 0.2 0.3", v2), "Zeile 13: '0,1' ist kein g\xFCltiger Gleitkommawert"},
        {"a letter after a number", facet(v0, v1, "vertex 1 2 3x"), "Zeile 14: '3x' ist kein g\xFCltiger Gleitkommawert"},
        {"a sign right after a number", facet(v0, "vertex 1.5-2.5 3.5", v2),
         "Zeile 13: '1.5-2.5' ist kein g\xFCltiger Gleitkommawert"},
        {"a NUL after a number", "facet normal 0 0 1\nouter loop\n" + lines({v0, v1}, "\n") + "vertex 1 2 3\0\nendloop\nendfacet\n"s,
         "Zeile 14: '3\0' ist kein g\xFCltiger Gleitkommawert"s},
        {"two numbers", facet(v0, "vertex 1.5 2.5", v2), "Zeile 13: eine Ecke braucht drei Zahlen"},
        {"four numbers", facet(v0, v1, "vertex 1.5 2.5 3.5 4.5"), "Zeile 14: eine Ecke braucht drei Zahlen"},
        {"no blank after vertex", facet(v0, "vertex1.5 2.5 3.5", v2), "Zeile 16: eine Facette braucht drei Ecken"},
        {"two corners", "facet normal 0 0 1\nouter loop\n" + lines({v0, v1}, "\n") + "endloop\nendfacet\n",
         "Zeile 15: eine Facette braucht drei Ecken"},
        {"four corners", "facet normal 0 0 1\nouter loop\n" + lines({v0, v1, v2, v0}, "\n") + "endloop\nendfacet\n",
         "Zeile 15: eine Facette braucht drei Ecken"},
        {"a solid inside", "facet normal 0 0 1\nouter loop\n" + lines({v0, v1, v2}, "\n") + "endloop\nsolid inner\nendfacet\n",
         "Zeile 16: Solid 's' endet ohne endsolid"},
        {"the end of the solid in the facet", "facet normal 0 0 1\nouter loop\n" + lines({v0, v1, v2}, "\n") + "endsolid\n"
         "endfacet\n", "Zeile 19: eine Ecke au\xDF" "erhalb eines Solids"},
    };
    // Every size from one that holds no facet to one that holds two, and the usual one.
    std::vector<std::size_t> sizes = {LineFile::DefaultBufferSize};
    // The plain facet has 167 bytes, so a buffer of 100 cannot hold one and a buffer of 400 holds
    // two. Going up byte by byte makes the fills end at ever other places in the lines.
    for (std::size_t size = 100; size <= 400; ++size) sizes.push_back(size);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Line 10 is the case's first. The case again between plain facets shifts every
        // buffer's end through both, and a fault at the end shows the count of lines.
        std::string text = "solid s\n" + plain + "  \n" + c.facet;
        // One copy would meet only a few of the places where a buffer can end; twenty pairs of
        // facets of different length spread them. For a case that fails, reading already stops in
        // the first copy.
        for (int i = 0; i < 20; ++i) text += plain + c.facet;
        // This corner with two numbers makes each text fail in the end. Where the case itself
        // reads, the message carries the number of this last line, so a miscounted line anywhere
        // before it shows up.
        text += "vertex 1 2\nendsolid s\n";
        WriteFile(dir_.File("mesh.stl"), text);
        // The exact path with the usual buffer gives the yardstick; the sizes below are all read
        // the other way and compared with it.
        const AsciiRead exact = ReadAscii(dir_.File("mesh.stl"), true, LineFile::DefaultBufferSize, status_);
        // A readable case must get as far as the fault at the end. Its line number differs from
        // case to case, so only the tail of the message is checked here; the comparison below
        // covers the number.
        if (c.message.empty())
            EXPECT_TRUE(exact.message.ends_with(": eine Ecke braucht drei Zahlen")) << exact.message;
        else
            EXPECT_EQ(exact.message, c.message);
        for (std::size_t size : sizes) {
            SCOPED_TRACE(size);
            // The default size is among these too, so the two paths also meet with the same
            // buffer.
            const AsciiRead read = ReadAscii(dir_.File("mesh.stl"), false, size, status_);
            EXPECT_EQ(read.message, exact.message);
            ASSERT_EQ(read.corners.size(), exact.corners.size());
            for (std::size_t i = 0; i < exact.corners.size(); ++i)
                ASSERT_TRUE(SameBits(read.corners[i], exact.corners[i])) << "value " << i;
            // Bounds are compared apart from the corners, since a facet passed on correctly could
            // still be missing from them.
            EXPECT_TRUE(SamePoint(read.max, exact.max));
            EXPECT_TRUE(SamePoint(read.min, exact.min));
        }
    }
}

// The render format's 255-character cut once made this corner's z 2.0000.
TEST_F(StlTest, LongLinesAreReadWhole) {
    // The third corner's line has 6 + 240 + 11 = 257 characters, so the last two digits of its z
    // lie past character 255. The expected 2.7183 comes out only when they are read too.
    const std::string text = "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex" +
                             std::string(240, ' ') + "0 1 2.71828\nendloop\nendfacet\nendsolid part\n";
    const std::vector<std::string> triangle = {
        "    triangle { < 0.0000, 0.0000, 0.0000 >,  < 1.0000, 0.0000, 0.0000 >,  < 0.0000, 1.0000, 2.7183 > }"};
    EXPECT_EQ(LinesWith(Convert(text), "triangle"), triangle);
    EXPECT_EQ(LinesWith(Convert(text, {}, "mesh.stl", kReference), "triangle"), triangle);
}

TEST_F(StlTest, SeveralAsciiSolidsInTheRenderLayout) {
    // The colour is given as text and must appear in the pigment just as written, "0.5,0.25,1",
    // not reformatted to four decimals.
    ConvertOptions options;
    options.stl.color = "0.5,0.25,1";
    std::string out = Convert(
        "solid a\nfacet normal 0 0 5\nouter loop\nvertex 1 2 3\nvertex 4.5 -0.25 0\nvertex 10 20 30\nendloop\nendfacet\n"
        "endsolid a\nsolid b\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
        "endfacet\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 0 0 0\nvertex 0 0 0\nendloop\nendfacet\n"
        "endsolid b\n",
        options);
    // Builds the expected text of one object. The name stands at the start and in the closing
    // comment, and each line ends in CR LF, as everywhere in the output.
    auto block = [](const std::string& name, const std::string& facets) {
        return "\r\n// OBJECT " + name + "\r\nobject { \r\n  union { \r\n" + facets +
               "}\r\n  pigment {color rgb < 0.5,0.25,1 >}\r\n  scale The_Scale\r\n  translate The_Vector\r\n}  // end of " +
               name + "\r\n";
    };
    // The whole output is compared, not single lines, so this test fixes the head, the declares,
    // the order of the solids and the blank lines between them.
    EXPECT_EQ(out,
              "// converted from STL data by Meshmill\r\n// written by T. Vandrel\r\n\r\n#ifndef (The_Scale)\r\n"
              "    #declare The_Scale = 1;\r\n#end\r\n#ifndef (The_Vector)\r\n    #declare The_Vector = <0, 0, 0>;\r\n#end\r\n" +
                  block("a",
                        "    triangle { < 1.0000, 2.0000, 3.0000 >,  < 4.5000, -0.2500, 0.0000 >,  < 10.0000, 20.0000, "
                        "30.0000 > }\r\n") +
                  block("b", kTriangle + "\r\n" +
                                 // A zero-area facet is written as the file has it.
                                 "    triangle { < 0.0000, 0.0000, 0.0000 >,  < 0.0000, 0.0000, 0.0000 >,  < 0.0000, "
                                 "0.0000, 0.0000 > }\r\n"));
    // The bounds are the corners'; the facet normal (0 0 5) is not among them.
    EXPECT_EQ(shown_.MaxPnt.Z, 30);
    // All three checked bounds come from solid a, although b follows it: the bounds cover the
    // whole file and do not start again with each solid.
    EXPECT_EQ(shown_.MinPnt.Y, -0.25L);
    EXPECT_EQ(shown_.MaxPnt.X, 10);
}

// ASCII input is written while it is read, so an error leaves the triangles before it in the
// output. The expected counts show when a facet goes out: with its third corner. Four corners give
// one triangle and then the error, two corners give none.
TEST_F(StlTest, AsciiErrorsNameTheLineAndKeepWhatWasWritten) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
        std::size_t triangles;  // written before the failure
    };
    const std::string good = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    // A number may have at most 63 characters: the token of 64 ones is refused. The message quotes
    // up to 64 characters of a token, so that one appears whole, while the one of 100000 is cut
    // and ends in "...".
    const std::vector<Case> cases = {
        {"decimal comma", "solid a\n" + good + "facet normal 0 0 1\nouter loop\nvertex 1,5 0 0\n",
         "Zeile 11: '1,5' ist kein g\xFCltiger Gleitkommawert", 1},
        {"a letter after an exponent", "solid a\nfacet\nouter loop\nvertex 0 0 1.5e+01x\n",
         "Zeile 4: '1.5e+01x' ist kein g\xFCltiger Gleitkommawert", 0},
        {"word for a number", "solid a\nfacet\nouter loop\nvertex 0 0 zero\n",
         "Zeile 4: 'zero' ist kein g\xFCltiger Gleitkommawert", 0},
        {"longer than is examined", "solid a\nfacet\nouter loop\nvertex 0 0 " + std::string(64, '1') + "\n",
         "Zeile 4: '" + std::string(64, '1') + "' ist kein g\xFCltiger Gleitkommawert", 0},
        // Past the first 84 bytes, as below.
        {"a NUL in a number", "solid a\n" + std::string(80, ' ') + "\nfacet\nouter loop\nvertex 0 0 1" + std::string(1, '\0') + "5 \n",
         "Zeile 5: '1" + std::string(1, '\0') + "5' ist kein g\xFCltiger Gleitkommawert", 0},
        {"a control byte in a number", "solid a\n" + std::string(80, ' ') + "\nfacet\nouter loop\nvertex 0 \x01" "0 0\n",
         "Zeile 5: '\x01" "0' ist kein g\xFCltiger Gleitkommawert", 0},
        {"a long token is shown cut", "solid a\nfacet\nouter loop\nvertex 0 0 " + std::string(100000, '1') + "\n",
         "Zeile 4: '" + std::string(64, '1') + "...' ist kein g\xFCltiger Gleitkommawert", 0},
        {"Ctrl-Z in a number", "solid a\n" + std::string(80, ' ') + "\nfacet\nouter loop\nvertex 0 0 2\x1A\n",
         "Zeile 5: '2\x1A' ist kein g\xFCltiger Gleitkommawert", 0},
        {"two numbers", "solid a\nfacet\nouter loop\nvertex 0 0\n", "Zeile 4: eine Ecke braucht drei Zahlen", 0},
        {"four numbers", "solid a\nfacet\nouter loop\nvertex 0 0 0 0\n", "Zeile 4: eine Ecke braucht drei Zahlen", 0},
        {"two corners", "solid a\nfacet\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\nendfacet\n",
         "Zeile 7: eine Facette braucht drei Ecken", 0},
        {"four corners", "solid a\nfacet\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 1 1 0\n",
         "Zeile 7: eine Facette braucht drei Ecken", 1},
        {"cut short after a facet", "solid part\n" + good, "Die STL-Datei endet in Solid 'part' ohne endsolid", 1},
        {"cut short inside a facet", "solid part\n" + good + "facet normal 0 0 1\nouter loop\nvertex 0 0 0\n",
         "Die STL-Datei endet in Solid 'part' ohne endsolid", 1},
        {"cut short, the name kept as it is", "solid a\n" + good + "endsolid a\nsolid x\x07y\n" + good,
         "Die STL-Datei endet in Solid 'x\x07y' ohne endsolid", 2},
        {"cut short, no name: the file's", "solid\n" + good, "Die STL-Datei endet in Solid 'mesh' ohne endsolid", 1},
        {"a solid inside a solid", "solid a\n" + good + "solid b\n" + good + "endsolid b\n",
         "Zeile 9: Solid 'a' endet ohne endsolid", 1},
        {"a corner before any solid", good + "endsolid\n", "Zeile 3: eine Ecke au\xDF" "erhalb eines Solids", 0},
        {"a corner between solids", "solid a\n" + good + "endsolid a\n" + good + "endsolid\n",
         "Zeile 12: eine Ecke au\xDF" "erhalb eines Solids", 1},
        {"no facet", "solid a\nendsolid a\n", "Die STL-Datei enth\xE4lt keine Facette", 0},
        {"empty file", "", "Die STL-Datei enth\xE4lt keine Facette", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out, referenceOut;
        EXPECT_EQ(Failure(c.text, out), c.message);
        EXPECT_EQ(LinesWith(out, "triangle").size(), c.triangles);
        // The exact path must fail with the same message and leave the same output behind, byte
        // for byte.
        EXPECT_EQ(Failure(c.text, referenceOut, {}, kReference), c.message);
        EXPECT_EQ(referenceOut, out);
        // The head is written even when no facet follows, as with the empty file. A refused binary
        // file, in contrast, leaves no output at all.
        EXPECT_EQ(out.rfind("// converted from STL data by Meshmill\r\n", 0), 0u);
    }
}

TEST_F(StlTest, KindByContent) {
    // 134 bytes whose header reads "solid part". The NULs that pad the header are its control
    // bytes.
    std::string solidHeader = Binary("solid part", {kUnit});
    // Exactly 84 characters, so the last four, "endl", stand where a binary file has its count.
    std::string text = "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendl";
    // 84 printable bytes whose count bytes ("endl") happen to match the size.
    std::uint32_t count = 'e' | 'n' << 8 | 'd' << 16 | 'l' << 24;
    struct Case {
        const char* what;
        // The start of the file, at most 84 bytes; the kind is decided from this and the size
        // alone.
        std::string head;
        // Empty where the size cannot be known beforehand.
        std::optional<std::uint64_t> size;
        StlKind kind;
    };
    // The expected kinds show which sign wins. A size that fits the count makes the file binary,
    // even for pure text or for a head that looks like UTF-16. Otherwise a UTF-16 mark, or text
    // with a NUL in each pair, gives Utf16. After that a control byte means binary, and what is
    // left is ASCII. Tab, CR and LF do not count as control bytes, Ctrl-Z does.
    const std::vector<Case> cases = {
        {"size fits the count, header says solid", solidHeader.substr(0, 84), solidHeader.size(), StlKind::Binary},
        {"size fits the count, no control byte", text, 84 + 50 * std::uint64_t{count}, StlKind::Binary},
        {"size does not fit, control byte", solidHeader.substr(0, 84), solidHeader.size() + 1, StlKind::Binary},
        {"size unknown, control byte", solidHeader.substr(0, 84), std::nullopt, StlKind::Binary},
        {"Ctrl-Z is a control byte", "solid a\x1A", 8, StlKind::Binary},
        {"text", text, 300, StlKind::Ascii},
        {"tabs, CR and LF are text", "solid\ta\r\n", 9, StlKind::Ascii},
        {"size unknown, text", text, std::nullopt, StlKind::Ascii},
        {"UTF-16 mark", "\xFF\xFEs\0o\0"s, 6, StlKind::Utf16},
        {"big-endian UTF-16 mark", "\xFE\xFF\0s\0o"s, 6, StlKind::Utf16},
        {"a NUL in every pair", "s\0o\0l\0i\0d\0\r\0\n\0"s, 14, StlKind::Utf16},
        {"UTF-16 size fits a count: binary", "s\0"s + std::string(78, 'x') + "\0\0\0\0"s, 84, StlKind::Binary},
        {"NULs alone are no UTF-16", std::string(84, '\0'), 100, StlKind::Binary},
        {"empty", "", 0, StlKind::Ascii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StlKindOf(c.head, c.size), c.kind);
    }
}

TEST_F(StlTest, BinaryEdgeCases) {
    // A header that starts with "solid" does not make a binary file ASCII.
    std::string out = Convert(Binary("solid part", {kUnit}));
    EXPECT_EQ(LinesWith(out, "triangle"), std::vector<std::string>{kTriangle});
    // The header is not used as a name, even when it reads like a solid line; the object is called
    // after the file.
    EXPECT_EQ(LinesWith(out, "OBJECT"), std::vector<std::string>{"// OBJECT mesh"});
    EXPECT_EQ(out.rfind("// converted from STL data by Meshmill\r\n", 0), 0u);

    // Every float32 exactly: 1.00005f lies below 1.00005 and is written 1.0000, not 1.0001.
    out = Convert(Binary("", {{{1.00005f, 0, -0.0f, 1e-45f, 3.4e38f, 0.125f, 0, 1, 0}}}));
    // Float32 extremes in one facet: -0.0f is written without its sign, 1e-45f rounds to 0.0000,
    // and 3.4e38f is written with 15 digits and an exponent instead of four decimals.
    EXPECT_EQ(LinesWith(out, "triangle"),
              std::vector<std::string>{"    triangle { < 1.0000, 0.0000, 0.0000 >,  < 0.0000, 3.39999995214436E38, "
                                       "0.1250 >,  < 0.0000, 1.0000, 0.0000 > }"});
}

// Collects the warnings of one conversion in order. Each text is copied into a string, because a
// string_view need not outlive the call.
class Warnings final : public WarningSink {
public:
    void Warn(std::string_view text) override { seen.emplace_back(text); }
    std::vector<std::string> seen;
};

// Counts what a reader reports, for inputs that are no files.
class CountingSink final : public MeshSink {
public:
    void BeginFile(std::string_view) override {}
    void DefineTexture(std::uint16_t, const Material&) override {}
    void BeginSolid(const SolidInfo&) override {}
    void Facet(const TFace&) override { ++facets; }
    void EndSolid(const SolidInfo&) override {}
    // Set only when the reader gets to the end of the file, so it tells a complete read from one
    // that threw after passing on facets.
    void EndFile() override { done = true; }
    int facets = 0;
    bool done = false;
};

// The size must fit the count, from a file (checked before anything is written) and from a pipe
// (checked at its end); fewer than 50 trailing bytes are padding, ignored with a warning.
TEST_F(StlTest, BinaryCountMustFitTheSize) {
    // A hundred facets make 84 + 100 * 50 = 5084 bytes, the size named in the messages of the
    // cases that use them.
    const std::vector<Record> hundred(100, kUnit);
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;  // "" when it converts
        std::string warning;  // "" when none
    };
    const std::string noFacet = "Die STL-Datei enth\xE4lt keine Facette";
    // The expected sizes are 84 + 50 * count: a count of 10 needs 584 bytes. Up to 49 bytes more
    // are padding, but 50 more are a whole facet that the count leaves out, and the file is
    // refused. The wording follows the number, "1 Facette braucht" and "10 Facetten brauchen", "1
    // Byte" and "49 Bytes".
    const std::vector<Case> cases = {
        {"fits", Binary("", {kUnit, kUnit}), "", ""},
        {"49 bytes of padding", Binary("", {kUnit}) + std::string(49, '\0'), "", "49 Bytes nach der letzten Facette ignoriert"},
        {"one byte of padding", Binary("", {kUnit}) + "\n", "", "1 Byte nach der letzten Facette ignoriert"},
        {"a facet more than counted", Binary("", {kUnit, kUnit}, 1),
         "Keine g\xFCltige bin\xE4re STL-Datei: 1 Facette braucht 134 Bytes, vorhanden sind 184", ""},
        {"a count of 10 for 100 facets", Binary("", hundred, 10),
         "Keine g\xFCltige bin\xE4re STL-Datei: 10 Facetten brauchen 584 Bytes, vorhanden sind 5084", ""},
        {"a count of 0 for 100 facets", Binary("", hundred, 0),
         "Keine g\xFCltige bin\xE4re STL-Datei: 0 Facetten brauchen 84 Bytes, vorhanden sind 5084", ""},
        {"no facet", Binary("", {}), noFacet, ""},
        {"no facet, padded", Binary("", {}) + "\n\n", noFacet, ""},
        {"fewer than counted", Binary("", {kUnit}, 3),
         "Keine g\xFCltige bin\xE4re STL-Datei: 3 Facetten brauchen 234 Bytes, vorhanden sind 134", ""},
        {"cut inside a facet", Binary("", {kUnit, kUnit}).substr(0, 150),
         "Keine g\xFCltige bin\xE4re STL-Datei: 2 Facetten brauchen 184 Bytes, vorhanden sind 150", ""},
        {"shorter than the head", Binary("", {}).substr(0, 50),
         "Keine g\xFCltige bin\xE4re STL-Datei: 84 Bytes erwartet, 50 vorhanden", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Separate collectors, since both ways must give the same warnings and one list would hide
        // a missing or doubled one.
        Warnings fromFile, fromPipe;
        ConvertOptions options;
        options.warnings = &fromFile;
        std::string out;
        EXPECT_EQ(Failure(c.bytes, out, options), c.message);
        // The division drops the padding: with 49 extra bytes (183 - 84) / 50 = 1. For this the
        // facets must be counted rightly, that is the case's size and not its count word decides.
        if (c.message.empty()) EXPECT_EQ(LinesWith(out, "triangle").size(), (c.bytes.size() - 84) / 50);
        else EXPECT_EQ(out, "") << "refused before anything was written";
        EXPECT_EQ(fromFile.seen, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});

        // A pipe has no size to ask for, so the reader can notice a wrong count only when it
        // reaches the end of the data.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // All bytes go in before anyone reads, in this one thread. That works only while a case is
        // smaller than what the pipe holds, otherwise the write would block for ever; the longest
        // case here has 5084 bytes. Closing the write end then gives the reader its end of file.
        ASSERT_EQ(::write(fds[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        ::close(fds[1]);
        LineFile pipe;
        // OpenRead takes a path, and /dev/fd gives the open descriptor one. The descriptor itself
        // stays ours and is closed after the reader's own.
        pipe.OpenRead("/dev/fd/" + std::to_string(fds[0]));
        CountingSink counted;
        SolidInfo solid;
        std::string message;
        RunState run(shown_, status_);
        try {
            // Called without the converter around it, so the solid's fallback name and the warning
            // sink are passed by hand.
            ReadStlFile(pipe, counted, solid, run, "mesh", &fromPipe);
        } catch (const Exception& e) {
            message = e.Message();
        }
        pipe.Close();
        ::close(fds[0]);
        EXPECT_EQ(message, c.message) << "from a pipe";
        // From a pipe, facets may already have been passed on when the error comes, so the test
        // asks for a missing end of file and not for a count of zero.
        EXPECT_EQ(counted.done, c.message.empty());
        EXPECT_EQ(fromPipe.seen, fromFile.seen);
    }
}

// Files that are no STL, or not the kind their first bytes suggest, are told by their real cause.
TEST_F(StlTest, MisleadingFilesNameTheirCause) {
    const std::string ascii =
        "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
        "endsolid part\n";
    // Widens each character to two bytes, with the NUL in front for big endian and behind for
    // little endian. That is UTF-16 for ASCII text. The byte order mark is left to the cases,
    // since some go without it.
    auto utf16 = [&](bool bigEndian) {
        std::string wide;
        for (char c : ascii) wide += bigEndian ? "\0"s + c : c + "\0"s;
        return wide;
    };
    const std::string utf16Text = "Die Datei ist UTF-16-Text, keine STL-Datei";
    std::string withNul = ascii;
    // Index 16 is the blank behind "facet", after the 11 bytes of "solid part\n"; the message
    // counts from one and says 17. The text has its "endl" at bytes 81 to 84, which taken as a
    // count is 1818521189, and 84 + 50 times that gives the 90926059534 bytes named there.
    withNul[16] = '\0';  // in "facet normal"
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"UTF-16, little endian, with its mark", "\xFF\xFE" + utf16(false), utf16Text},
        {"UTF-16, big endian, with its mark", "\xFE\xFF" + utf16(true), utf16Text},
        {"UTF-16 without a mark", utf16(false), utf16Text},
        {"UTF-16 without a mark, big endian", utf16(true), utf16Text},
        {"a NUL in the first 84 bytes of text",
         withNul, "Keine g\xFCltige STL-Datei: beginnt mit solid, hat aber an Stelle 17 das Steuerzeichen 0x00; als bin\xE4re "
                  "Datei 90926059534 Bytes erwartet, 111 vorhanden"},
        {"a short text with a control byte", "solid a\x1A", "Keine g\xFCltige STL-Datei: beginnt mit solid, hat aber an Stelle "
                                                           "8 das Steuerzeichen 0x1A; als bin\xE4re Datei 84 Bytes erwartet, 8 vorhanden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_EQ(Failure(c.bytes, out), c.message);
        // The cause is found before the output is begun, so not even the head is written.
        EXPECT_EQ(out, "");
    }
    // A binary file whose header starts with "solid" and whose size fits stays binary.
    std::string out = Convert(Binary("solid part", {kUnit}) + "\n");
    // The one byte appended here counts as padding and does not make the size unfit.
    EXPECT_EQ(LinesWith(out, "triangle"), std::vector<std::string>{kTriangle});
}

TEST_F(StlTest, NonFiniteCornerStopsTheRunAtItsFacet) {
    // Both kinds of non-finite value are tried, since a comparison with a limit alone catches
    // infinity but not NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // A facet normal is never used, so one that is not a number is no failure.
    Record nanNormal = kUnit;
    nanNormal.normal = {nan, nan, nan};
    for (float bad : {nan, -inf}) {
        std::string out;
        // The bad corner is in the third of four facets, and the message counts from one. The
        // first facet's NaN normal must not set off the error earlier.
        EXPECT_EQ(Failure(Binary("", {nanNormal, kUnit, {{0, 0, 0, 1, bad, 0, 0, 1, 0}}, kUnit}), out),
                  "Facette 3: eine Ecke ist keine endliche Zahl");
        // The two facets before the fault are written, the fault's own and the one behind it are
        // not.
        EXPECT_EQ(LinesWith(out, "triangle"), std::vector<std::string>(2, kTriangle));
        EXPECT_EQ(LinesWith(out, "end of").size(), 0u) << "nothing past the failure";
    }
}

// x goes into the first corner only and serves as the facet's label in the output; the other two
// corners are shared by all facets built here.
Record Colored(float x, std::uint16_t attribute) { return {{x, 0, 0, 1, 0, 0, 0, 1, 0}, attribute}; }

// In output order: each object, each texture declared ("Name = r,g,b"), each triangle's x with
// its texture, and each object's pigment.
std::vector<std::string> ObjectsAndTextures(const std::string& out) {
    std::vector<std::string> seen;
    const std::string declare = "    #declare ", texture = " = texture { pigment { color rgb < ";
    // Each line of interest contains a blank, so this needle only leaves out lines that could not
    // match anyway. Going through the lines once keeps the order in which declarations and
    // triangles were written, which the tests rely on.
    for (const std::string& line : LinesWith(out, " ")) {
        if (line.starts_with("// OBJECT ")) seen.push_back("object " + line.substr(10));
        if (line.starts_with(declare) && line.ends_with(" > } }")) {
            std::size_t at = line.find(texture);
            // Takes the name before " = texture" and the colour between "rgb < " and the closing "
            // > } }", whose six characters are the 6 in the length.
            seen.push_back(line.substr(declare.size(), at - declare.size()) + " = " +
                           line.substr(at + texture.size(), line.size() - 6 - at - texture.size()));
        }
        if (line.starts_with("    triangle { < ")) {
            std::size_t at = line.find(" texture { ");
            // The opening "    triangle { < " has 17 characters, and the six behind it are an x
            // such as "1.0000". Labels must therefore be single digits without a sign. The 15
            // stands for the 11 of " texture { " and the 4 of " } }" at the end.
            seen.push_back(line.substr(17, 6) + (at == std::string::npos ? "" : " " + line.substr(at + 11, line.size() - at - 15)));
        }
        // Skips the 23 characters up to the colour and drops " >}" at the end.
        if (line.starts_with("  pigment")) seen.push_back("pigment " + line.substr(23, line.size() - 26));
    }
    return seen;
}

TEST_F(StlTest, FacetColoursAreTexturesInTheOneObject) {
    // Without "COLOR=" in the header a set top bit marks a colour, blue in the low bits. Each colour
    // is declared once, where it is first met; the others keep the object's pigment.
    const std::uint16_t red = 0x8000 | 31 << 10, blue = 0x8000 | 31, none = 0;
    // A pigment of its own, so that the object's colour cannot be mistaken for one that came from
    // a facet.
    ConvertOptions grey;
    grey.stl.color = "0.5,0.5,0.5";
    EXPECT_EQ(ObjectsAndTextures(Convert(
                  Binary("", {Colored(1, red), Colored(2, none), Colored(3, red), Colored(4, blue), Colored(5, none)}), grey)),
              (std::vector<std::string>{"object mesh", "Mesh_Color_1 = 1.0000,0.0000,0.0000", "1.0000 Mesh_Color_1", "2.0000",
                                        "3.0000 Mesh_Color_1", "Mesh_Color_2 = 0.0000,0.0000,1.0000",
                                        "4.0000 Mesh_Color_2", "5.0000", "pigment 0.5,0.5,0.5"}));

    // With "COLOR=" and four bytes the header gives the object's colour; a clear top bit marks a
    // facet's own colour, red in the low bits. 0x8000 | 31 is therefore no colour here.
    std::string header = "made by hand COLOR=\xFF\x80\x00\xFF"s;
    // In this layout the same five low bits mean red, and green is 31 shifted by 5. A full channel
    // of 31 gives 1.0000, while the header's bytes are divided by 255: 0x80 becomes 128 / 255 =
    // 0.5020.
    const std::uint16_t ownRed = 31, ownGreen = 31 << 5;
    EXPECT_EQ(ObjectsAndTextures(Convert(Binary(header, {Colored(1, blue), Colored(2, ownRed), Colored(3, ownGreen)}))),
              (std::vector<std::string>{"object mesh", "1.0000", "Mesh_Color_1 = 1.0000,0.0000,0.0000", "2.0000 Mesh_Color_1",
                                        "Mesh_Color_2 = 0.0000,1.0000,0.0000", "3.0000 Mesh_Color_2",
                                        "pigment 1.0000,0.5020,0.0000"}));

    // Every facet is passed on as it is read: a failure leaves each earlier one written, whatever
    // its colour.
    std::string out;
    EXPECT_EQ(Failure(Binary("", {Colored(1, red), Colored(2, blue), {{0, 0, 0, 1, std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0}}}), out),
              "Facette 3: eine Ecke ist keine endliche Zahl");
    // The pigment line is missing because it is written when the object is closed, which a failed
    // run never reaches.
    EXPECT_EQ(ObjectsAndTextures(out), (std::vector<std::string>{"object mesh", "Mesh_Color_1 = 1.0000,0.0000,0.0000",
                                                                 "1.0000 Mesh_Color_1", "Mesh_Color_2 = 0.0000,0.0000,1.0000",
                                                                 "2.0000 Mesh_Color_2"}));
}

// Each triangle's first corner and the colour of its own texture ("-": none), from either form.
std::vector<std::string> CornersAndColours(const std::string& out) {
    const std::vector<std::string> lines = LinesWith(out, "");
    // The text between the first open and the next close behind it, or "" when open does not
    // occur. An empty texture name thus means that the triangle has none.
    auto inner = [](const std::string& line, const std::string& open, const std::string& close) {
        std::size_t at = line.find(open);
        if (at == std::string::npos) return std::string();
        at += open.size();
        return line.substr(at, line.find(close, at) - at);
    };
    // A name that was never declared makes at throw, so a texture used before its declaration
    // fails the test.
    auto colour = [](const std::map<std::string, std::string>& declared, const std::string& name) {
        return name.empty() ? std::string("-") : declared.at(name);
    };
    // seen is the result; vertices and listed hold the lists of the mesh2 form, to which the face
    // entries refer by index.
    std::vector<std::string> seen, vertices, listed;
    std::map<std::string, std::string> declared;
    std::string block;  // mesh2: the block whose entries follow, one a line
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.starts_with("    #declare ")) declared[inner(line, "#declare ", " =")] = inner(line, "rgb < ", " >");
        if (line.starts_with("    triangle {"))
            seen.push_back(inner(line, "{", " >,") + " > " + colour(declared, inner(line, "texture { ", " }")));
        // A smooth triangle is spread over several lines: the next three each hold a corner with
        // its normal, and the fourth after the opening line holds the texture if there is one.
        if (line == "    smooth_triangle {")
            seen.push_back(inner(lines[i + 1], "      ", " >,") + " > " +
                           colour(declared, inner(lines[i + 4], "      texture { ", " }")));
        // A line indented by exactly four and ending in " {" opens a block; cutting the indent and
        // the " {" leaves its name. The entries below it are told apart by this name, since
        // vertices, normals and faces all begin with "<".
        if (line.size() > 6 && line[4] != ' ' && line.ends_with(" {")) block = line.substr(4, line.size() - 6);
        if (!line.starts_with("<") && !line.starts_with("      texture")) continue;
        if (block == "vertex_vectors") vertices.push_back(test::UnionVector(line));
        if (block == "texture_list") listed.push_back(inner(line, "rgb < ", " >"));
        if (block == "face_indices") {
            // The fourth number is missing for a face without a colour: "<2,0,1>," fills three
            // fields and t keeps its -1, while "<3,0,1>,1" fills all four. Fewer than three is a
            // malformed entry.
            int a = 0, b = 0, c = 0, t = -1;
            EXPECT_GE(std::sscanf(line.c_str(), "<%d,%d,%d>,%d", &a, &b, &c, &t), 3) << line;
            // Looks up the face's first vertex and its colour, so that the line reads as it does
            // for the union form. This works because the vertices and textures are listed before
            // the faces.
            seen.push_back(vertices.at(static_cast<std::size_t>(a)) + " " +
                           (t < 0 ? "-" : listed.at(static_cast<std::size_t>(t))));
        }
    }
    return seen;
}

TEST_F(StlTest, FacetColoursReachEveryForm) {
    const std::uint16_t red = 0x8000 | 31 << 10, blue = 0x8000 | 31;
    // The facets share the points (1, 0, 0) and (0, 1, 0), so smooth normals join them; each keeps
    // its own colour through the vertex normals, the y-up exchange and the extent.
    const std::string file = Binary("", {Colored(1, red), Colored(2, 0), Colored(3, blue), Colored(4, red)});
    // One list serves for all the combinations: the first corner is (x, 0, 0), which the exchange
    // of y and z leaves as it is.
    const std::vector<std::string> expected = {" < 1.0000, 0.0000, 0.0000 > 1.0000,0.0000,0.0000",
                                               " < 2.0000, 0.0000, 0.0000 > -",
                                               " < 3.0000, 0.0000, 0.0000 > 0.0000,0.0000,1.0000",
                                               " < 4.0000, 0.0000, 0.0000 > 1.0000,0.0000,0.0000"};
    for (bool smooth : {false, true})
        for (bool yUp : {false, true})
            for (const WriterFormat* form : {WriterNamed("union"), WriterNamed("mesh2")}) {
                SCOPED_TRACE(std::string(smooth ? "smooth" : "flat") + (yUp ? ", y-up" : "") +
                             (form == WriterNamed("mesh2") ? ", mesh2" : ", union"));
                ConvertOptions options;
                options.output.smooth = smooth;
                options.output.axes = yUp ? Axes::ExchangeYZ : Axes::Keep;
                // Asks for the extent as well, so that collecting it is shown not to disturb the
                // colours.
                options.scene.corners = true;
                options.output.form = form;
                const std::string out = Convert(file, options);
                EXPECT_EQ(CornersAndColours(out), expected);
                EXPECT_EQ(Convert(file, options, "mesh.stl", kReference), out) << "the exact path writes the same";
            }
    // In mesh2 each colour is listed once, and a face without one has no index.
    ConvertOptions mesh2;
    mesh2.output.form = WriterNamed("mesh2");
    const std::string out = Convert(file, mesh2);
    // Red is used by the first and the last facet but stands in the list once, at index 0; blue is
    // index 1. The points (1,0,0) and (0,1,0) are likewise shared as vertices 0 and 1, and the
    // first facet names vertex 0 twice because its first two corners are equal.
    EXPECT_NE(out.find("    texture_list {\r\n      2,\r\n      texture { pigment { color rgb < 1.0000,0.0000,0.0000 > } },\r\n"
                       "      texture { pigment { color rgb < 0.0000,0.0000,1.0000 > } }\r\n    }\r\n    face_indices {\r\n"
                       "      4,\r\n<0,0,1>,0,\r\n<2,0,1>,\r\n<3,0,1>,1,\r\n<4,0,1>,0\r\n"
                       "    }\r\n"),
              std::string::npos)
        << out;
    // Without facet colours there is no texture_list at all.
    EXPECT_EQ(Convert(Binary("", {Colored(1, 0)}), mesh2).find("texture"), std::string::npos);
}

TEST_F(StlTest, TextureNamesKeepClearOfTheFilesOtherIdentifiers) {
    // Declared, the union takes "Mesh_Color_2" from the output's name first; the solid is "Mesh".
    const std::uint16_t red = 0x8000 | 31 << 10, blue = 0x8000 | 31;
    const std::string file = Binary("", {Colored(1, red), Colored(2, blue)});
    // The fixture's Convert writes to out.pov, but here the output's name matters, so the file is
    // stored and converted by hand.
    WriteFile(dir_.File("mesh.stl"), file);
    ConvertOptions options;
    options.format = ReaderNamed("stl");
    options.output.declare = true;
    meshmill::Convert(dir_.File("mesh.stl"), dir_.File("mesh_Color_2.pov"), options, status_);
    // The second texture would be Mesh_Color_2, which the union already has, so it gets "_2"
    // behind it. The first colour meets no such clash and keeps its plain name.
    EXPECT_EQ(LinesWith(ReadFile(dir_.File("mesh_Color_2.pov")), "#declare Mesh"),
              (std::vector<std::string>{
                  "#declare Mesh = object { ",
                  "    #declare Mesh_Color_1 = texture { pigment { color rgb < 1.0000,0.0000,0.0000 > } }",
                  "    #declare Mesh_Color_2_2 = texture { pigment { color rgb < 0.0000,0.0000,1.0000 > } }",
                  "#declare Mesh_Color_2 = object { Mesh }"}));
    // A long name is cut before the texture's number, which stays.
    const std::string prefix(22, 'n');
    // The part from the file's name is cut to 22 characters, its first letter made upper case.
    // With "_Color_1" that makes 30. Were the whole name cut at its end instead, the number could
    // be lost and both textures would get the same name.
    EXPECT_EQ(LinesWith(Convert(file, {}, prefix + "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.stl"), "texture {"),
              (std::vector<std::string>{
                  "    #declare N" + prefix.substr(1) + "_Color_1 = texture { pigment { color rgb < 1.0000,0.0000,0.0000 > } }",
                  "    triangle { < 1.0000, 0.0000, 0.0000 >,  < 1.0000, 0.0000, 0.0000 >,  < 0.0000, 1.0000, 0.0000 > "
                  "texture { N" + prefix.substr(1) + "_Color_1 } }",
                  "    #declare N" + prefix.substr(1) + "_Color_2 = texture { pigment { color rgb < 0.0000,0.0000,1.0000 > } }",
                  "    triangle { < 2.0000, 0.0000, 0.0000 >,  < 1.0000, 0.0000, 0.0000 >,  < 0.0000, 1.0000, 0.0000 > "
                  "texture { N" + prefix.substr(1) + "_Color_2 } }"}));
}

// The same mesh as ASCII and as binary, with values that float32 holds exactly: the same output.
TEST_F(StlTest, AsciiAndBinaryAgree) {
    const std::vector<float> corners = {0.5f, -1.25f, 1000, 3, 0.0625f, -7, 2, 8, 0.75f};
    // The solid has no name, so both inputs call their object after the file, mesh.stl. A name
    // here would make the outputs differ, as the binary header is not used for one.
    std::string ascii = "solid\n facet normal 0 0 1\n  outer loop\n";
    for (int c = 0; c < 3; ++c) {
        char line[96];
        // Nine significant digits bring back any float32 exactly, so both files hold the same
        // values.
        std::snprintf(line, sizeof line, "   vertex %.9g %.9g %.9g\n", corners[3 * c], corners[3 * c + 1], corners[3 * c + 2]);
        ascii += line;
    }
    ascii += "  endloop\n endfacet\nendsolid\n";
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        ConvertOptions options;
        options.output.smooth = smooth;
        std::string fromAscii = Convert(ascii, options);
        EXPECT_EQ(Convert(Binary("solid exported", {{corners}}), options), fromAscii);
        // Guards against two outputs that agree because both are empty; the needle also matches
        // "smooth_triangle".
        EXPECT_EQ(LinesWith(fromAscii, "triangle").size(), 1u);
    }
}

// ---- vertex normals ----

struct Triangle {
    // First index the corner, second the coordinate.
    double p[3][3];
};

std::string AsciiOf(const std::vector<Triangle>& triangles) {
    std::string text = "solid shape\n";
    for (const Triangle& t : triangles) {
        // The normal in the file is zero, so the expected normals can only come from the corners.
        text += "facet normal 0 0 0\nouter loop\n";
        for (const auto& p : t.p) {
            char line[128];
            // Seventeen significant digits bring back a double exactly. Points that are equal in
            // the test stay equal in the file, which the joining of corners needs.
            std::snprintf(line, sizeof line, "vertex %.17g %.17g %.17g\n", p[0], p[1], p[2]);
            text += line;
        }
        text += "endloop\nendfacet\n";
    }
    return text + "endsolid shape\n";
}

// Each smooth_triangle's three corners as "corner -> normal" texts.
std::vector<std::string> CornerNormals(const std::string& out) {
    std::vector<std::string> found;
    // In smooth output a corner and its normal stand in one line, divided by ">,  <". Flat
    // triangle lines contain the same divider, so this works only on smooth output. Six characters
    // of indent are cut, and the comma that follows when another corner comes.
    for (const std::string& line : LinesWith(out, ">,  <")) {
        std::string text = line.substr(6);
        if (text.ends_with(",")) text.pop_back();
        found.push_back(text);
    }
    return found;
}

std::string Vector(double x, double y, double z) {
    char text[96];
    std::snprintf(text, sizeof text, " < %.4f, %.4f, %.4f >", x, y, z);
    // The converter writes no sign on a value that rounds to zero.
    std::string s = text;
    // Removes the sign from a rounded zero, so that -0.00001 becomes 0.0000. With four decimals
    // the pattern matches nothing but a zero, and a value such as -0.0001 keeps its sign. The loop
    // is needed because more than one coordinate may be affected.
    for (auto at = s.find(" -0.0000"); at != std::string::npos; at = s.find(" -0.0000")) s.erase(at + 1, 1);
    return s;
}

std::vector<Triangle> UnitCube() {
    // Two triangles per side, each side's corners listed anticlockwise seen from outside.
    const int sides[6][4][3] = {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                                {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
                                {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
    // Six sides give twelve triangles. Both triangles of a side begin at its corner 0 and share
    // the diagonal from 0 to 2. The order of the corners sets the direction of the normal, so a
    // side listed clockwise would point inwards.
    std::vector<Triangle> cube;
    for (const auto& s : sides)
        for (const auto& [a, b, c] : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
            Triangle t;
            for (int k = 0; k < 3; ++k) t.p[0][k] = s[a][k], t.p[1][k] = s[b][k], t.p[2][k] = s[c][k];
            cube.push_back(t);
        }
    return cube;
}

TEST_F(StlTest, CubeKeepsItsEdgesUnderTheCreaseAngleAndRoundsThemAbove) {
    ConvertOptions options;
    options.output.smooth = true;
    const std::vector<Triangle> cube = UnitCube();
    std::vector<std::string> sharp, round;
    for (const Triangle& t : cube) {
        double e1[3], e2[3], n[3];
        for (int k = 0; k < 3; ++k) e1[k] = t.p[1][k] - t.p[0][k], e2[k] = t.p[2][k] - t.p[0][k];
        // The cross product of the two edges. Its length is twice the triangle's area, which is 1
        // for half a unit square, so it needs no scaling.
        n[0] = e1[1] * e2[2] - e1[2] * e2[1], n[1] = e1[2] * e2[0] - e1[0] * e2[2], n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        for (const auto& p : t.p) {
            std::string corner = Vector(p[0], p[1], p[2]) + ", ";
            // Sharp edges leave each corner the normal of its own side.
            sharp.push_back(corner + Vector(n[0], n[1], n[2]));
            // Every corner of a cube meets three sides at right angles, each with 90 degrees of its
            // own: the three normals count equally.
            double s = 1 / std::sqrt(3.0);
            // Maps the coordinates 0 and 1 to -1 and 1, the direction from the cube's centre to
            // the corner, and scales it to length one: (1, 0, 1) gives (0.5774, -0.5774, 0.5774).
            // The diagonal splits a side's 90 degrees into two triangles at some corners, so equal
            // weight per triangle would give a different result.
            round.push_back(corner + Vector((2 * p[0] - 1) * s, (2 * p[1] - 1) * s, (2 * p[2] - 1) * s));
        }
    }
    // The default crease angle is used here and has to lie below the cube's 90 degrees.
    EXPECT_EQ(CornerNormals(Convert(AsciiOf(cube), options)), sharp);
    options.stl.creaseDegrees = 100;
    EXPECT_EQ(CornerNormals(Convert(AsciiOf(cube), options)), round);
}

TEST_F(StlTest, CylinderSidesSmoothCapsSharp) {
    // 16 sides of 22.5 degrees each, capped by fans around the axis.
    const int n = 16;
    // The seam's points must be equal to the last bit: the sixteenth side ends where the first starts.
    auto at = [](int i, double z) {
        double a = 2 * std::numbers::pi * (i % n) / n;
        return std::array{std::cos(a), std::sin(a), z};
    };
    std::vector<Triangle> cylinder;
    auto add = [&](std::array<double, 3> a, std::array<double, 3> b, std::array<double, 3> c) {
        Triangle t;
        for (int k = 0; k < 3; ++k) t.p[0][k] = a[k], t.p[1][k] = b[k], t.p[2][k] = c[k];
        cylinder.push_back(t);
    };
    for (int i = 0; i < n; ++i) {
        // Four triangles for each i: two for the side, then one of the bottom cap and one of the
        // top cap. The expected list below must go through them in the same order, corner by
        // corner.
        add(at(i, 0), at(i + 1, 0), at(i + 1, 1));
        add(at(i, 0), at(i + 1, 1), at(i, 1));
        add({0, 0, 0}, at(i + 1, 0), at(i, 0));
        add({0, 0, 1}, at(i, 1), at(i + 1, 1));
    }
    ConvertOptions options;
    options.output.smooth = true;
    // sideNormal(i, j) gives the normal expected on side i at the point j of the circle. Passing
    // both lets one call depend on the point alone and the other on the side alone.
    auto expect = [&](double crease, auto sideNormal) {
        SCOPED_TRACE(crease);
        options.stl.creaseDegrees = crease;
        std::vector<std::string> expected;
        for (int i = 0; i < n; ++i) {
            auto a = at(i, 0), b = at(i + 1, 0), c = at(i + 1, 1), d = at(i, 1);
            std::array<double, 3> bottom{0, 0, 0}, top{0, 0, 1};
            auto line = [&](const std::array<double, 3>& p, const std::array<double, 3>& normal) {
                expected.push_back(Vector(p[0], p[1], p[2]) + ", " + Vector(normal[0], normal[1], normal[2]));
            };
            // The corners of the side's two triangles, a b c and a c d, each with its index on the
            // circle: a and d lie at i, b and c at i + 1.
            for (const auto& [p, j] : {std::pair{a, i}, {b, i + 1}, {c, i + 1}, {a, i}, {c, i + 1}, {d, i}})
                line(p, sideNormal(i, j));
            // The caps meet the sides at 90 degrees, more than either crease angle, so their
            // normals stay straight down and up also at the rim.
            for (const auto& p : {bottom, b, a}) line(p, {0, 0, -1});
            for (const auto& p : {top, d, c}) line(p, {0, 0, 1});
        }
        EXPECT_EQ(CornerNormals(Convert(AsciiOf(cylinder), options)), expected);
    };
    // Within 30 degrees neighbouring sides share the radial normal; at 10 each side keeps its own.
    expect(30, [&](int, int j) { return std::array{at(j, 0)[0], at(j, 0)[1], 0.0}; });
    // The normal of side i points to the middle of its arc, half a step past its first point.
    // Neighbours differ by 360 / 16 = 22.5 degrees: within 30, so they are joined above, but more
    // than 10, so here they stay apart.
    expect(10, [&](int i, int) {
        double mid = 2 * std::numbers::pi * (i + 0.5) / n;
        return std::array{std::cos(mid), std::sin(mid), 0.0};
    });
}

}  // namespace
}  // namespace meshmill
