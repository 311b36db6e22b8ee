#include "cli/jobs.h"

#include <filesystem>
#include <system_error>

#include "cli/messages.h"
#include "cli/scene_step.h"
#include "core/errors.h"
#include "core/text.h"

namespace meshmill::cli {

namespace {

// The pigment text of --color, or why the three words are no colour.
bool ColorOption(const std::vector<std::string>& words, ShortLine& color, std::string& problem) {
    for (const std::string& word : words) {
        ShortLine one;
        try {
            one = ColorText(word);
        } catch (const Exception&) {
        }
        if (one.Empty() || one.View().find(',') != std::string_view::npos) {
            problem = Fill(Tr("--color needs three numbers R G B, not '%s'"), {word});
            return false;
        }
        if (!color.Empty()) color += ',';
        color += one;
    }
    return true;
}

}  // namespace

std::string BuildJobs(const Options& o, std::vector<Job>& jobs) {
    const bool many = !o.outputDir.empty();
    if (!many)
        if (std::string clash = SceneClash(o); !clash.empty()) return clash;

    ConvertOptions options;
    options.output.rotate = o.rotate;
    options.output.smooth = o.smooth;
    // The manipulation text reaches the file as Windows-1252, like every other text, after the
    // line's two blanks; what would not fit the line is refused rather than cut.
    if (o.manipulate) {
        const std::string manip = AnsiFromUtf8(o.manipText);
        constexpr std::size_t room = ShortLine::Capacity - 2;
        if (manip.size() > room)
            return Fill(Tr("--manip text has %s characters, at most %s fit the line"),
                        {std::to_string(manip.size()), std::to_string(room)});
        options.output.manipString = ShortLine(manip);
    }
    options.stl.creaseDegrees = o.crease;
    options.gltf.scene = o.gltfScene;
    options.output.form = o.form;
    options.output.declare = o.declare;
    // Mesh files stand upright by default; --rotate turns them itself, --y-up exchanges its way.
    options.output.axes = o.yUp ? Axes::ExchangeYZ : o.rotate || o.keepAxes ? Axes::Keep : Axes::Upright;
    options.output.up = o.up;
    options.scene.corners = !o.scene.empty() || !o.preview.empty() || o.bounds || o.json;
    std::string problem;
    options.stl.color.Clear();
    if (!ColorOption(o.color, options.stl.color, problem)) return problem;

    jobs.clear();
    for (std::size_t i = 0; i < (many ? o.names.size() : 1); ++i) {
        Job job;
        job.input = o.names[i];
        job.options = options;
        job.options.format = o.from ? o.from : &ReaderFor(job.input);
        job.options.io.standardInput = job.input == "-";
        job.verbose = o.verbose;
        job.formatGiven = o.from != nullptr;
        job.force = o.force;
        if (many) {
            job.prefix = job.input + ": ";
        } else {
            job.output = o.names[1];
            job.options.io.standardOutput = job.output == "-";
        }
        jobs.push_back(std::move(job));
    }
    if (many) {
        // A missing folder and its parents are made, as mkdir -p makes them.
        std::error_code ec;
        std::filesystem::create_directories(o.outputDir, ec);
        if (ec) return Fill(Tr("-o %s: cannot make the directory: %s"), {o.outputDir, SystemCause(ec.value())});
        if (!std::filesystem::is_directory(o.outputDir, ec)) return Fill(Tr("-o %s: not a directory"), {o.outputDir});
        return OutputsInDirectory(jobs, o.outputDir);
    }
    return {};
}

}  // namespace meshmill::cli
