#pragma once
// OFF input (OFF, COFF, NOFF, STOFF and their combinations, as text): one object named after the file.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/read/registry.h"

namespace meshmill {

// The registry's entry. The vertex table is held, and so are the faces until the last is read,
// so that a file cut short or with counts that disagree with its data is refused before anything
// of its object is passed on. With smooth output and no normals in the file, the normals are
// computed as for STL.
void ReadOffRun(const ReadRun& run);

// The keyword as the first word after comments and blank lines.
ContentFit OffContentFit(std::string_view head, std::optional<std::uint64_t> size);

// About 35 bytes of text a triangle: its face line and half a vertex line.
std::uint64_t OffFacetsAbout(std::string_view head, std::uint64_t size);

}  // namespace meshmill
