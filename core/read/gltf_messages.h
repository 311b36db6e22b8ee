#pragma once
// The faults and warnings of the glTF reader, each naming the part of the file it stopped at (an
// accessor, a node, a mesh by its index). Windows-1252 texts with their English forms.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/warnings.h"

namespace meshmill {

// Standard input holds no folder for the buffers and images beside the file.
EConvertError GltfFromStandardInput();
// What tinygltf found wrong with the container or its JSON (its English text, first line).
EConvertError GltfNotValid(std::string_view why);
// A buffer of a binary file after the first without a URI: only the first may be the BIN chunk.
EConvertError GltfBufferWithoutUri(std::uint64_t buffer);
// A URI that would be read outside the model's folder (absolute, or going up with "..").
EConvertError GltfUriOutside(std::string_view uri);
// A required extension the reader does not read; Draco-compressed meshes are one.
EConvertError GltfExtensionRequired(std::string_view extension);
EConvertError GltfDracoMesh(std::uint64_t mesh);
// Accessors: a part missing (buffer view, buffer), of a type or component type that does not
// fit its use, running past the end of its buffer view or buffer, sparse indices that do not
// rise, an attribute of another count than POSITION, an index past the vertices, a value (of a
// position, normal, UV or colour) that is not finite.
EConvertError GltfAccessorMissing(std::uint64_t accessor);
EConvertError GltfAccessorType(std::uint64_t accessor, std::string_view expected);
EConvertError GltfAccessorPastBuffer(std::uint64_t accessor);
EConvertError GltfSparseNotRising(std::uint64_t accessor);
EConvertError GltfAccessorCount(std::uint64_t accessor, std::uint64_t count, std::uint64_t vertices);
EConvertError GltfIndexOutOfRange(std::uint64_t accessor, std::uint64_t index, std::uint64_t vertices);
EConvertError GltfNotFinite(std::uint64_t accessor);
// An image held in a buffer view that the file does not have or that runs past its buffer.
EConvertError GltfImagePastBuffer(std::uint64_t image);
// A reference by index to a part the file does not have.
enum class GltfPart { Scene, Node, Mesh, Material, Texture, Image, Accessor };
EConvertError GltfNoSuch(GltfPart part, std::int64_t index);
// Nodes: a transform with a value that is not finite or of the wrong length, a node reached
// twice within one scene (a loop, or two parents).
EConvertError GltfTransformInvalid(std::uint64_t node);
EConvertError GltfNodeTwice(std::uint64_t node);
// More materials than a file's texture ids count.
EConvertError GltfTooManyMaterials();

// A primitive of points or lines: skipped.
void WarnGltfPrimitiveSkipped(WarningSink& sink, std::uint64_t mesh, std::uint64_t primitive, int mode);
// A primitive without POSITION: nothing to draw.
void WarnGltfNoPositions(WarningSink& sink, std::uint64_t mesh, std::uint64_t primitive);
// A material's image turned by KHR_texture_transform, which the output cannot turn: unturned.
void WarnGltfTextureRotated(WarningSink& sink, std::uint64_t material);

}  // namespace meshmill
