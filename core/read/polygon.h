#pragma once
// Faces of more than three corners, as indexed formats give them, cut into triangles.

#include <cstdint>
#include <span>
#include <vector>

#include "core/records.h"

namespace meshmill {

// Appends the triangles of one polygon to triangles, three corner numbers (into corners) each. A
// convex polygon becomes the fan from its first corner (0,1,2 then 0,2,3 ...); a non-convex or
// non-planar one is cut by ear clipping in its best-fitting plane, so that no triangle lies
// outside it. Returns false, adding nothing, when the polygon gives no triangle (fewer than three
// corners, or all of them on a line).
bool CutPolygon(std::span<const T3Pnt> corners, std::vector<std::uint32_t>& triangles);

// What CutPolygon would return for corners, without cutting: in time linear in the corners.
bool GivesTriangles(std::span<const T3Pnt> corners);

}  // namespace meshmill
