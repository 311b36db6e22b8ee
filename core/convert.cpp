#include "core/convert.h"

#include <string>

#include "core/render_reader.h"
#include "core/stl_reader.h"
#include "core/union_writer.h"
#include "core/vertex_normals.h"

namespace meshmill {

std::string BaseNameOf(std::string_view path) {
    auto slash = path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = base.rfind('.');
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return std::string(base);
}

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
    input.CountReadsInto(options.bytesRead);
    // Emptying the input before a single line was read would lose it.
    if (options.standardOutput) output.OpenStandardOutput(input);
    else output.OpenWrite(outputName, input);

    UnionWriter writer(output, solid);
    switch (options.format) {
    case InputFormat::Render:
        ReadRenderFile(input, writer, solid, sink);
        break;
    case InputFormat::Stl: {
        solid.Color = options.color;
        const std::string name = BaseNameOf(inputName);
        // STL's facet normals are no vertex normals: smooth output computes them.
        if (options.smooth) {
            VertexNormals normals(writer, options.creaseDegrees);
            ReadStlFile(input, normals, solid, sink, name);
        } else {
            ReadStlFile(input, writer, solid, sink, name);
        }
        break;
    }
    }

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
