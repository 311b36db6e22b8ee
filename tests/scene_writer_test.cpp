// The ready scene: the camera shows the whole model, also far from the origin or flat, and the
// floor lies just under it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/scene_writer.h"
#include "core/triangles.h"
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneView view = FrameExtent(c.box, c.aspect);
        long double reach = 0;
        for (int i = 0; i < 8; ++i) {
            reach = std::max(reach, ExpectInFrame(view,
                          {(i & 1 ? c.box.Max : c.box.Min).X, (i & 2 ? c.box.Max : c.box.Min).Y,
                           (i & 4 ? c.box.Max : c.box.Min).Z},
                          c.aspect));
        }
        // Not so far away that the model is lost: it reaches well into the picture.
        EXPECT_GT(reach, 0.3L);
        // From the front (negative Z), above and to the side.
        EXPECT_LT(view.Location.Z, view.LookAt.Z);
        EXPECT_GT(view.Location.Y, view.LookAt.Y);
        EXPECT_GT(view.Location.X, view.LookAt.X);
        // The floor is under the model, by a small part of its size.
        EXPECT_LT(view.FloorY, c.box.Min.Y);
        EXPECT_LT(c.box.Min.Y - view.FloorY, view.Radius / 100);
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
    EXPECT_NE(scene.find("  location" + VectorText(view.Location).Str() + "\r\n  look_at < 1001.0000, 0.5000, 1002.0000 >\r\n"),
              std::string::npos);
    // Radius: half the box's diagonal, 2.2913; the floor a five-hundredth of it under the model.
    EXPECT_NE(scene.find("plane {\r\n  y, -0.0046\r\n"), std::string::npos);
    EXPECT_NE(scene.find("sky_sphere {"), std::string::npos);
    EXPECT_NE(scene.find("light_source"), scene.rfind("light_source"));
    EXPECT_TRUE(scene.ends_with("#include \"../models/a \\\"b\\\"\\\\c.pov\"\r\nobject { Model }\r\n"));
}

}  // namespace
}  // namespace meshmill
