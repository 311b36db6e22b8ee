// Models as users have them, read and written by the batch tool and rendered by POV-Ray: a
// textured OBJ with its MTL and image, a multi-material OBJ, a PLY with its texture file, corner
// colours of PLY, OBJ and OFF, and an OFF with face colours, in both forms, flat and smooth. Each
// is a strip of the x-y plane, 2 wide and 1 high, seen straight on with full ambient light, so
// each pixel shows its pigment; the picture is compared with the colours expected within a
// tolerance.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include "support/png.h"
#include "support/povray_render.h"
#include "support/ppm.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

namespace fs = std::filesystem;
using test::Picture;
using test::Rgb;

struct RunResult {
    int status;
    std::string out, err;
};

// The image of the textured fixtures: red, green on top; blue, white below.
const std::string kQuarters = test::Png(2, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}});
// Its name holds a blank and bytes POV-Ray would blank out in a string.
constexpr const char* kImageName = "tex/h\xC3\xA4user wood.png";

// Two unit squares side by side: the left one's image as it is, the right one's at uv / 4 + 3/4,
// which is its upper right quarter (green) alone. The material file lies in a folder of its own,
// from which its image's name starts; the plain material has an image alone (no Kd), whose
// texture for faces without UV still needs a colour. One smoothing group holds both squares, so
// that smooth output keeps their UV through the group's normals.
constexpr const char* kTexturedObj =
    "# two squares\n"
    "mtllib materials/my looks.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "s 1\n"
    "usemtl plain\n"
    "f 1/1 2/2 3/3 4/4\n"
    "usemtl tiled\n"
    "f 2/1 5/2 6/3 3/4\n";
const std::string kTexturedMtl = std::string("newmtl plain\nmap_Kd ") + kImageName +
                                 "\nnewmtl tiled\nKd 0 0 0\nmap_Kd -s 0.25 0.25 -o 0.75 0.75 " + kImageName + "\n";

// Four strips, two objects: red and green, then blue and one whose image is missing, which shows
// the default white. Before them an object whose one face has its corners on a line: no triangle
// and no object.
constexpr const char* kMaterialsObj =
    "mtllib colours.mtl\n"
    "v 0 0 0\nv 0.5 0 0\nv 1 0 0\nv 1.5 0 0\nv 2 0 0\n"
    "v 0 1 0\nv 0.5 1 0\nv 1 1 0\nv 1.5 1 0\nv 2 1 0\n"
    "vt 0 0\n"
    "o edge\n"
    "usemtl red\nf 1 2 3 4\n"
    "o first\n"
    "usemtl red\nf 1 2 7 6\n"
    "usemtl green\nf 2 3 8 7\n"
    "o second\n"
    "usemtl blue\nf 3 4 9 8\n"
    "usemtl ghost\nf 4/1 5/1 10/1 9/1\n";
constexpr const char* kMaterialsMtl =
    "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\nnewmtl blue\nKd 0 0 1\nnewmtl ghost\nmap_Kd missing.png\n";

// Lower left red, lower right green, upper right white, upper left blue.
constexpr const char* kColouredPly =
    "ply\nformat ascii 1.0\n"
    "element vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
    "property uchar red\nproperty uchar green\nproperty uchar blue\n"
    "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0 255 0 0\n2 0 0 0 255 0\n2 1 0 255 255 255\n0 1 0 0 0 255\n"
    "3 0 1 3\n3 1 2 3\n";
// The same as OBJ vertex colours and as COFF.
constexpr const char* kColouredObj = "v 0 0 0 1 0 0\nv 2 0 0 0 1 0\nv 2 1 0 1 1 1\nv 0 1 0 0 0 1\nf 1 2 4\nf 2 3 4\n";
constexpr const char* kColouredCoff =
    "COFF\n4 2 0\n0 0 0 255 0 0 255\n2 0 0 0 255 0 255\n2 1 0 255 255 255 255\n0 1 0 0 0 255 255\n"
    "3 0 1 3\n3 1 2 3\n";

// The image stretched over the strip by the vertices' u v.
const std::string kTexturedPly = std::string("ply\nformat ascii 1.0\ncomment TextureFile ") + kImageName +
                                 "\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                                 "property float u\nproperty float v\n"
                                 "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                                 "0 0 0 0 0\n2 0 0 1 0\n2 1 0 1 1\n0 1 0 0 1\n4 0 1 2 3\n";

// The lower right triangle red in bytes, the upper left blue in fractions.
constexpr const char* kColouredOff =
    "OFF\n# a strip of two faces\n4 2 0\n0 0 0\n2 0 0\n2 1 0\n0 1 0\n"
    "3 0 1 2 255 0 0\n3 0 2 3 0.0 0.0 1.0\n";

class ModelRender {
protected:
    ModelRender() {
        fs::create_directories(dir_.Path() / "in" / "tex");
        fs::create_directories(dir_.Path() / "in" / "materials" / "tex");
    }

    void Write(const std::string& name, const std::string& bytes) const { test::WriteFile(dir_.File(name), bytes); }

    // The tool in the test's folder, on in/INPUT, with the arguments given (shell words).
    RunResult Convert(const std::string& args) const {
        const std::string command = "cd '" + dir_.Path().string() + "' && env -u LANG LC_ALL=C.UTF-8 '" +
                                    MESHMILL_CONVERT_EXE "' " + args + " > stdout 2> stderr < /dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(dir_.File("stdout")),
                test::ReadFile(dir_.File("stderr"))};
    }

    // out/model.pov rendered from a scene that finds its images by Model_Path; one pixel per
    // twentieth of a unit, the picture's top row at y 1.
    Picture Render() const {
        return test::RenderModel(dir_, "camera { orthographic location <1, 0.5, -2> look_at <1, 0.5, 0> right 2 * x up y }",
                                 40, 20);
    }

    test::TempDir dir_;
};

void ExpectNear(const Picture& picture, int x, int y, Rgb expected, int tolerance = 10) {
    test::ExpectPixelNear(picture, 40, 20, x, y, expected, tolerance);
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// The options of the form and shading under test.
class ModelRenderTest : public ModelRender, public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (std::string(MESHMILL_POVRAY_EXE).empty()) GTEST_SKIP() << "POV-Ray was not found";
        fs::create_directory(dir_.Path() / "out");
    }
    // The input converted to out/model.pov; the warnings it gave.
    std::string ConvertModel(const std::string& input) const {
        const RunResult r = Convert(GetParam() + " 'in/" + input + "' out/model.pov");
        EXPECT_EQ(r.status, 0) << r.err;
        return r.err;
    }
    bool Mesh2() const { return GetParam().find("--mesh2") != std::string::npos; }
};

TEST_P(ModelRenderTest, TexturedObjShowsItsImageAndTheMaterialFilesScaleAndOffset) {
    Write("in/square.obj", kTexturedObj);
    Write("in/materials/my looks.mtl", kTexturedMtl);
    Write(std::string("in/materials/") + kImageName, kQuarters);
    EXPECT_EQ(ConvertModel("square.obj"), "");
    const std::string pov = test::ReadFile(dir_.File("out/model.pov"));
    // The same image for both materials is copied once; its source's name is never written.
    EXPECT_EQ(test::ReadFile(dir_.File("out/model_1.png")), kQuarters);
    EXPECT_FALSE(fs::exists(dir_.File("out/model_2.png")));
    EXPECT_EQ(pov.find("\xC3"), std::string::npos);
    EXPECT_EQ(pov.find("wood"), std::string::npos);
    const Picture picture = Render();
    ExpectNear(picture, 5, 5, kRed);
    ExpectNear(picture, 14, 5, kGreen);
    ExpectNear(picture, 5, 14, kBlue);
    ExpectNear(picture, 14, 14, kWhite);
    for (const auto& [x, y] : {std::pair{21, 1}, {38, 1}, {21, 18}, {38, 18}, {30, 10}}) ExpectNear(picture, x, y, kGreen);
}

TEST_P(ModelRenderTest, PlyTextureFileMappedByTheVerticesUv) {
    Write("in/square.ply", kTexturedPly);
    Write(std::string("in/") + kImageName, kQuarters);
    EXPECT_EQ(ConvertModel("square.ply"), "");
    EXPECT_EQ(test::ReadFile(dir_.File("out/model_1.png")), kQuarters);
    const Picture picture = Render();
    ExpectNear(picture, 10, 5, kRed);
    ExpectNear(picture, 30, 5, kGreen);
    ExpectNear(picture, 10, 14, kBlue);
    ExpectNear(picture, 30, 14, kWhite);
}

TEST_P(ModelRenderTest, EachFaceOfAMultiMaterialObjShowsItsMaterial) {
    Write("in/strips.obj", kMaterialsObj);
    Write("in/colours.mtl", kMaterialsMtl);
    const std::string warnings = ConvertModel("strips.obj");
    // The missing image is told once, and its material keeps a colour.
    EXPECT_EQ(warnings, "meshmill-convert: in/strips.obj: warning: image in/missing.png not used (No such file or "
                        "directory); its material's colour is used\n"
                        "meshmill-convert: in/strips.obj: warning: 1 polygon gives no triangle (all its corners on a "
                        "line)\n");
    const std::string pov = test::ReadFile(dir_.File("out/model.pov"));
    EXPECT_EQ(pov.find("edge"), std::string::npos);
    const Picture picture = Render();
    for (const int y : {2, 17}) {
        ExpectNear(picture, 4, y, kRed);
        ExpectNear(picture, 14, y, kGreen);
        ExpectNear(picture, 24, y, kBlue);
        ExpectNear(picture, 34, y, kWhite);
    }
}

TEST_P(ModelRenderTest, CornerColoursInterpolatedByMesh2AndAveragedByTheUnion) {
    for (const auto& [name, text] : {std::pair{"corners.ply", kColouredPly}, {"corners.obj", kColouredObj},
                                     {"corners.off", kColouredCoff}}) {
        SCOPED_TRACE(name);
        Write(std::string("in/") + name, text);
        const std::string warnings = ConvertModel(name);
        EXPECT_EQ(warnings, Mesh2() ? ""
                                    : std::string("meshmill-convert: in/") + name +
                                          ": warning: the corners' colours are averaged per triangle; --mesh2 keeps "
                                          "them exact\n");
        const Picture picture = Render();
        if (Mesh2()) {
            // Near each corner its own colour leads.
            test::ExpectCornerColoursLead(picture, {1, 18}, {38, 18}, {1, 1});
        } else {
            // One colour per triangle: the mean of its corners (in linear light, written as sRGB).
            for (const auto& [x, y] : {std::pair{1, 18}, {36, 18}, {1, 2}}) ExpectNear(picture, x, y, {156, 156, 156});
            for (const auto& [x, y] : {std::pair{38, 2}, {38, 15}}) ExpectNear(picture, x, y, {156, 213, 213});
        }
    }
}

TEST_P(ModelRenderTest, OffFaceColoursInBytesAndFractions) {
    Write("in/strip.off", kColouredOff);
    EXPECT_EQ(ConvertModel("strip.off"), "");
    const Picture picture = Render();
    ExpectNear(picture, 36, 15, kRed);
    ExpectNear(picture, 4, 4, kBlue);
}

std::string FormName(const ::testing::TestParamInfo<std::string>& info) {
    static const char* const names[] = {"Union", "Mesh2", "UnionSmooth", "Mesh2Smooth"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(BothFormsFlatAndSmooth, ModelRenderTest,
                         ::testing::Values("", "--mesh2", "--smooth", "--smooth --mesh2"), FormName);

class ModelSideFilesTest : public ModelRender, public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir_.Path() / "out");
        Write("in/square.obj", kTexturedObj);
        Write("in/materials/my looks.mtl", kTexturedMtl);
        Write(std::string("in/materials/") + kImageName, kQuarters);
    }
};

// The report names the copy, which lies beside OUTPUT under its base name; the output names it so.
TEST_F(ModelSideFilesTest, TheReportListsTheImageCopiedBesideTheOutput) {
    const RunResult r = Convert("--json 'in/square.obj' 'out/my part.pov'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["side_files"], nlohmann::json::array({"out/my_part_1.png"}));
    EXPECT_EQ(test::ReadFile(dir_.File("out/my_part_1.png")), kQuarters);
    EXPECT_NE(test::ReadFile(dir_.File("out/my part.pov")).find("concat(Model_Path, \"my_part_1.png\")"),
              std::string::npos);
}

TEST_F(ModelSideFilesTest, AnImageWithOutputToStandardOutputIsAUsageError) {
    const RunResult r = Convert("'in/square.obj' -");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "meshmill-convert: in/square.obj: the model uses images, which are copied beside OUTPUT: "
                     "OUTPUT must be a file, not -\n");
    EXPECT_TRUE(fs::is_empty(dir_.Path() / "out"));
}

}  // namespace
}  // namespace meshmill
