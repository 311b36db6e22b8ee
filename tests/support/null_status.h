#pragma once
// A status display that shows nothing, for tests that convert without watching the progress.

#include "core/status.h"

namespace meshmill::test {

class NullStatus final : public StatusSink {
public:
    void ShowStatus() override {}
};

}  // namespace meshmill::test
