#pragma once
// Number text: the one syntax accepted for coordinates in render files, the "0.0000" text written
// to POV-Ray files and the short text of the bounds grid. Nothing here reads the C locale: the
// decimal separator is DecimalMark, which holds the point inside a PointScope.
//
// Values are 80-bit extended (long double on x86-64: 64-bit significand, 15-bit exponent).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/shortline.h"

namespace meshmill {

using Extended = long double;

// The decimal separator: the user's outside a PointScope, the point inside one. One per thread,
// so that runs on several threads keep their own; each thread calls LoadDecimalMark first.
extern thread_local char DecimalMark;

// Sets DecimalMark once, at start-up, to the decimal point of the user's numeric locale
// (LC_ALL, then LC_NUMERIC, then LANG), without changing the process's locale. The point when
// none of them names a usable locale. Never fails.
void LoadDecimalMark() noexcept;

// The separator LoadDecimalMark would choose for the given locale name (empty: none set).
char DecimalMarkOfLocale(std::string_view localeName) noexcept;

// Sets DecimalMark to the point for its lifetime and puts the previous one back on every way out.
class PointScope {
public:
    PointScope() noexcept : saved_(DecimalMark) { DecimalMark = '.'; }
    ~PointScope() { DecimalMark = saved_; }
    PointScope(const PointScope&) = delete;
    PointScope& operator=(const PointScope&) = delete;

private:
    char saved_;
};

// One number token: blanks, one optional sign, digits with an optional DecimalMark, an optional
// exponent (E or e, optional sign, digits; reading stops once it reaches 500), blanks. Only the
// first 63 characters are examined and a NUL ends them. The result is the extended value nearest
// to the text, ties to even. Raises EConvertError("'<token>' ist kein gültiger Gleitkommawert")
// for any other text and for magnitudes beyond the extended range; too small becomes zero.
Extended ParseNumber(std::string_view token);

// ParseNumber of the token that starts at begin and runs to the next blank or to end, as the
// facet reader cuts its tokens; returns the token's end. Reads a common token in one pass, eight
// digits at a time: TokenSlack bytes after end must be readable (what they hold does not count).
constexpr std::size_t TokenSlack = 16;
const char* ParseToken(const char* begin, const char* end, Extended& value);

// The error ParseNumber raises for token.
EConvertError NumberError(std::string_view token);

// The same result by exact big-integer arithmetic only: the reference that any faster path of
// ParseNumber is checked against.
Extended ParseNumberReference(std::string_view token);

// A value rounded to decimal digits: magnitude = 0.Digits × 10^Exponent.
struct DigitRecord {
    std::int16_t Exponent = 0;
    bool Negative = false;
    char Digits[18] = {};        // no leading and no trailing "0"; empty for zero
    unsigned char Count = 0;     // number of digits used
    std::string_view DigitText() const noexcept { return {Digits, Count}; }
};

// First the 18 significant digits of the binary value (nearest), then half away from zero to
// decimals digits after the point, but no more than precision significant ones.
DigitRecord RoundDigits(Extended value, int precision, int decimals) noexcept;

// The text of value by a pattern; the system passes only "0.0000" (four decimals, or the long
// scientific form from 10^18 on). Uses DecimalMark.
ShortLine FormatNumber(Extended value, std::string_view pattern);

// The same text by RoundDigits alone: the reference that the faster path is checked against.
ShortLine FormatNumberReference(Extended value, std::string_view pattern);

// The "0.0000" text of FormatNumber written to out, which must hold MaxCoordinateText bytes;
// returns one past its last byte. For writers that build their lines in place.
constexpr std::size_t MaxCoordinateText = 32;
char* PutCoordinate(Extended value, char* out) noexcept;

// The text of a bounds grid cell: three decimals, at most four significant digits, the short
// scientific form from 10000 on. Uses DecimalMark.
ShortLine DisplayNumber(Extended value) noexcept;

}  // namespace meshmill
