#include "core/filter/axes.h"

#include <cstring>
#include <limits>

namespace meshmill {

static_assert(std::numeric_limits<Extended>::digits == 64 && sizeof(Extended) == 16,
              "the sign of an x87 extended value is the top bit of its tenth byte");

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

namespace {

// Turned in place as bytes, the same bits: values moved through the x87 registers would wait
// for the stores that just made them, and negation only flips the sign bit.
void Turn(T3Pnt& p, AxisTurn turn) noexcept {
    switch (turn) {
        case AxisTurn::ExchangeYZ: {
            unsigned char y[sizeof p.Y];
            std::memcpy(y, &p.Y, sizeof y);
            std::memcpy(static_cast<void*>(&p.Y), &p.Z, sizeof y);
            std::memcpy(static_cast<void*>(&p.Z), y, sizeof y);
            break;
        }
        case AxisTurn::NegateZ: reinterpret_cast<unsigned char*>(&p.Z)[9] ^= 0x80; break;
        case AxisTurn::None: break;
    }
}

}  // namespace

void AxesSink::Facet(const TFace& face) {
    std::memcpy(static_cast<void*>(&face_), &face, sizeof face);
    for (T3Pnt& p : face_.Normals) Turn(p, turn_);
    for (T3Pnt& p : face_.Vertices) Turn(p, turn_);
    next_.Facet(face_);
}

}  // namespace meshmill
