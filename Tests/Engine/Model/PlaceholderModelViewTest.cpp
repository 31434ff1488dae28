// The models' view stack and animation debug switch that the game view
// uses: a pop brings back the view of its push, nested pushes unwind in
// order, the switch toggles.
#include <gtest/gtest.h>

#include "Base/rtl/RtlMath.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

TEST(ModelView, PopsBringBackTheViewsOfTheirPushesInOrder) {
    ModelViewChanged(Vec3{1, 2, 3}, Vec3{0, 1, 0});
    ModelPushView();
    ModelViewChanged(Vec3{4, 5, 6}, Vec3{1, 0, 0});
    ModelPushView();
    ModelViewChanged(Vec3{7, 8, 9}, Vec3{0, 0, 1});
    EXPECT_EQ(ModelGetViewDepth(), 2u);
    Vec3 p{}, d{};
    ModelPopView();
    ModelGetView(&p, &d);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(d.x, 1);
    ModelPopView();
    ModelGetView(&p, &d);
    EXPECT_EQ(p.z, 3);
    EXPECT_EQ(d.y, 1);
    EXPECT_EQ(ModelGetViewDepth(), 0u);
}

TEST(ModelView, TheAnimationDebugSwitchToggles) {
    const int was = ModelGetAnimDebug();
    EXPECT_EQ(ModelToggleAnimDebug(), !was);
    EXPECT_EQ(ModelToggleAnimDebug(), was);
    EXPECT_EQ(ModelGetAnimDebug(), was);
}

}  // namespace
