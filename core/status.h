#pragma once
// How a run shows progress: the word after "converting " and the sink that shows it.

#include <array>

#include "core/filter/axes.h"
#include "core/records.h"
#include "core/shortline.h"

namespace meshmill {

// How a run shows progress; the window implements it, the batch tool too.
class StatusSink {
public:
    virtual void ShowStatus() = 0;

protected:
    ~StatusSink() = default;
};

// What a run shows, owned by its caller and kept after the run: per axis the largest and the
// smallest value read, and the word shown after "converting " (the current solid's name, "ready"
// after a successful run). The window keeps them between runs, the batch tool has its own per
// job; the run writes them before each ShowStatus, the sink reads them there.
struct RunShown {
    T3Pnt& MaxPnt;
    T3Pnt& MinPnt;
    ShortLine& StatusName;
};

// The three, for a caller that keeps nothing else of them.
struct ShownState {
    T3Pnt MaxPnt;
    T3Pnt MinPnt;
    ShortLine StatusName;
    operator RunShown() noexcept { return {MaxPnt, MinPnt, StatusName}; }
};

// What every front end shows of a run, computed here once.
// The status line: "converting " and the status name, cut at 255 characters.
ShortLine StatusText(const ShortLine& statusName) noexcept;

// The six bounds cells as DisplayNumber texts (the user's separator), the "Min" row and then the
// "Max" row, X Y Z each. With rotate, each row is its own bound point turned by -90 degrees about
// X, (x, y, z) becoming (x, z, -y), and the rows are not re-sorted. The points were read before
// the axes' turn, so each row is turned as the corners were (TurnOf), again without re-sorting.
using BoundsRow = std::array<ShortLine, 3>;
std::array<BoundsRow, 2> BoundsRows(const T3Pnt& minPnt, const T3Pnt& maxPnt, bool rotate,
                                    AxisTurn turn = AxisTurn::None) noexcept;

}  // namespace meshmill
