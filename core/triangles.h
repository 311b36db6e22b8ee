#pragma once
// Writing one facet as a POV-Ray triangle or smooth_triangle.

#include "core/lines.h"
#include "core/records.h"

namespace meshmill {

void WriteTriangle(LineFile& output, bool smooth, const TFace& face);

// " < X, Y, Z >" with every coordinate by FormatNumber "0.0000"; no line end.
void WritePoint(LineFile& output, const T3Pnt& point);

}  // namespace meshmill
