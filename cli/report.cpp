#include "cli/report.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "core/numbers.h"

namespace meshmill::cli {

namespace {

// The box as the file places it: the objects' own rotation turns the corners written.
Extent PlacedBox(const Job& job) {
    const Extent& corners = job.result.corners;
    return job.options.output.rotate ? RotatedAboutX(corners) : corners;
}

std::string FileNumber(Extended value) {
    PointScope point;
    // A bound negated by the rotation may be -0; the file writes 0.0000 for it.
    return FormatNumber(value + Extended{0}, "0.0000").Str();
}

}  // namespace

std::array<std::string, 2> BoxLines(const Job& job) {
    const Extent box = PlacedBox(job);
    if (box.Empty) return {};
    auto line = [](const char* label, const T3Pnt& p) {
        return std::string(label) + " " + FileNumber(p.X) + " " + FileNumber(p.Y) + " " + FileNumber(p.Z);
    };
    return {line("Min", box.Min), line("Max", box.Max)};
}

std::string JsonReport(const Job& job) {
    nlohmann::ordered_json report;
    report["input"] = job.input;
    report["format"] = job.options.format ? std::string(job.options.format->name) : std::string();
    report["success"] = job.done;
    if (job.done) {
        const MeshCounts& counts = job.result.counts;
        report["solids"] = counts.solids;
        report["triangles"] = counts.triangles;
        report["zero_area_triangles"] = counts.zeroArea;
        const Extent box = PlacedBox(job);
        if (box.Empty) {
            report["box"] = nullptr;
        } else {
            // The numbers as the file writes them, read back: what a script sees in the output.
            auto point = [](const T3Pnt& p) {
                auto read = [](Extended v) { return static_cast<double>(ParseNumber(FileNumber(v))); };
                return nlohmann::json::array({read(p.X), read(p.Y), read(p.Z)});
            };
            report["box"] = {{"min", point(box.Min)}, {"max", point(box.Max)}};
        }
        report["output"] = job.output;
        struct stat st;
        if (::stat(job.output.c_str(), &st) == 0 && S_ISREG(st.st_mode)) report["bytes"] = st.st_size;
        else report["bytes"] = nullptr;
        report["side_files"] = job.sideFiles;
    }
    report["seconds"] = job.seconds;
    report["warnings"] = job.warnings;
    if (!job.done) {
        report["error"] = {{"kind", job.errorKind}, {"message", job.errorMessage}};
        if (job.errorLine != 0) report["error"]["line"] = job.errorLine;
    }
    // Names need not be UTF-8: their bytes must not make the report fail.
    return report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace meshmill::cli
