#include "cli/scene_step.h"

#include <system_error>
#include <utility>

#include "cli/messages.h"
#include "cli/preview.h"
#include "cli/replace.h"
#include "core/errors.h"
#include "core/lines.h"
#include "core/text.h"
#include "core/write/scene_writer.h"

namespace meshmill::cli {

namespace fs = std::filesystem;

namespace {

// The same file, also through another name or a link; a name not yet there is compared as a path.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error) && !error;
}

// The cause in a problem worded "FILE: cause" for the file name.
std::string CauseFor(const std::string& problem, const std::string& name) {
    return problem.starts_with(name + ": ") ? problem.substr(name.size() + 2) : problem;
}

}  // namespace

std::string SceneClash(const Options& o) {
    if (o.scene.empty() && o.preview.empty()) return {};
    if (o.names[1] == "-") return Tr("--scene and --preview need OUTPUT to be a file the scene can include");
    const std::pair<const std::string*, const char*> extra[] = {{&o.scene, "--scene"}, {&o.preview, "--preview"}};
    for (const auto& [name, option] : extra) {
        if (name->empty()) continue;
        if (SameFile(*name, o.names[0]) || SameFile(*name, o.names[1]))
            return Fill(Tr("%s names the input or the output file"), {option});
    }
    if (!o.scene.empty() && !o.preview.empty() && SameFile(o.scene, o.preview))
        return Tr("--scene and --preview name one file");
    return {};
}

std::string WriteSceneFile(const Options& o, const fs::path& scene, const ConvertResult& result,
                           const std::string& include, bool images) {
    SceneSettings settings;
    settings.includeName = include;
    if (images) settings.modelPath = "";
    if (include.empty()) {
        std::error_code error;
        fs::path output = fs::weakly_canonical(fs::absolute(o.names[1]), error);
        fs::path folder = fs::weakly_canonical(fs::absolute(scene).parent_path(), error);
        fs::path relative = output.lexically_relative(folder);
        settings.includeName = (relative.empty() ? output : relative).string();
        // The images lie beside the output.
        const fs::path from = fs::path(settings.includeName).parent_path();
        if (images && !from.empty()) settings.modelPath = from.string() + "/";
    }
    const auto failed = [&scene](const std::string& cause) {
        return Fill(Tr("cannot write the scene %s: %s"), {scene.string(), cause});
    };
    if (IncludeLiteral(settings.includeName).empty())
        return failed(Fill(Tr("POV-Ray 3.7 cannot read the path %s back from an #include (it allows no control or "
                              "non-ASCII bytes, no backslash before a quote or at the end, and 255 characters at most)"),
                           {settings.includeName}));
    if (settings.modelPath && IncludeLiteral(*settings.modelPath).empty())
        return failed(Fill(Tr("POV-Ray 3.7 cannot read the folder %s of the images back from a string (it allows no "
                              "control or non-ASCII bytes, no backslash before a quote or at the end, and 255 "
                              "characters at most)"),
                           {*settings.modelPath}));
    settings.objectName = result.unitedName;
    settings.aspect = static_cast<Extended>(o.width) / o.height;
    // The objects carry their rotation themselves; the camera must see the model turned.
    const Extent box = o.rotate ? RotatedAboutX(result.corners) : result.corners;
    // Like the output, the scene appears whole or not at all.
    Replacement replacement(scene.string());
    if (std::string problem = replacement.Prepare(); !problem.empty()) return failed(CauseFor(problem, scene.string()));
    try {
        LineFile file;
        file.OpenWrite(replacement.WriteName());
        WriteScene(file, box, settings);
        file.Close();
    } catch (const Exception& error) {
        return failed(Cause(error));
    }
    if (std::string problem = replacement.Commit(); !problem.empty()) return failed(CauseFor(problem, scene.string()));
    return {};
}

std::string SceneAndPreview(const Options& o, const ConvertResult& result, const std::vector<std::string>& sideFiles) {
    // The output stays: the message says so.
    const auto written = [&o](const std::string& problem) { return Fill(Tr("%s (%s is written)"), {problem, o.names[1]}); };
    const auto noPreview = [&](const std::string& problem) { return written(Fill(Tr("no preview: %s"), {problem})); };
    const bool images = !sideFiles.empty();
    try {
        if (!o.scene.empty())
            if (std::string problem = WriteSceneFile(o, o.scene, result, {}, images); !problem.empty())
                return written(problem);
        if (o.preview.empty()) return {};
        PrivateDir work;
        fs::path scene = o.scene;
        if (scene.empty()) {
            // The private scene includes the converted file through a link of a plain name, which
            // POV-Ray reads back whatever the file's own path holds.
            scene = work.Path() / "preview.pov";
            fs::create_symlink(fs::absolute(o.names[1]), work.Path() / "model.pov");
            // Its images too, under their own plain names, in the folder POV-Ray runs in.
            for (const std::string& side : sideFiles)
                fs::create_symlink(fs::absolute(side), work.Path() / fs::path(side).filename());
            if (std::string problem = WriteSceneFile(o, scene, result, "model.pov", images); !problem.empty())
                return noPreview(problem);
        }
        std::string problem = RenderPicture(scene, o.preview, o.width, o.height, work.Path());
        if (problem.empty()) return {};
        return noPreview(problem);
    } catch (const fs::filesystem_error& error) {
        return noPreview(error.path1().string() + ": " + SystemCause(error.code().value()));
    }
}

}  // namespace meshmill::cli
