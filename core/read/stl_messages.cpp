#include "core/read/stl_messages.h"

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

const char* const NoBinaryStl = "Keine g\xFCltige bin\xE4re STL-Datei: ";

std::string Bytes(std::uint64_t n) { return Decimal(n) + (n == 1 ? " Byte" : " Bytes"); }

}  // namespace

EInOutError StlCutShort(std::uint64_t expected, std::uint64_t actual) {
    return EInOutError(ReadPastEnd, NoBinaryStl + Bytes(expected) + " erwartet, " + Decimal(actual) + " vorhanden");
}

EConvertError StlCountDisagrees(std::uint64_t count, std::uint64_t expected, std::uint64_t actual) {
    return EConvertError(NoBinaryStl + Decimal(count) + (count == 1 ? " Facette braucht " : " Facetten brauchen ") +
                         Bytes(expected) + ", vorhanden sind " + Decimal(actual));
}

EConvertError StlTextWithControlByte(std::uint64_t position, unsigned char byte, std::uint64_t expected,
                                     std::uint64_t actual) {
    constexpr char hex[] = "0123456789ABCDEF";
    const std::string code = {'0', 'x', hex[byte >> 4], hex[byte & 15]};
    return EConvertError("Keine g\xFCltige STL-Datei: beginnt mit solid, hat aber an Stelle " + Decimal(position) +
                         " das Steuerzeichen " + code + "; als bin\xE4re Datei " + Bytes(expected) + " erwartet, " +
                         Decimal(actual) + " vorhanden");
}

EConvertError StlUtf16Text() { return EConvertError("Die Datei ist UTF-16-Text, keine STL-Datei"); }

std::string StlBytesIgnored(std::uint64_t n) { return Bytes(n) + " nach der letzten Facette ignoriert"; }

EConvertError StlNotFinite(std::uint64_t facet) {
    return EConvertError("Facette " + Decimal(facet) + ": eine Ecke ist keine endliche Zahl");
}

EConvertError StlNoNumber(std::uint64_t line, std::string_view token) {
    // A line has no length limit, a message has (255 bytes): a long token is shown by its start,
    // so that the reason still fits.
    constexpr std::size_t Shown = 64;
    const std::string shown = token.size() > Shown ? std::string(token.substr(0, Shown)) + "..." : std::string(token);
    EConvertError error(AtLine(line) + NumberError(shown).Message());
    error.SetNumber(shown);
    error.SetLine(line);
    return error;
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
