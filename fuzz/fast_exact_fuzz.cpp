// The faster paths against their exact references. The first byte picks what the rest is: a
// number token (read by both parsers and as a line's token, then written by both formatters),
// the ten bytes of an extended value (written by both formatters), or a render file (converted
// by the direct and by the reference path with the same options: the same output, error text,
// status and bounds). Any difference aborts. The compact text and the units of a coordinate are
// checked with the texts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "core/convert.h"
#include "core/numbers.h"
#include "core/numbers/direct.h"
#include "core/numbers/in_place.h"
#include "core/testing.h"
#include "fuzz/support.h"

namespace {

using namespace meshmill::fuzz;

using meshmill::Extended;

// The value, or the rejection message.
std::string Parse(Extended (*parse)(std::string_view), std::string_view text, Extended& value) {
    try {
        value = parse(text);
        return {};
    } catch (const meshmill::EConvertError& e) {
        return e.Message();
    }
}

void CompareTexts(Extended v) {
    meshmill::ShortLine reference = meshmill::FormatNumberReference(v, "0.0000");
    Require(meshmill::FormatNumber(v, "0.0000") == reference.View());
    char direct[meshmill::MaxCoordinateText];
    Require(std::string_view(direct, static_cast<std::size_t>(meshmill::direct::PutCoordinate(v, direct, meshmill::DecimalMark) - direct)) ==
            reference.View());
    // The compact text, and the units the writers find shared vectors by: both from the exact text.
    meshmill::ShortLine compact = meshmill::FormatCompactNumberReference(v);
    Require(meshmill::FormatCompactNumber(v) == compact.View());
    std::int64_t units = 0, directUnits = 0;
    const bool fits = meshmill::CoordinateUnits(v, units);
    Require(meshmill::direct::CoordinateUnits(v, directUnits) == fits);
    if (fits) {
        Require(directUnits == units);
        Require(std::string_view(direct, static_cast<std::size_t>(meshmill::PutCompactUnits(units, direct) - direct)) ==
                compact.View());
    }
}

// ParseToken as the facet reader calls it, with digits, blanks or a point and digits in the
// bytes it may look at past the end: the same as ParseNumber of the text up to the first blank.
void CompareTokenReading(std::string_view text, const char* slack) {
    std::string buffer(text);
    buffer += slack;
    buffer.append(meshmill::TokenSlack, '7');
    std::string_view cut = text.substr(0, std::min(text.find(' '), text.size()));
    Extended direct = 0, exact = 0;
    std::string directRefusal, exactRefusal;
    const char* stop = nullptr;
    try {
        stop = meshmill::ParseToken(buffer.data(), buffer.data() + text.size(), direct);
    } catch (const meshmill::EConvertError& e) {
        directRefusal = e.Message();
    }
    exactRefusal = Parse(&meshmill::ParseNumberReference, cut, exact);
    Require(directRefusal == exactRefusal);
    if (!exactRefusal.empty()) return;
    Require(stop == buffer.data() + cut.size());
    Require(std::memcmp(&direct, &exact, 10) == 0);
}

class Recorder final : public meshmill::StatusSink {
public:
    void ShowStatus() override { shown += state.StatusName.Str() + '\n'; }
    std::string shown;
    meshmill::ShownState state;
};

struct Run {
    std::string output, error, shown;
    meshmill::T3Pnt min, max;
};

Run Convert(const std::string& in, const std::string& out, meshmill::ConvertOptions options, bool reference) {
    Run r;
    Recorder recorder;
    meshmill::TestKnobs knobs;
    knobs.referencePath = reference;
    try {
        meshmill::Convert(in, out, options, recorder, recorder.state, knobs);
    } catch (const meshmill::Exception& e) {
        r.error = e.Message();
    }
    std::ifstream result(out, std::ios::binary);
    r.output.assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
    r.shown = recorder.shown;
    r.min = recorder.state.MinPnt;
    r.max = recorder.state.MaxPnt;
    return r;
}

bool SameBits(const meshmill::T3Pnt& a, const meshmill::T3Pnt& b) {
    return std::memcmp(&a.X, &b.X, 10) == 0 && std::memcmp(&a.Y, &b.Y, 10) == 0 && std::memcmp(&a.Z, &b.Z, 10) == 0;
}

void CompareConversions(const std::uint8_t* data, std::size_t size, std::uint8_t mode) {
    static const std::string in = "/tmp/meshmill-fast-exact-" + std::to_string(getpid()) + ".slp";
    static const std::string out = in + ".pov";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    meshmill::ConvertOptions options;
    options.output.smooth = mode & 4;
    options.output.rotate = mode & 8;
    if (mode & 16) options.output.manipString = "finish { ambient 1 }";
    Run direct = Convert(in, out, options, false);
    Run reference = Convert(in, out, options, true);
    Require(direct.output == reference.output);
    Require(direct.error == reference.error);
    Require(direct.shown == reference.shown);
    Require(SameBits(direct.min, reference.min) && SameBits(direct.max, reference.max));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    if ((mode & 3) == 2) {
        CompareConversions(data, size, mode);
        return 0;
    }
    meshmill::PointScope scope;

    if ((mode & 1) == 0) {
        std::string_view token(reinterpret_cast<const char*>(data), size);
        if (!token.empty())
            for (const char* slack : {"", "    ", ".5 5"}) CompareTokenReading(token, slack);
        Extended fast = 0, exact = 0;
        std::string fastRefusal = Parse(&meshmill::ParseNumber, token, fast);
        std::string exactRefusal = Parse(&meshmill::ParseNumberReference, token, exact);
        Require(fastRefusal == exactRefusal);
        if (!fastRefusal.empty()) return 0;
        Require(std::memcmp(&fast, &exact, 10) == 0);
        CompareTexts(fast);
        return 0;
    }

    Extended v;
    if (size >= 10 && ValueFrom(data, v)) CompareTexts(v);
    return 0;
}
