// Any bytes as an ASCII STL file, flat and with vertex normals: the reader either reports a
// well-ordered file with finite values or raises one of its own errors, and both ways see the
// same facets.

#include <cstddef>
#include <cstdint>

#include "core/lines.h"
#include "core/records.h"
#include "core/read/stl_ascii_reader.h"
#include "core/filter/vertex_normals.h"
#include "fuzz/stl_sink.h"

using namespace meshmill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name = fuzz::StoredInput(data, size);
    fuzz::NullStatus nullStatus;
    ShownState shown;
    RunState status(shown, nullStatus);
    std::uint64_t flat = 0;
    bool flatFailed = false;
    for (bool smooth : {false, true}) {
        fuzz::CheckingSink sink;
        VertexNormals normals(sink, size > 0 ? data[0] % 181 : 30);
        SolidInfo solid;
        LineFile input;
        input.OpenRead(name);
        try {
            ReadAsciiStl(input, smooth ? static_cast<MeshSink&>(normals) : sink, solid, status, "fuzz");
            fuzz::Require(sink.Done() && sink.facets > 0);
        } catch (const Exception&) {
            fuzz::Require(!sink.Done());
            if (!smooth) flatFailed = true;
            else fuzz::Require(flatFailed);
            continue;
        }
        if (!smooth) flat = sink.facets;
        else fuzz::Require(!flatFailed && sink.facets == flat);
    }
    return 0;
}
