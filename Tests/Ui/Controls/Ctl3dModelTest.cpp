// The 3D model view on a started frame system with the recording device:
// the light it makes (and the one it does not), a second model replacing
// the first, the light on only while the view renders, the fog popped on
// every path, and a view without a model or light that draws nothing.
#include <gtest/gtest.h>

#include <string>

#include "Engine/Gr/GrDeviceInternal.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/Ctl3dModel.h"

using namespace skintest;

namespace {

constexpr uint32_t kCube = 171001, kOther = 171002;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class Model3d : public SkinTest {
protected:
    FrameId view = 0;
    void SetUp() override {
        SkinTest::SetUp();
        art->Put(kCube, Bytes("box -1 -1 -2 1 1 0 0xFF8040\n"));
        art->Put(kOther, Bytes("box -1 -1 -1 1 1 0 0x4080FF\nbox 2 2 -1 3 3 0 0x40FF80\n"));
        const FrameId owner = Box("owner", root, 0, 0, 800, 600);
        view = FrameCreate(owner, 0, 1, Ctl3dModelProc, 0, nullptr);
        FrameSetRect(view, {100, 100}, {300, 300});
    }
    void Load(uint32_t id) { FrameSendMessage(view, CTL_3D_MODEL_LOAD, reinterpret_cast<uintptr_t>((const char16_t*)UiCtlArtName(id)), 0); }
    void Light(float intensity, float ambient) {
        const Ctl3dModelLight l{{40, 40, 40}, ambient, {0, 0, 1}, {255, 255, 255}, intensity};
        FrameSendMessage(view, CTL_3D_MODEL_SET_LIGHT, reinterpret_cast<uintptr_t>(&l), 0);
    }
    void Camera() {
        const float eye[3] = {0, -8, -3}, target[3] = {0, 0, -1};
        FrameSendMessage(view, CTL_3D_MODEL_SET_EYE, reinterpret_cast<uintptr_t>(eye), 0);
        FrameSendMessage(view, CTL_3D_MODEL_SET_TARGET, reinterpret_cast<uintptr_t>(target), 0);
    }
    static uint32_t FogDepth() { return GrDeviceGet(nullptr)->fog.count; }
};

TEST_F(Model3d, ALightNeedsOneOfItsIntensities) {
    struct Case {
        float intensity, ambient;
        bool  light;
    } const cases[] = {{0, 0, false}, {0, 0.5f, true}, {0.8f, 0, true}, {0.8f, 0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.intensity << " " << c.ambient);
        Light(c.intensity, c.ambient);
        EXPECT_EQ(Ctl3dModelGetState(view).light, c.light);
    }
}

TEST_F(Model3d, ItRendersEveryFrameWithItsLightOnOnlyMeanwhileAndTheFogPoppedAgain) {
    Load(kCube);
    Light(0.8f, 0.3f);
    Camera();
    const uint32_t depth = FogDepth();
    Tick();
    Tick();
    const Ctl3dModelState s = Ctl3dModelGetState(view);
    EXPECT_TRUE(s.model);
    EXPECT_GE(s.rendered, 1u);
    EXPECT_EQ(FogDepth(), depth);
    EXPECT_EQ(s.drawn, 1u);
    // The view's light is off between its renders: no other 3D content of
    // the frame system is lit by it.
    EXPECT_TRUE(s.light);
    EXPECT_FALSE(s.lightOn);
}

TEST_F(Model3d, WithoutAModelALightOrACameraItDrawsNothingAndPushesNoFog) {
    const uint32_t depth = FogDepth();
    Tick();
    EXPECT_EQ(Ctl3dModelGetState(view).rendered, 0u);
    Load(kCube);
    Tick();
    EXPECT_EQ(Ctl3dModelGetState(view).rendered, 0u);  // still no light
    Light(0, 0);
    Tick();
    EXPECT_EQ(Ctl3dModelGetState(view).rendered, 0u);
    EXPECT_EQ(FogDepth(), depth);
    Light(0, 0.4f);
    Tick();
    EXPECT_EQ(Ctl3dModelGetState(view).rendered, 0u);  // eye and target still at the origin
    Camera();
    Tick();
    EXPECT_GE(Ctl3dModelGetState(view).rendered, 1u);
    EXPECT_EQ(FogDepth(), depth);
}

TEST_F(Model3d, ASecondModelReplacesTheFirstAndASequenceReachesIt) {
    Load(kCube);
    Load(kOther);
    Light(0.8f, 0.3f);
    Camera();
    const uint32_t play[2] = {4, 0x30000011u};
    FrameSendMessage(view, CTL_3D_MODEL_PLAY, reinterpret_cast<uintptr_t>(play), 0);
    Tick();
    const Ctl3dModelState s = Ctl3dModelGetState(view);
    ASSERT_TRUE(s.model);
    EXPECT_EQ(std::u16string(s.fileName), std::u16string((const char16_t*)UiCtlArtName(kOther)));
    EXPECT_EQ(s.drawn, 2u);  // the second model's two boxes, nothing of the first
    EXPECT_EQ(s.sequence, 0x30000011u);
    EXPECT_EQ(s.sequenceFlags, 4u);
}

}  // namespace
