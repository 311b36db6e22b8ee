/*
 * Writes the POV-Ray text that surrounds the solids, line by line into one output file. Header
 * comes first, then an Open and Close pair or a single Omit for a solid, and End last. With
 * declare_ set, each opened solid becomes a named declaration, and the list gathered on the way
 * lets End join them under one united name. Without it the objects stand in the scene directly and
 * End writes nothing.
 */
#include "core/object_blocks.h"

#include "core/comment_text.h"

namespace meshmill {

ObjectBlocks::ObjectBlocks(LineFile& output, const TSolid& settings, bool declare, std::string_view unitedName)
    : output_(output), settings_(settings), declare_(declare) {
    // The header's identifiers, then the union's name, so that no solid or texture takes them.
    identifiers_.Reserve("The_Scale");
    identifiers_.Reserve("The_Vector");
    if (!declare_) return;
    // Made before any solid is opened, so a solid of the same name has to take another identifier.
    // Without declare_ it is not set here, and End returns before using it.
    unitedName_ = identifiers_.Make(unitedName, "Model");
}

void ObjectBlocks::Header(std::string_view source) {
    output_.WriteLine(ShortLine("// converted from ") + CommentText(source) + " data by Meshmill");
    output_.WriteLine("// written by T. Vandrel");
    output_.WriteLine("");
    // A scene that declares The_Scale or The_Vector before including this text keeps its own
    // values; otherwise scale 1 and a zero shift leave the model as it is.
    output_.WriteLine("#ifndef (The_Scale)");
    // The semicolons are required by every POV-Ray from 3.5 on and harmless before.
    output_.WriteLine("    #declare The_Scale = 1;");
    output_.WriteLine("#end");
    output_.WriteLine("#ifndef (The_Vector)");
    output_.WriteLine("    #declare The_Vector = <0, 0, 0>;");
    output_.WriteLine("#end");
}

void ObjectBlocks::Open(const TSolid& solid) {
    output_.WriteLine("");
    output_.WriteLine(ShortLine("// OBJECT ") + CommentText(solid.Name));
    if (!declare_) {
        output_.WriteLine("object { ");
        return;
    }
    declared_.emplace_back(identifiers_.Make(solid.Name, "Solid"), solid.Name.Str());
    output_.WriteLine("#declare " + declared_.back().first + " = object { ");
}

void ObjectBlocks::Close(const TSolid& solid) {
    // Closes the block that the caller opened inside the object after Open; the brace of Open's
    // own "object {" is closed by the last line here.
    output_.WriteLine("}");
    // A solid without colour numbers gets POV-Ray's default pigment.
    if (!solid.Color.Empty()) output_.WriteLine(ShortLine("  pigment {color rgb < ") + solid.Color + " >}");
    // POV-Ray applies transformations in the order written: the turn, the user's own text, the
    // scale, then the shift, which is therefore not scaled.
    if (settings_.Rotate) output_.WriteLine("  rotate <-90, 0, 0> ");
    if (!settings_.ManipString.Empty()) output_.WriteLine(ShortLine("  ") + settings_.ManipString);
    output_.WriteLine("  scale The_Scale");
    output_.WriteLine("  translate The_Vector");
    output_.WriteLine(ShortLine("}  // end of ") + CommentText(solid.Name));
}

void ObjectBlocks::Omit(const TSolid& solid, std::string_view why) {
    // Nothing is added to declared_, so End neither lists an omitted solid nor puts it into the
    // union.
    output_.WriteLine("");
    output_.WriteLine(ShortLine("// OBJECT ") + CommentText(solid.Name));
    output_.WriteLine(ShortLine("// ") + CommentText(why));
}

void ObjectBlocks::End() {
    if (!declare_) return;
    output_.WriteLine("");
    if (declared_.empty()) {
        output_.WriteLine("// no object was declared");
        return;
    }
    output_.WriteLine("// declared objects and their solids:");
    for (const auto& [id, name] : declared_) output_.WriteLine("//   " + id + "  " + CommentText(name));
    output_.WriteLine("//   " + unitedName_ + "  all of them");
    // A union of one object would draw a warning from POV-Ray.
    if (declared_.size() == 1) {
        output_.WriteLine("#declare " + unitedName_ + " = object { " + declared_[0].first + " }");
        return;
    }
    output_.WriteLine("#declare " + unitedName_ + " = union {");
    for (const auto& entry : declared_) output_.WriteLine("  object { " + entry.first + " }");
    output_.WriteLine("}");
}

}  // namespace meshmill
