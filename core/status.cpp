#include "core/status.h"

#include "core/numbers.h"
#include "core/records.h"

namespace meshmill {

thread_local ShortLine StatusName;

ShortLine StatusText() noexcept { return ShortLine("converting ") + StatusName; }

std::array<BoundsRow, 2> BoundsRows(bool rotate, bool yUp) noexcept {
    auto row = [rotate, yUp](const T3Pnt& p) {
        Extended y = rotate || yUp ? p.Z : p.Y;
        Extended z = rotate ? -p.Y : yUp ? p.Y : p.Z;
        return BoundsRow{DisplayNumber(p.X), DisplayNumber(y), DisplayNumber(z)};
    };
    return {row(*MinPnt), row(*MaxPnt)};
}

}  // namespace meshmill
