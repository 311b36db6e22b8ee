#include "core/write/mesh2_writer.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/numbers/direct.h"
#include "core/write/colors.h"
#include "core/write/triangles.h"

namespace meshmill {

namespace {

// "<U,V>" with each number in its compact text, as the vectors are written.
ShortLine CompactUvText(const T2Pnt& uv, bool reference) {
    ShortLine text = "<";
    text += (reference ? FormatCompactNumberReference(uv.U) : FormatCompactNumber(uv.U)).View();
    text += ",";
    text += (reference ? FormatCompactNumberReference(uv.V) : FormatCompactNumber(uv.V)).View();
    text += ">";
    return text;
}

// The first units of a point found by its text: no coordinate's units reach it.
constexpr std::int64_t kByText = std::numeric_limits<std::int64_t>::min();

// Writes the line put writes (at most max bytes before its line end) in place in the output's
// buffer, and near the buffer's end through a copy, so that a full buffer is passed on exactly.
template <std::size_t max, typename Put>
void PutLine(LineFile& output, Put&& put) {
    if (char* room = output.WriteRoom(max + 2)) {
        char* end = put(room);
        *end++ = '\r';
        *end++ = '\n';
        output.Written(end);
        return;
    }
    char line[max + 2];
    char* end = put(line);
    *end++ = '\r';
    *end++ = '\n';
    output.WriteBytes(std::string_view(line, static_cast<std::size_t>(end - line)));
}

}  // namespace

void Mesh2Writer::BeginSolid(const SolidInfo&) {
    // Entries of earlier solids no longer count; after 2^32 solids they are made anew.
    if (++solids_ == 0 || recentVertices_.empty()) {
        solids_ = 1;
        recentVertices_.assign(std::size_t{1} << kRecentBits, {});
        if (settings_.Smooth) recentNormals_.assign(std::size_t{1} << kRecentBits, {});
    }
    vertices_.Clear();
    normals_.Clear();
    vertexTexts_.Clear();
    normalTexts_.Clear();
    faces_.clear();
    normalFaces_.clear();
    for (std::uint32_t entry : listed_)
        if ((entry & kColorEntry) == 0) listPlace_[entry - 2u] = 0;
    listed_.clear();
    faceTextures_.clear();
    cornerTextures_.clear();
    colors_.Clear();
    colorPlace_.clear();
    uvs_.Clear();
    uvFaces_.clear();
}

void Mesh2Writer::DefineTexture(std::uint16_t id, const Material& material) {
    if (id > textureTexts_.size()) {
        textureTexts_.resize(id);
        listPlace_.resize(2u * id);
    }
    textureTexts_[id - 1u] = TextureText(material);
    images_.Define(id, material);
}

std::uint32_t Mesh2Writer::MaterialPlace(std::uint16_t id, bool image) {
    // At most one place per entry, so a place fits 32 bits.
    std::uint32_t& at = listPlace_[2u * (id - 1u) + (image ? 1u : 0u)];
    if (at == 0) {
        listed_.push_back(2u * id + (image ? 1u : 0u));
        at = static_cast<std::uint32_t>(listed_.size());
    }
    return at;
}

std::uint32_t Mesh2Writer::ColorPlace(const TColor& color) {
    const std::uint32_t index = colors_.Intern(ColorOfFractions(color.R, color.G, color.B));
    if (index == colorPlace_.size()) {
        listed_.push_back(kColorEntry | index);
        colorPlace_.push_back(static_cast<std::uint32_t>(listed_.size()));
    }
    return colorPlace_[index];
}

// The image wins, then the corners' colours, then the material's colour.
void Mesh2Writer::Facet(const TFace& face) {
    const std::string* image = face.HasUv ? images_.Texture(face.Texture) : nullptr;
    const bool corners = !image && face.HasColors;
    if (face.Texture != 0 || corners || !faceTextures_.empty()) {
        // The facets before the first with a texture take the object's pigment.
        if (faceTextures_.empty()) faceTextures_.resize(faces_.size());
        std::uint32_t place = 0;
        if (corners) {
            for (const TColor& color : face.Colors) cornerTextures_.push_back(ColorPlace(color));
            place = kCorners;
        } else if (face.Texture != 0) {
            place = MaterialPlace(face.Texture, image != nullptr);
        }
        faceTextures_.push_back(place);
    }
    if (image || !uvFaces_.empty()) {
        // Facets without an image have no UV of their own; POV-Ray needs an index for every one.
        if (uvFaces_.empty()) {
            const std::uint32_t zero = uvs_.Intern(CompactUvText(T2Pnt{}, reference_).View());
            for (std::size_t f = 0; f < faces_.size(); ++f) uvFaces_.push_back({zero, zero, zero});
        }
        Triple uv;
        for (int i = 0; i < 3; ++i) uv[i] = uvs_.Intern(CompactUvText(image ? face.Uv[i] : T2Pnt{}, reference_).View());
        uvFaces_.push_back(uv);
    }
    // In corner order, so that new points are numbered as they come.
    faces_.push_back({Look(face.Vertices[0], false), Look(face.Vertices[1], false), Look(face.Vertices[2], false)});
    if (settings_.Smooth)
        normalFaces_.push_back({Look(face.Normals[0], true), Look(face.Normals[1], true), Look(face.Normals[2], true)});
}

Mesh2Writer::Key Mesh2Writer::KeyOf(const T3Pnt& point, TextPool& texts) {
    Key key;
    if (reference_ || !direct::CoordinateUnits(point.X, key.units[0]) || !direct::CoordinateUnits(point.Y, key.units[1]) ||
        !direct::CoordinateUnits(point.Z, key.units[2])) [[unlikely]] {
        // Units tell apart what the texts tell apart, so a point beyond them is found by its
        // text, which no point of units can have.
        key.units = {kByText, texts.Intern(CompactVectorText(point, reference_)), 0};
    }
    key.hash = VectorTable::Hash(key.units);
    return key;
}

std::uint32_t Mesh2Writer::Look(const T3Pnt& point, bool normal) {
    if (reference_) {
        const Key key = KeyOf(point, normal ? normalTexts_ : vertexTexts_);
        return (normal ? normals_ : vertices_).Intern(key.units, key.hash);
    }
    const direct::Bits x = direct::Load(point.X), y = direct::Load(point.Y), z = direct::Load(point.Z);
    std::uint64_t h = (x.significand ^ (std::uint64_t{x.signExponent} << 48)) * 0x9E3779B97F4A7C15u;
    h = (h ^ (h >> 29) ^ y.significand ^ y.signExponent) * 0xBF58476D1CE4E5B9u;
    h = (h ^ (h >> 32) ^ z.significand ^ (std::uint64_t{z.signExponent} << 32)) * 0x94D049BB133111EBu;
    Recent& entry = (normal ? recentNormals_ : recentVertices_)[h >> (64 - kRecentBits)];
    if (entry.solid == solids_ && entry.significands[0] == x.significand && entry.significands[1] == y.significand &&
        entry.significands[2] == z.significand && entry.exponents[0] == x.signExponent &&
        entry.exponents[1] == y.signExponent && entry.exponents[2] == z.signExponent)
        return entry.number;
    const Key key = KeyOf(point, normal ? normalTexts_ : vertexTexts_);
    const std::uint32_t number = (normal ? normals_ : vertices_).Intern(key.units, key.hash);
    entry = {{x.significand, y.significand, z.significand}, {x.signExponent, y.signExponent, z.signExponent}, solids_, number};
    return number;
}

void Mesh2Writer::EndSolid(const SolidInfo& solid) {
    // POV-Ray refuses a mesh2 without vertices, so an empty solid leaves a comment only.
    // Triangles of zero area need nothing: POV-Ray drops them from a mesh2 without a word.
    if (faces_.empty()) {
        blocks_.Omit(solid, solid.Mesh != 0 ? "no facets: no mesh" : "no facets: no object");
        return;
    }
    if (solid.Mesh != 0) blocks_.OpenMesh(solid);
    else blocks_.Open(solid);
    output_.WriteLine("  mesh2 {");
    WriteVectors("vertex_vectors", vertices_, vertexTexts_);
    if (settings_.Smooth) WriteVectors("normal_vectors", normals_, normalTexts_);
    if (!uvFaces_.empty()) WriteUvVectors();
    if (!listed_.empty()) WriteTextureList();
    WriteIndices("face_indices", faces_, faceTextures_);
    if (settings_.Smooth) WriteIndices("normal_indices", normalFaces_);
    if (!uvFaces_.empty()) WriteIndices("uv_indices", uvFaces_);
    if (solid.Mesh != 0) blocks_.CloseMesh(solid);
    else blocks_.Close(solid);
}

void Mesh2Writer::WriteVectors(std::string_view keyword, const VectorTable& table, const TextPool& texts) {
    output_.WriteLine(std::string("    ") + std::string(keyword) + " {");
    output_.WriteLine("      " + std::to_string(table.Size()) + ",");
    // One vector a line, without indentation, blanks or zeros that do not change a number.
    for (std::uint32_t i = 0; i < table.Size(); ++i) {
        PutLine<3 * MaxCoordinateText + 8>(output_, [&](char* p) {
            const VectorTable::Units units = table.At(i);
            if (units[0] == kByText) {
                const std::string_view text = texts.At(static_cast<std::uint32_t>(units[1]));
                p = std::copy(text.begin(), text.end(), p);
            } else {
                *p++ = '<';
                for (int c = 0; c < 3; ++c) {
                    p = direct::PutCompactUnits(units[c], p, '.');
                    *p++ = c < 2 ? ',' : '>';
                }
            }
            if (i + 1 < table.Size()) *p++ = ',';
            return p;
        });
    }
    output_.WriteLine("    }");
}

void Mesh2Writer::WriteUvVectors() {
    output_.WriteLine("    uv_vectors {");
    output_.WriteLine("      " + std::to_string(uvs_.Size()) + ",");
    for (std::uint32_t i = 0; i < uvs_.Size(); ++i) {
        output_.WriteText(uvs_.At(i));
        if (i + 1 < uvs_.Size())
            output_.WriteLine(",");
        else
            output_.EndLine();
    }
    output_.WriteLine("    }");
}

void Mesh2Writer::WriteTextureList() {
    output_.WriteLine("    texture_list {");
    output_.WriteLine("      " + std::to_string(listed_.size()) + ",");
    std::string line;
    for (std::size_t i = 0; i < listed_.size(); ++i) {
        const std::uint32_t entry = listed_[i];
        line = "      ";
        if (entry & kColorEntry)
            line += "texture { pigment { color rgb < " + std::string(colors_.At(entry & ~kColorEntry)) + " > } }";
        else if (entry & 1u)
            line += *images_.Texture(static_cast<std::uint16_t>(entry / 2u));
        else
            line += textureTexts_[entry / 2u - 1u];
        if (i + 1 < listed_.size()) line += ',';
        WriteLongLine(output_, line);
    }
    output_.WriteLine("    }");
}

void Mesh2Writer::WriteIndices(std::string_view keyword, const Chunks<Triple, kMesh2FirstBits>& indices,
                               const std::vector<std::uint32_t>& textures) {
    output_.WriteLine(std::string("    ") + std::string(keyword) + " {");
    output_.WriteLine("      " + std::to_string(indices.size()) + ",");
    // Three numbers of ten digits, up to three textures' of ten, brackets and commas.
    constexpr std::size_t kMaxLine = 72;
    std::size_t corner = 0;  // the next in cornerTextures_
    for (std::size_t f = 0; f < indices.size(); ++f) {
        PutLine<kMaxLine>(output_, [&](char* const line) {
            char* p = line;
            *p++ = '<';
            for (int i = 0; i < 3; ++i) {
                p = std::to_chars(p, line + kMaxLine, indices[f][i]).ptr;
                *p++ = i < 2 ? ',' : '>';
            }
            // POV-Ray 3.7 takes a face without a texture index beside faces with one: it keeps
            // the object's texture, as a triangle of a union does.
            const std::uint32_t place = textures.empty() ? 0 : textures[f];
            for (int i = 0; i < (place == kCorners ? 3 : place != 0 ? 1 : 0); ++i) {
                *p++ = ',';
                p = std::to_chars(p, line + kMaxLine, (place == kCorners ? cornerTextures_[corner++] : place) - 1u).ptr;
            }
            if (f + 1 < indices.size()) *p++ = ',';
            return p;
        });
    }
    output_.WriteLine("    }");
}

}  // namespace meshmill
