#pragma once
// The errors of the STL readers, each naming the place in the file where reading stopped. The
// texts are Windows-1252, like every message of the core.

#include <cstdint>
#include <string_view>

#include "core/errors.h"

namespace meshmill {

// A binary file shorter than its facet count says.
EInOutError StlCutShort(std::uint64_t expected, std::uint64_t actual);
// A corner coordinate of a binary file that is an infinity or not a number; facet counts from 1.
EConvertError StlNotFinite(std::uint64_t facet);
// A token of an ASCII file's vertex line that is no number.
EConvertError StlNoNumber(std::uint64_t line, std::string_view token);
// A vertex line without exactly three numbers.
EConvertError StlNotThreeNumbers(std::uint64_t line);
// A facet that closes with fewer than three corners or goes on past its third.
EConvertError StlNotThreeCorners(std::uint64_t line);
// A solid line of an ASCII file while the solid before it has not ended; name is that solid's.
EConvertError StlSolidNotEnded(std::uint64_t line, std::string_view name);
// An ASCII file that ends inside a solid (no endsolid): cut short, most likely.
EConvertError StlEndsInSolid(std::string_view name);
// A vertex line of an ASCII file outside any solid.
EConvertError StlCornerOutsideSolid(std::uint64_t line);
// A file that holds no facet at all.
EConvertError StlNoFacet();

}  // namespace meshmill
