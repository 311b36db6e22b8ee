// Any bytes after the first as a 3MF model's XML, fed to the parser in chunks of a size the first
// byte chooses, or, when they start as a ZIP does, all of them as a whole package: the reader either places finite corners
// in the seam's order or raises one of its faults before anything is passed on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert.h"
#include "core/lines.h"
#include "core/read/threemf_model.h"
#include "core/read/threemf_reader.h"
#include "core/run.h"
#include "fuzz/stl_sink.h"

using namespace meshmill;

namespace {

class Quiet final : public WarningSink {
public:
    void Warn(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::NullStatus nullStatus;
    ShownState shown;
    RunState status(shown, nullStatus);
    fuzz::CheckingSink sink("3MF");
    SolidInfo solid;
    Quiet warnings;
    try {
        if (bytes.starts_with("PK")) {
            const std::string name = fuzz::StoredInput(data, size);
            LineFile input;
            input.OpenRead(name);
            ConvertOptions options;
            options.warnings = &warnings;
            ReadThreeMfRun(ReadRun{input, sink, solid, status, name, options});
        } else {
            ThreeMfModel model("3D/3dmodel.model", &warnings, false);
            const std::size_t chunk = size > 0 ? 1 + data[0] % 64 * 61 : 1;
            const std::string_view xml = bytes.substr(std::min<std::size_t>(size, 1));
            std::size_t at = 0;
            do {
                const std::size_t n = std::min(chunk, xml.size() - at);
                model.Feed(xml.substr(at, n), at + n == xml.size());
                at += n;
            } while (at < xml.size());
            model.Emit(sink, solid, status, "1,1,1");
        }
        fuzz::Require(sink.Done() && sink.facets > 0);
    } catch (const Exception&) {
        fuzz::Require(!sink.Begun());
    }
    return 0;
}
