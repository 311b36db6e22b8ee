#pragma once
// Knobs for checking a run, not for using one: tests, benchmarks and fuzz targets include this
// header; the window and the batch tool do not.

#include <cstdint>
#include <string_view>

#include "core/convert.h"
#include "core/status.h"

namespace meshmill {

struct TestKnobs {
    // Lines copied one by one and numbers by the exact reference code: the same bytes, errors and
    // bounds, only slower. For checking the direct path against it.
    bool referencePath = false;
};

// Every large table (core/io/large_blocks.h) from operator new from now on, so that a benchmark
// that counts the heap counts them too. Called before the first is taken.
void TakeLargeBlocksFromHeap() noexcept;

// Convert of convert.h, run with knobs.
ConvertResult Convert(std::string_view inputName, std::string_view outputName, const ConvertOptions& options,
                      StatusSink& sink, const RunShown& shown, const TestKnobs& knobs);
ConvertResult Convert(std::string_view inputName, std::string_view outputName, const ConvertOptions& options,
                      StatusSink& sink, const TestKnobs& knobs);

}  // namespace meshmill
