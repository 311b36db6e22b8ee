#pragma once
// The box around every corner a writer receives. Unlike the run's bounds it leaves the normals
// out and starts empty, so it tells where the model really is: what a scene's camera frames and
// what the batch tool reports. The same pass counts what is written.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/mesh_sink.h"
#include "core/records.h"

namespace meshmill {

struct Extent {
    T3Pnt Min, Max;
    bool Empty = true;  // no corner yet; Min and Max then mean nothing

    void Add(const T3Pnt& p) noexcept;
};

// What passed on to the writer: solids, facets, and facets whose corners span no area (their
// edges' cross product is exactly zero).
struct MeshCounts {
    std::uint64_t solids = 0;
    std::uint64_t triangles = 0;
    std::uint64_t zeroArea = 0;
};

// Whether the triangle's edges from its first corner are parallel or one of them is empty.
bool ZeroArea(const TFace& face) noexcept;

// The extent of the model as "rotate <-90, 0, 0>" turns it: (x, y, z) becomes (x, z, -y).
Extent RotatedAboutX(const Extent& e) noexcept;

// Passes everything on to next and takes every corner into its extent. A declared mesh is no
// object and draws nothing: its distinct points are kept (about 48 bytes each, twice that at
// most while it is read), and each placement adds them under its matrix and counts the mesh's
// triangles, so the extent and the counts are those of the model as drawn.
class ExtentSink final : public MeshSink {
public:
    explicit ExtentSink(MeshSink& next) : next_(next) {}

    void BeginFile(std::string_view source) override { next_.BeginFile(source); }
    void BeginSolid(const SolidInfo& solid) override;
    void DefineTexture(std::uint16_t id, const Material& material) override { next_.DefineTexture(id, material); }
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override;
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) override;
    void EndFile() override { next_.EndFile(); }

    const Extent& Box() const noexcept { return extent_; }
    const MeshCounts& Counts() const noexcept { return counts_; }

private:
    struct Mesh {
        std::vector<T3Pnt> points;  // sorted and without repeats up to compacted
        std::size_t compacted = 0;
        std::uint64_t triangles = 0, zeroArea = 0;
        void Compact();
    };

    MeshSink& next_;
    Extent extent_;
    MeshCounts counts_;
    std::unordered_map<std::uint32_t, Mesh> meshes_;
    Mesh* declaring_ = nullptr;  // the declared mesh being read
};

}  // namespace meshmill
