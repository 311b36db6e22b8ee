/*
 * Builds the text in one pass: a header, then for each facet three normals before three corners,
 * both through one line formatter, and the name again at the end.
 */
#pragma once
// Render (.slp) text for fixtures: solids made of facets given as numbers.

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace meshmill::test {

using Vec = std::array<double, 3>;

struct FacetData {
    std::array<Vec, 3> normals, corners;
};

inline std::string RenderSolid(const std::string& name, const std::vector<FacetData>& facets,
                               const std::string& color = "0.5 0.5 0.5") {
    auto line = [](const char* word, const Vec& v) {
        // Keyword, numbers and CR LF share 127 characters; snprintf cuts off the rest. Six
        // decimals turn 0.0000004 into 0.000000.
        char buf[128];
        std::snprintf(buf, sizeof buf, "  %s %.6f %.6f %.6f\r\n", word, v[0], v[1], v[2]);
        return std::string(buf);
    };
    std::string text = "solid " + name + "\r\ncolor " + color + "\r\n";
    for (const FacetData& f : facets) {
        text += "facet\r\n";
        for (const Vec& n : f.normals) text += line("normal", n);
        text += "outer loop\r\n";
        for (const Vec& c : f.corners) text += line("vertex", c);
        text += "endloop\r\nendfacet\r\n";
    }
    return text + "endsolid " + name + "\r\n";
}

}  // namespace meshmill::test
