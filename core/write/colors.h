#pragma once
// The pigment text of a solid: POV-Ray's "r,g,b" between "color rgb < " and " >".

#include <string_view>

#include "core/numbers.h"
#include "core/shortline.h"

namespace meshmill {

// A colour given as text (a render file's colour line, the batch tool's --color): its numbers
// joined by single commas. Pieces are split at blanks and tabs, and each must be a number as a
// whole, so that nothing but numbers reaches the pigment; raises EConvertError for any other piece.
ShortLine ColorText(std::string_view text);

// A colour computed from a file's bytes: each component (0 to 1) in the number text of the
// coordinates, joined by commas.
ShortLine ColorOfFractions(Extended red, Extended green, Extended blue);

}  // namespace meshmill
