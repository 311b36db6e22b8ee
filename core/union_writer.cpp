#include "core/union_writer.h"

#include "core/triangles.h"

namespace meshmill {

void UnionWriter::BeginSolid(const TSolid& solid) {
    blocks_.Open(solid);
    output_.WriteLine("  union { ");
    solidName_ = solid.Name;
}

void UnionWriter::DefineTexture(std::uint16_t id, const ShortLine& color) {
    if (id > textureColors_.size()) {
        textureColors_.resize(id);
        textureNames_.resize(id);
    }
    textureColors_[id - 1u] = color;
}

// POV-Ray takes a #declare anywhere between two items of a union, so each texture is declared
// where it is first needed and nothing is held back.
const std::string& UnionWriter::TextureName(std::uint16_t id) {
    std::string& name = textureNames_[id - 1u];
    if (name.empty()) {
        name = blocks_.MakeIdentifier(solidName_.Str() + " Color", "Color");
        output_.WriteLine("    #declare " + name + " = texture { pigment { color rgb < " +
                          textureColors_[id - 1u].Str() + " > } }");
    }
    return name;
}

void UnionWriter::Facet(const TFace& face) {
    std::string_view texture;
    if (face.Texture != 0) texture = TextureName(face.Texture);
    if (settings_.ReferencePath)
        WriteTriangle(output_, settings_.Smooth, face, texture);
    else
        WriteTriangleDirect(output_, settings_.Smooth, face, texture);
}

}  // namespace meshmill
