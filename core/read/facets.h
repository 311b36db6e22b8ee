#pragma once
// Reading one facet's body: three normal lines, lines up to "outer loop", three corner lines.

#include "core/lines.h"
#include "core/records.h"
#include "core/run.h"

namespace meshmill {

// Called right after a line holding "facet" (and not "endfacet"); fills the face in place, each
// line read where it lies in the input buffer.
void ReadFacet(LineFile& input, TFace& face, RunState& run);

// Reads one line, takes up to three number tokens into point, then widens the run's bounds with
// it: normals and corners alike.
void ReadPointLine(LineFile& input, T3Pnt& point, RunState& run);

// The same, with every line copied and every number converted by ParseNumberReference: the
// reference that ReadFacet and ReadPointLine are checked against.
void ReadFacetReference(LineFile& input, TFace& face, RunState& run);
void ReadPointLineReference(LineFile& input, T3Pnt& point, RunState& run);

}  // namespace meshmill
