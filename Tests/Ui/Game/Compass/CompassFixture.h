// The radar tests' set-up: the character client with the player's
// character (agent 5) on the open plane and its sent words captured, the
// game camera looking along a chosen direction, an explorable instance,
// and a frame standing for the compass frame that answers the armed slot
// and the flagged slots as the test sets them.
#pragma once
#include <array>

#include "Client/State/PlaceholderConstWorldMap.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PyCli.h"
#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Map/Map.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Shell/PrTestStore.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Compass/CompassCanvas.h"

namespace {
namespace compasstest {

struct FakeCompass {
    uint32_t armed = COMPASS_SLOT_NONE;
    std::array<bool, 8> flagged{};
};
inline FakeCompass g_fake;
// What the stand-in builds into its content, when set.
inline std::function<void(FrameId)> g_paint;

inline uint32_t FakeProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_PAINT && g_paint) g_paint(rec->frame);
    if (rec->msg == COMPASS_MSG_ARMED_SLOT) return g_fake.armed;
    if (rec->msg == COMPASS_MSG_SLOT_HAS_FLAG) return w < 8 && g_fake.flagged[w] ? 1 : 0;
    return FrameCallNext(rec, w, l);
}

// A sent message as words: the code then its fields.
inline std::vector<std::vector<uint32_t>> SentWith(uint32_t code) {
    std::vector<std::vector<uint32_t>> out;
    for (const auto& w : g_sent)
        if (!w.empty() && w[0] == code) out.push_back(w);
    return out;
}
inline float F(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

class CompassFixture : public CharCliStores {
protected:
    prtest::ScratchArchive archive;  // the data archive files and sounds are asked of
    std::optional<grtest::TestDevice> device;  // the frames' content transforms need a device
    FrameId frame = 0;
    void SetUp() override {
        CharCliStores::SetUp();
        device.emplace();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        GmCamReset();
        AddControlled(5, 1000, 2000);
        CharCliGet()->players.Grow(7)->agent = 5;
        MsCliTestSetPlayerNumber(7);
        MsCliTestSetInstanceType(1);
        LookAlong(0, 1);
        g_fake = FakeCompass{};
        frame = FrameCreate(root_, 0, 13, FakeProc, 0, nullptr);
        g_sent.clear();
    }
    void TearDown() override {
        FrameDestroy(frame);
        // The heroes' flags shown in the world go, as the agent views' end
        // releases them.
        AvGhostShutdown();
        AvSelectShutdown();
        AvReleaseModels();
        GmCamReset();
        MsCliTestSetPlayerNumber(0);
        MsCliTestSetInstanceType(0);
        MsCliPlaceholderSetObserving(0);
        PyCliTestSetLead(0, 0, 0);
        GameInputPlaceholderReset();
        PyCliReset();
        ConstWorldMapPlaceholderReset();
        ConstMissionPlaceholderReset();
        MsCliTestSetMap(0);
        PrResetForTest();
        CharCliStores::TearDown();
        device.reset();
    }
    // The current map (5) with a mission record of that explorable
    // rectangle (map units) and world map row; `e` gets the map's extents.
    void UseMission(std::array<uint32_t, 4> explorable, uint32_t continent, float e[4]) {
        MapGetExtents(e);
        MsCliTestSetMap(5);
        MissionDef def{};
        def.continent = continent;
        for (uint32_t i = 0; i < 4; ++i) def.explorableRect[i] = explorable[i];
        ConstMissionPlaceholderSet(5, def);
    }
    // An active hero (in the pool first), as the server's messages make one.
    static void AddHero(uint32_t hero, uint32_t agent) {
        CharCliHeroPoolRecord r{};
        r.hero = hero;
        ASSERT_EQ(HeroDataAdd(r), nullptr);
        ASSERT_EQ(HeroActivate(hero, agent, 0, 0), nullptr);
    }
    // The camera 600 units behind the character, looking along (x, y).
    static void LookAlong(float x, float y) {
        const PathPoint at = AgGetAgentPosition(5);
        const float n = std::hypot(x, y);
        const Vec3 target{at.x, at.y, 0};
        const Vec3 eye{at.x - 600 * x / n, at.y - 600 * y / n, -300};
        GmCamRigSetDirect(GmCamGetRig(), 0, eye, target, kGmCamDefaultFov, false);
    }
};

}  // namespace compasstest
}  // namespace
