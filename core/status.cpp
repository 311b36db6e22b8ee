#include "core/status.h"

#include "core/numbers.h"
#include "core/records.h"

namespace meshmill {

thread_local ShortLine StatusName;

ShortLine StatusText() noexcept { return ShortLine("converting ") + StatusName; }

std::array<BoundsRow, 2> BoundsRows(bool rotate) noexcept {
    auto row = [rotate](const T3Pnt& p) {
        return BoundsRow{DisplayNumber(p.X), DisplayNumber(rotate ? p.Z : p.Y), DisplayNumber(rotate ? -p.Y : p.Z)};
    };
    return {row(*MinPnt), row(*MaxPnt)};
}

}  // namespace meshmill
