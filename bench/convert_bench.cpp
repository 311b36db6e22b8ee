// Whole runs: a generated render file of many facets, converted flat and smooth. Set
// MESHMILL_BENCH_INPUT to a render file to measure that one as well.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/convert.h"

namespace {

using namespace meshmill;

class NullSink final : public StatusSink {
public:
    void ShowStatus() override {}
};

// The benchmark's files live in a private directory, removed when the program ends.
class PrivateDirectory {
public:
    PrivateDirectory() : path_((std::filesystem::temp_directory_path() / "meshmill-bench-XXXXXX").string()) {
        if (mkdtemp(path_.data()) == nullptr) std::abort();
    }
    ~PrivateDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const char* leaf) const { return path_ + "/" + leaf; }

private:
    std::string path_;
};

std::string TempName(const char* leaf) {
    static const PrivateDirectory dir;
    return dir.File(leaf);
}

// A render file shaped like real exports: one solid, averaged normals, six decimals.
const std::string& GeneratedInput() {
    static const std::string name = [] {
        std::string path = TempName("input.slp");
        std::ofstream out(path, std::ios::binary);
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> coord(-500, 500), unit(-1, 1);
        char buf[96];
        auto line = [&](const char* word, double a, double b, double c) {
            int n = std::snprintf(buf, sizeof buf, "      %s %.6f %.6f %.6f\r\n", word, a, b, c);
            out.write(buf, n);
        };
        out << "solid Generated\r\n  color 0.8 0.8 0.8\r\n";
        for (int f = 0; f < 100000; ++f) {
            out << "  facet\r\n";
            for (int i = 0; i < 3; ++i) line("normal", unit(rng), unit(rng), unit(rng));
            out << "    outer loop\r\n";
            for (int i = 0; i < 3; ++i) line("vertex", coord(rng), coord(rng), coord(rng));
            out << "    endloop\r\n  endfacet\r\n";
        }
        out << "endsolid Generated\r\n";
        return path;
    }();
    return name;
}

void Run(benchmark::State& state, const std::string& input, bool smooth) {
    CreateBounds();
    NullSink sink;
    std::string output = TempName("output.pov");
    for (auto _ : state) ConvertFile(input, output, false, smooth, false, "", sink);
    auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(input));
    state.SetBytesProcessed(state.iterations() * bytes);
    std::filesystem::remove(output);
    ReleaseBounds();
}

void BM_ConvertFlat(benchmark::State& state) { Run(state, GeneratedInput(), false); }
void BM_ConvertSmooth(benchmark::State& state) { Run(state, GeneratedInput(), true); }
void BM_ConvertGivenFile(benchmark::State& state) {
    const char* input = std::getenv("MESHMILL_BENCH_INPUT");
    if (input == nullptr) {
        state.SkipWithError("MESHMILL_BENCH_INPUT is not set");
        return;
    }
    Run(state, input, true);
}

BENCHMARK(BM_ConvertFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertGivenFile)->Unit(benchmark::kMillisecond);

}  // namespace
