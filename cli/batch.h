#pragma once
// Running conversions: one or many, each on a worker thread of its own with its own bounds and
// decimal separator, messages on standard error and a progress line on a terminal.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "core/convert.h"
#include "core/records.h"
#include "core/status.h"

namespace meshmill::cli {

struct Job {
    std::string input, output;
    ConvertOptions options;
    // Before every message of this job on standard error ("part.stl: "); empty for a single file.
    std::string prefix;
    bool verbose = false;

    // Filled by the run.
    bool done = false;
    std::array<BoundsRow, 2> bounds;  // the final bounds as the grid shows them, when done
    ConvertResult result;             // what a scene needs of the output, when done
};

// Runs every job, on up to threads threads at a time; one failing job stops no other. Each
// failure is reported on lines as the job's prefix, the message and a full stop. Returns the
// number of jobs that failed.
std::size_t RunJobs(std::vector<Job>& jobs, unsigned threads, StderrLines& lines);

// For many files: the output of each input in dir ("dir/<base name>.pov"). Returns an empty
// text when that works out, else why not (two inputs would write the same output).
std::string OutputsInDirectory(std::vector<Job>& jobs, const std::string& dir);

}  // namespace meshmill::cli
