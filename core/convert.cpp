#include "core/convert.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "core/facets.h"
#include "core/numbers.h"
#include "core/triangles.h"

namespace meshmill {

ShortLine StatusName;

namespace {

constexpr std::string_view kHeader[] = {
    "// converted from render data by Meshmill",
    "// written by T. Vandrel",
    "",
    "#ifndef (The_Scale)",
    // The semicolons are required by every POV-Ray from 3.5 on and harmless before.
    "    #declare The_Scale = 1;",
    "#end",
    "#ifndef (The_Vector)",
    "    #declare The_Vector = <0, 0, 0>;",
    "#end",
};

// Refuses an output that is the open input itself (also through another name or a link):
// opening it for writing would empty the input before a single line was read.
void RefuseSameFile(const LineFile& input, std::string_view outputName) {
    struct stat in {}, out {};
    if (fstat(input.Descriptor(), &in) != 0) return;
    if (stat(std::string(outputName).c_str(), &out) != 0) return;  // OpenWrite will report it
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) throw EInOutError(AccessDenied);
}

// Reads lines until one holds keyword or the input ends; the last line read is left in line.
std::size_t SearchLine(LineFile& input, std::string_view keyword, ShortLine& line) {
    std::size_t p = 0;
    do {
        input.ReadLine(line);
        p = FindText(keyword, line);
        if (p > 0) break;
    } while (!input.AtEnd());
    return p;
}

bool IsColorChar(char c) noexcept {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// The colour text after "color": its numbers joined by single commas. Pieces are split at blanks
// and tabs, and each must be a number as a whole, so that nothing but numbers reaches the pigment.
// A piece longer than ParseNumber examines is refused: its unexamined rest could be anything. So is
// a mantissa without a digit ("." or "-.e5"): POV-Ray reads no number there.
ShortLine ColorText(std::string_view text) {
    PointScope scope;
    ShortLine color;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        std::string_view piece = text.substr(i, end - i);
        std::string_view mantissa = piece.substr(0, piece.find_first_of("eE"));
        bool plain = piece.size() <= 63 && std::all_of(piece.begin(), piece.end(), IsColorChar) &&
                     mantissa.find_first_of("0123456789") != std::string_view::npos;
        if (!plain) throw NumberError(piece);
        ParseNumber(piece);
        if (!color.Empty()) color += ',';
        color += piece;
        i = end;
    }
    return color;
}

}  // namespace

void ConvertSolid(LineFile& input, LineFile& output, TSolid& solid, StatusSink& sink) {
    TFace face;
    ShortLine line;

    std::size_t p = SearchLine(input, "solid", line);
    // Lines after the last solid start no block.
    if (p == 0) return;
    // One character after the keyword is skipped, whatever it is.
    solid.Name = TailFrom(line, static_cast<long>(p) + 6);
    StatusName = solid.Name;
    sink.ShowStatus();

    p = SearchLine(input, "color", line);
    solid.Color = ColorText(TailFrom(line, static_cast<long>(p) + 6));

    output.WriteLine("");
    output.WriteLine(ShortLine("// OBJECT ") + solid.Name);
    output.WriteLine("object { ");
    output.WriteLine("  union { ");

    // The current line starts as the colour line; the facet reader's lines never become it.
    while (FindText("endsolid", line) == 0 && !input.AtEnd()) {
        input.ReadLine(line);
        if (FindText("endfacet", line) == 0 && FindText("facet", line) > 0) {
            ReadFacet(input, face);
            WriteTriangle(output, solid.Smooth, face);
        }
    }

    output.WriteLine("}");
    // A solid without colour numbers gets POV-Ray's default pigment.
    if (!solid.Color.Empty()) output.WriteLine(ShortLine("  pigment {color rgb < ") + solid.Color + " >}");
    if (solid.Rotate) output.WriteLine("  rotate <-90, 0, 0> ");
    if (!solid.ManipString.Empty()) output.WriteLine(ShortLine("  ") + solid.ManipString);
    output.WriteLine("  scale The_Scale");
    output.WriteLine("  translate The_Vector");
    output.WriteLine(ShortLine("}  // end of ") + solid.Name);
    sink.ShowStatus();
}

void ConvertFile(std::string_view inputName, std::string_view outputName, bool rotate, bool smooth,
                 bool manipulate, std::string_view manipText, StatusSink& sink) {
    ResetBounds();
    sink.ShowStatus();

    TSolid solid;
    solid.Rotate = rotate;
    solid.Smooth = smooth;
    if (manipulate) solid.ManipString = manipText;

    // Declared in this order so that on an error the output is closed first, then the input;
    // their destructors close quietly and never replace the error in flight.
    LineFile input;
    LineFile output;
    input.OpenRead(inputName);
    RefuseSameFile(input, outputName);
    output.OpenWrite(outputName);

    for (std::string_view line : kHeader) output.WriteLine(line);
    while (!input.AtEnd()) ConvertSolid(input, output, solid, sink);

    input.Close();
    output.Close();

    StatusName = "ready";
    sink.ShowStatus();
}

}  // namespace meshmill
