// Conversion speed against the floor of a streaming conversion, in one run: reading the input once
// and copying the output once (each through the same buffer size the run uses), for every reader
// and every mode. The inputs are one generated closed torus, written in each form a reader of the
// registry takes (a reader without a generator below is listed as such, so that none is left out
// unseen); files named on the command line are measured as well, by the reader their name picks.
// Everything runs on the first processor the process may use.
//
// --reader NAME measures only that reader's generated inputs; --write DIR writes them into DIR and
// measures nothing.
//
//   convert_ratio [--facets N] [--rounds N] [--reader NAME] [--write DIR] [FILE...]

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <zip.h>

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
#include <utility>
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
    int m = 0;                                // grid points along, per turn around
};

Torus MakeTorus(int facets) {
    // n around, m along, n = 2 m: 2 n m facets.
    const int m = std::max(2, static_cast<int>(std::lround(std::sqrt(facets / 4.0))));
    const int n = 2 * m;
    Torus t;
    t.m = m;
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

// A texture coordinate and a unit normal per grid point, for the forms that carry them.
std::string Attributes(const Torus& t, std::uint32_t p, bool normal) {
    const int m = t.m, n = static_cast<int>(t.text.size()) / m;
    const int i = static_cast<int>(p) / m, j = static_cast<int>(p) % m;
    const double pi = std::numbers::pi, u = 2 * pi * i / n, v = 2 * pi * j / m;
    char line[96];
    if (normal)
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f", std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v));
    else
        std::snprintf(line, sizeof line, "%.6f %.6f", static_cast<double>(i) / n, static_cast<double>(j) / m);
    return line;
}

void WriteObj(const Torus& t, const std::string& name, bool attributes) {
    Output out(name);
    std::fputs("# torus\no torus\n", out.file);
    for (std::uint32_t p = 0; p < t.text.size(); ++p) {
        std::fprintf(out.file, "v %s\n", t.text[p].c_str());
        if (attributes)
            std::fprintf(out.file, "vt %s\nvn %s\n", Attributes(t, p, false).c_str(), Attributes(t, p, true).c_str());
    }
    for (std::size_t f = 0; f < t.corners.size(); f += 3) {
        const std::uint32_t a = t.corners[f] + 1, b = t.corners[f + 1] + 1, c = t.corners[f + 2] + 1;
        if (attributes)
            std::fprintf(out.file, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c);
        else
            std::fprintf(out.file, "f %u %u %u\n", a, b, c);
    }
}
void WriteObjPositions(const Torus& t, const std::string& name) { WriteObj(t, name, false); }
void WriteObjAttributes(const Torus& t, const std::string& name) { WriteObj(t, name, true); }

void WritePlyHeader(const Torus& t, std::FILE* file, const char* format, const char* value) {
    std::fprintf(file,
                 "ply\nformat %s 1.0\ncomment torus\nelement vertex %zu\nproperty %s x\nproperty %s y\nproperty %s z\n"
                 "element face %zu\nproperty list uchar int vertex_indices\nend_header\n",
                 format, t.text.size(), value, value, value, t.corners.size() / 3);
}

// Binary PLY as exporters write it most: float corners, uchar counts, int indices, little endian.
void WriteBinaryPly(const Torus& t, const std::string& name) {
    Output out(name);
    WritePlyHeader(t, out.file, "binary_little_endian", "float");
    std::vector<unsigned char> bytes;
    auto put = [&](std::uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(w >> (8 * i)));
    };
    for (std::size_t p = 0; p < t.text.size(); ++p)
        for (double v : {t.x[p], t.y[p], t.z[p]}) put(std::bit_cast<std::uint32_t>(static_cast<float>(v)));
    for (std::size_t f = 0; f < t.corners.size(); f += 3) {
        bytes.push_back(3);
        for (int c = 0; c < 3; ++c) put(t.corners[f + c]);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size()) Fail("cannot write " + name);
}

void WriteAsciiPly(const Torus& t, const std::string& name) {
    Output out(name);
    WritePlyHeader(t, out.file, "ascii", "double");
    for (const std::string& point : t.text) std::fprintf(out.file, "%s\n", point.c_str());
    for (std::size_t f = 0; f < t.corners.size(); f += 3)
        std::fprintf(out.file, "3 %u %u %u\n", t.corners[f], t.corners[f + 1], t.corners[f + 2]);
}

void WriteOff(const Torus& t, const std::string& name) {
    Output out(name);
    std::fprintf(out.file, "OFF\n%zu %zu 0\n", t.text.size(), t.corners.size() / 3);
    for (const std::string& point : t.text) std::fprintf(out.file, "%s\n", point.c_str());
    for (std::size_t f = 0; f < t.corners.size(); f += 3)
        std::fprintf(out.file, "3 %u %u %u\n", t.corners[f], t.corners[f + 1], t.corners[f + 2]);
}

// One object, one build item, the model deflated as packages are.
void WriteThreeMf(const Torus& t, const std::string& name) {
    std::string model =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
        "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n<resources>\n<object id=\"1\" "
        "type=\"model\" name=\"Torus\">\n<mesh>\n<vertices>\n";
    char line[160];
    for (std::size_t p = 0; p < t.text.size(); ++p) {
        std::snprintf(line, sizeof line, "<vertex x=\"%.6f\" y=\"%.6f\" z=\"%.6f\" />\n", t.x[p], t.y[p], t.z[p]);
        model += line;
    }
    model += "</vertices>\n<triangles>\n";
    for (std::size_t f = 0; f < t.corners.size(); f += 3) {
        std::snprintf(line, sizeof line, "<triangle v1=\"%u\" v2=\"%u\" v3=\"%u\" />\n", t.corners[f], t.corners[f + 1],
                      t.corners[f + 2]);
        model += line;
    }
    model += "</triangles>\n</mesh>\n</object>\n</resources>\n<build>\n<item objectid=\"1\" />\n</build>\n</model>\n";
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"model\" "
        "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/></Types>";
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
        "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>";
    int error = 0;
    zip_t* archive = zip_open(name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) Fail("cannot create " + name);
    const std::pair<const char*, const std::string*> entries[] = {
        {"[Content_Types].xml", &types}, {"_rels/.rels", &rels}, {"3D/3dmodel.model", &model}};
    for (const auto& [path, text] : entries) {
        zip_source_t* source = zip_source_buffer(archive, text->data(), text->size(), 0);
        if (!source || zip_file_add(archive, path, source, ZIP_FL_OVERWRITE) < 0) Fail("cannot add " + std::string(path));
    }
    if (zip_close(archive) != 0) Fail("cannot write " + name);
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
    {"obj", "OBJ, positions only", "torus.obj", WriteObjPositions},
    {"obj", "OBJ with vt and vn", "torus_vt_vn.obj", WriteObjAttributes},
    {"ply", "binary PLY", "torus_binary.ply", WriteBinaryPly},
    {"ply", "ASCII PLY", "torus_ascii.ply", WriteAsciiPly},
    {"off", "OFF", "torus.off", WriteOff},
    {"3mf", "3MF", "torus.3mf", WriteThreeMf},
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
    // As the batch tool converts mesh files by default: upright, unless rotated.
    options.output.axes = mode.rotate ? Axes::Keep : Axes::Upright;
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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every mode of one input. Each round takes every mode in turn, each conversion followed by reading
// its input and copying its output, so that a ratio compares times of the same moment of a shared
// machine; each figure is the median over the rounds (the ratios the medians of the rounds' ratios).
void Measure(const std::string& title, const std::string& input, const ReaderFormat& reader,
             const std::string& scratch, int rounds) {
    constexpr std::size_t kCount = std::size(kModes);
    const double mb = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
    const std::string output = scratch + "/out.pov", copy = scratch + "/copy.pov";
    std::printf("%s (%s reader), %.1f MB\n", title.c_str(), std::string(reader.name).c_str(), mb);
    std::printf("  %-22s %9s %9s %9s %9s %8s\n", "mode", "run ms", "read ms", "copy ms", "x floor", "x base");
    std::vector<double> run[kCount], read[kCount], out[kCount], floor[kCount], base[kCount];
    for (int r = 0; r < rounds; ++r) {
        double now[kCount] = {};
        for (std::size_t m = 0; m < kCount; ++m) {
            const ConvertOptions options = OptionsOf(reader, kModes[m]);
            now[m] = Seconds([&] { RunOnce(input, output, options); });
            const double in = Seconds([&] { ReadOnce(input); });
            const double cp = Seconds([&] { Copy(output, copy); });
            run[m].push_back(now[m]), read[m].push_back(in), out[m].push_back(cp);
            floor[m].push_back(now[m] / (in + cp));
            if (kModes[m].baseline >= 0) base[m].push_back(now[m] / now[kModes[m].baseline]);
        }
    }
    for (std::size_t m = 0; m < kCount; ++m) {
        std::printf("  %-22s %9.1f %9.1f %9.1f %9.2f", kModes[m].name, 1e3 * Median(run[m]), 1e3 * Median(read[m]),
                    1e3 * Median(out[m]), Median(floor[m]));
        if (kModes[m].baseline >= 0) std::printf(" %8.2f", Median(base[m]));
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
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured, into a file too
    int facets = 409600, rounds = 5;
    std::vector<std::string> files;
    std::string only;   // one reader's name; empty: every reader
    std::string write;  // a folder to write the generated inputs into, measuring nothing
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--facets" || a == "--rounds") && i + 1 < argc) {
            (a == "--facets" ? facets : rounds) = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--reader" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--write" && i + 1 < argc) {
            write = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "usage: convert_ratio [--facets N] [--rounds N] [--reader NAME] [--write DIR] [FILE...]\n");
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
    std::printf("median of %d rounds, a torus of %zu facets, buffer %zu bytes; x floor: the run's time over reading\n"
                "its input plus copying its output; x base: over the flat run (mesh2 + smooth: the smooth run)\n",
                rounds, torus.corners.size() / 3, LineFile::DefaultBufferSize);
    for (const ReaderFormat& reader : Readers()) {
        if (!only.empty() && reader.name != only) continue;
        bool any = false;
        for (const Form& form : kForms) {
            if (form.reader != reader.name) continue;
            any = true;
            const std::string file = (write.empty() ? scratch : write) + "/" + form.fileName;
            form.write(torus, file);
            if (!write.empty()) continue;
            Measure(form.title, file, reader, scratch, rounds);
        }
        if (!any && write.empty())
            std::printf("%s reader: no generated input; name a file of its own on the command line\n",
                        std::string(reader.name).c_str());
    }
    if (write.empty())
        for (const std::string& file : files) Measure(file, file, ReaderFor(file), scratch, rounds);

    return 0;
}
