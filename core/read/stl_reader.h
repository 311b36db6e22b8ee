#pragma once
// STL input: whether a file is binary or ASCII, decided by its content, and the reader for it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/records.h"
#include "core/read/registry.h"
#include "core/run.h"
#include "core/warnings.h"

namespace meshmill {

enum class StlKind { Ascii, Binary, Utf16 };

// head is the file's first 84 bytes (fewer when it is shorter), size its size when known.
// Binary when the size is exactly 84 + 50 times the count in bytes 80 to 83, even if the header
// starts with "solid"; else UTF-16 text (no STL) when head starts with a byte order mark or holds
// an ASCII character and a NUL in every pair of bytes; else binary when head holds a control byte
// other than tab, CR and LF (a text file has none); else ASCII.
StlKind StlKindOf(std::string_view head, std::optional<std::uint64_t> size) noexcept;

// Decides by StlKindOf, then reads the file with the ASCII or the binary reader; UTF-16 text is
// refused, and so is a file taken for binary by a control byte that starts with "solid" and
// whose size does not fit its count, naming the control byte. name is the input's base name:
// the binary object's name, and the name of an ASCII solid that has none. warnings, when set,
// takes the binary reader's warning about ignored trailing bytes.
void ReadStlFile(LineFile& input, MeshSink& sink, SolidInfo& solid, RunState& run, std::string_view name,
                 WarningSink* warnings = nullptr);

// The registry's entry: the solid's colour from the options, the object named after the input,
// and with smooth output the vertex normals computed from the corners as read.
void ReadStlRun(const ReadRun& run);

// A binary file's facets by its size after the header, a text's one in 250 bytes.
std::uint64_t StlFacetsAbout(std::string_view head, std::uint64_t size);

}  // namespace meshmill
