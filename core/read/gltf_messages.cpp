/*
 * Builds the errors and warnings of glTF reading, each in German and in English. The German text
 * is put together whole, while the English stays a pattern with %s places and its values are
 * handed over beside it. Errors are returned through Worded for the caller to throw or pass on;
 * warnings go straight to the sink's Tell, after which the caller can continue. The small helpers
 * at the top turn numbers into text and shorten what comes from the file.
 */
#include "core/read/gltf_messages.h"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace meshmill {

namespace {

// The largest 64-bit value has 20 digits, so 24 bytes always suffice and the result's error code
// needs no check. to_chars writes no terminating zero; the string is made from the start and the
// returned end.
std::string Decimal(std::uint64_t n) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// At most 19 digits and a minus sign, so the same 24 bytes are enough.
std::string Signed(std::int64_t n) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// Text of the file in a message: its start only, so that the message keeps within 255 bytes.
std::string Cut(std::string_view text) { return std::string(text.substr(0, 120)); }

// The values fill the %s places of the English pattern from left to right, so their number and
// order must follow the pattern. The German text already holds them, and a change to one wording
// has to be made in the other by hand.
EConvertError Worded(std::string german, const char* english, std::vector<std::string> values) {
    EConvertError error(german);
    error.SetEnglish(english, std::move(values));
    return error;
}

// Opening of the German texts only; the English patterns carry their own "accessor %s: ".
std::string Accessor(std::uint64_t n) { return "Accessor " + Decimal(n) + ": "; }

}  // namespace

EConvertError GltfFromStandardInput() {
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows:
    // unsplit, the "be" of "ber" would join the escape. The same holds for \xDF before "erhalb",
    // whereas \xFC before "l" needs no split.
    return Worded("Eine glTF-Datei wird nur \xFC" "ber ihren Namen gelesen: Puffer und Bilder liegen neben ihr",
                  N_("a glTF file is read only by its name: its buffers and images lie beside it"), {});
}

EConvertError GltfNotValid(std::string_view why) {
    // Without a line break find gives npos, and substr then takes the whole text. The line is
    // shortened to 120 bytes afterwards by Cut.
    const std::string first(why.substr(0, why.find('\n')));
    return Worded("Keine g\xFCltige glTF-Datei: " + Cut(first), N_("not a valid glTF file: %s"), {Cut(first)});
}

EConvertError GltfBufferWithoutUri(std::uint64_t buffer) {
    return Worded("Puffer " + Decimal(buffer) + " hat keine URI; nur der erste Puffer kann der BIN-Block sein",
                  N_("buffer %s has no URI; only the first buffer may be the BIN chunk"), {Decimal(buffer)});
}

EConvertError GltfUriOutside(std::string_view uri) {
    return Worded("Die URI " + Cut(uri) + " liegt au\xDF" "erhalb des Ordners der glTF-Datei",
                  N_("the URI %s lies outside the glTF file's folder"), {Cut(uri)});
}

EConvertError GltfExtensionRequired(std::string_view extension) {
    return Worded("Die Datei verlangt die Erweiterung " + Cut(extension) + ", die nicht gelesen wird",
                  N_("the file requires the extension %s, which is not read"), {Cut(extension)});
}

EConvertError GltfDracoMesh(std::uint64_t mesh) {
    return Worded("Mesh " + Decimal(mesh) +
                      " ist mit KHR_draco_mesh_compression komprimiert, das nicht gelesen wird; ohne Kompression "
                      "exportieren",
                  N_("mesh %s is compressed with KHR_draco_mesh_compression, which is not read; export it "
                     "uncompressed"),
                  {Decimal(mesh)});
}

EConvertError GltfAccessorMissing(std::uint64_t accessor) {
    return Worded(Accessor(accessor) + "Pufferansicht oder Puffer fehlt",
                  N_("accessor %s: its buffer view or buffer does not exist"), {Decimal(accessor)});
}

EConvertError GltfAccessorType(std::uint64_t accessor, std::string_view expected) {
    // The expected text goes into both languages unchanged and is not shortened by Cut, so it has
    // to be brief and readable in either.
    return Worded(Accessor(accessor) + "erwartet " + std::string(expected),
                  N_("accessor %s: %s expected"), {Decimal(accessor), std::string(expected)});
}

EConvertError GltfAccessorPastBuffer(std::uint64_t accessor) {
    // Spelled out instead of using the Accessor helper, since this sentence runs on without a
    // colon.
    return Worded("Accessor " + Decimal(accessor) + " reicht \xFC" "ber das Ende seines Puffers hinaus",
                  N_("accessor %s runs past the end of its buffer"), {Decimal(accessor)});
}

EConvertError GltfSparseNotRising(std::uint64_t accessor) {
    return Worded(Accessor(accessor) + "die Indizes der d\xFCnnen Belegung steigen nicht",
                  N_("accessor %s: its sparse indices do not rise"), {Decimal(accessor)});
}

EConvertError GltfAccessorCount(std::uint64_t accessor, std::uint64_t count, std::uint64_t vertices) {
    // Accessor 4 with 10 values beside 12 positions gives "accessor 4: 10 values, POSITION has
    // 12".
    return Worded(Accessor(accessor) + Decimal(count) + " Werte, POSITION hat " + Decimal(vertices),
                  N_("accessor %s: %s values, POSITION has %s"), {Decimal(accessor), Decimal(count), Decimal(vertices)});
}

EConvertError GltfIndexOutOfRange(std::uint64_t accessor, std::uint64_t index, std::uint64_t vertices) {
    // The last number is the count of vertices, not the highest index: with 8 vertices the indices
    // 0 to 7 are valid, and index 8 is reported as out of range (8 vertices).
    return Worded(Accessor(accessor) + "Index " + Decimal(index) + " au\xDF" "erhalb der " + Decimal(vertices) +
                      " Ecken",
                  N_("accessor %s: index %s is out of range (%s vertices)"),
                  {Decimal(accessor), Decimal(index), Decimal(vertices)});
}

EConvertError GltfNotFinite(std::uint64_t accessor) {
    return Worded(Accessor(accessor) + "ein Wert ist keine endliche Zahl",
                  N_("accessor %s: a value is not a finite number"), {Decimal(accessor)});
}

EConvertError GltfImagePastBuffer(std::uint64_t image) {
    return Worded("Bild " + Decimal(image) + " reicht \xFC" "ber das Ende seines Puffers hinaus",
                  N_("image %s runs past the end of its buffer"), {Decimal(image)});
}

// The index is signed, so a negative reference in the file is shown as it stands, -5 as "-5", and
// not as a huge unsigned number.
EConvertError GltfNoSuch(GltfPart part, std::int64_t index) {
    struct Words {
        const char* german;
        const char* english;
    };
    // Indexed by the value of GltfPart, so the rows must keep the order of that enum. A part added
    // there needs its row at the same place here, or the lookup names the wrong part or reads past
    // the table.
    static constexpr Words kWords[] = {
        {"Szene", N_("there is no scene %s")},     {"Knoten", N_("there is no node %s")},
        {"Mesh", N_("there is no mesh %s")},       {"Material", N_("there is no material %s")},
        {"Textur", N_("there is no texture %s")},  {"Bild", N_("there is no image %s")},
        {"Accessor", N_("there is no accessor %s")},
    };
    const Words& words = kWords[static_cast<int>(part)];
    // Texture with index 9 takes the fifth row and gives "Textur 9 gibt es nicht" and "there is no
    // texture 9".
    return Worded(std::string(words.german) + " " + Signed(index) + " gibt es nicht", words.english, {Signed(index)});
}

EConvertError GltfTransformInvalid(std::uint64_t node) {
    return Worded("Knoten " + Decimal(node) + ": die Transformation ist nicht endlich oder unvollst\xE4ndig",
                  N_("node %s: its transform is not finite or not complete"), {Decimal(node)});
}

EConvertError GltfNodeTwice(std::uint64_t node) {
    return Worded("Knoten " + Decimal(node) + " kommt im Knotenbaum zweimal vor",
                  N_("node %s occurs twice in the hierarchy"), {Decimal(node)});
}

EConvertError GltfTooManyMaterials() {
    // The limit is written out in both texts and has no value to fill in, so a changed limit means
    // changing both.
    return Worded("Mehr als 65535 Materialien", N_("more than 65535 materials"), {});
}

void WarnGltfPrimitiveSkipped(WarningSink& sink, std::uint64_t mesh, std::uint64_t primitive, int mode) {
    // Each number is made into text once and used twice, in the German sentence and in the list
    // for the English pattern. The primitive is counted within its mesh, so both numbers are
    // needed to find it.
    const std::string m = Decimal(mesh), p = Decimal(primitive), k = Signed(mode);
    sink.Tell("Mesh " + m + ", Primitiv " + p + ": Punkte oder Linien (Modus " + k + ") \xFC" "bersprungen",
              N_("mesh %s, primitive %s: points or lines (mode %s) skipped"), {m, p, k});
}

void WarnGltfNoPositions(WarningSink& sink, std::uint64_t mesh, std::uint64_t primitive) {
    const std::string m = Decimal(mesh), p = Decimal(primitive);
    sink.Tell("Mesh " + m + ", Primitiv " + p + ": ohne POSITION \xFC" "bersprungen",
              N_("mesh %s, primitive %s: no POSITION, skipped"), {m, p});
}

void WarnGltfTextureRotated(WarningSink& sink, std::uint64_t material) {
    const std::string m = Decimal(material);
    sink.Tell("Material " + m + ": die Drehung des Bildes (KHR_texture_transform) wird nicht gelesen",
              N_("material %s: the image's rotation (KHR_texture_transform) is not read"), {m});
}

}  // namespace meshmill
