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
// A point of at most kCrowded corners sums in file order, corner by corner. At a crowded point
// that would cost the square of its corners, so there: the facets of zero area are set aside and
// their corners' sum (in file order, the same bits) is made once; facets with bit-equal normals
// are one group whose angles add up; each group asks a k-d tree over the groups' normals for
// the groups within the crease, taking whole subtrees that lie inside it by a margin and testing
// each normal near the edge as a single corner would. So the same facets count, only the order
// of the sum changes: a few units in the last place of a double, seen in the written 4 decimals
// only where a value lies that close to a rounding edge. The tree makes a flat fan one group,
// and normals along a curve (a cone's tip, a sphere's pole) cost a logarithm each; normals
// spread over the sphere at one point cost about the root of their number each.
// Made with reference, it sums every point corner by corner, for checking.
//
// Memory: about 240 bytes per facet of the largest solid at the peak (the corners as extended
// values, the facet's normal and angles, which corners share a point, its texture number); a
// crowded point adds about 100 bytes per distinct normal while it is summed and keeps 32 of them
// to the end of the solid; nothing is kept between solids.
class VertexNormals final : public MeshSink {
public:
    static constexpr std::uint32_t kCrowded = 32;  // corners at a point summed corner by corner

    VertexNormals(MeshSink& next, double creaseDegrees, bool reference = false);

    void BeginFile(std::string_view source) override { next_.BeginFile(source); }
    void BeginSolid(const SolidInfo& solid) override;
    void DefineTexture(std::uint16_t id, const Material& material) override { next_.DefineTexture(id, material); }
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override;
    void EndFile() override { next_.EndFile(); }

private:
    struct Corners {
        T3Pnt point[3];
    };
    struct Shape {
        double normal[3];  // unit length; zero for a facet without area
        double angle[3];   // radians, at each corner
    };

    struct Sum {
        double v[3];
        bool addOwn;  // the group's own normal fails its crease test: each corner adds its own facet
    };
    struct Scratch;  // what one crowded point needs while it is summed

    void GroupCorners();
    void SumCrowded(std::uint32_t point, Scratch& scratch);
    void ComputeAndPass();

    MeshSink& next_;
    double cosCrease_;
    bool reference_;
    std::vector<Corners> facets_;
    std::vector<std::uint16_t> textures_;  // per facet
    std::vector<Shape> shapes_;
    // Corners are numbered 3 * facet + corner, points in the order in which they first appear.
    std::vector<std::uint32_t> pointOf_;   // per corner: its point
    std::vector<std::uint32_t> start_;     // per point: where its corners begin in byPoint_
    std::vector<std::uint32_t> byPoint_;   // the corners, grouped by point, in file order
    // A corner at a crowded point has kSummed | its entry here in pointOf_.
    std::vector<Sum> sums_;
};

}  // namespace meshmill
