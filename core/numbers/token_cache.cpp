#include "core/numbers/token_cache.h"

namespace meshmill {

// Out of line: a miss is the rare case where tokens repeat, and the loop that reads them stays
// small.
[[gnu::noinline]] const char* TokenCache::ReadAndRemember(const char* p, const char* end, Extended& value, Entry& entry,
                                                          std::uint64_t key, std::ptrdiff_t length) {
    const char* stop = direct::ReadToken(p, end, value, '.');
    if (stop == p + length) {
        entry.bits = direct::Load(value);
        entry.key = key;
    }
    return stop;
}

}  // namespace meshmill
