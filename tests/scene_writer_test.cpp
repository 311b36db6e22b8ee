// The ready scene: the camera shows the whole model, also far from the origin, flat, huge or
// tiny, and the floor lies just under it; the include names the file as POV-Ray reads it back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <optional>
#include <string>

#include "core/write/scene_writer.h"
#include "core/write/triangles.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::ReadFile;
using test::TempDir;

struct V {
    long double x, y, z;
};
V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
long double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V Unit(V a) {
    long double n = std::sqrt(Dot(a, a));
    return {a.x / n, a.y / n, a.z / n};
}
V Of(const T3Pnt& p) { return {p.X, p.Y, p.Z}; }

Extent Box(T3Pnt min, T3Pnt max) {
    Extent e;
    e.Add(min);
    e.Add(max);
    return e;
}

// Where a point lands in the picture of POV-Ray's camera (sky y, horizontal angle, right x*aspect):
// both coordinates from -1 to 1 inside the frame. Returns the larger of the two magnitudes.
long double ExpectInFrame(const SceneView& view, V p, long double aspect) {
    V forward = Unit(Sub(Of(view.LookAt), Of(view.Location)));
    V right = Unit(Cross({0, 1, 0}, forward));
    V up = Cross(forward, right);
    V d = Sub(p, Of(view.Location));
    long double depth = Dot(d, forward);
    EXPECT_GT(depth, 0);
    long double halfWidth = std::tan(kViewAngle / 2 * std::numbers::pi_v<long double> / 180);
    long double sx = Dot(d, right) / depth / halfWidth;
    long double sy = Dot(d, up) / depth / (halfWidth / aspect);
    EXPECT_LE(std::fabs(sx), 1) << p.x << " " << p.y << " " << p.z;
    EXPECT_LE(std::fabs(sy), 1) << p.x << " " << p.y << " " << p.z;
    return std::max(std::fabs(sx), std::fabs(sy));
}

TEST(SceneFraming, EveryCornerOfTheBoxIsInThePicture) {
    struct Case {
        const char* what;
        Extent box;
        long double aspect;
    } cases[] = {
        {"far from the origin", Box({10000, 20000, -50000}, {10010, 20001, -49990}), 4.0L / 3},
        {"flat: no height", Box({-5, 2, -3}, {5, 2, 3}), 4.0L / 3},
        {"a line", Box({0, 0, 0}, {0, 0, 100}), 4.0L / 3},
        {"tall picture", Box({-1, -1, -1}, {1, 4, 1}), 0.5L},
        {"wide picture", Box({-1, -1, -1}, {1, 4, 1}), 3},
        {"huge", Box({-3e8L, 0, -1e8L}, {1e8L, 2e8L, 1e8L}), 4.0L / 3},
        {"beyond any float", Box({-1e300L, -1e300L, 0}, {1e3000L, 1e300L, 1}), 4.0L / 3},
        {"tiny, far out", Box({5, 5, 5}, {5 + 1e-6L, 5 + 2e-6L, 5}), 4.0L / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneView view = FrameExtent(c.box, c.aspect);
        // The scene's camera, lights and floor live in the unit box the model is brought to.
        const auto scaled = [&](long double v, long double middle) { return (v - middle) * view.Scale; };
        EXPECT_NEAR(view.Scale * view.Size, 1, 1e-15L);
        for (long double coordinate : {view.Location.X, view.Location.Y, view.Location.Z, view.FloorY})
            EXPECT_LT(std::fabs(coordinate), 10);
        long double reach = 0;
        for (int i = 0; i < 8; ++i) {
            const T3Pnt& x = i & 1 ? c.box.Max : c.box.Min;
            const T3Pnt& y = i & 2 ? c.box.Max : c.box.Min;
            const T3Pnt& z = i & 4 ? c.box.Max : c.box.Min;
            reach = std::max(reach, ExpectInFrame(view,
                          {scaled(x.X, view.Center.X), scaled(y.Y, view.Center.Y), scaled(z.Z, view.Center.Z)},
                          c.aspect));
        }
        // Not so far away that the model is lost: it reaches well into the picture.
        EXPECT_GT(reach, 0.3L);
        // From the front (negative Z), above and to the side.
        EXPECT_LT(view.Location.Z, view.LookAt.Z);
        EXPECT_GT(view.Location.Y, view.LookAt.Y);
        EXPECT_GT(view.Location.X, view.LookAt.X);
        // The floor is under the model, by a small part of its size.
        const long double bottom = scaled(c.box.Min.Y, view.Center.Y);
        EXPECT_LT(view.FloorY, bottom);
        EXPECT_LT(bottom - view.FloorY, view.Radius / 100);
    }
    // A model without size, or without any corner, still gets a camera that stands off it.
    for (const Extent& box : {Box({7, 7, 7}, {7, 7, 7}), Extent{}}) {
        SceneView view = FrameExtent(box, 4.0L / 3);
        EXPECT_GT(view.Radius, 0);
        EXPECT_GT(std::fabs(view.Location.Z - view.LookAt.Z), 0);
    }
}

TEST(SceneFraming, SceneTextPlacesCameraFloorAndInclude) {
    TempDir dir;
    const Extent box = Box({1000, 0, 1000}, {1002, 1, 1004});
    SceneSettings settings;
    settings.includeName = "../models/a \"b\"\\c.pov";
    settings.aspect = 1;
    settings.objectName = "Model";
    {
        LineFile file;
        file.OpenWrite(dir.File("scene.pov"));
        WriteScene(file, box, settings);
        file.Close();
    }
    const std::string scene = ReadFile(dir.File("scene.pov"));
    const SceneView view = FrameExtent(box, settings.aspect);
    EXPECT_EQ(scene.find("#version 3.7;\r\nglobal_settings { assumed_gamma 1.0 }\r\n"), scene.find("\r\n") + 2);
    EXPECT_NE(scene.find("  location" + VectorText(view.Location).Str() + "\r\n  look_at < 0.0000, 0.0000, 0.0000 >\r\n"),
              std::string::npos);
    // Half the box's diagonal, 2.2913, becomes 1: the model's bottom lies at -0.5 / 2.2913, the
    // floor a five-hundredth under it, tiles of 1 in the model's units.
    EXPECT_NE(scene.find("plane {\r\n  y, -0.2202\r\n"), std::string::npos);
    EXPECT_NE(scene.find("    scale 0.4364 translate"), std::string::npos);
    EXPECT_NE(scene.find("sky_sphere {"), std::string::npos);
    EXPECT_NE(scene.find("light_source"), scene.rfind("light_source"));
    // A backslash stays single, as POV-Ray keeps it in a file name; a quote is escaped.
    EXPECT_TRUE(scene.ends_with("#declare The_Scale = 1 / (2.2913 * pow(10, 0.0000));\r\n"
                                "#declare The_Vector = - < 1001.0000, 0.5000, 1002.0000 > * The_Scale;\r\n"
                                "#include \"../models/a \\\"b\\\"\\c.pov\"\r\nobject { Model }\r\n"));
}

TEST(SceneFraming, HugeAndTinySizesKeepTheirDigits) {
    TempDir dir;
    const struct {
        Extent box;
        const char* scale;
    } rows[] = {
        {Box({0, 0, 0}, {2e8L, 0, 0}), "1 / (1.0000 * pow(10, 8.0000));"},
        {Box({0, 0, 0}, {0, 2.46913578e-6L, 0}), "1 / (1.2346 * pow(10, -6.0000));"},
        {Box({3, 3, 3}, {3, 3, 3}), "1 / (1.0000 * pow(10, 0.0000));"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scale);
        SceneSettings settings;
        settings.includeName = "m.pov";
        {
            LineFile file;
            file.OpenWrite(dir.File("scene.pov"));
            WriteScene(file, row.box, settings);
            file.Close();
        }
        EXPECT_NE(ReadFile(dir.File("scene.pov")).find(std::string("#declare The_Scale = ") + row.scale), std::string::npos);
    }
}

TEST(SceneFraming, IncludeLiteralIsWhatPovrayReadsBack) {
    const struct {
        const char* path;
        const char* literal;  // empty: POV-Ray could not read it back
    } rows[] = {
        {"part.pov", "\"part.pov\""},
        {"../a b/c\\d.pov", "\"../a b/c\\d.pov\""},
        {"q\"uote.pov", "\"q\\\"uote.pov\""},
        {"tab\tx.pov", "\"tab\tx.pov\""},
        {"a\\\"b.pov", ""},     // a backslash before a quote
        {"dir\\", ""},           // a backslash before the closing quote
        {"\xC3\xBC.pov", ""},    // beyond ASCII
        {"a\x01b.pov", ""},      // a control byte
        {"a\nb.pov", ""},
        {"a\x7F.pov", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(IncludeLiteral(row.path), row.literal);
    }
    EXPECT_EQ(IncludeLiteral(std::string(255, 'n')), "\"" + std::string(255, 'n') + "\"");
    EXPECT_EQ(IncludeLiteral(std::string(256, 'n')), "");
    SceneSettings settings;
    settings.includeName = "\xC3\xBC.pov";
    TempDir dir;
    LineFile file;
    file.OpenWrite(dir.File("scene.pov"));
    EXPECT_THROW(WriteScene(file, Box({0, 0, 0}, {1, 1, 1}), settings), std::invalid_argument);
}

TEST(SceneFraming, ModelPathDeclaredBeforeTheIncludeOnlyForAFileWithImages) {
    const struct {
        std::optional<std::string> path;
        const char* declared;  // empty: none
    } rows[] = {
        {std::nullopt, ""},
        {"", "#declare Model_Path = \"\";\r\n#include \"m.pov\""},
        {"../out/", "#declare Model_Path = \"../out/\";\r\n#include \"m.pov\""},
    };
    TempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.declared);
        SceneSettings settings;
        settings.includeName = "m.pov";
        settings.modelPath = row.path;
        {
            LineFile file;
            file.OpenWrite(dir.File("scene.pov"));
            WriteScene(file, Box({0, 0, 0}, {1, 1, 1}), settings);
            file.Close();
        }
        const std::string scene = ReadFile(dir.File("scene.pov"));
        if (*row.declared) EXPECT_NE(scene.find(row.declared), std::string::npos) << scene;
        else EXPECT_EQ(scene.find("Model_Path"), std::string::npos);
    }
    SceneSettings settings;
    settings.includeName = "m.pov";
    settings.modelPath = "\xC3\xBC/";
    LineFile file;
    file.OpenWrite(dir.File("scene.pov"));
    EXPECT_THROW(WriteScene(file, Box({0, 0, 0}, {1, 1, 1}), settings), std::invalid_argument);
}

// A box far below anything the file's four decimals can show, whose scale no double could hold,
// is framed as a model without size.
TEST(SceneFraming, BoxTooSmallForAnyScaleHasNoSize) {
    Extent box;
    box.Add({0, 1e-4939L, 3e-4937L});
    box.Add({4e-4942L, 2.5e-4937L, 2.6e-4937L});
    const SceneView view = FrameExtent(box, 4.0L / 3);
    EXPECT_EQ(view.Size, 0);
    EXPECT_EQ(view.Scale, 1);
    for (long double v : {view.Location.X, view.Location.Y, view.Location.Z, view.FloorY}) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace meshmill

