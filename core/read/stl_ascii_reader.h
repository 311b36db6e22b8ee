#pragma once
// The ASCII STL reader: solid, facet, vertex, endfacet and endsolid lines, read loosely (any case,
// any blanks and tabs, blank lines anywhere, "endsolid" or "end solid", several solids), lines of
// any length, a Ctrl-Z an ordinary byte. Strict where a loose reading could hide a file cut short:
// every solid ends with its end line before the next solid and before the end of the file, and
// every corner lies inside a solid.

#include <string_view>

#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/records.h"
#include "core/run.h"

namespace meshmill {

// Every solid of the file, between BeginFile("STL") and EndFile; each facet's three vertex lines
// give one triangle. Facet normals are not read (the corners alone give the bounds and the
// smooth normals). A solid without a name takes fallbackName. solid.Color is left as the caller
// set it. Raises at the first line that cannot be read, and at the end when the file ends inside
// a solid or held no facet.
void ReadAsciiStl(LineFile& input, MeshSink& sink, SolidInfo& solid, RunState& run,
                  std::string_view fallbackName);

}  // namespace meshmill
