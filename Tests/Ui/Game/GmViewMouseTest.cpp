// Mouse input over the world, delivered as the event system delivers it
// (the frame system's event entry, its hit test and button routing) to a
// frame that answers the mouse messages as the game view does: the right
// button turns the camera and the middle one zooms it while held, the wheel
// zooms by whole notches, a click on the ground walks there, the left
// button held on the ground starts mouse walking, a left press while the
// right button is held walks forward; the agent-click requests, and the
// drops on the world.
#include "Client/State/CiCli.h"
#include "Client/State/ItemCli.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Tests/Support/GroundFixture.h"
#include "Tests/Ui/Game/GmWalkFixture.h"
#include "Ui/Game/GmViewMouse.h"
#include "Ui/Game/GmViewPopups.h"

namespace {

std::vector<uint32_t> g_captured;  // buttons the view asked the event system to hold
const FrameEventServices kServices{
    [](uint32_t) {}, [](uint32_t) {}, [] { return 0u; }, [](uint32_t* w, uint32_t* h) { *w = 1024, *h = 768; },
    [](HandleRecord*) {}, [](uint32_t b) { g_captured.push_back(b); },
};

// Clips its children as the game view does, which makes the frame system
// give its mouse records in -1..1.
uint32_t ViewProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(w)->style |= FRAME_STYLE_CLIP_CHILDREN;
        return FrameCallNext(rec, w, l);
    }
    uint32_t result;
    if (GmViewMouseMessage(rec, w, l, &result)) return result;
    return FrameCallNext(rec, w, l);
}

class PlainView : public AgentView {
public:
    PlainView(uint32_t id, uint32_t type) : AgentView(id, type) {}
    int Animate(int, float, void*) override { return 1; }
};

struct MouseEvent {
    uint32_t button, doubleClick;
    float    x, y;  // fractions of the window, y upwards
    uint32_t mask, modifiers;
};

// The camera looks from behind the character (at the origin) down at the
// ground 400 units ahead of it along +x.
const Vec3 kEye{-500, 0, -600}, kTarget{400, 0, 0};

class GmViewMouseTest : public GmWalkFixture {
protected:
    void SetUp() override {
        GmWalkFixture::SetUp();
        TestSetFlatGround(0);
        g_captured.clear();
        FrameSetEventServices(&kServices);
        FrameComputeScreen(1024, 768);
        view_ = FrameCreate(root_, 0, 6, ViewProc, 0, nullptr);
        const FrameSize screen = FrameGetScreenSize();
        FrameSetRect(view_, {0, 0}, screen);
        FrameSetMouseMask(view_, 0x3F, 0);
        FrameRunLayout();
        GmCamRigSetDirect(GmCamGetRig(), 0, kEye, kTarget, kGmCamDefaultFov, false);
        GrTransIdentity(GR_STACK_VIEW);
        GrTransLookAt(GR_STACK_VIEW, kEye, kTarget, Vec3{0, 0, -1});
        GrTransIdentity(GR_STACK_PROJECTION);
        GrTransPerspective(GR_STACK_PROJECTION, GR_FOV_VERTICAL, kGmCamDefaultFov, 48000, screen.width / screen.height);
        Move(0.5f, 0.5f, 0);
    }
    void TearDown() override {
        // A click on the ground leaves its walk marker, as the agent views'
        // end would release it.
        AvGhostShutdown();
        AvSelectShutdown();
        AvReleaseModels();
        FrameDestroy(view_);
        FrameResetRouting();
        FrameSetEventServices(nullptr);
        GrTransResetAll();
        CiCliTestSetRunning(0);
        MsCliTestSetMap(0);
        GmWalkFixture::TearDown();
    }
    static void Event(uint32_t type, uint32_t button, float x, float y, uint32_t mask, uint32_t mods = 0) {
        const MouseEvent e{button, 0, x, y, mask, mods};
        FrameOnEvent(type, sizeof e, &e);
    }
    static void Move(float x, float y, uint32_t mask) { Event(FRAME_EVT_MOUSE_MOVE, FRAME_BUTTON_NONE, x, y, mask); }
    static void Down(uint32_t button, uint32_t mask, float x = 0.5f, float y = 0.5f) {
        Event(FRAME_EVT_MOUSE_DOWN, button, x, y, mask);
    }
    static void Up(uint32_t button, uint32_t mask) { Event(FRAME_EVT_MOUSE_UP, button, 0.5f, 0.5f, mask); }
    // Relative motion in fractions of the window while `mask` is held.
    static void Drag(float dx, float dy, uint32_t mask) {
        const MouseEvent e{FRAME_BUTTON_NONE, 0, dx, dy, mask, 0};
        FrameOnEvent(FRAME_EVT_MOUSE_DELTA, sizeof e, &e);
    }
    static void Wheel(int32_t amount) {
        const MouseEvent e{uint32_t(amount), 0, 0.5f, 0.5f, 0, 0};
        FrameOnEvent(FRAME_EVT_MOUSE_WHEEL, sizeof e, &e);
    }
    // A controller on the player's character with a known wanted view.
    static GmCamRig* CameraOnPlayer() {
        GmCamSetAgent(5);
        GmCamRig* rig = GmCamGetRig();
        GmCamRigSetWantedYaw(rig, 0, true);
        rig->wantedDistance = 600;
        return rig;
    }
    static const std::vector<uint32_t>* Sent(uint32_t code) {
        for (size_t i = g_sent.size(); i-- > 0;)
            if (g_sent[i][0] == code) return &g_sent[i];
        return nullptr;
    }

    FrameId view_ = 0;
};

TEST_F(GmViewMouseTest, RightButtonTurnsAndMiddleButtonZoomsTheCamera) {
    struct Case {
        const char* what;
        uint32_t    button, mask;
        bool        turns;
    };
    const Case cases[] = {
        {"right button", FRAME_BUTTON_RIGHT, FRAME_MOUSE_RIGHT, true},
        {"middle button", FRAME_BUTTON_MIDDLE, FRAME_MOUSE_MIDDLE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GmCamRig* rig = CameraOnPlayer();
        g_captured.clear();
        Down(c.button, c.mask);
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_MOUSE_TURN), 1);
        EXPECT_EQ(g_captured, std::vector<uint32_t>{c.button}) << "the pointer is held for the camera";
        const float yaw = rig->wantedYaw, distance = rig->wantedDistance;
        Drag(0.05f, 0.02f, c.mask);
        if (c.turns) {
            EXPECT_LT(rig->wantedYaw, yaw) << "a drag to the right turns the camera";
            EXPECT_EQ(rig->wantedDistance, distance);
        } else {
            EXPECT_EQ(rig->wantedYaw, yaw);
            EXPECT_LT(rig->wantedDistance, distance) << "a drag upwards zooms in";
        }
        Up(c.button, 0);
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_MOUSE_TURN), 0);
    }
    // The second of the two buttons starts no second mouse-look.
    g_captured.clear();
    Down(FRAME_BUTTON_MIDDLE, FRAME_MOUSE_MIDDLE);
    Down(FRAME_BUTTON_RIGHT, FRAME_MOUSE_MIDDLE | FRAME_MOUSE_RIGHT);
    EXPECT_EQ(g_captured, std::vector<uint32_t>{FRAME_BUTTON_MIDDLE});
    Up(FRAME_BUTTON_RIGHT, FRAME_MOUSE_MIDDLE);
    Up(FRAME_BUTTON_MIDDLE, 0);
}

TEST_F(GmViewMouseTest, TheWheelZoomsByWholeNotches) {
    struct Case {
        int32_t amount;
        float   change;
    };
    const Case cases[] = {{119, 0}, {120, -93.75f}, {240, -187.5f}, {-120, 93.75f}, {-239, 93.75f}};
    for (const Case& c : cases) {
        GmCamRig* rig = CameraOnPlayer();
        Wheel(c.amount);
        EXPECT_FLOAT_EQ(rig->wantedDistance - 600, c.change) << c.amount;
    }
    CiCliTestSetRunning(1);
    GmCamRig* rig = CameraOnPlayer();
    Wheel(240);
    EXPECT_EQ(rig->wantedDistance, 600) << "no zoom while a cinematic runs";
}

// A click on the ground walks the character to the point under the pointer:
// the middle of the view is the camera's target; a point above the middle
// lies farther along the view, one to the left of it on the camera's left
// (+y: the camera looks along +x with up -z).
TEST_F(GmViewMouseTest, AClickOnTheGroundWalksThere) {
    const auto walkedTo = [&](float fx, float fy) {
        g_sent.clear();
        Move(fx, fy, 0);
        Down(FRAME_BUTTON_LEFT, FRAME_MOUSE_LEFT, fx, fy);
        Up(FRAME_BUTTON_LEFT, 0);
        const auto* walk = Sent(68);
        Vec2 p{NAN, NAN};
        if (!walk) return p;
        std::memcpy(&p.x, &(*walk)[1], 4);
        std::memcpy(&p.y, &(*walk)[2], 4);
        return p;
    };
    const Vec2 middle = walkedTo(0.5f, 0.5f);
    EXPECT_NEAR(middle.x, kTarget.x, 2.0f);
    EXPECT_NEAR(middle.y, kTarget.y, 2.0f);
    const Vec2 farther = walkedTo(0.5f, 0.6f);
    EXPECT_GT(farther.x, kTarget.x + 50);
    EXPECT_NEAR(farther.y, 0.0f, 2.0f);
    const Vec2 left = walkedTo(0.3f, 0.5f);
    EXPECT_GT(left.y, 50.0f);
    Move(0.5f, 0.5f, 0);
    struct Case {
        const char* what;
        void (*set)(bool on);
    };
    const Case refused[] = {
        {"while observing", [](bool on) { MsCliPlaceholderSetObserving(on); }},
        {"on the map where clicks never walk", [](bool on) { MsCliTestSetMap(on ? GM_VIEW_NO_WALK_MAP : 0); }},
        {"while a cinematic runs", [](bool on) { CiCliTestSetRunning(on); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        GmWalkSetPlayer(7);
        c.set(true);
        g_sent.clear();
        Move(0.6f, 0.5f, 0);
        Down(FRAME_BUTTON_LEFT, FRAME_MOUSE_LEFT);
        Up(FRAME_BUTTON_LEFT, 0);
        EXPECT_EQ(Sent(68), nullptr);
        c.set(false);
    }
}

// The developer key's map point: the ground under the screen point.
TEST_F(GmViewMouseTest, TheDeveloperPointIsTheGroundUnderThePointer) {
    g_sent.clear();
    GmWalkDevSendPoint(Vec2{0, 0});
    const auto* point = Sent(78);
    ASSERT_NE(point, nullptr);
    float x, y;
    std::memcpy(&x, &(*point)[1], 4);
    std::memcpy(&y, &(*point)[2], 4);
    EXPECT_NEAR(x, kTarget.x, 2.0f);
    EXPECT_NEAR(y, kTarget.y, 2.0f);
    g_sent.clear();
    GmWalkDevSendPoint(Vec2{0, 1});  // the top edge looks over the horizon
    EXPECT_EQ(Sent(78), nullptr);
}

// The developer keys' list points: entry n of the map's point list of kind
// 1, on the ground plane; none past the list's end.
TEST_F(GmViewMouseTest, TheDeveloperListPointIsTheMapsListEntry) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    MapInstall(MapCreate(0, 6144, 6144, &progress));
    MapMission& mission = MapGetInstalled()->mission;
    ArrayTruncate(&mission.lists[0], 0);
    ArrayTruncate(&mission.lists[1], 0);
    ArrayAdd(&mission.lists[0], MapMissionEntry{-1, -1, 0, 0});  // another kind's
    ArrayAdd(&mission.lists[1], MapMissionEntry{250, -75, 0, 0});
    ArrayAdd(&mission.lists[1], MapMissionEntry{-640, 1200, 0, 0});
    const struct {
        uint32_t index;
        bool     sent;
        float    x, y;
    } cases[] = {{1, true, -640, 1200}, {0, true, 250, -75}, {2, false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        g_sent.clear();
        GmWalkDevSendListPoint(c.index);
        const auto* point = Sent(78);
        ASSERT_EQ(point != nullptr, c.sent);
        if (!point) continue;
        float x, y;
        std::memcpy(&x, &(*point)[1], 4);
        std::memcpy(&y, &(*point)[2], 4);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ((*point)[3], 0u);  // the ground plane
    }
    MapInstall(nullptr);
    g_sent.clear();
    GmWalkDevSendListPoint(0);  // nothing without a map
    EXPECT_EQ(Sent(78), nullptr);
}

// Holding the left button on the ground for 750 ms starts mouse walking
// towards the pointer; the right button ends it.
TEST_F(GmViewMouseTest, HoldingTheLeftButtonStartsMouseWalkingAndTheRightButtonEndsIt) {
    Down(FRAME_BUTTON_LEFT, FRAME_MOUSE_LEFT);
    Frame(700);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_MOUSE_WALK), 0);
    g_sent.clear();
    Frame(60);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_MOUSE_WALK), 1);
    const auto moves = Moves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NEAR(Degrees(moves[0].dx, moves[0].dy), Degrees(kTarget.x - moves[0].x, kTarget.y - moves[0].y), 0.5f);
    Down(FRAME_BUTTON_RIGHT, FRAME_MOUSE_LEFT | FRAME_MOUSE_RIGHT);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_MOUSE_WALK), 0);
    EXPECT_FALSE(GmWalkGetState().mouseWalking);
    Up(FRAME_BUTTON_RIGHT, FRAME_MOUSE_LEFT);
    Up(FRAME_BUTTON_LEFT, 0);
}

// Mouse walking that walking's suspension interrupts ends with the button:
// the camera leaves its mouse-walk mode.
TEST_F(GmViewMouseTest, ReleasingTheButtonWhileSuspendedEndsMouseWalking) {
    Down(FRAME_BUTTON_LEFT, FRAME_MOUSE_LEFT);
    Frame(800);
    ASSERT_EQ(GmCamGetRequest(GM_CAM_REQUEST_MOUSE_WALK), 1);
    GmWalkSuspend();
    Up(FRAME_BUTTON_LEFT, 0);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_MOUSE_WALK), 0);
    EXPECT_FALSE(GmWalkGetState().mouseWalking);
}

// A left press while the right button is held is no click: walking reads
// both buttons and walks forward.
TEST_F(GmViewMouseTest, LeftAndRightButtonsTogetherWalkForward) {
    Down(FRAME_BUTTON_RIGHT, FRAME_MOUSE_RIGHT);
    g_sent.clear();
    Down(FRAME_BUTTON_LEFT, FRAME_MOUSE_LEFT | FRAME_MOUSE_RIGHT);
    EXPECT_EQ(Sent(68), nullptr) << "no click";
    Frame(16);
    ASSERT_FALSE(Moves().empty());
    EXPECT_EQ(Moves().back().type, 1u);
    Up(FRAME_BUTTON_LEFT, FRAME_MOUSE_RIGHT);
    Up(FRAME_BUTTON_RIGHT, 0);
    g_sent.clear();
    Frame(16);
    EXPECT_TRUE(Moves().empty());
}

class GmViewAgentClickTest : public GmViewMouseTest {
protected:
    void SetUp() override {
        GmViewMouseTest::SetUp();
        AvInit();
        AvCharCreatePlayer(5, CHARCLI_PLAYER_ID_BASE + 7, 7);
        AddAgent(kGadget, 0, 300, 0);
        auto* v = new PlainView(kGadget, 512);
        v->position = {300, 0, 0};
        AvViewRegister(v);
        MsCliTestSetInstanceType(1);
        g_sent.clear();
    }
    void TearDown() override {
        AvShutdown();
        MsCliTestSetInstanceType(0);
        GmViewMouseTest::TearDown();
    }
    static constexpr uint32_t kGadget = 20;
};

TEST_F(GmViewAgentClickTest, ARequestTargetsTheAgentAndInteractsUnlessItsKindSaysNot) {
    struct Case {
        const char* what;
        uint32_t    kind;
        bool        interacts;
    };
    const Case cases[] = {
        {"a click", GM_VIEW_CLICK_KIND, true},
        {"a repeated click", GM_VIEW_CLICK_KIND_REPEAT, true},
        {"a selection only", 4, false},
        {"a HUD selection", 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AvSetTargetAgent(0);
        g_sent.clear();
        const GmViewAgentClick request{c.kind, kGadget};
        GmViewAgentClickRequest(GM_VIEW_MSG_AGENT_CLICK, request);
        EXPECT_EQ(AvGetTargetAgent(), kGadget);
        EXPECT_EQ(Sent(87) != nullptr, c.interacts);
    }
    // A player number past the player table from a HUD widget is refused.
    g_log.clear();
    AvSetTargetAgent(0);
    GmViewAgentClickRequest(GM_VIEW_MSG_PLAYER_CLICK, GmViewAgentClick{GM_VIEW_CLICK_KIND, 0x10000});
    EXPECT_EQ(AvGetTargetAgent(), 0u);
    ASSERT_EQ(g_log.size(), 1u);
    // The player's own number picks the player's character.
    GmViewAgentClickRequest(GM_VIEW_MSG_PLAYER_CLICK, GmViewAgentClick{4, 7});
    EXPECT_EQ(AvGetTargetAgent(), 5u);
    EXPECT_NE(Sent(74), nullptr) << "the own party's player is reported";
}

TEST_F(GmViewAgentClickTest, DropQueriesAndDropsOnTheWorld) {
    struct Query {
        const char* what;
        uint32_t    kind, instance;
        bool        cinematic;
        uint32_t    value;
        int32_t     answer;
    };
    bool existed;
    ItemCliItemSetInfo(30, 1, 1, 0, 0, 1, 0, 0, 0, &existed);
    ItemCliItemSetInfo(31, 1, 1, 0, 0, 1, 0, 0x100, 0, &existed);
    const Query queries[] = {
        {"radar", 0, 0, false, 0, 1},
        {"gold in an explorable area", 3, 1, false, 0, 5},
        {"gold in an outpost", 3, 0, false, 0, 0},
        {"gold during a cinematic", 3, 1, true, 0, 0},
        {"an item", 5, 1, false, 30, 5},
        {"an item that may not be dropped", 5, 1, false, 31, 0},
        {"an unknown item", 5, 1, false, 99, 0},
        {"kind 7", 7, 0, false, 0, 5},
        {"a skill in an outpost", 8, 0, false, 0, 5},
        {"a skill elsewhere", 8, 1, false, 0, -1},
        {"kind 9", 9, 0, false, 0, 9},
        {"kind 10", 10, 0, false, 0, 10},
        {"an unknown kind", 11, 0, false, 0, -1},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.what);
        MsCliTestSetInstanceType(q.instance);
        CiCliTestSetRunning(q.cinematic);
        const uint32_t data[3] = {q.value, 0, 0};
        int32_t answer = -1;
        GmViewDropQuery(view_, FrameDragRecord{0, 0, q.kind, data, reinterpret_cast<uintptr_t>(&answer), 0, 0});
        EXPECT_EQ(answer, q.answer);
    }
    CiCliTestSetRunning(0);
    // Gold: one piece carried drops at once, more opens the split dialog
    // (the dialog is the game view's; its tests open it through this drop).
    ItemCliInventory* inv = ItemCliInvCreate(5, 0);
    ItemCliInvAddGold(inv, 1);
    int32_t accepted = GM_VIEW_DROP_ACCEPT;
    const uint32_t none[3] = {};
    const FrameDragRecord gold{0, 0, GM_VIEW_DRAG_GOLD, none, reinterpret_cast<uintptr_t>(&accepted), 0, 0};
    uint32_t drop[3];
    GmViewDrop(view_, gold);
    CharCliPlaceholderTakeDrop(drop);
    EXPECT_EQ(std::vector<uint32_t>(drop, drop + 3), (std::vector<uint32_t>{1, 1, 0}));
    EXPECT_EQ(FrameGetChild(view_, GM_VIEW_CHILD_GOLD_SPLIT), 0u);
    ItemCliInvAddGold(inv, 40);
    GmViewDrop(view_, gold);
    CharCliPlaceholderTakeDrop(drop);
    EXPECT_EQ(drop[0], 0u) << "more than one piece is not dropped at once";
    // An item drop goes to the drop flow (a single item in an explorable
    // area is dropped at once); a refused drop does nothing.
    MsCliTestSetInstanceType(1);
    const uint32_t item[3] = {30, 0, 0};
    GmViewDrop(view_, FrameDragRecord{0, 0, GM_VIEW_DRAG_ITEM, item, reinterpret_cast<uintptr_t>(&accepted), 0, 0});
    CharCliPlaceholderTakeDrop(drop);
    EXPECT_EQ(std::vector<uint32_t>(drop, drop + 3), (std::vector<uint32_t>{3, 30, 0}));
    int32_t refused = 0;
    GmViewDrop(view_, FrameDragRecord{0, 0, GM_VIEW_DRAG_ITEM, item, reinterpret_cast<uintptr_t>(&refused), 0, 0});
    CharCliPlaceholderTakeDrop(drop);
    EXPECT_EQ(drop[0], 0u);
    MsCliTestSetInstanceType(0);
}

}  // namespace
