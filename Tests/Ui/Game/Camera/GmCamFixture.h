// The camera over the agent views: hand-placed views on the flat default
// map (ground at z = -100 over -1536..1536), an empty character client, and the camera reset before and after each test.
#pragma once
#include <gtest/gtest.h>

#include <cmath>

#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Engine/AgentView/AvManager.h"
#include "Tests/Engine/AgentView/AvSceneFixture.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Camera/GmCamInternal.h"

namespace camtest {

class CamFixture : public avscene::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        PropSetSlot(CHARCLI_SLOT, CharCliCreate());
        GmCamRigSetWorld(nullptr);
        GmCamResetGlobalsForTest();
        GmCamReset();
    }
    void TearDown() override {
        GmCamReset();
        GmCamResetGlobalsForTest();
        GmCamRigSetWorld(nullptr);
        AvGetManager()->focusAgent = 0;
        CharCliDestroy(PropGetSlot(CHARCLI_SLOT));
        PropSetSlot(CHARCLI_SLOT, nullptr);
        SceneFixture::TearDown();
    }
    // A character view standing on the ground at (x, y), facing along yaw.
    static avscene::SceneView* Agent(uint32_t id, float x, float y, float yaw = 0, float height = 80) {
        avscene::SceneView* v = Make(id, x, y, -100, 20, height);
        v->facingDir = {std::cos(yaw), std::sin(yaw)};
        return v;
    }
    static void Focus(uint32_t id) { AvGetManager()->focusAgent = id; }
    // Steps the camera n frames of dt; the outputs of the last frame that
    // produced a view.
    struct View {
        Vec3  eye{0, 0, 0}, target{0, 0, 0};
        float fov = 0;
        bool  produced = false;
    };
    static View Run(uint32_t frames, float dt = 1.0f / 60) {
        View v;
        for (uint32_t i = 0; i < frames; ++i) v.produced = GmCamUpdate(dt, &v.eye, &v.target, &v.fov);
        return v;
    }
    static float Dist(const Vec3& a, const Vec3& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
};

}  // namespace camtest
