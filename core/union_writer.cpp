#include "core/union_writer.h"

#include "core/triangles.h"

namespace meshmill {

void UnionWriter::BeginSolid(const TSolid& solid) {
    blocks_.Open(solid);
    output_.WriteLine("  union { ");
}

void UnionWriter::Facet(const TFace& face) {
    if (settings_.ReferencePath)
        WriteTriangle(output_, settings_.Smooth, face);
    else
        WriteTriangleDirect(output_, settings_.Smooth, face);
}

}  // namespace meshmill
