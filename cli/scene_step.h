#pragma once
// The batch tool's step after a single conversion: the scene around the converted file and the
// picture POV-Ray renders of it.

#include <filesystem>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/convert.h"

namespace meshmill::cli {

// Another output of this run that would overwrite the input or the converted file, or OUTPUT
// being standard output, which no scene can include. Returns an empty text, or the usage problem.
std::string SceneClash(const Options& o);

// The scene around the converted file o.names[1], which its #include names relative to the
// scene's folder unless include is given; with images (the side files beside it), Model_Path
// names their folder the same way, or POV-Ray's own folder with include. Returns an empty text,
// or why the scene could not be written.
std::string WriteSceneFile(const Options& o, const std::filesystem::path& scene, const ConvertResult& result,
                           const std::string& include = {}, bool images = false);

// The scene and the picture asked for; the picture's scene goes to a private folder when no
// scene was asked for. Returns an empty text, or the failure to report.
std::string SceneAndPreview(const Options& o, const ConvertResult& result,
                            const std::vector<std::string>& sideFiles = {});

}  // namespace meshmill::cli
