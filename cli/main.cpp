// meshmill-convert: the window's conversion for scripts and batches.

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/print.h"
#include "core/codepage.h"
#include "core/convert.h"
#include "core/lines.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/status.h"

namespace {

using namespace meshmill;

// Prints each status text when asked to; remembers when standard error refused one.
class StderrStatus final : public StatusSink {
public:
    explicit StderrStatus(bool verbose) : verbose_(verbose) {}
    void ShowStatus() override {
        if (verbose_ && !cli::PrintLine(stderr, Utf8FromAnsi(StatusText()))) failed_ = true;
    }
    bool Failed() const { return failed_; }

private:
    bool verbose_;
    bool failed_ = false;
};

bool PrintBounds(std::FILE* to, bool rotate) {
    const char* const labels[] = {"Min", "Max"};
    const auto rows = BoundsRows(rotate);
    bool written = true;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line = labels[r];
        for (const ShortLine& cell : rows[r]) line += " " + Utf8FromAnsi(cell);
        written = cli::PrintLine(to, line) && written;
    }
    return written;
}

int Usage(const std::string& problem) {
    cli::PrintLine(stderr, "meshmill-convert: " + problem);
    cli::PrintFixed(stderr, cli::kUsage);
    return 2;
}

// Everything of a help or version text must arrive, or the exit status says it did not.
int Shown(bool written) { return written && std::fflush(stdout) == 0 ? 0 : 1; }

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away or a file-size limit must give a message and a status, not a signal.
    IgnoreWriteSignals();

    const cli::Arguments arguments = cli::ParseArguments(argc, argv);
    switch (arguments.action) {
    case cli::Arguments::Action::Usage:
        return Usage(arguments.problem);
    case cli::Arguments::Action::Help:
        return Shown(cli::PrintFixed(stdout, cli::kUsage) && cli::PrintFixed(stdout, cli::kHelp));
    case cli::Arguments::Action::Version:
        return Shown(cli::PrintLine(stdout, "meshmill-convert " MESHMILL_VERSION));
    case cli::Arguments::Action::Convert:
        break;
    }
    const cli::Options& o = arguments.options;

    LoadDecimalMark();
    CreateBounds();
    StderrStatus status(o.verbose);
    ConvertOptions options;
    options.rotate = o.rotate;
    options.smooth = o.smooth;
    // The manipulation text reaches the file as Windows-1252, like every other text.
    if (o.manipulate) options.manipString = ShortLine(AnsiFromUtf8(o.manipText));
    options.standardInput = o.names[0] == "-";
    options.standardOutput = o.names[1] == "-";
    try {
        Convert(o.names[0], o.names[1], options, status);
    } catch (const Exception& error) {
        cli::PrintLine(stderr, Utf8FromAnsi(error.Message()) + ".");
        return 1;
    }

    // Any text the tool was asked for and could not deliver makes the run a failure.
    bool delivered = !status.Failed();
    if (o.bounds) {
        // Bounds printed into the converted file would corrupt it.
        const bool outputIsStdout = options.standardOutput || IsStandardOutput(o.names[1]);
        std::FILE* to = outputIsStdout ? stderr : stdout;
        if (!PrintBounds(to, o.rotate) || std::fflush(to) != 0) {
            if (to == stdout) cli::PrintLine(stderr, "meshmill-convert: cannot write the bounds to standard output");
            delivered = false;
        }
    }
    return delivered ? 0 : 1;
}
