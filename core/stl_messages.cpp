#include "core/stl_messages.h"

#include <charconv>
#include <string>

#include "core/lines.h"
#include "core/numbers.h"

namespace meshmill {

namespace {

std::string Decimal(std::uint64_t n) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

std::string AtLine(std::uint64_t line) { return "Zeile " + Decimal(line) + ": "; }

}  // namespace

EInOutError StlCutShort(std::uint64_t expected, std::uint64_t actual) {
    return EInOutError(ReadPastEnd, "Bin\xE4re STL-Datei zu kurz: " + Decimal(expected) + " Bytes erwartet, " +
                                        Decimal(actual) + " vorhanden");
}

EConvertError StlNotFinite(std::uint64_t facet) {
    return EConvertError("Facette " + Decimal(facet) + ": eine Ecke ist keine endliche Zahl");
}

EConvertError StlNoNumber(std::uint64_t line, std::string_view token) {
    // A line has no length limit, a message has (255 bytes): a long token is shown by its start,
    // so that the reason still fits.
    constexpr std::size_t Shown = 64;
    if (token.size() > Shown) return EConvertError(AtLine(line) + NumberError(std::string(token.substr(0, Shown)) + "...").Message());
    return EConvertError(AtLine(line) + NumberError(token).Message());
}

EConvertError StlNotThreeNumbers(std::uint64_t line) {
    return EConvertError(AtLine(line) + "eine Ecke braucht drei Zahlen");
}

EConvertError StlNotThreeCorners(std::uint64_t line) {
    return EConvertError(AtLine(line) + "eine Facette braucht drei Ecken");
}

// Names keep their bytes as they are; whoever shows a message escapes what needs it.
EConvertError StlSolidNotEnded(std::uint64_t line, std::string_view name) {
    return EConvertError(AtLine(line) + "Solid '" + std::string(name) + "' endet ohne endsolid");
}

EConvertError StlEndsInSolid(std::string_view name) {
    return EConvertError("Die STL-Datei endet in Solid '" + std::string(name) + "' ohne endsolid");
}

EConvertError StlCornerOutsideSolid(std::uint64_t line) {
    return EConvertError(AtLine(line) + "eine Ecke au\xDF" "erhalb eines Solids");
}

EConvertError StlNoFacet() { return EConvertError("Die STL-Datei enth\xE4lt keine Facette"); }

}  // namespace meshmill
