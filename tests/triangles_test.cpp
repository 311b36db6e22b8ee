// Facet output: the two layouts character for character, and locale-proof numbers.

#include <gtest/gtest.h>

#include "core/lines.h"
#include "core/numbers.h"
#include "core/write/triangles.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::ReadFile;
using test::TempDir;

// Checks the text of facets in two steps. Written sends a face through the reference writer into a
// temporary file and reads it back, and the example tests compare that with literal text. The
// first test then holds the direct writer to the reference writer, file against file, so both
// steps together tie the direct output to the literal layouts. DecimalMark is shared program
// state, and the last test changes it and has to put it back.
TFace ExampleFace() {
    TFace face;
    SetPoint(face.Vertices[0], 1, 2, 3);
    SetPoint(face.Vertices[1], 4.5L, -0.25L, 0);
    SetPoint(face.Vertices[2], 10, 20, 30);
    for (T3Pnt& n : face.Normals) SetPoint(n, 0, 0, 1);
    return face;
}

std::string Written(bool smooth, const TFace& face) {
    TempDir dir;
    LineFile out;
    out.OpenWrite(dir.File("t.pov"));
    WriteTriangleReference(out, smooth, face);
    // The file is closed before it is read, since text may still sit in the buffer.
    out.Close();
    return ReadFile(dir.File("t.pov"));
}

// The text built in place is the piece-by-piece text, also when facets cross the buffer's end
// at every offset and the buffer is smaller than one facet, with and without a texture of the
// longest name.
TEST(WriteTriangle, DirectTextIsTheReferenceText) {
    TFace face = ExampleFace();
    // The values press on the number format: a magnitude that needs an exponent, more digits than
    // four decimals can show, and -0.00005, which lies between -0.0001 and zero.
    SetPoint(face.Normals[1], -1e20L, 123456789.98765L, -0.00005L);
    SetPoint(face.Vertices[2], 1e-30L, -7.25L, 8796093022208.5L);
    const std::string longest(MaxTextureName, 'T');
    TempDir dir;
    // One cache serves all the direct calls, so whatever an earlier combination leaves in it must
    // not change later text.
    TextCache texts;
    for (std::size_t size : {1, 7, 100, 1000, 4096}) {
        for (bool smooth : {false, true}) {
            for (std::string_view texture : {std::string_view(), std::string_view(longest)}) {
                SCOPED_TRACE("buffer " + std::to_string(size) + (smooth ? ", smooth" : ", flat") +
                             (texture.empty() ? "" : ", texture"));
                LineFile direct(size), reference(size);
                direct.OpenWrite(dir.File("direct.pov"));
                reference.OpenWrite(dir.File("reference.pov"));
                // The run of # grows from 0 to 39 characters, 780 in all, so successive facets
                // start at shifting places in the buffer.
                for (int i = 0; i < 40; ++i) {
                    direct.WriteText(std::string(static_cast<std::size_t>(i), '#'));
                    reference.WriteText(std::string(static_cast<std::size_t>(i), '#'));
                    WriteTriangle(direct, smooth, face, texts, texture);
                    WriteTriangleReference(reference, smooth, face, texture);
                }
                direct.Close();
                reference.Close();
                EXPECT_EQ(ReadFile(dir.File("direct.pov")), ReadFile(dir.File("reference.pov")));
            }
        }
    }
}

// The vector text that writers keep (mesh2) comes by the direct path; it must be the exact one.
TEST(WriteTriangle, DirectVectorTextIsTheReferenceText) {
    const TFace face = [] {
        TFace f = ExampleFace();
        SetPoint(f.Normals[1], -1e20L, 123456789.98765L, -0.00005L);
        SetPoint(f.Vertices[2], 1e-30L, -7.25L, 8796093022208.5L);
        // 0.03125 is exactly 1/32, a true tie at the fourth decimal. -0.0 tests the sign of zero,
        // and 9.99995 sits where rounding up would carry into a second integer digit.
        SetPoint(f.Normals[2], 0.03125L, -0.0L, 9.99995L);
        return f;
    }();
    for (const T3Pnt& p : {face.Normals[0], face.Normals[1], face.Normals[2], face.Vertices[0], face.Vertices[1],
                           face.Vertices[2]})
        EXPECT_EQ(VectorText(p).Str(), VectorText(p, true).Str());
}

TEST(WriteTriangle, FlatExample) {
    EXPECT_EQ(Written(false, ExampleFace()),
              "    triangle { < 1.0000, 2.0000, 3.0000 >,  < 4.5000, -0.2500, 0.0000 >,  "
              "< 10.0000, 20.0000, 30.0000 > }\r\n");
}

TEST(WriteTriangle, SmoothExample) {
    EXPECT_EQ(Written(true, ExampleFace()),
              "    smooth_triangle {\r\n"
              "       < 1.0000, 2.0000, 3.0000 >,  < 0.0000, 0.0000, 1.0000 >,\r\n"
              "       < 4.5000, -0.2500, 0.0000 >,  < 0.0000, 0.0000, 1.0000 >,\r\n"
              "       < 10.0000, 20.0000, 30.0000 >,  < 0.0000, 0.0000, 1.0000 >\r\n"
              "    }\r\n");
}

TEST(WriteTriangle, NormalsNeverReachFlatOutput) {
    TFace face = ExampleFace();
    SetPoint(face.Normals[1], 7.25L, 8.5L, 9.75L);
    EXPECT_EQ(Written(false, face), Written(false, ExampleFace()));
    // Without this check the flat comparison would prove little: it shows that the changed normal
    // is visible once smooth output is asked for.
    EXPECT_NE(Written(true, face).find("< 7.2500, 8.5000, 9.7500 >"), std::string::npos);
}

TEST(WritePoint, PointInsideAndUserSeparatorAfter) {
    char saved = DecimalMark;
    DecimalMark = ',';
    TFace face;
    // The two vertices left unset are expected as zeros, so the test also relies on a new TFace
    // starting at zero.
    SetPoint(face.Vertices[0], -0.25L, 1.5e20L, 12345.678L);
    std::string text = Written(false, face);
    // Checked before the restore below, which would otherwise hide a writer that left the mark
    // changed.
    EXPECT_EQ(DecimalMark, ',');
    DecimalMark = saved;
    EXPECT_EQ(text,
              "    triangle { < -0.2500, 1.5E20, 12345.6780 >,  < 0.0000, 0.0000, 0.0000 >,  "
              "< 0.0000, 0.0000, 0.0000 > }\r\n");
}

}  // namespace
}  // namespace meshmill
