// Any bytes as a render file: the run either completes or raises one of its own errors, and a
// completed output is framed as it must be.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/convert.h"

namespace {

class NullSink final : public meshmill::StatusSink {
public:
    void ShowStatus() override {}
};

std::string TempName(const char* leaf) {
    return "/tmp/meshmill-fuzz-" + std::to_string(getpid()) + "-" + leaf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string in = TempName("in.slp"), out = TempName("out.pov");
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    meshmill::CreateBounds();
    NullSink sink;
    bool smooth = size > 0 && (data[0] & 1);
    try {
        meshmill::ConvertFile(in, out, size > 0 && (data[0] & 2), smooth, true, "finish { ambient 1 }", sink);
        std::ifstream result(out, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
        if (text.rfind("// converted from render data by Meshmill\r\n", 0) != 0) std::abort();
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) std::abort();
    } catch (const meshmill::Exception&) {
        // A rejected number or a file error is an answer, not a fault.
    }
    meshmill::ReleaseBounds();
    return 0;
}
