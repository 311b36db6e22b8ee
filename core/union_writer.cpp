#include "core/union_writer.h"

#include "core/triangles.h"

namespace meshmill {

void UnionWriter::BeginFile(std::string_view source) {
    output_.WriteLine(ShortLine("// converted from ") + source + " data by Meshmill");
    output_.WriteLine("// written by T. Vandrel");
    output_.WriteLine("");
    output_.WriteLine("#ifndef (The_Scale)");
    // The semicolons are required by every POV-Ray from 3.5 on and harmless before.
    output_.WriteLine("    #declare The_Scale = 1;");
    output_.WriteLine("#end");
    output_.WriteLine("#ifndef (The_Vector)");
    output_.WriteLine("    #declare The_Vector = <0, 0, 0>;");
    output_.WriteLine("#end");
}

void UnionWriter::BeginSolid(const TSolid& solid) {
    output_.WriteLine("");
    output_.WriteLine(ShortLine("// OBJECT ") + solid.Name);
    output_.WriteLine("object { ");
    output_.WriteLine("  union { ");
}

void UnionWriter::Facet(const TFace& face) {
    if (settings_.ReferencePath)
        WriteTriangle(output_, settings_.Smooth, face);
    else
        WriteTriangleDirect(output_, settings_.Smooth, face);
}

void UnionWriter::EndSolid(const TSolid& solid) {
    output_.WriteLine("}");
    // A solid without colour numbers gets POV-Ray's default pigment.
    if (!solid.Color.Empty()) output_.WriteLine(ShortLine("  pigment {color rgb < ") + solid.Color + " >}");
    if (settings_.Rotate) output_.WriteLine("  rotate <-90, 0, 0> ");
    if (!settings_.ManipString.Empty()) output_.WriteLine(ShortLine("  ") + settings_.ManipString);
    output_.WriteLine("  scale The_Scale");
    output_.WriteLine("  translate The_Vector");
    output_.WriteLine(ShortLine("}  // end of ") + solid.Name);
}

}  // namespace meshmill
