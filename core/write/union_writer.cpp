#include "core/write/union_writer.h"

#include "core/write/identifiers.h"
#include "core/write/materials.h"
#include "core/write/triangles.h"

namespace meshmill {

// Without images the union opens at once, so that a failed run leaves what it always left.
// A declared mesh is a mesh { }: POV-Ray then holds its triangles once for every copy, where a
// union's would be copied.
void UnionWriter::BeginSolid(const SolidInfo& solid) {
    solidName_ = solid.Name;
    meshRun_ = false;
    if (solid.Mesh != 0) {
        blocks_.OpenMesh(solid);
        output_.WriteLine("  mesh { ");
        opened_ = inMesh_ = true;
        return;
    }
    blocks_.Open(solid);
    opened_ = !images_.Any();
    inMesh_ = false;
    if (opened_) output_.WriteLine("  union { ");
}

void UnionWriter::EndSolid(const SolidInfo& solid) {
    if (solid.Mesh != 0) {
        blocks_.CloseMesh(solid);
        return;
    }
    if (!opened_) output_.WriteLine("  union { ");
    if (meshRun_) output_.WriteLine("    }");
    meshRun_ = false;
    blocks_.Close(solid);
}

// POV-Ray takes a #declare anywhere between two items of a union, so each texture is declared
// where it is defined and nothing is held back. The id in the name keeps the identifier table
// from searching through the earlier textures' names; the solid's name is cut so that the id
// stays within the identifier's 40 characters (with "Solid_" before a leading digit).
void UnionWriter::DefineTexture(std::uint16_t id, const Material& material) {
    if (id > textureNames_.size()) textureNames_.resize(id);
    const std::string suffix = " Color " + std::to_string(id);
    const std::string base = std::string(solidName_.View().substr(0, kIdentifierLength - 6 - 12)) + suffix;
    // Only ids with an image need room for its name.
    if (images_.Define(id, material)) {
        if (id > imageNames_.size()) imageNames_.resize(id);
        imageNames_[id - 1u].clear();
    }
    std::string& name = textureNames_[id - 1u];
    name = material.Name.Empty() ? blocks_.MakeIdentifier(base, "Color") : blocks_.MakeIdentifier(material.Name, "Material");
    WriteLongLine(output_, "    #declare " + name + " = " + TextureText(material));
}

const std::string& UnionWriter::Declared(std::string& name, std::string_view base, std::string_view fallback,
                                         const std::string& text) {
    if (name.empty()) {
        name = blocks_.MakeIdentifier(base, fallback);
        WriteLongLine(output_, "    #declare " + name + " = " + text);
    }
    return name;
}

// The image wins, then the corners' colours, then the material's colour.
void UnionWriter::Facet(const TFace& face) {
    const std::string* image = face.HasUv ? images_.Texture(face.Texture) : nullptr;
    if (!opened_) {
        inMesh_ = image != nullptr;
        output_.WriteLine(inMesh_ ? "  mesh { " : "  union { ");
        opened_ = true;
    }
    std::string_view texture;
    if (image) {
        const Material& material = *images_.MaterialOf(face.Texture);
        texture = Declared(imageNames_[face.Texture - 1u],
                           material.Name.Empty() ? std::string(solidName_.View().substr(0, kIdentifierLength - 6 - 12)) + " Image"
                                                 : material.Name.Str() + " Image",
                           "Image", *image);
    } else if (face.HasColors) {
        images_.WarnAveraged();
        const std::string text = CornerTextureText(MeanColor(face));
        const auto at = meanNames_.try_emplace(text).first;
        texture = Declared(at->second, "Corner Color " + std::to_string(meanNames_.size()), "Corner_Color", text);
    } else if (face.Texture != 0) {
        texture = textureNames_[face.Texture - 1u];
    }
    // Facets with an image in a union go in a mesh of their own, where POV-Ray takes their UV.
    if (!inMesh_ && (image != nullptr) != meshRun_) {
        output_.WriteLine(meshRun_ ? "    }" : "    mesh {");
        meshRun_ = !meshRun_;
    }
    if (reference_)
        WriteTriangleReference(output_, settings_.Smooth, face, texture, image != nullptr);
    else
        WriteTriangle(output_, settings_.Smooth, face, texts_, texture, image != nullptr);
}

}  // namespace meshmill
