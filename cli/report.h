#pragma once
// What the batch tool reports of a finished run for scripts: the box of the corners written, and
// one JSON object per input.

#include <array>
#include <string>

#include "cli/batch.h"

namespace meshmill::cli {

// "Min x y z" and "Max x y z": the box of every corner written as the file places it (after
// --rotate or --y-up), Min not above Max, each number as the output file writes it ("0.0000",
// always with the point). Both empty when no corner was written.
std::array<std::string, 2> BoxLines(const Job& job);

// The job as one JSON object on one line: the input, the format read, and when it succeeded the
// counts, the box, the output's name and size, the seconds and every warning; when it failed the
// error's kind and message (and its line when the reader knows it).
std::string JsonReport(const Job& job);

}  // namespace meshmill::cli
