#include "core/read/facets.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/numbers.h"
#include "core/numbers/direct.h"
#include "core/numbers/token_cache.h"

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

// The first start character from p on, or end. Sixteen bytes at a time: the line view has room
// behind it, and bits for bytes at or past end are dropped.
const char* NextStart(const char* p, const char* const end) noexcept {
#if defined(__SSE2__)
    const __m128i plus = _mm_set1_epi8('+'), minus = _mm_set1_epi8('-'), point = _mm_set1_epi8('.');
    // '0' to '9' moved to the lowest signed bytes, so that one comparison finds them.
    const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m128i digitLimit = _mm_set1_epi8(static_cast<char>(0x80 + 10));
    while (p < end) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(block, plus), _mm_cmpeq_epi8(block, minus));
        __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(block, shift), digitLimit);
        __m128i hit = _mm_or_si128(_mm_or_si128(sign, digit), _mm_cmpeq_epi8(block, point));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (end - p < 16) mask &= (1u << (end - p)) - 1;
        if (mask) return p + std::countr_zero(mask);
        p += 16;
    }
    return end;
#else
    while (p < end && !kStart.is[static_cast<unsigned char>(*p)]) ++p;
    return p;
#endif
}

}  // namespace

void ReadPointLineReference(LineFile& input, T3Pnt& point, RunState& run) {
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

    run.Widen(point);
}

void ReadFacetReference(LineFile& input, TFace& face, RunState& run) {
    if (!input.AtEnd())
        for (T3Pnt& normal : face.Normals) ReadPointLineReference(input, normal, run);

    // Consumes anything, "facet", "endfacet" and "endsolid" lines included.
    ShortLine line;
    do {
        input.ReadLine(line);
        if (FindText("outer loop", line) > 0) break;
    } while (!input.AtEnd());

    if (!input.AtEnd())
        for (T3Pnt& vertex : face.Vertices) ReadPointLineReference(input, vertex, run);
}

static_assert(LineFile::ViewSlack >= TokenSlack && LineFile::ViewSlack >= 16, "line views are read with their slack");

namespace {

// The values of a point that was just read; no bounds.
void ReadValues(LineFile& input, T3Pnt& point, TokenCache& tokens) {
    std::string_view line = input.ReadLineView();
    const char* p = line.data();
    const char* const end = p + line.size();

    Extended* components[3] = {&point.X, &point.Y, &point.Z};
    for (int c = 0; c < 3; ++c) {
        // Tokens mostly stand one blank apart.
        if (p + 1 < end && *p == ' ' && kStart.is[static_cast<unsigned char>(p[1])])
            ++p;
        else
            p = NextStart(p, end);
        if (p == end) break;
        p = tokens.Read(p, end, *components[c]);
    }
}

// The bounds of a facet's points, widened in the order they were read, one point late: the
// values were just stored in two parts, which loading them whole at once would wait for. The
// last one at the end, also when a later line is refused.
class LateBounds {
public:
    explicit LateBounds(RunState& run) : run_(run), tokens_(run.Tokens()) {}
    LateBounds(const LateBounds&) = delete;
    LateBounds& operator=(const LateBounds&) = delete;
    ~LateBounds() {
        if (last_) run_.Widen(*last_);
    }
    void Read(LineFile& input, T3Pnt& point) {
        ReadValues(input, point, tokens_);
        if (last_) run_.Widen(*last_);
        last_ = &point;
    }

private:
    RunState& run_;
    TokenCache& tokens_;
    const T3Pnt* last_ = nullptr;
};

}  // namespace

void ReadPointLine(LineFile& input, T3Pnt& point, RunState& run) {
    PointScope scope;
    ReadValues(input, point, run.Tokens());
    run.Widen(point);
}

void ReadFacet(LineFile& input, TFace& face, RunState& run) {
    PointScope scope;
    LateBounds bounds(run);
    if (!input.AtEnd())
        for (T3Pnt& normal : face.Normals) bounds.Read(input, normal);

    // Consumes anything, "facet", "endfacet" and "endsolid" lines included.
    while (FindText("outer loop", input.ReadLineView()) == 0 && !input.AtEnd()) continue;

    if (!input.AtEnd())
        for (T3Pnt& vertex : face.Vertices) bounds.Read(input, vertex);
}

}  // namespace meshmill
