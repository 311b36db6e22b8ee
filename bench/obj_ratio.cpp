// OBJ conversion against a plain copy of the same file and against two libraries that only load it
// into memory (tinyobjloader and assimp, as Debian ships them), in one run. It generates a torus
// of 2 million vertices (six decimals, as exporters write them) and 4 million triangles, once with
// positions only and once with texture coordinates and normals per vertex, in a private temporary
// directory, and converts each flat and to mesh2; files named on the command line are measured
// as well.
//
//   obj_ratio [--vertices N] [--rounds N] [FILE...]

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "bench/ratio_support.h"

namespace {

using namespace meshmill;
using namespace meshmill::ratio;

// A torus of rows x columns vertices, each quad two triangles; with attributes each vertex has its
// texture coordinates and normal, and faces are v/vt/vn.
void Generate(const std::string& name, long vertices, bool attributes) {
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (!out) Fail("cannot create " + name);
    const long rows = std::max(3L, static_cast<long>(std::sqrt(static_cast<double>(vertices) / 2)));
    const long columns = std::max(3L, vertices / rows);
    std::fprintf(out, "# generated torus, %ld vertices\no Torus\n", rows * columns);
    for (long i = 0; i < rows; ++i)
        for (long j = 0; j < columns; ++j) {
            const double u = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(rows);
            const double v = 2 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(columns);
            std::fprintf(out, "v %.6f %.6f %.6f\n", (30 + 10 * std::cos(v)) * std::cos(u), (30 + 10 * std::cos(v)) * std::sin(u),
                         10 * std::sin(v));
            if (attributes) {
                std::fprintf(out, "vt %.6f %.6f\n", static_cast<double>(i) / static_cast<double>(rows),
                             static_cast<double>(j) / static_cast<double>(columns));
                std::fprintf(out, "vn %.6f %.6f %.6f\n", std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v));
            }
        }
    auto at = [&](long i, long j) { return (i % rows) * columns + (j % columns) + 1; };
    for (long i = 0; i < rows; ++i)
        for (long j = 0; j < columns; ++j) {
            const long a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (attributes)
                std::fprintf(out, "f %ld/%ld/%ld %ld/%ld/%ld %ld/%ld/%ld\nf %ld/%ld/%ld %ld/%ld/%ld %ld/%ld/%ld\n", a, a, a, b, b,
                             b, c, c, c, a, a, a, c, c, c, d, d, d);
            else
                std::fprintf(out, "f %ld %ld %ld\nf %ld %ld %ld\n", a, b, c, a, c, d);
        }
    if (std::fclose(out) != 0) Fail("cannot write " + name);
}

void Measure(const std::string& input, const std::string& scratch, int rounds) {
    const double mb = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
    const std::string output = scratch + "/out.pov";
    std::printf("%s: %.1f MB\n", std::filesystem::path(input).filename().c_str(), mb);
    const double copy = BestSeconds(rounds, [&] { Copy(input, output); });
    std::printf("  %-28s %7.3f s %8.1f MB/s\n", "copy", copy, mb / copy);

    std::size_t loaded = 0;
    const double tiny = BestSeconds(rounds, [&] {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, input.c_str(), nullptr, true, false))
            Fail(input + ": tinyobjloader: " + err);
        loaded = 0;
        for (const tinyobj::shape_t& shape : shapes) loaded += shape.mesh.num_face_vertices.size();
    });
    std::printf("  %-28s %7.3f s %8.1f MB/s  %5.2f x copy  (%zu triangles)\n", "tinyobjloader, load only", tiny, mb / tiny,
                tiny / copy, loaded);
    const double assimp = BestSeconds(rounds, [&] {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(input, 0);
        if (!scene) Fail(input + ": assimp: " + importer.GetErrorString());
        loaded = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) loaded += scene->mMeshes[m]->mNumFaces;
    });
    std::printf("  %-28s %7.3f s %8.1f MB/s  %5.2f x copy  (%zu triangles)\n", "assimp, load only", assimp, mb / assimp,
                assimp / copy, loaded);

    for (const char* form : {"union", "mesh2"}) {
        std::uint64_t facets = 0;
        const double seconds = BestSeconds(rounds, [&] { facets = ConvertWith("obj", input, output, form, true).facets; });
        const std::string name = std::string("Meshmill, ") + (std::string(form) == "union" ? "flat" : "mesh2");
        std::printf("  %-28s %7.3f s %8.1f MB/s  %5.2f x copy  %5.2f x tinyobjloader  %5.2f x assimp  (%llu triangles, "
                    "%.0f MB written)\n",
                    name.c_str(), seconds, mb / seconds, seconds / copy, seconds / tiny, seconds / assimp,
                    static_cast<unsigned long long>(facets), static_cast<double>(std::filesystem::file_size(output)) / 1e6);
    }
    std::filesystem::remove(output);
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments =
        ParseArguments(argc, argv, "--vertices", 2000000, false, "usage: obj_ratio [--vertices N] [--rounds N] [FILE...]\n");
    const long vertices = std::max(9L, arguments.size);
    const int rounds = arguments.rounds;

    const std::string scratch = ScratchDirectory("meshmill-obj");
    struct Cleanup {
        std::string dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{scratch};

    std::printf("best of %d rounds, buffer %zu bytes\n", rounds, LineFile::DefaultBufferSize);
    for (bool attributes : {false, true}) {
        const std::string name = scratch + (attributes ? "/torus_vt_vn.obj" : "/torus.obj");
        Generate(name, vertices, attributes);
        Measure(name, scratch, rounds);
        std::filesystem::remove(name);
    }
    for (const std::string& file : arguments.files) Measure(file, scratch, rounds);
    return 0;
}
