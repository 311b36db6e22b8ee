#pragma once
// OBJ's material files (MTL): each newmtl becomes a Material.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/mesh_sink.h"
#include "core/warnings.h"

namespace meshmill {

// The materials of an OBJ file's material files, by name; the first definition of a name counts.
struct MtlLibrary {
    std::vector<Material> materials;
    std::unordered_map<std::string, std::size_t> byName;
    std::set<std::pair<std::uint64_t, std::uint64_t>> files;  // those read, by LineFile::IdentityAtOpen
};

// Reads the material file at path into library. Kd is the pigment (each channel clamped to 0..1);
// Ka, Ks and Ns give a finish: ambient 0.1 times Ka's mean (Ka 1 1 1 is POV-Ray's default ambient),
// specular Ks's mean, roughness 1 / Ns clamped to 0.0005..1; d is opacity (transmit 1 - d), Tr
// transmit itself, the later of the two counting; map_Kd's image is resolved relative to path's
// folder, with -o and -s as the image's offset and scale, other options ignored with a warning.
// A statement whose numbers are not read is ignored with a warning naming shownName and the
// line. Returns false, adding nothing, when the file cannot be opened or is no regular file; a
// file read before, under any name, adds nothing again.
bool ReadMtlFile(std::string_view path, std::string_view shownName, MtlLibrary& library, WarningSink* warnings,
                 bool reference);

}  // namespace meshmill
