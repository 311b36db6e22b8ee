#pragma once
// glTF 2.0 input (.gltf with its buffers, .glb): the nodes of a scene with their transforms
// applied, one object per node with a mesh, its primitives' triangles with their normals, UV,
// colours and materials.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/read/registry.h"

namespace meshmill {

// The registry's entry. The file is read whole from its name (never from standard input: its
// buffers lie beside it); every URI is read through core/io and only inside the file's folder.
void ReadGltfRun(const ReadRun& run);

// "glTF" and version 2 first: certain. A JSON object with "asset" in the first bytes: likely.
ContentFit GltfContentFit(std::string_view head, std::optional<std::uint64_t> size);

// About one triangle in 16 bytes of a file (indexed positions and normals).
std::uint64_t GltfFacetsAbout(std::string_view head, std::uint64_t size);

// Whether a URI, as decoded, names a file inside the model's folder: relative, with no ".."
// part, no NUL and not empty.
bool GltfUriInside(std::string_view uri);

}  // namespace meshmill
