#include "core/write/triangles.h"

#include <cstring>

#include "core/numbers.h"
#include "core/numbers/direct.h"
#include "core/numbers/text_cache.h"

namespace meshmill {

namespace {

char* Put(char* out, std::string_view text) noexcept {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Called within a PointScope only: the mark is the point.
char* PutPoint(char* out, const T3Pnt& point, TextCache& texts) noexcept {
    out = texts.Put(point.X, Put(out, " < "));
    out = texts.Put(point.Y, Put(out, ", "));
    out = texts.Put(point.Z, Put(out, ", "));
    return Put(out, " >");
}

}  // namespace

ShortLine VectorText(const T3Pnt& point, bool reference) {
    PointScope scope;
    if (!reference) {
        // For a few vectors outside a run: the cache's text without its cache.
        char buf[3 * MaxCoordinateText + 16];
        char* out = direct::PutCoordinate(point.X, Put(buf, " < "), '.');
        out = direct::PutCoordinate(point.Y, Put(out, ", "), '.');
        out = direct::PutCoordinate(point.Z, Put(out, ", "), '.');
        out = Put(out, " >");
        return ShortLine(std::string_view(buf, static_cast<std::size_t>(out - buf)));
    }
    ShortLine text(" < ");
    text += FormatNumberReference(point.X, "0.0000");
    text += ", ";
    text += FormatNumberReference(point.Y, "0.0000");
    text += ", ";
    text += FormatNumberReference(point.Z, "0.0000");
    text += " >";
    return text;
}

ShortLine CompactVectorText(const T3Pnt& point, bool reference) {
    PointScope scope;
    if (reference) {
        ShortLine text("<");
        text += FormatCompactNumberReference(point.X);
        text += ",";
        text += FormatCompactNumberReference(point.Y);
        text += ",";
        text += FormatCompactNumberReference(point.Z);
        text += ">";
        return text;
    }
    char buf[3 * MaxCoordinateText + 8];
    char* out = buf;
    *out++ = '<';
    out = PutCompactCoordinate(point.X, out);
    *out++ = ',';
    out = PutCompactCoordinate(point.Y, out);
    *out++ = ',';
    out = PutCompactCoordinate(point.Z, out);
    *out++ = '>';
    return ShortLine(std::string_view(buf, static_cast<std::size_t>(out - buf)));
}

ShortLine VectorText(const T3Pnt& point, TextCache& texts) {
    PointScope scope;
    char buf[3 * MaxCoordinateText + 16];
    return ShortLine(std::string_view(buf, static_cast<std::size_t>(PutPoint(buf, point, texts) - buf)));
}

char* PutTriangle(char* out, bool smooth, const TFace& face, TextCache& texts, std::string_view texture) noexcept {
    PointScope scope;
    if (!smooth) {
        out = Put(out, "    triangle {");
        for (int i = 0; i < 3; ++i) {
            out = PutPoint(out, face.Vertices[i], texts);
            if (i < 2) out = Put(out, ", ");
        }
        if (!texture.empty()) out = Put(Put(Put(out, " texture { "), texture), " }");
        return Put(out, " }\r\n");
    }
    out = Put(out, "    smooth_triangle {\r\n");
    for (int i = 0; i < 3; ++i) {
        out = PutPoint(Put(out, "      "), face.Vertices[i], texts);
        out = PutPoint(Put(out, ", "), face.Normals[i], texts);
        out = Put(out, i < 2 ? ",\r\n" : "\r\n");
    }
    if (!texture.empty()) out = Put(Put(Put(out, "      texture { "), texture), " }\r\n");
    return Put(out, "    }\r\n");
}

void WriteTriangle(LineFile& output, bool smooth, const TFace& face, TextCache& texts, std::string_view texture) {
    if (char* room = output.WriteRoom(MaxTriangleText)) {
        output.Written(PutTriangle(room, smooth, face, texts, texture));
        return;
    }
    // Near the end of the buffer: through a copy, so that it is passed on exactly when full.
    char text[MaxTriangleText];
    output.WriteBytes(
        std::string_view(text, static_cast<std::size_t>(PutTriangle(text, smooth, face, texts, texture) - text)));
}

void WritePointReference(LineFile& output, const T3Pnt& point) { output.WriteText(VectorText(point, true)); }

void WriteTriangleReference(LineFile& output, bool smooth, const TFace& face, std::string_view texture) {
    if (!smooth) {
        output.WriteText("    triangle {");
        for (int i = 0; i < 3; ++i) {
            WritePointReference(output, face.Vertices[i]);
            if (i < 2) output.WriteText(", ");
        }
        if (!texture.empty()) output.WriteText(ShortLine(" texture { ") + texture + " }");
        output.WriteLine(" }");
        return;
    }
    output.WriteLine("    smooth_triangle {");
    for (int i = 0; i < 3; ++i) {
        output.WriteText("      ");
        WritePointReference(output, face.Vertices[i]);
        output.WriteText(", ");
        WritePointReference(output, face.Normals[i]);
        if (i < 2)
            output.WriteLine(",");
        else
            output.EndLine();
    }
    if (!texture.empty()) output.WriteLine(ShortLine("      texture { ") + texture + " }");
    output.WriteLine("    }");
}

}  // namespace meshmill
