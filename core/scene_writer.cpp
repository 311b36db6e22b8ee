#include "core/scene_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/comment_text.h"
#include "core/triangles.h"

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
    view.LookAt = {(min.X + max.X) / 2, (min.Y + max.Y) / 2, (min.Z + max.Z) / 2};
    T3Pnt half{(max.X - min.X) / 2, (max.Y - min.Y) / 2, (max.Z - min.Z) / 2};
    // Below a hundredth the four decimals of the file could no longer place camera and floor.
    view.Radius = std::max(Extended(0.01), std::sqrt(half.X * half.X + half.Y * half.Y + half.Z * half.Z));
    // The sphere around the box fits the narrower of the two opening angles, with a margin.
    Extended horizontal = kViewAngle / 2 * kPi / 180;
    Extended vertical = std::atan(std::tan(horizontal) / aspect);
    Extended distance = Extended(1.1) * view.Radius / std::sin(std::min(horizontal, vertical));
    view.Location = Along(view.LookAt, {0.55L, 0.45L, -1}, distance);
    view.FloorY = min.Y - view.Radius / 500;
    return view;
}

std::string StringLiteral(std::string_view text) {
    std::string literal = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') literal += '\\';
        literal += c;
    }
    return literal + '"';
}

void WriteScene(LineFile& output, const Extent& box, const SceneSettings& settings) {
    const SceneView view = FrameExtent(box, settings.aspect);
    const Extended r = view.Radius;
    // Floor tiles of a round size near the model's, so the floor shows its scale.
    const Extended tile = std::pow(Extended(10), std::floor(std::log10(r)));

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
    WriteLong(output, "#include " + StringLiteral(settings.includeName));
    if (!settings.objectName.empty()) output.WriteLine("object { " + settings.objectName + " }");
}

}  // namespace meshmill
