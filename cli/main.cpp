// meshmill-convert: the window's conversion for scripts and batches, for render and STL files,
// one file or many at once.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "cli/batch.h"
#include "cli/options.h"
#include "cli/preview.h"
#include "cli/print.h"
#include "cli/progress.h"
#include "core/io/codepage.h"
#include "core/write/colors.h"
#include "core/convert.h"
#include "core/lines.h"
#include "core/numbers.h"
#include "core/write/scene_writer.h"
#include "core/status.h"

namespace {

using namespace meshmill;

bool PrintBounds(std::FILE* to, const std::string& prefix, const std::array<BoundsRow, 2>& rows) {
    const char* const labels[] = {"Min", "Max"};
    bool written = true;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line = prefix + labels[r];
        for (const ShortLine& cell : rows[r]) line.append(" ").append(Utf8FromAnsi(cell));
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

int Failure(const std::string& problem) {
    cli::PrintLine(stderr, "meshmill-convert: " + problem);
    return 1;
}

namespace fs = std::filesystem;

// The same file, also through another name or a link; a name not yet there is compared as a path.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error) && !error;
}

// Another output of this run that would overwrite the input or the converted file.
std::string Clash(const cli::Options& o) {
    if (o.scene.empty() && o.preview.empty()) return {};
    if (o.names[1] == "-") return "--scene and --preview need OUTPUT to be a file the scene can include";
    const std::pair<const std::string*, const char*> extra[] = {{&o.scene, "--scene"}, {&o.preview, "--preview"}};
    for (const auto& [name, option] : extra) {
        if (name->empty()) continue;
        if (SameFile(*name, o.names[0]) || SameFile(*name, o.names[1]))
            return std::string(option) + " names the input or the output file";
    }
    if (!o.scene.empty() && !o.preview.empty() && SameFile(o.scene, o.preview)) return "--scene and --preview name one file";
    return {};
}

// The scene around the converted file, which its #include names relative to the scene's folder
// unless include is given. Returns an empty text, or why the scene could not be written.
std::string WriteSceneFile(const cli::Options& o, const fs::path& scene, const ConvertResult& result,
                           const std::string& include = {}) {
    SceneSettings settings;
    settings.includeName = include;
    if (include.empty()) {
        std::error_code error;
        fs::path output = fs::weakly_canonical(fs::absolute(o.names[1]), error);
        fs::path folder = fs::weakly_canonical(fs::absolute(scene).parent_path(), error);
        fs::path relative = output.lexically_relative(folder);
        settings.includeName = (relative.empty() ? output : relative).string();
    }
    const std::string prefix = "cannot write the scene " + scene.string() + ": ";
    if (IncludeLiteral(settings.includeName).empty())
        return prefix + "POV-Ray 3.7 cannot read the path " + settings.includeName +
               " back from an #include (it allows no control or non-ASCII bytes, no backslash before a quote "
               "or at the end, and 255 characters at most)";
    settings.objectName = result.unitedName;
    settings.aspect = static_cast<Extended>(o.width) / o.height;
    // The objects carry their rotation themselves; the camera must see the model turned.
    const Extent box = o.rotate ? RotatedAboutX(result.corners) : result.corners;
    try {
        LineFile file;
        file.OpenWrite(scene.string());
        WriteScene(file, box, settings);
        file.Close();
    } catch (const Exception& error) {
        return prefix + Utf8FromAnsi(error.Message());
    }
    return {};
}

// The scene and the picture asked for; the picture's scene goes to a private folder when no
// scene was asked for. Returns false after reporting a failure.
bool SceneAndPreview(const cli::Options& o, const ConvertResult& result) {
    const std::string written = " (" + o.names[1] + " is written)";
    try {
        if (!o.scene.empty())
            if (std::string problem = WriteSceneFile(o, o.scene, result); !problem.empty()) {
                Failure(problem + written);
                return false;
            }
        if (o.preview.empty()) return true;
        cli::PrivateDir work;
        fs::path scene = o.scene;
        if (scene.empty()) {
            // The private scene includes the converted file through a link of a plain name, which
            // POV-Ray reads back whatever the file's own path holds.
            scene = work.Path() / "preview.pov";
            fs::create_symlink(fs::absolute(o.names[1]), work.Path() / "model.pov");
            if (std::string problem = WriteSceneFile(o, scene, result, "model.pov"); !problem.empty()) {
                Failure("no preview: " + problem + written);
                return false;
            }
        }
        std::string problem = cli::RenderPicture(scene, o.preview, o.width, o.height, work.Path());
        if (problem.empty()) return true;
        Failure("no preview: " + problem + written);
    } catch (const fs::filesystem_error& error) {
        Failure(std::string("no preview: ") + error.what() + written);
    }
    return false;
}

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
    if (o.outputDir.empty())
        if (std::string clash = Clash(o); !clash.empty()) return Usage(clash);

    ConvertOptions options;
    options.output.rotate = o.rotate;
    options.output.smooth = o.smooth;
    // The manipulation text reaches the file as Windows-1252, like every other text, after the
    // line's two blanks; what would not fit the line is refused rather than cut.
    if (o.manipulate) {
        const std::string manip = AnsiFromUtf8(o.manipText);
        constexpr std::size_t room = ShortLine::Capacity - 2;
        if (manip.size() > room)
            return Usage("--manip text has " + std::to_string(manip.size()) + " characters, at most " +
                         std::to_string(room) + " fit the line");
        options.output.manipString = ShortLine(manip);
    }
    options.stl.creaseDegrees = o.crease;
    options.output.form = o.mesh2 ? OutputForm::Mesh2 : OutputForm::Union;
    options.output.declare = o.declare;
    options.output.yUp = o.yUp;
    options.scene.corners = !o.scene.empty() || !o.preview.empty();
    std::string problem;
    options.stl.color.Clear();
    if (!ColorOption(o.color, options.stl.color, problem)) return Usage(problem);

    const bool many = !o.outputDir.empty();
    std::vector<cli::Job> jobs;
    for (std::size_t i = 0; i < (many ? o.names.size() : 1); ++i) {
        cli::Job job;
        job.input = o.names[i];
        job.options = options;
        bool stl = o.from == cli::From::Stl || (o.from == cli::From::ByName && EndsWithStl(job.input));
        job.options.format = stl ? InputFormat::Stl : InputFormat::Render;
        job.options.io.standardInput = job.input == "-";
        job.verbose = o.verbose;
        if (many) {
            job.prefix = job.input + ": ";
        } else {
            job.output = o.names[1];
            job.options.io.standardOutput = job.output == "-";
        }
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
    std::size_t failed = cli::RunJobs(jobs, threads, lines, o.memory > 0 ? o.memory : cli::DefaultMemoryBudget());
    if (!many && jobs[0].done && !SceneAndPreview(o, jobs[0].result)) ++failed;

    // Any text the tool was asked for and could not deliver makes the run a failure.
    bool delivered = !lines.Failed();
    if (o.bounds) {
        // Bounds printed into the converted file would corrupt it.
        const bool outputIsStdout = !many && (jobs[0].options.io.standardOutput || IsStandardOutput(jobs[0].output));
        std::FILE* to = outputIsStdout ? stderr : stdout;
        bool written = true;
        for (const cli::Job& job : jobs)
            if (job.done) written = PrintBounds(to, job.prefix, job.bounds) && written;
        if (!written || std::fflush(to) != 0) {
            if (to == stdout) cli::PrintLine(stderr, "meshmill-convert: cannot write the bounds to standard output");
            delivered = false;
        }
    }
    return failed == 0 && delivered ? 0 : 1;
}
