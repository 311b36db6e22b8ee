#pragma once
// Whether a cache of repeated values is worth looking in, judged from samples of its lookups:
// where values seldom repeat, looking and remembering cost more than the hits save.

#include <cstdint>

namespace meshmill {

class RepeatSampler {
public:
    // Whether to look this time. Each look that finds its value is then told by Found. When
    // fewer than half of a sample's looks find theirs, the next kSkip are passed by unlooked,
    // after which a new sample is taken.
    bool Looking() noexcept {
        if (skip_ != 0) {
            --skip_;
            return false;
        }
        if (++looks_ == kSample) {
            if (found_ < kSample / 2) skip_ = kSkip;
            looks_ = found_ = 0;
        }
        return true;
    }
    void Found() noexcept { ++found_; }

    static constexpr std::uint32_t kSample = 1024, kSkip = 64 * 1024;

private:
    std::uint32_t looks_ = 0, found_ = 0, skip_ = 0;
};

}  // namespace meshmill
