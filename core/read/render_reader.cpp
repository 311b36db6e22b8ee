#include "core/read/render_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/write/colors.h"
#include "core/read/facets.h"
#include "core/numbers.h"

namespace meshmill {

namespace {

// Reads lines until one holds keyword or the input ends; the last line read is left in line.
std::size_t SearchLine(LineFile& input, std::string_view keyword, ShortLine& line) {
    std::size_t p = 0;
    do {
        input.ReadLine(line);
        p = FindText(keyword, line);
        if (p > 0) break;
    } while (!input.AtEnd());
    return p;
}

// The loop's two questions about a line where it lies, in one pass: whether it holds "endsolid",
// and whether it holds "facet" but no "endfacet". Every "endfacet" holds a "facet" three bytes
// on, so the bytes before each "facet" decide the second. The view has room behind it, so
// blocks of sixteen bytes may reach past its end.
struct LineKind {
    bool ended, facet;
};
LineKind KindOf(std::string_view line) noexcept {
    const char* const text = line.data();
    const std::size_t n = line.size();
    // The first k bytes of the eight at p: one whole load, masked. Copying k bytes into a zeroed
    // word and reading it back would wait for the copy.
    auto word = [](const char* p, std::size_t k) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return k == 8 ? w : w & ((std::uint64_t{1} << (8 * k)) - 1);
    };
    static constexpr char kFacet[8] = "facet", kEndsolid[] = "endsolid";
    const std::uint64_t facet = word(kFacet, 5), endsolid = word(kEndsolid, 8), end = word(kEndsolid, 3);
    bool ended = false, anyFacet = false, endFacet = false;
    auto look = [&](std::size_t i) {
        if (text[i] == 'f' && i + 5 <= n && word(text + i, 5) == facet) {
            anyFacet = true;
            endFacet |= i >= 3 && word(text + i - 3, 3) == end;
        } else if (text[i] == 'e' && i + 8 <= n && word(text + i, 8) == endsolid) {
            ended = true;
        }
    };
#if defined(__SSE2__)
    // Only the places of an 'f' or an 'e' are looked at, found sixteen bytes at a time.
    const __m128i f = _mm_set1_epi8('f'), e = _mm_set1_epi8('e');
    for (std::size_t base = 0; base < n; base += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, f), _mm_cmpeq_epi8(block, e))));
        if (n - base < 16) mask &= (1u << (n - base)) - 1;
        for (; mask != 0; mask &= mask - 1) look(base + static_cast<std::size_t>(std::countr_zero(mask)));
    }
#else
    for (std::size_t i = 0; i < n; ++i) look(i);
#endif
    return {ended, anyFacet && !endFacet};
}

// One solid block from the current input position; nothing when no "solid" line is left.
void ConvertSolid(LineFile& input, MeshSink& sink, SolidInfo& solid, RunState& run) {
    TFace face;
    ShortLine line;

    std::size_t p = SearchLine(input, "solid", line);
    // Lines after the last solid start no block.
    if (p == 0) return;
    // One character after the keyword is skipped, whatever it is.
    solid.Name = TailFrom(line, static_cast<long>(p) + 6);
    run.BeginSolid(solid.Name);

    p = SearchLine(input, "color", line);
    solid.Color = ColorText(TailFrom(line, static_cast<long>(p) + 6));
    sink.BeginSolid(solid);

    // The current line starts as the colour line; the facet reader's lines never become it.
    if (run.Reference()) {
        while (FindText("endsolid", line) == 0 && !input.AtEnd()) {
            input.ReadLine(line);
            if (FindText("endfacet", line) == 0 && FindText("facet", line) > 0) {
                ReadFacetReference(input, face, run);
                sink.Facet(face);
            }
        }
    } else {
        // The same, with each line looked at where it lies and judged before the facet reader
        // moves on.
        bool ended = FindText("endsolid", line) > 0;
        while (!ended && !input.AtEnd()) {
            LineKind kind = KindOf(input.ReadLineView());
            ended = kind.ended;
            if (kind.facet) {
                ReadFacet(input, face, run);
                sink.Facet(face);
            }
        }
    }

    sink.EndSolid(solid);
    run.EndSolid();
}

}  // namespace

void ReadRenderFile(LineFile& input, MeshSink& sink, SolidInfo& solid, RunState& run) {
    sink.BeginFile("render");
    try {
        while (!input.AtEnd()) ConvertSolid(input, sink, solid, run);
    } catch (EConvertError& error) {
        // A number is refused on the line last read; counting costs one increment a line.
        if (error.Kind() == Fault::BadNumber && error.Line() == 0) error.SetLine(input.LinesRead());
        throw;
    }
    sink.EndFile();
}

void ReadRenderRun(const ReadRun& run) { ReadRenderFile(run.input, run.sink, run.solid, run.state); }

std::uint64_t TextFacetsAbout(std::string_view, std::uint64_t size) { return size / 250; }

}  // namespace meshmill
