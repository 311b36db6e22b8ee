/*
 * Swaps Y and Z in the member copy, since the incoming facet is const.
 */
#include "core/filter/y_up.h"

#include <utility>

namespace meshmill {

void YUpSink::Facet(const TFace& face) {
    face_ = face;
    for (T3Pnt& p : face_.Normals) std::swap(p.Y, p.Z);
    for (T3Pnt& p : face_.Vertices) std::swap(p.Y, p.Z);
    next_.Facet(face_);
}

}  // namespace meshmill
