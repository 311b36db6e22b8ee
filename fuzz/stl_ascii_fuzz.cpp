// Any bytes as an ASCII STL file, flat and with vertex normals: the reader either reports a
// well-ordered file with finite values or raises one of its own errors, and both ways see the
// same facets. The direct path, through a buffer whose ends fall anywhere, passes on the same
// corners, bit for bit, with the same bounds and the same error as the exact path.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/lines.h"
#include "core/records.h"
#include "core/read/stl_ascii_reader.h"
#include "core/filter/vertex_normals.h"
#include "fuzz/stl_sink.h"

using namespace meshmill;

namespace {

// The bytes of every corner value passed on.
class CornerBytes final : public MeshSink {
public:
    void BeginFile(std::string_view) override {}
    void BeginSolid(const SolidInfo&) override {}
    void DefineTexture(std::uint16_t, const Material&) override {}
    void Facet(const TFace& face) override {
        for (const T3Pnt& v : face.Vertices)
            for (const Extended* x : {&v.X, &v.Y, &v.Z}) bytes.append(reinterpret_cast<const char*>(x), 10);
    }
    void EndSolid(const SolidInfo&) override {}
    void EndFile() override {}
    std::string bytes;
};

// The corners, the bounds and the error of one flat read.
std::string Read(const std::string& name, bool reference, std::size_t bufferSize) {
    fuzz::NullStatus nullStatus;
    ShownState shown;
    RunState status(shown, nullStatus, reference);
    status.Start();
    CornerBytes sink;
    SolidInfo solid;
    LineFile input(bufferSize);
    input.OpenRead(name);
    std::string message;
    try {
        ReadAsciiStl(input, sink, solid, status, "fuzz");
    } catch (const Exception& e) {
        message = e.Message();
    }
    for (const T3Pnt* bound : {&shown.MaxPnt, &shown.MinPnt})
        for (const Extended* x : {&bound->X, &bound->Y, &bound->Z}) sink.bytes.append(reinterpret_cast<const char*>(x), 10);
    return sink.bytes + '\n' + message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name = fuzz::StoredInput(data, size);
    const std::size_t bufferSize = size > 1 ? 96 + data[1] % 256 : LineFile::DefaultBufferSize;
    fuzz::Require(Read(name, false, bufferSize) == Read(name, true, LineFile::DefaultBufferSize));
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
