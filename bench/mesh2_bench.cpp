// The mesh2 writer's memory: it holds one solid at a time, so the peak heap follows the largest
// solid, not the file. Every allocation of the process is counted; the counters report the peak
// over a run and that peak per distinct vertex of the largest solid. Then its time against the
// union form of the same input, for each reader, flat and smooth.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/testing.h"

// GCC takes the replaced operator delete's free() for a mismatch with the operator new it inlines.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::size_t> current{0}, peak{0};
// The large tables too, which otherwise come from the system.
const bool kLargeFromHeap = (meshmill::TakeLargeBlocksFromHeap(), true);

void Count(void* p) {
    if (p == nullptr) return;
    std::size_t now = current += malloc_usable_size(p);
    std::size_t seen = peak;
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    Count(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (p != nullptr) current -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace meshmill;

class NullSink final : public StatusSink {
public:
    void ShowStatus() override {}
};

std::string TempName(const std::string& leaf) {
    return (std::filesystem::temp_directory_path() / ("meshmill-bench-" + leaf)).string();
}

// A torus of n x n/2 quads: n * n/2 distinct corners, each shared by six triangles.
void WriteTorus(std::ofstream& out, const std::string& name, int n) {
    const int m = n / 2;
    auto corner = [&](int i, int j, char* buf, const char* word) {
        double u = 2 * std::numbers::pi * (i % n) / n, v = 2 * std::numbers::pi * (j % m) / m;
        double x = (3 + std::cos(v)) * std::cos(u), y = (3 + std::cos(v)) * std::sin(u), z = std::sin(v);
        return std::snprintf(buf, 96, "      %s %.6f %.6f %.6f\r\n", word, x, y, z);
    };
    char buf[96];
    out << "solid " << name << "\r\n  color 0.8 0.8 0.8\r\n";
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            const int tri[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}}, {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto& t : tri) {
                out << "  facet\r\n";
                for (const auto& c : t) out.write(buf, corner(c[0], c[1], buf, "normal"));
                out << "    outer loop\r\n";
                for (const auto& c : t) out.write(buf, corner(c[0], c[1], buf, "vertex"));
                out << "    endloop\r\n  endfacet\r\n";
            }
        }
    }
    out << "endsolid " << name << "\r\n";
}

// solids tori of n x n/2 quads, and after them small ones of 8 x 4.
std::string Input(int n, int solids, int small) {
    std::string path = TempName(std::to_string(n) + "-" + std::to_string(solids) + "-" + std::to_string(small) + ".slp");
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path, std::ios::binary);
    for (int s = 0; s < solids; ++s) WriteTorus(out, "Big" + std::to_string(s), n);
    for (int s = 0; s < small; ++s) WriteTorus(out, "Small" + std::to_string(s), 8);
    return path;
}

// Arguments: quads around the torus, number of such tori, number of small tori after them.
void BM_Mesh2Memory(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string input = Input(n, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    const std::string output = TempName("mesh2.pov");
    NullSink sink;
    ConvertOptions options;
    options.output.form = WriterNamed("mesh2");
    options.output.smooth = state.range(3) != 0;
    std::size_t worst = 0;
    for (auto _ : state) {
        std::size_t before = current;
        peak = before;
        Convert(input, output, options, sink);
        worst = std::max(worst, peak - before);
    }
    const double vertices = static_cast<double>(n) * (n / 2);
    state.counters["peak_heap_MB"] = static_cast<double>(worst) / 1e6;
    state.counters["bytes_per_vertex"] = static_cast<double>(worst) / vertices;
    std::filesystem::remove(output);
}

// The same torus of n x n/2 quads as ASCII and as binary STL: corners as floats, as a binary
// file holds them, and the facet's normal that of its first corner.
std::string StlInput(int n, bool binary) {
    std::string path = TempName(std::to_string(n) + (binary ? "-binary.stl" : "-ascii.stl"));
    if (std::filesystem::exists(path)) return path;
    const int m = n / 2;
    std::ofstream out(path, std::ios::binary);
    auto corner = [&](int i, int j, float* xyz, float* normal) {
        double u = 2 * std::numbers::pi * (i % n) / n, v = 2 * std::numbers::pi * (j % m) / m;
        xyz[0] = static_cast<float>((3 + std::cos(v)) * std::cos(u));
        xyz[1] = static_cast<float>((3 + std::cos(v)) * std::sin(u));
        xyz[2] = static_cast<float>(std::sin(v));
        normal[0] = static_cast<float>(std::cos(v) * std::cos(u));
        normal[1] = static_cast<float>(std::cos(v) * std::sin(u));
        normal[2] = static_cast<float>(std::sin(v));
    };
    const std::uint32_t facets = static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(m) * 2;
    if (binary) {
        out << std::string(80, ' ');
        out.write(reinterpret_cast<const char*>(&facets), 4);  // the bench runs on little-endian machines
    } else {
        out << "solid torus\n";
    }
    char buf[128];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const int tri[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}}, {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto& t : tri) {
                float values[12], normal[3];
                for (int c = 0; c < 3; ++c) corner(t[c][0], t[c][1], values + 3 + 3 * c, c == 0 ? values : normal);
                if (binary) {
                    out.write(reinterpret_cast<const char*>(values), sizeof values);
                    out.write("\0\0", 2);
                    continue;
                }
                out.write(buf, std::snprintf(buf, sizeof buf, "  facet normal %.6e %.6e %.6e\n    outer loop\n",
                                             values[0], values[1], values[2]));
                for (int c = 0; c < 3; ++c)
                    out.write(buf, std::snprintf(buf, sizeof buf, "      vertex %.6f %.6f %.6f\n", values[3 + 3 * c],
                                                 values[4 + 3 * c], values[5 + 3 * c]));
                out << "    endloop\n  endfacet\n";
            }
        }
    if (!binary) out << "endsolid torus\n";
    return path;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Arguments: quads around the torus, the reader (0 render file, 1 ASCII STL, 2 binary STL),
// smooth. Every iteration converts the input to the union form and then to mesh2, so both meet
// the same state of the shared machine; the counters are the median times, the median of the
// per-iteration ratio mesh2 / union and the ratio of the fastest runs.
void BM_Mesh2AgainstUnion(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int reader = static_cast<int>(state.range(1));
    const std::string input = reader == 0 ? Input(n, 1, 0) : StlInput(n, reader == 2);
    const std::string output = TempName("against.pov");
    NullSink sink;
    ConvertOptions options;
    options.format = reader == 0 ? ReaderNamed("slp") : ReaderNamed("stl");
    options.output.smooth = state.range(2) != 0;
    ConvertOptions mesh2 = options;
    mesh2.output.form = WriterNamed("mesh2");
    using Clock = std::chrono::steady_clock;
    auto seconds = [&](const ConvertOptions& o) {
        auto start = Clock::now();
        Convert(input, output, o, sink);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> unions, meshes, ratios;
    for (auto _ : state) {
        unions.push_back(seconds(options));
        meshes.push_back(seconds(mesh2));
        ratios.push_back(meshes.back() / unions.back());
    }
    state.counters["union_ms"] = Median(unions) * 1e3;
    state.counters["mesh2_ms"] = Median(meshes) * 1e3;
    state.counters["mesh2_per_union"] = Median(ratios);
    // The fastest of each, which the machine's other work disturbs least.
    state.counters["best_per_best"] = *std::min_element(meshes.begin(), meshes.end()) / *std::min_element(unions.begin(), unions.end());
    std::filesystem::remove(output);
}

BENCHMARK(BM_Mesh2Memory)
    ->ArgNames({"n", "solids", "small", "smooth"})
    ->Args({200, 1, 0, 0})
    ->Args({400, 1, 0, 0})
    ->Args({800, 1, 0, 0})
    ->Args({400, 4, 0, 0})
    ->Args({400, 1, 2000, 0})
    ->Args({400, 1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_Mesh2AgainstUnion)
    ->ArgNames({"n", "reader", "smooth"})
    ->ArgsProduct({{640}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11);

}  // namespace
