// The scene writer and the batch tool's output names.
//
// Byte 0 even: bytes 1-60 are the extent's six values (ten bytes each; a value that is not finite
// makes the box empty), the rest is the include's name up to a NUL, then the object's name. The
// scene must be the expected lines, every number a valid one, the include a well-formed string
// literal, and no line may hold a control byte.
//
// Byte 0 odd: the rest is input names separated by NUL bytes, and byte 1 picks the directory.
// OutputsInDirectory gives each an output inside that directory ending in ".pov", all of them
// different, or refuses exactly when two would be the same.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "core/lines.h"
#include "core/write/scene_writer.h"
#include "fuzz/support.h"

namespace {

using namespace meshmill;
using namespace meshmill::fuzz;

// -?D+(.D+)?(E-?D+)? with D a digit: what the core's number path writes.
void RequireNumber(std::string_view n) {
    auto digits = [&n] {
        const std::size_t end = std::min(n.find_first_not_of("0123456789"), n.size());
        Require(end > 0);
        n.remove_prefix(end);
    };
    if (n.starts_with('-')) n.remove_prefix(1);
    digits();
    if (n.starts_with('.')) {
        n.remove_prefix(1);
        digits();
    }
    if (n.starts_with('E')) {
        n.remove_prefix(1);
        if (n.starts_with('-')) n.remove_prefix(1);
        digits();
    }
    Require(n.empty());
}

// "< x, y, z >" at the end of a line after its prefix.
void RequireVector(std::string_view line, std::string_view prefix, std::string_view suffix = "") {
    Require(line.starts_with(prefix) && line.ends_with(suffix));
    std::string_view v = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    Require(v.starts_with(" < ") && v.ends_with(" >"));
    v = v.substr(3, v.size() - 5);
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = v.find(", ");
        Require((i == 2) == (comma == std::string_view::npos));
        RequireNumber(v.substr(0, comma));
        if (comma != std::string_view::npos) v.remove_prefix(comma + 2);
    }
}

// An #include's string as POV-Ray reads it back: quotes around the bytes, a quote inside written
// as backslash and quote, every other byte as it is; no control byte but a tab.
void RequireIncludeLiteral(std::string_view s, std::string_view text) {
    Require(s.size() >= 2 && s.front() == '"' && s.back() == '"');
    std::string unescaped;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        Require(c != '"' && (c >= 0x20 || c == '\t') && c < 0x7F);
        if (c == '\\' && i + 2 < s.size() && s[i + 1] == '"') ++i;
        unescaped += s[i];
    }
    Require(unescaped == text);
}

void Scene(const std::uint8_t* data, std::size_t size) {
    if (size < 60) return;
    Extent box;
    Extended v[6];
    bool finite = true;
    for (int i = 0; i < 6; ++i) finite = ValueFrom(data + 10 * i, v[i]) && finite;
    if (finite) {
        box.Add({v[0], v[1], v[2]});
        box.Add({v[3], v[4], v[5]});
    }
    std::string_view rest(reinterpret_cast<const char*>(data) + 60, size - 60);
    SceneSettings settings;
    const std::size_t nul = rest.find('\0');
    settings.includeName = std::string(rest.substr(0, nul));
    // The batch tool names the object with an identifier it made; a few letters stand for one.
    if (nul != std::string_view::npos && nul + 1 < rest.size()) settings.objectName = "Model";

    const SceneView view = FrameExtent(box, settings.aspect);
    for (Extended x : {view.LookAt.X, view.LookAt.Y, view.LookAt.Z, view.Location.X, view.Location.Y, view.Location.Z,
                       view.Radius, view.FloorY})
        Require(std::isfinite(x));
    Require(view.Radius >= Extended(0.01));

    static const std::string name = Directory() + "/scene.pov";
    bool refused = false;
    {
        LineFile output;
        output.OpenWrite(name);
        try {
            WriteScene(output, box, settings);
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        output.Close();
    }
    const std::string text = ReadAll(name);
    // Only a name the #include cannot hold is refused, and then before anything is written.
    Require(refused == IncludeLiteral(settings.includeName).empty());
    if (refused) {
        Require(text.empty());
        return;
    }
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.emplace_back(text.data() + at, end - at);
    Require(at == text.size());
    Require(lines.size() == (settings.objectName.empty() ? 28u : 29u));
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (unsigned char c : lines[i]) Require(c >= 0x20 || (c == '\t' && i == 27));
    Require(lines[0].starts_with("// A scene around ") && lines[0].ends_with(", written by Meshmill"));
    Require(lines[1] == "#version 3.7;");
    RequireVector(lines[6], "  location");
    RequireVector(lines[7], "  look_at");
    RequireVector(lines[12], "light_source {", " color rgb <1, 1, 1> }");
    RequireVector(lines[13], "light_source {", " color rgb <0.3, 0.3, 0.35> shadowless }");
    Require(lines[19].starts_with("  y, "));
    RequireNumber(lines[19].substr(5));
    const std::string_view tiles = lines[21];
    Require(tiles.starts_with("    scale "));
    const std::size_t translate = tiles.find(" translate");
    Require(translate != std::string_view::npos);
    RequireNumber(tiles.substr(10, translate - 10));
    RequireVector(tiles.substr(translate), " translate", " }");
    // The model brought to a unit box around the origin: 1 / (M * pow(10, K)) and - <centre> * The_Scale.
    const std::string_view scale = lines[25], scalePrefix = "#declare The_Scale = 1 / (", power = " * pow(10, ";
    Require(scale.starts_with(scalePrefix) && scale.ends_with("));"));
    const std::size_t times = scale.find(power);
    Require(times != std::string_view::npos);
    RequireNumber(scale.substr(scalePrefix.size(), times - scalePrefix.size()));
    RequireNumber(scale.substr(times + power.size(), scale.size() - 3 - times - power.size()));
    RequireVector(lines[26], "#declare The_Vector = -", " * The_Scale;");
    Require(lines[27].starts_with("#include "));
    RequireIncludeLiteral(lines[27].substr(9), settings.includeName);
    if (!settings.objectName.empty()) Require(lines[28] == "object { Model }");
}

void Naming(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    static const char* const dirs[] = {"out", "out/", "/tmp/x/", ".", "a b/c", "-"};
    const std::string dir = dirs[data[0] % std::size(dirs)];
    std::vector<cli::Job> jobs;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (!rest.empty()) {
        const std::size_t nul = rest.find('\0');
        jobs.emplace_back().input = std::string(rest.substr(0, nul));
        rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
    }
    const std::string refusal = cli::OutputsInDirectory(jobs, dir);
    const std::string folder = dir.ends_with('/') ? dir : dir + "/";
    std::set<std::string> outputs;
    bool twice = false;
    for (const cli::Job& job : jobs) {
        if (job.output.empty()) break;  // not reached before the refusal
        Require(job.output.starts_with(folder) && job.output.ends_with(".pov"));
        const std::string_view file = std::string_view(job.output).substr(folder.size());
        Require(file.find('/') == std::string_view::npos && file != "." && file != "..");
        if (!outputs.insert(job.output).second) twice = true;
    }
    Require(refusal.empty() != twice);
    if (refusal.empty()) Require(outputs.size() == jobs.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) Naming(data + 1, size - 1);
    else Scene(data + 1, size - 1);
    return 0;
}
