#include "core/convert.h"

#include <optional>
#include <string>

#include "core/filter/extent.h"
#include "core/filter/range_check.h"
#include "core/filter/y_up.h"

namespace meshmill {

std::string BaseNameOf(std::string_view path) {
    auto slash = path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = base.rfind('.');
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return std::string(base);
}

namespace {

// The reader's facets pass the axis exchange and the extent, when asked for, on their way to the
// writer.
void Run(LineFile& input, LineFile& output, std::string_view inputName, std::string_view outputName,
         const ConvertOptions& options, TSolid& solid, StatusSink& sink, ConvertResult& result) {
    Extent corners;
    const WriteRun write{output, solid, options.declare, outputName};
    result.unitedName = options.form->write(write, [&](MeshSink& writer) {
        // Looking at every coordinate written is for runs that show warnings; the window's passes by.
        std::optional<RangeSink> range;
        if (options.warnings) range.emplace(writer, *options.warnings, options.smooth);
        MeshSink& written = range ? static_cast<MeshSink&>(*range) : writer;
        // The extent costs a pass over every corner; only a scene needs it.
        ExtentSink extent(written);
        MeshSink& measured = options.corners ? static_cast<MeshSink&>(extent) : written;
        YUpSink yUp(measured);
        MeshSink& first = options.yUp ? static_cast<MeshSink&>(yUp) : measured;
        options.format->read(ReadRun{input, first, solid, sink, inputName, options});
        corners = extent.Box();
    });
    result.corners = corners;
}

// With overlapped writes a failure is learnt after the fact. Whatever the run would have done
// after the failed write must not be seen: no status is shown while a write is in flight whose
// failure has not been raised, and any later error gives way to it.
class SettledStatus final : public StatusSink {
public:
    SettledStatus(LineFile& output, StatusSink& sink) : output_(output), sink_(sink) {}
    void ShowStatus() override {
        output_.Settle();
        sink_.ShowStatus();
    }

private:
    LineFile& output_;
    StatusSink& sink_;
};

}  // namespace

ConvertResult Convert(std::string_view inputName, std::string_view outputName, const ConvertOptions& options,
                      StatusSink& sink) {
    ResetBounds();
    sink.ShowStatus();

    TSolid solid;
    solid.Rotate = options.rotate;
    solid.Smooth = options.smooth;
    solid.ManipString = options.manipString;
    solid.ReferencePath = options.referencePath;

    // Declared in this order so that on an error the output is closed first, then the input;
    // their destructors close quietly and never replace the error in flight.
    LineFile input;
    LineFile output;
    if (options.standardInput) input.OpenStandardInput();
    else input.OpenRead(inputName);
    input.CountReadsInto(options.bytesRead);
    // Emptying the input before a single line was read would lose it.
    if (options.standardOutput) output.OpenStandardOutput(input);
    else output.OpenWrite(outputName, input);

    const std::optional<std::uint64_t> size = input.SizeAtOpen();
    const bool overlap = options.overlap && (!size || *size >= options.overlapFrom);
    if (overlap) {
        // Only a file's reads end by themselves: a read ahead from a pipe could wait for a writer
        // that never closes it, after the run has stopped reading. Binary STL is read in records,
        // which the overlapped reading does not serve.
        if (size && options.format->overlappedReads) input.Overlap();
        output.Overlap();
    }
    SettledStatus settled(output, sink);
    StatusSink& status = overlap ? static_cast<StatusSink&>(settled) : sink;

    ConvertResult result;
    try {
        Run(input, output, inputName, outputName, options, solid, status, result);
    } catch (...) {
        output.Settle();
        throw;
    }

    input.Close();
    output.Close();

    StatusName = "ready";
    sink.ShowStatus();
    return result;
}

void ConvertFile(std::string_view inputName, std::string_view outputName, bool rotate, bool smooth,
                 bool manipulate, std::string_view manipText, StatusSink& sink) {
    ConvertOptions options;
    options.rotate = rotate;
    options.smooth = smooth;
    if (manipulate) options.manipString = manipText;
    Convert(inputName, outputName, options, sink);
}

}  // namespace meshmill
