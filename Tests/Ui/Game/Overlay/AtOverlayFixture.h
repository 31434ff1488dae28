// The overlay tests' set-up: a started frame system with the game view
// (which starts the overlays), the agent world with character agents whose
// views stand where the test puts them, and identity view and projection
// transforms, so that an anchor at world (x, y, z) lands at normalised
// (x / z, y / z) of the view: exact edges and points behind the eye are
// easy to make.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Agent/agint.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Time.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Shell/PrTestStore.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Overlay/AtBase.h"

namespace attest {

class PlainView : public AgentView {
public:
    PlainView(uint32_t id, uint32_t type) : AgentView(id, type) {}
    int Animate(int, float, void*) override { return 1; }
};

// Broadcasts the overlays send, as heard by a listener frame.
struct Heard {
    uint32_t msg;
    std::vector<uint32_t> words;
};
inline std::vector<Heard> g_heard;

class OverlayFixture : public frtest::CycleTest {
protected:
    prtest::ScratchArchive archive;
    // An event context whose slots are made on first use (the character
    // client's among them).
    struct Context {
        PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
        Context() {
            ExeSetContext(block);
            TimeSet(0x10000, 1);  // the context's clock, should anything read it
        }
        ~Context() {
            ExeSetContext(nullptr);
            PropDestroy(block);
        }
    } context;
    FrameId                view = 0, listener = 0;
    void SetUp() override {
        CycleTest::SetUp();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        agtest::InstallOpenPlaneMap();
        if (!PropGetSlot(AG_WORLD_SLOT)) PropSetSlot(AG_WORLD_SLOT, AgWorldCreate());  // the context may make it
        AgRegisterClient(AG_CLIENT_CHARACTER, agtest::RecordingClient);
        const float bounds[4] = {-10000, -10000, 10000, 10000};
        AgSetMapBounds(bounds);
        AvInit();
        view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
        FrameSetRect(view, {0, 0}, FrameGetScreenSize());
        frtest::Tick();
        listener = FrameCreate(root, 0, 1, Listen, 0, nullptr);
        FrameRegisterBroadcast(listener, 0x100000B0u);
        FrameRegisterBroadcast(listener, AT_MSG_AGENT_HOVER);
        g_heard.clear();
    }
    void TearDown() override {
        if (view) FrameDestroy(view);
        FrameDestroy(listener);
        frtest::Tick();
        AvShutdown();
        AgRemoveAllAgents(1);
        AgWorldDestroy(PropGetSlot(AG_WORLD_SLOT));
        PropSetSlot(AG_WORLD_SLOT, nullptr);
        MapInstall(nullptr);
        PrResetForTest();
        CycleTest::TearDown();
    }
    static uint32_t Listen(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        if (rec->msg == 0x100000B0u) {
            const auto* p = reinterpret_cast<const uint32_t*>(w);
            g_heard.push_back({rec->msg, {p[0], p[1]}});
            return 0;
        }
        if (rec->msg == AT_MSG_AGENT_HOVER) {
            g_heard.push_back({rec->msg, {uint32_t(w)}});
            return 0;
        }
        return FrameCallNext(rec, w, l);
    }
    // A character agent whose view stands at `at` with the given height.
    static AgentView* Agent(uint32_t id, Vec3 at, float height = 0) {
        agtest::AddCharacterAgent(id, at.x, at.y);
        auto* v = new PlainView(id, AV_TYPE_CHAR);
        v->position = at;
        v->extents[1][1] = height;
        AvViewRegister(v);
        return v;
    }
    // The identity transforms, and the view kept from setting its own
    // camera's over them.
    void Identity() {
        if (GmViewState* st = GmViewGetState()) {
            st->eye = st->target = Vec3{0, 0, 0};
            st->fov = 0;
        }
        GrTransIdentity(GR_STACK_VIEW);
        GrTransIdentity(GR_STACK_PROJECTION);
    }
    static FrameSize ViewSize() {
        const GmViewSize s = GmViewGetSize();
        return {s.width, s.height};
    }
};

}  // namespace attest
