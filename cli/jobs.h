#pragma once
// The batch tool's conversions, built from its options.

#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/options.h"

namespace meshmill::cli {

// One job per input, with the run's options: the manipulation text in Windows-1252, the colour
// as a pigment, each input's reader by --from or else by its name, and with -o the outputs in
// the directory. Returns an empty text, or the usage problem (a scene's clash first, then the
// text, the colour and the directory).
std::string BuildJobs(const Options& o, std::vector<Job>& jobs);

}  // namespace meshmill::cli
