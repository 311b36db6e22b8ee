// Any bytes as an OFF file: see fuzz/indexed_fuzz.h for what must hold.

#include "fuzz/indexed_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    meshmill::fuzz::CheckIndexedReader("off", "OFF", data, size);
    return 0;
}
