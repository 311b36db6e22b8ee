#pragma once
// Reading one facet's body: three normal lines, lines up to "outer loop", three corner lines.

#include "core/lines.h"
#include "core/records.h"
#include "core/run.h"

namespace meshmill {

// Called right after a line holding "facet" (and not "endfacet"); fills the face in place.
void ReadFacet(LineFile& input, TFace& face, RunState& run);

// Reads one line, takes up to three number tokens into point, then widens the run's bounds with
// it: normals and corners alike.
void ReadPointLine(LineFile& input, T3Pnt& point, RunState& run);

// ReadFacet and ReadPointLine above copy every line and convert by ParseNumberReference: they are
// the reference. These do the same with each line read where it lies in the input buffer and the
// faster ParseNumber.
void ReadFacetDirect(LineFile& input, TFace& face, RunState& run);
void ReadPointLineDirect(LineFile& input, T3Pnt& point, RunState& run);

}  // namespace meshmill
