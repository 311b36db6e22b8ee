// Conversion speed against the floor of a streaming conversion, in one run: reading the input once
// and copying the output once (each through the same buffer size the run uses), for every reader
// and every mode. The inputs are one generated closed torus, written in each form a reader of the
// registry takes (a reader without a generator below is listed as such, so that none is left out
// unseen); files named on the command line are measured as well, by the reader their name picks.
// Everything runs on the first processor the process may use.
//
//   convert_ratio [--facets N] [--rounds N] [FILE...]

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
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

// The floor's two halves: the input read once (as `cat IN > /dev/null`), the output copied once
// (as `cat OUT > copy`), through a buffer of the size the conversion's files use.
void ReadOnce(const std::string& from) {
    int in = ::open(from.c_str(), O_RDONLY);
    if (in < 0) Fail("cannot open " + from);
    std::unique_ptr<char[]> buffer(new char[LineFile::DefaultBufferSize]);
    ssize_t n;
    while ((n = ::read(in, buffer.get(), LineFile::DefaultBufferSize)) > 0) continue;
    if (n < 0) Fail("read failed");
    ::close(in);
}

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

// A closed torus of n x m quads, two facets each, its corners with six decimals as exporters
// write them; the text of each value is kept so that every form holds the same corners.
struct Torus {
    std::vector<double> x, y, z;             // per grid point
    std::vector<std::string> text;            // "x y z" per grid point
    std::vector<std::uint32_t> corners;       // three grid points per facet
};

Torus MakeTorus(int facets) {
    // n around, m along, n = 2 m: 2 n m facets.
    const int m = std::max(2, static_cast<int>(std::lround(std::sqrt(facets / 4.0))));
    const int n = 2 * m;
    Torus t;
    const double pi = std::numbers::pi;
    char line[128];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const double u = 2 * pi * i / n, v = 2 * pi * j / m;
            std::snprintf(line, sizeof line, "%.6f %.6f %.6f", (2 + 0.7 * std::cos(v)) * std::cos(u),
                          (2 + 0.7 * std::cos(v)) * std::sin(u), 0.7 * std::sin(v));
            double a, b, c;
            if (std::sscanf(line, "%lf %lf %lf", &a, &b, &c) != 3) Fail("torus");
            t.x.push_back(a), t.y.push_back(b), t.z.push_back(c);
            t.text.push_back(line);
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const std::uint32_t i2 = static_cast<std::uint32_t>((i + 1) % n), j2 = static_cast<std::uint32_t>((j + 1) % m);
            const std::uint32_t a = static_cast<std::uint32_t>(i * m + j), b = i2 * m + static_cast<std::uint32_t>(j),
                                c = i2 * m + j2, d = static_cast<std::uint32_t>(i * m) + j2;
            for (std::uint32_t k : {a, b, c, a, c, d}) t.corners.push_back(k);
        }
    return t;
}

struct Output {
    std::FILE* file;
    explicit Output(const std::string& name) : file(std::fopen(name.c_str(), "wb")) {
        if (!file) Fail("cannot create " + name);
    }
    ~Output() {
        if (std::fclose(file) != 0) Fail("cannot write");
    }
};

void WriteRender(const Torus& t, const std::string& name) {
    Output out(name);
    std::fputs("solid Torus\r\n  color 0.9 0.6 0.2\r\n", out.file);
    for (std::size_t f = 0; f < t.corners.size(); f += 3) {
        std::fputs("  facet\r\n", out.file);
        for (int c = 0; c < 3; ++c) std::fputs("    normal 0.000000 0.000000 1.000000\r\n", out.file);
        std::fputs("    outer loop\r\n", out.file);
        for (int c = 0; c < 3; ++c) std::fprintf(out.file, "      vertex %s\r\n", t.text[t.corners[f + c]].c_str());
        std::fputs("    endloop\r\n  endfacet\r\n", out.file);
    }
    std::fputs("endsolid Torus\r\n", out.file);
}

void WriteAsciiStl(const Torus& t, const std::string& name) {
    Output out(name);
    std::fputs("solid torus\n", out.file);
    for (std::size_t f = 0; f < t.corners.size(); f += 3) {
        std::fputs(" facet normal 0 0 0\n  outer loop\n", out.file);
        for (int c = 0; c < 3; ++c) std::fprintf(out.file, "   vertex %s\n", t.text[t.corners[f + c]].c_str());
        std::fputs("  endloop\n endfacet\n", out.file);
    }
    std::fputs("endsolid torus\n", out.file);
}

void WriteBinaryStl(const Torus& t, const std::string& name) {
    Output out(name);
    std::vector<unsigned char> bytes(84, 0);
    const auto count = static_cast<std::uint32_t>(t.corners.size() / 3);
    for (int i = 0; i < 4; ++i) bytes[80 + i] = static_cast<unsigned char>(count >> (8 * i));
    auto put = [&](float v) {
        const auto w = std::bit_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(w >> (8 * i)));
    };
    for (std::size_t f = 0; f < t.corners.size(); f += 3) {
        for (int i = 0; i < 3; ++i) put(0);
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t p = t.corners[f + c];
            put(static_cast<float>(t.x[p])), put(static_cast<float>(t.y[p])), put(static_cast<float>(t.z[p]));
        }
        bytes.push_back(0), bytes.push_back(0);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size()) Fail("cannot write " + name);
}

// How each reader's input is generated, by the reader's name in the registry; a reader may take
// several forms.
struct Form {
    std::string_view reader;
    const char* title;
    const char* fileName;
    void (*write)(const Torus&, const std::string&);
};
constexpr Form kForms[] = {
    {"slp", "render file", "torus.slp", WriteRender},
    {"stl", "ASCII STL", "torus.stl", WriteAsciiStl},
    {"stl", "binary STL", "torus_binary.stl", WriteBinaryStl},
};

struct Mode {
    const char* name;
    bool smooth, rotate, mesh2;
    int baseline;  // the mode whose time this one is also compared with; -1: none
};
constexpr Mode kModes[] = {
    {"flat", false, false, false, -1},
    {"smooth", true, false, false, -1},
    {"rotate + manipulation", false, true, false, 0},
    {"mesh2", false, false, true, 0},
    {"mesh2 + smooth", true, false, true, 1},
};

ConvertOptions OptionsOf(const ReaderFormat& reader, const Mode& mode) {
    ConvertOptions options;
    options.format = &reader;
    options.output.smooth = mode.smooth;
    options.output.rotate = mode.rotate;
    if (mode.rotate) options.output.manipString = "texture { T_Stone1 }";
    if (mode.mesh2) {
        options.output.form = WriterNamed("mesh2");
        if (!options.output.form) Fail("no mesh2 writer");
    }
    return options;
}

void RunOnce(const std::string& input, const std::string& output, const ConvertOptions& options,
             const TestKnobs& knobs = {}) {
    NullSink sink;
    try {
        Convert(input, output, options, sink, knobs);
    } catch (const Exception& e) {
        Fail(input + ": " + e.Message());
    }
}

double Seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every mode of one input: the best of the rounds of the conversion, of reading its input and of
// copying its output, taken in turn in every round.
void Measure(const std::string& title, const std::string& input, const ReaderFormat& reader,
             const std::string& scratch, int rounds) {
    const double mb = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
    const std::string output = scratch + "/out.pov", copy = scratch + "/copy.pov";
    std::printf("%s (%s reader), %.1f MB\n", title.c_str(), std::string(reader.name).c_str(), mb);
    std::printf("  %-22s %9s %9s %9s %9s %8s\n", "mode", "run ms", "read ms", "copy ms", "x floor", "x base");
    double times[std::size(kModes)] = {};
    for (std::size_t m = 0; m < std::size(kModes); ++m) {
        const ConvertOptions options = OptionsOf(reader, kModes[m]);
        double run = 1e300, read = 1e300, out = 1e300;
        for (int r = 0; r < rounds; ++r) {
            run = std::min(run, Seconds([&] { RunOnce(input, output, options); }));
            read = std::min(read, Seconds([&] { ReadOnce(input); }));
            out = std::min(out, Seconds([&] { Copy(output, copy); }));
        }
        times[m] = run;
        std::printf("  %-22s %9.1f %9.1f %9.1f %9.2f", kModes[m].name, 1e3 * run, 1e3 * read, 1e3 * out, run / (read + out));
        if (kModes[m].baseline >= 0) std::printf(" %8.2f", run / times[kModes[m].baseline]);
        std::printf("\n");
    }
    std::filesystem::remove(output);
    std::filesystem::remove(copy);
}

// The processors this process may run on.
std::vector<int> AllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

void UseCpus(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    if (::sched_setaffinity(0, sizeof set, &set) != 0) Fail("cannot set the processors");
}

}  // namespace

int main(int argc, char** argv) {
    int facets = 409600, rounds = 5;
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

    // The plain runs on one processor, the first this process may use.
    const std::vector<int> cpus = AllowedCpus();
    if (cpus.empty()) Fail("no processor");
    UseCpus({cpus[0]});

    const Torus torus = MakeTorus(facets);
    std::printf("best of %d rounds, a torus of %zu facets, buffer %zu bytes; x floor: the run's time over reading\n"
                "its input plus copying its output; x base: over the flat run (mesh2 + smooth: the smooth run)\n",
                rounds, torus.corners.size() / 3, LineFile::DefaultBufferSize);
    for (const ReaderFormat& reader : Readers()) {
        bool any = false;
        for (const Form& form : kForms) {
            if (form.reader != reader.name) continue;
            any = true;
            const std::string file = scratch + "/" + form.fileName;
            form.write(torus, file);
            Measure(form.title, file, reader, scratch, rounds);
        }
        if (!any)
            std::printf("%s reader: no generated input; name a file of its own on the command line\n",
                        std::string(reader.name).c_str());
    }
    for (const std::string& file : files) Measure(file, file, ReaderFor(file), scratch, rounds);

    return 0;
}
