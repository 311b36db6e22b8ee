// A binary PLY file converted whole (flat, and to mesh2), and only read (every triangle handed to a
// sink that keeps nothing), against a plain copy of the file and against assimp only loading it
// into memory, in one run. Each case runs in a child process of
// its own, so that its peak memory is its own too. Without a file it generates a grid of
// 2 million vertices (float x y z, triangles as uchar count and int corners, little endian) in a
// private temporary directory and removes it afterwards.
//
//   ply_assimp [--vertices N] [--rounds N] [FILE.ply]

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_support.h"
#include "core/mesh_sink.h"
#include "core/run.h"

namespace {

using namespace meshmill;
using namespace meshmill::ratio;

// Takes every facet and keeps nothing: the reader's own part of a conversion.
class CountingSink final : public MeshSink {
public:
    void BeginFile(std::string_view) override {}
    void BeginSolid(const SolidInfo&) override {}
    void DefineTexture(std::uint16_t, const Material&) override {}
    void Facet(const TFace&) override { ++facets; }
    void EndSolid(const SolidInfo&) override {}
    void EndFile() override {}
    std::uint64_t facets = 0;
};


// A wavy grid of about `vertices` vertices, two triangles a cell.
void Generate(const std::string& name, long vertices) {
    const long width = std::max(2L, static_cast<long>(std::sqrt(2.0 * static_cast<double>(vertices))));
    const long height = std::max(2L, vertices / width);
    const long faces = 2 * (width - 1) * (height - 1);
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (!out) Fail("cannot create " + name);
    std::fprintf(out,
                 "ply\nformat binary_little_endian 1.0\ncomment generated\nelement vertex %ld\nproperty float x\n"
                 "property float y\nproperty float z\nelement face %ld\nproperty list uchar int vertex_indices\n"
                 "end_header\n",
                 width * height, faces);
    for (long j = 0; j < height; ++j)
        for (long i = 0; i < width; ++i) {
            const float p[3] = {static_cast<float>(i) * 0.37f, static_cast<float>(j) * 0.41f,
                                static_cast<float>(std::sin(static_cast<double>(i) * 0.05) * std::cos(static_cast<double>(j) * 0.03) * 20)};
            std::fwrite(p, sizeof p, 1, out);
        }
    for (long j = 0; j + 1 < height; ++j)
        for (long i = 0; i + 1 < width; ++i) {
            const std::int32_t a = static_cast<std::int32_t>(j * width + i), b = a + 1,
                               c = static_cast<std::int32_t>(a + width), d = c + 1;
            const std::array<std::int32_t, 3> triangles[2] = {{a, b, d}, {a, d, c}};
            for (const auto& t : triangles) {
                const unsigned char three = 3;
                std::fwrite(&three, 1, 1, out);
                std::fwrite(t.data(), 4, 3, out);
            }
        }
    if (std::fclose(out) != 0) Fail("cannot write " + name);
}


void Measure(const std::string& input, const std::string& scratch, int rounds) {
    const double mb = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
    const std::string output = scratch + "/out.pov";
    std::printf("%s: %.1f MB, best of %d rounds\n", std::filesystem::path(input).filename().c_str(), mb, rounds);
    const Outcome copy = InChild(rounds, [&] { Copy(input, output); });
    std::size_t vertices = 0, faces = 0;
    const Outcome assimp = InChild(rounds, [&] {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(input, 0);
        if (!scene || scene->mNumMeshes == 0) Fail(std::string("assimp: ") + importer.GetErrorString());
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            vertices += scene->mMeshes[m]->mNumVertices;
            faces += scene->mMeshes[m]->mNumFaces;
        }
        std::printf("  assimp loaded %zu vertices, %zu faces\n", vertices, faces);
    });
    auto line = [&](const char* name, const Outcome& f) {
        std::printf("  %-28s %7.3f s %8.1f MB/s  peak %7.1f MiB  %5.2f x copy  %5.2f x assimp's load\n", name,
                    f.seconds, mb / f.seconds, f.peakMb, f.seconds / copy.seconds,
                    f.seconds / assimp.seconds);
    };
    line("copy", copy);
    line("assimp ReadFile (load only)", assimp);
    line("meshmill read only", InChild(rounds, [&] {
        NullStatus status;
        ShownState shown;
        RunState state(shown, status);
        LineFile file;
        file.OpenRead(input);
        CountingSink sink;
        SolidInfo solid;
        ConvertOptions options;
        ReaderNamed("ply")->read(ReadRun{file, sink, solid, state, input, options});
        if (sink.facets == 0) Fail("no facet read");
    }));
    for (const char* form : {"union", "mesh2"}) {
        const bool mesh2 = std::strcmp(form, "mesh2") == 0;
        const Outcome f = InChild(rounds, [&] { ConvertWith("ply", input, output, mesh2 ? "mesh2" : nullptr); });
        line(mesh2 ? "meshmill to mesh2" : "meshmill flat", f);
    }
    std::filesystem::remove(output);
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments = ParseArguments(argc, argv, "--vertices", 2000000, false,
                                         "usage: ply_assimp [--vertices N] [--rounds N] [FILE.ply]\n");
    std::vector<std::string>& files = arguments.files;
    const std::string scratch = ScratchDirectory("meshmill-ply");
    if (files.empty()) {
        files.push_back(scratch + "/grid.ply");
        Generate(files.back(), arguments.size);
    }
    for (const std::string& file : files) Measure(file, scratch, arguments.rounds);
    std::filesystem::remove_all(scratch);
    return 0;
}
