#pragma once
// PLY input, ASCII and binary of either byte order: one object named after the file.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/read/registry.h"

namespace meshmill {

// The registry's entry. The vertex table is held, and so are the faces until the last element is
// read, so that a file cut short or with counts that disagree with its data is refused before
// anything of its object is passed on. With smooth output and no normals in the file, the
// normals are computed as for STL.
void ReadPlyRun(const ReadRun& run);

// "ply" as the first line.
ContentFit PlyContentFit(std::string_view head, std::optional<std::uint64_t> size);

// About one face in 30 bytes of text, or in 19 of binary (float corners, triangles, two faces a vertex).
std::uint64_t PlyFacetsAbout(std::string_view head, std::uint64_t size);

}  // namespace meshmill
