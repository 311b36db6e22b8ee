#pragma once
// The POV-Ray include file of the window: a header that declares The_Scale and The_Vector, then
// per solid a commented object { union { triangles } } with pigment, rotation, manipulation,
// scale and translate lines. A facet with a texture of its own names it in its triangle; each
// texture is declared once, where the reader defines it, just before the first triangle that
// uses it. A material's image and the mean colour of a facet's corners are declared at their
// first facet. POV-Ray takes UV in a mesh only: in a file with images a solid whose first facet
// shows one is a mesh { } instead of a union { }, and in a union each run of facets with an image
// is a mesh of its own. A declared mesh (SolidInfo::Mesh) is a mesh { } declared once, and each
// placement an object of it under its matrix.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/write/materials.h"
#include "core/write/object_blocks.h"
#include "core/numbers/text_cache.h"
#include "core/records.h"

namespace meshmill {

class UnionWriter final : public MeshSink {
public:
    // settings gives Rotate, Smooth and ManipString; output must be open for writing. With
    // declare, objects are declared as ObjectBlocks describes. reference writes every triangle by
    // the exact reference code, for checking.
    UnionWriter(LineFile& output, const TSolid& settings, TextCache& texts, bool declare = false,
                std::string_view unitedName = {}, bool reference = false)
        : output_(output), settings_(settings), texts_(texts), reference_(reference),
          blocks_(output, settings, declare, unitedName), images_(output) {}

    void BeginFile(std::string_view source) override { blocks_.Header(source); }
    void BeginSolid(const SolidInfo& solid) override;
    void DefineTexture(std::uint16_t id, const Material& material) override;
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override;
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) override {
        blocks_.Place(placed, mesh, matrix);
    }
    void EndFile() override { blocks_.End(); }

    const ObjectBlocks& Blocks() const noexcept { return blocks_; }
    // Where the images of materials go, and who hears of those that cannot be used.
    ImageTextures& Images() noexcept { return images_; }

private:
    LineFile& output_;
    const TSolid& settings_;
    TextCache& texts_;  // the run's
    bool reference_;    // every point by the exact reference code (for checking only)
    // The declared name of a texture text, declared at its first use.
    const std::string& Declared(std::string& name, std::string_view base, std::string_view fallback,
                                const std::string& text);

    ObjectBlocks blocks_;
    ImageTextures images_;
    ShortLine solidName_;
    bool opened_ = false;  // the solid's union { } or mesh { } is written: at its first facet
    bool inMesh_ = false;  // and it is a mesh
    bool meshRun_ = false;  // in a union: a mesh of facets with an image is open
    std::vector<std::string> textureNames_;  // by texture id - 1
    std::vector<std::string> imageNames_;    // by texture id - 1; empty until first used
    std::unordered_map<std::string, std::string> meanNames_;  // a mean colour's texture text, its name
};

}  // namespace meshmill
