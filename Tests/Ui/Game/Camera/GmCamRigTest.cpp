#include <gtest/gtest.h>

#include <cmath>

#include "Ui/Game/Camera/GmCamRig.h"

// The distance curve: the near pitch up to the near distance, the far
// pitch from the far distance on, and a 0.35 power law between.
TEST(GmCamRigCurve, RunsFromTheNearToTheFarPitch) {
    GmCamRig rig;
    struct Case {
        float distance, pitch;
    };
    const float span = std::pow(876.0f, 0.35f) - 1;
    for (const Case c : {Case{0, -0.3926991f}, Case{25, -0.3926991f}, Case{900, 0.5235988f}, Case{2000, 0.5235988f},
                         Case{400, -0.3926991f + (std::pow(376.0f, 0.35f) - 1) / span * (0.5235988f + 0.3926991f)}})
        EXPECT_NEAR(GmCamRigCurvePitch(&rig, c.distance), c.pitch, 1e-6) << c.distance;
}
