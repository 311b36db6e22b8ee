#include "core/status.h"

#include "core/numbers.h"

namespace meshmill {

ShortLine StatusText(const ShortLine& statusName) noexcept { return ShortLine("converting ") + statusName; }

std::array<BoundsRow, 2> BoundsRows(const T3Pnt& minPnt, const T3Pnt& maxPnt, bool rotate, bool yUp) noexcept {
    auto row = [rotate, yUp](const T3Pnt& p) {
        Extended y = rotate || yUp ? p.Z : p.Y;
        Extended z = rotate ? -p.Y : yUp ? p.Y : p.Z;
        return BoundsRow{DisplayNumber(p.X), DisplayNumber(y), DisplayNumber(z)};
    };
    return {row(minPnt), row(maxPnt)};
}

}  // namespace meshmill
