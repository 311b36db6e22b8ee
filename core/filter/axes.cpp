#include "core/filter/axes.h"

#include <cstring>
#include <utility>

namespace meshmill {

AxisTurn TurnFor(Axes axes, std::optional<UpAxis> up, UpAxis formatUp) noexcept {
    switch (axes) {
        case Axes::Keep: return AxisTurn::None;
        case Axes::ExchangeYZ: return AxisTurn::ExchangeYZ;
        case Axes::Upright: break;
    }
    switch (up.value_or(formatUp)) {
        case UpAxis::Z: return AxisTurn::ExchangeYZ;
        case UpAxis::Y: return AxisTurn::NegateZ;
        case UpAxis::Kept: break;
    }
    return AxisTurn::None;
}

T3Pnt Turned(const T3Pnt& p, AxisTurn turn) noexcept {
    switch (turn) {
        case AxisTurn::ExchangeYZ: return {p.X, p.Z, p.Y};
        case AxisTurn::NegateZ: return {p.X, p.Y, -p.Z};
        case AxisTurn::None: break;
    }
    return p;
}

// Only what the facet carries is copied (UV and colours only where its flags say so, as every
// sink reads them), and only the values that move are touched: the whole face of 540 bytes and
// each value through the floating-point stack were a tenth of a y-up file's run.
void AxesSink::Facet(const TFace& face) {
    std::memcpy(static_cast<void*>(face_.Normals), face.Normals, sizeof face.Normals);
    std::memcpy(static_cast<void*>(face_.Vertices), face.Vertices, sizeof face.Vertices);
    face_.Texture = face.Texture;
    face_.HasNormals = face.HasNormals;
    face_.HasUv = face.HasUv;
    face_.HasColors = face.HasColors;
    face_.SmoothGroup = face.SmoothGroup;
    if (face.HasUv) std::memcpy(static_cast<void*>(face_.Uv), face.Uv, sizeof face.Uv);
    if (face.HasColors) std::memcpy(static_cast<void*>(face_.Colors), face.Colors, sizeof face.Colors);
    for (T3Pnt* points : {face_.Normals, face_.Vertices})
        for (int k = 0; k < 3; ++k) {
            T3Pnt& p = points[k];
            if (turn_ == AxisTurn::NegateZ) p.Z = -p.Z;
            else if (turn_ == AxisTurn::ExchangeYZ) std::swap(p.Y, p.Z);
        }
    next_.Facet(face_);
}

}  // namespace meshmill
