#pragma once
// A ready scene around a converted file: version, gamma, a camera that frames the model from the
// front, above and to the side, two lights, a floor just under the model, a sky, then the include.

#include <optional>
#include <string>
#include <string_view>

#include "core/filter/extent.h"
#include "core/lines.h"
#include "core/records.h"

namespace meshmill {

// The camera's horizontal opening angle, in degrees.
inline constexpr Extended kViewAngle = 40;

// The scene brings the model to a box of unit size around the origin by The_Scale and
// The_Vector, so that camera, lights and floor stay in the range POV-Ray renders whatever the
// model's size: a point p of the model lands at (p - Center) * Scale.
struct SceneView {
    T3Pnt Center;     // the middle of the model's box, in the model's units
    Extended Size;    // the radius of the sphere around the box, in the model's units; 0 without size
    Extended Scale;   // 1 / Size, or 1 for a model without size
    T3Pnt LookAt;     // the origin, where the model's middle lands
    T3Pnt Location;   // the camera, in the scene's units
    Extended Radius;  // of the sphere around the scaled box: 1
    Extended FloorY;  // just under the scaled model
};

// Where the camera stands so that the whole box shows in a picture of this width / height.
SceneView FrameExtent(const Extent& box, Extended aspect);

struct SceneSettings {
    std::string includeName;  // the converted file, as the scene's #include names it
    std::string objectName;   // the declared object to place; empty when the include places itself
    // Where the converted file's images lie, as its concat(Model_Path, "NAME") finds them: the
    // folder ending in '/', or empty for POV-Ray's own folder; not declared when the file has none.
    std::optional<std::string> modelPath;
    Extended aspect = Extended(4) / 3;
};

// box is where the model ends up in the scene (after its rotation, if any). Throws
// std::invalid_argument when IncludeLiteral cannot write the include's name or the model path.
void WriteScene(LineFile& output, const Extent& box, const SceneSettings& settings);

// path as the string literal of an #include that POV-Ray 3.7 reads back as the same bytes,
// quotes included; empty when it cannot: POV-Ray undoes only a backslash before a double quote,
// drops control bytes and replaces bytes beyond ASCII, and takes no more than 255 characters.
std::string IncludeLiteral(std::string_view path);

}  // namespace meshmill
