// The running bounds: floor and ceiling, independent axes, equal values, a fresh start per run.

#include <gtest/gtest.h>

#include "core/records.h"

namespace meshmill {
namespace {

TEST(Bounds, ResetRaiseLower) {
    CreateBounds();
    EXPECT_EQ(MaxPnt->X, 0);  // before the first run both points are zero
    ResetBounds();
    EXPECT_EQ(MaxPnt->Y, -1000);
    EXPECT_EQ(MinPnt->Y, 1000);

    RaiseMax(*MaxPnt, 1500, -2000, -1000);  // one axis up, one below the floor, one equal
    LowerMin(*MinPnt, 1500, -2000, 1000);
    EXPECT_EQ(MaxPnt->X, 1500);
    EXPECT_EQ(MaxPnt->Y, -1000);
    EXPECT_EQ(MaxPnt->Z, -1000);
    EXPECT_EQ(MinPnt->X, 1000);  // all values above the ceiling leave it at 1000
    EXPECT_EQ(MinPnt->Y, -2000);
    EXPECT_EQ(MinPnt->Z, 1000);

    ResetBounds();  // nothing of a run survives into the next
    EXPECT_EQ(MaxPnt->X, -1000);
    EXPECT_EQ(MinPnt->Y, 1000);
    ReleaseBounds();
    EXPECT_EQ(MaxPnt, nullptr);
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
