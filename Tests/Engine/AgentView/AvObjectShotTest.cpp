// Gadgets and a dropped item drawn on headless OpenGL: a chest and a scaled
// catapult standing where their agents are, and a sword the chest holds back
// until it opens, which then drops and lies with its glow. Each picture is
// compared with the one Tools/Refs/Engine/AgentView/av-object-shots paints with numpy from the
// ground's altitude (the test runs the painter into the folder
// VY_AV_OBJECT_SHOTS names); the scene here and the painter's must agree.
// The sword's label, reserved for another character, is announced grey.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/GadgetView.h"
#include "Engine/AgentView/ItemView.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapVis.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvObjectWorld.h"
#include "Tests/Engine/AgentView/AvShotKit.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Gr/GrPictureTestUtil.h"

namespace {

constexpr uint32_t kW = 160, kH = 120;
constexpr uint32_t kClear = 0xFF102030;
constexpr uint32_t kChest = 7300, kCatapult = 7301, kSword = 7302;

struct Label {
    uint32_t agent;
    uintptr_t text, colour;
};
std::vector<Label> g_labels;
uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg == AV_MSG_LABEL_SHOWN || r->msg == AV_MSG_LABEL_CHANGED) {
        const auto* rec = reinterpret_cast<const uintptr_t*>(w);
        g_labels.push_back({uint32_t(rec[0]), rec[3], rec[5]});
        return 0;
    }
    return FrameCallNext(r, w, l);
}

class AvObjectShot : public avtest::ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        device = avshot::OpenDevice(kW, kH);
        ASSERT_NE(device, nullptr);
        root = FrameRootCreate();
        FrameId f = FrameCreate(root, 0, 1, Listen, 0, nullptr);
        FrameRegisterBroadcast(f, AV_MSG_LABEL_SHOWN);
        FrameRegisterBroadcast(f, AV_MSG_LABEL_CHANGED);
        g_labels.clear();
    }
    void TearDown() override {
        ArrayDestroy(&scene);
        FrameRootDestroy();
        FrameReleaseDeadIds();
        ObjectWorld::TearDown();
        if (light) HandleClose(light);
        GrLightResetAll();
        avshot::CloseDevice(device);
    }
    void Frame(float seconds) { avshot::Frame(&scene, seconds); }
    void Shot(const char* step) { avshot::CompareScene(device, scene, kClear, kW, kH, dir, step); }
    HGrDevice device = nullptr;
    Handle light = nullptr;
    FrameId root = 0;
    Array<HandleRecord*> scene;
    std::string dir;
};

TEST_F(AvObjectShot, CTEST_GadgetsStandAndTheHeldBackSwordDropsWithItsGlowAndGreyLabel) {
    const char* shots = std::getenv("VY_AV_OBJECT_SHOTS");
    ASSERT_NE(shots, nullptr) << "VY_AV_OBJECT_SHOTS names the painter's folder";
    dir = shots;
    // The scene stands around (400, 400); the painter counts from there.
    const Vec3 eye{400, 400, -600}, target{400, 400, 0};
    AvSetCamera(eye, target);
    GrTransResetAll();
    GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_HORIZONTAL, 1.0f, 8000.0f, float(kW) / float(kH));
    GrTransLookAt(GR_STACK_VIEW, eye, target, {0, 1, 0});
    bool rebuilt = false, water = false;
    MapVisUpdate(MapGetInstalled(), eye, 0, &rebuilt, &water);
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    light = GrLightCreate(0, white, 1.0f);
    GrLightSetAmbient(light, black, 0.0f);
    GrLightSetDirection(light, {0, 0, 1}, 0);

    Put(kChest, "bounds 1 30 6 0\nseq 0x35E6AE29 1 1.0 1 0.3\nbox -30 -30 -6 30 30 0 0xFF806040\n");
    Put(kCatapult, "bounds 1 20 4 0\nbox -20 -20 -4 20 20 0 0xFF5060A0\n");
    Put(kSword, "bounds 1 24 6 0\nseq 0x303E5306 5 1.0\nbox -24 -6 -6 24 6 0 0xFFC0C0C0\n");
    Put(IV_FILE_GLOW, "box -30 -30 -1 30 30 0 0xFF3090E0\n");
    Put(IV_FILE_DROP_EFFECT, "seq 0 1 0.25\nlink 0x8EBF 0 0 -40\n");
    Kind(0, kChest, 0x2);
    Kind(1, kCatapult, 0x4, 150);
    KnowItem(9, kSword, 0, 0, 0, u"\x0200\x0000");

    GadgetView* chest = MakeGadget(1, 0, 280, 420);
    GadgetView* catapult = MakeGadget(2, 1, 420, 290);
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(catapult, nullptr);
    Char(3, 1400, 1400);  // the character the sword is reserved for, out of sight
    avtest::AddObjectAgent(10, AG_CLIENT_ITEM, 510, 440, 9);
    AvItemDropFrom(10, 1);
    Frame(0.01f);
    auto* sword = static_cast<ItemView*>(AvItemViewGet(10));
    ASSERT_NE(sword, nullptr);
    AvItemSetOwner(10, 3);
    const float ground = chest->position.z;
    ASSERT_EQ(sword->position.z, ground);
    const std::string paint = std::string("/usr/bin/python3 " VY_SOURCE_DIR "/Tools/Refs/Engine/AgentView/av-object-shots ") + dir + " " +
                              std::to_string(ground);
    ASSERT_EQ(std::system(paint.c_str()), 0) << paint;
    Frame(0.01f);
    Shot("held");

    AvGadgetOpen(1, 0);
    for (int i = 0; i < 100 && (!(sword->flags & IVF_SHOWN) || sword->dropEffect); ++i) Frame(0.01f);
    ASSERT_TRUE(sword->flags & IVF_SHOWN);
    ASSERT_EQ(sword->dropEffect, nullptr);
    ASSERT_NE(sword->glowModel, nullptr);
    Frame(0.01f);
    Shot("dropped");

    // Hovered, the sword announces its label: the item's description, grey
    // while it is reserved for someone other than the focus.
    g_labels.clear();
    AgentViewSetHovered(sword, 1);
    ASSERT_FALSE(g_labels.empty());
    EXPECT_EQ(g_labels.back().agent, 10u);
    EXPECT_NE(g_labels.back().text, 0u);
    EXPECT_EQ(g_labels.back().colour, 0xFF808080u);
}

}  // namespace
