#pragma once
// The 3MF reader: a ZIP package whose model part is XML. Objects with meshes or components
// (nested, each with its transform), placed by the build's items: one solid per item, its corners
// under the item's whole transform, in extended precision. Colours from basematerials and colour
// groups, per object or per triangle (per corner where a triangle's corners differ).

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/read/registry.h"

namespace meshmill {

void ReadThreeMfRun(const ReadRun& run);

// A ZIP archive whose first bytes name the model part is 3MF for certain; another ZIP may be
// one whose model lies further in.
ContentFit ThreeMfContentFit(std::string_view head, std::optional<std::uint64_t> size);

// About: a deflated model holds some 8 bytes a triangle (8.4 MB for a generated million).
std::uint64_t ThreeMfFacetsAbout(std::string_view head, std::uint64_t size);

}  // namespace meshmill
