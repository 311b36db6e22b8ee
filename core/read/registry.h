#pragma once
// The formats read, one descriptor each. The run dispatches through it, and the batch tool takes
// from it the names --from accepts and which files each reader is chosen for.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace meshmill {

class LineFile;
class MeshSink;
class RunState;
struct ConvertOptions;
struct SolidInfo;

// What a reader is given for one run: the open input, where its facets go, the solid it fills as
// it reads, the run's state (status and bounds), and the run's options and input name (STL names its
// objects after the file).
struct ReadRun {
    LineFile& input;
    MeshSink& sink;
    SolidInfo& solid;
    RunState& state;
    std::string_view inputName;
    const ConvertOptions& options;
};

// How well a file's first bytes fit a format: not at all, as any text could, as a file of that
// format usually starts, or for certain (a binary STL's size matches its facet count).
enum class ContentFit { No, Possible, Likely, Certain };

// Which way is up in a format's coordinates, all right-handed; Kept: the coordinates are written
// as they are (the render format, whose files are made for POV-Ray).
enum class UpAxis { Kept, Y, Z };

struct ReaderFormat {
    std::string_view name;   // as --from takes it
    std::string_view title;  // as texts name the format ("STL")
    // Extensions, without the dot, compared ignoring case; the unused ones are empty.
    std::array<std::string_view, 3> extensions;
    // The facets a file of size bytes holds, about, from its first (up to 84) bytes; for the
    // batch tool's memory estimate.
    std::uint64_t (*facetsAbout)(std::string_view head, std::uint64_t size);
    // Bytes a facet holds while the whole solid is kept, with smooth output (normals computed).
    std::uint64_t smoothBytesPerFacet;
    // How the first bytes of a file (up to a few kilobytes; all of a smaller file) fit this
    // format; size is the file's when known.
    ContentFit (*contentFit)(std::string_view head, std::optional<std::uint64_t> size);
    void (*read)(const ReadRun& run);
    UpAxis up;
    // Bytes a facet holds whatever the output (the tables and faces of formats that keep their
    // object to its end, or the file itself); for the batch tool's memory estimate.
    std::uint64_t heldBytesPerFacet;
};

// Every reader; the first is the default, for a file whose name has no other's extension.
std::span<const ReaderFormat> Readers();

// The reader --from names; null when none has that name.
const ReaderFormat* ReaderNamed(std::string_view name);

// The reader of a file by its name's extension, else the default. The content tests are seldom
// certain (a render file has no signature; an STL text starts with "solid", and so may a binary
// header), so a front end that looks into the file lets the name decide where both fit.
const ReaderFormat& ReaderFor(std::string_view fileName);

// The reader whose extension the name has; null when none has it.
const ReaderFormat* ReaderByExtension(std::string_view fileName);

// Whether fileName ends in "." and extension, ignoring case.
bool HasExtension(std::string_view fileName, std::string_view extension);

}  // namespace meshmill
