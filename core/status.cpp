/*
 * Turns a run's status name and bounds points into display texts, keeping no state.
 */
#include "core/status.h"

#include "core/numbers.h"

namespace meshmill {

ShortLine StatusText(const ShortLine& statusName) noexcept { return ShortLine("converting ") + statusName; }

std::array<BoundsRow, 2> BoundsRows(const T3Pnt& minPnt, const T3Pnt& maxPnt, bool rotate, AxisTurn turn) noexcept {
    auto row = [rotate, turn](const T3Pnt& read) {
        // The axis turn is applied first, and rotate then works on the turned point, not the one
        // read.
        const T3Pnt p = Turned(read, turn);
        const Extended y = rotate ? p.Z : p.Y;
        const Extended z = rotate ? -p.Y : p.Z;
        return BoundsRow{DisplayNumber(p.X), DisplayNumber(y), DisplayNumber(z)};
    };
    return {row(minPnt), row(maxPnt)};
}

}  // namespace meshmill
