#include "core/render_reader.h"

#include "core/colors.h"
#include "core/facets.h"
#include "core/numbers.h"

namespace meshmill {

namespace {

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

}  // namespace

void ConvertSolid(LineFile& input, MeshSink& sink, TSolid& solid, StatusSink& status) {
    TFace face;
    ShortLine line;

    std::size_t p = SearchLine(input, "solid", line);
    // Lines after the last solid start no block.
    if (p == 0) return;
    // One character after the keyword is skipped, whatever it is.
    solid.Name = TailFrom(line, static_cast<long>(p) + 6);
    StatusName = solid.Name;
    status.ShowStatus();

    p = SearchLine(input, "color", line);
    solid.Color = ColorText(TailFrom(line, static_cast<long>(p) + 6));
    sink.BeginSolid(solid);

    // The current line starts as the colour line; the facet reader's lines never become it.
    if (solid.ReferencePath) {
        while (FindText("endsolid", line) == 0 && !input.AtEnd()) {
            input.ReadLine(line);
            if (FindText("endfacet", line) == 0 && FindText("facet", line) > 0) {
                ReadFacet(input, face);
                sink.Facet(face);
            }
        }
    } else {
        // The same, with each line looked at where it lies and judged before the facet reader
        // moves on.
        bool ended = FindText("endsolid", line) > 0;
        while (!ended && !input.AtEnd()) {
            std::string_view current = input.ReadLineView();
            ended = FindText("endsolid", current) > 0;
            if (FindText("endfacet", current) == 0 && FindText("facet", current) > 0) {
                ReadFacetDirect(input, face);
                sink.Facet(face);
            }
        }
    }

    sink.EndSolid(solid);
    status.ShowStatus();
}

void ReadRenderFile(LineFile& input, MeshSink& sink, TSolid& solid, StatusSink& status) {
    sink.BeginFile("render");
    while (!input.AtEnd()) ConvertSolid(input, sink, solid, status);
    sink.EndFile();
}

}  // namespace meshmill
