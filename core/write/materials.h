#pragma once
// A material as POV-Ray texture text, in one place for every writer: its pigment (a colour, or an
// image mapped by the facets' UV), its finish, and the images a model uses, which POV-Ray must
// find as files of plain ASCII names.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/records.h"

namespace meshmill {

class WarningSink;

// The image type keyword of POV-Ray 3.7 for a file that starts with these bytes ("png", "jpeg",
// "tga", "ppm", "tiff", "gif", "bmp", "exr", "hdr"); empty when it is none of them. 18 bytes
// tell every kind.
inline constexpr std::size_t kImageHeadBytes = 18;
std::string_view ImageKind(std::string_view head) noexcept;
// The extension a copy of that kind is named with (".png", ".jpg", ...).
std::string_view ImageExtension(std::string_view kind) noexcept;

// An image put where the output's POV-Ray finds it: its name beside the output (plain ASCII,
// nothing to escape in a string) and its kind; or, when it cannot be used, why not (English).
struct PlacedImage {
    std::string name;
    std::string_view kind;
    std::string problem;
};

// The front end that writes files beside the output. Called once for each image a run uses, at
// the first facet that shows it; the same path may come again for another material.
class ImagePlacer {
public:
    virtual PlacedImage Place(std::string_view sourcePath) = 0;
    // The same for an image held in memory (embedded in the model); the same bytes again (by
    // their pointer) get the same name.
    virtual PlacedImage PlaceBytes(const std::shared_ptr<const std::string>& bytes) = 0;

protected:
    ~ImagePlacer() = default;
};

// The material without its image: "texture { pigment { color rgb < r,g,b > } }", with rgbt when
// it lets light through and a finish when it has one. A material without a colour is white.
std::string TextureText(const Material& material);
// The material's image, named by concat(Model_Path, "name"), mapped by UV: the image is looked
// up at uv * ImageScale + ImageOffset, so a scale of 2 repeats it twice.
std::string ImageTextureText(const Material& material, std::string_view kind, std::string_view name);
// The colour of one corner or the mean of a facet's three, as a texture of its own.
std::string CornerTextureText(const TColor& color);
TColor MeanColor(const TFace& face) noexcept;

// A line of any length: a texture with a long image name passes the 255 characters of one write.
void WriteLongLine(LineFile& output, std::string_view text);

// The images of one file's materials, by texture id. An image is placed when its first facet with
// UV asks for it; the lines that declare Model_Path come just before the first use. One that
// cannot be placed is told once, and its facets take the material's colour.
class ImageTextures {
public:
    explicit ImageTextures(LineFile& output) : output_(output) {}
    void Attach(ImagePlacer* placer, WarningSink* warnings) noexcept {
        placer_ = placer;
        warnings_ = warnings;
    }
    WarningSink* Warnings() const noexcept { return warnings_; }

    // Keeps a material that has an image; returns whether it has one.
    bool Define(std::uint16_t id, const Material& material);
    // The image texture of a facet with UV, or null: the material has no image, or it cannot be used.
    const std::string* Texture(std::uint16_t id);
    // Whether any material so far has an image.
    bool Any() const noexcept { return !entries_.empty(); }
    // The material of an id that has an image, for its name.
    const Material* MaterialOf(std::uint16_t id) const noexcept;

    // Once per file: the union form cannot interpolate the corners' colours.
    void WarnAveraged();

private:
    struct Entry {
        Material material;
        enum class State : std::uint8_t { Untried, Placed, Failed } state = State::Untried;
        std::string texture;
    };
    LineFile& output_;
    ImagePlacer* placer_ = nullptr;
    WarningSink* warnings_ = nullptr;
    std::vector<std::uint32_t> slot_;  // by id - 1: the entry + 1; 0 for a material without an image
    std::vector<Entry> entries_;
    bool pathDeclared_ = false;
    bool averagedTold_ = false;
};

}  // namespace meshmill
