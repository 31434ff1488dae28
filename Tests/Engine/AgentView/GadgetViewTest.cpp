// Gadget views: creation from the kind table and what is refused, opening
// with the items held back until the open moment, closing, launches with
// and without their animation, queued launches and impacts, the flush
// before destruction, disabling, and the team colours.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "Client/State/MsCliTeam.h"

#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvPools.h"
#include "Engine/AgentView/AvProjectile.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgFmt.h"
#include "Engine/Model/PlaceholderCpsItem.h"
#include "Engine/Path/PathPoint.h"
#include "Tests/Engine/AgentView/AvObjectWorld.h"

namespace {
using avtest::g_objectLog;

constexpr uint32_t kChest = 7100, kPlain = 7101, kCatapult = 7102, kNoEvent = 7103, kShot = 7104;

// A chest opening in 1 s with its moment at 0.4 s, and closing; a plain
// box without sequences; a catapult whose launch reaches its moment at
// 0.3 s; one whose launch has no moment; the shot it throws.
const char kChestModel[] =
    "bounds 1 20 60 0\n"
    "seq 0x35E6AE29 1 1.0 1 0.4\n"
    "seq 0x36F05E31 2 1.0\n"
    "box -20 -20 -60 20 20 0 0xFF806040\n";
const char kPlainModel[] = "bounds 1 20 60 0\nbox -20 -20 -60 20 20 0 0xFF808080\n";
const char kCatapultModel[] =
    "bounds 1 40 80 0\n"
    "seq 0 9 1.0\n"
    "seq 0x6EBF21C4 3 1.2 1 0.3\n"
    "link 0x884E 0 0 -70\n";
const char kNoEventModel[] = "bounds 1 40 80 0\nseq 0x6EBF21C4 3 1.2\n";
const char kShotModel[] = "seq 0 1 1.0\n";

class GadgetViewTest : public avtest::ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        Put(kChest, kChestModel);
        Put(kPlain, kPlainModel);
        Put(kCatapult, kCatapultModel);
        Put(kNoEvent, kNoEventModel);
        Put(kShot, kShotModel);
        Kind(0, kChest);
        Kind(1, kPlain, 0x4, 150);
        Kind(2, kCatapult, 0x1);
        Kind(3, kNoEvent);
        ConstPlaceholderSetEffect(40, {{0, kShot, 0, 0}});
    }
    void TearDown() override {
        CpsItemPlaceholderRecord(false);
        ObjectWorld::TearDown();
    }
    // An item agent held back by the gadget, whose view is made at once.
    static ItemView* HeldItem(AgentId item, AgentId gadget) {
        avtest::AddObjectAgent(item, AG_CLIENT_ITEM, 30, 0, item);
        AvItemDropFrom(item, gadget);
        AgDeliverEvents();  // the item client asks for the view
        return static_cast<ItemView*>(AvItemViewGet(item));
    }
    static bool Shown(AgentId item) { return AvItemViewGet(item) && (AvItemViewGet(item)->flags & IVF_SHOWN); }
    static uint32_t PlayingId(HModel m, uint32_t* flags) {
        float t;
        const int32_t i = ModelGetPlaying(m, flags, &t);
        if (i < 0) return 0;
        ModelSequenceInfo info;
        ModelGetSequence(m, uint32_t(i), &info);
        return info.id;
    }
};

TEST_F(GadgetViewTest, AGadgetStandsClosedInItsKindsModelAndWhatDoesNotFitIsRefused) {
    GadgetView* g = MakeGadget(20, 1, 100, 50);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type, uint32_t(AV_TYPE_GADGET));
    EXPECT_EQ(g->kindFlags, 0x4u);
    EXPECT_EQ(AvGadgetGetKindFlags(20), 0x4u);
    ASSERT_NE(g->model, nullptr);
    EXPECT_EQ(FileIdFromName(ModelGetFileNameText(g->model)), kPlain);
    EXPECT_EQ(ModelGetRenderGroup(g->model), 3u);
    EXPECT_FLOAT_EQ(g->scale, 1.5f);
    EXPECT_FLOAT_EQ(ModelGetScale(g->model), 1.5f);
    EXPECT_FLOAT_EQ(g->Radius(), 30.0f);
    uint32_t playFlags = 0;
    EXPECT_EQ(ModelGetSequenceId(g->model, &playFlags), uint32_t(GV_SEQ_CLOSED));
    EXPECT_EQ(playFlags, 7u);
    EXPECT_EQ(g->flags & (GVF_OPENED | GVF_CLEARED_AT_START), 0u);
    EXPECT_EQ(AvGetAgentViewType(20), uint32_t(AV_TYPE_GADGET));
    EXPECT_TRUE(g_objectLog.empty());

    // From the server: a second view, an unknown kind, an agent that is not
    // in the world; each is refused with a line and changes nothing.
    Char(21, 0, 0);
    avtest::AddObjectAgent(22, AG_CLIENT_GADGET, 0, 0);
    struct Case {
        AgentId     agent;
        uint32_t    kind;
        uint32_t    typeAfter;
        const char* log;
    } cases[] = {
        {20, 0, AV_TYPE_GADGET, "agent 20 refused: it has a view of type 512"},
        {21, 0, AV_TYPE_CHAR, "agent 21 refused: it has a view of type 219"},
        {22, 4, 0, "agent 22 refused: no gadget kind 4"},
        {23, 0, 0, "no gadget view for agent 23: no such agent"},
    };
    for (const Case& c : cases) {
        g_objectLog.clear();
        AvGadgetCreate(c.agent, c.kind);
        EXPECT_EQ(AvGetAgentViewType(c.agent), c.typeAfter) << c.agent;
        EXPECT_TRUE(Logged(c.log)) << c.agent;
    }
    EXPECT_EQ(AvGadgetViewGet(20), g);
    EXPECT_EQ(static_cast<GadgetView*>(AvGadgetViewGet(20))->kind, 1u);

    // The operations that need a gadget view refuse an agent without one.
    g_objectLog.clear();
    AvGadgetOpen(21, 0);
    AvGadgetSetColour(22, 1);
    EXPECT_EQ(AvGadgetGetKindFlags(23), 0u);
    EXPECT_EQ(g_objectLog.size(), 3u);
    AvGadgetLaunch(21);  // nothing without a gadget view, silently
    EXPECT_EQ(g_objectLog.size(), 3u);
}

TEST_F(GadgetViewTest, HeldBackItemsComeOutAtTheOpenMomentOrAtOnceWithoutAnOpenAnimation) {
    struct Case {
        uint32_t kind;
        uint32_t openFlags, playFlags;
        float    moment;
    } cases[] = {{0, 0, 7, 0.4f}, {0, 0x8, 3, 0.4f}, {0, 0x2, 4, 0.4f}, {0, 0xA, 0, 0.4f}, {1, 0, 0, 0.0f}};
    AgentId gadget = 30, item = 300;
    for (const Case& c : cases) {
        GadgetView* g = MakeGadget(gadget, c.kind);
        ASSERT_NE(g, nullptr);
        HeldItem(item, gadget);
        HeldItem(item + 1, gadget);
        EXPECT_FALSE(Shown(item));
        EXPECT_EQ(GadgetViewHeldItems(), 2u);
        AvGadgetOpen(gadget, c.openFlags);
        EXPECT_TRUE(g->flags & GVF_OPENED);
        if (c.kind == 0) {
            uint32_t flags = 0;
            EXPECT_EQ(PlayingId(g->model, &flags), 1u);
            EXPECT_EQ(flags, c.playFlags) << c.openFlags;
        }
        if (c.moment > 0) {
            AvTriggerUpdate(c.moment - 0.05);
            EXPECT_FALSE(Shown(item)) << c.kind;
            AvTriggerUpdate(0.1);
        } else {
            AvTriggerUpdate(0.0);  // the next trigger update
        }
        EXPECT_TRUE(Shown(item)) << c.kind;
        EXPECT_TRUE(Shown(item + 1)) << c.kind;
        EXPECT_EQ(GadgetViewHeldItems(), 0u);
        // Closing plays the closed sequence, or one of key 0.
        AvGadgetClose(gadget, 0x4);
        EXPECT_FALSE(g->flags & GVF_OPENED);
        ++gadget;
        item += 2;
    }
}

TEST_F(GadgetViewTest, ItemsHeldByAGadgetThatGoesBeforeItsMomentStillAppear) {
    MakeGadget(40, 0);
    MakeGadget(41, 0);
    HeldItem(400, 40);
    HeldItem(401, 41);
    AvGadgetDestroy(40);
    EXPECT_EQ(AvGadgetViewGet(40), nullptr);
    EXPECT_TRUE(Shown(400));
    EXPECT_FALSE(Shown(401));
    EXPECT_EQ(GadgetViewHeldItems(), 1u);
    // Released before the item's view is made: it appears when made.
    avtest::AddObjectAgent(402, AG_CLIENT_ITEM, 0, 0, 402);
    AvItemDropFrom(402, 41);
    AvGadgetOpen(41, 0);
    AvTriggerUpdate(0.5);
    EXPECT_TRUE(Shown(401));
    AgDeliverEvents();
    EXPECT_TRUE(Shown(402));
    EXPECT_EQ(AvItemWaitingCount(), 0u);
}

TEST_F(GadgetViewTest, ALaunchWithoutItsAnimationOrMomentIsLoggedAndGoesOnAtOnce) {
    struct Case {
        uint32_t kind;
        float    moment;
        bool     lacksAnimation, lacksMoment;
    } cases[] = {
        {2, 0.3f, false, false},
        {3, 0.0f, false, true},
        {0, 0.4f, true, false},  // sequence 0 instead: the chest's opening, with its moment
        {1, 0.0f, true, true},   // no sequences at all
    };
    AgentId agent = 50;
    for (const Case& c : cases) {
        GadgetView* g = MakeGadget(agent, c.kind, 0, 0);
        g_objectLog.clear();
        AvGadgetLaunch(agent);
        EXPECT_EQ(Logged("Gadget lacks launch animation"), c.lacksAnimation) << c.kind;
        EXPECT_EQ(Logged("Gadget launch animation lacks execute trigger"), c.lacksMoment) << c.kind;
        ASSERT_EQ(ListCount(&g->triggers), 1u);
        auto* t = static_cast<IAgentView::CTrigger*>(ListHead(&g->triggers));
        EXPECT_EQ(t->type, uint32_t(GV_EVENT_LAUNCH));
        EXPECT_NEAR(t->DueTime() - AvTriggerClock(), c.moment, 1e-6) << c.kind;
        if (c.kind == 2) {
            uint32_t flags = 0;
            EXPECT_EQ(PlayingId(g->model, &flags), 3u);
            EXPECT_EQ(flags, 4u);
        }
        AvTriggerUpdate(0.5);
        EXPECT_EQ(ListCount(&g->triggers), 0u);  // a launch without a queued shot throws nothing
        ++agent;
    }
    EXPECT_EQ(AvProjectileActiveCount(), 0u);
}

TEST_F(GadgetViewTest, AQueuedShotFliesAtTheLaunchMomentAndItsImpactWaitsForTheArrival) {
    GadgetView* g = MakeGadget(60, 2, 0, 0);
    const uint32_t liveBefore = AvActionsLive();
    // Queued with the launch pending: it waits for the launch's moment.
    AvGadgetLaunch(60);
    AvGadgetQueueLaunch(60, PathPoint{600, 0, 0, 0}, 1.5f, 40, 77);
    ASSERT_EQ(ListCount(&g->actions), 1u);
    auto* a = static_cast<IAgentView::ActionChar*>(ListHead(&g->actions));
    EXPECT_EQ(a->kind, uint32_t(GV_ACT_LAUNCH));
    EXPECT_EQ(a->p[0], 77u);
    EXPECT_EQ(std::bit_cast<float>(a->p[1]), 1.5f);
    EXPECT_EQ(a->p[2], 40u);
    EXPECT_EQ(std::bit_cast<float>(a->p[3]), 600.0f);
    AvTriggerUpdate(0.2);
    EXPECT_EQ(AvProjectileActiveCount(), 0u);
    AvTriggerUpdate(0.2);
    EXPECT_EQ(AvProjectileActiveCount(), 1u);
    EXPECT_EQ(ListCount(&g->actions), 0u);
    // The arrival is pending for the flight time; an impact queued now waits
    // for it, and the spare view has the hit to present.
    ASSERT_EQ(ListCount(&g->triggers), 1u);
    auto* arrival = static_cast<IAgentView::CTrigger*>(ListHead(&g->triggers));
    EXPECT_EQ(arrival->type, uint32_t(GV_EVENT_ARRIVAL));
    EXPECT_NEAR(arrival->DueTime() - AvTriggerClock(), 1.5, 1e-5);  // from the update that launched
    AvGadgetQueueImpact(60, 77, 3);
    EXPECT_EQ(ListCount(&g->actions), 1u);
    EXPECT_EQ(ListCount(&CharViewGetDefault()->actions), 1u);
    AvTriggerUpdate(1.0);
    EXPECT_EQ(ListCount(&g->actions), 1u);
    AvTriggerUpdate(0.5);
    EXPECT_EQ(ListCount(&g->actions), 0u);
    EXPECT_EQ(ListCount(&g->triggers), 0u);

    // Queued with no launch pending: a launch of its own at the next update.
    AvGadgetQueueLaunch(60, PathPoint{0, 600, 0, 0}, 1.0f, 40, 78);
    EXPECT_EQ(ListCount(&g->triggers), 0u);
    AvTriggerUpdate(0.0);
    EXPECT_EQ(AvProjectileActiveCount(), 2u);
    EXPECT_EQ(ListCount(&g->actions), 0u);
    // The spare view's hit is the spare view's; the gadget's records are back.
    EXPECT_EQ(AvActionsLive(), liveBefore + 1);
}

TEST_F(GadgetViewTest, DestroyingAGadgetFiresItsPendingLaunchFirst) {
    MakeGadget(70, 2, 0, 0);
    AvGadgetLaunch(70);
    AvGadgetQueueLaunch(70, PathPoint{500, 0, 0, 0}, 1.0f, 40, 1);
    AvGadgetQueueLaunch(70, PathPoint{0, 500, 0, 0}, 1.0f, 40, 2);
    const uint32_t pending = AvTriggerPending();
    AvGadgetDestroy(70);
    EXPECT_EQ(AvGadgetViewGet(70), nullptr);
    EXPECT_EQ(AvProjectileActiveCount(), 1u);  // the first shot of the launch
    EXPECT_EQ(AvActionsLive(), 0u);
    EXPECT_EQ(AvTriggerPending(), pending - 1);
    AvTriggerUpdate(2.0);  // the arrival went with the view
    EXPECT_EQ(AvActionsLive(), 0u);
}

TEST_F(GadgetViewTest, OnlyTargetableEnabledGadgetsMatchAndDisablingDropsTheSelection) {
    struct Case {
        uint32_t kindFlags, query;
        bool     disabled;
        uint32_t match;
    } cases[] = {
        {0x2, 512, false, 1}, {0x4, 512, false, 1}, {0x6, 512 | 219, false, 1}, {0x1, 512, false, 0},
        {0x0, 512, false, 0}, {0x2, 219, false, 0}, {0x2, 1024, false, 0},      {0x2, 512, true, 0},
    };
    AgentId agent = 80;
    for (const Case& c : cases) {
        Kind(10, kPlain, c.kindFlags);
        GadgetView* g = MakeGadget(agent, 10);
        AvGadgetSetDisabled(agent, c.disabled);
        EXPECT_EQ(AvAgentMatches(agent, c.query), int(c.match)) << c.kindFlags << " " << c.query;
        AvGadgetSetDisabled(agent, 0);
        EXPECT_FALSE(g->flags & GVF_DISABLED);
        ++agent;
    }
    GadgetView* g = MakeGadget(agent, 0);
    AgentViewSetSelected(g, 1);
    AgentViewSetSecondary(g, 1);
    AvGadgetSetDisabled(agent, 1);
    EXPECT_EQ(g->flags & (AVF_SELECTED | AVF_SECONDARY), 0u);
    AvMarkerInfo m;
    g->GetMarker(1, &m);
    EXPECT_EQ(m.colour, 0xFF00FF00u);
    g->GetMarker(0, &m);
    EXPECT_EQ(m.colour, 0x6000FF00u);
    EXPECT_EQ(m.kind, 1u);
}

TEST_F(GadgetViewTest, TeamsGiveTheCapeOrTheTeamTintAndAnUnknownTeamIsRefused) {
    const MsCliTeamCape cape{{9001, 0, 0, 0}};
    MsCliTeamsClear();
    MsCliTeamAdd({1, 3, &cape, nullptr, 0, 0, MSCLI_TEAM_NO_TERRITORY});
    MsCliTeamAdd({2, 5, nullptr, nullptr, 0, 0, MSCLI_TEAM_NO_TERRITORY});
    CpsItemPlaceholderRecord(true);
    HGrTexture tex = GrTextureCreateEmpty(IMG_FMT_ARGB8888, {4, 4}, 0, 0);
    ASSERT_NE(tex, nullptr);
    GadgetView* g = MakeGadget(90, 0);
    MakeGadget(91, 0);
    ModelSetTextureSlot(g->model, 2, tex);
    struct Case {
        AgentId     agent;
        uint32_t    team;
        const char* blit;  // empty: none
        const char* log;   // empty: none
    } cases[] = {
        {90, 1, "BlitEmblem 9001 3", ""},
        {90, 2, "", ""},
        {91, 1, "", ""},  // no texture to draw the cape on
        {90, 7, "", "team 7 of gadget 90 refused: no such match team"},
    };
    for (const Case& c : cases) {
        CpsItemPlaceholderCalls().clear();
        g_objectLog.clear();
        AvGadgetSetTeam(c.agent, c.team);
        EXPECT_EQ(CpsItemPlaceholderCalls(),
                  std::string(c.blit).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.blit})
            << c.team;
        if (c.log[0])
            EXPECT_TRUE(Logged(c.log)) << c.team;
        else
            EXPECT_TRUE(g_objectLog.empty()) << c.team;
    }
    // A colour index beyond the seven tints is refused; 0 takes the tint off.
    g_objectLog.clear();
    AvGadgetSetColour(90, 8);
    EXPECT_TRUE(Logged("colour 8 of gadget 90 refused"));
    g_objectLog.clear();
    AvGadgetSetColour(90, 0);
    AvGadgetSetColour(90, 7);
    AvGadgetSetColour(91, 7);
    EXPECT_TRUE(g_objectLog.empty());
    HandleClose(tex);
    MsCliTeamsClear();
}

TEST_F(GadgetViewTest, TheLabelIsTheGadgetsNameInYellow) {
    GdCliPlaceholderSetName(95, u"\x0200\x0000");
    GadgetView* g = MakeGadget(95, 0);
    GadgetView* unnamed = MakeGadget(96, 0);
    AvDisplayInfo d, s;
    g->GetDisplayInfo(&d, &s);
    EXPECT_EQ(d.w[0], reinterpret_cast<uintptr_t>(GdCliGetName(95)));
    EXPECT_EQ(d.w[1], 0u);
    EXPECT_EQ(d.w[2], 0xFFFFFF00u);
    EXPECT_EQ(d.w[3], 0xC0FFFF00u);
    EXPECT_EQ(d.w[4], 0u);
    EXPECT_EQ(s.w[0], 0u);
    unnamed->GetDisplayInfo(&d, nullptr);
    EXPECT_EQ(d.w[0], 0u);  // no name: no label
}

}  // namespace
