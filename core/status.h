#pragma once
// How a run shows progress: the word after "converting " and the sink that shows it.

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

}  // namespace meshmill
