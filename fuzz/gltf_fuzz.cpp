// Any bytes as a glTF file: JSON (or binary, when they start with "glTF") in a folder of its own
// beside a buffer file "b.bin", read with smooth output when the input's size is odd and every
// scene when its last byte is even. The reader either keeps the seam's order, defines each
// texture before its use, reports only finite corners, normals, UV and colours and places only
// meshes it declared (with facets), under finite matrices, or raises one of its own errors with
// nothing begun after it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/convert.h"
#include "core/lines.h"
#include "core/read/gltf_reader.h"
#include "core/run.h"
#include "fuzz/support.h"

using namespace meshmill;

namespace {

// Declared counts may make many zero triangles of a few bytes; that many say enough.
constexpr std::uint64_t kEnough = 100000;
struct Enough {};

class CheckingSink final : public MeshSink {
public:
    void BeginFile(std::string_view source) override {
        Require(state_ == State::Fresh && source == "glTF");
        state_ = State::InFile;
    }
    void BeginSolid(const SolidInfo& solid) override {
        Require(state_ == State::InFile);
        state_ = State::InSolid;
        // Declared meshes are numbered 1, 2, ... in order, and have facets.
        if (solid.Mesh != 0) Require(solid.Mesh == ++meshes_);
        declaring_ = solid.Mesh != 0;
        meshFacets_ = 0;
    }
    void DefineTexture(std::uint16_t id, const Material& material) override {
        Require(state_ != State::Fresh && state_ != State::Done && id == textures + 1);
        Require(std::isfinite(material.Transmit) && std::isfinite(material.Roughness) && std::isfinite(material.Emission));
        ++textures;
    }
    void Facet(const TFace& face) override {
        Require(state_ == State::InSolid && face.Texture <= textures);
        for (const T3Pnt* points : {face.Vertices, face.Normals})
            for (int i = 0; i < 3; ++i)
                Require(std::isfinite(points[i].X) && std::isfinite(points[i].Y) && std::isfinite(points[i].Z));
        for (int i = 0; i < 3; ++i) {
            Require(std::isfinite(face.Uv[i].U) && std::isfinite(face.Uv[i].V));
            Require(std::isfinite(face.Colors[i].R) && std::isfinite(face.Colors[i].G) && std::isfinite(face.Colors[i].B));
        }
        ++meshFacets_;
        if (++facets == kEnough) throw Enough{};
    }
    void EndSolid(const SolidInfo&) override {
        Require(state_ == State::InSolid && (!declaring_ || meshFacets_ > 0));
        state_ = State::InFile;
    }
    // Of a mesh declared before, under finite numbers.
    void Place(const SolidInfo&, std::uint32_t mesh, const Matrix34& matrix) override {
        Require(state_ == State::InFile && mesh >= 1 && mesh <= meshes_);
        for (Extended value : matrix.m) Require(std::isfinite(value));
    }
    void EndFile() override {
        Require(state_ == State::InFile);
        state_ = State::Done;
    }
    bool Done() const { return state_ == State::Done; }

    std::uint64_t facets = 0;
    std::uint32_t textures = 0;

private:
    enum class State { Fresh, InFile, InSolid, Done } state_ = State::Fresh;
    std::uint32_t meshes_ = 0;
    bool declaring_ = false;
    std::uint64_t meshFacets_ = 0;
};

class NullStatus final : public StatusSink {
public:
    void ShowStatus() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz::Directory;
    static const bool buffer = [] {
        // 96 bytes: small floats and indices 0 to 2 both, so that views into it often make sense.
        std::string bytes;
        for (int i = 0; i < 24; ++i) {
            const float f = static_cast<float>(i % 3);
            bytes.append(reinterpret_cast<const char*>(&f), 4);
        }
        fuzz::WriteAll(Directory() + "/b.bin", bytes);
        return true;
    }();
    (void)buffer;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = Directory() + (bytes.starts_with("glTF") ? "/in.glb" : "/in.gltf");
    fuzz::WriteAll(name, bytes);

    ConvertOptions options;
    options.output.smooth = size % 2 == 1;
    if (size > 0 && data[size - 1] % 2 == 0) options.gltf.scene = GltfOptions::kAllScenes;
    NullStatus status;
    ShownState shown;
    RunState state(shown, status);
    CheckingSink sink;
    SolidInfo solid;
    LineFile input;
    input.OpenRead(name);
    try {
        ReadGltfRun(ReadRun{input, sink, solid, state, name, options});
        Require(sink.Done());
    } catch (const Exception&) {
        Require(!sink.Done());
    } catch (const Enough&) {
    }
    return 0;
}
