#pragma once
// What an indexed format (PLY, OFF) holds while it reads one object: the vertex table and the
// faces as corner numbers, so that nothing of the object is passed on before the file is known
// to be whole; then every face goes out as triangles.
//
// Memory: per vertex its values (position, and the normal, UV and colour only when the file has
// them) at 8 bytes each where the file's values fit a double exactly (binary files), else 16 (the
// exact extended values of text); per face 4 bytes a corner and 4 more, 2 for its texture when
// any face has one, and its own UV at 16 or 32 bytes a corner when it has them; while the faces
// pass, a bit a vertex for the bounds. The tables grow by doubling, in huge pages once large.

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/io/large_blocks.h"
#include "core/mesh_sink.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/read/registry.h"
#include "core/run.h"

namespace meshmill {

// A table of values, as doubles (narrow) or extended values.
class HeldValues {
public:
    explicit HeldValues(bool narrow) : narrow_(narrow) {}
    void Add(Extended v) {
        if (narrow_) doubles_.push_back(static_cast<double>(v));
        else wide_.push_back(v);
    }
    // The same, copied as bytes: a value just stored in parts is not loaded back whole, which
    // would wait for those stores.
    void AddCopy(const Extended& v) {
        if (narrow_) {
            Add(v);
            return;
        }
        wide_.resize(wide_.size() + 1);
        std::memcpy(&wide_.back(), &v, sizeof(Extended));
    }
    Extended operator[](std::size_t i) const { return narrow_ ? Extended(doubles_[i]) : wide_[i]; }
    std::size_t Size() const noexcept { return narrow_ ? doubles_.size() : wide_.size(); }
    bool Narrow() const noexcept { return narrow_; }
    const LargeVector<double>& Doubles() const noexcept { return doubles_; }
    const LargeVector<Extended>& Wide() const noexcept { return wide_; }

private:
    bool narrow_;
    LargeVector<double> doubles_;
    LargeVector<Extended> wide_;
};

// Which values a vertex has, in the table's order: x y z, then nx ny nz, then u v, then r g b
// (each divided by its colorScale: 255 for bytes, 1 for fractions).
struct VertexLayout {
    bool normals = false;
    bool uv = false;
    bool colors = false;
    Extended colorScale[3] = {1, 1, 1};
    unsigned Stride() const noexcept { return 3 + (normals ? 3 : 0) + (uv ? 2 : 0) + (colors ? 3 : 0); }
};

class HeldMesh {
public:
    // Index of a triangle strip's restart.
    static constexpr std::uint32_t kRestart = 0xFFFFFFFFu;
    // Corners a face may have; the file's count is checked against it before its corners are read.
    static constexpr std::uint64_t kMaxCorners = (1u << 30) - 1;

    HeldMesh(bool narrow, const VertexLayout& layout) : layout_(layout), vertices_(narrow), faceUv_(narrow) {}

    const VertexLayout& Layout() const noexcept { return layout_; }
    // One vertex's values, Stride() of them, in the layout's order.
    void AddVertexValue(Extended v) { vertices_.Add(v); }
    void AddVertexCopy(const Extended& v) { vertices_.AddCopy(v); }
    std::uint64_t Vertices() const noexcept { return vertices_.Size() / layout_.Stride(); }

    // A face (or, with strip, a triangle strip whose corners may be kRestart) with its texture
    // (0: none) and, with ownUv, a U and V for every corner.
    void BeginFace(std::uint16_t texture, bool ownUv, bool strip);
    void AddCorner(std::uint32_t index) {
        faces_.push_back(index);
        ++corners_;
    }
    void AddFaceUv(Extended u, Extended v) {
        faceUv_.Add(u);
        faceUv_.Add(v);
    }
    void EndFace() { faces_[open_] |= corners_; }
    std::uint32_t LastCorners() const noexcept { return corners_; }
    // The last face's texture and whether it has UV of its own, once known after its corners.
    void SetLast(std::uint16_t texture, bool ownUv);
    std::uint64_t Faces() const noexcept { return faceCount_; }

    // The first face (counted from 0, in the order added) with a corner beyond the vertex table,
    // and that corner's index.
    std::optional<std::pair<std::uint64_t, std::uint32_t>> FirstIndexOutOfRange() const;

    // Whether any face gives a triangle, as Pass would cut it: looked for from the first face,
    // so that a mesh is refused before anything of it is passed on.
    bool GivesTriangle() const;

    struct Passed {
        std::uint64_t triangles = 0;
        std::uint64_t flat = 0;  // faces of more than three corners, all on a line: no triangle
    };
    // Every face as triangles into sink, in file order (a polygon cut by CutPolygon, a strip's
    // every other triangle turned so that all keep the strip's winding, a strip's triangles with
    // a repeated corner left out); the corners widen run's bounds. imageTexture (0: none) is the
    // texture of every face with UV, instead of its own.
    Passed Pass(MeshSink& sink, RunState& run, std::uint16_t imageTexture) const;

private:
    template <typename Real>
    Passed PassWith(const LargeVector<Real>& vertices, MeshSink& sink, RunState& run, std::uint16_t imageTexture) const;
    template <typename Real, typename Triangle>
    std::uint64_t Walk(const LargeVector<Real>& vertices, Triangle&& triangle) const;

    static constexpr std::uint32_t kOwnUv = 1u << 31, kStrip = 1u << 30, kCount = kStrip - 1;

    VertexLayout layout_;
    HeldValues vertices_;
    HeldValues faceUv_;
    // Per face a head (its corner count and flags), then its corners.
    LargeVector<std::uint32_t> faces_;
    LargeVector<std::uint16_t> textures_;  // per face, once any face has a texture
    std::uint64_t faceCount_ = 0;
    std::size_t open_ = 0;
    std::uint32_t corners_ = 0;
};

// The run's one object, named after the input and in the run's colour, with mesh's faces: the
// materials defined first (ids from 1), normals computed for smooth output when mesh has none,
// a warning for the faces that gave no triangle. A mesh that gives no triangle is refused.
void PassObject(const ReadRun& run, const HeldMesh& mesh, const std::vector<Material>& materials,
                std::uint16_t imageTexture, std::string_view source);

}  // namespace meshmill
