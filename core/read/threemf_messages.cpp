/*
 * Words the faults and warnings of the 3MF reader in German, with an English format and its values
 * beside them. Placed serves what has a place in the package and puts the entry and any line in
 * front in both languages; Plain serves faults of the package or model as a whole. Warnings are
 * worded by Placed too, and Tell then passes the parts of the finished error to the sink. Errors
 * are returned for the caller to throw. Text from outside goes through Shown before it enters
 * either language, so both show the same cut.
 */
#include "core/read/threemf_messages.h"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "core/io/codepage.h"

namespace meshmill {

namespace {

std::string Decimal(std::uint64_t n) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// Text of the package, cut so that the reason still fits a message's 255 bytes.
std::string Shown(std::string_view utf8) {
    constexpr std::size_t Most = 64;
    // The limit counts UTF-8 bytes before the conversion; substr takes what there is when the text
    // is shorter.
    std::string text = AnsiFromUtf8(utf8.substr(0, Most));
    // The test is on the UTF-8 length, because the converted text can be shorter: an umlaut takes
    // two bytes in UTF-8 and one in Windows-1252. Testing the converted text could drop the dots
    // from a text that was cut.
    if (utf8.size() > Most) text += "...";
    return text;
}

// "ENTRY, Zeile N: " or "ENTRY: ".
std::string Where(PackagePlace at) {
    std::string where = Shown(at.entry);
    if (at.line > 0) where += ", Zeile " + Decimal(at.line);
    return where + ": ";
}

// The English form puts the place as ENTRY:LINE before its format.
EConvertError Placed(PackagePlace at, const std::string& german, const char* english, const char* englishNoLine,
                     std::vector<std::string> values) {
    EConvertError error(Where(at) + german);
    if (at.line > 0) values.insert(values.begin(), Decimal(at.line));
    values.insert(values.begin(), Shown(at.entry));
    // The format is chosen by the same test as the insertion of the line, since english has one %s
    // more than englishNoLine. Callers list just the values after the place.
    error.SetEnglish(at.line > 0 ? english : englishNoLine, std::move(values));
    return error;
}

// For faults without a place: the values go to the format as they are, with nothing put in front.
EConvertError Plain(const std::string& german, const char* english, std::vector<std::string> values) {
    EConvertError error(german);
    error.SetEnglish(english, std::move(values));
    return error;
}

}  // namespace

EConvertError ThreeMfNotSeekable() {
    return Plain("Ein 3MF-Paket kann nicht aus einer Pipe oder der Standardeingabe gelesen werden, nur aus einer Datei",
                 N_("a 3MF package cannot be read from a pipe or the standard input, only from a file"), {});
}

EConvertError ThreeMfNotZip(std::string_view reason) {
    return Plain(std::string("Kein g\xFCltiges 3MF-Paket (ZIP): ") + Shown(reason), N_("not a valid 3MF package (ZIP): %s"),
                 {Shown(reason)});
}

EConvertError ThreeMfDamaged(std::string_view entry, std::string_view reason) {
    // Without an entry there is no place to name, so the fault is reported as one of the whole
    // archive.
    if (entry.empty()) return ThreeMfNotZip(reason);
    // {entry} leaves the line at 0, so Placed takes the format without a line and the null one is
    // not used. Giving this place a line would require a format there. The German literal is split
    // because the d after \xE4 would count as a hex digit.
    return Placed({entry}, std::string("besch\xE4" "digter ZIP-Eintrag: ") + Shown(reason), nullptr,
                  N_("%s: damaged ZIP entry: %s"), {Shown(reason)});
}

EConvertError ThreeMfNoModel(std::string_view path) {
    return Plain(std::string("Das 3MF-Paket enth\xE4lt kein Modell ") + Shown(path), N_("the 3MF package holds no model %s"),
                 {Shown(path)});
}

EConvertError ThreeMfBadXml(PackagePlace at, std::string_view reason) {
    return Placed(at, std::string("kein wohlgeformtes XML: ") + Shown(reason), N_("%s:%s: not well-formed XML: %s"),
                  N_("%s: not well-formed XML: %s"), {Shown(reason)});
}

EConvertError ThreeMfBadNumber(PackagePlace at, std::string_view attribute, std::string_view text) {
    // Gives the attribute as it would stand in XML, such as x="abc". Name and text are cut
    // separately, so a long value cannot push out the name.
    return Placed(at, Shown(attribute) + std::string("=\"") + Shown(text) + "\" ist keine g\xFCltige Zahl",
                  N_("%s:%s: %s=\"%s\" is not a valid number"), N_("%s: %s=\"%s\" is not a valid number"),
                  {Shown(attribute), Shown(text)});
}

EConvertError ThreeMfBadIndex(PackagePlace at, std::string_view attribute, std::string_view text) {
    return Placed(at, Shown(attribute) + std::string("=\"") + Shown(text) + "\" ist keine g\xFCltige Nummer",
                  N_("%s:%s: %s=\"%s\" is not a valid index"), N_("%s: %s=\"%s\" is not a valid index"),
                  {Shown(attribute), Shown(text)});
}

EConvertError ThreeMfMissing(PackagePlace at, std::string_view element, std::string_view attribute) {
    return Placed(at, std::string("<") + Shown(element) + std::string("> ohne Attribut ") + Shown(attribute),
                  N_("%s:%s: <%s> has no %s attribute"), N_("%s: <%s> has no %s attribute"),
                  {Shown(element), Shown(attribute)});
}

EConvertError ThreeMfVertexOutOfRange(PackagePlace at, std::uint64_t index, std::uint64_t count) {
    // Indices count from 0, so index 8 is already out of range in a mesh of 8 vertices. The count
    // is that of the vertices read when the triangle is met.
    return Placed(at, "Ecke " + Decimal(index) + " au\xDF" "erhalb der " + Decimal(count) + " Ecken des Netzes",
                  N_("%s:%s: vertex %s is out of range (the mesh has %s)"),
                  N_("%s: vertex %s is out of range (the mesh has %s)"), {Decimal(index), Decimal(count)});
}

EConvertError ThreeMfPropertyOutOfRange(PackagePlace at, std::uint64_t index, std::uint64_t group, std::uint64_t count) {
    // The German sentence names the count before the group, the English one the group before the
    // count. The values follow the English order, as the German text has its numbers spliced in
    // already.
    return Placed(at,
                  "Eigenschaft " + Decimal(index) + " au\xDF" "erhalb der " + Decimal(count) + " Eintr\xE4ge von Gruppe " +
                      Decimal(group),
                  N_("%s:%s: property %s is out of range (group %s has %s)"),
                  N_("%s: property %s is out of range (group %s has %s)"),
                  {Decimal(index), Decimal(group), Decimal(count)});
}

EConvertError ThreeMfNoResource(PackagePlace at, std::uint64_t id) {
    // "davor" matters: the reader looks an id up among the resources it has finished, so one
    // defined further down is reported here as well.
    return Placed(at, "keine Ressource mit der Nummer " + Decimal(id) + " davor",
                  N_("%s:%s: no resource before this one has the id %s"),
                  N_("%s: no resource before this one has the id %s"), {Decimal(id)});
}

EConvertError ThreeMfIdTwice(PackagePlace at, std::uint64_t id) {
    return Placed(at, "die Nummer " + Decimal(id) + " ist schon vergeben", N_("%s:%s: the id %s is used twice"),
                  N_("%s: the id %s is used twice"), {Decimal(id)});
}

EConvertError ThreeMfBadTransform(PackagePlace at) {
    // One wording covers too few numbers, too many, an unreadable one and a product that is not
    // finite, so no value is listed.
    return Placed(at, "eine Transformation braucht 12 endliche Zahlen", N_("%s:%s: a transform needs 12 finite numbers"),
                  N_("%s: a transform needs 12 finite numbers"), {});
}

EConvertError ThreeMfBadColor(PackagePlace at, std::string_view text) {
    return Placed(at, std::string("'") + Shown(text) + "' ist keine Farbe (#RRGGBB oder #RRGGBBAA)",
                  N_("%s:%s: '%s' is not a colour (#RRGGBB or #RRGGBBAA)"),
                  N_("%s: '%s' is not a colour (#RRGGBB or #RRGGBBAA)"), {Shown(text)});
}

EConvertError ThreeMfRequiredExtension(std::string_view name) {
    // The name is the extension's namespace, or the bare prefix when the model declares no
    // namespace for it.
    return Plain(std::string("Das Modell verlangt die Erweiterung ") + Shown(name) + ", die Meshmill nicht liest",
                 N_("the model requires the extension %s, which Meshmill does not read"), {Shown(name)});
}

EConvertError ThreeMfTooNested(PackagePlace at) {
    // Both formats are in use: the reader knows the line while parsing, but passes 0 when it
    // settles the root model's objects after linking other parts.
    return Placed(at, "Komponenten zu tief verschachtelt oder zu oft platziert",
                  N_("%s:%s: components nested too deeply or placed too often"),
                  N_("%s: components nested too deeply or placed too often"), {});
}

EConvertError ThreeMfTooManyColors() {
    // Texture numbers have 16 bits and 0 stands for no texture, which leaves 1 to 65535 for
    // colours.
    return Plain("Das Modell hat mehr als 65535 Farben", N_("the model has more than 65535 colours"), {});
}

EConvertError ThreeMfNoTriangle() {
    return Plain("Das 3MF-Modell platziert kein Dreieck", N_("the 3MF model places no triangle"), {});
}

namespace {

void Tell(WarningSink& sink, PackagePlace at, const std::string& german, const char* english,
          const char* englishNoLine, std::vector<std::string> values) {
    // The error is built for its texts and not thrown. This way warnings get the same place in
    // front, and the same order of values, as faults do.
    const EConvertError worded = Placed(at, german, english, englishNoLine, std::move(values));
    sink.Tell(worded.Message(), worded.EnglishFormat(), worded.EnglishValues());
}

}  // namespace

void WarnThreeMfExtensionSkipped(WarningSink& sink, PackagePlace at, std::string_view name) {
    // The split before "bergangen" keeps its b out of the escape \xFC, as b is a hex digit; the
    // two warnings below need it too.
    Tell(sink, at, std::string("die Erweiterung ") + Shown(name) + " wird nicht gelesen, ihre Elemente sind \xFC" "bergangen",
         N_("%s:%s: the extension %s is not read; its elements are skipped"),
         N_("%s: the extension %s is not read; its elements are skipped"), {Shown(name)});
}

void WarnThreeMfNotRead(WarningSink& sink, PackagePlace at, std::string_view element) {
    Tell(sink, at, std::string("<") + Shown(element) + "> wird nicht gelesen und ist \xFC" "bergangen",
         N_("%s:%s: <%s> is not read; it is skipped"), N_("%s: <%s> is not read; it is skipped"), {Shown(element)});
}

void WarnThreeMfOtherPart(WarningSink& sink, PackagePlace at, std::string_view path) {
    // The path is shown as the model writes it, with any leading slash, so that it can be found
    // there.
    Tell(sink, at, std::string("Verweis auf den Paketteil ") + Shown(path) + " \xFC" "bergangen",
         N_("%s:%s: a reference to the package part %s is skipped"),
         N_("%s: a reference to the package part %s is skipped"), {Shown(path)});
}

void WarnThreeMfUnit(WarningSink& sink, PackagePlace at, std::string_view unit) {
    // The quotes make an empty or blank unit visible in the message.
    Tell(sink, at, std::string("unbekannte Einheit '") + Shown(unit) + "', Millimeter angenommen",
         N_("%s:%s: unknown unit '%s', millimetres taken"), N_("%s: unknown unit '%s', millimetres taken"),
         {Shown(unit)});
}

}  // namespace meshmill
