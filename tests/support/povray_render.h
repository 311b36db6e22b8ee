#pragma once
// A model rendered by POV-Ray and the picture read back, for tests that check its colours: a scene
// in the test's folder that includes out/model.pov (finding its images by Model_Path), lit by full
// ambient light alone so that each pixel shows its pigment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "support/png.h"
#include "support/ppm.h"
#include "support/temp_dir.h"

namespace meshmill::test {

// The picture of width x height pixels seen by the camera given (a POV-Ray camera block).
inline Picture RenderModel(const TempDir& dir, const std::string& camera, int width, int height) {
    WriteFile(dir.File("scene.pov"),
              "#version 3.7;\n"
              "global_settings { assumed_gamma 1.0 }\n" +
                  camera +
                  "\n"
                  "default { finish { ambient 1 diffuse 0 } }\n"
                  "#declare Model_Path = \"out/\";\n"
                  "#include \"out/model.pov\"\n");
    const std::string command = "cd '" + dir.Path().string() + "' && HOME=. '" + MESHMILL_POVRAY_EXE +
                                "' +Iscene.pov +Oscene.ppm +FP +W" + std::to_string(width) + " +H" +
                                std::to_string(height) + " -A -D -P >povray.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(dir.File("povray.log"));
    const std::string log = ReadFile(dir.File("povray.log"));
    // A warning would mean the output is not what POV-Ray expects.
    EXPECT_EQ(log.find("Warning:"), std::string::npos) << log;
    return ReadPpm(dir.File("scene.ppm"));
}

// The pixel at x, y of a picture of the size given, within tolerance of each channel expected.
inline void ExpectPixelNear(const Picture& picture, int width, int height, int x, int y, Rgb expected,
                            int tolerance) {
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    const Rgb got = picture.At(x, y);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << "pixel " << x << "," << y << " channel " << i;
}

// Near the red, the green and the blue corner (the pixels given) each corner's own colour leads:
// its channel above 200, another below 110. Corner colours interpolated over a triangle show so.
inline void ExpectCornerColoursLead(const Picture& picture, std::pair<int, int> red, std::pair<int, int> green,
                                    std::pair<int, int> blue) {
    const Rgb nearRed = picture.At(red.first, red.second), nearGreen = picture.At(green.first, green.second),
              nearBlue = picture.At(blue.first, blue.second);
    EXPECT_GT(nearRed[0], 200);
    EXPECT_LT(nearRed[1], 110);
    EXPECT_GT(nearGreen[1], 200);
    EXPECT_LT(nearGreen[0], 110);
    EXPECT_GT(nearBlue[2], 200);
    EXPECT_LT(nearBlue[0], 110);
}

}  // namespace meshmill::test
