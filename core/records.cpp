#include "core/records.h"

namespace meshmill {

thread_local std::unique_ptr<T3Pnt> MaxPnt;
thread_local std::unique_ptr<T3Pnt> MinPnt;

void CreateBounds() {
    MaxPnt = std::make_unique<T3Pnt>();
    MinPnt = std::make_unique<T3Pnt>();
}

void ReleaseBounds() noexcept {
    MaxPnt.reset();
    MinPnt.reset();
}

void SetPoint(T3Pnt& point, Extended x, Extended y, Extended z) noexcept {
    point.X = x;
    point.Y = y;
    point.Z = z;
}

void RaiseMax(T3Pnt& bound, Extended x, Extended y, Extended z) noexcept {
    if (bound.X < x) bound.X = x;
    if (bound.Y < y) bound.Y = y;
    if (bound.Z < z) bound.Z = z;
}

void LowerMin(T3Pnt& bound, Extended x, Extended y, Extended z) noexcept {
    if (bound.X > x) bound.X = x;
    if (bound.Y > y) bound.Y = y;
    if (bound.Z > z) bound.Z = z;
}

void ResetBounds() noexcept {
    SetPoint(*MaxPnt, -1000, -1000, -1000);
    SetPoint(*MinPnt, 1000, 1000, 1000);
}

}  // namespace meshmill
