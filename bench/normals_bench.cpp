// Smooth vertex normals by shape of mesh, the sink alone with nothing after it: an ordinary
// closed torus as the yardstick, then points where very many facets meet (zero-area facets at
// one point, a flat fan, a cone's tip, normals spread over the sphere at one point). Facets are
// made once per shape and fed from memory; the argument is the number of facets. Every
// allocation of the process is counted: bytes_per_facet is the filter's peak heap over a run,
// per facet.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <vector>

#include "core/filter/vertex_normals.h"
#include "core/testing.h"

// GCC takes the replaced operator delete's free() for a mismatch with the operator new it inlines.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::size_t> current{0}, peak{0};
// The large tables too, which otherwise come from the system.
const bool kLargeFromHeap = (meshmill::TakeLargeBlocksFromHeap(), true);

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    const std::size_t now = current += malloc_usable_size(p);
    std::size_t seen = peak;
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (p != nullptr) current -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace meshmill;

class Null final : public MeshSink {
public:
    void BeginFile(std::string_view) override {}
    void DefineTexture(std::uint16_t, const Material&) override {}
    void BeginSolid(const SolidInfo&) override {}
    void Facet(const TFace& face) override { benchmark::DoNotOptimize(face.Normals[0].X); }
    void EndSolid(const SolidInfo&) override {}
    void EndFile() override {}
};

struct P {
    double x, y, z;
};

TFace Face(P a, P b, P c) {
    TFace face;
    SetPoint(face.Vertices[0], a.x, a.y, a.z);
    SetPoint(face.Vertices[1], b.x, b.y, b.z);
    SetPoint(face.Vertices[2], c.x, c.y, c.z);
    return face;
}

P Around(int i, int n, double r, double z) {
    double u = 2 * std::numbers::pi * (i % n) / n;
    return {r * std::cos(u), r * std::sin(u), z};
}

enum Shape { Torus, NumberedTorus, Degenerate, FlatFan, ConeTip, Spread };

std::vector<TFace> Make(Shape shape, int facets) {
    std::vector<TFace> faces;
    faces.reserve(static_cast<std::size_t>(facets));
    std::mt19937_64 rng(1);
    std::normal_distribution<double> gauss;
    switch (shape) {
    case Torus:  // n x n/2 quads, two facets each, six at every point
    case NumberedTorus: {  // the same with each corner's vertex number, as an indexed reader gives it
        const int n = static_cast<int>(std::sqrt(facets)), m = facets / (2 * n);
        auto at = [&](int i, int j) {
            double u = 2 * std::numbers::pi * (i % n) / n, v = 2 * std::numbers::pi * (j % m) / m;
            return P{(3 + std::cos(v)) * std::cos(u), (3 + std::cos(v)) * std::sin(u), std::sin(v)};
        };
        auto numbered = [&](TFace face, std::array<int, 6> ij) {
            face.HasPoints = shape == NumberedTorus;
            for (int c = 0; c < 3; ++c) face.Points[c] = static_cast<std::uint32_t>(ij[2 * c] % n * m + ij[2 * c + 1] % m);
            return face;
        };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j) {
                faces.push_back(numbered(Face(at(i, j), at(i + 1, j), at(i + 1, j + 1)), {i, j, i + 1, j, i + 1, j + 1}));
                faces.push_back(numbered(Face(at(i, j), at(i + 1, j + 1), at(i, j + 1)), {i, j, i + 1, j + 1, i, j + 1}));
            }
        break;
    }
    case Degenerate:  // every facet a point
        for (int i = 0; i < facets; ++i) faces.push_back(Face({1, 2, 3}, {1, 2, 3}, {1, 2, 3}));
        break;
    case FlatFan:
        for (int i = 0; i < facets; ++i) faces.push_back(Face({0, 0, 0}, Around(i, facets, 1, 0), Around(i + 1, facets, 1, 0)));
        break;
    case ConeTip:  // sides 45 degrees from the axis: a corner at the tip takes a sixth of them
        for (int i = 0; i < facets; ++i) faces.push_back(Face({0, 0, 0}, Around(i, facets, 1, -1), Around(i + 1, facets, 1, -1)));
        break;
    case Spread:  // facets around one point in every direction
        for (int i = 0; i < facets; ++i)
            faces.push_back(Face({0, 0, 0}, {gauss(rng), gauss(rng), gauss(rng)}, {gauss(rng), gauss(rng), gauss(rng)}));
        break;
    }
    return faces;
}

void BM_Normals(benchmark::State& state, Shape shape, bool reference, double crease = 30) {
    static std::map<std::pair<int, int>, std::vector<TFace>> made;
    const int facets = static_cast<int>(state.range(0));
    auto& faces = made[{shape, facets}];
    if (faces.empty()) faces = Make(shape, facets);
    Null null;
    SolidInfo solid;
    const std::size_t before = current;
    peak = before;
    for (auto _ : state) {
        VertexNormals normals(null, crease, reference);
        normals.BeginSolid(solid);
        for (const TFace& face : faces) normals.Facet(face);
        normals.EndSolid(solid);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(faces.size()));
    state.counters["bytes_per_facet"] = static_cast<double>(peak - before) / static_cast<double>(faces.size());
}

BENCHMARK_CAPTURE(BM_Normals, torus, Torus, false)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Normals, torus_numbered, NumberedTorus, false)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Crease 0: every point is summed corner by corner, as at sharp edges.
BENCHMARK_CAPTURE(BM_Normals, torus_sharp, Torus, false, 0.0)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Normals, torus_reference, Torus, true)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Normals, degenerate, Degenerate, false)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Normals, flat_fan, FlatFan, false)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Normals, cone_tip, ConeTip, false)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Normals, spread, Spread, false)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Corner by corner, for the record: the square of the facets at the point.
BENCHMARK_CAPTURE(BM_Normals, degenerate_reference, Degenerate, true)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Normals, cone_tip_reference, ConeTip, true)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
