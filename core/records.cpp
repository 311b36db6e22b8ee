/*
 * Overwrites points in place and starts the running bounds inverted, maximum below minimum, ready
 * for widening.
 */
#include "core/records.h"

namespace meshmill {

void SetPoint(T3Pnt& point, Extended x, Extended y, Extended z) noexcept {
    point.X = x;
    point.Y = y;
    point.Z = z;
}

void ResetBounds(T3Pnt& maxPnt, T3Pnt& minPnt) noexcept {
    SetPoint(maxPnt, -1000, -1000, -1000);
    SetPoint(minPnt, 1000, 1000, 1000);
}

}  // namespace meshmill
