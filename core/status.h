#pragma once
// How a run shows progress: the word after "converting " and the sink that shows it.

#include <array>

#include "core/shortline.h"

namespace meshmill {

// How a run shows progress; the window implements it, the batch tool too.
class StatusSink {
public:
    virtual void ShowStatus() = 0;

protected:
    ~StatusSink() = default;
};

// The word shown after "converting ": the current solid's name, "ready" after a successful run.
// One per thread, like the bounds.
extern thread_local ShortLine StatusName;

// What every front end shows of a run, computed here once.
// The status line: "converting " and StatusName, cut at 255 characters.
ShortLine StatusText() noexcept;

// The six bounds cells as DisplayNumber texts (the user's separator), the "Min" row and then the
// "Max" row, X Y Z each. With rotate, each row is its own bound point turned by -90 degrees about
// X, (x, y, z) becoming (x, z, -y), and the rows are not re-sorted. With yUp the points were
// read before their Y and Z were exchanged, so the columns are exchanged the same way.
using BoundsRow = std::array<ShortLine, 3>;
std::array<BoundsRow, 2> BoundsRows(bool rotate, bool yUp = false) noexcept;

}  // namespace meshmill
