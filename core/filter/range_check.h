#pragma once
// Coordinates POV-Ray cannot read: our extended values reach far beyond a double, and POV-Ray
// reads every number of its input as one. A value whose written text a double cannot hold is read
// as infinite, which POV-Ray takes without a word and which spoils the object. This filter passes
// everything on unchanged and warns once per solid in which a written coordinate is such a value.

#include <cstdint>
#include <string_view>

#include "core/mesh_sink.h"
#include "core/records.h"
#include "core/warnings.h"

namespace meshmill {

// Whether POV-Ray reads the "0.0000" text of value (by the nearest double, as it does) as infinite:
// the text's value is at least DBL_MAX plus half its last unit. Large values are written with 15
// significant digits, so a value just inside DBL_MAX can be written as a text beyond it.
bool BeyondPovRayRange(Extended value) noexcept;

class RangeSink final : public MeshSink {
public:
    // normals: the writer writes the normals too (smooth output), so they count as well.
    RangeSink(MeshSink& next, WarningSink& warnings, bool normals) : next_(next), warnings_(warnings), normals_(normals) {}

    void BeginFile(std::string_view source) override { next_.BeginFile(source); }
    void DefineTexture(std::uint16_t id, const Material& material) override { next_.DefineTexture(id, material); }
    void BeginSolid(const SolidInfo& solid) override;
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override { next_.EndSolid(solid); }
    // The matrix's numbers are written too; the mesh's corners were looked at where it was declared.
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) override;
    void EndFile() override { next_.EndFile(); }

private:
    void Warn();

    MeshSink& next_;
    WarningSink& warnings_;
    bool normals_;
    bool warned_ = false;  // for the current solid
    ShortLine name_;
};

}  // namespace meshmill
