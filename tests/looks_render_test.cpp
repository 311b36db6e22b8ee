// Materials, an image and corner colours rendered by POV-Ray from both output forms: a unit
// square seen straight on with full ambient light, so each pixel shows its pigment, compared
// with the colours expected within a tolerance.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/side_files.h"
#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/numbers/text_cache.h"
#include "core/records.h"
#include "core/warnings.h"
#include "core/write/registry.h"
#include "support/png.h"
#include "support/povray_render.h"
#include "support/ppm.h"
#include "support/temp_dir.h"

namespace meshmill {
namespace {

using test::Picture;
using test::Png;
using test::Rgb;

struct Corner {
    Extended x, y;
    TColor color;
};

// A triangle of the square at z 0, its UV its position.
TFace Triangle(const Corner& a, const Corner& b, const Corner& c, std::uint16_t texture) {
    TFace face;
    const Corner* corners[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        face.Vertices[i] = {corners[i]->x, corners[i]->y, 0};
        face.Normals[i] = {0, 0, -1};
        face.Uv[i] = {corners[i]->x, corners[i]->y};
        face.Colors[i] = corners[i]->color;
    }
    face.Texture = texture;
    return face;
}

// The form, and whether it is smooth.
using Form = std::pair<const char*, bool>;

class LooksRenderTest : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        if (std::string(MESHMILL_POVRAY_EXE).empty()) GTEST_SKIP() << "POV-Ray was not found";
        std::filesystem::create_directory(dir_.Path() / "out");
    }

    // The model written by the form under test into out/model.pov with its images beside it, then
    // rendered from a scene that finds them by Model_Path. The textures are defined before the
    // solid begins, as a reader of a material file does.
    Picture Render(const std::function<void(MeshSink&)>& define, const std::function<void(MeshSink&)>& body) {
        const std::string model = dir_.File("out/model.pov");
        cli::SideFiles sides(model, false);
        TSolid settings;
        settings.Smooth = GetParam().second;
        TextCache texts;
        {
            LineFile output;
            output.OpenWrite(model);
            const WriteRun run{output, settings, texts, false, model, false, &sides, &heard_};
            WriterNamed(GetParam().first)->write(run, [&](MeshSink& sink) {
                sink.BeginFile("test");
                define(sink);
                SolidInfo solid;
                solid.Name = "square";
                solid.Color = "0,0,0";
                sink.BeginSolid(solid);
                body(sink);
                sink.EndSolid(solid);
                sink.EndFile();
            });
            output.Close();
        }
        EXPECT_EQ(sides.Commit(), "");
        written_ = sides.Written();
        return test::RenderModel(dir_, "camera { orthographic location <0.5, 0.5, -2> look_at <0.5, 0.5, 0> right x up y }",
                                 20, 20);
    }

    test::TempDir dir_;
    std::vector<std::string> written_;
    struct : WarningSink {
        void Warn(std::string_view text) override { texts.emplace_back(text); }
        std::vector<std::string> texts;
    } heard_;
};

void ExpectNear(const Picture& picture, int x, int y, Rgb expected, int tolerance = 10) {
    test::ExpectPixelNear(picture, 20, 20, x, y, expected, tolerance);
}

constexpr TColor kRed{1, 0, 0}, kGreen{0, 1, 0}, kBlue{0, 0, 1}, kWhite{1, 1, 1};

TEST_P(LooksRenderTest, AnImageMappedByUvShowsEachQuarterInItsPlace) {
    // The source's own name holds bytes POV-Ray would blank out; only the copy's name is written.
    const std::filesystem::path source = dir_.Path() / "h\xC3\xA4user" / "wood \xC3\xA9.png";
    std::filesystem::create_directory(source.parent_path());
    test::WriteFile(source.string(), Png(2, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}));
    const Picture picture = Render(
        [&](MeshSink& sink) {
            Material wood("0,0,0");
            wood.Name = "wood";
            wood.Image = source.string();
            sink.DefineTexture(1, wood);
        },
        [&](MeshSink& sink) {
            const Corner a{0, 0, {}}, b{1, 0, {}}, c{1, 1, {}}, d{0, 1, {}};
            for (TFace face : {Triangle(a, b, c, 1), Triangle(a, c, d, 1)}) {
                face.HasUv = true;
                sink.Facet(face);
            }
        });
    EXPECT_EQ(written_, std::vector<std::string>{dir_.File("out/model_1.png")});
    EXPECT_TRUE(heard_.texts.empty());
    EXPECT_EQ(test::ReadFile(dir_.File("out/model.pov")).find("\xC3"), std::string::npos);
    // The image's top row at the top of the picture, its left column at the left.
    ExpectNear(picture, 5, 5, {255, 0, 0});
    ExpectNear(picture, 14, 5, {0, 255, 0});
    ExpectNear(picture, 5, 14, {0, 0, 255});
    ExpectNear(picture, 14, 14, {255, 255, 255});
}

TEST_P(LooksRenderTest, CornerColoursInterpolatedByMesh2AndAveragedByTheUnion) {
    const bool mesh2 = std::string(GetParam().first) == "mesh2";
    const Picture picture = Render(
        [](MeshSink& sink) { sink.DefineTexture(1, Material("0,0,0")); },
        [&](MeshSink& sink) {
            // Lower left red, lower right green, upper left blue, upper right white.
            const Corner a{0, 0, kRed}, b{1, 0, kGreen}, c{1, 1, kWhite}, d{0, 1, kBlue};
            for (TFace face : {Triangle(a, b, d, 1), Triangle(b, c, d, 1)}) {
                face.HasColors = true;
                sink.Facet(face);
            }
        });
    EXPECT_EQ(heard_.texts.size(), mesh2 ? 0u : 1u);
    if (mesh2) {
        // Near each corner its own colour leads; the lower left triangle's middle is grey.
        test::ExpectCornerColoursLead(picture, {1, 18}, {17, 18}, {1, 2});
        ExpectNear(picture, 6, 13, {156, 156, 156}, 20);
    } else {
        // One colour per triangle: the mean of its corners (in linear light, written as sRGB).
        for (const auto& [x, y] : {std::pair{1, 18}, {17, 18}, {1, 2}, {6, 13}}) ExpectNear(picture, x, y, {156, 156, 156});
        for (const auto& [x, y] : {std::pair{18, 2}, {14, 6}}) ExpectNear(picture, x, y, {156, 213, 213});
    }
}

TEST_P(LooksRenderTest, EachTriangleShowsItsOwnMaterial) {
    const Picture picture = Render(
        [](MeshSink& sink) {
            sink.DefineTexture(1, Material("1,0,0"));
            sink.DefineTexture(2, Material("0,1,0"));
            // A finish of its own: half the ambient light.
            Material blue("0,0,1");
            blue.HasFinish = true;
            blue.Ambient = 0.5L;
            blue.Diffuse = 0;
            sink.DefineTexture(3, blue);
        },
        [&](MeshSink& sink) {
            const Corner a{0, 0, {}}, b{0.5L, 0, {}}, c{0.5L, 1, {}}, d{0, 1, {}}, e{1, 0, {}}, f{1, 1, {}};
            for (const TFace& face :
                 {Triangle(a, b, c, 1), Triangle(a, c, d, 1), Triangle(b, e, f, 2), Triangle(b, f, c, 3)})
                sink.Facet(face);
        });
    ExpectNear(picture, 3, 10, {255, 0, 0});
    ExpectNear(picture, 18, 17, {0, 255, 0});
    // 0.5 in linear light is 188 in sRGB.
    ExpectNear(picture, 12, 3, {0, 0, 188});
}

INSTANTIATE_TEST_SUITE_P(BothForms, LooksRenderTest,
                         ::testing::Values(Form{"union", false}, Form{"mesh2", false}, Form{"union", true},
                                           Form{"mesh2", true}));

}  // namespace
}  // namespace meshmill
