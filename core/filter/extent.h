#pragma once
// The box around every corner a writer receives. Unlike the run's bounds it leaves the normals
// out and starts empty, so it tells where the model really is: what a scene's camera frames and
// what the batch tool reports. The same pass counts what is written.

#include <cstdint>
#include <string_view>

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

// Passes everything on to next and takes every corner into its extent.
class ExtentSink final : public MeshSink {
public:
    explicit ExtentSink(MeshSink& next) : next_(next) {}

    void BeginFile(std::string_view source) override { next_.BeginFile(source); }
    void BeginSolid(const SolidInfo& solid) override {
        ++counts_.solids;
        next_.BeginSolid(solid);
    }
    void DefineTexture(std::uint16_t id, const Material& material) override { next_.DefineTexture(id, material); }
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override { next_.EndSolid(solid); }
    void EndFile() override { next_.EndFile(); }

    const Extent& Box() const noexcept { return extent_; }
    const MeshCounts& Counts() const noexcept { return counts_; }

private:
    MeshSink& next_;
    Extent extent_;
    MeshCounts counts_;
};

}  // namespace meshmill
