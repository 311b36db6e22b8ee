// Materials, images, UV and corner colours as both writers write them, driven with faces and
// materials fed straight to the writer through the registry.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/numbers/text_cache.h"
#include "core/records.h"
#include "core/warnings.h"
#include "core/write/materials.h"
#include "core/write/registry.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace meshmill {
namespace {

using test::Lines;

// Keeps what a writer warns of as plain English text, in the order heard, so that a test can
// compare both the wording and the number of warnings.
class Heard final : public WarningSink {
public:
    void Warn(std::string_view text) override { texts.emplace_back(text); }
    void Tell(std::string_view, const char* english, const std::vector<std::string>& values) override {
        std::string text = english;
        // The values fill the places from left to right, each taking the first "%s" still left. A
        // value more than there are places makes find return npos and replace throw
        // std::out_of_range, which fails the test.
        for (const std::string& value : values) text.replace(text.find("%s"), 2, value);
        texts.push_back(text);
    }
    std::vector<std::string> texts;
};

// Stands in for the copying of images: it touches no file and picks its answer by how the source
// begins, so a test chooses success, refusal or an awkward name through the image's name alone.
class FakePlacer final : public ImagePlacer {
public:
    PlacedImage Place(std::string_view source) override {
        // Recorded before the answer is chosen, so refused sources are listed too and the number
        // in the name counts from 1: the first source asked for gives "out_1.png".
        asked.emplace_back(source);
        if (source.starts_with("bad")) return {{}, {}, "not an image"};
        if (source.starts_with("quote")) return {"a\"b.png", "png", {}};
        return {"out_" + std::to_string(asked.size()) + ".png", "png", {}};
    }
    // The bytes themselves go through Place as if they were a name, so "bad bytes" is refused by
    // the same prefix as "bad.png" and asked shows that the bytes were handed over.
    PlacedImage PlaceBytes(const std::shared_ptr<const std::string>& bytes) override { return Place(*bytes); }
    std::vector<std::string> asked;
};

// A unit triangle at height z, with UV from its corners and the given colours.
TFace Face(std::uint16_t texture, Extended z = 0, bool uv = false, bool colors = false) {
    TFace face;
    face.Vertices[0] = {0, 0, z};
    face.Vertices[1] = {1, 0, z};
    face.Vertices[2] = {0, 1, z};
    face.Texture = texture;
    // UV and colours are filled in below even when their flags are false, so a writer that
    // overlooked a flag would put them in the output and upset the counts.
    face.HasUv = uv;
    face.Uv[0] = {0, 0};
    // U and V get different values, so an exchange of the two would show: the corners print as
    // 0.5000, 0.0000 and 0.0000, 0.2500.
    face.Uv[1] = {0.5L, 0};
    face.Uv[2] = {0, 0.25L};
    face.HasColors = colors;
    face.Colors[0] = {1, 0, 0};
    face.Colors[1] = {0, 1, 0};
    face.Colors[2] = {0, 0, 1};
    return face;
}

Material Named(const char* name, const char* color, std::string image = {}) {
    // The colour is a text which the writers repeat as it stands: "1,0,0" comes back without
    // decimals and "0.5000,0.3000,0" with them, and the tests expect just that.
    Material m(color);
    m.Name = name;
    m.Image = std::move(image);
    return m;
}

int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    // The search goes on behind the piece found, so overlapping matches count once. The piece must
    // not be empty: the position would then stay where it is and the loop would not end.
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

// The file one writer makes of body's calls, after the file's begin and before its end.
std::string Written(std::string_view form, const std::function<void(MeshSink&)>& body, ImagePlacer* placer = nullptr,
                    WarningSink* warnings = nullptr, bool smooth = false) {
    test::TempDir dir;
    TSolid settings;
    settings.Smooth = smooth;
    TextCache texts;
    {
        // The output lives in a block of its own and is closed there, so the file is complete
        // before ReadFile opens it below.
        LineFile output;
        output.OpenWrite(dir.File("out.pov"));
        // A null placer stands for a run that may write no files beside its output; the writer
        // then has to fall back to a material's colour.
        const WriteRun run{output, settings, texts, false, "out.pov", false, placer, warnings};
        // The result of the lookup is used unchecked, so form must be a registered name such as
        // "union" or "mesh2".
        WriterNamed(form)->write(run, [&](MeshSink& sink) {
            sink.BeginFile("test");
            body(sink);
            sink.EndFile();
        });
        output.Close();
    }
    return test::ReadFile(dir.File("out.pov"));
}

// Feeds one whole solid. Textures are defined by the caller beforehand, outside any solid, which
// lets two solids in a row share them.
void Solid(MeshSink& sink, const std::vector<TFace>& faces) {
    SolidInfo solid;
    solid.Name = "part";
    sink.BeginSolid(solid);
    for (const TFace& face : faces) sink.Facet(face);
    sink.EndSolid(solid);
}

TEST(ImageKindTest, TellsEachKindByItsFirstBytes) {
    // The length is passed because a string made from the literal alone would stop at its first
    // zero byte and be empty. The cases use all 18 bytes, then the first 17, which must no longer
    // be recognised.
    const std::string tga("\0\0\2\0\0\0\0\0\0\0\0\0\x10\0\x10\0\x18\0", 18);
    // Also 18 bytes long (2 + 12 + 4). The near miss of "BM" and 16 letters has the same length,
    // so neither the two letters nor the size can be enough for a match.
    const std::string bmp = std::string("BM") + std::string(12, '\0') + std::string("\x28\0\0\0", 4);
    const struct {
        std::string head;
        std::string_view kind;
    } cases[] = {
        {"\x89PNG\r\n\x1A\n" + std::string(10, '\0'), "png"},
        {"\xFF\xD8\xFF\xE0", "jpeg"},
        {"GIF89a", "gif"},
        {"GIF87a", "gif"},
        {std::string("II*\0", 4), "tiff"},
        {std::string("MM\0*", 4), "tiff"},
        {"\x76\x2F\x31\x01", "exr"},
        {"#?RADIANCE\n", "hdr"},
        {"#?RGBE\n", "hdr"},
        {"P6\n2 2\n255\n", "ppm"},
        {"P3 2 2 255", "ppm"},
        {bmp, "bmp"},
        {tga, "tga"},
        // Near misses: none of these is an image POV-Ray reads.
        {"\x89PNG\r\n", ""},
        {"P5\n2 2\n255\n", ""},
        {"P6x", ""},
        {"BM" + std::string(16, 'x'), ""},
        {tga.substr(0, 17), ""},
        {std::string("\0\0\4\0\0\0\0\0\0\0\0\0\x10\0\x10\0\x18\0", 18), ""},
        {"newmtl red\nKd 1 0 0", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageKind(c.head), c.kind) << c.head;
}

TEST(TextureTextTest, ColourTransmitFinishAndImage) {
    // Without HasFinish there is no finish block, and without transmit the colour stays a
    // three-part rgb.
    EXPECT_EQ(TextureText(Material("1,0.5000,0")), "texture { pigment { color rgb < 1,0.5000,0 > } }");
    Material glass("0.2000,0.3000,0.4000");
    // A transmit turns rgb into rgbt with a fourth value, written to four decimals beside the
    // colour's own text.
    glass.Transmit = 0.25L;
    glass.HasFinish = true;
    glass.Ambient = 0.1L;
    glass.Diffuse = 0.7L;
    glass.Specular = 0.5L;
    glass.Roughness = 0.02L;
    glass.Metallic = 1;
    glass.Emission = 0.3L;
    EXPECT_EQ(TextureText(glass),
              "texture { pigment { color rgbt < 0.2000,0.3000,0.4000,0.2500 > } finish { ambient 0.1000 diffuse "
              "0.7000 specular 0.5000 roughness 0.0200 metallic 1.0000 emission 0.3000 } }");
    // No colour: white; a roughness without a specular highlight says nothing.
    Material plain;
    // Ambient and diffuse are written although nobody set them, here as 0.0000 and 0.6000, while
    // specular, metallic and emission stay out.
    plain.HasFinish = true;
    plain.Roughness = 0;
    EXPECT_EQ(TextureText(plain), "texture { pigment { color rgb < 1,1,1 > } finish { ambient 0.0000 diffuse 0.6000 } }");

    Material wood("1,1,1");
    // POV-Ray moves the pigment rather than the point looked up, so the offset is written negated
    // and the scale as a reciprocal, translate first. Undone in reverse, a UV is multiplied and
    // then shifted: u 0.25 reads the image at 0.25 * 2 + 0.5 = 1, v 0.5 at 0.5 * 4 - 0.25 = 1.75.
    wood.ImageOffset = {0.5L, -0.25L};
    wood.ImageScale = {2, 4};
    EXPECT_EQ(ImageTextureText(wood, "jpeg", "out_1.jpg"),
              "texture { pigment { uv_mapping image_map { jpeg concat(Model_Path, \"out_1.jpg\") } translate < "
              "-0.5000, 0.2500, 0 > scale < 1 / 2.0000, 1 / 4.0000, 1 > } }");
    // With offset and scale left alone neither translate nor scale is written, and the material's
    // colour does not appear beside the image.
    EXPECT_EQ(ImageTextureText(Material("1,1,1"), "png", "a_1.png"),
              "texture { pigment { uv_mapping image_map { png concat(Model_Path, \"a_1.png\") } } }");
}

TEST(UnionLooksTest, EachMaterialDeclaredOnceByItsNameAndNamedByItsTriangles) {
    const std::string out = Written("union", [](MeshSink& sink) {
        // The name has to become a POV-Ray identifier: the space turns into an underscore and the
        // first letter into a capital, giving Red_plastic.
        Material red = Named("red plastic", "1,0,0");
        red.HasFinish = true;
        red.Specular = 0.5L;
        sink.DefineTexture(1, red);
        sink.DefineTexture(2, Named("glass", "0,0,1"));
        // Texture 1 is used twice, texture 2 once, and the facet with texture 0 names none, hence
        // the counts of 2 and 1 for four triangles.
        Solid(sink, {Face(1), Face(2, 1), Face(1, 2), Face(0, 3)});
    });
    const std::vector<std::string> lines = Lines(out);
    EXPECT_EQ(Count(out, "#declare Red_plastic = texture { pigment { color rgb < 1,0,0 > } finish { ambient 0.0000 "
                         "diffuse 0.6000 specular 0.5000 roughness 0.0500 } }"),
              1);
    EXPECT_EQ(Count(out, "#declare Glass = texture { pigment { color rgb < 0,0,1 > } }"), 1);
    // The second brace closes the triangle, so this piece matches uses of the texture and not its
    // declaration.
    EXPECT_EQ(Count(out, "texture { Red_plastic } }"), 2);
    EXPECT_EQ(Count(out, "texture { Glass } }"), 1);
    // Without images nothing changes: a union, no Model_Path.
    EXPECT_EQ(Count(out, "  union { "), 1);
    EXPECT_EQ(Count(out, "Model_Path"), 0);
}

TEST(UnionLooksTest, AnImagedSolidIsAMeshWithUvAndModelPathDeclaredOnce) {
    FakePlacer placer;
    Heard heard;
    const std::string out = Written(
        "union",
        [](MeshSink& sink) {
            sink.DefineTexture(1, Named("wood", "0.5000,0.3000,0", "tex/wood.png"));
            // The image wins over the corners' colours; a facet without UV takes the colour.
            Solid(sink, {Face(1, 0, true, true), Face(1, 1, true), Face(1, 2, false)});
            // The order matters: this solid opens with a facet without an image, the one above
            // with an imaged facet. That is why the first becomes a mesh throughout, its plain
            // last facet included, and this one a union whose inner mesh holds just the facets at
            // z 4 and 5.
            Solid(sink, {Face(0, 3), Face(1, 4, true), Face(1, 5, true), Face(0, 6)});
        },
        &placer, &heard);
    // Two solids use the image, yet the placer is asked once; a second request would also have
    // changed the name to out_2.png.
    EXPECT_EQ(placer.asked, std::vector<std::string>{"tex/wood.png"});
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list. Silence also shows that the imaged facet's corner colours were not averaged.
    EXPECT_TRUE(heard.texts.empty()) << heard.texts.front();
    // The #ifndef lets a scene set Model_Path before it includes the model; the declaration here
    // is just the default.
    EXPECT_EQ(Count(out, "#ifndef (Model_Path)\r\n    #declare Model_Path = \"\";\r\n#end\r\n"), 1);
    EXPECT_EQ(Count(out, "#declare Wood_Image = texture { pigment { uv_mapping image_map { png concat(Model_Path, "
                         "\"out_1.png\") } } }"),
              1);
    // The first solid is a mesh, the second a union with a mesh for its run of imaged facets.
    const std::vector<std::string> lines = Lines(out);
    std::vector<std::string> shape;
    // Only the lines that open or close a block are kept, cut at the first " <" to drop the
    // coordinates, so the list shows the nesting alone. A line without " <" stays whole, since
    // substr accepts npos as a length.
    for (const std::string& line : lines)
        if (line.find("triangle") != std::string::npos || line.find("mesh") != std::string::npos ||
            line.find("union") != std::string::npos || line == "    }" || line == "}")
            shape.push_back(line.substr(0, line.find(" <")));
    EXPECT_EQ(shape, (std::vector<std::string>{"  mesh { ", "    triangle {", "    triangle {", "    triangle {", "}",
                                               "  union { ", "    triangle {", "    mesh {", "    triangle {",
                                               "    triangle {", "    }", "    triangle {", "}"}));
    EXPECT_EQ(Count(out, " uv_vectors < 0.0000, 0.0000 >, < 0.5000, 0.0000 >, < 0.0000, 0.2500 > texture { Wood_Image } }"),
              4);
    // The same number as the full lines counted above, so no other triangle carries UV.
    EXPECT_EQ(Count(out, "uv_vectors"), 4);
    // The facet at z 2 is recognised by its last corner, 0, 1, 2. It has no UV, so it names Wood,
    // the plain colour, and not Wood_Image.
    EXPECT_EQ(Count(out, "1.0000, 2.0000 > texture { Wood } }"), 1);
}

TEST(UnionLooksTest, SmoothTrianglesCarryTheirUvOnALineOfTheirOwn) {
    FakePlacer placer;
    const std::string out = Written(
        "union",
        [](MeshSink& sink) {
            sink.DefineTexture(1, Named("wood", "1,1,1", "wood.png"));
            Solid(sink, {Face(1, 0, true)});
        },
        &placer, nullptr, true);
    // UV comes after the three corners and before the texture, each on its own line, where a flat
    // triangle keeps everything on one.
    EXPECT_NE(out.find("      uv_vectors < 0.0000, 0.0000 >, < 0.5000, 0.0000 >, < 0.0000, 0.2500 >\r\n"
                       "      texture { Wood_Image }\r\n    }\r\n"),
              std::string::npos)
        << out;
}

TEST(UnionLooksTest, AnImageThatCannotBePlacedIsToldOnceAndTheColourUsed) {
    const struct {
        bool withPlacer;
        const char* image;
        const char* told;
        const char* bytes = nullptr;  // an image held in memory, which the placer is given
    } cases[] = {
        {false, "bad.png", "image bad.png not used: this run writes no files beside its output; its material's colour is used"},
        {true, "bad.png", "image bad.png not used (not an image); its material's colour is used"},
        // A placer's name that a string would have to escape is never written.
        {true, "quote.png", "image quote.png not used (its copy's name or kind cannot be written); its material's colour "
                            "is used"},
        {true, "#0", "image #0 not used (not an image); its material's colour is used", "bad bytes"},
    };
    for (const auto& c : cases) {
        FakePlacer placer;
        Heard heard;
        const std::string out = Written(
            "union",
            [&](MeshSink& sink) {
                Material wood = Named("wood", "0.5000,0.3000,0", c.image);
                // The bytes go to the placer in place of the name, while the warning still calls
                // the image "#0".
                if (c.bytes) wood.ImageBytes = std::make_shared<const std::string>(c.bytes);
                sink.DefineTexture(1, wood);
                Solid(sink, {Face(1, 0, true), Face(1, 1, true)});
            },
            c.withPlacer ? &placer : nullptr, &heard);
        // An assertion that stops the test, because the next line reads the first text. Two facets
        // use the image, so a warning per facet would give 2.
        ASSERT_EQ(heard.texts.size(), 1u);
        EXPECT_EQ(heard.texts[0], c.told);
        EXPECT_EQ(placer.asked, c.withPlacer ? std::vector<std::string>{c.bytes ? c.bytes : c.image} : std::vector<std::string>{});
        EXPECT_EQ(Count(out, "Model_Path"), 0);
        EXPECT_EQ(Count(out, "uv_vectors"), 0);
        // Both facets carry UV, but with the image refused they are written as plain triangles in
        // the material's colour.
        EXPECT_EQ(Count(out, "texture { Wood } }"), 2);
    }
}

TEST(UnionLooksTest, CornerColoursAveragedPerTriangleWithOneWarning) {
    Heard heard;
    const std::string out = Written(
        "union",
        [](MeshSink& sink) {
            sink.DefineTexture(1, Named("red", "1,0,0"));
            TFace grey = Face(1, 2, false, true);
            // Three equal corners have their own value as mean, 0.5, so this facet needs a second
            // colour beside the first mean of (1 + 0 + 0) / 3 = 0.3333 per channel.
            for (TColor& c : grey.Colors) c = {0.5L, 0.5L, 0.5L};
            // Corner colours win over the material's.
            Solid(sink, {Face(1, 0, false, true), Face(0, 1, false, true), grey});
        },
        nullptr, &heard);
    EXPECT_EQ(heard.texts, std::vector<std::string>{"the corners' colours are averaged per triangle; --mesh2 keeps them exact"});
    EXPECT_EQ(Count(out, "#declare Corner_Color_1 = texture { pigment { color rgb < 0.3333,0.3333,0.3333 > } }"), 1);
    EXPECT_EQ(Count(out, "#declare Corner_Color_2 = texture { pigment { color rgb < 0.5000,0.5000,0.5000 > } }"), 1);
    // The facets with textures 1 and 0 have the same mean and share one declaration, so a mean is
    // declared once however many triangles use it.
    EXPECT_EQ(Count(out, "texture { Corner_Color_1 } }"), 2);
    EXPECT_EQ(Count(out, "texture { Corner_Color_2 } }"), 1);
    EXPECT_EQ(Count(out, "texture { Red } }"), 0);
}

// The lines of the block "keyword {" of a mesh2, without their count line.
std::vector<std::string> Block(const std::string& text, const std::string& keyword) {
    // Reads the first such block of the text, stepping over the keyword's line and the count below
    // it. Commas are kept, so a test sees that the last entry has none. A missing block gives an
    // empty list.
    const std::vector<std::string> lines = Lines(text);
    std::vector<std::string> entries;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != "    " + keyword + " {") ++i;
    // The texture list's entries are indented; the vectors and indices are not.
    for (i += 2; i < lines.size() && lines[i] != "    }"; ++i)
        entries.push_back(lines[i].starts_with("      ") ? lines[i].substr(6) : lines[i]);
    return entries;
}

TEST(Mesh2LooksTest, TextureListUvAndCornerIndices) {
    FakePlacer placer;
    Heard heard;
    const std::string out = Written(
        "mesh2",
        [](MeshSink& sink) {
            sink.DefineTexture(1, Named("red", "1,0,0"));
            sink.DefineTexture(2, Named("wood", "0.5000,0.3000,0", "wood.png"));
            TFace plain = Face(0, 0);
            TFace red = Face(1, 1);
            // Has both UV and corner colours: the image must win, so this facet brings one texture
            // into the list and not three.
            TFace wood = Face(2, 2, true, true);
            TFace corners = Face(1, 3, false, true);
            TFace woodFlat = Face(2, 4);
            // The list grows in order of first use: red is 0, the wood image 1, the three corner
            // colours 2 to 4, and wood's plain colour 5 for the facet without UV. The second red
            // facet finds entry 0 again.
            Solid(sink, {plain, red, wood, corners, woodFlat, red});
        },
        &placer, &heard);
    // Unlike the union, this form can give each corner its own texture, so nothing is averaged and
    // nothing is told.
    EXPECT_TRUE(heard.texts.empty());
    EXPECT_EQ(Count(out, "#ifndef (Model_Path)"), 1);
    EXPECT_EQ(Block(out, "texture_list"),
              (std::vector<std::string>{
                  "texture { pigment { color rgb < 1,0,0 > } },",
                  "texture { pigment { uv_mapping image_map { png concat(Model_Path, \"out_1.png\") } } },",
                  "texture { pigment { color rgb < 1.0000,0.0000,0.0000 > } },",
                  "texture { pigment { color rgb < 0.0000,1.0000,0.0000 > } },",
                  "texture { pigment { color rgb < 0.0000,0.0000,1.0000 > } },",
                  "texture { pigment { color rgb < 0.5000,0.3000,0 > } }",
              }));
    // Each facet indexes its corners, then none, one or three textures.
    const std::vector<std::string> faces = Block(out, "face_indices");
    // Must hold before the loop, which uses the number of faces to index the six expected endings.
    ASSERT_EQ(faces.size(), 6u);
    const char* const textures[] = {">,", ">,0,", ">,1,", ">,2,3,4,", ">,5,", ">,0"};
    for (std::size_t i = 0; i < faces.size(); ++i) EXPECT_TRUE(faces[i].ends_with(textures[i])) << faces[i];
    EXPECT_EQ(Block(out, "uv_vectors"),
              (std::vector<std::string>{"<0,0>,", "<.5,0>,", "<0,.25>"}));
    // POV-Ray wants as many UV index triples as faces, so the five facets without UV get a triple
    // as well, pointing at entry 0 three times.
    EXPECT_EQ(Block(out, "uv_indices"), (std::vector<std::string>{"<0,0,0>,", "<0,0,0>,", "<0,1,2>,", "<0,0,0>,",
                                                                  "<0,0,0>,", "<0,0,0>"}));
    // POV-Ray's order of a mesh2's blocks.
    const std::size_t at[] = {out.find("vertex_vectors"), out.find("uv_vectors"), out.find("texture_list"),
                              out.find("face_indices"), out.find("uv_indices")};
    EXPECT_TRUE(std::is_sorted(std::begin(at), std::end(at)));
}

TEST(Mesh2LooksTest, WithoutImagesOrCornerColoursNothingIsAdded) {
    const std::string out = Written("mesh2", [](MeshSink& sink) {
        sink.DefineTexture(1, Material("1,0,0"));
        // Both facets have UV, but no material has an image to map, so the UV is dropped instead
        // of filling tables that nothing reads. The facet with texture 0 adds no entry to the
        // texture list.
        Solid(sink, {Face(1, 0, true), Face(0, 1, true)});
    });
    EXPECT_EQ(Count(out, "uv_"), 0);
    EXPECT_EQ(Count(out, "Model_Path"), 0);
    EXPECT_EQ(Block(out, "texture_list"), std::vector<std::string>{"texture { pigment { color rgb < 1,0,0 > } }"});
}

}  // namespace
}  // namespace meshmill
