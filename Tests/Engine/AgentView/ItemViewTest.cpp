// Item views: replacing other views, the model, glow and drop sound from the
// item's info, items held back by a character until its moment (and when
// the character's view goes first), pick-ups pending until the picker's
// moment, reserved items, the cinematic's classes and the owner from the
// item client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Client/State/ItemCliViewHooks.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvPick.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/PlaceholderCpsItem.h"
#include "Tests/Engine/AgentView/AvObjectWorld.h"

namespace {
using avtest::g_objectLog;

constexpr uint32_t kSword = 7200, kEffect = IV_FILE_DROP_EFFECT;

std::vector<uint32_t> g_heard;  // file ids of the sounds played
void Heard(const char16_t* file, uint32_t, const Vec3&) { g_heard.push_back(FileIdFromName(file)); }

struct Note {
    uint32_t msg, a, b;
};
std::vector<Note> g_notes;
uint32_t Listen(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
    if (r->msg == IV_MSG_PICKED_UP) {
        const auto* rec = reinterpret_cast<const uint32_t*>(w);
        g_notes.push_back({r->msg, rec[0], rec[1]});
        return 0;
    }
    return FrameCallNext(r, w, l);
}

class ItemViewTest : public avtest::ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        Put(kSword, "bounds 1 10 4 0\nseq 0x303E5306 5 1.0\nbox -10 -2 -4 10 2 0 0xFFC0C0C0\n");
        Put(kEffect, "seq 0 1 0.5\nlink 0x8EBF 0 0 -20\n");
        g_heard.clear();
        AvSoundSetObserver(Heard);
        root_ = FrameRootCreate();
        FrameId f = FrameCreate(root_, 0, 1, Listen, 0, nullptr);
        FrameRegisterBroadcast(f, IV_MSG_PICKED_UP);
        g_notes.clear();
    }
    void TearDown() override {
        CpsItemPlaceholderRecord(false);
        AvSoundSetObserver(nullptr);
        FrameRootDestroy();
        FrameReleaseDeadIds();
        ObjectWorld::TearDown();
    }
    static void SetFocus(AgentId agent) {
        AvGetManager()->focusAgent = agent;
        AvItemViewsRefreshLabels();
    }
    static bool Shown(AgentId item) { return AvItemViewGet(item) && (AvItemViewGet(item)->flags & IVF_SHOWN); }
    static int Draws(ItemView* v) {
        Array<HandleRecord*> list;
        const int drawn = v->Animate(0, 0.01f, &list);
        ArrayDestroy(&list);
        return drawn;
    }
    FrameId root_ = 0;
};

TEST_F(ItemViewTest, AnItemReplacesWhateverViewItsAgentHadWithALogLine) {
    Char(10, 0, 0);
    Kind(0, 0);
    MakeGadget(11, 0);
    KnowItem(5, kSword, 0);
    avtest::AddObjectAgent(12, AG_CLIENT_ITEM, 0, 0, 1);
    struct Case {
        AgentId     agent;
        const char* log;  // empty: none
    } cases[] = {
        {10, "Agentview type 219 replaced by item"},
        {11, "Agentview type 512 replaced by item"},
        {12, ""},
        {13, "no item view for agent 13: no such agent"},
    };
    for (const Case& c : cases) {
        g_objectLog.clear();
        AvItemCreate(c.agent, 5);
        EXPECT_EQ(AvGetAgentViewType(c.agent), c.agent == 13 ? 0u : uint32_t(AV_TYPE_ITEM)) << c.agent;
        EXPECT_EQ(AvItemGetItemId(c.agent), c.agent == 13 ? 0u : 5u);
        if (c.log[0])
            EXPECT_TRUE(Logged(c.log)) << c.agent;
        else
            EXPECT_TRUE(g_objectLog.empty()) << c.agent;
    }
}

TEST_F(ItemViewTest, TheModelGlowAndDropSoundFollowTheItemsInfo) {
    CpsItemPlaceholderRecord(true);
    struct Case {
        uint32_t item, itemClass, flags;
        bool     known, composite, glow;
        uint32_t dropSound;
    } cases[] = {
        {1, 0, 0, true, false, true, 91602},       {2, 20, 0x2000, true, false, false, 91606},
        {3, 5, 0x4, true, true, true, 91626},      {4, 99, 0, true, false, true, 91607},
        {5, 32, 0x2004, true, true, false, 91617}, {6, 0, 0, false, false, true, 91607},
    };
    AgentId agent = 20;
    for (const Case& c : cases) {
        if (c.known) KnowItem(c.item, kSword, c.itemClass, c.flags);
        g_heard.clear();
        CpsItemPlaceholderCalls().clear();
        ItemView* v = MakeItem(agent, c.item, 40, 50);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->flags & IVF_SHOWN);
        EXPECT_EQ(v->model != nullptr, c.known) << c.item;
        if (c.known && !c.composite) {
            EXPECT_EQ(FileIdFromName(ModelGetFileNameText(v->model)), kSword);
            uint32_t flags = 0;
            EXPECT_EQ(ModelGetSequenceId(v->model, &flags), uint32_t(IV_SEQ_LYING));
            EXPECT_EQ(flags, 3u);
        }
        EXPECT_EQ(CpsItemPlaceholderCalls(), c.composite ? std::vector<std::string>{"ItemModel " + std::to_string(c.item)}
                                                         : std::vector<std::string>{})
            << c.item;
        ASSERT_EQ(v->glowModel != nullptr, c.glow) << c.item;
        if (c.glow) {
            EXPECT_EQ(FileIdFromName(ModelGetFileNameText(v->glowModel)), uint32_t(IV_FILE_GLOW));
        }
        EXPECT_EQ(g_heard, std::vector<uint32_t>{c.dropSound}) << c.item;
        ++agent;
    }
    // Every class of the table and one beyond it.
    const std::pair<uint32_t, uint32_t> table[] = {
        {0, 91603},  {2, 91613},  {4, 91618},  {5, 91627},  {7, 91605},  {10, 91620}, {13, 91618}, {15, 91613},
        {16, 91613}, {19, 91603}, {20, 91611}, {24, 91613}, {26, 91627}, {27, 91618}, {32, 91618}, {33, 91614},
    };
    for (auto [itemClass, pickUp] : table) {
        uint32_t drop = 0, up = 0;
        ItemViewSoundsOfClass(itemClass, &drop, &up);
        EXPECT_EQ(up, pickUp) << itemClass;
    }
}

TEST_F(ItemViewTest, AHeldBackItemDropsThroughTheEffectAtItsCarriersDeath) {
    CharView* c = Char(30, 0, 0);
    KnowItem(9, kSword, 7);
    avtest::AddObjectAgent(31, AG_CLIENT_ITEM, 20, 0, 9);
    AvItemDropFrom(31, 30);
    EXPECT_EQ(AvItemWaitingCount(), 1u);
    AgDeliverEvents();  // the item client asks for the view
    auto* v = static_cast<ItemView*>(AvItemViewGet(31));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->flags & IVF_SHOWN);
    EXPECT_EQ(Draws(v), 0);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(AvItemWaitingCount(), 0u);

    CharViewApplyStateFlags(c, AV_CHAR_STATE_DEAD);
    ASSERT_TRUE(v->flags & IVF_SHOWN);
    ASSERT_NE(v->dropEffect, nullptr);
    EXPECT_EQ(ModelGetChildCount(v->dropEffect), 1u);  // the item rides the effect
    EXPECT_EQ(v->glowModel, nullptr);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(Draws(v), 1);
    AvTriggerUpdate(0.4);
    EXPECT_NE(v->dropEffect, nullptr);
    AvTriggerUpdate(0.2);  // the effect's sequence of 0.5 s is over
    EXPECT_EQ(v->dropEffect, nullptr);
    Vec3 at, forward, up;
    ModelGetPlacement(v->model, &at, &forward, &up);  // back on the ground from the link point
    EXPECT_EQ(at.x, v->position.x);
    EXPECT_EQ(at.z, v->position.z);
    EXPECT_NE(v->glowModel, nullptr);
    EXPECT_EQ(g_heard, std::vector<uint32_t>{91604});
    EXPECT_EQ(CarriedItemsCount(), 0u);
}

TEST_F(ItemViewTest, NoHeldBackItemIsLostWhenItsSourceGoesFirst) {
    KnowItem(9, kSword, 0);
    struct Case {
        const char* what;
        bool        sourceView;    // the source has a view when the drop is announced
        bool        sourceGoes;    // its view goes before the item's view is made
        bool        createFirst;   // the item's view is made before the source goes
    } cases[] = {
        {"source without a view", false, false, false},
        {"living source goes after the item's view is made", true, true, true},
        {"living source goes before the item's view is made", true, true, false},
    };
    AgentId source = 40, item = 400;
    for (const Case& c : cases) {
        if (c.sourceView) Char(source, 0, 0);
        avtest::AddObjectAgent(item, AG_CLIENT_ITEM, 20, 0, 9);
        AvItemDropFrom(item, source);
        if (c.createFirst) {
            AgDeliverEvents();
            EXPECT_FALSE(Shown(item)) << c.what;
        }
        if (c.sourceGoes) AvViewDestroy(AvViewGet(source));
        if (!c.createFirst) AgDeliverEvents();
        EXPECT_TRUE(Shown(item)) << c.what;
        EXPECT_EQ(AvItemWaitingCount(), 0u) << c.what;
        AvTriggerUpdate(1.0);
        EXPECT_EQ(static_cast<ItemView*>(AvItemViewGet(item))->dropEffect, nullptr) << c.what;
        ++source;
        ++item;
    }
}

TEST_F(ItemViewTest, APickedUpItemStaysUntilThePickersMoment) {
    KnowItem(9, kSword, 4);
    Char(50, 0, 0);
    Char(51, 100, 0);
    MakeGadget(52, 0);
    SetFocus(50);
    struct Case {
        AgentId picker;
        bool    pending;  // a character: until its moment
        bool    told;     // the focus agent: sound and notification
    } cases[] = {{50, true, true}, {51, true, false}, {52, false, false}, {53, false, false}};
    AgentId agent = 500;
    for (const Case& c : cases) {
        ItemView* v = MakeItem(agent, 9, 10, 10);
        g_heard.clear();
        g_notes.clear();
        AvItemPickUp(agent, c.picker);
        if (c.pending) {
            EXPECT_TRUE(v->flags & IVF_PICK_UP_PENDING);
            EXPECT_EQ(AvItemPendingPickUps(), 1u);
            AvItemDestroy(agent);  // not while the pick-up is pending
            ASSERT_EQ(AvItemViewGet(agent), v);
            EXPECT_EQ(AvAgentMatches(agent, AV_TYPE_ITEM), 0);
            EXPECT_EQ(Draws(v), 1);  // still drawn
            AvItemReleasePickUps(c.picker + 100);  // another picker's moment
            ASSERT_EQ(AvItemViewGet(agent), v);
            AvItemReleasePickUps(c.picker);
        }
        EXPECT_EQ(AvItemViewGet(agent), nullptr) << c.picker;
        EXPECT_EQ(AvItemPendingPickUps(), 0u);
        EXPECT_EQ(g_heard, c.told ? std::vector<uint32_t>{91618} : std::vector<uint32_t>{}) << c.picker;
        ASSERT_EQ(g_notes.size(), c.told ? 1u : 0u) << c.picker;
        if (c.told) {
            EXPECT_EQ(g_notes[0].a, 9u);
            EXPECT_EQ(g_notes[0].b, c.picker);
        }
        ++agent;
    }
    // An item that goes while its pick-up is pending leaves no pair behind.
    MakeItem(agent, 9);
    AvItemPickUp(agent, 51);
    AvItemCreate(agent, 9);  // replaced
    EXPECT_EQ(AvItemPendingPickUps(), 0u);
    ASSERT_NE(AvItemViewGet(agent), nullptr);
    EXPECT_FALSE(AvItemViewGet(agent)->flags & IVF_PICK_UP_PENDING);
    AvItemReleasePickUps(51);  // nothing of the old view's is left to release
    EXPECT_NE(AvItemViewGet(agent), nullptr);
}

TEST_F(ItemViewTest, TheCharactersPickUpActionReachesItsMomentAndTakesTheItem) {
    KnowItem(9, kSword, 4);
    CharView* picker = Char(56, 0, 0);
    SetFocus(56);
    MakeItem(560, 9, 20, 0);
    AvItemPickUp(560, 56);
    CharViewQueuePickUp(picker, 560);
    for (int f = 0; f < 50 && AvItemViewGet(560); ++f) AvUpdate(0.02f);
    EXPECT_EQ(AvItemViewGet(560), nullptr);
    EXPECT_EQ(AvItemPendingPickUps(), 0u);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].a, 9u);
    EXPECT_EQ(g_notes[0].b, 56u);
}

TEST_F(ItemViewTest, AnItemAgentLeavingTakesItsViewUnlessAPickUpIsPending) {
    KnowItem(9, kSword, 4);
    Char(55, 0, 0);
    MakeItem(550, 9);
    MakeItem(551, 9);
    AvItemPickUp(551, 55);
    AgRemoveAgent(550);
    AgRemoveAgent(551);
    AgDeliverEvents();
    EXPECT_EQ(AvItemViewGet(550), nullptr);
    ASSERT_NE(AvItemViewGet(551), nullptr);  // until the picker's moment
    AvUpdate(0.02f);                         // a view whose agent is gone stands still
    AvItemReleasePickUps(55);
    EXPECT_EQ(AvItemViewGet(551), nullptr);
}

TEST_F(ItemViewTest, AnItemReservedForAnotherAgentHasAGreyLabelAndIsNotFreeForTheFocus) {
    KnowItem(9, kSword, 0, 0, 0, u"\x0200\x0000");
    Char(60, 0, 0);
    Char(61, 100, 0);
    SetFocus(60);
    ItemView* v = MakeItem(600, 9);
    struct Case {
        AgentId  owner;
        bool     grey;
        uint32_t suppressed;
        int      freeMatch;
    } cases[] = {{0, false, 0, 1}, {61, true, AVF_LABEL_SUPPRESSED, 0}, {60, false, 0, 1}, {69, false, AVF_LABEL_SUPPRESSED, 1}};
    for (const Case& c : cases) {
        AvItemSetOwner(600, c.owner);
        EXPECT_EQ(v->ownerAgent, c.owner);
        AvDisplayInfo d;
        v->GetDisplayInfo(&d, nullptr);
        EXPECT_NE(d.w[0], 0u);
        EXPECT_EQ(d.w[1], 1u);
        EXPECT_EQ(d.w[2], c.grey ? 0xFF808080u : 0u) << c.owner;
        EXPECT_EQ(d.w[3], c.grey ? 0xFF808080u : 0u) << c.owner;
        EXPECT_EQ(v->flags & AVF_LABEL_SUPPRESSED, c.suppressed) << c.owner;
        EXPECT_EQ(AvAgentMatches(600, uint32_t(AV_TYPE_ITEM) | uint32_t(IV_QUERY_FREE_FOR_FOCUS)), c.freeMatch) << c.owner;
        EXPECT_EQ(AvAgentMatches(600, AV_TYPE_ITEM), 1);
        EXPECT_EQ(AvAgentMatches(600, AV_TYPE_CHAR), 0);
    }
    // The focus moves to the owner: the label comes back.
    AvItemSetOwner(600, 61);
    SetFocus(61);
    EXPECT_EQ(v->flags & AVF_LABEL_SUPPRESSED, 0u);
    // A reservation for an agent that is gone is forgotten with the
    // selection text.
    AvItemSetOwner(600, 69);
    AvDisplayInfo d, s;
    v->GetDisplayInfo(&d, &s);
    EXPECT_EQ(d.w[2], 0u);
    EXPECT_EQ(v->ownerAgent, 0u);
    // An item the item client does not know has no label.
    ItemView* unknown = MakeItem(601, 77);
    unknown->GetDisplayInfo(&d, &s);
    EXPECT_EQ(d.w[0], 0u);
    EXPECT_EQ(s.w[0], 0u);
}

TEST_F(ItemViewTest, ARefreshedModelIsBuiltAgainAndRidesTheDropEffectIfOneRuns) {
    KnowItem(9, kSword, 0);
    ItemView* v = MakeItem(900, 9);
    HModel old = ModelAddRef(v->model);
    const uint32_t before = ModelRefCount(old);
    AvItemRefreshModel(900);
    ASSERT_NE(v->model, nullptr);
    EXPECT_NE(v->model, old);
    EXPECT_EQ(FileIdFromName(ModelGetFileNameText(v->model)), kSword);
    EXPECT_EQ(ModelRefCount(old), before);  // the old one waits for the next frame's release
    AvReleaseModels();
    EXPECT_EQ(ModelRefCount(old), 1u);
    ModelClose(old);
    // During a drop the new model rides the effect in place of the old.
    ItemViewAppear(v, 1);
    ASSERT_NE(v->dropEffect, nullptr);
    AvItemRefreshModel(900);
    HModel child = nullptr;
    ASSERT_EQ(ModelGetChildOn(v->dropEffect, IV_POINT_DROP, &child, 1), 1u);
    EXPECT_EQ(child, v->model);
    AvMarkerInfo m;
    v->GetMarker(1, &m);
    EXPECT_EQ(m.colour, 0xFF00FF00u);
    EXPECT_EQ(m.kind, 1u);
    AvItemRefreshModel(901);  // no item view: nothing
}

TEST_F(ItemViewTest, ACinematicDrawsOnlyItsTwoItemClasses) {
    struct Case {
        uint32_t itemClass;
        int      inCinematic;
    } cases[] = {{6, 1}, {21, 1}, {0, 0}, {20, 0}, {22, 0}};
    AgentId agent = 700;
    for (const Case& c : cases) {
        KnowItem(agent, kSword, c.itemClass);
        ItemView* v = MakeItem(agent, agent);
        EXPECT_EQ(Draws(v), 1) << c.itemClass;
        AvSetModeFlags(AV_MODE_CINEMATIC);
        EXPECT_EQ(Draws(v), c.inCinematic) << c.itemClass;
        AvClearModeFlags(AV_MODE_CINEMATIC);
        ++agent;
    }
}

TEST_F(ItemViewTest, TheItemClientReownsItemsThroughTheViewsWhileTheyRun) {
    KnowItem(9, kSword, 0);
    Char(80, 0, 0);
    ItemView* v = MakeItem(800, 9);
    ItemCliViews().AvItemSetOwner(800, 80);
    EXPECT_EQ(v->ownerAgent, 80u);
    ItemCliViews().AvItemSetOwner(801, 80);  // no item view: nothing
    AvItemSetOwner(80, 800);                 // a character view: nothing
    EXPECT_EQ(AvGetAgentViewType(80), uint32_t(AV_TYPE_CHAR));
    // The picking cylinder: 1.5 times the radius, at least 25 high.
    const Vec3 down{0, 0, 1};
    float dist = 1000.0f;
    EXPECT_EQ(v->Intersect({v->position.x + 1.4f * v->Radius(), v->position.y, v->position.z - 20.0f}, down, &dist), 1);
    dist = 1000.0f;
    EXPECT_EQ(v->Intersect({v->position.x + 1.6f * v->Radius(), v->position.y, v->position.z - 20.0f}, down, &dist), 0);
}

}  // namespace

TEST_F(ItemViewTest, APickHitsAnItemThroughItsWiderCylinderNearTheRaysStart) {
    // An item's cylinder is half as wide again as its radius: a ray along +x
    // 600 units from the item passes 57 away, inside the 60 of the cylinder
    // and outside the 40 of the radius with the hover widening (15).
    ItemView* v = MakeItem(61, kSword, 1000, 0);
    ASSERT_NE(v, nullptr);
    v->position.z = 0;
    v->extents[1][0] = 40;
    AvGetManager()->drawStamp = 0x61;
    v->partitionEntry.stampA = 0x61;
    const Vec3 dir{1, 0, 0};
    struct Case {
        float    offset;
        uint32_t want;
    } cases[] = {{0, 61}, {57, 61}, {59, 61}, {61, 0}};
    for (const Case& c : cases) {
        AvHoverListClear();  // a hovered view stays under the looser test
        EXPECT_EQ(AvPickAgentRay(AV_TYPE_ITEM, {400, c.offset, -10}, dir), c.want) << c.offset;
    }
}
