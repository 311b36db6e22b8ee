// Whole runs: generated render and STL files (ASCII and binary) of the same many facets,
// converted flat and smooth, beside a plain copy of each file as the yardstick. Set
// MESHMILL_BENCH_INPUT to a render file, MESHMILL_BENCH_STL to an STL file to measure those too.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/write/identifiers.h"

namespace {

using namespace meshmill;

// Registers Google Benchmark cases that time whole conversions, plain copies of the same inputs,
// and the naming of equal identifiers. Generated inputs are written on first use into one private
// directory and kept for later cases, while outputs are removed when a case finishes. The cases
// are thin: each picks an input, a reader and a mode and hands them to Run or Copy, which hold the
// timed loops. Both report throughput in input bytes, so a conversion can be set against the copy
// of its own input. The sink discards status calls.
class NullSink final : public StatusSink {
public:
    void ShowStatus() override {}
};

// The benchmark's files live in a private directory, removed when the program ends.
class PrivateDirectory {
public:
    PrivateDirectory() : path_((std::filesystem::temp_directory_path() / "meshmill-bench-XXXXXX").string()) {
        // mkdtemp replaces the six X characters in place, so path_ must already hold the whole
        // pattern and afterwards holds the real directory name. Aborting here means that File
        // never builds a path in a directory that was not created.
        if (mkdtemp(path_.data()) == nullptr) std::abort();
    }
    ~PrivateDirectory() {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor, which would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const char* leaf) const { return path_ + "/" + leaf; }

private:
    std::string path_;
};

std::string TempName(const char* leaf) {
    // Created by the first call and shared by all later ones, so equal leaves give the same path.
    // Cases that use output.pov therefore depend on running one after another.
    static const PrivateDirectory dir;
    return dir.File(leaf);
}

// A render file shaped like real exports: one solid, averaged normals, six decimals.
const std::string& GeneratedInput() {
    // The lambda runs once, on the first call. Its stream is closed as it returns, so the file is
    // complete on disk before a caller gets the name.
    static const std::string name = [] {
        std::string path = TempName("input.slp");
        std::ofstream out(path, std::ios::binary);
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> coord(-500, 500), unit(-1, 1);
        char buf[96];
        auto line = [&](const char* word, double a, double b, double c) {
            // The returned n is the length without the terminating zero, which is just what write
            // needs. The longest vertex line, with three values like -500.000000, takes 50
            // characters and fits the buffer.
            int n = std::snprintf(buf, sizeof buf, "      %s %.6f %.6f %.6f\r\n", word, a, b, c);
            out.write(buf, n);
        };
        out << "solid Generated\r\n  color 0.8 0.8 0.8\r\n";
        for (int f = 0; f < 100000; ++f) {
            out << "  facet\r\n";
            for (int i = 0; i < 3; ++i) line("normal", unit(rng), unit(rng), unit(rng));
            out << "    outer loop\r\n";
            // Corners are drawn independently, so the 300,000 of them practically never coincide
            // and neighbouring facets share no points.
            for (int i = 0; i < 3; ++i) line("vertex", coord(rng), coord(rng), coord(rng));
            out << "    endloop\r\n  endfacet\r\n";
        }
        out << "endsolid Generated\r\n";
        return path;
    }();
    return name;
}

// The same kind of mesh as STL: ASCII with six decimals, and binary.
const std::string& GeneratedStl(bool binary) {
    // Asking for either form writes both, from the same float values, so the two files describe
    // the same facets up to the rounding of the text.
    static const std::array<std::string, 2> names = [] {
        std::string ascii = TempName("input.stl"), bin = TempName("input-binary.stl");
        std::ofstream text(ascii, std::ios::binary), raw(bin, std::ios::binary);
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> coord(-500, 500), unit(-1, 1);
        const std::uint32_t facets = 100000;
        // Binary STL starts with an 80-byte header and a 4-byte facet count. Filling the header
        // with spaces keeps it from beginning with "solid", the word that opens the ASCII form.
        raw << std::string(80, ' ');
        raw.write(reinterpret_cast<const char*>(&facets), 4);  // the bench runs on little-endian machines
        text << "solid Generated\n";
        char buf[128];
        for (std::uint32_t f = 0; f < facets; ++f) {
            float values[12];
            for (int i = 0; i < 3; ++i) values[i] = static_cast<float>(unit(rng));
            for (int i = 3; i < 12; ++i) values[i] = static_cast<float>(coord(rng));
            raw.write(reinterpret_cast<const char*>(values), sizeof values);
            // The two attribute bytes complete a 50-byte record after 48 bytes of floats, giving
            // 84 + 50 * 100000 = 5,000,084 bytes in all. The explicit length is needed because the
            // literal would otherwise count as empty.
            raw.write("\0\0", 2);
            int n = std::snprintf(buf, sizeof buf, "  facet normal %.6e %.6e %.6e\n    outer loop\n", values[0],
                                  values[1], values[2]);
            text.write(buf, n);
            for (int c = 0; c < 3; ++c) {
                // The normal fills values[0] to values[2], so corner c starts at 3 + 3 * c; the
                // last corner, c = 2, reads 9, 10 and 11.
                n = std::snprintf(buf, sizeof buf, "      vertex %.6f %.6f %.6f\n", values[3 + 3 * c],
                                  values[4 + 3 * c], values[5 + 3 * c]);
                text.write(buf, n);
            }
            text << "    endloop\n  endfacet\n";
        }
        text << "endsolid Generated\n";
        return std::array<std::string, 2>{ascii, bin};
    }();
    return names[binary ? 1 : 0];
}

// The input is an argument, so a generated file is written before the timed loop starts. The
// reader is fixed by format, not by the input's name; leaving it out means the slp reader.
void Run(benchmark::State& state, const std::string& input, bool smooth, const ReaderFormat* format = ReaderNamed("slp")) {
    NullSink sink;
    std::string output = TempName("output.pov");
    ConvertOptions options;
    options.format = format;
    options.output.smooth = smooth;
    for (auto _ : state) Convert(input, output, options, sink);
    auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(input));
    // Counts input bytes only, so flat and smooth runs of one file stay comparable however large
    // their outputs are.
    state.SetBytesProcessed(state.iterations() * bytes);
    std::filesystem::remove(output);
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

// The yardstick: the file's bytes read and written again in the converter's buffer size.
void Copy(benchmark::State& state, const std::string& input) {
    std::string output = TempName("copy");
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        std::FILE* in = std::fopen(input.c_str(), "rb");
        std::FILE* out = std::fopen(output.c_str(), "wb");
        // Only the n bytes just read are written, which matters for the last block: 5,000,084
        // bytes make 76 full buffers and one of 19,348. A read of zero bytes ends the loop.
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) std::fwrite(buffer.data(), 1, n, out);
        std::fclose(in);
        // Closing flushes what stdio still holds, so a write error may show up only here.
        if (std::fclose(out) != 0) state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(input)));
    std::filesystem::remove(output);
}

void BM_CopyRender(benchmark::State& state) { Copy(state, GeneratedInput()); }
void BM_CopyStlAscii(benchmark::State& state) { Copy(state, GeneratedStl(false)); }
void BM_CopyStlBinary(benchmark::State& state) { Copy(state, GeneratedStl(true)); }
void BM_StlAsciiFlat(benchmark::State& state) { Run(state, GeneratedStl(false), false, ReaderNamed("stl")); }
void BM_StlAsciiSmooth(benchmark::State& state) { Run(state, GeneratedStl(false), true, ReaderNamed("stl")); }
void BM_StlBinaryFlat(benchmark::State& state) { Run(state, GeneratedStl(true), false, ReaderNamed("stl")); }
void BM_StlBinarySmooth(benchmark::State& state) { Run(state, GeneratedStl(true), true, ReaderNamed("stl")); }
void BM_StlGivenFile(benchmark::State& state) {
    const char* input = std::getenv("MESHMILL_BENCH_STL");
    if (input == nullptr) {
        state.SkipWithError("MESHMILL_BENCH_STL is not set");
        return;
    }
    // The registered argument selects the mode: 0 converts flat, 1 smooth.
    Run(state, input, state.range(0) != 0, ReaderNamed("stl"));
}

// Many solids of one name, without and with --declare: each repeat takes the next free suffix.
const std::string& EqualNames() {
    static const std::string name = [] {
        std::string path = TempName("equal.slp");
        std::ofstream out(path, std::ios::binary);
        // Each solid takes 32 bytes and has no facets, so the 3.2 MB file is almost entirely names
        // and colours.
        for (int i = 0; i < 100'000; ++i) out << "solid x\r\ncolor 1 1 1\r\nendsolid\r\n";
        return path;
    }();
    return name;
}

void BM_EqualNames(benchmark::State& state) {
    NullSink sink;
    std::string output = TempName("output.pov");
    ConvertOptions options;
    // Argument 0 runs without declarations and 1 with them, on the same input.
    options.output.declare = state.range(0) != 0;
    for (auto _ : state) Convert(EqualNames(), output, options, sink);
    std::filesystem::remove(output);
}

void BM_IdentifiersOfEqualNames(benchmark::State& state) {
    for (auto _ : state) {
        // A new table for each iteration makes every one start with no names taken; a shared table
        // would carry 100,000 used names into the next.
        IdentifierTable table;
        for (int i = 0; i < 100'000; ++i) benchmark::DoNotOptimize(table.Make("x", "Solid"));
    }
}

// Each Arg registers a separate run, so this line yields two results, one for each value of
// declare.
BENCHMARK(BM_EqualNames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentifiersOfEqualNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStlAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStlBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlAsciiFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlAsciiSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlBinaryFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlBinarySmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlGivenFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertGivenFile)->Unit(benchmark::kMillisecond);

}  // namespace
