#pragma once
// The conversion run: one mesh file in, one POV-Ray include file out, one object per solid.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/filter/axes.h"
#include "core/filter/extent.h"
#include "core/read/registry.h"
#include "core/records.h"
#include "core/shortline.h"
#include "core/status.h"
#include "core/warnings.h"
#include "core/write/materials.h"
#include "core/write/registry.h"

namespace meshmill {

// Everything a run needs besides the two names and the status sink, in groups by concern. The
// defaults are the window's run with every option off.

// What is written: the writer (core/write/registry.h; by default object { union { triangles } })
// and what each object and point gets.
struct OutputOptions {
    const WriterFormat* form = &Writers().front();
    bool rotate = false;
    bool smooth = false;
    ShortLine manipString;  // empty: no manipulation line
    bool declare = false;   // declare the objects and their union instead of placing them
    // With declare, the file whose name without folder and extension names the union; empty: the
    // output. For a front end that writes the output under a temporary name first.
    std::string unitedAfter;
    // How the coordinates read are written (core/filter/axes.h): as they are by default; Upright
    // turns them from the input's up axis (up, else the reader's convention) to POV-Ray's frame.
    Axes axes = Axes::Keep;
    std::optional<UpAxis> up;
};

// STL and OBJ: the pigment of objects without a colour of their own (POV-Ray's "r,g,b"), and for
// smooth output the largest angle between two facets that still share a vertex normal.
struct StlOptions {
    ShortLine color = "1,1,1";
    double creaseDegrees = 30;
};

// glTF only: the scene whose nodes are read.
struct GltfOptions {
    static constexpr int kDefaultScene = -1;  // the file's default scene, else its first
    static constexpr int kAllScenes = -2;     // every scene, in file order
    int scene = kDefaultScene;                // or a scene's index, from 0
};

// Where the bytes come from and go to.
struct IoOptions {
    // The batch tool's "-": the process's standard input or output in place of the named file.
    bool standardInput = false;
    bool standardOutput = false;
};

// What the run tells a front end while it runs, besides the status sink.
struct ProgressOptions {
    // When set, every byte read from the input is added to it, for progress shown elsewhere.
    std::atomic<std::uint64_t>* bytesRead = nullptr;
};

// What a scene written after the run needs of it.
struct SceneOptions {
    bool corners = false;  // measure the corners' extent and count what is written into ConvertResult
};

struct ConvertOptions {
    // The reader (core/read/registry.h): by default the render reader.
    const ReaderFormat* format = &Readers().front();
    OutputOptions output;
    StlOptions stl;
    GltfOptions gltf;
    IoOptions io;
    ProgressOptions progress;
    SceneOptions scene;
    // Where the run's warnings go; null: nowhere.
    WarningSink* warnings = nullptr;
    // Where the images of materials are copied to, beside the output; null: they are not, and
    // their materials' colours are used (with a warning).
    ImagePlacer* images = nullptr;
    // Count the solids and facets written into ConvertResult, for a front end that refuses a
    // file with none.
    bool count = false;
};

// What a scene needs to know of the file written.
struct ConvertResult {
    Extent corners;           // with scene.corners: every corner written, before the objects' own rotation
    MeshCounts counts;        // with scene.corners: what was written
    std::string unitedName;   // with output.declare: the union of all objects; empty when none was declared
    std::uint64_t solids = 0, facets = 0;  // with count: the solids begun and the facets passed on
};

// What the run does to every corner and normal it writes, for the options and their reader.
AxisTurn TurnOf(const ConvertOptions& options) noexcept;

// The input's file name without its folder and its last extension ("parts/Gear.STL" gives
// "Gear"); a name that starts with its only dot keeps it. Names binary STL objects, and the
// batch tool's output files.
std::string BaseNameOf(std::string_view path);

// One complete run. The bounds and the status name are shown's: the caller's, which the run
// writes and the sink reads. ShowStatus is called after the bounds reset, after each solid's
// name was found, after each solid's last line was written and, with the status name "ready",
// at the end; a failed run leaves the name it had reached.
// The input is opened before the output, so an input that cannot be opened leaves the output
// untouched; an output that is the open input (by any name) is refused before it is emptied.
// Any failure raises (EInOutError, EConvertError) after everything the run holds is released;
// the output keeps every byte written before it.
ConvertResult Convert(std::string_view inputName, std::string_view outputName, const ConvertOptions& options,
                      StatusSink& sink, const RunShown& shown);
// The same with bounds and a status name of the run's own, for a sink that shows neither.
ConvertResult Convert(std::string_view inputName, std::string_view outputName, const ConvertOptions& options,
                      StatusSink& sink);

// The window's run: a render file into the union form, with the window's bounds and status name.
void ConvertFile(std::string_view inputName, std::string_view outputName, bool rotate, bool smooth,
                 bool manipulate, std::string_view manipText, StatusSink& sink, const RunShown& shown);

}  // namespace meshmill
