#pragma once
// The records a conversion works on and the rules of the running bounds.

#include <cstdint>

#include "core/numbers.h"
#include "core/shortline.h"

namespace meshmill {

// One point or one normal vector.
struct T3Pnt {
    Extended X = 0;
    Extended Y = 0;
    Extended Z = 0;
};

// A corner's texture coordinates, as the file gives them (u right, v up in the image).
struct T2Pnt {
    Extended U = 0;
    Extended V = 0;
};

// A corner's colour, each channel from 0 to 1.
struct TColor {
    Extended R = 0;
    Extended G = 0;
    Extended B = 0;
};

// The smoothing group of a facet that has none: with smooth output the crease angle decides which
// facets share a vertex normal.
constexpr std::uint32_t kCreaseDecides = 0xFFFFFFFFu;
// The smoothing group of a facet that stays flat ("s off"): its corners take its own normal.
constexpr std::uint32_t kFlatGroup = 0;

// One facet's three normals and three corners; Normals[i] and Vertices[i] belong to one corner.
// The six points are created with the face, all zero, and are overwritten in place per facet.
// Texture is the facet's own texture as the reader defined it (MeshSink::DefineTexture); 0 is none:
// the facet takes its solid's colour.
// The rest is what indexed formats may give per corner; a reader that has none leaves the flags
// false, and filters pass it on unchanged. Points are the corners' vertex numbers in the reader's
// table: corners of one number carry the same values, bit for bit, so that smooth output finds a
// number's point once, not each corner's by its value.
struct TFace {
    T3Pnt Normals[3];
    T3Pnt Vertices[3];
    std::uint16_t Texture = 0;
    // Normals are the file's own vertex normals, which smooth output keeps as they are; false:
    // they are the facet's normal, or zero.
    bool HasNormals = false;
    bool HasUv = false;      // Uv holds each corner's texture coordinates
    bool HasColors = false;  // Colors holds each corner's own colour
    bool HasPoints = false;  // Points holds each corner's vertex number
    std::uint32_t SmoothGroup = kCreaseDecides;
    std::uint32_t Points[3] = {0, 0, 0};
    T2Pnt Uv[3];
    TColor Colors[3];
};

// The options of one run and the name and colour of the solid being converted. The writers take
// Rotate, Smooth and ManipString when they are made; a solid's name and colour cross the seam as
// SolidInfo (core/mesh_sink.h).
struct TSolid {
    ShortLine Name;
    ShortLine Color;  // already in POV-Ray's comma-separated form
    bool Rotate = false;
    bool Smooth = false;
    ShortLine ManipString;  // empty when the option is off
};

void SetPoint(T3Pnt& point, Extended x, Extended y, Extended z) noexcept;
// Inline: the readers widen with every point they read.
inline void RaiseMax(T3Pnt& bound, Extended x, Extended y, Extended z) noexcept {
    if (bound.X < x) bound.X = x;
    if (bound.Y < y) bound.Y = y;
    if (bound.Z < z) bound.Z = z;
}
inline void LowerMin(T3Pnt& bound, Extended x, Extended y, Extended z) noexcept {
    if (bound.X > x) bound.X = x;
    if (bound.Y > y) bound.Y = y;
    if (bound.Z > z) bound.Z = z;
}
// The largest values to -1000 on every axis, then the smallest to +1000.
void ResetBounds(T3Pnt& maxPnt, T3Pnt& minPnt) noexcept;

}  // namespace meshmill
