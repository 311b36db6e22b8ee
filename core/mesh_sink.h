#pragma once
// The seam between reading and writing: a reader reports each solid and its facets in file order,
// a writer turns them into output. Neither knows the other's format.

#include <cstdint>
#include <string_view>

#include "core/records.h"
#include "core/shortline.h"

namespace meshmill {

// What crosses the seam per solid; the run's settings are given to each stage when it is made.
struct SolidInfo {
    ShortLine Name;
    ShortLine Color;  // in POV-Ray's comma-separated form; empty when the solid has none
};

class MeshSink {
public:
    // Once, before anything else; source names the input's format for the header ("render", "STL").
    virtual void BeginFile(std::string_view source) = 0;
    // The solid's name and colour as the reader found them.
    virtual void BeginSolid(const SolidInfo& solid) = 0;
    // Texture id is the colour color (POV-Ray's "r,g,b"). Ids are 1, 2, 3, ... in the order of
    // their definition, each defined once per file, after BeginFile and before the first facet
    // that carries it.
    virtual void DefineTexture(std::uint16_t id, const ShortLine& color) = 0;
    // The facet's three normals and corners as read, and its texture (0: the solid's colour); the
    // face is reused for the next facet.
    virtual void Facet(const TFace& face) = 0;
    virtual void EndSolid(const SolidInfo& solid) = 0;
    // Once, after the last solid.
    virtual void EndFile() = 0;

protected:
    ~MeshSink() = default;
};

}  // namespace meshmill
