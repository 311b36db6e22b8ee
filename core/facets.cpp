#include "core/facets.h"

#include "core/numbers.h"

namespace meshmill {

namespace {

constexpr bool IsStartChar(char c) noexcept {
    return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

struct StartChars {
    bool is[256];
    constexpr StartChars() : is() {
        for (int c = 0; c < 256; ++c) is[c] = IsStartChar(static_cast<char>(c));
    }
};
constexpr StartChars kStart;

}  // namespace

void ReadPointLine(LineFile& input, T3Pnt& point) {
    PointScope scope;
    ShortLine line;
    input.ReadLine(line);
    const std::size_t L = line.Length();

    Extended* components[3] = {&point.X, &point.Y, &point.Z};
    std::size_t p = 1;
    // At most three tokens are read; the rest of the line is not examined.
    for (int c = 0; c < 3 && p <= L; ++c) {
        while (p <= L && !IsStartChar(line.At(p))) ++p;
        if (p > L) break;
        // A token runs from its start character to the next blank or the end of the line.
        std::size_t n = 1;
        while (p + n <= L && line.At(p + n) != ' ') ++n;
        *components[c] = ParseNumberReference(line.View().substr(p - 1, n));
        p += n;
    }

    RaiseMax(*MaxPnt, point.X, point.Y, point.Z);
    LowerMin(*MinPnt, point.X, point.Y, point.Z);
}

void ReadFacet(LineFile& input, TFace& face) {
    if (!input.AtEnd())
        for (T3Pnt& normal : face.Normals) ReadPointLine(input, normal);

    // Consumes anything, "facet", "endfacet" and "endsolid" lines included.
    ShortLine line;
    do {
        input.ReadLine(line);
        if (FindText("outer loop", line) > 0) break;
    } while (!input.AtEnd());

    if (!input.AtEnd())
        for (T3Pnt& vertex : face.Vertices) ReadPointLine(input, vertex);
}

void ReadPointLineDirect(LineFile& input, T3Pnt& point) {
    PointScope scope;
    std::string_view line = input.ReadLineView();
    const char* p = line.data();
    const char* const end = p + line.size();

    Extended* components[3] = {&point.X, &point.Y, &point.Z};
    for (int c = 0; c < 3; ++c) {
        while (p < end && !kStart.is[static_cast<unsigned char>(*p)]) ++p;
        if (p == end) break;
        p = ParseToken(p, end, *components[c]);
    }

    RaiseMax(*MaxPnt, point.X, point.Y, point.Z);
    LowerMin(*MinPnt, point.X, point.Y, point.Z);
}

void ReadFacetDirect(LineFile& input, TFace& face) {
    if (!input.AtEnd())
        for (T3Pnt& normal : face.Normals) ReadPointLineDirect(input, normal);

    // Consumes anything, "facet", "endfacet" and "endsolid" lines included.
    while (FindText("outer loop", input.ReadLineView()) == 0 && !input.AtEnd()) continue;

    if (!input.AtEnd())
        for (T3Pnt& vertex : face.Vertices) ReadPointLineDirect(input, vertex);
}

}  // namespace meshmill
