// The game view frame over a started frame system: its children's
// availability (four independent reasons, the HUD locks, children created
// while locked), the overlay child id spaces, the agent mark queries, the
// projection against an independent numpy model, and its render pass (a
// black clear without a map, the map through its camera with one).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Client/State/MsCli.h"
#include "Client/State/CiCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Terrain/Trn.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Shell/PrTestStore.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/PlaceholderGmMapWorld.h"

namespace {

using namespace frtest;

class GmViewTest : public CycleTest {
protected:
    prtest::ScratchArchive archive;  // the forms come from the data archive
    FrameId view = 0;
    void SetUp() override {
        CycleTest::SetUp();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
    }
    void TearDown() override {
        if (view) FrameDestroy(view);
        Tick();
        MsCliPlaceholderSetObserving(0);
        PrResetForTest();
        CycleTest::TearDown();
    }
    FrameId Open(uint32_t createFlags = 0) {
        view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, createFlags, u"GmView");
        FrameSetRect(view, {0, 0}, FrameGetScreenSize());
        return view;
    }
    static uint32_t Plain(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FrameCallNext(rec, w, l); }
    // A plain child of that id, in place of one the view made (the chat
    // window, the bundle pane, the radar, the weapon bar).
    FrameId Child(uint32_t id) {
        if (const FrameId own = FrameGetChild(view, id); own && !FrameHasHandler(own, Plain)) FrameDestroy(own);
        return GmViewCreateChild(view, 0, id, 0, Plain, 0, nullptr);
    }
    static bool Enabled(FrameId f) { return FrameIsEnabled(f); }
};

// ---------------------------------------------------------------- availability

// Each reason is its own bit: a child made unavailable for two reasons
// comes back only when both are lifted, and the frame follows at once.
TEST_F(GmViewTest, AChildIsAvailableOnlyWhenEveryReasonIsLifted) {
    Open();
    const FrameId chat = Child(12);
    ASSERT_TRUE(Enabled(chat));
    GmViewSetChildEnabled(view, 12, false, GM_VIEW_REASON_GENERIC);
    GmViewSetChildEnabled(view, 12, false, GM_VIEW_REASON_PANE_PREF);
    EXPECT_FALSE(GmViewIsChildEnabled(12));
    EXPECT_FALSE(GmViewIsChildAllowed(12, GM_VIEW_REASON_GENERIC));
    EXPECT_TRUE(GmViewIsChildAllowed(12, GM_VIEW_REASON_CINEMATIC));
    EXPECT_FALSE(Enabled(chat));
    GmViewSetChildEnabled(view, 12, true, GM_VIEW_REASON_GENERIC);
    EXPECT_FALSE(GmViewIsChildEnabled(12));
    EXPECT_FALSE(Enabled(chat));
    GmViewSetChildEnabled(view, 12, true, GM_VIEW_REASON_PANE_PREF);
    EXPECT_TRUE(GmViewIsChildEnabled(12));
    EXPECT_TRUE(Enabled(chat));
}

// The cinematic lock covers children 10..133, the full-screen map's
// 11..131; a lock lifted leaves the other one standing.
TEST_F(GmViewTest, TheHudLocksCoverTheirRangesOfChildren) {
    Open();
    const struct {
        uint32_t id;
        bool     cinematic, worldMap;
    } cases[] = {{9, false, false},  {10, true, false},  {11, true, true},   {75, true, true},
                 {131, true, true},  {132, true, false}, {133, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        GmViewSetHudLock(view, GM_VIEW_LOCK_CINEMATIC, true);
        EXPECT_EQ(GmViewIsChildEnabled(c.id), !c.cinematic);
        GmViewSetHudLock(view, GM_VIEW_LOCK_WORLD_MAP, true);
        EXPECT_EQ(GmViewIsChildEnabled(c.id), !c.cinematic && !c.worldMap);
        GmViewSetHudLock(view, GM_VIEW_LOCK_CINEMATIC, false);
        EXPECT_EQ(GmViewIsChildEnabled(c.id), !c.worldMap);
        GmViewSetHudLock(view, GM_VIEW_LOCK_WORLD_MAP, false);
        EXPECT_TRUE(GmViewIsChildEnabled(c.id));
    }
}

// A view created while a cinematic is pending keeps children 10..133
// locked (children created meanwhile start disabled) and renders no
// world; lifting the lock makes them usable.
TEST_F(GmViewTest, AViewCreatedUnderAPendingCinematicStartsLocked) {
    Open(GM_VIEW_CREATE_CINEMATIC_PENDING);
    EXPECT_TRUE(GmViewGetFlags() & GM_VIEW_FLAG_CINEMATIC_PENDING);
    EXPECT_TRUE(GmViewGetFlags() & GM_VIEW_FLAG_LABELS_DEFERRED);
    EXPECT_TRUE(GmViewIsChildEnabled(9));
    EXPECT_FALSE(GmViewIsChildEnabled(10));
    EXPECT_FALSE(GmViewIsChildEnabled(133));
    const FrameId window = Child(GM_VIEW_CHILD_WINDOW_FIRST + 3);
    const FrameId flash = Child(9);
    EXPECT_FALSE(Enabled(window));
    EXPECT_TRUE(Enabled(flash));
    GmViewSetHudLock(view, GM_VIEW_LOCK_CINEMATIC, false);
    EXPECT_TRUE(Enabled(window));
    // A second view starts over: nothing pending, nothing locked.
    FrameDestroy(view);
    Open();
    EXPECT_EQ(GmViewGetFlags() & (GM_VIEW_FLAG_CINEMATIC_PENDING | GM_VIEW_FLAG_LABELS_DEFERRED), 0u);
    EXPECT_TRUE(GmViewIsChildEnabled(10));
}

// The view's flags at creation from the map's mission type and the
// preferences: labels off in a mission of type 4, the mark modes of
// preference flags 89 and 90, the two "off" flags of preferences 21 and 23.
TEST_F(GmViewTest, CreationFlagsFollowTheMissionAndThePreferences) {
    const struct {
        uint32_t mapType;
        uint32_t pref89, pref90, pref21, pref23;
        GmViewFlags set, clear;
    } cases[] = {
        {4, 0, 0, 1, 1, GM_VIEW_FLAG_LABELS_OFF, GM_VIEW_FLAG_MARK_A | GM_VIEW_FLAG_MARK_B},
        {2, 1, 0, 1, 1, GM_VIEW_FLAG_MARK_A, GM_VIEW_FLAG_LABELS_OFF | GM_VIEW_FLAG_MARK_B},
        {2, 0, 1, 0, 1, GM_VIEW_FLAG_MARK_B | GM_VIEW_FLAG_PREF21_OFF, GM_VIEW_FLAG_PREF23_OFF},
        {2, 0, 0, 1, 0, GM_VIEW_FLAG_PREF23_OFF, GM_VIEW_FLAG_PREF21_OFF | GM_VIEW_FLAG_LABELS_OFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.mapType);
        MissionDef def{};
        def.mapType = c.mapType;
        ConstMissionPlaceholderSet(40, def);
        MsCliTestSetMap(40);
        PrSetFlag(89, c.pref89);
        PrSetFlag(90, c.pref90);
        PrSetFlag(21, c.pref21);
        PrSetFlag(23, c.pref23);
        Open();
        EXPECT_EQ(GmViewGetFlags() & c.set, c.set);
        EXPECT_EQ(GmViewGetFlags() & c.clear, 0u);
        FrameDestroy(view);
        view = 0;
        Tick();
    }
    ConstMissionPlaceholderReset();
    MsCliTestSetMap(MSCLI_NO_MAP);
}

// Every observer party frame shares id 134, outside the table: while
// observing they follow the party window's (child 89) availability.
TEST_F(GmViewTest, ObserverPartyFramesFollowThePartyWindow) {
    MsCliPlaceholderSetObserving(1);
    Open();
    const FrameId a = Child(GM_VIEW_CHILD_OBSERVER_PARTY), b = Child(GM_VIEW_CHILD_OBSERVER_PARTY);
    ASSERT_NE(a, b);
    GmViewSetHudLock(view, GM_VIEW_LOCK_CINEMATIC, true);
    EXPECT_FALSE(Enabled(a));
    EXPECT_FALSE(Enabled(b));
    const FrameId late = Child(GM_VIEW_CHILD_OBSERVER_PARTY);
    EXPECT_FALSE(Enabled(late));
    GmViewSetHudLock(view, GM_VIEW_LOCK_CINEMATIC, false);
    for (FrameId f : {a, b, late}) EXPECT_TRUE(Enabled(f));
}

TEST_F(GmViewTest, OutOfRangeIdsReasonsAndLocksAreCallerErrors) {
    Open();
    EXPECT_DEATH(GmViewIsChildEnabled(134), "GmView\\(1302\\)");
    EXPECT_DEATH(GmViewIsChildAllowed(12, 4), "GmView");
    EXPECT_DEATH(GmViewSetChildEnabled(view, 134, true, 0), "GmView");
    EXPECT_DEATH(GmViewSetHudLock(view, 3, true), "GmView");
}

// The full-screen map fades in and is fully shown when its timer ends
// (view flag and the map's HUD lock on children 11..131); closing lifts
// both; closed while still fading in, it never becomes shown. The closed
// map stays and is reused.
TEST_F(GmViewTest, TheFullScreenMapFadesInLocksTheHudAndClosesAgain) {
    Open();
    Tick();
    const auto shown = [] { return (GmViewGetFlags() & GM_VIEW_FLAG_WORLD_MAP_SHOWN) != 0; };
    // Ticks until the map is shown, at most two seconds of frames.
    const auto waitShown = [&] {
        for (int i = 0; i < 125 && !shown(); ++i) Tick();
        return shown();
    };
    GmViewToggleWorldMap(view);
    const FrameId map = FrameGetChild(view, GM_VIEW_CHILD_WORLD_MAP);
    ASSERT_NE(map, 0u);
    EXPECT_EQ(FrameGetUserData(map), uintptr_t(GM_VIEW_MAP_FADING_IN));
    EXPECT_EQ(GmMapWorldPlaceholderLastShow(), 1);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(GmViewIsChildEnabled(50));
    ASSERT_TRUE(waitShown());
    EXPECT_EQ(FrameGetUserData(map), uintptr_t(GM_VIEW_MAP_SHOWN));
    for (uint32_t id : {11u, 50u, 131u}) EXPECT_FALSE(GmViewIsChildAllowed(id, GM_VIEW_REASON_WORLD_MAP)) << id;
    for (uint32_t id : {10u, 132u, 133u}) EXPECT_TRUE(GmViewIsChildEnabled(id)) << id;
    GmViewToggleWorldMap(view);
    EXPECT_EQ(FrameGetUserData(map), uintptr_t(GM_VIEW_MAP_CLOSING));
    EXPECT_EQ(GmMapWorldPlaceholderLastShow(), 0);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(GmViewIsChildEnabled(50));
    // Opened again: the same frame; closed before the fade ends: never shown.
    GmViewToggleWorldMap(view);
    EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_WORLD_MAP), map);
    EXPECT_EQ(FrameGetUserData(map), uintptr_t(GM_VIEW_MAP_FADING_IN));
    GmViewToggleWorldMap(view);
    EXPECT_EQ(FrameGetUserData(map), uintptr_t(GM_VIEW_MAP_CLOSING));
    EXPECT_FALSE(waitShown());
    EXPECT_TRUE(GmViewIsChildEnabled(50));
}

// Each listed pane takes the placement stored in its own preference and
// is hidden (reason 3) unless always shown or stored visible; the
// observer's list names other preferences. A moved pane writes its place
// back into its preference; a frame that is no listed pane is left to the
// window registry.
TEST_F(GmViewTest, PanesComeBackFromTheirStoredPlacementsAndSaveWhenMoved) {
    const struct {
        bool     observer;
        uint32_t childId, pref;
        uint32_t storedFlags;
        bool     shown;
    } cases[] = {
        {false, 12, 4, 0x1 | 0x4, true},  // chat: stored visible
        {false, 13, 7, 0x4, false},       // radar: stored hidden
        {false, 11, 3, 0x4, true},        // bundle: always shown
        {false, 113, 34, 0x8, false},
        {true, 12, 5, 0x1 | 0x8, true},   // the observer's chat has its own preference
        {true, 110, 27, 0x10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.observer ? "observer " : "player ") << c.childId);
        MsCliPlaceholderSetObserving(c.observer);
        const PrWindowRecord stored{c.storedFlags, {float(c.childId), 20, 300, 200}};
        PrSetWindow(c.pref, &stored);
        Open();
        const FrameId pane = Child(c.childId);
        GmViewRestorePanes(view);
        PrWindowRecord read;
        PrGetWindow(c.pref, &read);
        PrFramePlacement want;
        PrWindowToPlacement(&read, &want);
        FramePlacement got;
        FrameGetPlacement(pane, &got);
        EXPECT_EQ(got.anchors, want.flags);
        EXPECT_EQ(got.left, want.number[0]);
        EXPECT_EQ(got.top, want.number[3]);
        EXPECT_EQ(GmViewIsChildAllowed(c.childId, GM_VIEW_REASON_PANE_PREF), c.shown);
        EXPECT_EQ(Enabled(pane), c.shown);
        // Moved by the user: the place goes back into the preference.
        FrameSetPlacement(pane, FramePlacement{got.anchors, got.left + 7, got.bottom, got.right, got.top + 3});
        FrameBroadcast(UI_DLG_NOTIFY_MOVED, pane, 0);
        PrWindowRecord saved;
        PrGetWindow(c.pref, &saved);
        PrFramePlacement back;
        PrWindowToPlacement(&saved, &back);
        EXPECT_EQ(back.number[0], got.left + 7);
        EXPECT_FALSE(GmViewSavePane(view, Child(GM_VIEW_CHILD_WINDOW_FIRST + 5)));
        FrameDestroy(view);
        view = 0;
        Tick();
    }
}

// ---------------------------------------------------------------- child ids

TEST_F(GmViewTest, OverlayIdsAreTheBasePlusTheAgentInsideTheBasesSpace) {
    EXPECT_EQ(GmViewChildIdAdd(GM_VIEW_OVERLAY_NAME, 0), 0x3000000u);
    EXPECT_EQ(GmViewChildIdAdd(GM_VIEW_OVERLAY_SPEECH, AG_MAX_AGENT_ID), 0x200FFFFu);
    EXPECT_EQ(GmViewChildIdAdd(GM_VIEW_OVERLAY_PARTY, 0xFFFFFF), 0x4FFFFFFu);
    EXPECT_DEATH(GmViewChildIdAdd(GM_VIEW_OVERLAY_FLOAT, 0x1000000), "GmView\\(2240\\)");
    EXPECT_DEATH(GmViewChildIdAdd(GM_VIEW_OVERLAY_PARTY, 0xFFFFFFFFu), "GmView\\(2240\\)");
    // An id from a party or mission feed is checked where it enters:
    // refused with a logged line, never fatal.
    const struct {
        uint32_t agent;
        bool     taken;
    } feeds[] = {{1, true}, {AG_MAX_AGENT_ID, true}, {AG_MAX_AGENT_ID + 1, false}, {0x1000000, false},
                 {0xFFFFFFFFu, false}};
    for (const auto& f : feeds) {
        SCOPED_TRACE(f.agent);
        LogCapture log;
        uint32_t   id = 7;
        EXPECT_EQ(GmViewChildIdFromFeed(GM_VIEW_OVERLAY_NAME, f.agent, &id), f.taken);
        EXPECT_EQ(id, f.taken ? GM_VIEW_OVERLAY_NAME + f.agent : 7u);
        EXPECT_EQ(LogCapture::Has("refused"), !f.taken);
    }
}

// ---------------------------------------------------------------- agent queries

TEST_F(GmViewTest, MarkQueriesByModeArea) {
    const struct {
        uint32_t bits;
        bool     exclude, explorable, observing;
        uint32_t query;
    } cases[] = {
        {0, false, true, false, 0},
        {GM_VIEW_FLAG_MARK_B, false, true, false, 0x2008},
        {GM_VIEW_FLAG_MARK_B, false, false, false, 0x2000001},
        {GM_VIEW_FLAG_MARK_A, false, true, false, 0xA000693},
        {GM_VIEW_FLAG_MARK_A, false, true, true, 0x8000693},
        {GM_VIEW_FLAG_MARK_A, true, true, true, 0x8000093},
        {GM_VIEW_FLAG_MARK_A, false, false, false, 0x6a0},
        {GM_VIEW_FLAG_MARK_A, true, false, false, 0x0a0},
        {GM_VIEW_FLAG_MARK_A | GM_VIEW_FLAG_MARK_B, false, false, false, 0x20006a1},
        {0x2000, false, false, false, 0x1000600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        MsCliPlaceholderSetObserving(c.observing);
        MsCliTestSetInstanceType(c.explorable ? 1 : 0);
        EXPECT_EQ(GmViewMarkQuery(c.bits, c.exclude), c.query);
    }
    MsCliTestSetInstanceType(0);
}

// ---------------------------------------------------------------- projection

struct Model {
    float view[12];
    float slopes[2], far;
    bool  behind;
    float point[2];
};

Model RunModel(const Vec3& eye, const Vec3& target, float fov, uint32_t kind, const FrameRect& r, const Vec3& p) {
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd, "/usr/bin/python3 %s/Tools/Refs/Ui/Game/gm-view-projection-model %.9g %.9g %.9g %.9g %.9g %.9g %.9g %u %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g",
                  VY_SOURCE_DIR, eye.x, eye.y, eye.z, target.x, target.y, target.z, fov, kind, r.left, r.bottom,
                  r.right, r.top, p.x, p.y, p.z, GM_VIEW_FAR);
    Model m{};
    FILE* f = popen(cmd, "r");
    if (!f) return m;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(f), 0) << cmd;
    std::istringstream in(out);
    std::string word;
    while (in >> word) {
        if (word == "view")
            for (float& v : m.view) in >> v;
        else if (word == "proj")
            in >> m.slopes[0] >> m.slopes[1] >> m.far;
        else if (word == "point") {
            std::string first;
            in >> first;
            m.behind = first == "behind";
            if (!m.behind) {
                m.point[0] = std::stof(first);
                in >> m.point[1];
            }
        }
    }
    return m;
}

// The view and projection matrices and a world point on the frame against
// the numpy model, on cameras looking along, across and down on the
// ground, at two frame aspects, with the vertical and the diagonal kind
// (the latter while a cinematic runs).
TEST_F(GmViewTest, TheProjectionMatchesTheNumpyModel) {
    Open();
    const struct {
        Vec3  eye, target;
        float fov;
        bool  cinematic;
        float width, height;
        Vec3  point;
    } cases[] = {
        {{0, -1400, -350}, {0, 0, 0}, 1.3089969f, false, 1024, 768, {100, 200, 0}},
        {{500, 300, -900}, {-200, 800, -40}, 0.9f, false, 1280, 720, {-100, 700, -30}},
        {{3000, -2000, -1200}, {2990, -1990, -30}, 1.1f, true, 1024, 768, {3100, -1900, -10}},
        {{-50, 60, -400}, {400, 600, -100}, 1.3089969f, true, 1280, 720, {300, 500, -150}},
        {{0, 0, -500}, {100, 0, -500}, 1.0f, false, 1024, 768, {-300, 0, -500}},  // behind the eye
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye.x << "," << c.eye.y << "," << c.eye.z);
        FrameSetRect(view, {0, 0}, {c.width, c.height});
        Tick();
        CiCliTestSetRunning(c.cinematic);
        const FrameRect r = FrameGetClipRect(view);
        GmViewRefreshProjection(view, c.eye, c.target, c.fov);
        const Model m = RunModel(c.eye, c.target, c.fov, c.cinematic ? GR_FOV_DIAGONAL : GR_FOV_VERTICAL, r, c.point);
        const GrTransMatrix& v = *GrTransGetTop(GR_STACK_VIEW);
        for (int i = 0; i < 12; ++i) {
            const float scale = (i % 4 == 3) ? 1e-5f * std::fmax(1.0f, std::fabs(m.view[i])) : 1e-5f;
            EXPECT_NEAR(v.m[i / 4][i % 4], m.view[i], scale) << "view " << i;
        }
        // The projection takes view space to {x / sx, y / sy, 1} at depth
        // 1 (times depth / far): the slopes and the far distance.
        const GrTransMatrix& p = *GrTransGetTop(GR_STACK_PROJECTION);
        EXPECT_NEAR(p.m[2][2], 1.0f / m.far, 1e-12f);
        EXPECT_NEAR(p.m[2][2] / p.m[0][0], m.slopes[0], 1e-5f * m.slopes[0]);
        EXPECT_NEAR(p.m[2][2] / p.m[1][1], m.slopes[1], 1e-5f * m.slopes[1]);
        FramePoint at{};
        const bool front = GmViewProjectPoint(view, c.point, &at);
        EXPECT_EQ(front, !m.behind);
        if (front) {
            EXPECT_NEAR(at.x, m.point[0], 1e-3f);
            EXPECT_NEAR(at.y, m.point[1], 1e-3f);
        }
    }
    CiCliTestSetRunning(0);
}

// A zero field of view is a caller error; a view volume that leaves the
// sane bounds is logged line by line and the projection stays set.
TEST_F(GmViewTest, AZeroFieldOfViewIsFatalAndAnInvalidFrustumIsLogged) {
    Open();
    EXPECT_DEATH(GmViewRefreshProjection(view, {0, 0, -100}, {0, 100, 0}, 0.0f), "GmView\\(3365\\)");
    Tick();  // laid out: the projection has the frame's aspect
    LogCapture log;
    GmViewRefreshProjection(view, {0, 0, -100}, {0, 100, 0}, 3.14159f);
    const std::vector<std::string>& lines = LogCapture::Lines();
    ASSERT_GE(lines.size(), 13u);
    EXPECT_NE(lines[0].find("Invalid frustum:"), std::string::npos);
    EXPECT_NE(lines[1].find("Fov = 3.14159"), std::string::npos);
    EXPECT_NE(lines[2].find("Position = 0.000000, 0.000000, -100.000000"), std::string::npos);
    EXPECT_NE(lines[3].find("Target = 0.000000, 100.000000, 0.000000"), std::string::npos);
    EXPECT_NE(lines[12].find("Point 7:"), std::string::npos);
    LogCapture::Lines().clear();
    GmViewRefreshProjection(view, {0, 0, -100}, {0, 100, 0}, 1.0f);
    EXPECT_TRUE(LogCapture::Lines().empty());
}

// ---------------------------------------------------------------- render

struct Cleared {
    uint32_t flags, color;
};
std::vector<Cleared> g_cleared;
std::vector<uint32_t> g_geosets;  // the geosets of the device's draw batches
uint32_t RecordBatch(DxDevice*, const DdiCommand* cmd) {
    const auto* batch = reinterpret_cast<const DdiCmdDrawBatch*>(cmd);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(cmd) + sizeof(DdiCmdDrawBatch);
    const uint8_t* end = reinterpret_cast<const uint8_t*>(cmd) + batch->length;
    while (p < end) {
        const auto* h = reinterpret_cast<const DdiCommand*>(p);
        if (h->opcode == DDI_DRAW_GEOSET) g_geosets.push_back(reinterpret_cast<const DdiCmdDraw*>(p)->geometryId);
        p += h->size;
    }
    return 0;
}

// Without a map the view clears the screen black (colour and depth) each
// frame, so that no earlier screen shows through the back buffer; with a
// map it draws, over a clear (to the fog colour when the map has water),
// the terrain chunks the camera sees (not the
// far ones); while a cinematic is pending it only clears black. The
// view leaves the transform stacks as it found them.
TEST_F(GmViewTest, TheRenderPassClearsBlackAndDrawsTheMapThroughTheCamera) {
    grtest::onClear = [](DxDevice*, const DdiCommand* cmd) {
        const auto* c = reinterpret_cast<const DdiCmdClear*>(cmd);
        g_cleared.push_back({c->flags, c->color});
    };
    DxDdiTestSetHandler(DDI_DRAW_BATCH, RecordBatch);
    // How deep each transform stack is pushed (its entry index moves with
    // every matrix written, pushed or not).
    auto tops = [] {
        std::vector<uint32_t> t;
        for (uint32_t s : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL})
            t.push_back(GrTransGetStack(s)->markCount);
        return t;
    };
    // The frame system's own draws of a frame with a plain frame.
    size_t frameDraws = 0;
    {
        const FrameId plain = FrameCreate(root, FRAME_STYLE_COVER_PARENT, 1, Plain, 0, u"Plain");
        FrameSetRect(plain, {0, 0}, FrameGetScreenSize());
        Tick();
        g_geosets.clear();
        Tick();
        frameDraws = g_geosets.size();
        FrameDestroy(plain);
        Tick();
    }
    const struct {
        const char* what;
        bool        map, pending;
    } cases[] = {{"no map", false, false}, {"a map", true, false}, {"a map, cinematic pending", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.map) {
            MsProgress progress;
            MsProgressInit(&progress, nullptr, 0);
            MapInstall(MapCreate(0, 4 * 3072, 3 * 3072, &progress));
            ASSERT_NE(MapGetInstalled()->terrain, nullptr);
        }
        Open(c.pending ? GM_VIEW_CREATE_CINEMATIC_PENDING : 0);
        // Only the view's own drawing counts: its HUD children go.
        FrameDestroyChildren(GmViewGetState()->frame);
        float rect[4] = {-6144, -4608, 6144, 4608};
        if (c.map) MapGetExtents(rect);
        GmViewState* st = GmViewGetState();
        ASSERT_NE(st, nullptr);
        st->target = Vec3{(rect[0] + rect[2]) * 0.5f, (rect[1] + rect[3]) * 0.5f, 0};
        st->eye = Vec3{st->target.x, st->target.y - 1400, -350};
        st->fov = 0.9f;
        const std::vector<uint32_t> before = tops();
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(frame);
            g_cleared.clear();
            g_geosets.clear();
            Tick();
            EXPECT_EQ(tops(), before);
            // Colour and depth, opaque: black, or the fog colour over water.
            ASSERT_GE(g_cleared.size(), 1u);
            EXPECT_EQ(g_cleared[0].flags, 3u);
            EXPECT_EQ(g_cleared[0].color >> 24, 0xFFu);
            if (!c.map || c.pending) {
                EXPECT_EQ(g_cleared[0].color, 0xFF000000u);
                EXPECT_EQ(g_cleared.size(), 1u);
                EXPECT_EQ(g_geosets.size(), frameDraws);
                continue;
            }
            Terrain* t = MapGetInstalled()->terrain;
            std::set<uint32_t> chunks, drawn;
            for (uint32_t r = 0; r < t->rows; ++r)
                for (uint32_t col = 0; col < t->columns; ++col) {
                    const TerrainChunk* chunk = TrnUpdateChunk(t, col, r);
                    ASSERT_TRUE(chunk && chunk->geoset) << col << "," << r;
                    chunks.insert(GrGeosetFromHandle(chunk->geoset)->id);
                }
            ASSERT_GT(g_geosets.size(), frameDraws);
            for (uint32_t id : g_geosets)
                if (chunks.count(id)) drawn.insert(id);
            EXPECT_FALSE(drawn.empty());
            EXPECT_LT(drawn.size(), chunks.size());
            // The map was updated from the view's camera.
            const MapObject* map = MapGetInstalled();
            EXPECT_EQ(map->lastEye[1], st->eye.y);
            EXPECT_EQ(map->lastTarget[0], st->target.x);
        }
        FrameDestroy(view);
        view = 0;
        Tick();
        EXPECT_EQ(GmViewGetState(), nullptr);
        EXPECT_EQ(GmViewGetSize().width, 0.0f);
        MapInstall(nullptr);
    }
    DxDdiTestSetHandler(DDI_DRAW_BATCH, nullptr);
    grtest::onClear = nullptr;
}

}  // namespace
