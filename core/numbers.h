#pragma once
// Number text: the one syntax accepted for coordinates in render files, the "0.0000" text written
// to POV-Ray files and the short text of the bounds grid. Nothing here reads the C locale: the
// decimal separator is DecimalMark, which holds the point inside a PointScope.
// The in-place entries of the hot paths (ParseToken, PutCoordinate) are in core/numbers/in_place.h.
//
// Values are 80-bit extended (long double on x86-64: 64-bit significand, 15-bit exponent).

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

// The error ParseNumber raises for token.
EConvertError NumberError(std::string_view token);

// The same result by exact big-integer arithmetic only: the reference that any faster path of
// ParseNumber is checked against.
Extended ParseNumberReference(std::string_view token);

// The text of value by a pattern: "0.0000" (four decimals, or the long scientific form from 10^18
// on), or kMatrixPattern for the numbers of a placement's matrix, which multiply coordinates and
// so need more: up to twelve decimals, trailing zeros and a bare point dropped ("0.7071067812",
// "-25"), the same scientific form from 10^18 on. Uses DecimalMark.
inline constexpr std::string_view kMatrixPattern = "0.############";
ShortLine FormatNumber(Extended value, std::string_view pattern);

// The same text by exact digit rounding alone: the reference that the faster path is checked against.
ShortLine FormatNumberReference(Extended value, std::string_view pattern);

// The compact text of the number FormatNumber "0.0000" shows (PutCompactCoordinate of
// core/numbers/in_place.h): "1.5" for 1.5000, "-.25" for -0.2500, "0" for 0.0000. Uses DecimalMark.
ShortLine FormatCompactNumber(Extended value);

// The same made from FormatNumberReference's text by dropping what does not change its number:
// the reference for the compact text and for the units of CoordinateUnits.
ShortLine FormatCompactNumberReference(Extended value);

// The text of a bounds grid cell: three decimals, at most four significant digits, the short
// scientific form from 10000 on. Uses DecimalMark.
ShortLine DisplayNumber(Extended value) noexcept;

}  // namespace meshmill
