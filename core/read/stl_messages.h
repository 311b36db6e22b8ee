#pragma once
// The errors of the STL readers, each naming the place in the file where reading stopped. The
// texts are Windows-1252, like every message of the core.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/warnings.h"

namespace meshmill {

// A binary file shorter than its 84-byte head.
EInOutError StlCutShort(std::uint64_t expected, std::uint64_t actual);
// A binary file whose size disagrees with its facet count (expected bytes, actual ones).
EConvertError StlCountDisagrees(std::uint64_t count, std::uint64_t expected, std::uint64_t actual);
// A file that starts as ASCII STL does, but is taken for binary by the control byte at position
// (from 1) of its first 84 bytes, and whose size does not fit its count either.
EConvertError StlTextWithControlByte(std::uint64_t position, unsigned char byte, std::uint64_t expected,
                                     std::uint64_t actual);
// A UTF-16 text file: no STL of either kind.
EConvertError StlUtf16Text();
// The warning for bytes after the counted facets of a binary file, fewer than one facet.
std::string StlBytesIgnored(std::uint64_t n);
// That warning told to sink, with its English form.
void WarnStlBytesIgnored(WarningSink& sink, std::uint64_t n);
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
