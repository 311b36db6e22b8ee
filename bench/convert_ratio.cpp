// Conversion speed against a plain copy of the same file through the same buffer size, in one
// run: flat, smooth, rotated with a manipulation line, and flat and smooth with the reads and
// writes overlapped on threads of their own. Without arguments it generates two
// render files in a private temporary directory (coordinates with six decimals as exporters
// write them, and short tokens such as "1 0 0" and "0.5") and removes them afterwards; files
// named on the command line are measured as well.
//
//   convert_ratio [--facets N] [--rounds N] [FILE...]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/lines.h"
#include "core/records.h"
#include "core/testing.h"

namespace {

using namespace meshmill;
using Clock = std::chrono::steady_clock;

class NullSink final : public StatusSink {
public:
    void ShowStatus() override {}
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "convert_ratio: %s\n", what.c_str());
    std::exit(1);
}

void WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w <= 0) Fail("write failed");
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// The copy the conversion is measured against: read and write through one buffer of the size
// the conversion's files use.
void Copy(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) Fail("cannot open " + from + " or " + to);
    std::unique_ptr<char[]> buffer(new char[LineFile::DefaultBufferSize]);
    ssize_t n;
    while ((n = ::read(in, buffer.get(), LineFile::DefaultBufferSize)) > 0) WriteAll(out, buffer.get(), static_cast<std::size_t>(n));
    if (n < 0) Fail("read failed");
    ::close(in);
    ::close(out);
}

// A render file of one solid: averaged normals, three lines of three numbers per point kind.
void Generate(const std::string& name, int facets, bool shortTokens) {
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (!out) Fail("cannot create " + name);
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> coord(-500, 500), unit(-1, 1);
    const char* shorts[] = {"0", "1", "-1", "0.5", "-0.5", "2", "10"};
    auto shortToken = [&] { return shorts[rng() % 7]; };
    std::fputs("solid Generated\r\n  color 0.8 0.8 0.8\r\n", out);
    for (int f = 0; f < facets; ++f) {
        std::fputs("  facet\r\n", out);
        for (int i = 0; i < 3; ++i) {
            if (shortTokens) std::fprintf(out, "    normal %s %s %s\r\n", shortToken(), shortToken(), shortToken());
            else std::fprintf(out, "    normal %.6f %.6f %.6f\r\n", unit(rng), unit(rng), unit(rng));
        }
        std::fputs("    outer loop\r\n", out);
        for (int i = 0; i < 3; ++i) {
            if (shortTokens) std::fprintf(out, "      vertex %s %s %s\r\n", shortToken(), shortToken(), shortToken());
            else std::fprintf(out, "      vertex %.6f %.6f %.6f\r\n", coord(rng), coord(rng), coord(rng));
        }
        std::fputs("    endloop\r\n  endfacet\r\n", out);
    }
    std::fputs("endsolid Generated\r\n", out);
    if (std::fclose(out) != 0) Fail("cannot write " + name);
}

template <typename F>
double BestSeconds(int rounds, F&& run) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void Measure(const std::string& input, const std::string& scratch, int rounds) {
    double mb = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
    std::string output = scratch + "/out";
    double copy = BestSeconds(rounds, [&] { Copy(input, output); });
    std::printf("%s: %.1f MB\n", std::filesystem::path(input).filename().c_str(), mb);
    std::printf("  %-22s %8.1f MB/s\n", "copy", mb / copy);

    struct Case {
        const char* name;
        ConvertOptions options;
        TestKnobs knobs;
    };
    ConvertOptions flat, smooth, rotated, flatOverlapped, smoothOverlapped;
    std::string extension = std::filesystem::path(input).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".stl") flat.format = smooth.format = rotated.format = ReaderNamed("stl");
    smooth.output.smooth = true;
    rotated.output.rotate = true;
    rotated.output.manipString = "texture { T_Stone1 }";
    // Reads and writes on threads of their own: these need processors besides the run's.
    flatOverlapped = flat;
    flatOverlapped.io.overlap = true;
    smoothOverlapped = smooth;
    smoothOverlapped.io.overlap = true;
    // The figures show what the threads do also to a small file.
    const TestKnobs anySize{.overlapFrom = 0};
    NullSink sink;
    for (const Case& c : {Case{"flat", flat, {}}, Case{"smooth", smooth, {}},
                          Case{"rotate + manipulation", rotated, {}},
                          Case{"flat, overlapped", flatOverlapped, anySize},
                          Case{"smooth, overlapped", smoothOverlapped, anySize}}) {
        double seconds = BestSeconds(rounds, [&] {
            try {
                Convert(input, output, c.options, sink, c.knobs);
            } catch (const Exception& e) {
                Fail(input + ": " + e.Message());
            }
        });
        std::printf("  %-22s %8.1f MB/s  %5.2f x copy\n", c.name, mb / seconds, seconds / copy);
    }
    std::filesystem::remove(output);
}

}  // namespace

int main(int argc, char** argv) {
    int facets = 400000, rounds = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--facets" || a == "--rounds") && i + 1 < argc) {
            (a == "--facets" ? facets : rounds) = std::max(1, std::atoi(argv[++i]));
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "usage: convert_ratio [--facets N] [--rounds N] [FILE...]\n");
            return 2;
        } else {
            files.push_back(a);
        }
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "meshmill-ratio-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail("cannot create a temporary directory");
    const std::string scratch = pattern;
    struct Cleanup {
        std::string dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{scratch};

    std::printf("best of %d rounds, buffer %zu bytes\n", rounds, LineFile::DefaultBufferSize);
    const std::string sixDecimals = scratch + "/six_decimals.slp", shortTokens = scratch + "/short_tokens.slp";
    Generate(sixDecimals, facets, false);
    Measure(sixDecimals, scratch, rounds);
    std::filesystem::remove(sixDecimals);
    Generate(shortTokens, facets, true);
    Measure(shortTokens, scratch, rounds);
    std::filesystem::remove(shortTokens);
    for (const std::string& file : files) Measure(file, scratch, rounds);
    return 0;
}
