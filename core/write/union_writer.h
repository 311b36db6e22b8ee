#pragma once
// The POV-Ray include file of the window: a header that declares The_Scale and The_Vector, then
// per solid a commented object { union { triangles } } with pigment, rotation, manipulation,
// scale and translate lines. A facet with a texture of its own names it in its triangle; each
// texture is declared once, where the reader defines it, just before the first triangle that
// uses it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines.h"
#include "core/mesh_sink.h"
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
          blocks_(output, settings, declare, unitedName) {}

    void BeginFile(std::string_view source) override { blocks_.Header(source); }
    void BeginSolid(const SolidInfo& solid) override;
    void DefineTexture(std::uint16_t id, const Material& material) override;
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override { blocks_.Close(solid); }
    void EndFile() override { blocks_.End(); }

    const ObjectBlocks& Blocks() const noexcept { return blocks_; }

private:
    LineFile& output_;
    const TSolid& settings_;
    TextCache& texts_;  // the run's
    bool reference_;    // every point by the exact reference code (for checking only)
    ObjectBlocks blocks_;
    ShortLine solidName_;
    std::vector<std::string> textureNames_;  // by texture id - 1
};

}  // namespace meshmill
