// meshmill-convert: the window's conversion for scripts and batches, for render and STL files,
// one file or many at once.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "cli/batch.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "core/codepage.h"
#include "core/colors.h"
#include "core/convert.h"
#include "core/numbers.h"
#include "core/records.h"

namespace {

using namespace meshmill;

void PrintAnsi(std::FILE* to, std::string_view ansi) {
    std::string text = Utf8FromAnsi(ansi);
    std::fwrite(text.data(), 1, text.size(), to);
}

// The grid's six cells, rotated as the window shows them: a point (x, y, z) becomes (x, z, -y).
void PrintBounds(const std::string& prefix, bool rotate, const T3Pnt& min, const T3Pnt& max) {
    auto row = [&](const char* label, const T3Pnt& p) {
        Extended y = rotate ? p.Z : p.Y;
        Extended z = rotate ? -p.Y : p.Z;
        std::string line = prefix + label + " " + DisplayNumber(p.X).Str() + " " + DisplayNumber(y).Str() + " " +
                           DisplayNumber(z).Str();
        PrintAnsi(stdout, line);
        std::fputc('\n', stdout);
    };
    row("Min", min);
    row("Max", max);
}

int Usage(const std::string& problem) {
    std::fprintf(stderr, "meshmill-convert: %s\n", problem.c_str());
    std::fputs(cli::kUsage, stderr);
    return 2;
}

bool EndsWithStl(std::string_view name) {
    if (name.size() < 4) return false;
    std::string_view ext = name.substr(name.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 's' && (ext[2] | 0x20) == 't' && (ext[3] | 0x20) == 'l';
}

// The pigment text of --color, or why the three words are no colour.
bool ColorOption(const std::vector<std::string>& words, ShortLine& color, std::string& problem) {
    try {
        for (const std::string& word : words) {
            ShortLine one = ColorText(word);
            if (one.Empty() || one.View().find(',') != std::string_view::npos) {
                problem = "--color needs three numbers R G B";
                return false;
            }
            if (!color.Empty()) color += ',';
            color += one;
        }
    } catch (const Exception& error) {
        problem = "--color: " + Utf8FromAnsi(error.Message());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const cli::Arguments arguments = cli::ParseArguments(argc, argv);
    switch (arguments.action) {
    case cli::Arguments::Action::Usage:
        return Usage(arguments.problem);
    case cli::Arguments::Action::Help:
        std::fputs(cli::kUsage, stdout);
        std::fputs(cli::kHelp, stdout);
        return 0;
    case cli::Arguments::Action::Version:
        std::printf("meshmill-convert %s\n", MESHMILL_VERSION);
        return 0;
    case cli::Arguments::Action::Convert:
        break;
    }
    const cli::Options& o = arguments.options;
    // For the bounds printed here; every conversion thread loads its own.
    LoadDecimalMark();

    ConvertOptions options;
    options.rotate = o.rotate;
    options.smooth = o.smooth;
    // The manipulation text reaches the file as Windows-1252, like every other text.
    if (o.manipulate) options.manipString = ShortLine(AnsiFromUtf8(o.manipText));
    options.creaseDegrees = o.crease;
    std::string problem;
    options.color.Clear();
    if (!ColorOption(o.color, options.color, problem)) return Usage(problem);

    const bool many = !o.outputDir.empty();
    std::vector<cli::Job> jobs;
    for (std::size_t i = 0; i < (many ? o.names.size() : 1); ++i) {
        cli::Job job;
        job.input = o.names[i];
        job.options = options;
        bool stl = o.from == cli::From::Stl || (o.from == cli::From::ByName && EndsWithStl(job.input));
        job.options.format = stl ? InputFormat::Stl : InputFormat::Render;
        job.verbose = o.verbose;
        if (many) job.prefix = job.input + ": ";
        else job.output = o.names[1];
        jobs.push_back(std::move(job));
    }
    if (many) {
        std::error_code ec;
        if (!std::filesystem::is_directory(o.outputDir, ec)) return Usage(o.outputDir + " is no directory");
        problem = cli::OutputsInDirectory(jobs, o.outputDir);
        if (!problem.empty()) return Usage(problem);
    }

    cli::StderrLines lines(stderr, !o.quiet && ::isatty(STDERR_FILENO) == 1);
    unsigned threads = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    std::size_t failed = cli::RunJobs(jobs, threads, lines);

    if (o.bounds)
        for (const cli::Job& job : jobs)
            if (job.done) PrintBounds(job.prefix, o.rotate, job.min, job.max);
    if (std::fflush(stdout) != 0) {
        std::fputs("meshmill-convert: cannot write the bounds to standard output\n", stderr);
        return 1;
    }
    return failed > 0 ? 1 : 0;
}
