#pragma once
// Where a line ends in the input: the search that every line read takes, inline for the readers
// that call it per line.

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace meshmill::line_ends {

inline constexpr char CR = 13;
inline constexpr char LF = 10;
inline constexpr char CtrlZ = 26;

// A line ends at CR, at LF and at the Ctrl-Z that ends the input.
constexpr bool EndsTake(char c) noexcept { return c == CR || c == LF || c == CtrlZ; }

// The index of the first CR, LF or Ctrl-Z among the n bytes at from, n when there is none.
inline std::size_t Find(const char* from, std::size_t n) noexcept {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(CR), lf = _mm_set1_epi8(LF), ctrlZ = _mm_set1_epi8(CtrlZ);
    for (; i + 16 <= n; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                                   _mm_cmpeq_epi8(block, ctrlZ));
        if (int mask = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < n && !EndsTake(from[i])) ++i;
    return i;
}

// The index of the first CR or LF among the n bytes at from, n when there is none: the line ends
// of text formats in which a Ctrl-Z is an ordinary byte.
inline std::size_t FindCrOrLf(const char* from, std::size_t n) noexcept {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(CR), lf = _mm_set1_epi8(LF);
    for (; i + 16 <= n; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf));
        if (int mask = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < n && from[i] != CR && from[i] != LF) ++i;
    return i;
}

}  // namespace meshmill::line_ends
