// Writes a binary STL whose facets carry colours in the attribute word (a set top bit, blue in the
// low five bits), for measuring the memory and speed of coloured input:
//
//   make_colored_stl KIND FACETS FILE
//
// KIND: "none" (no facet colour), "single" (every facet one colour), "first" (the first facet one
// colour, every later one another) or "cycle" (facet i takes colour i mod 32768, every colour the
// five bits can hold). The corners are the same for every kind.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutFloat(unsigned char* p, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    Put32(p, v);
}

std::uint16_t ColorOf(const std::string& kind, std::uint64_t facet) {
    if (kind == "none") return 0;
    if (kind == "single") return 0x8000 | 31;
    if (kind == "first") return facet == 0 ? 0x8000 | 31 : 0x8000 | 31 << 10;
    return static_cast<std::uint16_t>(0x8000 | facet % 32768);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_colored_stl none|single|first|cycle FACETS FILE\n");
        return 2;
    }
    const std::string kind = argv[1];
    if (kind != "none" && kind != "single" && kind != "first" && kind != "cycle") {
        std::fprintf(stderr, "make_colored_stl: unknown kind %s\n", argv[1]);
        return 2;
    }
    const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
    if (count > UINT32_MAX) {
        std::fprintf(stderr, "make_colored_stl: at most %u facets\n", UINT32_MAX);
        return 2;
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        std::perror(argv[3]);
        return 1;
    }
    unsigned char head[84] = {};
    std::memcpy(head, "coloured facets", 15);
    Put32(head + 80, static_cast<std::uint32_t>(count));
    std::fwrite(head, 1, sizeof head, out);
    std::vector<unsigned char> chunk;
    for (std::uint64_t f = 0; f < count; ++f) {
        unsigned char record[50] = {};
        PutFloat(record + 8, 1);  // the normal, +z
        // A small right triangle on a grid, a quarter unit apart.
        const float x = static_cast<float>(f % 1024) * 0.25f, y = static_cast<float>(f / 1024 % 1024) * 0.25f,
                    z = static_cast<float>(f / (1024 * 1024)) * 0.5f;
        const float corners[9] = {x, y, z, x + 0.25f, y, z, x, y + 0.25f, z};
        for (int i = 0; i < 9; ++i) PutFloat(record + 12 + 4 * i, corners[i]);
        const std::uint16_t attribute = ColorOf(kind, f);
        record[48] = static_cast<unsigned char>(attribute & 0xFF);
        record[49] = static_cast<unsigned char>(attribute >> 8);
        chunk.insert(chunk.end(), record, record + sizeof record);
        if (chunk.size() >= (1 << 20) || f + 1 == count) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            chunk.clear();
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
