#include "core/write/mesh2_writer.h"

#include <charconv>

#include "core/write/colors.h"
#include "core/write/triangles.h"

namespace meshmill {

void Mesh2Writer::BeginSolid(const SolidInfo&) {
    vertices_.Clear();
    normals_.Clear();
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
        if (faceTextures_.empty()) faceTextures_.resize(faces_.size() / 3);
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
        if (uvFaces_.empty()) uvFaces_.resize(faces_.size(), uvs_.Intern(UvText(T2Pnt{}, texts_)));
        for (int i = 0; i < 3; ++i) uvFaces_.push_back(uvs_.Intern(UvText(image ? face.Uv[i] : T2Pnt{}, texts_)));
    }
    auto text = [this](const T3Pnt& point) {
        return reference_ ? VectorText(point, true) : VectorText(point, texts_);
    };
    for (int i = 0; i < 3; ++i) faces_.push_back(vertices_.Intern(text(face.Vertices[i])));
    if (!settings_.Smooth) return;
    for (int i = 0; i < 3; ++i) normalFaces_.push_back(normals_.Intern(text(face.Normals[i])));
}

void Mesh2Writer::EndSolid(const SolidInfo& solid) {
    // POV-Ray refuses a mesh2 without vertices, so an empty solid leaves a comment only.
    // Triangles of zero area need nothing: POV-Ray drops them from a mesh2 without a word.
    if (faces_.empty()) {
        blocks_.Omit(solid, "no facets: no object");
        return;
    }
    blocks_.Open(solid);
    output_.WriteLine("  mesh2 {");
    WriteVectors("vertex_vectors", vertices_);
    if (settings_.Smooth) WriteVectors("normal_vectors", normals_);
    if (!uvFaces_.empty()) WriteVectors("uv_vectors", uvs_);
    if (!listed_.empty()) WriteTextureList();
    WriteIndices("face_indices", faces_, faceTextures_);
    if (settings_.Smooth) WriteIndices("normal_indices", normalFaces_);
    if (!uvFaces_.empty()) WriteIndices("uv_indices", uvFaces_);
    blocks_.Close(solid);
}

void Mesh2Writer::WriteVectors(std::string_view keyword, const TextPool& pool) {
    output_.WriteLine(std::string("    ") + std::string(keyword) + " {");
    output_.WriteLine("      " + std::to_string(pool.Size()) + ",");
    for (std::uint32_t i = 0; i < pool.Size(); ++i) {
        output_.WriteText("      ");
        output_.WriteText(pool.At(i));
        if (i + 1 < pool.Size())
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

void Mesh2Writer::WriteIndices(std::string_view keyword, const std::vector<std::uint32_t>& indices,
                               const std::vector<std::uint32_t>& textures) {
    output_.WriteLine(std::string("    ") + std::string(keyword) + " {");
    output_.WriteLine("      " + std::to_string(indices.size() / 3) + ",");
    char line[96] = "      <";
    std::size_t corner = 0;  // the next in cornerTextures_
    for (std::size_t f = 0; f < indices.size(); f += 3) {
        char* p = line + 7;
        for (int i = 0; i < 3; ++i) {
            p = std::to_chars(p, line + sizeof line, indices[f + i]).ptr;
            if (i < 2) {
                *p++ = ',';
                *p++ = ' ';
            }
        }
        *p++ = '>';
        // POV-Ray 3.7 takes a face without a texture index beside faces with one: it keeps the
        // object's texture, as a triangle of a union does.
        const std::uint32_t place = textures.empty() ? 0 : textures[f / 3];
        for (int i = 0; i < (place == kCorners ? 3 : place != 0 ? 1 : 0); ++i) {
            *p++ = ',';
            *p++ = ' ';
            p = std::to_chars(p, line + sizeof line, (place == kCorners ? cornerTextures_[corner++] : place) - 1u).ptr;
        }
        if (f + 3 < indices.size()) *p++ = ',';
        output_.WriteLine(std::string_view(line, static_cast<std::size_t>(p - line)));
    }
    output_.WriteLine("    }");
}

}  // namespace meshmill
