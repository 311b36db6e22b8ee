// glTF reading in one run: a generated binary glTF of a million triangles (one indexed mesh of a
// height field with its normals, as exporters write them), converted flat and as mesh2, against
// a copy of the file and against tinygltf's load alone (the file read, then parsed from memory).
// Each case runs in a child process of its own, so that its peak memory is its own; the time is
// the best of the rounds.
//
//   gltf_ratio [--triangles N] [--rounds N] [FILE.glb...]
//   gltf_ratio [--triangles N] --write FILE.glb    (only writes the generated file)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_support.h"
#include "core/lines.h"
#include "core/read/gltf_library.h"

namespace {

using namespace meshmill;
using namespace meshmill::ratio;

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
    show("meshmill flat", InChild(rounds, [&] { ConvertWith("gltf", input, output); }));
    show("meshmill mesh2", InChild(rounds, [&] { ConvertWith("gltf", input, output, "mesh2"); }));
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments = ParseArguments(argc, argv, "--triangles", 1000000, true,
                                         "usage: gltf_ratio [--triangles N] [--rounds N] [FILE.glb...]\n"
                                         "       gltf_ratio [--triangles N] --write FILE.glb\n");
    const std::string& write = arguments.write;
    std::vector<std::string>& files = arguments.files;
    const std::filesystem::path scratch = ScratchDirectory("gltf_ratio");
    if (files.empty() || !write.empty()) {
        const std::string name = write.empty() ? (scratch / "field.glb").string() : write;
        const std::string glb = Model(arguments.size);
        std::FILE* file = std::fopen(name.c_str(), "wb");
        if (!file || std::fwrite(glb.data(), 1, glb.size(), file) != glb.size() || std::fclose(file) != 0)
            Fail("cannot write " + name);
        if (!write.empty()) {
            std::filesystem::remove_all(scratch);
            return 0;
        }
        files.push_back(name);
    }
    for (const std::string& file : files) Measure(file, scratch.string(), arguments.rounds);
    std::filesystem::remove_all(scratch);
    return 0;
}
