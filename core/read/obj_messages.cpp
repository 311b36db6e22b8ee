/*
 * Words each fault and warning twice, as a finished German text and as an English format whose
 * values fill its %s in order; a change to one needs the same change to the other. Faults are
 * returned for the caller to throw and carry the line as a field too, which is why their English
 * texts leave it out. Warnings go straight to the sink, so a caller that has none must not call
 * them; those about material files name file and line in both texts.
 */
#include "core/read/obj_messages.h"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.h"

namespace meshmill {

namespace {

std::string Decimal(std::uint64_t n) {
    // Room for the 20 digits of the largest value; without a terminator the returned pointer alone
    // marks the end.
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

std::string AtLine(std::uint64_t line) { return "Zeile " + Decimal(line) + ": "; }

// A line has no length limit, a message has (255 bytes): a long token is shown by its start.
std::string Shown(std::string_view token) {
    constexpr std::size_t Longest = 64;
    // 64 bytes stay whole, 65 become 67: the first 64 and three dots.
    return token.size() > Longest ? std::string(token.substr(0, Longest)) + "..." : std::string(token);
}

// german must already hold the line, and values must have one entry for each %s of english.
EConvertError Worded(std::string german, const char* english, std::vector<std::string> values, std::uint64_t line) {
    EConvertError error(german);
    error.SetEnglish(english, std::move(values));
    error.SetLine(line);
    return error;
}

}  // namespace

EConvertError ObjNoNumber(std::uint64_t line, std::string_view token) {
    const std::string shown = Shown(token);
    // The reason comes from NumberError, so the token is handed over with SetNumber instead of an
    // English format as in Worded.
    EConvertError error(AtLine(line) + NumberError(shown).Message());
    error.SetNumber(shown);
    error.SetLine(line);
    return error;
}

// ObjReader uses this only for a token its number parser refused: "1e5000" comes here, while "1e",
// which has no exponent digits, goes to ObjNoNumber.
EConvertError ObjNotFinite(std::uint64_t line, std::string_view token) {
    const std::string shown = Shown(token);
    return Worded(AtLine(line) + "'" + shown + "' ist keine endliche Zahl", N_("'%s' is not a finite number"), {shown},
                  line);
}

// Too many numbers end here as well: the reader stops at the seventh and reports a count of 7. The
// same holds for vt and vn with their limit of 3.
EConvertError ObjVertexNumbers(std::uint64_t line) {
    return Worded(AtLine(line) + "eine Ecke (v) braucht 3, 4 oder 6 Zahlen", N_("a vertex (v) needs 3, 4 or 6 numbers"),
                  {}, line);
}

EConvertError ObjTextureNumbers(std::uint64_t line) {
    return Worded(AtLine(line) + "Texturkoordinaten (vt) brauchen 1 bis 3 Zahlen",
                  N_("texture coordinates (vt) need 1 to 3 numbers"), {}, line);
}

EConvertError ObjNormalNumbers(std::uint64_t line) {
    return Worded(AtLine(line) + "eine Normale (vn) braucht drei Zahlen", N_("a normal (vn) needs three numbers"), {},
                  line);
}

EConvertError ObjNoCorner(std::uint64_t line, std::string_view token) {
    const std::string shown = Shown(token);
    // The literal is split after \xE4 because a hex escape takes in every hex digit that follows,
    // and the "c" of "che" is one. The other split words here need it for the same reason; in
    // "z\xE4hlt" the "h" ends the escape by itself.
    return Worded(AtLine(line) + "'" + shown + "' ist keine Ecke einer Fl\xE4" "che (v, v/vt, v//vn oder v/vt/vn)",
                  N_("'%s' is not a face corner (v, v/vt, v//vn or v/vt/vn)"), {shown}, line);
}

// "-0" and "000" come here too, since the reader tests the value after taking off the sign.
EConvertError ObjIndexZero(std::uint64_t line) {
    return Worded(AtLine(line) + "Index 0 (OBJ z\xE4hlt ab 1)", N_("index 0 (OBJ counts from 1)"), {}, line);
}

// index is the text from the file, sign included, as it may have more digits than an integer
// holds. With 8 vertices read, both 9 and -9 are out of range, and the message shows the index
// beside the 8.
EConvertError ObjIndexOutOfRange(std::uint64_t line, std::string_view index, ObjTable table, std::uint64_t count) {
    const std::string shown = Shown(index);
    // Normals are the last branch of both choices, so a new ObjTable value would be worded as
    // normals until it is added to each.
    const char* german = table == ObjTable::Vertices             ? " bisher gelesenen Ecken"
                         : table == ObjTable::TextureCoordinates ? " bisher gelesenen Texturkoordinaten"
                                                                 : " bisher gelesenen Normalen";
    const char* english = table == ObjTable::Vertices ? N_("index %s is out of range: %s vertices (v) read so far")
                          : table == ObjTable::TextureCoordinates
                              ? N_("index %s is out of range: %s texture coordinates (vt) read so far")
                              : N_("index %s is out of range: %s normals (vn) read so far");
    return Worded(AtLine(line) + "Index " + shown + " au\xDF" "erhalb der " + Decimal(count) + german, english,
                  {shown, Decimal(count)}, line);
}

// Raised after the whole face is parsed, so a malformed corner in a short face is reported first.
EConvertError ObjFewCorners(std::uint64_t line) {
    return Worded(AtLine(line) + "eine Fl\xE4" "che braucht mindestens drei Ecken",
                  N_("a face needs at least three corners"), {}, line);
}

// Told once with the total after the last statement; the caller leaves out a count of 0, which
// would take the plural.
void WarnObjLinesSkipped(WarningSink& sink, std::uint64_t n) {
    sink.Tell(Decimal(n) + (n == 1 ? " Linie oder Punkt (l, p) \xFC" "bersprungen" : " Linien und Punkte (l, p) \xFC" "bersprungen"),
              n == 1 ? N_("%s line or point statement (l, p) skipped") : N_("%s line and point statements (l, p) skipped"),
              {Decimal(n)});
}

// Only faces of four or more corners are counted: a face of three goes to the sink without being
// cut.
void WarnObjFlatPolygons(WarningSink& sink, std::uint64_t n) {
    sink.Tell(Decimal(n) + (n == 1 ? " Polygon ohne Dreieck (alle Ecken auf einer Geraden)"
                                   : " Polygone ohne Dreieck (alle Ecken auf einer Geraden)"),
              n == 1 ? N_("%s polygon gives no triangle (all its corners on a line)")
                     : N_("%s polygons give no triangle (all their corners on a line)"),
              {Decimal(n)});
}

void WarnObjMaterialFileMissing(WarningSink& sink, std::string_view file) {
    sink.Tell("Materialdatei '" + std::string(file) + "' nicht lesbar; ihre Materialien erhalten das Standardpigment",
              N_("material file '%s' cannot be read; its materials take the default pigment"), {std::string(file)});
}

// Comes at most once per name, with the first face that uses it, and not at all once a material
// file was missing.
void WarnObjMaterialUnknown(WarningSink& sink, std::string_view name) {
    sink.Tell("Material '" + std::string(name) + "' nicht definiert; seine Fl\xE4" "chen erhalten das Standardpigment",
              N_("material '%s' is not defined; its faces take the default pigment"), {std::string(name)});
}

// Texture numbers are 16 bits wide and 0 means none, which leaves 1 to 65535. The caller tells
// this only once.
void WarnObjTooManyMaterials(WarningSink& sink) {
    sink.Tell("mehr als 65535 Materialien; die \xFC" "brigen erhalten das Standardpigment",
              N_("more than 65535 materials; the others take the default pigment"), {});
}

// A number that is missing altogether arrives as an empty token and is shown as ''.
void WarnMtlNoNumber(WarningSink& sink, std::string_view file, std::uint64_t line, std::string_view token) {
    const std::string shown = Shown(token);
    sink.Tell(std::string(file) + ", Zeile " + Decimal(line) + ": '" + shown + "' ist keine g\xFCltige Zahl; Anweisung ignoriert",
              N_("%s:%s: '%s' is not a valid number; the statement is ignored"), {std::string(file), Decimal(line), shown});
}

// Only the option and its values are passed over; the rest of the statement still counts, so the
// image is kept.
void WarnMtlOptionIgnored(WarningSink& sink, std::string_view file, std::uint64_t line, std::string_view option) {
    const std::string shown = Shown(option);
    sink.Tell(std::string(file) + ", Zeile " + Decimal(line) + ": Option " + shown + " von map_Kd ignoriert",
              N_("%s:%s: map_Kd option %s ignored"), {std::string(file), Decimal(line), shown});
}

void WarnMtlStatementIgnored(WarningSink& sink, std::string_view file, std::uint64_t line, std::string_view keyword) {
    const std::string shown = Shown(keyword);
    sink.Tell(std::string(file) + ", Zeile " + Decimal(line) + ": " + shown + " ignoriert (spektrale oder XYZ-Farbe)",
              N_("%s:%s: %s ignored (a spectral or XYZ colour)"), {std::string(file), Decimal(line), shown});
}

}  // namespace meshmill
