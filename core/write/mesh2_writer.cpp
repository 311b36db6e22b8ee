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
    // Three numbers of ten digits, a texture's of five, brackets and commas.
    constexpr std::size_t kMaxLine = 48;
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
            if (!textures.empty() && textures[f] != 0) {
                *p++ = ',';
                p = std::to_chars(p, line + kMaxLine, textures[f] - 1u).ptr;
            }
            if (f + 1 < indices.size()) *p++ = ',';
            return p;
        });
    }
    output_.WriteLine("    }");
}

}  // namespace meshmill
