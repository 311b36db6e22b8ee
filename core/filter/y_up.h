#pragma once
// From a right-handed z-up model to POV-Ray's left-handed y-up frame: Y and Z of every corner and
// normal are exchanged. Exchanging two axes changes the handedness as well, so the model keeps
// its shape and is not mirrored, which a rotation about X alone would leave it.

#include <string_view>

#include "core/mesh_sink.h"
#include "core/records.h"

namespace meshmill {

class YUpSink final : public MeshSink {
public:
    explicit YUpSink(MeshSink& next) : next_(next) {}

    void BeginFile(std::string_view source) override { next_.BeginFile(source); }
    void BeginSolid(const SolidInfo& solid) override { next_.BeginSolid(solid); }
    void DefineTexture(std::uint16_t id, const Material& material) override { next_.DefineTexture(id, material); }
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override { next_.EndSolid(solid); }
    void EndFile() override { next_.EndFile(); }

private:
    MeshSink& next_;
    TFace face_;
};

}  // namespace meshmill
