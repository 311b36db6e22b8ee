#pragma once
// Writing one facet as a POV-Ray triangle or smooth_triangle.

#include <string_view>

#include "core/lines.h"
#include "core/numbers/text_cache.h"
#include "core/records.h"

namespace meshmill {

// A facet as its triangle (smooth: smooth_triangle), built in place in the output buffer by the
// run's text cache. A texture identifier that is not empty becomes "texture { Name }" before the
// closing brace; with uv, the corners' texture coordinates come before it as uv_vectors, which
// POV-Ray takes only in a mesh.
void WriteTriangle(LineFile& output, bool smooth, const TFace& face, TextCache& texts, std::string_view texture = {},
                   bool uv = false);

// The same bytes, piece by piece with every coordinate by FormatNumberReference: the reference
// that WriteTriangle is checked against.
void WriteTriangleReference(LineFile& output, bool smooth, const TFace& face, std::string_view texture = {},
                            bool uv = false);

// " < X, Y, Z >" with every coordinate by FormatNumberReference "0.0000"; no line end.
void WritePointReference(LineFile& output, const T3Pnt& point);

// The longest texture identifier a triangle takes.
constexpr std::size_t MaxTextureName = 64;
// The most a facet's text can take: five lines of at most two vectors each, a line of three UV
// pairs, and a texture line.
constexpr std::size_t MaxTriangleText = 640 + 240 + MaxTextureName + 32;
// The text WriteTriangle writes, into out; returns one past its last byte. texture holds at most
// MaxTextureName bytes.
char* PutTriangle(char* out, bool smooth, const TFace& face, TextCache& texts, std::string_view texture = {},
                  bool uv = false) noexcept;

// The text WritePointReference writes, for writers that keep it before writing: by the direct
// number path, or with reference by the exact one (the same bytes).
ShortLine VectorText(const T3Pnt& point, bool reference = false);
// The same by the run's text cache, for a writer that writes many.
ShortLine VectorText(const T3Pnt& point, TextCache& texts);
// " < U, V >" of one corner's texture coordinates, by the run's text cache.
ShortLine UvText(const T2Pnt& uv, TextCache& texts);

// "<X,Y,Z>" with every coordinate in its compact text (PutCompactCoordinate of
// core/numbers/in_place.h), or with reference by FormatCompactNumberReference (the same bytes).
ShortLine CompactVectorText(const T3Pnt& point, bool reference = false);

}  // namespace meshmill
