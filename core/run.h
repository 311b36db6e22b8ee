#pragma once
// One run's state while it runs: the bounds and status name its caller hands it, the sink that
// shows them, and the number caches. Made by Convert; the readers share its status moments and
// its bounds mechanics, so each reader states only which points it widens with.

#include "core/lines.h"
#include "core/numbers/text_cache.h"
#include "core/numbers/token_cache.h"
#include "core/records.h"
#include "core/shortline.h"
#include "core/status.h"

namespace meshmill {

class RunState {
public:
    // reference: the readers read by the exact reference code (for checking only).
    RunState(const RunShown& shown, StatusSink& sink, bool reference = false) noexcept
        : shown_(shown), sink_(sink), reference_(reference) {}
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // MaxPnt to -1000 on every axis, MinPnt to +1000, then shown.
    void Start() {
        ResetBounds(shown_.MaxPnt, shown_.MinPnt);
        Show();
    }
    // A solid's name was found.
    void BeginSolid(const ShortLine& name) {
        shown_.StatusName = name;
        Show();
    }
    // A solid's last line was written.
    void EndSolid() { Show(); }
    // After the files were closed: no write is left in flight.
    void Ready() {
        shown_.StatusName = "ready";
        Show();
    }

    // The bounds take one point read; which points, is each reader's rule.
    // Inline, so that the values are compared where they lie: a copy to the stack for a call
    // is made in parts, which the whole values loaded from it then wait for.
    [[gnu::always_inline]] void Widen(const T3Pnt& point) noexcept {
        RaiseMax(shown_.MaxPnt, point.X, point.Y, point.Z);
        LowerMin(shown_.MinPnt, point.X, point.Y, point.Z);
    }
    void Widen(Extended x, Extended y, Extended z) noexcept {
        RaiseMax(shown_.MaxPnt, x, y, z);
        LowerMin(shown_.MinPnt, x, y, z);
    }

    bool Reference() const noexcept { return reference_; }
    TokenCache& Tokens() noexcept { return tokens_; }
    TextCache& Texts() noexcept { return texts_; }

private:
    void Show() { sink_.ShowStatus(); }

    RunShown shown_;
    StatusSink& sink_;
    bool reference_;
    TokenCache tokens_;
    TextCache texts_;
};

}  // namespace meshmill
