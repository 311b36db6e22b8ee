#include "core/convert.h"

#include <sys/stat.h>

#include <string>

#include "core/render_reader.h"
#include "core/stl_reader.h"
#include "core/union_writer.h"
#include "core/vertex_normals.h"

namespace meshmill {

namespace {

// Refuses an output that is the open input itself (also through another name or a link):
// opening it for writing would empty the input before a single line was read.
void RefuseSameFile(const LineFile& input, std::string_view outputName) {
    struct stat in {}, out {};
    if (fstat(input.Descriptor(), &in) != 0) return;
    if (stat(std::string(outputName).c_str(), &out) != 0) return;  // OpenWrite will report it
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) throw EInOutError(AccessDenied);
}

}  // namespace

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
    input.OpenRead(inputName);
    input.CountReadsInto(options.bytesRead);
    RefuseSameFile(input, outputName);
    output.OpenWrite(outputName);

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
