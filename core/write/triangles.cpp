/*
 * Turns a facet into POV-Ray triangle text in two ways that must give the same bytes. The fast way
 * lays the text into a char buffer, with the run's TextCache supplying the coordinates; the
 * reference way sends small pieces to the LineFile. The fast helpers take the current end of the
 * text and return the new one, so nested calls read from the inside out. A change to spacing,
 * commas or line ends in one way has to be made in the other too.
 */
#include "core/write/triangles.h"

#include <cstring>

#include "core/numbers.h"
#include "core/numbers/direct.h"
#include "core/numbers/text_cache.h"

namespace meshmill {

namespace {

// Adds no terminating NUL and checks no bounds: the caller must have text.size() bytes free at
// out.
char* Put(char* out, std::string_view text) noexcept {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Called within a PointScope only: the mark is the point.
char* PutPoint(char* out, const T3Pnt& point, TextCache& texts) noexcept {
    return texts.PutPoint(point.X, point.Y, point.Z, out);
}

char* PutUv(char* out, const T2Pnt& uv, TextCache& texts) noexcept {
    // The inner Put runs first and its result is where the number goes, so " < " lands before U.
    out = texts.Put(uv.U, Put(out, " < "));
    out = texts.Put(uv.V, Put(out, ", "));
    return Put(out, " >");
}

// " uv_vectors < U, V >, < U, V >, < U, V >"
char* PutUvVectors(char* out, const TFace& face, TextCache& texts) noexcept {
    out = Put(out, "uv_vectors");
    for (int i = 0; i < 3; ++i) {
        out = PutUv(out, face.Uv[i], texts);
        // No blank after the comma, because PutUv opens with one: the pairs join as " >, < ".
        if (i < 2) out = Put(out, ",");
    }
    return out;
}

}  // namespace

ShortLine VectorText(const T3Pnt& point, bool reference) {
    // The reference branch passes no decimal mark and relies on this scope; the direct branch
    // names '.' itself.
    PointScope scope;
    if (!reference) {
        // For a few vectors outside a run: the cache's text without its cache.
        char buf[3 * MaxCoordinateText + 16];
        // The marks around the numbers take 9 bytes: 3 for " < ", 2 for each ", " and 2 for " >".
        // They fit in the 16 that buf has beyond its three coordinates.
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
    // Brackets and commas come to 4 bytes here, within the 8 that buf adds to its three
    // coordinates.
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

ShortLine UvText(const T2Pnt& uv, TextCache& texts) {
    PointScope scope;
    char buf[2 * MaxCoordinateText + 16];
    return ShortLine(std::string_view(buf, static_cast<std::size_t>(PutUv(buf, uv, texts) - buf)));
}

// Nothing is measured while writing, so out needs MaxTriangleText bytes free, 640 + 240 + 64 + 32
// = 976, and that sum holds just for a texture name within MaxTextureName.
char* PutTriangle(char* out, bool smooth, const TFace& face, TextCache& texts, std::string_view texture,
                  bool uv) noexcept {
    // One scope serves the whole facet, since PutPoint and PutUv open none of their own.
    PointScope scope;
    if (!smooth) {
        out = Put(out, "    triangle {");
        for (int i = 0; i < 3; ++i) {
            out = PutPoint(out, face.Vertices[i], texts);
            // The point's text starts with a blank itself, so two corners join as " >,  < " with
            // two blanks. The reference does the same.
            if (i < 2) out = Put(out, ", ");
        }
        if (uv) out = PutUvVectors(Put(out, " "), face, texts);
        if (!texture.empty()) out = Put(Put(Put(out, " texture { "), texture), " }");
        return Put(out, " }\r\n");
    }
    out = Put(out, "    smooth_triangle {\r\n");
    for (int i = 0; i < 3; ++i) {
        // One line per corner, its vertex and then its normal, as smooth_triangle expects them in
        // turn.
        out = PutPoint(Put(out, "      "), face.Vertices[i], texts);
        out = PutPoint(Put(out, ", "), face.Normals[i], texts);
        out = Put(out, i < 2 ? ",\r\n" : "\r\n");
    }
    if (uv) out = Put(PutUvVectors(Put(out, "      "), face, texts), "\r\n");
    if (!texture.empty()) out = Put(Put(Put(out, "      texture { "), texture), " }\r\n");
    return Put(out, "    }\r\n");
}

void WriteTriangle(LineFile& output, bool smooth, const TFace& face, TextCache& texts, std::string_view texture,
                   bool uv) {
    // The room is asked for at the upper limit because the length is known only once the text is
    // built; Written then receives the real end.
    if (char* room = output.WriteRoom(MaxTriangleText)) {
        output.Written(PutTriangle(room, smooth, face, texts, texture, uv));
        return;
    }
    // Near the end of the buffer: through a copy, so that it is passed on exactly when full.
    char text[MaxTriangleText];
    output.WriteBytes(
        std::string_view(text, static_cast<std::size_t>(PutTriangle(text, smooth, face, texts, texture, uv) - text)));
}

namespace {

void WriteUvReference(LineFile& output, const TFace& face) {
    output.WriteText("uv_vectors");
    for (int i = 0; i < 3; ++i) {
        // The pair's leading blank belongs to this text, as in PutUv, so the comma below goes out
        // bare.
        output.WriteText(ShortLine(" < ") + FormatNumberReference(face.Uv[i].U, "0.0000") + ", " +
                         FormatNumberReference(face.Uv[i].V, "0.0000") + " >");
        if (i < 2) output.WriteText(",");
    }
}

}  // namespace

void WritePointReference(LineFile& output, const T3Pnt& point) { output.WriteText(VectorText(point, true)); }

void WriteTriangleReference(LineFile& output, bool smooth, const TFace& face, std::string_view texture, bool uv) {
    // VectorText opens a scope for its own numbers, but WriteUvReference does not and depends on
    // this one.
    PointScope scope;
    if (!smooth) {
        output.WriteText("    triangle {");
        for (int i = 0; i < 3; ++i) {
            WritePointReference(output, face.Vertices[i]);
            if (i < 2) output.WriteText(", ");
        }
        if (uv) {
            output.WriteText(" ");
            WriteUvReference(output, face);
        }
        // Starts from a ShortLine because + does not join a plain literal to a string_view.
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
        // The third corner ends its line without a comma. WriteLine and EndLine supply the line
        // end that PutTriangle spells out as "\r\n".
        if (i < 2)
            output.WriteLine(",");
        else
            output.EndLine();
    }
    if (uv) {
        output.WriteText("      ");
        WriteUvReference(output, face);
        output.EndLine();
    }
    if (!texture.empty()) output.WriteLine(ShortLine("      texture { ") + texture + " }");
    output.WriteLine("    }");
}

}  // namespace meshmill
