#include "core/write/mesh2_writer.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/numbers/direct.h"
#include "core/write/triangles.h"

namespace meshmill {

namespace {

// The first units of a point found by its text: no coordinate's units reach it.
constexpr std::int64_t kByText = std::numeric_limits<std::int64_t>::min();

}  // namespace

void Mesh2Writer::BeginSolid(const SolidInfo&) {
    vertices_.Clear();
    normals_.Clear();
    vertexTexts_.Clear();
    normalTexts_.Clear();
    faces_.clear();
    normalFaces_.clear();
    for (std::uint16_t id : listed_) listPlace_[id - 1u] = 0;
    listed_.clear();
    faceTextures_.clear();
}

void Mesh2Writer::DefineTexture(std::uint16_t id, const ShortLine& color) {
    if (id > textureColors_.size()) {
        textureColors_.resize(id);
        listPlace_.resize(id);
    }
    textureColors_[id - 1u] = color.Str();
}

void Mesh2Writer::Facet(const TFace& face) {
    if (face.Texture != 0 || !faceTextures_.empty()) {
        // The facets before the first with a texture take the object's pigment.
        if (faceTextures_.empty()) faceTextures_.resize(faces_.size());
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
    faces_.push_back({Number(face.Vertices[0], vertices_, vertexTexts_), Number(face.Vertices[1], vertices_, vertexTexts_),
                      Number(face.Vertices[2], vertices_, vertexTexts_)});
    if (!settings_.Smooth) return;
    normalFaces_.push_back({Number(face.Normals[0], normals_, normalTexts_), Number(face.Normals[1], normals_, normalTexts_),
                            Number(face.Normals[2], normals_, normalTexts_)});
}

std::uint32_t Mesh2Writer::Number(const T3Pnt& point, VectorTable& table, TextPool& texts) {
    VectorTable::Units units;
    if (!reference_ && direct::CoordinateUnits(point.X, units[0]) && direct::CoordinateUnits(point.Y, units[1]) &&
        direct::CoordinateUnits(point.Z, units[2])) [[likely]]
        return table.Intern(units);
    // Units tell apart what the texts tell apart, so a point beyond them is found by its text,
    // which no point of units can have.
    return table.Intern({kByText, texts.Intern(CompactVectorText(point, reference_)), 0});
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
    WriteVectors("vertex_vectors", vertices_, vertexTexts_);
    if (settings_.Smooth) WriteVectors("normal_vectors", normals_, normalTexts_);
    if (!listed_.empty()) WriteTextureList();
    WriteIndices("face_indices", faces_, faceTextures_);
    if (settings_.Smooth) WriteIndices("normal_indices", normalFaces_);
    blocks_.Close(solid);
}

void Mesh2Writer::WriteVectors(std::string_view keyword, const VectorTable& table, const TextPool& texts) {
    output_.WriteLine(std::string("    ") + std::string(keyword) + " {");
    output_.WriteLine("      " + std::to_string(table.Size()) + ",");
    // One vector a line, without indentation, blanks or zeros that do not change a number.
    char line[3 * MaxCoordinateText + 8];
    for (std::uint32_t i = 0; i < table.Size(); ++i) {
        const VectorTable::Units units = table.At(i);
        char* p = line;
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
        output_.WriteLine(std::string_view(line, static_cast<std::size_t>(p - line)));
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

void Mesh2Writer::WriteIndices(std::string_view keyword, const Chunks<Triple>& indices,
                               const std::vector<std::uint16_t>& textures) {
    output_.WriteLine(std::string("    ") + std::string(keyword) + " {");
    output_.WriteLine("      " + std::to_string(indices.size()) + ",");
    char line[80];
    for (std::size_t f = 0; f < indices.size(); ++f) {
        char* p = line;
        *p++ = '<';
        for (int i = 0; i < 3; ++i) {
            p = std::to_chars(p, line + sizeof line, indices[f][i]).ptr;
            *p++ = i < 2 ? ',' : '>';
        }
        // POV-Ray 3.7 takes a face without a texture index beside faces with one: it keeps the
        // object's texture, as a triangle of a union does.
        if (!textures.empty() && textures[f] != 0) {
            *p++ = ',';
            p = std::to_chars(p, line + sizeof line, textures[f] - 1u).ptr;
        }
        if (f + 1 < indices.size()) *p++ = ',';
        output_.WriteLine(std::string_view(line, static_cast<std::size_t>(p - line)));
    }
    output_.WriteLine("    }");
}

}  // namespace meshmill
