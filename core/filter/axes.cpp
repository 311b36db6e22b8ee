#include "core/filter/axes.h"

#include <cstring>
#include <limits>
#include <utility>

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

Matrix34 Turned(const Matrix34& matrix, AxisTurn turn) noexcept {
    // Each row (an axis's image, then the move) turned: M T.
    T3Pnt rows[4];
    for (std::size_t r = 0; r < 4; ++r) rows[r] = Turned(T3Pnt{matrix.m[3 * r], matrix.m[3 * r + 1], matrix.m[3 * r + 2]}, turn);
    // Then the axes' rows themselves, as the turn takes the axes: T (M T). The move stays a row.
    const T3Pnt xs = Turned(T3Pnt{rows[0].X, rows[1].X, rows[2].X}, turn);
    const T3Pnt ys = Turned(T3Pnt{rows[0].Y, rows[1].Y, rows[2].Y}, turn);
    const T3Pnt zs = Turned(T3Pnt{rows[0].Z, rows[1].Z, rows[2].Z}, turn);
    Matrix34 turned;
    turned.m = {xs.X, ys.X, zs.X, xs.Y, ys.Y, zs.Y, xs.Z, ys.Z, zs.Z, rows[3].X, rows[3].Y, rows[3].Z};
    return turned;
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
    face_.HasPoints = face.HasPoints;
    if (face.HasPoints) std::memcpy(face_.Points, face.Points, sizeof face.Points);
    if (face.HasUv) std::memcpy(static_cast<void*>(face_.Uv), face.Uv, sizeof face.Uv);
    if (face.HasColors) std::memcpy(static_cast<void*>(face_.Colors), face.Colors, sizeof face.Colors);
    for (T3Pnt& p : face_.Normals) Turn(p, turn_);
    for (T3Pnt& p : face_.Vertices) Turn(p, turn_);
    next_.Facet(face_);
}

}  // namespace meshmill
