#pragma once
// The lines around each solid's geometry, shared by every output form: the file's header, each
// object's opening and closing lines and, when objects are declared instead of placed, the list
// of their names and the one declaration that unites them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/write/identifiers.h"
#include "core/lines.h"
#include "core/mesh_sink.h"
#include "core/records.h"

namespace meshmill {

class ObjectBlocks {
public:
    // settings gives Rotate and ManipString. With declare, each object is "#declare Name =" and
    // unitedName (the output's name without folder and extension) gives the identifier of the
    // union of them all.
    ObjectBlocks(LineFile& output, const TSolid& settings, bool declare = false, std::string_view unitedName = {});

    // The comment and the defaults of The_Scale and The_Vector; source names the input format.
    void Header(std::string_view source);
    // "", "// OBJECT name", then "object { " or "#declare Name = object { ".
    void Open(const SolidInfo& solid);
    // The closing brace of the geometry, pigment, rotation, manipulation, scale, translate, end.
    void Close(const SolidInfo& solid);
    // A solid that gets no object: its comment only.
    void Omit(const SolidInfo& solid, std::string_view why);
    // A mesh declared to be placed (SolidInfo::Mesh): "", "// MESH name", "#declare Name_Mesh = ",
    // after which the writer opens the geometry; CloseMesh closes it. Nothing else: the mesh is
    // drawn only where it is placed.
    void OpenMesh(const SolidInfo& solid);
    void CloseMesh(const SolidInfo& solid);
    // A placement of a declared mesh as an object of its own: "object { Name_Mesh", its matrix in
    // POV-Ray's "matrix < ... >", then every line Close writes after the geometry. A mesh that
    // was never declared (a writer that dropped it for having no facets) leaves the comment only.
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix);
    // With declare: the names, then the union of all declared objects.
    void End();

    // An identifier for something else the file declares (a texture), by the identifiers' rule,
    // clear of The_Scale, The_Vector and every object's and the union's name.
    std::string MakeIdentifier(std::string_view name, std::string_view fallback) {
        return identifiers_.Make(name, fallback);
    }

    // With declare, the identifier of the union; empty when nothing was declared.
    const std::string& UnitedName() const noexcept { return declaredCount_ == 0 ? noName_ : unitedName_; }

private:
    // Open with the text after "object { ".
    void OpenObject(const SolidInfo& solid, std::string_view geometry);
    // The lines after the geometry's closing brace.
    void CloseObject(const SolidInfo& solid);

    LineFile& output_;
    const TSolid& settings_;
    std::unordered_map<std::uint32_t, std::string> meshes_;  // the declared meshes' identifiers
    bool declare_;
    IdentifierTable identifiers_;
    std::string unitedName_;
    std::string noName_;
    // Each declared object as its identifier's length and bytes, then its solid's name's: two
    // bytes beside the texts (both are at most 255 bytes; an identifier is never empty).
    TextArena declared_;
    std::size_t declaredCount_ = 0;
    // The identifier and the solid's name of the entry at at, which then moves to the next one.
    std::pair<std::string_view, std::string_view> NextDeclared(std::size_t& at) const noexcept;
};

}  // namespace meshmill
