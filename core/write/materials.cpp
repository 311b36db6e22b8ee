/*
 * Builds POV-Ray texture text from materials and settles, image by image, whether facets can show
 * it. The text builders keep no state and share the same finish and number formatting.
 * ImageTextures holds what lasts for one output: Define files a material under its id, the first
 * Texture call for it asks the placer for a usable copy, and the outcome is kept for later calls.
 * Define has to come before Texture for an id, and Attach before the first Texture, because a
 * failed attempt is not repeated. A null from Texture sends the caller back to the material's
 * plain colour.
 */
#include "core/write/materials.h"

#include "core/errors.h"
#include "core/numbers.h"
#include "core/warnings.h"
#include "core/write/colors.h"

namespace meshmill {

namespace {

// Past the end it gives 0, so short heads need no check of their own. The result is unsigned, so a
// byte of 0x80 or more does not turn negative when it is shifted or compared.
unsigned char Byte(std::string_view head, std::size_t at) noexcept {
    return at < head.size() ? static_cast<unsigned char>(head[at]) : 0;
}

// TGA has no mark of its own: its header's fields must hold values the format knows.
bool LooksLikeTga(std::string_view head) noexcept {
    if (head.size() < kImageHeadBytes) return false;
    const unsigned char mapType = Byte(head, 1), type = Byte(head, 2), depth = Byte(head, 16);
    const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool mapped = type == 1 || type == 9;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    // Width and height take two bytes each; OR-ing the pair tells whether the size is other than
    // zero without putting the number together.
    const bool sized = (Byte(head, 12) | Byte(head, 13)) != 0 && (Byte(head, 14) | Byte(head, 15)) != 0;
    // The colour map flag has to agree with the type: type 2 with a flag of 1 is refused, type 1
    // with a flag of 1 passes.
    return knownType && (mapType == (mapped ? 1 : 0)) && knownDepth && sized;
}

std::string Number(Extended value) { return FormatNumber(value, "0.0000").Str(); }

// A name that needs no escape in a POV-Ray string and that POV-Ray reads back as it is.
bool PlainName(std::string_view name) noexcept {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name) {
        // Written-out ranges do not depend on the locale. They leave out quotes, backslashes,
        // slashes, blanks and all bytes beyond ASCII.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

// The colour's text goes into the vector as it stands, so it must already be three numbers with
// commas between them.
std::string ColorOf(const Material& material) {
    return material.Color.Empty() ? std::string("1,1,1") : material.Color.Str();
}

// POV-Ray 3.7's finish keywords; those at their neutral value are left out, and a roughness of 0,
// which POV-Ray cannot take, too.
std::string FinishText(const Material& material) {
    if (!material.HasFinish) return {};
    // Ambient and diffuse are written even when 0, because POV-Ray's own defaults for them are not
    // 0. The leading blank lets callers append the result directly, also when it is empty.
    std::string text = " finish { ambient " + Number(material.Ambient) + " diffuse " + Number(material.Diffuse);
    if (material.Specular != 0) {
        text += " specular " + Number(material.Specular);
        if (material.Roughness > 0) text += " roughness " + Number(material.Roughness);
    }
    if (material.Metallic != 0) text += " metallic " + Number(material.Metallic);
    if (material.Emission != 0) text += " emission " + Number(material.Emission);
    return text + " }";
}

}  // namespace

std::string_view ImageKind(std::string_view head) noexcept {
    if (head.starts_with("\x89PNG\r\n\x1A\n")) return "png";
    if (head.starts_with("\xFF\xD8\xFF")) return "jpeg";
    if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) return "gif";
    if (head.starts_with("II*\0") || head.starts_with(std::string_view("MM\0*", 4))) return "tiff";
    if (head.starts_with("\x76\x2F\x31\x01")) return "exr";
    if (head.starts_with("#?RADIANCE") || head.starts_with("#?RGBE")) return "hdr";
    if ((head.starts_with("P6") || head.starts_with("P3")) &&
        (Byte(head, 2) == ' ' || Byte(head, 2) == '\n' || Byte(head, 2) == '\r' || Byte(head, 2) == '\t'))
        return "ppm";
    // The size of the info header that follows a BMP's file header: one of the known versions.
    if (head.starts_with("BM") && head.size() >= kImageHeadBytes) {
        // Four bytes, lowest first. The top one is made unsigned before its shift, since a value
        // of 128 or more would not fit a signed int.
        const unsigned info = Byte(head, 14) | Byte(head, 15) << 8 | Byte(head, 16) << 16 | unsigned{Byte(head, 17)} << 24;
        if (info == 12 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124) return "bmp";
    }
    // Tried last, because it rests on plausible field values and not on a mark, so a format with a
    // mark of its own is named first.
    if (LooksLikeTga(head)) return "tga";
    return {};
}

std::string_view ImageExtension(std::string_view kind) noexcept {
    if (kind == "jpeg") return ".jpg";
    if (kind == "tiff") return ".tif";
    if (kind == "png") return ".png";
    if (kind == "gif") return ".gif";
    if (kind == "exr") return ".exr";
    if (kind == "hdr") return ".hdr";
    if (kind == "ppm") return ".ppm";
    if (kind == "bmp") return ".bmp";
    if (kind == "tga") return ".tga";
    return {};
}

std::string TextureText(const Material& material) {
    PointScope scope;
    // The fourth component of rgbt is the transmit value, so a colourless material with transmit t
    // gives < 1,1,1,t >.
    std::string pigment = material.Transmit != 0
                              ? "pigment { color rgbt < " + ColorOf(material) + "," + Number(material.Transmit) + " > }"
                              : "pigment { color rgb < " + ColorOf(material) + " > }";
    return "texture { " + pigment + FinishText(material) + " }";
}

std::string ImageTextureText(const Material& material, std::string_view kind, std::string_view name) {
    PointScope scope;
    // Kind is written as a bare keyword and name goes between quotes unescaped, so both must have
    // passed the checks in Texture.
    std::string text = "texture { pigment { uv_mapping image_map { " + std::string(kind) + " concat(Model_Path, \"" +
                       std::string(name) + "\")";
    if (material.Transmit != 0) text += " transmit all " + Number(material.Transmit);
    text += " }";
    // The look-up at uv * s + o is the image moved by -o, then shrunk by s.
    const T2Pnt& o = material.ImageOffset;
    const T2Pnt& s = material.ImageScale;
    // The move must come before the scale. With s = 2 and o = 0.5, uv 0.25 looks up 1.0: image
    // point 1.0 moves to 0.5, then shrinks to 0.25. The other order would take it to 0.
    if (o.U != 0 || o.V != 0) text += " translate < " + Number(-o.U) + ", " + Number(-o.V) + ", 0 >";
    // A scale of 0 counts as 1, which avoids a division by zero: (0, 2) gives 1 / 1 and 1 / 2. The
    // division is left to POV-Ray, so the reciprocal itself is not rounded by the number format.
    if ((s.U != 1 && s.U != 0) || (s.V != 1 && s.V != 0))
        text += " scale < 1 / " + Number(s.U == 0 ? 1 : s.U) + ", 1 / " + Number(s.V == 0 ? 1 : s.V) + ", 1 >";
    return text + " }" + FinishText(material) + " }";
}

std::string CornerTextureText(const TColor& color) {
    return "texture { pigment { color rgb < " + ColorOfFractions(color.R, color.G, color.B).Str() + " > } }";
}

TColor MeanColor(const TFace& face) noexcept {
    TColor mean;
    for (const TColor& c : face.Colors) {
        mean.R += c.R / 3;
        mean.G += c.G / 3;
        mean.B += c.B / 3;
    }
    return mean;
}

void WriteLongLine(LineFile& output, std::string_view text) {
    // The pieces follow each other without a line end between them; an empty text still ends its
    // line.
    for (std::size_t at = 0; at < text.size(); at += ShortLine::Capacity)
        output.WriteText(text.substr(at, ShortLine::Capacity));
    output.EndLine();
}

// Ids start at 1. Defining an id again adds a new entry and points the slot to it, so the image is
// tried afresh; without an image the slot goes back to 0. Adding an entry may move the others, so
// pointers from Texture and MaterialOf hold only until the next Define.
bool ImageTextures::Define(std::uint16_t id, const Material& material) {
    if (id > slot_.size()) slot_.resize(id);
    if (material.Image.empty() && !material.ImageBytes) {
        slot_[id - 1u] = 0;
        return false;
    }
    entries_.push_back(Entry{material, Entry::State::Untried, {}});
    slot_[id - 1u] = static_cast<std::uint32_t>(entries_.size());
    return true;
}

const Material* ImageTextures::MaterialOf(std::uint16_t id) const noexcept {
    if (id == 0 || id > slot_.size() || slot_[id - 1u] == 0) return nullptr;
    return &entries_[slot_[id - 1u] - 1u].material;
}

const std::string* ImageTextures::Texture(std::uint16_t id) {
    if (id == 0 || id > slot_.size() || slot_[id - 1u] == 0) return nullptr;
    Entry& entry = entries_[slot_[id - 1u] - 1u];
    if (entry.state == Entry::State::Placed) return &entry.texture;
    if (entry.state == Entry::State::Failed) return nullptr;
    // Set before anything is tried, so each early return below leaves the entry failed and its
    // warning is not told again for the next facet.
    entry.state = Entry::State::Failed;
    const std::string& path = entry.material.Image;
    if (!placer_) {
        if (warnings_)
            warnings_->Tell("Das Bild " + path + " wird nicht verwendet: dieser Lauf schreibt keine Dateien neben die "
                            "Ausgabe; es gilt die Farbe des Materials",
                            N_("image %s not used: this run writes no files beside its output; its material's colour is used"),
                            {path});
        return nullptr;
    }
    PlacedImage placed = entry.material.ImageBytes ? placer_->PlaceBytes(entry.material.ImageBytes) : placer_->Place(path);
    // An unusable name or kind is turned into an ordinary failure here, so the one warning below
    // covers both cases.
    if (!placed.name.empty() && (!PlainName(placed.name) || ImageExtension(placed.kind).empty())) {
        placed.name.clear();
        placed.problem = "its copy's name or kind cannot be written";
    }
    if (placed.name.empty()) {
        if (warnings_)
            warnings_->Tell("Das Bild " + path + " wird nicht verwendet (" + placed.problem +
                                "); es gilt die Farbe des Materials",
                            N_("image %s not used (%s); its material's colour is used"), {path, placed.problem});
        return nullptr;
    }
    // These lines go out during the call itself. Mesh2Writer first asks in Facet, before EndSolid
    // opens the object, so they land ahead of the mesh.
    if (!pathDeclared_) {
        // Like The_Scale: a scene that keeps the images elsewhere declares it first.
        output_.WriteLine("#ifndef (Model_Path)");
        output_.WriteLine("    #declare Model_Path = \"\";");
        output_.WriteLine("#end");
        pathDeclared_ = true;
    }
    entry.state = Entry::State::Placed;
    entry.texture = ImageTextureText(entry.material, placed.kind, placed.name);
    return &entry.texture;
}

void ImageTextures::WarnAveraged() {
    // Without a sink the flag stays unset, so a sink attached later can still be told.
    if (averagedTold_ || !warnings_) return;
    averagedTold_ = true;
    warnings_->Tell("Die Farben der Ecken werden je Dreieck gemittelt; --mesh2 erh\xE4lt sie genau",
                    N_("the corners' colours are averaged per triangle; --mesh2 keeps them exact"), {});
}

}  // namespace meshmill
