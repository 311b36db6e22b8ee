#pragma once
// The binary STL reader: an 80-byte header, a little-endian facet count, then 50 bytes per facet
// (normal, three corners as float32, a 16-bit attribute word).
//
// Colours. A header that holds "COLOR=" and four bytes (red, green, blue, alpha) gives the
// object's colour; such files mark each facet's own colour in the attribute word by a clear top
// bit, with red in the low five bits, then green, then blue. Files without it use the other
// common convention: a set top bit marks a colour, with blue in the low five bits, then green,
// then red. The file is one object in the header's colour, else the run's; a facet with a colour
// of its own carries it as a texture, defined where the colour first appears.

#include <string_view>

#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/records.h"
#include "core/run.h"
#include "core/warnings.h"

namespace meshmill {

// Reads the whole file between BeginFile("STL") and EndFile as one solid named name; every facet
// is passed on as it is read, nothing is held. solid.Color is the colour of facets without one.
// The size must fit the count: a file shorter than its count says, or longer by a facet or more,
// is refused, and so is a count of 0; fewer trailing bytes are ignored with a warning to warnings
// (when set). A file of known size is refused before anything is reported; a pipe is read to its
// end and then checked.
void ReadBinaryStl(LineFile& input, MeshSink& sink, SolidInfo& solid, RunState& run, std::string_view name,
                   WarningSink* warnings = nullptr);

}  // namespace meshmill
