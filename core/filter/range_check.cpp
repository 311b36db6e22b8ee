#include "core/filter/range_check.h"

#include <cmath>
#include <string>

#include "core/errors.h"
#include "core/numbers.h"
#include "core/numbers/direct.h"

namespace meshmill {

namespace {

// Below this every text is a finite double; above it only the text itself can tell.
constexpr Extended kSurelyFinite = 1e308L;
// DBL_MAX is (2^53 - 1) * 2^971; the midpoint to 2^1024 rounds to 2^1024, which is infinite.
const Extended kInfiniteFrom = std::ldexp(Extended((1ull << 54) - 1), 970);

// Below 2^1023, and so below kSurelyFinite, by the exponent field alone (as integers: the
// value was just stored, and an x87 load would wait for that); infinities and NaN have the
// largest field.
bool Small(const Extended& value) noexcept { return (direct::Load(value).signExponent & 0x7FFF) < 16383 + 1023; }

bool Beyond(const T3Pnt& p) noexcept {
    // One comparison per coordinate in the common case; NaN goes the slow way too.
    if (Small(p.X) && Small(p.Y) && Small(p.Z)) return false;
    return BeyondPovRayRange(p.X) || BeyondPovRayRange(p.Y) || BeyondPovRayRange(p.Z);
}

}  // namespace

bool BeyondPovRayRange(Extended value) noexcept {
    if (std::fabs(value) < kSurelyFinite) return false;
    if (!std::isfinite(value) || std::fabs(value) >= std::ldexp(Extended(1), 1024)) return true;
    // The value of the text as written, which POV-Ray rounds once more to a double.
    PointScope scope;
    return std::fabs(ParseNumber(FormatNumber(value, "0.0000").View())) >= kInfiniteFrom;
}

void RangeSink::BeginSolid(const SolidInfo& solid) {
    warned_ = false;
    name_ = solid.Name;
    next_.BeginSolid(solid);
}

void RangeSink::Facet(const TFace& face) {
    if (!warned_) {
        bool beyond = false;
        for (int i = 0; i < 3; ++i) beyond = beyond || Beyond(face.Vertices[i]) || (normals_ && Beyond(face.Normals[i]));
        if (beyond) Warn();
    }
    next_.Facet(face);
}

void RangeSink::Place(const SolidInfo& placed, std::uint32_t mesh, const Matrix34& matrix) {
    name_ = placed.Name;
    bool beyond = false;
    for (Extended value : matrix.m) beyond = beyond || BeyondPovRayRange(value);
    if (beyond) Warn();
    next_.Place(placed, mesh, matrix);
}

void RangeSink::Warn() {
    warned_ = true;
    warnings_.Tell("Solid '" + name_.Str() + "': eine Koordinate liegt au\xDF" "erhalb des Zahlenbereichs von POV-Ray",
                   N_("solid '%s': a coordinate lies outside POV-Ray's number range"), {name_.Str()});
}

}  // namespace meshmill
