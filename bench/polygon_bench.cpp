// The polygon cutter by shape: convex polygons, which take the fan, a star and a comb, which are
// ear clipped, and a non-planar ring; the argument is the number of corners. Items are polygons.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/read/polygon.h"

namespace {

using namespace meshmill;

enum Shape { Convex, Star, Comb, Wavy };

std::vector<T3Pnt> Make(Shape shape, int n) {
    std::vector<T3Pnt> corners;
    const long double step = 2 * std::numbers::pi_v<long double> / n;
    for (int i = 0; i < n; ++i) {
        const long double r = shape == Star && i % 2 ? 0.4L : 1.0L;
        const long double z = shape == Wavy ? 0.2L * std::sin(3 * step * i) : 0.0L;
        corners.push_back({r * std::cos(step * i), r * std::sin(step * i), z});
    }
    if (shape == Comb) {
        // Teeth of height 3 along the bottom edge of a bar, n corners in all.
        corners.clear();
        const int teeth = (n - 2) / 4;
        corners.push_back({0, 0, 0});
        corners.push_back({static_cast<long double>(2 * teeth), 0, 0});
        for (int t = teeth - 1; t >= 0; --t) {
            const long double x = 2.0L * t;
            corners.push_back({x + 2, 4, 0});
            corners.push_back({x + 1, 4, 0});
            corners.push_back({x + 1, 1, 0});
            corners.push_back({x, 1, 0});
        }
    }
    return corners;
}

void BM_Cut(benchmark::State& state, Shape shape) {
    const std::vector<T3Pnt> corners = Make(shape, static_cast<int>(state.range(0)));
    std::vector<std::uint32_t> triangles;
    for (auto _ : state) {
        triangles.clear();
        benchmark::DoNotOptimize(CutPolygon(corners, triangles));
        benchmark::DoNotOptimize(triangles.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_Cut, convex, Convex)->Arg(4)->Arg(8)->Arg(64);
BENCHMARK_CAPTURE(BM_Cut, star, Star)->Arg(10)->Arg(64)->Arg(1024)->Arg(1 << 14)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_Cut, comb, Comb)->Arg(18)->Arg(258)->Arg(1026);
BENCHMARK_CAPTURE(BM_Cut, wavy, Wavy)->Arg(8)->Arg(64);

}  // namespace
