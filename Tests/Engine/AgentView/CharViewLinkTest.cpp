// The character view's extra models: link objects (once only, waiting for
// the file, fading out, all at once), effect requests that wait for their
// file and become children or ghosts, and the indexes of profession
// effects and carried items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Tests/Engine/AgentView/AvArchiveWorld.h"
#include "Tests/Engine/AgentView/AvObjectWorld.h"

namespace {

std::vector<std::string> g_errors;
void Sink(int32_t level, const char16_t* text) {
    std::string s;
    for (; *text; ++text) s.push_back(char(*text));
    if (level == LOG_LEVEL_ERROR) g_errors.push_back(s);
}

class CharViewLinkTest : public avtest::ArchiveWorld {
protected:
    void SetUp() override {
        ArchiveWorld::SetUp();
        g_errors.clear();
        LogAddSink(Sink);
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        ArchiveWorld::TearDown();
    }
    static uint32_t Children(CharView* v, uint32_t key) { return ModelGetChildOn(v->model, key, nullptr, 0); }
};

TEST_F(CharViewLinkTest, AttachingWaitsForTheFileKeepsOneOfAKindAndNameAndNeverDecoratesTheDead) {
    CharView* v = Char(5, 0, 0);
    Put(8001, "linkkey 0x5F19EA9B\n");
    struct Case {
        const char* what;
        uint32_t    kind, name, file, flags, attached;
    } cases[] = {
        {"aura", 1, 5, 8001, CV_ATTACH_UNIQUE, 1},
        {"same aura again", 1, 5, 8001, CV_ATTACH_UNIQUE, 0},
        {"same aura, duplicates allowed", 1, 5, 8001, 0, 1},
        {"another aura", 1, 6, 8001, CV_ATTACH_UNIQUE, 1},
        {"file not downloaded", 1, 7, 8002, 0, 0},
        {"file not downloaded, no wait", 1, 7, 8002, CV_ATTACH_NO_WAIT, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CharViewAttach(v, c.kind, c.name, c.file, 1.0f, c.flags), c.attached) << c.what;
    EXPECT_EQ(CharViewLinkCount(v, 1), 4u);
    // Kind 1 sits at the model's own key, which the view has no animation
    // set to refuse: the hand.
    EXPECT_EQ(Children(v, 0x5F19EA9B), 3u);
    EXPECT_EQ(Children(v, 0x8EBF), 1u);  // the not-yet-loaded model has no key

    // Kinds 4, 5 and 7 carry two models, one at each hand.
    EXPECT_EQ(CharViewAttach(v, 7, 0, 8001, 1.0f, 0), 1u);
    IAgentView::LinkObject* sheathed = CharViewFindLink(v, 7, 0);
    ASSERT_NE(sheathed, nullptr);
    ASSERT_NE(sheathed->models[1], nullptr);
    EXPECT_EQ(sheathed->keys[0], 0x932B878u);
    EXPECT_EQ(sheathed->keys[1], 0x5F19EA9Bu);

    v->viewFlags |= CVF_DEAD;
    EXPECT_EQ(CharViewAttach(v, 1, 9, 8001, 1.0f, 0), 0u);
}

TEST_F(CharViewLinkTest, AKeyTheAnimationSetDoesNotListGoesOverTheHeadAndTheAttachScaleWins) {
    CharView* v = Char(6, 0, 0, "name body.mdl\nbounds 1 30 100 0\nattachscale 2.5\nlink 0x932B878 -10 0 -60\n");
    v->animSet = AnimSetAcquire(v->model, 0);
    ASSERT_NE(v->animSet, nullptr);
    Put(8003, "linkkey 0x5F19EA9B\n");
    ASSERT_EQ(CharViewAttach(v, 9, 0, 8003, 1.0f, 0), 1u);  // main hand: not a point of this body
    ASSERT_EQ(CharViewAttach(v, 8, 0, 8003, 0.5f, 0), 1u);  // off hand: a point of it
    EXPECT_EQ(CharViewFindLink(v, 9, 0)->keys[0], 0x8EBFu);
    EXPECT_EQ(CharViewFindLink(v, 8, 0)->keys[0], 0x932B878u);
    EXPECT_FLOAT_EQ(ModelGetScale(CharViewFindLink(v, 8, 0)->models[0]), 2.5f);
}

TEST_F(CharViewLinkTest, AFadingObjectStaysUntilItsFadeEndsAndARebuildDropsAllAtOnce) {
    CharView* v = Char(7, 0, 0);
    Put(8004, "linkkey 0x5F19EA9B\nfinish 0.5\n");
    Put(8005, "linkkey 0x5F19EA9B\n");
    ASSERT_EQ(CharViewAttach(v, 1, 5, 8004, 1.0f, 0), 1u);
    ASSERT_EQ(CharViewAttach(v, 1, 6, 8005, 1.0f, 0), 1u);
    CharViewDetach(v, 1, 5);
    CharViewDetach(v, 1, 6);  // nothing to finish: gone at once
    EXPECT_EQ(CharViewLinkCount(v, 1), 1u);
    EXPECT_EQ(CharViewFindLink(v, 1, 5)->removing, 1u);
    CharViewDetach(v, 1, 5);  // once more while it fades: nothing more
    // A new aura of the same name may come while the old one fades.
    ASSERT_EQ(CharViewAttach(v, 1, 5, 8005, 1.0f, CV_ATTACH_UNIQUE), 1u);
    EXPECT_EQ(CharViewLinkCount(v, 1), 2u);
    for (int i = 0; i < 4; ++i) AvUpdate(0.1f);
    EXPECT_EQ(CharViewLinkCount(v, 1), 2u);
    for (int i = 0; i < 2; ++i) AvUpdate(0.1f);
    EXPECT_EQ(CharViewLinkCount(v, 1), 1u);  // the faded one went, the new one stays
    EXPECT_EQ(CharViewFindLink(v, 1, 5)->removing, 0u);

    ASSERT_EQ(CharViewAttach(v, 3, 0, 8004, 1.0f, 0), 1u);
    ASSERT_EQ(CharViewAttach(v, 2, 0, 8004, 1.0f, 0), 1u);
    CharViewDetachAllBut(v, 0, 2);  // but the map marker, after their fades
    EXPECT_EQ(CharViewLinkCount(v, CV_LINK_ALL), 2u);  // the aura had nothing to finish
    EXPECT_EQ(CharViewFindLink(v, 3, 0)->removing, 1u);
    CharViewDetachAllBut(v, 1, CV_LINK_ALL);
    EXPECT_EQ(CharViewLinkCount(v, CV_LINK_ALL), 0u);
    EXPECT_EQ(ModelGetChildCount(v->model), 0u);
}

TEST_F(CharViewLinkTest, AnEffectWhoseFileArrivesLaterAppearsThenAndGoesWithItsView) {
    CharView* v = Char(8, 0, 0);
    CharView* other = Char(9, 100, 0);
    CharViewShowEffect(v, 8010, 0);  // a ghost at the character once it comes
    CharViewShowEffect(other, 8010, 0);
    EXPECT_EQ(PendingGhostCount(), 2u);
    for (int i = 0; i < 5; ++i) Frame(0.1f);
    EXPECT_EQ(PendingGhostCount(v, 8010), 1u);
    EXPECT_EQ(AvGhostActiveCount(), 0u);
    AvViewDestroy(other);
    EXPECT_EQ(PendingGhostCount(), 1u);
    Put(8010, "seq 0 0 0.5\n");
    Frame(0.1f);
    EXPECT_EQ(PendingGhostCount(), 0u);
    EXPECT_EQ(AvGhostActiveCount(), 1u);

    // A request without a file is refused with a log line.
    CharViewShowEffect(v, 0, 0);
    EXPECT_EQ(PendingGhostCount(), 0u);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_NE(g_errors[0].find("without a model file"), std::string::npos);
}

TEST_F(CharViewLinkTest, ARealisedEffectIsAChildAGhostOnTheAgentABeamOrAWorldGhost) {
    CharView* v = Char(10, 0, 0);
    CharView* target = Char(11, 300, 0);
    Put(8020, "linkkey 0x5F19EA9B\n");                       // rides on the hand
    Put(8021, "linkkey 0x1D0CF4FE\n");                       // both hands
    Put(8022, "seq 0 0 1\n");                                // no key: a ghost on the agent
    Put(8023, "linkkey 0x5F19EA9B\nfileflags 0x200\nseq 0 0 1\n");  // a beam
    Put(8024, "flags 0x20\nseq 0 0 1\n");                   // faces its target
    CharViewShowEffect(v, 8020, 0);
    EXPECT_EQ(Children(v, 0x5F19EA9B), 1u);
    CharViewShowEffect(v, 8021, 0);
    EXPECT_EQ(Children(v, 0x5F19EA9B), 2u);
    EXPECT_EQ(Children(v, 0x932B878), 1u);
    EXPECT_EQ(AvGhostActiveCount(), 0u);

    CharViewShowEffect(v, 8022, AV_GHOST_CHEST | 0x8);  // the water bit is not taken from the parameter
    ASSERT_EQ(AvGhostActiveCount(), 1u);

    IAgentView::PendingGhost* beam = PendingGhostCreate(v, 8023, 0, 0.0f, PG_PLACE_LINK);
    beam->targetAgent = 11;
    PendingGhostStart(beam);
    IAgentView::PendingGhost* face = PendingGhostCreate(v, 8024, 0, 0.0f, PG_PLACE_SCALE);
    face->targetAgent = 11;
    face->teamTint = 3;
    PendingGhostStart(face);
    IAgentView::PendingGhost* world = PendingGhostCreate(v, 8022, 0, 0.0f, PG_PLACE_WORLD);
    world->position = {40, 50, 60};
    PendingGhostStart(world);
    ASSERT_EQ(AvGhostActiveCount(), 4u);
    target->flags |= AVF_DRAWN;
    v->flags |= AVF_DRAWN;
    Frame(0.01f);
    uint32_t beams = 0, facing = 0, worlds = 0, chest = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        AvGhostInfo info;
        AvGhostGetInfo(AvGhostAt(i), &info);
        if (info.flags & AV_GHOST_BEAM) {
            ++beams;
            EXPECT_EQ(info.otherAgent, 11u);
            EXPECT_EQ(info.anchor, 10u);  // a beam follows its caster
        } else if (info.flags & AV_GHOST_FACE) {
            ++facing;
            EXPECT_FLOAT_EQ(info.facing.x, 1.0f);
            EXPECT_FLOAT_EQ(ModelGetScale(info.model), 30.0f / 14.0f);
            EXPECT_EQ(AvGhostTeamTint(AvGhostAt(i)), 3u);
        } else if (info.position.x == 40.0f) {
            ++worlds;
            EXPECT_FLOAT_EQ(info.position.z, 60.0f);
        } else {
            ++chest;
            EXPECT_EQ(info.flags & (AV_GHOST_CHEST | AV_GHOST_WATER), uint32_t(AV_GHOST_CHEST));
            EXPECT_FLOAT_EQ(info.position.z, -50.0f);
        }
    }
    EXPECT_EQ(beams, 1u);
    EXPECT_EQ(facing, 1u);
    EXPECT_EQ(worlds, 1u);
    EXPECT_EQ(chest, 1u);
}

TEST_F(CharViewLinkTest, AnAuraHangsNamedByItsIdScaledByTheBodyAndGoesByName) {
    CharView* v = Char(16, 0, 0);
    Put(8030, "linkkey 0x5F19EA9B\n");
    ConstPlaceholderSetAura(5, ConstAuraDef{{0, 8030, 0, 0}});
    ConstPlaceholderSetAura(6, ConstAuraDef{{0, 8030, 0, 0}});
    CharViewAttachAura(v, 5, 1);
    CharViewAttachAura(v, 6, 1);
    CharViewAttachAura(v, 7, 1);  // no record: no model
    ASSERT_EQ(CharViewLinkCount(v, 1), 2u);
    EXPECT_FLOAT_EQ(ModelGetScale(CharViewFindLink(v, 1, 5)->models[0]), 30.0f / 14.0f);
    CharViewAttachAura(v, 5, 0);
    EXPECT_EQ(CharViewFindLink(v, 1, 5), nullptr);
    EXPECT_NE(CharViewFindLink(v, 1, 6), nullptr);
    ConstPlaceholderReset();
}

TEST_F(CharViewLinkTest, BloodStandsBetweenTheTwoAtTheTargetsBodyHeight) {
    CharView* target = Char(12, 100, 100);
    CharView* attacker = Char(13, 100, 400);
    CharView* twin = Char(14, 100, 100);
    Put(9172, "seq 0 0 1\n");
    struct Case {
        CharView* from;
        float     x, y;
    } cases[] = {{attacker, 100, 115}, {twin, 115, 100}, {nullptr, 115, 100}};
    for (const Case& c : cases) {
        CharViewShowBlood(target, c.from, 9172);
        AvGhostInfo info;
        AvGhostGetInfo(AvGhostAt(AvGhostActiveCount() - 1), &info);
        EXPECT_FLOAT_EQ(info.position.x, c.x);
        EXPECT_FLOAT_EQ(info.position.y, c.y);
        EXPECT_FLOAT_EQ(info.position.z, -45.0f);
    }
}

TEST_F(CharViewLinkTest, EmotePropsLastOnlyWhileTheEmotePlays) {
    CharView* v = Char(17, 0, 0);
    v->charCopy.primaryProfession = 2;
    v->currentAction = 12;
    CharViewShowEmoteProp(v);
    ASSERT_EQ(CharViewLinkCount(v, 5), 1u);
    EXPECT_EQ(FileIdFromName(ModelGetFileNameText(CharViewFindLink(v, 5, 0)->models[0])), 144782u);
    CharViewShowEmoteProp(v);  // one prop at a time
    EXPECT_EQ(CharViewLinkCount(v, 5), 1u);
    AvUpdate(0.01f);
    EXPECT_EQ(CharViewLinkCount(v, 5), 1u);  // the emote plays on
    v->currentAction = 2;
    AvUpdate(0.01f);
    EXPECT_EQ(CharViewLinkCount(v, 5), 0u);
    EXPECT_FALSE(v->viewFlags & CVF_EMOTE_PROP);
}

TEST_F(CharViewLinkTest, ProfessionGhostsAreIndexedByAgentAndCarriedItemsGoBackOnTheirCarriersDeath) {
    CharView* v = Char(15, 0, 0);
    v->charCopy.primaryProfession = 7;
    Put(193187, "seq 0x43394F1D 0x43394F1D 2\n");
    CharViewShowProfessionEffect(v);
    AvGhost* g = ProfessionEffectFind(15);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(v->viewFlags & CVF_GHOST_INDEXED);
    CharViewShowProfessionEffect(v);  // already shown
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    ProfessionEffectRemove(15);
    EXPECT_EQ(ProfessionEffectFind(15), nullptr);
    EXPECT_EQ(AvGhostActiveCount(), 0u);

    // Items held back by characters 15 and 16: those of 15 come out at its
    // death, the other waits on.
    Char(16, 100, 0);
    AgRegisterClient(AG_CLIENT_ITEM, agtest::RecordingClient);
    for (AgentId item : {101u, 102u, 103u}) {
        avtest::AddObjectAgent(item, AG_CLIENT_ITEM, 50, 0);
        AvItemDropFrom(item, item == 102 ? 16 : 15);
        AvItemCreate(item, 0);
    }
    EXPECT_EQ(CarriedItemsCount(), 3u);
    CarriedItemsDrop(15);
    EXPECT_EQ(CarriedItemsCount(), 1u);
    for (AgentId item : {101u, 102u, 103u})
        EXPECT_EQ(AvItemViewGet(item)->flags & IVF_SHOWN, item == 102 ? 0u : uint32_t(IVF_SHOWN)) << item;
}

}  // namespace
