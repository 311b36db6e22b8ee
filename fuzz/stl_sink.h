#pragma once
// A sink for the readers' fuzz targets that aborts when a reader breaks the order of the seam or
// reports a corner, normal or placement's matrix that is not finite.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "core/mesh_sink.h"
#include "core/status.h"

namespace meshmill::fuzz {

inline void Require(bool condition) {
    if (!condition) std::abort();
}

class CheckingSink final : public MeshSink {
public:
    // source: how the reader's header must start.
    explicit CheckingSink(std::string_view source = "STL") : source_(source) {}
    void BeginFile(std::string_view source) override {
        Require(state_ == State::Fresh && source.substr(0, source_.size()) == source_);
        state_ = State::InFile;
    }
    void BeginSolid(const SolidInfo& solid) override {
        Require(state_ == State::InFile);
        state_ = State::InSolid;
        // Declared meshes are numbered 1, 2, ... in order.
        if (solid.Mesh != 0) Require(solid.Mesh == ++meshes_);
        declaring_ = solid.Mesh != 0;
        meshFacets_ = 0;
    }
    void DefineTexture(std::uint16_t id, const Material&) override {
        Require(state_ != State::Fresh && state_ != State::Done && id == textures + 1);
        ++textures;
    }
    void Facet(const TFace& face) override {
        Require(state_ == State::InSolid && face.Texture <= textures);
        for (const T3Pnt* points : {face.Vertices, face.Normals})
            for (int i = 0; i < 3; ++i)
                Require(std::isfinite(points[i].X) && std::isfinite(points[i].Y) && std::isfinite(points[i].Z));
        for (int i = 0; i < 3; ++i) {
            Require(!face.HasUv || (std::isfinite(face.Uv[i].U) && std::isfinite(face.Uv[i].V)));
            Require(!face.HasColors || (std::isfinite(face.Colors[i].R) && std::isfinite(face.Colors[i].G) &&
                                        std::isfinite(face.Colors[i].B)));
        }
        ++facets;
        ++meshFacets_;
    }
    void EndSolid(const SolidInfo&) override {
        Require(state_ == State::InSolid && (!declaring_ || meshFacets_ > 0));
        state_ = State::InFile;
    }
    // Of a mesh declared before, with facets, under finite numbers.
    void Place(const SolidInfo&, std::uint32_t mesh, const Matrix34& matrix) override {
        Require(state_ == State::InFile && mesh >= 1 && mesh <= meshes_);
        for (Extended value : matrix.m) Require(std::isfinite(value));
    }
    void EndFile() override {
        Require(state_ == State::InFile);
        state_ = State::Done;
    }
    bool Done() const { return state_ == State::Done; }
    bool Fresh() const { return state_ == State::Fresh; }
    bool Begun() const { return state_ != State::Fresh; }

    std::uint64_t facets = 0;
    std::uint32_t textures = 0;

private:
    std::string_view source_;
    enum class State { Fresh, InFile, InSolid, Done } state_ = State::Fresh;
    std::uint32_t meshes_ = 0;
    bool declaring_ = false;
    std::uint64_t meshFacets_ = 0;
};

class NullStatus final : public StatusSink {
public:
    void ShowStatus() override {}
};

// The bytes as a file the reader can open.
inline std::string StoredInput(const std::uint8_t* data, std::size_t size) {
    static const std::string name = "/tmp/meshmill-fuzz-" + std::to_string(getpid()) + "-in.stl";
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return name;
}

}  // namespace meshmill::fuzz
