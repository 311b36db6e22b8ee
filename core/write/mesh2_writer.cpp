#include "core/write/mesh2_writer.h"

#include <charconv>

#include "core/write/triangles.h"

namespace meshmill {

void Mesh2Writer::BeginSolid(const SolidInfo&) {
    vertices_.Clear();
    normals_.Clear();
    faces_.clear();
    normalFaces_.clear();
    for (std::uint16_t id : listed_) listPlace_[id - 1u] = 0;
    listed_.clear();
    faceTextures_.clear();
}

void Mesh2Writer::DefineTexture(std::uint16_t id, const Material& material) {
    if (id > textureColors_.size()) {
        textureColors_.resize(id);
        listPlace_.resize(id);
    }
    textureColors_[id - 1u] = material.Color.Str();
}

void Mesh2Writer::Facet(const TFace& face) {
    if (face.Texture != 0 || !faceTextures_.empty()) {
        // The facets before the first with a texture take the object's pigment.
        if (faceTextures_.empty()) faceTextures_.resize(faces_.size() / 3);
        std::uint16_t place = 0;
        if (face.Texture != 0) {
            // At most one place per texture id, so a place fits the id's 16 bits.
            std::uint16_t& at = listPlace_[face.Texture - 1u];
            if (at == 0) {
                listed_.push_back(face.Texture);
                at = static_cast<std::uint16_t>(listed_.size());
            }
            place = at;
        }
        faceTextures_.push_back(place);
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
    if (!listed_.empty()) WriteTextureList();
    WriteIndices("face_indices", faces_, faceTextures_);
    if (settings_.Smooth) WriteIndices("normal_indices", normalFaces_);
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
    for (std::size_t i = 0; i < listed_.size(); ++i)
        output_.WriteLine("      texture { pigment { color rgb < " + textureColors_[listed_[i] - 1u] + " > } }" +
                          (i + 1 < listed_.size() ? "," : ""));
    output_.WriteLine("    }");
}

void Mesh2Writer::WriteIndices(std::string_view keyword, const std::vector<std::uint32_t>& indices,
                               const std::vector<std::uint16_t>& textures) {
    output_.WriteLine(std::string("    ") + std::string(keyword) + " {");
    output_.WriteLine("      " + std::to_string(indices.size() / 3) + ",");
    char line[80] = "      <";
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
        if (!textures.empty() && textures[f / 3] != 0) {
            *p++ = ',';
            *p++ = ' ';
            p = std::to_chars(p, line + sizeof line, textures[f / 3] - 1u).ptr;
        }
        if (f + 3 < indices.size()) *p++ = ',';
        output_.WriteLine(std::string_view(line, static_cast<std::size_t>(p - line)));
    }
    output_.WriteLine("    }");
}

}  // namespace meshmill
