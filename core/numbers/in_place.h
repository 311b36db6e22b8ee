#pragma once
// Number text in place, for the hot paths that read and write coordinates where their lines lie:
// the facet reader's tokens and the writers that build their lines in the output buffer. Included
// from numbers/, those paths and the tests; everything else goes through core/numbers.h.

#include <cstddef>
#include <cstdint>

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

// The number the "0.0000" text of value shows, times 10^4, with its sign (zero has none): what
// tells two coordinates apart as their texts do, as an integer. False for a text of the long
// form or at MaxCoordinateUnits or more (a magnitude of 10^12 or more): only the text tells those.
constexpr std::int64_t MaxCoordinateUnits = 10'000'000'000'000'000;
bool CoordinateUnits(Extended value, std::int64_t& units) noexcept;

// The compact text of the number the "0.0000" text of value shows: the same value in fewer
// bytes, for files where length counts. No zeros after the last decimal, no point without
// decimals after it, no zero before the point: 1.5000 gives "1.5", -0.2500 "-.25", 0.0000 "0",
// 12.0000 "12"; the long form stays as it is. Writes up to MaxCoordinateText bytes at out and
// returns one past its last byte.
char* PutCompactCoordinate(Extended value, char* out) noexcept;
// The same text from the units CoordinateUnits gave.
char* PutCompactUnits(std::int64_t units, char* out) noexcept;

}  // namespace meshmill
