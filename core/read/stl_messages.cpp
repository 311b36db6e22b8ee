/*
 * Words the STL readers' errors and one warning in German, and attaches an English format whose %s
 * marks are filled from a list of values. Errors are built and returned, so the caller does the
 * throwing. Most go through Worded, which adds the English form and, for ASCII input, the line. A
 * value therefore goes in twice, spliced into the German text and listed for the English one, and
 * the list must follow the order of the marks.
 */
#include "core/read/stl_messages.h"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "core/lines.h"
#include "core/numbers.h"

namespace meshmill {

namespace {

// The largest 64-bit value has 20 digits, so 24 characters suffice and the error code of to_chars
// needs no check. to_chars writes no terminating NUL, hence the string is built from the range up
// to ptr.
std::string Decimal(std::uint64_t n) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// Only the German text carries the line as words; the English formats leave it out, because Worded
// hands it to SetLine.
std::string AtLine(std::uint64_t line) { return "Zeile " + Decimal(line) + ": "; }

const char* const NoBinaryStl = "Keine g\xFCltige bin\xE4re STL-Datei: ";

// Zero takes the plural: 0 gives "0 Bytes", 1 gives "1 Byte".
std::string Bytes(std::uint64_t n) { return Decimal(n) + (n == 1 ? " Byte" : " Bytes"); }

}  // namespace

// The error with its English form; the line, where it has one, goes to the error's line.
template <class Error>
Error Worded(Error error, const char* english, std::vector<std::string> values, std::uint64_t line = 0) {
    error.SetEnglish(english, std::move(values));
    // Lines count from 1, so the default 0 means that the error has no line and SetLine is not
    // called.
    if (line > 0) error.SetLine(line);
    return error;
}

EInOutError StlCutShort(std::uint64_t expected, std::uint64_t actual) {
    return Worded(EInOutError(ReadPastEnd, NoBinaryStl + Bytes(expected) + " erwartet, " + Decimal(actual) + " vorhanden"),
                  N_("not a valid binary STL file: %s bytes expected, the file has %s"),
                  {Decimal(expected), Decimal(actual)});
}

EConvertError StlCountDisagrees(std::uint64_t count, std::uint64_t expected, std::uint64_t actual) {
    // With count 2 and a size of 150 this reads "2 Facetten brauchen 184 Bytes, vorhanden sind
    // 150", as 84 + 2 * 50 is 184. Both English formats take the same three values, so singular
    // and plural can share one list.
    return Worded(EConvertError(NoBinaryStl + Decimal(count) + (count == 1 ? " Facette braucht " : " Facetten brauchen ") +
                                Bytes(expected) + ", vorhanden sind " + Decimal(actual)),
                  count == 1 ? N_("a binary STL file of %s facet needs %s bytes, the file has %s")
                             : N_("a binary STL file of %s facets needs %s bytes, the file has %s"),
                  {Decimal(count), Decimal(expected), Decimal(actual)});
}

EConvertError StlTextWithControlByte(std::uint64_t position, unsigned char byte, std::uint64_t expected,
                                     std::uint64_t actual) {
    constexpr char hex[] = "0123456789ABCDEF";
    // One digit per half of the byte: 0x1F gives hex[1] and hex[15], so "0x1F". The byte must stay
    // unsigned, as a negative one would index before the array.
    const std::string code = {'0', 'x', hex[byte >> 4], hex[byte & 15]};
    return Worded(EConvertError("Keine g\xFCltige STL-Datei: beginnt mit solid, hat aber an Stelle " + Decimal(position) +
                                " das Steuerzeichen " + code + "; als bin\xE4re Datei " + Bytes(expected) +
                                " erwartet, " + Decimal(actual) + " vorhanden"),
                  N_("not a valid STL file: starts with solid, but its byte %s is the control character %s; as a "
                     "binary file %s bytes expected, the file has %s"),
                  {Decimal(position), code, Decimal(expected), Decimal(actual)});
}

EConvertError StlUtf16Text() {
    return Worded(EConvertError("Die Datei ist UTF-16-Text, keine STL-Datei"), N_("UTF-16 text, not an STL file"), {});
}

std::string StlBytesIgnored(std::uint64_t n) { return Bytes(n) + " nach der letzten Facette ignoriert"; }

void WarnStlBytesIgnored(WarningSink& sink, std::uint64_t n) {
    // The German text is complete with its number and unit, while the English format holds the
    // unit itself and takes the bare number.
    sink.Tell(StlBytesIgnored(n),
              n == 1 ? N_("%s byte after the last facet ignored") : N_("%s bytes after the last facet ignored"),
              {Decimal(n)});
}

EConvertError StlNotFinite(std::uint64_t facet) {
    return Worded(EConvertError("Facette " + Decimal(facet) + ": eine Ecke ist keine endliche Zahl"),
                  N_("facet %s: a corner is not a finite number"), {Decimal(facet)});
}

EConvertError StlNoNumber(std::uint64_t line, std::string_view token) {
    // A line has no length limit, a message has (255 bytes): a long token is shown by its start,
    // so that the reason still fits.
    constexpr std::size_t Shown = 64;
    // A token of 64 bytes is shown whole; one of 65 becomes its first 64 and three dots, 67 in
    // all.
    const std::string shown = token.size() > Shown ? std::string(token.substr(0, Shown)) + "..." : std::string(token);
    // Worded is not used here: the text comes from NumberError, and the token is stored by
    // SetNumber instead of an English format.
    EConvertError error(AtLine(line) + NumberError(shown).Message());
    error.SetNumber(shown);
    error.SetLine(line);
    return error;
}

EConvertError StlNotThreeNumbers(std::uint64_t line) {
    return Worded(EConvertError(AtLine(line) + "eine Ecke braucht drei Zahlen"), N_("a corner needs three numbers"), {},
                  line);
}

EConvertError StlNotThreeCorners(std::uint64_t line) {
    return Worded(EConvertError(AtLine(line) + "eine Facette braucht drei Ecken"), N_("a facet needs three corners"),
                  {}, line);
}

// Names keep their bytes as they are; whoever shows a message escapes what needs it.
EConvertError StlSolidNotEnded(std::uint64_t line, std::string_view name) {
    return Worded(EConvertError(AtLine(line) + "Solid '" + std::string(name) + "' endet ohne endsolid"),
                  N_("solid '%s' ends without endsolid"), {std::string(name)}, line);
}

EConvertError StlEndsInSolid(std::string_view name) {
    // The end of the file is no particular line, so the line keeps its default of 0.
    return Worded(EConvertError("Die STL-Datei endet in Solid '" + std::string(name) + "' ohne endsolid"),
                  N_("the file ends inside solid '%s' (no endsolid)"), {std::string(name)});
}

EConvertError StlCornerOutsideSolid(std::uint64_t line) {
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
    // and the e of "erhalb" is one.
    return Worded(EConvertError(AtLine(line) + "eine Ecke au\xDF" "erhalb eines Solids"),
                  N_("a corner outside any solid"), {}, line);
}

EConvertError StlNoFacet() {
    return Worded(EConvertError("Die STL-Datei enth\xE4lt keine Facette"), N_("the file holds no facet"), {});
}

}  // namespace meshmill
