#include "core/convert.h"

#include "core/render_reader.h"
#include "core/union_writer.h"

namespace meshmill {

void Convert(std::string_view inputName, std::string_view outputName, const ConvertOptions& options,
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
    // Emptying the input before a single line was read would lose it.
    if (options.standardOutput) output.OpenStandardOutput(input);
    else output.OpenWrite(outputName, input);

    UnionWriter writer(output, solid);
    ReadRenderFile(input, writer, solid, sink);

    input.Close();
    output.Close();

    StatusName = "ready";
    sink.ShowStatus();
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
