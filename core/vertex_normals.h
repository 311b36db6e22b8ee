#pragma once
// Vertex normals for files that carry none (STL holds one normal per facet, or none worth using):
// a sink between a reader and a writer that holds one solid's facets, gives every corner a
// normal, and passes the solid on.

#include <cstdint>
#include <vector>

#include "core/mesh_sink.h"
#include "core/records.h"

namespace meshmill {

// A corner's normal is the sum of the normals of the facets that share the corner's point
// (exactly equal coordinates), each weighted by that facet's angle at the point, over those
// facets whose normal lies within the crease angle of the corner's own facet; then unit length.
// So edges sharper than the crease angle stay sharp. A facet of zero area adds to no corner, and
// its own corners take the sum over every facet at their point (zero when there is none).
//
// Memory: about 240 bytes per facet of the largest solid at the peak (the corners as extended
// values, the facet's normal and angles, which corners share a point, its texture number);
// nothing is kept between solids.
class VertexNormals final : public MeshSink {
public:
    VertexNormals(MeshSink& next, double creaseDegrees);

    void BeginFile(std::string_view source) override { next_.BeginFile(source); }
    void BeginSolid(const TSolid& solid) override;
    void DefineTexture(std::uint16_t id, const ShortLine& color) override { next_.DefineTexture(id, color); }
    void Facet(const TFace& face) override;
    void EndSolid(const TSolid& solid) override;
    void EndFile() override { next_.EndFile(); }

private:
    struct Corners {
        T3Pnt point[3];
    };
    struct Shape {
        double normal[3];  // unit length; zero for a facet without area
        double angle[3];   // radians, at each corner
    };

    void GroupCorners();
    void ComputeAndPass();

    MeshSink& next_;
    double cosCrease_;
    std::vector<Corners> facets_;
    std::vector<std::uint16_t> textures_;  // per facet
    std::vector<Shape> shapes_;
    // Corners are numbered 3 * facet + corner, points in the order in which they first appear.
    std::vector<std::uint32_t> pointOf_;   // per corner: its point
    std::vector<std::uint32_t> start_;     // per point: where its corners begin in byPoint_
    std::vector<std::uint32_t> byPoint_;   // the corners, grouped by point, in file order
};

}  // namespace meshmill
