#pragma once
// OBJ input: vertices, texture coordinates and normals into tables, faces streamed as triangles,
// objects and groups as solids, materials from the MTL files it names.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/read/registry.h"

namespace meshmill {

// The registry's entry. Each o or g line starts a solid named after it (faces before any belong
// to one named after the input); a name met again starts a new solid, NAME_2, NAME_3 ..., so that
// faces stream in file order. A face passes as soon as it is read: it can only use what was read
// before it (negative indices count back from there). Faces of more than three corners are cut
// by CutPolygon. With smooth output, faces without normals of their own are smoothed within
// their smoothing group (SmoothGroups).
// Memory: the tables of what the file defines, 30 bytes a vertex, 30 more for vertex colours,
// 30 a normal and 20 a texture coordinate (each value its 10 bytes of extended precision), and
// the materials.
void ReadObjRun(const ReadRun& run);

std::uint64_t ObjFacetsAbout(std::string_view head, std::uint64_t size);
ContentFit ObjContentFit(std::string_view head, std::optional<std::uint64_t> size);

}  // namespace meshmill
