#include "core/convert.h"

#include <memory>
#include <optional>
#include <string>

#include "core/filter/extent.h"
#include "core/filter/range_check.h"
#include "core/filter/axes.h"
#include "core/lines.h"
#include "core/run.h"
#include "core/testing.h"

namespace meshmill {

AxisTurn TurnOf(const ConvertOptions& options) noexcept {
    return TurnFor(options.output.axes, options.output.up, options.format->up);
}

std::string BaseNameOf(std::string_view path) {
    auto slash = path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = base.rfind('.');
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return std::string(base);
}

namespace {

class CountSink final : public MeshSink {
public:
    explicit CountSink(MeshSink& next) : next_(next) {}
    void BeginFile(std::string_view source) override { next_.BeginFile(source); }
    // A declared mesh is no object; each of its placements is.
    void BeginSolid(const SolidInfo& solid) override {
        if (solid.Mesh == 0) ++solids;
        next_.BeginSolid(solid);
    }
    void DefineTexture(std::uint16_t id, const Material& material) override { next_.DefineTexture(id, material); }
    void Facet(const TFace& face) override {
        ++facets;
        next_.Facet(face);
    }
    void EndSolid(const SolidInfo& solid) override { next_.EndSolid(solid); }
    void Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) override {
        ++solids;
        next_.Place(placed, mesh, matrix);
    }
    void EndFile() override { next_.EndFile(); }

    std::uint64_t solids = 0, facets = 0;

private:
    MeshSink& next_;
};

// The reader's facets pass the axes' turn and the extent, when asked for, on their way to the
// writer.
void Pass(LineFile& input, LineFile& output, std::string_view inputName, std::string_view outputName,
          const ConvertOptions& options, const TSolid& settings, RunState& run, ConvertResult& result) {
    const OutputOptions& out = options.output;
    Extent corners;
    MeshCounts counts;
    std::uint64_t solids = 0, facets = 0;
    const std::string_view namedAfter = out.unitedAfter.empty() ? outputName : std::string_view(out.unitedAfter);
    const WriteRun write{output, settings, run.Texts(), out.declare, namedAfter, run.Reference(), options.images,
                         options.warnings};
    result.unitedName = out.form->write(write, [&](MeshSink& writer) {
        // Looking at every coordinate written is for runs that show warnings; the window's passes by.
        std::optional<RangeSink> range;
        if (options.warnings) range.emplace(writer, *options.warnings, out.smooth);
        MeshSink& written = range ? static_cast<MeshSink&>(*range) : writer;
        // The extent costs a pass over every corner; only a scene needs it.
        ExtentSink extent(written);
        MeshSink& measured = options.scene.corners ? static_cast<MeshSink&>(extent) : written;
        // Before the extent: the scene and the bounds see the coordinates as written.
        const AxisTurn turn = TurnOf(options);
        AxesSink axes(measured, turn);
        MeshSink& turned = turn != AxisTurn::None ? static_cast<MeshSink&>(axes) : measured;
        CountSink counted(turned);
        MeshSink& first = options.count ? static_cast<MeshSink&>(counted) : turned;
        SolidInfo solid;
        options.format->read(ReadRun{input, first, solid, run, inputName, options});
        corners = extent.Box();
        counts = extent.Counts();
        solids = counted.solids;
        facets = counted.facets;
    });
    result.corners = corners;
    result.counts = counts;
    result.solids = solids;
    result.facets = facets;
}

}  // namespace

ConvertResult Convert(std::string_view inputName, std::string_view outputName, const ConvertOptions& options,
                      StatusSink& sink, const RunShown& shown, const TestKnobs& knobs) {
    // The run's caches, a few kilobytes, live on the heap: a run may start on a small stack.
    const auto run = std::make_unique<RunState>(shown, sink, knobs.referencePath);
    run->Start();

    TSolid settings;
    settings.Rotate = options.output.rotate;
    settings.Smooth = options.output.smooth;
    settings.ManipString = options.output.manipString;

    // Declared in this order so that on an error the output is closed first, then the input;
    // their destructors close quietly and never replace the error in flight.
    LineFile input;
    LineFile output;
    if (options.io.standardInput) input.OpenStandardInput();
    else input.OpenRead(inputName);
    input.CountReadsInto(options.progress.bytesRead);
    // Emptying the input before a single line was read would lose it.
    if (options.io.standardOutput) output.OpenStandardOutput(input);
    else output.OpenWrite(outputName, input);

    ConvertResult result;
    Pass(input, output, inputName, outputName, options, settings, *run, result);

    input.Close();
    output.Close();

    run->Ready();
    return result;
}

ConvertResult Convert(std::string_view inputName, std::string_view outputName, const ConvertOptions& options,
                      StatusSink& sink, const TestKnobs& knobs) {
    ShownState own;
    return Convert(inputName, outputName, options, sink, own, knobs);
}

ConvertResult Convert(std::string_view inputName, std::string_view outputName, const ConvertOptions& options,
                      StatusSink& sink, const RunShown& shown) {
    return Convert(inputName, outputName, options, sink, shown, TestKnobs{});
}

ConvertResult Convert(std::string_view inputName, std::string_view outputName, const ConvertOptions& options,
                      StatusSink& sink) {
    return Convert(inputName, outputName, options, sink, TestKnobs{});
}

void ConvertFile(std::string_view inputName, std::string_view outputName, bool rotate, bool smooth,
                 bool manipulate, std::string_view manipText, StatusSink& sink, const RunShown& shown) {
    ConvertOptions options;
    options.output.rotate = rotate;
    options.output.smooth = smooth;
    if (manipulate) options.output.manipString = manipText;
    Convert(inputName, outputName, options, sink, shown);
}

}  // namespace meshmill
