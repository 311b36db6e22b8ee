#pragma once
// Writing one facet as a POV-Ray triangle or smooth_triangle.

#include "core/lines.h"
#include "core/records.h"

namespace meshmill {

// The reference: piece by piece, every coordinate by FormatNumberReference.
void WriteTriangle(LineFile& output, bool smooth, const TFace& face);

// " < X, Y, Z >" with every coordinate by FormatNumberReference "0.0000"; no line end.
void WritePoint(LineFile& output, const T3Pnt& point);

// The same bytes as WriteTriangle, built in place in the output buffer by PutCoordinate.
void WriteTriangleDirect(LineFile& output, bool smooth, const TFace& face);

// The most a facet's text can take: five lines of at most two vectors each.
constexpr std::size_t MaxTriangleText = 640;
// The text WriteTriangle writes, into out; returns one past its last byte.
char* PutTriangle(char* out, bool smooth, const TFace& face) noexcept;

// The text WritePoint writes, for writers that keep it before writing: by the direct number path,
// or with reference by the exact one (the same bytes).
ShortLine VectorText(const T3Pnt& point, bool reference = false);

}  // namespace meshmill
