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
// text when that works out, else why not: two inputs would write the same output, or an output
// is by a link another output or an input (OutputClash).
std::string OutputsInDirectory(std::vector<Job>& jobs, const std::string& dir);

// Whether writing the outputs of jobs would overwrite one of their inputs or one of them another:
// files are compared by device and inode (an existing output through any links, so a symbolic
// or hard link to another file counts as that file), a name not there yet by the path that
// opening it would create. Returns an empty text, or which two files meet. Standard input and
// output are left to the conversion, which refuses its own input.
std::string OutputClash(const std::vector<Job>& jobs);

}  // namespace meshmill::cli
