// Any bytes as a binary STL file. Most counts would be refused at once, so unless the first byte
// is odd the count is set to the facets that the bytes hold, and a few bytes may trail. The reader
// either reports every counted facet, in one object, with finite values, or raises one of
// its own errors.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/lines.h"
#include "core/records.h"
#include "core/read/stl_binary_reader.h"
#include "core/filter/vertex_normals.h"
#include "fuzz/stl_sink.h"

using namespace meshmill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::uint32_t count = 0;
    if (size >= 84 && (data[0] & 1) == 0) {
        count = static_cast<std::uint32_t>((size - 84) / 50);
        for (int i = 0; i < 4; ++i) bytes[80 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    } else if (size >= 84) {
        std::memcpy(&count, data + 80, 4);
    }
    const std::string name = fuzz::StoredInput(bytes.data(), bytes.size());
    fuzz::NullStatus nullStatus;
    ShownState shown;
    RunState status(shown, nullStatus);
    fuzz::CheckingSink sink;
    VertexNormals normals(sink, 30);
    SolidInfo solid;
    solid.Color = "1,1,1";
    LineFile input;
    input.OpenRead(name);
    try {
        ReadBinaryStl(input, (size > 1 && (data[1] & 1)) ? static_cast<MeshSink&>(normals) : sink, solid, status, "fuzz");
        fuzz::Require(sink.Done() && sink.facets == count);
    } catch (const Exception&) {
        fuzz::Require(!sink.Done());
    }
    return 0;
}
