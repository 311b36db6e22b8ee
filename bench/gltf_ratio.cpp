// glTF reading in one run: a generated binary glTF of a million triangles (one indexed mesh of a
// height field with its normals, as exporters write them), converted flat and as mesh2, against
// a copy of the file and against tinygltf's load alone (the file read, then parsed from memory).
// Each case runs in a child process of its own, so that its peak memory is its own; the time is
// the best of the rounds.
//
//   gltf_ratio [--triangles N] [--rounds N] [FILE.glb...]
//   gltf_ratio [--triangles N] --write FILE.glb    (only writes the generated file)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/lines.h"
#include "core/read/gltf_library.h"

namespace {

using namespace meshmill;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "gltf_ratio: %s\n", what.c_str());
    std::exit(1);
}

class NullStatus final : public StatusSink {
public:
    void ShowStatus() override {}
};

template <typename T>
void Append(std::string& to, const T& value) {
    to.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A height field of columns x rows quads, two triangles each, as nearly square as the count
// allows: float positions and normals, unsigned int indices, in one binary file.
std::string Model(long triangles) {
    const long quads = std::max(1L, triangles / 2);
    long rows = std::max(1L, static_cast<long>(std::sqrt(static_cast<double>(quads))));
    while (quads % rows != 0) --rows;
    const long columns = quads / rows;
    const long vertices = (rows + 1) * (columns + 1);
    std::string bin;
    for (long j = 0; j <= rows; ++j)
        for (long i = 0; i <= columns; ++i) {
            const double x = i * 0.125, y = j * 0.125;
            Append(bin, static_cast<float>(x));
            Append(bin, static_cast<float>(3 * std::sin(x * 0.05) * std::cos(y * 0.07)));
            Append(bin, static_cast<float>(y));
        }
    for (long j = 0; j <= rows; ++j)
        for (long i = 0; i <= columns; ++i) {
            const double x = i * 0.125, y = j * 0.125;
            const double dx = -0.15 * std::cos(x * 0.05) * std::cos(y * 0.07), dz = 0.21 * std::sin(x * 0.05) * std::sin(y * 0.07);
            const double length = std::sqrt(dx * dx + 1 + dz * dz);
            for (double c : {dx / length, 1 / length, dz / length}) Append(bin, static_cast<float>(c));
        }
    for (long j = 0; j < rows; ++j)
        for (long i = 0; i < columns; ++i) {
            const auto a = static_cast<std::uint32_t>(j * (columns + 1) + i), b = a + 1,
                       c = a + static_cast<std::uint32_t>(columns) + 1, d = c + 1;
            for (std::uint32_t v : {a, d, b, a, c, d}) Append(bin, v);
        }
    const long vertexBytes = vertices * 12, indexBytes = quads * 6 * 4;
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\",\"generator\":\"gltf_ratio\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"name\":\"Field\",\"mesh\":0}],\"meshes\":[{\"name\":\"Field\",\"primitives\":[{\"attributes\":"
        "{\"POSITION\":0,\"NORMAL\":1},\"indices\":2}]}],\"accessors\":["
        "{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(vertices) + ",\"type\":\"VEC3\"},"
        "{\"bufferView\":1,\"componentType\":5126,\"count\":" + std::to_string(vertices) + ",\"type\":\"VEC3\"},"
        "{\"bufferView\":2,\"componentType\":5125,\"count\":" + std::to_string(quads * 6) + ",\"type\":\"SCALAR\"}],"
        "\"bufferViews\":[{\"buffer\":0,\"byteLength\":" + std::to_string(vertexBytes) + "},"
        "{\"buffer\":0,\"byteOffset\":" + std::to_string(vertexBytes) + ",\"byteLength\":" + std::to_string(vertexBytes) + "},"
        "{\"buffer\":0,\"byteOffset\":" + std::to_string(2 * vertexBytes) + ",\"byteLength\":" + std::to_string(indexBytes) + "}],"
        "\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) + "}]}";
    std::string text = json;
    while (text.size() % 4 != 0) text += ' ';
    std::string glb = "glTF";
    Append(glb, std::uint32_t{2});
    Append(glb, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
    Append(glb, static_cast<std::uint32_t>(text.size()));
    glb += "JSON" + text;
    Append(glb, static_cast<std::uint32_t>(bin.size()));
    glb += std::string("BIN\0", 4) + bin;
    return glb;
}

void Copy(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY), out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) Fail("cannot open " + from + " or " + to);
    std::unique_ptr<char[]> buffer(new char[LineFile::DefaultBufferSize]);
    ssize_t n;
    while ((n = ::read(in, buffer.get(), LineFile::DefaultBufferSize)) > 0)
        if (::write(out, buffer.get(), static_cast<std::size_t>(n)) != n) Fail("write failed");
    ::close(in);
    ::close(out);
}

struct Outcome {
    double seconds = 1e300;
    double peakMb = 0;
};

// The best time of rounds children running work, and the largest peak memory among them.
Outcome InChild(int rounds, const std::function<void()>& work) {
    Outcome outcome;
    for (int r = 0; r < rounds; ++r) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) Fail("pipe failed");
        const pid_t child = ::fork();
        if (child < 0) Fail("fork failed");
        if (child == 0) {
            ::close(pipeFds[0]);
            const auto start = Clock::now();
            work();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (::write(pipeFds[1], &seconds, sizeof seconds) != sizeof seconds) std::_Exit(2);
            std::_Exit(0);
        }
        ::close(pipeFds[1]);
        double seconds = 0;
        const bool got = ::read(pipeFds[0], &seconds, sizeof seconds) == sizeof seconds;
        ::close(pipeFds[0]);
        int status = 0;
        struct rusage usage;
        if (::wait4(child, &status, 0, &usage) != child || !got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            Fail("a case failed");
        outcome.seconds = std::min(outcome.seconds, seconds);
        outcome.peakMb = std::max(outcome.peakMb, static_cast<double>(usage.ru_maxrss) / 1024);
    }
    return outcome;
}

void ConvertGltf(const std::string& input, const std::string& output, bool mesh2) {
    ConvertOptions options;
    options.format = ReaderNamed("gltf");
    if (mesh2) options.output.form = WriterNamed("mesh2");
    NullStatus status;
    try {
        Convert(input, output, options, status);
    } catch (const Exception& error) {
        Fail(input + ": " + error.Message());
    }
}

// tinygltf alone: the file's bytes read whole (as a loader from a file does), then parsed.
void LoadWithTinygltf(const std::string& input) {
    std::vector<unsigned char> bytes;
    ReadWholeFile(input, bytes);
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size())))
        Fail(input + ": " + err);
}

void Measure(const std::string& input, const std::string& scratch, int rounds) {
    const double fileMb = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
    const std::string copied = scratch + "/copied", output = scratch + "/out.pov";
    std::printf("%s: %.1f MB\n", std::filesystem::path(input).filename().c_str(), fileMb);
    std::printf("  %-24s %9s %9s %10s\n", "case", "seconds", "x copy", "peak MB");
    const Outcome copy = InChild(rounds, [&] { Copy(input, copied); });
    const Outcome tiny = InChild(rounds, [&] { LoadWithTinygltf(input); });
    auto show = [&](const char* name, const Outcome& o) {
        std::printf("  %-24s %9.3f %9.2f %10.1f   x tinygltf %.2f\n", name, o.seconds, o.seconds / copy.seconds,
                    o.peakMb, o.seconds / tiny.seconds);
    };
    show("copy", copy);
    show("tinygltf load alone", tiny);
    show("meshmill flat", InChild(rounds, [&] { ConvertGltf(input, output, false); }));
    show("meshmill mesh2", InChild(rounds, [&] { ConvertGltf(input, output, true); }));
}

}  // namespace

int main(int argc, char** argv) {
    long triangles = 1000000;
    int rounds = 3;
    std::string write;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--triangles" && i + 1 < argc) triangles = std::atol(argv[++i]);
        else if (word == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (word == "--write" && i + 1 < argc) write = argv[++i];
        else files.push_back(word);
    }
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("gltf_ratio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    if (files.empty() || !write.empty()) {
        const std::string name = write.empty() ? (scratch / "field.glb").string() : write;
        const std::string glb = Model(triangles);
        std::FILE* file = std::fopen(name.c_str(), "wb");
        if (!file || std::fwrite(glb.data(), 1, glb.size(), file) != glb.size() || std::fclose(file) != 0)
            Fail("cannot write " + name);
        if (!write.empty()) {
            std::filesystem::remove_all(scratch);
            return 0;
        }
        files.push_back(name);
    }
    for (const std::string& file : files) Measure(file, scratch.string(), rounds);
    std::filesystem::remove_all(scratch);
    return 0;
}
