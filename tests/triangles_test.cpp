// Facet output: the two layouts character for character, and locale-proof numbers.

#include <gtest/gtest.h>

#include "core/lines.h"
#include "core/numbers.h"
#include "core/triangles.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::ReadFile;
using test::TempDir;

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
    WriteTriangle(out, smooth, face);
    out.Close();
    return ReadFile(dir.File("t.pov"));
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
    EXPECT_NE(Written(true, face).find("< 7.2500, 8.5000, 9.7500 >"), std::string::npos);
}

TEST(WritePoint, PointInsideAndUserSeparatorAfter) {
    char saved = DecimalMark;
    DecimalMark = ',';
    TFace face;
    SetPoint(face.Vertices[0], -0.25L, 1.5e20L, 12345.678L);
    std::string text = Written(false, face);
    EXPECT_EQ(DecimalMark, ',');
    DecimalMark = saved;
    EXPECT_EQ(text,
              "    triangle { < -0.2500, 1.5E20, 12345.6780 >,  < 0.0000, 0.0000, 0.0000 >,  "
              "< 0.0000, 0.0000, 0.0000 > }\r\n");
}

}  // namespace
}  // namespace meshmill
