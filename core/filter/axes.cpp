#include "core/filter/axes.h"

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

void AxesSink::Facet(const TFace& face) {
    face_ = face;
    for (T3Pnt& p : face_.Normals) p = Turned(p, turn_);
    for (T3Pnt& p : face_.Vertices) p = Turned(p, turn_);
    next_.Facet(face_);
}

}  // namespace meshmill
