#pragma once
// Number text in place, for the hot paths that read and write coordinates where their lines lie:
// the facet reader's tokens and the writers that build their lines in the output buffer. Included
// from numbers/, those paths and the tests; everything else goes through core/numbers.h.

#include <cstddef>

#include "core/numbers.h"

namespace meshmill {

// ParseNumber of the token that starts at begin and runs to the next blank or to end, as the
// facet reader cuts its tokens; returns the token's end. Reads a common token in one pass, eight
// digits at a time: TokenSlack bytes after end must be readable (what they hold does not count).
constexpr std::size_t TokenSlack = 16;
const char* ParseToken(const char* begin, const char* end, Extended& value);

// The "0.0000" text of FormatNumber written to out, which must hold MaxCoordinateText bytes;
// returns one past its last byte. For writers that build their lines in place.
constexpr std::size_t MaxCoordinateText = 32;
char* PutCoordinate(Extended value, char* out) noexcept;

}  // namespace meshmill
