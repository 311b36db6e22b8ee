#pragma once
// From the input's axes to POV-Ray's left-handed y-up frame. A right-handed z-up model has Y and Z
// exchanged, a right-handed y-up one Z negated: either way one axis is mirrored, which turns the
// right hand into POV-Ray's left, so the model stands upright and keeps its shape. (A rotation
// alone, as --rotate adds, stands it up mirrored.)
//
//        z up (STL)               y up (OBJ)               POV-Ray
//          Z                        Y                        Y   Z
//          |  Y                     |                        |  /
//          | /                      |                        | /
//          +----- X                 +----- X                 +----- X
//                                  /
//                                 Z
//    (x, y, z) -> (x, z, y)   (x, y, z) -> (x, y, -z)

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/mesh_sink.h"
#include "core/read/registry.h"
#include "core/records.h"

namespace meshmill {

// What is done to every corner and normal on its way to the writer.
enum class AxisTurn : std::uint8_t { None, ExchangeYZ, NegateZ };

// What a run is asked for: the coordinates as they are, upright from the input's up axis, or Y
// and Z exchanged whatever the format (the batch tool's --y-up).
enum class Axes : std::uint8_t { Keep, Upright, ExchangeYZ };

// The turn for a choice: with Upright, up names the input's up axis, else its format's does.
AxisTurn TurnFor(Axes axes, std::optional<UpAxis> up, UpAxis formatUp) noexcept;

// A point or normal as the turn writes it.
T3Pnt Turned(const T3Pnt& p, AxisTurn turn) noexcept;

// A placement's matrix for the turned mesh: the turn T is its own inverse, so a point p of the
// mesh placed at p M is written at p M T = (p T) (T M T) + t T, and the matrix is conjugated by
// the turn.
Matrix34 Turned(const Matrix34& matrix, AxisTurn turn) noexcept;

class AxesSink final : public MeshSink {
public:
    AxesSink(MeshSink& next, AxisTurn turn) : next_(next), turn_(turn) {}

    void BeginFile(std::string_view source) override { next_.BeginFile(source); }
    void BeginSolid(const SolidInfo& solid) override { next_.BeginSolid(solid); }
    void DefineTexture(std::uint16_t id, const Material& material) override { next_.DefineTexture(id, material); }
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override { next_.EndSolid(solid); }
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) override {
        next_.Place(placed, mesh, Turned(matrix, turn_));
    }
    void EndFile() override { next_.EndFile(); }

private:
    MeshSink& next_;
    AxisTurn turn_;
    TFace face_;
};

}  // namespace meshmill
