// Any bytes as an OBJ file, the bytes after the first NUL as the material file it may name
// ("mtllib m.mtl"): flat and smooth, by the direct and by the reference number paths. Each run
// keeps the order of the seam and reports finite values, or raises a fault of the reader with its
// line; the four runs agree on the outcome, and the two paths on every facet.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/lines.h"
#include "core/read/obj_reader.h"
#include "core/run.h"
#include "core/warnings.h"
#include "fuzz/support.h"

using namespace meshmill;

namespace {

class NullStatus final : public StatusSink {
public:
    void ShowStatus() override {}
};

class NullWarnings final : public WarningSink {
public:
    void Warn(std::string_view) override { ++count; }
    int count = 0;
};

bool Finite(Extended v) { return std::isfinite(v); }

// Checks the seam's order and keeps each facet's bytes, computed normals left out (their sums
// may be ordered differently by the reference path).
class Recorder final : public MeshSink {
public:
    void BeginFile(std::string_view source) override {
        Require(state == State::Fresh && source == "OBJ");
        state = State::InFile;
    }
    void BeginSolid(const SolidInfo& solid) override {
        Require(state == State::InFile && solid.Name.Length() > 0);
        state = State::InSolid;
        Put(solid.Name.View());
    }
    void DefineTexture(std::uint16_t id, const Material& material) override {
        Require(state != State::Fresh && state != State::Done && id == textures + 1);
        ++textures;
        Put(material.Color.View());
        Put(material.Image);
        Require(Finite(material.Transmit) && Finite(material.Ambient) && Finite(material.Roughness));
    }
    void Facet(const TFace& face) override {
        Require(state == State::InSolid && face.Texture <= textures);
        ++facets;
        for (const T3Pnt& p : face.Vertices) Values({p.X, p.Y, p.Z});
        if (face.HasNormals)
            for (const T3Pnt& n : face.Normals) Values({n.X, n.Y, n.Z});
        if (face.HasUv)
            for (const T2Pnt& uv : face.Uv) Values({uv.U, uv.V, 0});
        if (face.HasColors)
            for (const TColor& c : face.Colors) Values({c.R, c.G, c.B});
        const char flags[] = {face.HasNormals, face.HasUv, face.HasColors, static_cast<char>(face.Texture)};
        Put(std::string_view(flags, sizeof flags));
    }
    void EndSolid(const SolidInfo&) override {
        Require(state == State::InSolid);
        state = State::InFile;
    }
    void EndFile() override {
        Require(state == State::InFile);
        state = State::Done;
    }

    enum class State { Fresh, InFile, InSolid, Done } state = State::Fresh;
    std::uint32_t textures = 0;
    std::uint64_t facets = 0;
    std::string bytes;

private:
    void Put(std::string_view text) {
        bytes.append(text);
        bytes.push_back('\0');
    }
    void Values(std::initializer_list<Extended> values) {
        for (Extended v : values) {
            Require(Finite(v));
            char raw[10];
            std::memcpy(raw, &v, sizeof raw);
            bytes.append(raw, sizeof raw);
        }
    }
};

struct Outcome {
    bool ok = false;
    std::uint64_t facets = 0;
    std::string bytes;
};

Outcome Run(const std::string& name, bool smooth, bool reference, double crease) {
    NullStatus status;
    ShownState shown;
    RunState state(shown, status, reference);
    NullWarnings warnings;
    ConvertOptions options;
    options.format = ReaderNamed("obj");
    options.output.smooth = smooth;
    options.stl.creaseDegrees = crease;
    options.warnings = &warnings;
    Recorder sink;
    SolidInfo solid;
    LineFile input;
    input.OpenRead(name);
    Outcome outcome;
    try {
        ReadObjRun(ReadRun{input, sink, solid, state, name, options});
        Require(sink.state == Recorder::State::Done);
        outcome.ok = true;
    } catch (const EConvertError& e) {
        // Every fault of the file names its line and has its English form.
        Require(e.Line() > 0 && (e.EnglishFormat() || e.Kind() == Fault::BadNumber));
        Require(sink.state != Recorder::State::Done);
    }
    outcome.facets = sink.facets;
    outcome.bytes = std::move(sink.bytes);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    const std::string model = fuzz::Directory() + "/model.obj";
    fuzz::WriteAll(model, bytes.substr(0, nul));
    fuzz::WriteAll(fuzz::Directory() + "/m.mtl", nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1));
    const double crease = size > 0 ? data[size - 1] % 181 : 30;

    const Outcome flat = Run(model, false, false, crease);
    const Outcome flatReference = Run(model, false, true, crease);
    Require(flat.ok == flatReference.ok && flat.bytes == flatReference.bytes);
    const Outcome smooth = Run(model, true, false, crease);
    const Outcome smoothReference = Run(model, true, true, crease);
    Require(smooth.ok == smoothReference.ok && smooth.bytes == smoothReference.bytes);
    // Smooth output holds facets back until their solid ends, so only a whole run compares.
    Require(smooth.ok == flat.ok);
    if (flat.ok) Require(smooth.facets == flat.facets);
    return 0;
}
