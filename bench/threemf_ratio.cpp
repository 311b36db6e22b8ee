// 3MF reading in one run: a generated package of a million triangles (one mesh, a height field
// with six decimals as exporters write them), converted flat and as mesh2, against a copy of a
// file of the model's uncompressed size and against lib3mf's and assimp's load alone (those
// found when this was built). Each case runs in a child process of its own, so that its peak
// memory is its own; the time is the best of the rounds.
//
//   threemf_ratio [--triangles N] [--rounds N] [FILE.3mf...]
//   threemf_ratio [--triangles N] --write FILE.3mf    (only writes the generated package)

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_support.h"

#ifdef MESHMILL_HAVE_LIB3MF
#include <Model/COM/NMR_DLLInterfaces.h>
#endif
#ifdef MESHMILL_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

using namespace meshmill;
using namespace meshmill::ratio;

// A height field of columns x rows quads, two triangles each: as nearly square as the count allows.
std::string Model(long triangles) {
    const long quads = std::max(1L, triangles / 2);
    long rows = std::max(1L, static_cast<long>(std::sqrt(static_cast<double>(quads))));
    while (quads % rows != 0) --rows;
    const long columns = quads / rows;
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
        "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n<resources>\n<object id=\"1\" "
        "type=\"model\" name=\"Field\">\n<mesh>\n<vertices>\n";
    char line[256];
    for (long j = 0; j <= rows; ++j)
        for (long i = 0; i <= columns; ++i) {
            const double x = i * 0.125, y = j * 0.125, z = 3 * std::sin(x * 0.05) * std::cos(y * 0.07) + 0.001 * (i % 7);
            std::snprintf(line, sizeof line, "<vertex x=\"%.6f\" y=\"%.6f\" z=\"%.6f\" />\n", x, y, z);
            xml += line;
        }
    xml += "</vertices>\n<triangles>\n";
    for (long j = 0; j < rows; ++j)
        for (long i = 0; i < columns; ++i) {
            const long a = j * (columns + 1) + i, b = a + 1, c = a + columns + 1, d = c + 1;
            std::snprintf(line, sizeof line, "<triangle v1=\"%ld\" v2=\"%ld\" v3=\"%ld\" />\n<triangle v1=\"%ld\" v2=\"%ld\" v3=\"%ld\" />\n",
                          a, b, d, a, d, c);
            xml += line;
        }
    xml += "</triangles>\n</mesh>\n</object>\n</resources>\n<build>\n<item objectid=\"1\" />\n</build>\n</model>\n";
    return xml;
}

void WritePackage(const std::string& name, const std::string& model) {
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
    for (const auto* entry : {&types, &rels, &model}) {
        const char* path = entry == &types ? "[Content_Types].xml" : entry == &rels ? "_rels/.rels" : "3D/3dmodel.model";
        zip_source_t* source = zip_source_buffer(archive, entry->data(), entry->size(), 0);
        if (!source || zip_file_add(archive, path, source, ZIP_FL_OVERWRITE) < 0) Fail("cannot add " + std::string(path));
    }
    if (zip_close(archive) != 0) Fail("cannot write " + name);
}

// The uncompressed size of the package's model, as the copy's size.
std::uint64_t ModelSize(const std::string& name) {
    int error = 0;
    zip_t* archive = zip_open(name.c_str(), ZIP_RDONLY, &error);
    if (!archive) Fail("cannot open " + name);
    zip_stat_t st;
    if (zip_stat(archive, "3D/3dmodel.model", ZIP_FL_NOCASE, &st) != 0) Fail(name + " has no 3D/3dmodel.model");
    zip_discard(archive);
    return st.size;
}



void Measure(const std::string& input, const std::string& scratch, int rounds) {
    const double packageMb = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
    const std::uint64_t modelBytes = ModelSize(input);
    // The copy: a file of the model's uncompressed size, read and written through one buffer.
    const std::string plain = scratch + "/plain", copied = scratch + "/copied", output = scratch + "/out.pov";
    {
        std::FILE* file = std::fopen(plain.c_str(), "wb");
        if (!file) Fail("cannot create " + plain);
        std::string block(1 << 20, 'x');
        for (std::uint64_t left = modelBytes; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            if (std::fwrite(block.data(), 1, n, file) != n) Fail("cannot write " + plain);
            left -= n;
        }
        std::fclose(file);
    }
    std::printf("%s: package %.1f MB, model %.1f MB uncompressed\n", std::filesystem::path(input).filename().c_str(),
                packageMb, static_cast<double>(modelBytes) / 1e6);
    std::printf("  %-24s %9s %9s %10s\n", "case", "seconds", "x copy", "peak MB");
    const Outcome copy = InChild(rounds, [&] { Copy(plain, copied); });
    auto show = [&](const char* name, const Outcome& o) {
        std::printf("  %-24s %9.3f %9.2f %10.1f\n", name, o.seconds, o.seconds / copy.seconds, o.peakMb);
    };
    show("copy (model's size)", copy);
    show("meshmill flat", InChild(rounds, [&] { ConvertWith("3mf", input, output); }));
    show("meshmill mesh2", InChild(rounds, [&] { ConvertWith("3mf", input, output, "mesh2"); }));
#ifdef MESHMILL_HAVE_LIB3MF
    show("lib3mf load", InChild(rounds, [&] {
             NMR::PLib3MFModel* model = nullptr;
             NMR::PLib3MFModelReader* reader = nullptr;
             if (NMR::lib3mf_createmodel(&model) != 0 || NMR::lib3mf_model_queryreader(model, "3mf", &reader) != 0 ||
                 NMR::lib3mf_reader_readfromfileutf8(reader, input.c_str()) != 0)
                 Fail("lib3mf cannot read " + input);
             NMR::lib3mf_release(reader);
             NMR::lib3mf_release(model);
         }));
#endif
#ifdef MESHMILL_HAVE_ASSIMP
    show("assimp load", InChild(rounds, [&] {
             Assimp::Importer importer;
             const aiScene* scene = importer.ReadFile(input, 0);
             if (!scene || scene->mNumMeshes == 0) Fail("assimp cannot read " + input);
         }));
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, "--triangles", 1000000, true,
                                               "usage: threemf_ratio [--triangles N] [--rounds N] [FILE.3mf...]\n"
                                               "       threemf_ratio [--triangles N] --write FILE.3mf\n");
    const int rounds = arguments.rounds;
    if (!arguments.write.empty()) {
        WritePackage(arguments.write, Model(arguments.size));
        return 0;
    }
    const std::string scratch = ScratchDirectory("meshmill-3mf");
    const std::string generated = scratch + "/field.3mf";
    WritePackage(generated, Model(arguments.size));
    Measure(generated, scratch, rounds);
    for (const std::string& file : arguments.files) Measure(file, scratch, rounds);
    std::filesystem::remove_all(scratch);
    return 0;
}
