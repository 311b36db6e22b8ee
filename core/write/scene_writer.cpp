#include "core/write/scene_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "core/write/comment_text.h"
#include "core/write/triangles.h"

namespace meshmill {

namespace {

constexpr Extended kPi = std::numbers::pi_v<Extended>;

T3Pnt Along(const T3Pnt& from, T3Pnt direction, Extended length) noexcept {
    Extended n = std::sqrt(direction.X * direction.X + direction.Y * direction.Y + direction.Z * direction.Z);
    Extended k = length / n;
    return {from.X + k * direction.X, from.Y + k * direction.Y, from.Z + k * direction.Z};
}

std::string Number(Extended value) {
    PointScope scope;
    return FormatNumber(value, "0.0000").Str();
}

std::string Vector(const T3Pnt& p) { return VectorText(p).Str(); }

// A line may be longer than the 255 characters that one write takes: a long file name.
void WriteLong(LineFile& output, std::string_view text) {
    for (std::size_t at = 0; at < text.size(); at += ShortLine::Capacity)
        output.WriteText(text.substr(at, ShortLine::Capacity));
    output.EndLine();
}

}  // namespace

SceneView FrameExtent(const Extent& box, Extended aspect) {
    SceneView view{};
    T3Pnt min = box.Empty ? T3Pnt{} : box.Min;
    T3Pnt max = box.Empty ? T3Pnt{} : box.Max;
    view.Center = {min.X / 2 + max.X / 2, min.Y / 2 + max.Y / 2, min.Z / 2 + max.Z / 2};
    // Halves first: the difference of two large corners could overflow.
    T3Pnt half{max.X / 2 - min.X / 2, max.Y / 2 - min.Y / 2, max.Z / 2 - min.Z / 2};
    const Extended largest = std::max({half.X, half.Y, half.Z});
    if (largest > 0) {
        const T3Pnt unit{half.X / largest, half.Y / largest, half.Z / largest};
        view.Size = largest * std::sqrt(unit.X * unit.X + unit.Y * unit.Y + unit.Z * unit.Z);
    }
    // Below this the file's four decimals write the model as one point anyway, and POV-Ray's
    // doubles could not undo the scale: such a model counts as having no size.
    if (view.Size < Extended(1e-300L)) view.Size = 0;
    view.Scale = view.Size > 0 ? 1 / view.Size : 1;
    view.LookAt = {};
    // A model without size still gets a camera that stands off it.
    view.Radius = 1;
    min = {(min.X - view.Center.X) * view.Scale, (min.Y - view.Center.Y) * view.Scale, (min.Z - view.Center.Z) * view.Scale};
    // The sphere around the box fits the narrower of the two opening angles, with a margin.
    Extended horizontal = kViewAngle / 2 * kPi / 180;
    Extended vertical = std::atan(std::tan(horizontal) / aspect);
    Extended distance = Extended(1.1) * view.Radius / std::sin(std::min(horizontal, vertical));
    view.Location = Along(view.LookAt, {0.55L, 0.45L, -1}, distance);
    view.FloorY = min.Y - view.Radius / 500;
    return view;
}

std::string IncludeLiteral(std::string_view path) {
    constexpr std::size_t kLongest = 255;
    std::string literal = "\"";
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if ((c < 0x20 && c != '\t') || c >= 0x7F) return {};
        // A backslash stays as it is, but one before a quote or before the closing quote would
        // take that quote as its own.
        if (c == '\\' && (i + 1 == path.size() || path[i + 1] == '"')) return {};
        if (c == '"') literal += '\\';
        literal += static_cast<char>(c);
    }
    if (literal.size() - 1 > kLongest) return {};
    return literal + '"';
}

void WriteScene(LineFile& output, const Extent& box, const SceneSettings& settings) {
    const std::string include = IncludeLiteral(settings.includeName);
    if (include.empty()) throw std::invalid_argument("POV-Ray cannot include this path");
    const std::string modelPath = settings.modelPath ? IncludeLiteral(*settings.modelPath) : std::string();
    if (settings.modelPath && modelPath.empty()) throw std::invalid_argument("POV-Ray cannot read this path");
    const SceneView view = FrameExtent(box, settings.aspect);
    const Extended r = view.Radius;
    // Floor tiles of a round size in the model's units near the model's, so the floor shows its
    // scale.
    const Extended tenth = view.Size > 0 ? std::floor(std::log10(view.Size)) : 0;
    const Extended tile = view.Size > 0 ? std::pow(Extended(10), tenth) * view.Scale : 1;

    WriteLong(output, "// A scene around " + CommentText(settings.includeName) + ", written by Meshmill");
    output.WriteLine("#version 3.7;");
    output.WriteLine("global_settings { assumed_gamma 1.0 }");
    output.WriteLine("");
    output.WriteLine("camera {");
    output.WriteLine("  perspective");
    output.WriteLine("  location" + Vector(view.Location));
    output.WriteLine("  look_at" + Vector(view.LookAt));
    output.WriteLine("  right x*image_width/image_height");
    output.WriteLine("  angle " + Number(kViewAngle));
    output.WriteLine("}");
    output.WriteLine("");
    output.WriteLine("light_source {" + Vector(Along(view.LookAt, {-0.6L, 1, -0.7L}, 40 * r)) +
                     " color rgb <1, 1, 1> }");
    output.WriteLine("light_source {" + Vector(Along(view.LookAt, {1, 0.3L, -0.4L}, 40 * r)) +
                     " color rgb <0.3, 0.3, 0.35> shadowless }");
    output.WriteLine("");
    output.WriteLine("sky_sphere {");
    output.WriteLine("  pigment { gradient y color_map { [0 color rgb <0.85, 0.9, 1>] [1 color rgb <0.3, 0.5, 0.85>] } }");
    output.WriteLine("}");
    output.WriteLine("plane {");
    output.WriteLine("  y, " + Number(view.FloorY));
    // The tiles' layer is moved so that the floor lies in its middle, not on a border between two.
    output.WriteLine("  pigment { checker color rgb <0.85, 0.85, 0.85> color rgb <0.65, 0.65, 0.65>");
    output.WriteLine("    scale " + Number(tile) + " translate" + Vector({0, view.FloorY + tile / 2, 0}) + " }");
    output.WriteLine("  finish { diffuse 0.8 }");
    output.WriteLine("}");
    output.WriteLine("");
    // The model's size in four decimals of a mantissa and a power of ten, so that neither a huge
    // nor a tiny size is rounded away; the middle in the file's own four decimals.
    const Extended mantissa = view.Size > 0 ? view.Size / std::pow(Extended(10), tenth) : 1;
    output.WriteLine("#declare The_Scale = 1 / (" + Number(mantissa) + " * pow(10, " + Number(tenth) + "));");
    output.WriteLine("#declare The_Vector = -" + Vector(view.Center) + " * The_Scale;");
    if (settings.modelPath) WriteLong(output, "#declare Model_Path = " + modelPath + ";");
    WriteLong(output, "#include " + include);
    if (!settings.objectName.empty()) output.WriteLine("object { " + settings.objectName + " }");
}

}  // namespace meshmill
