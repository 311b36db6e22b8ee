#pragma once
// A ready scene around a converted file: version, gamma, a camera that frames the model from the
// front, above and to the side, two lights, a floor just under the model, a sky, then the include.

#include <string>
#include <string_view>

#include "core/extent.h"
#include "core/lines.h"
#include "core/records.h"

namespace meshmill {

// The camera's horizontal opening angle, in degrees.
inline constexpr Extended kViewAngle = 40;

struct SceneView {
    T3Pnt LookAt;     // the middle of the model's box
    T3Pnt Location;   // the camera
    Extended Radius;  // of the sphere around the box; a model without size gets a small one
    Extended FloorY;  // just under the model
};

// Where the camera stands so that the whole box shows in a picture of this width / height.
SceneView FrameExtent(const Extent& box, Extended aspect);

struct SceneSettings {
    std::string includeName;  // the converted file, as the scene's #include names it
    std::string objectName;   // the declared object to place; empty when the include places itself
    Extended aspect = Extended(4) / 3;
};

// box is where the model ends up in the scene (after its rotation, if any).
void WriteScene(LineFile& output, const Extent& box, const SceneSettings& settings);

// text as a POV-Ray string literal, quotes included.
std::string StringLiteral(std::string_view text);

}  // namespace meshmill
