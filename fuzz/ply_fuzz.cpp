// Any bytes as a PLY file, ASCII or binary: see fuzz/indexed_fuzz.h for what must hold.

#include "fuzz/indexed_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    meshmill::fuzz::CheckIndexedReader("ply", "PLY", data, size);
    return 0;
}
