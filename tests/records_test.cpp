// The running bounds: floor and ceiling, independent axes, equal values, a fresh start per run.

#include <gtest/gtest.h>

#include "core/records.h"

namespace meshmill {
namespace {

TEST(Bounds, ResetRaiseLower) {
    T3Pnt max, min;
    EXPECT_EQ(max.X, 0);  // before the first run both points are zero
    ResetBounds(max, min);
    EXPECT_EQ(max.Y, -1000);
    EXPECT_EQ(min.Y, 1000);

    RaiseMax(max, 1500, -2000, -1000);  // one axis up, one below the floor, one equal
    LowerMin(min, 1500, -2000, 1000);
    EXPECT_EQ(max.X, 1500);
    EXPECT_EQ(max.Y, -1000);
    EXPECT_EQ(max.Z, -1000);
    EXPECT_EQ(min.X, 1000);  // all values above the ceiling leave it at 1000
    EXPECT_EQ(min.Y, -2000);
    EXPECT_EQ(min.Z, 1000);

    ResetBounds(max, min);  // nothing of a run survives into the next
    EXPECT_EQ(max.X, -1000);
    EXPECT_EQ(min.Y, 1000);
}

TEST(Records, FreshRecordsAreEmpty) {
    TFace face;
    for (const T3Pnt& p : face.Normals) EXPECT_EQ(p.X + p.Y + p.Z, 0);
    for (const T3Pnt& p : face.Vertices) EXPECT_EQ(p.X + p.Y + p.Z, 0);
    TSolid solid;
    EXPECT_TRUE(solid.Name.Empty() && solid.Color.Empty() && solid.ManipString.Empty());
    EXPECT_FALSE(solid.Rotate || solid.Smooth);
}

}  // namespace
}  // namespace meshmill
