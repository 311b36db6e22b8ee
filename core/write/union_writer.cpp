#include "core/write/union_writer.h"

#include "core/write/identifiers.h"
#include "core/write/triangles.h"

namespace meshmill {

void UnionWriter::BeginSolid(const SolidInfo& solid) {
    blocks_.Open(solid);
    output_.WriteLine("  union { ");
    solidName_ = solid.Name;
}

// POV-Ray takes a #declare anywhere between two items of a union, so each texture is declared
// where it is defined and nothing is held back. The id in the name keeps the identifier table
// from searching through the earlier textures' names; the solid's name is cut so that the id
// stays within the identifier's 40 characters (with "Solid_" before a leading digit).
void UnionWriter::DefineTexture(std::uint16_t id, const Material& material) {
    if (id > textureNames_.size()) textureNames_.resize(id);
    const std::string suffix = " Color " + std::to_string(id);
    const std::string base = std::string(solidName_.View().substr(0, kIdentifierLength - 6 - 12)) + suffix;
    std::string& name = textureNames_[id - 1u];
    name = blocks_.MakeIdentifier(base, "Color");
    output_.WriteLine("    #declare " + name + " = texture { pigment { color rgb < " + material.Color.Str() + " > } }");
}

void UnionWriter::Facet(const TFace& face) {
    std::string_view texture;
    if (face.Texture != 0) texture = textureNames_[face.Texture - 1u];
    if (reference_)
        WriteTriangleReference(output_, settings_.Smooth, face, texture);
    else
        WriteTriangle(output_, settings_.Smooth, face, texts_, texture);
}

}  // namespace meshmill
