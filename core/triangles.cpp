/*
 * Writes a facet piece by piece as POV-Ray text, three vertices or three vertex and normal pairs,
 * each vector through WritePoint. WriteTriangleDirect promises the same bytes, so a change of
 * spacing or line ends here must be made there too.
 */
#include "core/triangles.h"

#include "core/numbers.h"

namespace meshmill {

void WritePoint(LineFile& output, const T3Pnt& point) {
    PointScope scope;
    ShortLine text(" < ");
    text += FormatNumber(point.X, "0.0000");
    text += ", ";
    text += FormatNumber(point.Y, "0.0000");
    text += ", ";
    text += FormatNumber(point.Z, "0.0000");
    text += " >";
    output.WriteText(text);
}

void WriteTriangle(LineFile& output, bool smooth, const TFace& face) {
    if (!smooth) {
        // The flat form stays on one line and leaves the facet's normals unread.
        output.WriteText("    triangle {");
        for (int i = 0; i < 3; ++i) {
            WritePoint(output, face.Vertices[i]);
            if (i < 2) output.WriteText(", ");
        }
        output.WriteLine(" }");
        return;
    }
    output.WriteLine("    smooth_triangle {");
    for (int i = 0; i < 3; ++i) {
        output.WriteText("      ");
        WritePoint(output, face.Vertices[i]);
        output.WriteText(", ");
        WritePoint(output, face.Normals[i]);
        // A comma parts the pairs, so the third line ends without one.
        if (i < 2)
            output.WriteLine(",");
        else
            output.EndLine();
    }
    output.WriteLine("    }");
}

}  // namespace meshmill
