#pragma once
// Running conversions: one or many, each on a worker thread of its own with its own bounds and
// decimal separator, messages on standard error and a progress line on a terminal.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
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
    bool formatGiven = false;  // --from: the reader is not chosen by the input's content
    bool force = false;        // an output that is a mesh file may be replaced

    // Filled by the run.
    bool done = false;
    std::array<BoundsRow, 2> grid;    // the final bounds as the window's grid shows them, when done
    ConvertResult result;             // what a scene and the reports need of the output, when done
    std::vector<std::string> warnings;     // every warning's text, UTF-8
    std::vector<std::string> sideFiles;    // the images copied beside the output, when done
    double seconds = 0;                    // the conversion's time
    std::string errorKind, errorMessage;   // when it failed: "io", "convert" or "usage", and the cause
    std::uint64_t errorLine = 0;           // and the line, when the fault has one
};

inline constexpr std::uint64_t kNoMemoryBudget = ~std::uint64_t{0};

// Runs every job, on up to threads threads at a time, and no more at once than their estimated
// memory (HeldMemoryEstimate) fits into memoryBudget; one failing job stops no other. Each
// failure is reported on lines as the job's prefix, the message and a full stop. Returns the
// number of jobs that failed.
std::size_t RunJobs(std::vector<Job>& jobs, unsigned threads, StderrLines& lines,
                    std::uint64_t memoryBudget = kNoMemoryBudget);

// Calls run(i) for every index of estimates, on up to threads threads, starting them in order:
// the next starts once the estimates of those running and its own fit into budget, or at once
// when nothing runs, so that one larger than the budget runs alone and none is refused.
// threadStart and threadEnd, when given, run on each thread before its first and after its last.
void RunWithinBudget(const std::vector<std::uint64_t>& estimates, std::uint64_t budget, unsigned threads,
                     const std::function<void(std::size_t)>& run, const std::function<void()>& threadStart = {},
                     const std::function<void()>& threadEnd = {});

// The memory a conversion holds at its peak, estimated from its input's size and its options:
// about 4 MiB of buffers; with --smooth on STL its solid, 160 bytes a facet; with --mesh2 one
// solid's vertices, about 65 bytes a facet (115 with normals), taking half a distinct vertex per
// facet. Facets are counted as a binary STL's size after its header / 50, a text file's size / 250.
std::uint64_t HeldMemoryEstimate(const Job& job);

// A quarter of the machine's memory, the default budget.
std::uint64_t DefaultMemoryBudget();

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
