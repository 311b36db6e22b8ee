#pragma once
// Reading one facet's body: three normal lines, lines up to "outer loop", three corner lines.

#include "core/lines.h"
#include "core/records.h"

namespace meshmill {

// Called right after a line holding "facet" (and not "endfacet"); fills the face in place.
void ReadFacet(LineFile& input, TFace& face);

// Reads one line, takes up to three number tokens into point, then widens MaxPnt and MinPnt.
void ReadPointLine(LineFile& input, T3Pnt& point);

// The same, with every line copied and every number converted by ParseNumberReference: the
// reference that ReadFacet and ReadPointLine, which read each line where it lies in the input
// buffer, are checked against.
void ReadFacetReference(LineFile& input, TFace& face);
void ReadPointLineReference(LineFile& input, T3Pnt& point);

}  // namespace meshmill
