/*
 * Writes the text around the geometry that a writer emits between these calls, and remembers what
 * was declared. Header comes first and End last; between them a solid takes Open and Close, or
 * Omit, while a shared mesh takes OpenMesh and CloseMesh before the Place calls that look up its
 * identifier by mesh number. Open and Place both go through OpenObject, which in declare mode
 * records the identifier and solid name that End reads back for its list and union.
 */
#include "core/write/object_blocks.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/write/comment_text.h"
#include "core/write/materials.h"

namespace meshmill {

ObjectBlocks::ObjectBlocks(LineFile& output, const TSolid& settings, bool declare, std::string_view unitedName)
    : output_(output), settings_(settings), declare_(declare) {
    // The header's identifiers and Model_Path, then the union's name, so that no solid or texture
    // takes them.
    identifiers_.Reserve("The_Scale");
    identifiers_.Reserve("The_Vector");
    identifiers_.Reserve("Model_Path");
    if (!declare_) return;
    unitedName_ = identifiers_.Make(unitedName, "Model");
}

void ObjectBlocks::Header(std::string_view source) {
    output_.WriteLine(ShortLine("// converted from ") + CommentText(source) + " data by Meshmill");
    output_.WriteLine("// written by T. Vandrel");
    output_.WriteLine("");
    // These are defaults only: a scene that declares The_Scale and The_Vector before its #include,
    // as WriteScene does, keeps its own values.
    output_.WriteLine("#ifndef (The_Scale)");
    // The semicolons are required by every POV-Ray from 3.5 on and harmless before.
    output_.WriteLine("    #declare The_Scale = 1;");
    output_.WriteLine("#end");
    output_.WriteLine("#ifndef (The_Vector)");
    output_.WriteLine("    #declare The_Vector = <0, 0, 0>;");
    output_.WriteLine("#end");
}

void ObjectBlocks::Open(const SolidInfo& solid) { OpenObject(solid, {}); }

void ObjectBlocks::OpenObject(const SolidInfo& solid, std::string_view geometry) {
    output_.WriteLine("");
    output_.WriteLine(ShortLine("// OBJECT ") + CommentText(solid.Name));
    if (!declare_) {
        output_.WriteLine(std::string("object { ").append(geometry));
        return;
    }
    const std::string id = identifiers_.Make(solid.Name, "Solid");
    // Two length bytes plus both texts: the identifier Cube for a solid named Cube takes 2 + 4 + 4
    // = 10 bytes, laid out as 4, Cube, 4, Cube.
    char* entry = declared_.At(declared_.Extend(2 + id.size() + solid.Name.View().size()));
    for (std::string_view text : {std::string_view(id), solid.Name.View()}) {
        *entry++ = static_cast<char>(text.size());
        entry = std::copy(text.begin(), text.end(), entry);
    }
    // OpenMesh neither records nor counts, so a mesh joins the union through its placements alone.
    ++declaredCount_;
    output_.WriteLine("#declare " + id + " = object { " + std::string(geometry));
}

std::pair<std::string_view, std::string_view> ObjectBlocks::NextDeclared(std::size_t& at) const noexcept {
    std::string_view texts[2];
    at = declared_.Skip(at);
    for (std::string_view& text : texts) {
        const char* entry = declared_.At(at);
        // The length was stored as a char, so it is read back unsigned; a 200-byte name would
        // otherwise give a negative length where char is signed.
        text = std::string_view(entry + 1, static_cast<unsigned char>(entry[0]));
        at += 1 + text.size();
    }
    at = declared_.Skip(at);
    return {texts[0], texts[1]};
}

void ObjectBlocks::Close(const SolidInfo& solid) {
    output_.WriteLine("}");
    CloseObject(solid);
}

void ObjectBlocks::CloseObject(const SolidInfo& solid) {
    // A solid without colour numbers gets POV-Ray's default pigment.
    if (!solid.Color.Empty()) output_.WriteLine(ShortLine("  pigment {color rgb < ") + solid.Color + " >}");
    if (settings_.Rotate) output_.WriteLine("  rotate <-90, 0, 0> ");
    if (!settings_.ManipString.Empty()) output_.WriteLine(ShortLine("  ") + settings_.ManipString);
    // POV-Ray applies transformations in the order written, so The_Vector is added after scaling
    // and counts in scaled units: with The_Scale 2 and The_Vector <1, 0, 0>, x = 3 lands at 2 * 3
    // + 1 = 7.
    output_.WriteLine("  scale The_Scale");
    output_.WriteLine("  translate The_Vector");
    output_.WriteLine(ShortLine("}  // end of ") + CommentText(solid.Name));
}

void ObjectBlocks::Omit(const SolidInfo& solid, std::string_view why) {
    output_.WriteLine("");
    output_.WriteLine(ShortLine("// OBJECT ") + CommentText(solid.Name));
    output_.WriteLine(ShortLine("// ") + CommentText(why));
}

// The name leaves room for " Mesh" and a leading "Solid_" within the identifier's 40 characters.
void ObjectBlocks::OpenMesh(const SolidInfo& solid) {
    std::string& id = meshes_[solid.Mesh];
    id = identifiers_.Make(std::string(solid.Name.View().substr(0, kIdentifierLength - 6 - 5)) + " Mesh", "Mesh");
    output_.WriteLine("");
    output_.WriteLine(ShortLine("// MESH ") + CommentText(solid.Name));
    output_.WriteLine("#declare " + id + " = ");
}

void ObjectBlocks::CloseMesh(const SolidInfo& solid) {
    output_.WriteLine(ShortLine("}  // end of mesh ") + CommentText(solid.Name));
}

void ObjectBlocks::Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) {
    // Looked up with find because operator[] would add an empty identifier for the missing mesh.
    // The test comes before OpenObject, so an omitted placement leaves no open brace and is not
    // counted.
    const auto found = meshes_.find(mesh);
    if (found == meshes_.end()) {
        Omit(placed, "its mesh has no facets: no object");
        return;
    }
    OpenObject(placed, found->second);
    PointScope point;
    // POV-Ray reads the twelve numbers as the rows of the matrix that multiplies <x, y, z, 1>.
    std::string line = "  matrix < ";
    for (std::size_t i = 0; i < matrix.m.size(); ++i) {
        line.append(FormatNumber(matrix.m[i], kMatrixPattern).View());
        // The wider gap sets off each row of three, after indices 2, 5 and 8; index 11 is the last
        // and gets no comma.
        if (i + 1 < matrix.m.size()) line.append(i % 3 == 2 ? ",  " : ", ");
    }
    // Longer than a ShortLine where the numbers are large.
    WriteLongLine(output_, line + " >");
    // Not Close: the mesh's identifier opened no brace of its own, so only the object's brace is
    // left to close.
    CloseObject(placed);
}

void ObjectBlocks::End() {
    if (!declare_) return;
    output_.WriteLine("");
    if (declaredCount_ == 0) {
        output_.WriteLine("// no object was declared");
        return;
    }
    output_.WriteLine("// declared objects and their solids:");
    std::string line;
    // NextDeclared moves at to the next entry, so the loop has no step of its own.
    for (std::size_t at = 0; at < declared_.End();) {
        const auto [id, name] = NextDeclared(at);
        output_.WriteLine(line.assign("//   ").append(id).append("  ").append(CommentText(name)));
    }
    output_.WriteLine("//   " + unitedName_ + "  all of them");
    // A union of one object would draw a warning from POV-Ray.
    if (declaredCount_ == 1) {
        std::size_t at = 0;
        output_.WriteLine(line.assign("#declare " + unitedName_ + " = object { ").append(NextDeclared(at).first).append(" }"));
        return;
    }
    output_.WriteLine("#declare " + unitedName_ + " = union {");
    for (std::size_t at = 0; at < declared_.End();)
        output_.WriteLine(line.assign("  object { ").append(NextDeclared(at).first).append(" }"));
    output_.WriteLine("}");
}

}  // namespace meshmill
