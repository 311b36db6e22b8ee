/*
 * Packs the faces of an indexed mesh into one array of corner numbers and later replays them as
 * triangles into a sink. Faces are added one at a time, each BeginFace followed by its corners and
 * EndFace, and a face is found again only by stepping over those before it. Indices have to be
 * checked with FirstIndexOutOfRange before anything else uses them, since GivesTriangle and Walk
 * look vertices up unchecked. PassObject drives the output: it refuses a mesh without a triangle,
 * opens file and solid in the sink, has Pass send the faces through Walk, and closes both again.
 */
#include "core/read/held_mesh.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/convert.h"
#include "core/filter/vertex_normals.h"
#include "core/read/mesh_faults.h"
#include "core/read/polygon.h"

namespace meshmill {

// Writes the face's head with a corner count of zero; EndFace ors the count in through open_.
// Faces therefore cannot be nested, and before EndFace a walk over faces_ would take the open
// face's corners for heads.
void HeldMesh::BeginFace(std::uint16_t texture, bool ownUv, bool strip) {
    // textures_ stays empty until a face has a texture, then holds one entry per face. If the
    // fifth face is the first with one, faceCount_ is still 4 here, so four zeros go in and the
    // push below makes five.
    if (texture != 0 && textures_.size() < faceCount_) textures_.resize(faceCount_, 0);
    if (!textures_.empty() || texture != 0) textures_.push_back(texture);
    open_ = faces_.size();
    faces_.push_back((ownUv ? kOwnUv : 0) | (strip ? kStrip : 0));
    corners_ = 0;
    ++faceCount_;
}

// Only adds: false leaves the UV flag as BeginFace set it, and texture 0 leaves a stored entry
// alone. faceCount_ already includes the last face here, so the resize makes room for its entry
// too and back() is that face's.
void HeldMesh::SetLast(std::uint16_t texture, bool ownUv) {
    if (ownUv) faces_[open_] |= kOwnUv;
    if (texture == 0) return;
    if (textures_.size() < faceCount_) textures_.resize(faceCount_, 0);
    textures_.back() = texture;
}

std::optional<std::pair<std::uint64_t, std::uint32_t>> HeldMesh::FirstIndexOutOfRange() const {
    const std::uint64_t vertices = Vertices();
    std::uint64_t face = 0;
    for (std::size_t at = 0; at < faces_.size(); ++face) {
        const std::uint32_t head = faces_[at++];
        const bool strip = (head & kStrip) != 0;
        for (std::uint32_t k = 0; k < (head & kCount); ++k, ++at) {
            const std::uint32_t index = faces_[at];
            // Only a strip may hold kRestart; in any other face that number is checked like every
            // index.
            if (index >= vertices && !(strip && index == kRestart)) return std::pair{face, index};
        }
    }
    return std::nullopt;
}

// Has to agree with Walk on what gives a triangle, because PassObject decides by this answer
// before the sink hears anything.
bool HeldMesh::GivesTriangle() const {
    const unsigned stride = layout_.Stride();
    std::vector<T3Pnt> points;
    for (std::size_t at = 0; at < faces_.size();) {
        const std::uint32_t head = faces_[at++];
        const std::uint32_t n = head & kCount;
        const std::uint32_t* corner = faces_.data() + at;
        at += n;
        if (head & kStrip) {
            for (std::uint32_t k = 2; k < n; ++k) {
                const std::uint32_t p = corner[k - 2], q = corner[k - 1], r = corner[k];
                // Walk's own test for a strip: three neighbouring corners, no restart among them,
                // all different. Positions are not compared, so three distinct corners on one line
                // count too.
                if (p != kRestart && q != kRestart && r != kRestart && p != q && q != r && p != r) return true;
            }
        } else if (n == 3) {
            // Walk passes a face of three corners on without a look at them, so even one with a
            // repeated corner counts.
            return true;
        } else {
            points.clear();
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::size_t v = std::size_t{corner[k]} * stride;
                points.push_back({vertices_[v], vertices_[v + 1], vertices_[v + 2]});
            }
            if (GivesTriangles(points)) return true;
        }
    }
    return false;
}

HeldMesh::Passed HeldMesh::Pass(MeshSink& sink, RunState& run, std::uint16_t imageTexture) const {
    return vertices_.Narrow() ? PassWith(vertices_.Doubles(), sink, run, imageTexture)
                              : PassWith(vertices_.Wide(), sink, run, imageTexture);
}

namespace {

// A table value into an extended value: a text file's by its bytes (no load and store of the value
// through the floating-point stack, which costs a tenth of a run), a binary file's converted.
constexpr std::size_t kExtendedBytes = std::numeric_limits<Extended>::digits == 64 ? 10 : sizeof(Extended);
// With 64 significant bits the value fills ten bytes and the rest of the object is padding, which
// is left as it was.
inline void Put(Extended& to, const Extended& from) noexcept { std::memcpy(&to, &from, kExtendedBytes); }
inline void Put(Extended& to, double from) noexcept { to = from; }

}  // namespace

// Every triangle of the faces in file order: a polygon cut by CutPolygon, a strip's every other
// triangle turned, a strip's triangles with a repeated corner left out. triangle gets the face's
// first corner's place in faces_, its head, its three corners' numbers within the face, where the
// face's own UV start and the face's number. Returns the faces of more than three corners, all on a
// line, that gave no triangle.
template <typename Real, typename Triangle>
std::uint64_t HeldMesh::Walk(const LargeVector<Real>& table, Triangle&& triangle) const {
    const unsigned stride = layout_.Stride();
    std::vector<T3Pnt> points;
    std::vector<std::uint32_t> triangles;
    // No UV offset is stored per face, so this adds up over the faces before: after one face of
    // four corners with its own UV, the next such face starts at 8.
    std::size_t uvAtFace = 0;
    std::uint64_t number = 0, flat = 0;
    auto put = [&](std::size_t at, std::uint32_t head, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const std::uint32_t corners[3] = {a, b, c};
        triangle(at, head, corners, uvAtFace, number);
    };
    for (std::size_t at = 0; at < faces_.size(); ++number) {
        const std::uint32_t head = faces_[at++];
        const std::uint32_t n = head & kCount;
        if (head & kStrip) {
            // Triangle k of a strip is corners k, k+1, k+2; every odd one is turned back.
            std::uint32_t run0 = 0;
            for (std::uint32_t k = 0; k < n; ++k) {
                if (faces_[at + k] == kRestart) {
                    // The corners after a restart form a strip of their own: in 5 6 7 R 8 9 10 the
                    // restart at k = 3 sets run0 to 4, and the next triangle comes at k = 6.
                    run0 = k + 1;
                    continue;
                }
                if (k < run0 + 2) continue;
                const std::uint32_t i = k - 2;
                const std::uint32_t p = faces_[at + i], q = faces_[at + i + 1], r = faces_[at + k];
                if (p == q || q == r || p == r) continue;
                // Parity goes by position since the last restart, so a triangle left out above
                // still takes its turn and the later ones keep their winding. In 10 11 12 13, k =
                // 3 gives i = 1 and the triangle 12 11 13.
                if ((i - run0) % 2 == 0) put(at, head, i, i + 1, k);
                else put(at, head, i + 1, i, k);
            }
        } else if (n == 3) {
            put(at, head, 0, 1, 2);
        } else {
            points.clear();
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::size_t v = std::size_t{faces_[at + k]} * stride;
                points.push_back({table[v], table[v + 1], table[v + 2]});
            }
            triangles.clear();
            if (!CutPolygon(points, triangles)) ++flat;
            for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
                put(at, head, triangles[t], triangles[t + 1], triangles[t + 2]);
        }
        // Moves on even when the face gave no triangle, and n includes a strip's restarts, so
        // faceUv_ needs a pair for those as well.
        if (head & kOwnUv) uvAtFace += 2 * std::size_t{n};
        at += n;
    }
    return flat;
}

// The table's values as they are stored, so that each corner costs no choice between the two.
template <typename Real>
HeldMesh::Passed HeldMesh::PassWith(const LargeVector<Real>& table, MeshSink& sink, RunState& run,
                                    std::uint16_t imageTexture) const {
    const unsigned stride = layout_.Stride();
    // Absent values take no room in the table: with normals, UV and colours these are 3, 6 and 8,
    // without normals UV starts at 3 and colours at 5.
    const unsigned normalAt = 3, uvAt = 3 + (layout_.normals ? 3 : 0), colorAt = uvAt + (layout_.uv ? 2 : 0);
    Passed passed;
    // The vertices passed on, for their bounds at the end.
    std::vector<std::uint64_t> used((Vertices() + 63) / 64, 0);
    TFace face;
    face.HasNormals = layout_.normals;
    face.HasColors = layout_.colors;
    face.HasPoints = true;
    passed.flat = Walk(table, [&](std::size_t corners, std::uint32_t head, const std::uint32_t (&at)[3], std::size_t uvAtFace,
                    std::uint64_t number) {
        const bool ownUv = (head & kOwnUv) != 0;
        // Set anew for each triangle, as face is reused and only some faces may have their own UV,
        // which goes before the vertex's.
        face.HasUv = ownUv || layout_.uv;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t index = faces_[corners + at[k]];
            face.Points[k] = index;
            // 64 vertices to a word: vertex 70 sets bit 6 of word 1. Vertices no triangle uses
            // stay unset and do not widen the bounds.
            used[index >> 6] |= std::uint64_t{1} << (index & 63);
            const std::size_t v = std::size_t{index} * stride;
            Put(face.Vertices[k].X, table[v]);
            Put(face.Vertices[k].Y, table[v + 1]);
            Put(face.Vertices[k].Z, table[v + 2]);
            if (layout_.normals) {
                Put(face.Normals[k].X, table[v + normalAt]);
                Put(face.Normals[k].Y, table[v + normalAt + 1]);
                Put(face.Normals[k].Z, table[v + normalAt + 2]);
            }
            if (ownUv) face.Uv[k] = {faceUv_[uvAtFace + 2 * at[k]], faceUv_[uvAtFace + 2 * at[k] + 1]};
            else if (layout_.uv) face.Uv[k] = {table[v + uvAt], table[v + uvAt + 1]};
            if (layout_.colors)
                face.Colors[k] = {table[v + colorAt] / layout_.colorScale[0],
                                  table[v + colorAt + 1] / layout_.colorScale[1],
                                  table[v + colorAt + 2] / layout_.colorScale[2]};
        }
        // Without UV a face keeps its own texture even when imageTexture is given. textures_ may
        // be empty, hence the test of number.
        face.Texture = imageTexture != 0 && face.HasUv ? imageTexture
                       : number < textures_.size()      ? textures_[number]
                                                        : std::uint16_t{0};
        sink.Facet(face);
        ++passed.triangles;
    });
    // Going on would widen the run's bounds by the zeros that low and high start with.
    if (passed.triangles == 0) return passed;
    // The bounds of the corners passed on: the same box, compared in the table's own type, from each
    // vertex once. In corner order a bound is the first corner at its value, so only where a bound
    // is zero and both zeros are there does the order decide the sign: then the corners are walked.
    Real low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    bool first = true, zeros[3][2] = {};
    for (std::size_t word = 0; word < used.size(); ++word)
        for (std::uint64_t bits = used[word]; bits; bits &= bits - 1) {
            const std::size_t v = (word * 64 + static_cast<std::size_t>(std::countr_zero(bits))) * stride;
            for (int axis = 0; axis < 3; ++axis) {
                const Real value = table[v + axis];
                if (first) low[axis] = high[axis] = value;
                if (value < low[axis]) low[axis] = value;
                if (value > high[axis]) high[axis] = value;
                // Entry 0 notes a positive zero, entry 1 a negative one; the two compare equal, so
                // low and high keep whichever came first.
                if (value == 0) zeros[axis][std::signbit(value)] = true;
            }
            first = false;
        }
    bool mixed = false;
    for (int axis = 0; axis < 3; ++axis)
        mixed = mixed || ((low[axis] == 0 || high[axis] == 0) && zeros[axis][0] && zeros[axis][1]);
    // For x values 0, -0 and 5 the low bound's sign depends on the order, so the corners are
    // walked again; for -1, 0, -0 and 1 no bound is zero and the result stands.
    if (mixed) {
        first = true;
        Walk(table, [&](std::size_t corners, std::uint32_t, const std::uint32_t (&at)[3], std::size_t, std::uint64_t) {
            for (int k = 0; k < 3; ++k) {
                const std::size_t v = std::size_t{faces_[corners + at[k]]} * stride;
                for (int axis = 0; axis < 3; ++axis) {
                    const Real value = table[v + axis];
                    if (first) low[axis] = high[axis] = value;
                    if (value < low[axis]) low[axis] = value;
                    if (value > high[axis]) high[axis] = value;
                }
                first = false;
            }
        });
    }
    run.Widen(low[0], low[1], low[2]);
    run.Widen(high[0], high[1], high[2]);
    return passed;
}

void PassObject(const ReadRun& run, const HeldMesh& mesh, const std::vector<Material>& materials,
                std::uint16_t imageTexture, std::string_view source) {
    auto noFace = [] {
        // The literal is split because a hex escape takes in every hex digit after it, and the c
        // of "che" is one.
        return FileFault("Die Datei enth\xE4lt keine Fl\xE4" "che", N_("the file holds no face"), {});
    };
    if (!mesh.GivesTriangle()) throw noFace();
    const ConvertOptions& options = run.options;
    SolidInfo& solid = run.solid;
    solid.Name = ShortLine(BaseNameOf(run.inputName));
    solid.Color = options.stl.color;
    // The computed normals sit between the mesh and run.sink, so everything from BeginFile to
    // EndFile below has to go through sink, not run.sink.
    std::optional<VertexNormals> normals;
    if (options.output.smooth && !mesh.Layout().normals)
        normals.emplace(run.sink, options.stl.creaseDegrees, run.state.Reference());
    MeshSink& sink = normals ? static_cast<MeshSink&>(*normals) : run.sink;
    sink.BeginFile(source);
    // Texture 0 means none, so a face with texture t uses materials[t - 1]. The definitions go out
    // before any face that names them.
    for (std::size_t i = 0; i < materials.size(); ++i) sink.DefineTexture(static_cast<std::uint16_t>(i + 1), materials[i]);
    run.state.BeginSolid(solid.Name);
    sink.BeginSolid(solid);
    const HeldMesh::Passed passed = mesh.Pass(sink, run.state, imageTexture);
    sink.EndSolid(solid);
    run.state.EndSolid();
    sink.EndFile();
    // The count is known only after the pass; with no warnings object the faces are left out
    // silently.
    if (passed.flat > 0 && options.warnings)
        options.warnings->Tell(Decimal(passed.flat) + (passed.flat == 1 ? " Fl\xE4" "che" : " Fl\xE4" "chen") +
                                   " mit allen Ecken auf einer Geraden ausgelassen",
                               passed.flat == 1 ? N_("%s face with every corner on one line left out")
                                                : N_("%s faces with every corner on one line left out"),
                               {Decimal(passed.flat)});
}

}  // namespace meshmill
