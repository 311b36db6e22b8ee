// meshmill-convert: the window's conversion for scripts and batches, for render and STL files,
// one file or many at once.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "cli/batch.h"
#include "cli/jobs.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/print.h"
#include "cli/replace.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/scene_step.h"
#include "core/convert.h"
#include "core/lines.h"
#include "core/numbers.h"
#include "core/status.h"
#include "core/text.h"

namespace {

using namespace meshmill;

// Writes one job's two rows, each as prefix, label and cells parted by blanks; labels and rows are
// matched by index, so their order must agree. The cells are converted to UTF-8 on the way out.
// False if any line failed.
bool PrintBounds(std::FILE* to, const std::string& prefix, const std::array<BoundsRow, 2>& rows) {
    const char* const labels[] = {"Min", "Max"};
    bool written = true;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line = prefix + labels[r];
        for (const ShortLine& cell : rows[r]) line.append(" ").append(Utf8FromAnsi(cell));
        // The print stands left of &&, so a failed first row does not keep the second from being
        // tried.
        written = cli::PrintLine(to, line) && written;
    }
    return written;
}

// Status 2 is kept for a wrong call; a run that went wrong ends with 1.
int Usage(const std::string& problem) {
    cli::PrintLine(stderr, "meshmill-convert: " + problem);
    cli::PrintFixed(stderr, cli::kUsage);
    return 2;
}

// Everything of a help or version text must arrive, or the exit status says it did not.
int Shown(bool written) { return written && std::fflush(stdout) == 0 ? 0 : 1; }

int Failure(const std::string& problem) {
    cli::PrintLine(stderr, "meshmill-convert: " + problem);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away or a file-size limit must give a message and a status, not a signal.
    IgnoreWriteSignals();
    // Must come before the arguments are parsed and the jobs built, since their problem texts are
    // looked up in the user's language at that moment.
    cli::UseUserLanguage();
    cli::RemoveTemporariesOnSignals();

    const cli::Arguments arguments = cli::ParseArguments(argc, argv);
    switch (arguments.action) {
    case cli::Arguments::Action::Usage:
        return Usage(arguments.problem);
    case cli::Arguments::Action::Help:
        return Shown(cli::PrintFixed(stdout, cli::kUsage) && cli::PrintFixed(stdout, cli::HelpText()));
    case cli::Arguments::Action::Version:
        return Shown(cli::PrintLine(stdout, "meshmill-convert " MESHMILL_VERSION));
    case cli::Arguments::Action::Convert:
        break;
    }
    const cli::Options& o = arguments.options;
    std::vector<cli::Job> jobs;
    // Nothing has been converted yet when this returns.
    if (std::string problem = cli::BuildJobs(o, jobs); !problem.empty()) return Usage(problem);
    const bool many = !o.outputDir.empty();

    cli::StderrLines lines(stderr, !o.quiet && ::isatty(STDERR_FILENO) == 1);
    // hardware_concurrency may return 0 when the count is unknown; the 1u keeps at least one
    // thread.
    unsigned threads = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    std::size_t failed = cli::RunJobs(jobs, threads, lines, o.memory > 0 ? o.memory : cli::DefaultMemoryBudget());
    // A single run has exactly one job, so jobs[0] exists. A scene or preview that fails counts as
    // a failure even though the conversion itself succeeded.
    if (!many && jobs[0].done)
        if (std::string problem = cli::SceneAndPreview(o, jobs[0].result, jobs[0].sideFiles); !problem.empty()) {
            Failure(problem);
            ++failed;
        }

    // Any text the tool was asked for and could not deliver makes the run a failure.
    bool delivered = !lines.Failed();
    if (o.bounds || o.grid) {
        // Bounds printed into the converted file would corrupt it.
        const bool outputIsStdout = !many && (jobs[0].options.io.standardOutput || IsStandardOutput(jobs[0].output));
        std::FILE* to = outputIsStdout ? stderr : stdout;
        bool written = true;
        for (const cli::Job& job : jobs) {
            // The grid is filled only for a job that is done.
            if (!job.done) continue;
            if (o.bounds)
                for (const std::string& line : cli::BoxLines(job))
                    if (!line.empty()) written = cli::PrintLine(to, job.prefix + line) && written;
            if (o.grid) written = PrintBounds(to, job.prefix, job.grid) && written;
        }
        // Buffered text may fail only when flushed, so good prints alone do not prove delivery.
        if (!written || std::fflush(to) != 0) {
            // When the bounds went to standard error, only the exit status tells of the failure.
            if (to == stdout) cli::PrintLine(stderr, std::string("meshmill-convert: ") + cli::Tr("cannot write the bounds to standard output"));
            delivered = false;
        }
    }
    if (o.json) {
        bool written = true;
        // Failed jobs are reported too, unlike with the bounds.
        for (const cli::Job& job : jobs) written = cli::PrintLine(stdout, cli::JsonReport(job)) && written;
        if (!written || std::fflush(stdout) != 0) {
            cli::PrintLine(stderr, std::string("meshmill-convert: ") + cli::Tr("cannot write the report to standard output"));
            delivered = false;
        }
    }
    // With strict set, one warning in any job turns status 0 into 1; the converted files stay.
    if (o.strict)
        for (const cli::Job& job : jobs)
            if (!job.warnings.empty()) delivered = false;
    // A usage error outranks other failures: with one "io" and one "usage" job the status is 2,
    // not 1.
    for (const cli::Job& job : jobs)
        if (job.errorKind == "usage") return 2;
    return failed == 0 && delivered ? 0 : 1;
}
