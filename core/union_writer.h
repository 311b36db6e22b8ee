#pragma once
// The POV-Ray include file of the window: a header that declares The_Scale and The_Vector, then
// per solid a commented object { union { triangles } } with pigment, rotation, manipulation,
// scale and translate lines.

#include <string_view>

#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/records.h"

namespace meshmill {

class UnionWriter final : public MeshSink {
public:
    // settings gives Rotate, Smooth and ManipString; output must be open for writing.
    UnionWriter(LineFile& output, const TSolid& settings) : output_(output), settings_(settings) {}

    void BeginFile(std::string_view source) override;
    void BeginSolid(const TSolid& solid) override;
    void Facet(const TFace& face) override;
    void EndSolid(const TSolid& solid) override;
    void EndFile() override {}

private:
    LineFile& output_;
    const TSolid& settings_;
};

}  // namespace meshmill
