#pragma once
// The forms written, one descriptor each. The run dispatches through it, and the batch tool takes
// from it the option that selects each form.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace meshmill {

class ImagePlacer;
class LineFile;
class MeshSink;
class TextCache;
class WarningSink;
struct TSolid;

// What a writer is given for one run: the open output, the run's settings (rotation, smooth,
// manipulation), the run's cache of coordinate texts, whether to declare the objects, the output's
// name (the united object is named after it), whether to write by the exact reference code, where
// the images of materials are put (null: nowhere, their colours are used) and who hears of what
// the writer leaves out.
struct WriteRun {
    LineFile& output;
    const TSolid& settings;
    TextCache& texts;
    bool declare;
    std::string_view outputName;
    bool reference;
    ImagePlacer* images = nullptr;
    WarningSink* warnings = nullptr;
};

struct WriterFormat {
    std::string_view name;    // "union", "mesh2"
    std::string_view option;  // the batch tool's option that selects it; empty: the default
    // Bytes a facet of the solid being written holds in the writer, for the batch tool's memory
    // estimate, without and with smooth output.
    std::uint64_t flatBytesPerFacet, smoothBytesPerFacet;
    // Opens the writer, lets body send the whole file through it, and returns the name of the
    // objects' union (empty when none was declared).
    std::string (*write)(const WriteRun& run, const std::function<void(MeshSink&)>& body);
};

// Every writer; the first is the default.
std::span<const WriterFormat> Writers();

// The writer of that name; null when none has it.
const WriterFormat* WriterNamed(std::string_view name);

}  // namespace meshmill
