#pragma once
// The render (.slp) reader: solid blocks found by keyword, each facet's six number lines read by
// the facet reader, every solid and facet reported to a MeshSink.

#include <cstdint>
#include <string_view>

#include "core/convert.h"
#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/records.h"
#include "core/read/registry.h"
#include "core/run.h"

namespace meshmill {

// Every solid block until the input ends, between BeginFile("render") and EndFile. The run's
// status follows each solid: after its name was found and after the sink has ended it.
void ReadRenderFile(LineFile& input, MeshSink& sink, SolidInfo& solid, RunState& run);

// The registry's entry: ReadRenderFile for a run.
void ReadRenderRun(const ReadRun& run);

// A text file's facets, about: one in 250 bytes.
std::uint64_t TextFacetsAbout(std::string_view head, std::uint64_t size);

}  // namespace meshmill
