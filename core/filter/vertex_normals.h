#pragma once
// Vertex normals for files that carry none (STL holds one normal per facet, or none worth using):
// a sink between a reader and a writer that holds one solid's facets, gives every corner a
// normal, and passes the solid on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "core/chunks.h"
#include "core/io/large_blocks.h"
#include "core/mesh_sink.h"
#include "core/records.h"

namespace meshmill {

// A corner's normal is the sum of the normals of the facets that share the corner's point
// (exactly equal coordinates), each weighted by that facet's angle at the point, over those
// facets whose normal lies within the crease angle of the corner's own facet; then unit length.
// So edges sharper than the crease angle stay sharp. A facet of zero area adds to no corner, and
// its own corners take the sum over every facet at their point (zero when there is none).
//
// A mixed point (below) of at most kCrowded corners sums in file order, corner by corner. At a
// crowded one that would cost the square of its corners, so there: the facets of zero area are
// set aside and their corners' sum (in file order, the same bits) is made once; facets with
// bit-equal normals are one group whose angles add up; each group asks a k-d tree over the
// groups' normals for the groups within the crease, taking whole subtrees that lie inside it by
// a margin and testing each normal near the edge as a single corner would. So the same facets
// count, only the order of the sum changes: a few units in the last place of a double, seen in
// the written 4 decimals only where a value lies that close to a rounding edge. The tree makes
// normals along a curve (a cone's tip, a sphere's pole) cost a logarithm each; normals spread
// over the sphere at one point cost about the root of their number each.
// Made with reference, it sums every point corner by corner, for checking.
//
// Each point is held once, with the facets that share it: its value, the three numbers of its
// corners, and per point the sum and the box of its facets' normals. Where that box shows every
// pair of normals at the point within the crease (by a margin far beyond rounding), every corner
// there takes the one sum, which is the sum corner by corner would give, bit for bit; only the
// other points ("mixed": at an edge sharper than the crease, or with crease 0) are summed corner
// by corner, each corner's own sum kept to the end of the solid.
//
// Where a facet gives its corners' vertex numbers (HasPoints), each number's point is found by its
// value once and then kept by the number, so a corner costs no search by value: points equal by
// value meet as before, under any number. A number whose value differs from its point only in the
// sign of a zero is looked up by value at each corner, which keeps the corner's own sign. The
// numbers are kept in a window over those seen, of 4 bytes a number and no wider than the solid's
// corners so far plus 4096; a number beyond it is looked up by value. The facets passed on carry
// no numbers: theirs were of the reader's table, what comes out are the points by value.
//
// Memory: about 70 bytes per facet of a closed mesh's largest solid at the peak (24 for its
// points, 12 for its corners, 2 for its texture, 26 for its points' sums, boxes and cursors),
// plus 28 per corner at a mixed point, plus 4 per vertex number in the window (about 2 a facet
// for a closed mesh's numbers, at most 12); a crowded point adds about 100 bytes per distinct
// normal while it is summed. What else a face carries (its own normals, UV, colours, smoothing
// group) is held only for the facets that have it, and passed on unchanged. A large table's
// last huge page may lie partly unused: up to 2 MiB a table, whatever the mesh's size. Nothing
// is kept between solids.
class VertexNormals final : public MeshSink {
public:
    static constexpr std::uint32_t kCrowded = 32;  // corners at a point summed corner by corner

    VertexNormals(MeshSink& next, double creaseDegrees, bool reference = false);

    void BeginFile(std::string_view source) override { next_.BeginFile(source); }
    void BeginSolid(const SolidInfo& solid) override;
    void DefineTexture(std::uint16_t id, const Material& material) override { next_.DefineTexture(id, material); }
    void Facet(const TFace& face) override;
    void EndSolid(const SolidInfo& solid) override;
    // A declared mesh's normals were made in its own coordinates; the matrix turns them.
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) override {
        next_.Place(placed, mesh, matrix);
    }
    void EndFile() override { next_.EndFile(); }

private:
    // Something a few facets carry, with the facet's number; in file order.
    template <typename T>
    struct Tagged {
        std::uint32_t facet;
        T value;
    };
    template <typename T>
    using Rare = Chunks<Tagged<T>>;

    struct Sum {
        double v[3];
    };
    // Per point: while its solid is summed, the sum and the box of its facets' unit normals (the
    // box rounded outwards); then, where every corner there takes the one sum, the normal as it is
    // passed on, made once for all the point's corners in the same place.
    union PointSum {
        struct Summing {
            double v[3];
            float lo[3], hi[3];
        } summing;
        T3Pnt normal;
        PointSum() noexcept : summing{} {}
    };

    std::uint32_t PointOf(const T3Pnt& point, std::uint64_t hash, bool& ownSign);
    std::uint32_t* NumberSlot(std::uint32_t number);
    void Grow();
    void TakePending();
    const T3Pnt& CornerPoint(std::uint32_t corner) const;
    void SumPoints();
    void SumMixed();
    void Pass();

    MeshSink& next_;
    double cosCrease_;
    bool reference_;
    std::uint32_t facets_ = 0;
    Chunks<T3Pnt> points_;               // distinct by value, in the order they first appear
    LargeVector<std::uint64_t> slots_;   // open addressing over points_, while the solid is read
    // Corners not yet looked up, with their hashes: their slots are fetched from memory together,
    // not one after the other.
    static constexpr std::size_t kPending = 96;
    // A corner whose point its vertex number gave is known already; one with a number not yet
    // seen is looked up by its value and keeps its point under the number.
    static constexpr std::uint32_t kUnknown = UINT32_MAX;
    struct Pending {
        T3Pnt point;
        std::uint64_t hash;
        std::uint32_t known;   // its point, or kUnknown
        std::uint32_t number;  // its vertex number, when numbered
        bool numbered;
    };
    std::unique_ptr<Pending[]> pending_ = std::make_unique<Pending[]>(kPending);
    std::size_t pendingCount_ = 0;
    // Per vertex number from numberBase_: its point plus one, 0 while not known.
    LargeVector<std::uint32_t> numbered_;
    std::uint32_t numberBase_ = 0;
    Chunks<std::uint32_t> corners_;      // per corner (3 * facet + corner): its point
    Chunks<std::uint16_t> textures_;     // per facet
    // A corner equal to its point but for the sign of a zero, which it keeps.
    Rare<T3Pnt> ownPoints_;              // tagged with the corner's number, not the facet's
    Rare<std::array<T3Pnt, 3>> ownNormals_;  // the file's own normals (HasNormals)
    Rare<std::array<T2Pnt, 3>> uv_;
    Rare<std::array<TColor, 3>> colors_;
    Rare<std::uint32_t> groups_;         // smoothing groups other than kCreaseDecides
    LargeVector<PointSum> sums_;         // per point
    static constexpr std::uint32_t kShared = UINT32_MAX;
    LargeVector<std::uint32_t> cursor_;   // per point: kShared, or its next corner's entry in mixed_
    std::size_t mixedPoints_ = 0;
    LargeVector<Sum> mixed_;             // per corner at a mixed point, in the order of the points
};

}  // namespace meshmill
