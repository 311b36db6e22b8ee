#pragma once
// The faults and warnings of the OBJ and MTL readers. Faults name the line where reading stopped;
// the texts are Windows-1252, like every message of the core.

#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/warnings.h"

namespace meshmill {

// What an index of a face corner points into.
enum class ObjTable { Vertices, TextureCoordinates, Normals };

// A token that is no number.
EConvertError ObjNoNumber(std::uint64_t line, std::string_view token);
// A number beyond the finite values ("inf", "nan", 1e5000).
EConvertError ObjNotFinite(std::uint64_t line, std::string_view token);
// A v, vt or vn line with a count of numbers it cannot have.
EConvertError ObjVertexNumbers(std::uint64_t line);
EConvertError ObjTextureNumbers(std::uint64_t line);
EConvertError ObjNormalNumbers(std::uint64_t line);
// A face corner that is none of v, v/vt, v//vn, v/vt/vn.
EConvertError ObjNoCorner(std::uint64_t line, std::string_view token);
// An index 0, which OBJ never uses (it counts from 1, or back from -1).
EConvertError ObjIndexZero(std::uint64_t line);
// An index beyond the entries of its table read so far.
EConvertError ObjIndexOutOfRange(std::uint64_t line, std::string_view index, ObjTable table, std::uint64_t count);
// A face with fewer than three corners.
EConvertError ObjFewCorners(std::uint64_t line);

// Warnings, told to sink with their English form.
void WarnObjLinesSkipped(WarningSink& sink, std::uint64_t n);
void WarnObjFlatPolygons(WarningSink& sink, std::uint64_t n);
void WarnObjMaterialFileMissing(WarningSink& sink, std::string_view file);
void WarnObjMaterialUnknown(WarningSink& sink, std::string_view name);
void WarnObjTooManyMaterials(WarningSink& sink);
// A statement of a material file that is not read: file and line, and the statement's keyword.
void WarnMtlNoNumber(WarningSink& sink, std::string_view file, std::uint64_t line, std::string_view token);
void WarnMtlOptionIgnored(WarningSink& sink, std::string_view file, std::uint64_t line, std::string_view option);
void WarnMtlStatementIgnored(WarningSink& sink, std::string_view file, std::uint64_t line, std::string_view keyword);

}  // namespace meshmill
