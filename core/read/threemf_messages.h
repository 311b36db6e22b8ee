#pragma once
// The faults and warnings of the 3MF reader. Each names its place: the package entry and, inside
// an XML entry, the line. Texts of the package (names, attribute values) are UTF-8 there and are
// given here in Windows-1252, like every message of the core.

#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/warnings.h"

namespace meshmill {

// Where a fault or warning stands: the entry, and the XML line when known (0: none).
struct PackagePlace {
    std::string_view entry;
    std::uint64_t line = 0;
};

// Read from a pipe or the standard input: a ZIP's directory lies at its end.
EConvertError ThreeMfNotSeekable();
// No ZIP archive, or a damaged one (reason: libzip's words); entry empty for the whole archive.
EConvertError ThreeMfNotZip(std::string_view reason);
EConvertError ThreeMfDamaged(std::string_view entry, std::string_view reason);
// The package lacks the model its relationships name (or 3D/3dmodel.model).
EConvertError ThreeMfNoModel(std::string_view path);
// XML that is not well-formed; reason is expat's.
EConvertError ThreeMfBadXml(PackagePlace at, std::string_view reason);
// An attribute's text that is no number, or no index (a whole number from 0).
EConvertError ThreeMfBadNumber(PackagePlace at, std::string_view attribute, std::string_view text);
EConvertError ThreeMfBadIndex(PackagePlace at, std::string_view attribute, std::string_view text);
// An element without an attribute it needs.
EConvertError ThreeMfMissing(PackagePlace at, std::string_view element, std::string_view attribute);
// A triangle's corner beyond the mesh's vertices read so far.
EConvertError ThreeMfVertexOutOfRange(PackagePlace at, std::uint64_t index, std::uint64_t count);
// A property index beyond its group's entries.
EConvertError ThreeMfPropertyOutOfRange(PackagePlace at, std::uint64_t index, std::uint64_t group, std::uint64_t count);
// A reference to an id that no resource before it has, or an id used twice.
EConvertError ThreeMfNoResource(PackagePlace at, std::uint64_t id);
EConvertError ThreeMfIdTwice(PackagePlace at, std::uint64_t id);
// A transform that is not twelve finite numbers, or whose product with the ones above it is not finite.
EConvertError ThreeMfBadTransform(PackagePlace at);
// A colour that is not #RRGGBB or #RRGGBBAA.
EConvertError ThreeMfBadColor(PackagePlace at, std::string_view text);
// An extension the model requires and the reader does not read (its namespace).
EConvertError ThreeMfRequiredExtension(std::string_view name);
// Components nested deeper, or placed more often, than a model reasonably has.
EConvertError ThreeMfTooNested(PackagePlace at);
// More distinct colours than the output has texture numbers for.
EConvertError ThreeMfTooManyColors();
// A model whose build places no triangle.
EConvertError ThreeMfNoTriangle();

// Elements of an extension the reader does not read (its namespace), skipped; once per namespace.
void WarnThreeMfExtensionSkipped(WarningSink& sink, PackagePlace at, std::string_view name);
// An element of a read namespace that the reader does not read (texture groups, ...), skipped.
void WarnThreeMfNotRead(WarningSink& sink, PackagePlace at, std::string_view element);
// A build item or component in another part of the package, skipped.
void WarnThreeMfOtherPart(WarningSink& sink, PackagePlace at, std::string_view path);
// A unit the format does not know; millimetres are taken.
void WarnThreeMfUnit(WarningSink& sink, PackagePlace at, std::string_view unit);

}  // namespace meshmill
