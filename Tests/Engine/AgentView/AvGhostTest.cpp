// Ghosts: their lives (sequence length, effects running out, for ever),
// the records' reuse a frame after release, following, facing and beams
// between agents, water and the attached table, queued sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Map/MapZonesLayer.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"
#include "Tests/Engine/AgentView/AvArchiveWorld.h"
#include "Tests/Support/TestScratch.h"

namespace {

using AvGhostTest = avtest::ArchiveWorld;

// Expiry callbacks receive only the ghost, so what they saw is passed back through these two
// variables. They outlive a test, so each test that counts expiries sets the counter to zero
// first.
AvGhost* g_expired = nullptr;
int      g_expiries = 0;
void Expired(AvGhost* g) {
    g_expired = g;
    ++g_expiries;
}
// Releases the ghost from inside its own expiry call, so whatever the expiry does after the
// callback has to cope with a ghost that is already gone.
void ReleaseOnExpiry(AvGhost* g) {
    ++g_expiries;
    AvGhostRelease(g);
}

TEST_F(AvGhostTest, ALifetimeOfZeroIsTheSequenceThenTheEffectsThenTheEnd) {
    // A lifetime of 0 takes the sequence's 0.5 s, and "finish 0.25" adds a quarter second of
    // effects after it. The frames below add up to 0.49 s (alive), 0.51 s (expired, effects
    // running), 0.74 s (still counted) and 0.77 s (gone).
    Put(9001, "seq 0x77 0x77 0.5\nfinish 0.25\n");
    AvGhost* g = AvGhostCreate(Name(9001).c_str(), 0x77, 0.0f, Vec3{5, 6, 7}, 0);
    ASSERT_NE(g, nullptr);
    AvGhostInfo info;
    AvGhostGetInfo(g, &info);
    EXPECT_EQ(ModelGetRenderGroup(info.model), 2u);
    uint32_t playFlags = 0;
    EXPECT_EQ(ModelGetPlaying(info.model, &playFlags, nullptr), 0);
    EXPECT_EQ(playFlags, 6u);  // a lifetime taken from the sequence
    g_expiries = 0;
    g_expired = nullptr;
    AvGhostSetExpiryCallback(g, Expired);
    Frame(0.25f);
    Frame(0.24f);
    EXPECT_EQ(g_expiries, 0);
    // The last draw's flags tell the two phases apart: 0 while the sequence runs, 0x10 once the
    // model is finishing.
    EXPECT_EQ(ModelGetLastDrawFlags(info.model), 0u);
    Frame(0.02f);  // 0.51 s: the sequence is over
    EXPECT_EQ(g_expiries, 1);
    EXPECT_EQ(g_expired, g);
    EXPECT_TRUE(ModelIsFinishing(info.model));
    EXPECT_EQ(ModelGetLastDrawFlags(info.model), 0x10u);
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    Frame(0.23f);
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    Frame(0.03f);  // the effects' 0.25 s have passed
    EXPECT_EQ(AvGhostActiveCount(), 0u);
    // Still one call: the callback belongs to the end of the lifetime, and the end of the effects
    // 0.25 s later does not call it again.
    EXPECT_EQ(g_expiries, 1);

    // Without anything left to finish, the ghost ends with its lifetime.
    Put(9002, "seq 0x77 0x77 0.5\n");
    // An explicit 0.1 s wins over the 0.5 s sequence, so the ghost is gone at 0.11 s with its
    // sequence unfinished. The play flags are 2 here and 6 above; the extra bit 4 goes with a
    // lifetime taken from the sequence.
    AvGhost* quick = AvGhostCreate(Name(9002).c_str(), 0x77, 0.1f, Vec3{}, 0);
    ASSERT_NE(quick, nullptr);
    AvGhostGetInfo(quick, &info);
    EXPECT_EQ(ModelGetPlaying(info.model, &playFlags, nullptr), 0);
    EXPECT_EQ(playFlags, 2u);
    Frame(0.11f);
    EXPECT_EQ(AvGhostActiveCount(), 0u);
}

TEST_F(AvGhostTest, AGhostForEverEndsOnlyByReleaseAndItsRecordReturnsAfterTheNextDraw) {
    Put(9003, "seq 0x77 0x77 0.5\n");
    g_expiries = 0;
    AvGhost* g = AvGhostCreate(Name(9003).c_str(), 0x77, AV_GHOST_FOREVER, Vec3{}, 0);
    ASSERT_NE(g, nullptr);
    AvGhostSetExpiryCallback(g, Expired);
    // Fifty seconds is a hundred times the sequence's length, so neither the sequence's end nor
    // elapsed time may end this ghost.
    for (int i = 0; i < 50; ++i) Frame(1.0f);
    EXPECT_EQ(g_expiries, 0);
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    // Release lowers the active count at once, but the record itself is held back until a frame
    // has been drawn.
    AvGhostRelease(g);
    EXPECT_EQ(AvGhostActiveCount(), 0u);
    // Released this frame: a ghost made now takes a new record.
    AvGhost* second = AvGhostCreate(Name(9003).c_str(), 0x77, AV_GHOST_FOREVER, Vec3{}, 0);
    EXPECT_NE(second, g);
    Frame(0.01f);
    AvGhost* third = AvGhostCreate(Name(9003).c_str(), 0x77, AV_GHOST_FOREVER, Vec3{}, 0);
    // The same address now names another ghost, so a pointer kept past a release and a frame may
    // not be used to ask about the old one.
    EXPECT_EQ(third, g);
}

TEST_F(AvGhostTest, AFileNotYetThereMakesNoGhostUnlessTheCallerKnowsItIsLoaded) {
    const std::u16string later = Name(9004);
    EXPECT_EQ(AvGhostCreate(later.c_str(), 0x77, 1.0f, Vec3{}, 0), nullptr);
    EXPECT_EQ(AvGhostCreate(u"", 0x77, 1.0f, Vec3{}, AV_GHOST_LOADED), nullptr);
    // With the flag the caller vouches for the file, so a ghost is made around a model that is not
    // ready yet. The model becomes ready as soon as the file is put in the archive, with no frame
    // between.
    AvGhost* g = AvGhostCreate(later.c_str(), 0x77, 1.0f, Vec3{}, AV_GHOST_LOADED);
    ASSERT_NE(g, nullptr);
    AvGhostInfo info;
    AvGhostGetInfo(g, &info);
    EXPECT_EQ(ModelIsReady(info.model), 0);
    Put(9004, "seq 0x77 0x77 0.5\n");
    EXPECT_EQ(ModelIsReady(info.model), 1);
}

TEST_F(AvGhostTest, AnExpiryCallbackMayReleaseItsGhost) {
    // The three seconds of effects would keep the ghost active long after its 0.2 s life. The
    // count of 0 at 0.3 s therefore comes from the release in the callback, and the empty trigger
    // list shows that nothing stays scheduled for the released record.
    Put(9005, "seq 0x77 0x77 0.5\nfinish 3\n");
    g_expiries = 0;
    AvGhost* g = AvGhostCreate(Name(9005).c_str(), 0x77, 0.2f, Vec3{}, 0);
    AvGhostSetExpiryCallback(g, ReleaseOnExpiry);
    Frame(0.3f);
    EXPECT_EQ(g_expiries, 1);
    EXPECT_EQ(AvGhostActiveCount(), 0u);
    EXPECT_EQ(AvTriggerPending(), 0u);
}

TEST_F(AvGhostTest, AnAttachedGhostFollowsItsAnchorAndFloatsOnTheWater) {
    CharView* walker = Char(21, 100, 200);
    // The ring carries only the key of the point to follow and no point of its own, so the hand
    // position can come only from the walker's model.
    HModel ring = Describe("linkkey 0x5F19EA9B\n");
    Vec3 hand;
    ASSERT_TRUE(AvGetAttachPoint(walker->model, 0x5F19EA9B, &hand));
    // Height grows towards negative z: the chest case lies 50 above the walker's position at z 0,
    // and 39.5 is half a unit above the water set at 40.
    struct Case {
        const char* what;
        uint32_t    flags;
        bool        drawn;
        Vec3        expected;
    } cases[] = {
        {"position", 0, false, {100, 200, 0}},
        {"chest", AV_GHOST_CHEST, false, {100, 200, -50}},
        {"hand point once drawn", 0, true, hand},
        {"water", AV_GHOST_WATER, false, {100, 200, 39.5f}},
    };
    avtest::SetWater(40, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The drawn flag is set by hand, and afresh for each case, because all cases share one
        // walker and the hand case would otherwise leak into the water case.
        walker->flags = c.drawn ? (walker->flags | AVF_DRAWN) : (walker->flags & ~AVF_DRAWN);
        // The hand point is the model's own link key; without a drawn model
        // the anchor's position is used.
        AvGhost* g = AvGhostCreateFromModel(ring, 0, AV_GHOST_FOREVER, Vec3{}, c.flags);
        AvGhostAttach(g, 21);
        Frame(0.01f);
        AvGhostInfo info;
        AvGhostGetInfo(g, &info);
        EXPECT_EQ(info.anchor, 21u);
        EXPECT_EQ(info.linkKey, 0x5F19EA9Bu);
        EXPECT_FLOAT_EQ(info.position.x, c.expected.x);
        EXPECT_FLOAT_EQ(info.position.y, c.expected.y);
        EXPECT_FLOAT_EQ(info.position.z, c.expected.z);
        EXPECT_EQ(info.flags & AV_GHOST_MOVED, 0u);  // placed at the draw
        Vec3 placed, fwd, up;
        ModelGetPlacement(info.model, &placed, &fwd, &up);
        EXPECT_FLOAT_EQ(placed.z, c.expected.z);
        // Only a ghost with the water flag is entered in the attached table, though all four
        // follow the agent. Release takes it out at once, without waiting for a frame.
        EXPECT_EQ(AvGhostFindAttached(21) == g, (c.flags & AV_GHOST_WATER) != 0);
        AvGhostRelease(g);
        EXPECT_EQ(AvGhostFindAttached(21), nullptr);
    }
    // It moves with its anchor, and stays where it was while the anchor has no view.
    walker->flags &= ~AVF_DRAWN;
    AvGhost* g = AvGhostCreateFromModel(ring, 0, AV_GHOST_FOREVER, Vec3{}, 0);
    AvGhostAttach(g, 21);
    // The view is moved directly, without the agent, so the ghost must read position and facing
    // from the view at each draw.
    walker->position = {300, 400, 0};
    walker->facingDir = {0, 1};
    Frame(0.01f);
    AvGhostInfo info;
    AvGhostGetInfo(g, &info);
    EXPECT_FLOAT_EQ(info.position.x, 300);
    EXPECT_FLOAT_EQ(info.facing.y, 1);
    AvViewDestroy(walker);
    Frame(0.01f);
    AvGhostGetInfo(g, &info);
    EXPECT_FLOAT_EQ(info.position.x, 300);
    EXPECT_FLOAT_EQ(info.position.y, 400);
    ModelClose(ring);
}

TEST_F(AvGhostTest, ARippleLeavesTheAttachedTableWhenItIsToldToStop) {
    Char(22, 0, 0);
    HModel ring = Describe("seq 0x77 0x77 0.4\nfinish 0.1\n");
    AvGhost* first = AvGhostCreateOnAgent(ring, 0x77, AV_GHOST_FOREVER, 22, AV_GHOST_WATER);
    AvGhostAttach(first, 22);
    EXPECT_EQ(AvGhostFindAttached(22), first);
    // Zero means end now here, unlike zero at creation, which means the sequence's length. The
    // ghost leaves the table immediately but stays active while its effects run.
    AvGhostSetLifetime(AvGhostFindAttached(22), 0);
    EXPECT_EQ(AvGhostFindAttached(22), nullptr);
    Frame(0.01f);  // the end: the effects still need 0.1 s
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    AvGhost* again = AvGhostCreateOnAgent(ring, 0x77, AV_GHOST_FOREVER, 22, AV_GHOST_WATER);
    AvGhostAttach(again, 22);
    EXPECT_EQ(AvGhostFindAttached(22), again);
    // By 0.21 s the first ghost is gone, well before its 0.4 s sequence would have ended. Its
    // going must not clear the agent's table entry, which now belongs to the second ghost.
    Frame(0.2f);
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    EXPECT_EQ(AvGhostFindAttached(22), again);
    // An agent without a view puts a ghost at the origin.
    AvGhost* nowhere = AvGhostCreateOnAgent(ring, 0x77, AV_GHOST_FOREVER, 99, 0);
    AvGhostInfo info;
    AvGhostGetInfo(nowhere, &info);
    EXPECT_FLOAT_EQ(info.position.x, 0);
    ModelClose(ring);
}

TEST_F(AvGhostTest, ABeamStretchesBetweenDrawnViewsAndKeepsItsEndsWhenTheFarOneGoes) {
    CharView* caster = Char(31, 0, 0);
    CharView* target = Char(32, 300, 400);
    // The test keeps this handle to the model the ghost draws, and reads the beam's ends back from
    // its material vectors: 1 for the anchor's end, 2 for the far end.
    HModel beam = Describe("linkkey 0x5F19EA9B\nfileflags 0x200\n");
    AvGhost* g = AvGhostCreateOnAgent(beam, 0, AV_GHOST_FOREVER, 31, 0);
    AvGhostAttach(g, 31);
    AvGhostSetBeamTarget(g, 32);
    float v[4];
    // The far end never drawn: the anchor's hand point, no ends yet.
    caster->flags |= AVF_DRAWN;
    Frame(0.01f);
    AvGhostInfo info;
    AvGhostGetInfo(g, &info);
    EXPECT_FLOAT_EQ(info.position.x, 10);
    EXPECT_FLOAT_EQ(info.position.z, -60);
    ModelGetMaterialVector(beam, 1, v);
    // The last component is still 0, which shows that no end was written while only one of the two
    // views was drawn.
    EXPECT_EQ(v[3], 0.0f);
    target->flags |= AVF_DRAWN;
    Frame(0.01f);
    ModelGetMaterialVector(beam, 1, v);
    EXPECT_FLOAT_EQ(v[0], 10);
    EXPECT_FLOAT_EQ(v[2], -60);
    Vec3 far;
    ASSERT_TRUE(AvGetAttachPoint(target->model, 0x5F19EA9B, &far));
    ModelGetMaterialVector(beam, 2, v);
    EXPECT_FLOAT_EQ(v[0], far.x);
    EXPECT_FLOAT_EQ(v[1], far.y);
    AvGhostGetInfo(g, &info);
    EXPECT_FLOAT_EQ(info.position.x, 0);  // the anchor's own position
    AvViewDestroy(target);
    // The caster moves so that a recomputed beam would differ. The far end keeps its old value,
    // while the ghost goes back to following the caster's hand.
    caster->position = {50, 0, 0};
    Frame(0.01f);
    ModelGetMaterialVector(beam, 2, v);
    EXPECT_FLOAT_EQ(v[0], far.x);  // the last ends stay
    Vec3 near;
    ASSERT_TRUE(AvGetAttachPoint(caster->model, 0x5F19EA9B, &near));
    AvGhostGetInfo(g, &info);
    EXPECT_FLOAT_EQ(info.position.x, near.x);  // the anchor's hand point
    ModelClose(beam);
}

TEST_F(AvGhostTest, AFacingGhostTurnsToItsAgentAndAZeroFacingIsTheXAxis) {
    Char(41, 30, 40);
    HModel flag = Describe("");
    AvGhost* g = AvGhostCreateFromModel(flag, 0, AV_GHOST_FOREVER, Vec3{0, 0, 0}, 0);
    AvGhostFaceAgent(g, 41);
    Frame(0.01f);
    AvGhostInfo info;
    AvGhostGetInfo(g, &info);
    // From the origin to (30, 40) is 50 units, so the unit facing is (0.6, 0.8).
    EXPECT_FLOAT_EQ(info.facing.x, 0.6f);
    EXPECT_FLOAT_EQ(info.facing.y, 0.8f);
    Vec3 placed, fwd, up;
    // Read before the second ghost is made: both share this model, and the later one's draw places
    // it too.
    ModelGetPlacement(flag, &placed, &fwd, &up);
    EXPECT_FLOAT_EQ(fwd.x, 0.6f);
    AvGhost* still = AvGhostCreateFromModel(flag, 0, AV_GHOST_FOREVER, Vec3{0, 0, 0}, 0);
    AvGhostSetFacing(still, Vec2{0, 0});
    Frame(0.01f);
    AvGhostGetInfo(still, &info);
    EXPECT_FLOAT_EQ(info.facing.x, 1);
    EXPECT_FLOAT_EQ(info.facing.y, 0);
    ModelClose(flag);
}

TEST_F(AvGhostTest, QueuedSequencesPlayAtTheirTimeAndGoWithAReleasedGhost) {
    // Each line gives a key, the id a ghost plays it by, and a length. ModelGetPlaying answers
    // with the zero-based place in this list, so 0x33 is 2 and 0x22 is 1.
    HModel m = Describe("seq 1 0x11 1\nseq 2 0x22 1\nseq 3 0x33 1\n");
    AvGhost* g = AvGhostCreateFromModel(m, 0x11, AV_GHOST_FOREVER, Vec3{}, 0);
    EXPECT_EQ(ModelGetPlaying(m, nullptr, nullptr), 0);
    AvGhostQueueSequence(g, 0.5f, 0x33);
    Frame(0.4f);
    EXPECT_EQ(ModelGetPlaying(m, nullptr, nullptr), 0);
    Frame(0.2f);
    // Starts at 9 so that reading 0 proves the call wrote it.
    uint32_t flags = 9;
    EXPECT_EQ(ModelGetPlaying(m, &flags, nullptr), 2);
    EXPECT_EQ(flags, 0u);
    AvGhostPlaySequence(g, 0x22);
    EXPECT_EQ(ModelGetPlaying(m, nullptr, nullptr), 1);
    AvGhostQueueSequence(g, 0.5f, 0x33);
    // The queued 0x33 must go with the ghost. The test's own handle keeps the model alive, so it
    // can still be asked a second later and must show 0x22 playing.
    AvGhostRelease(g);
    EXPECT_EQ(AvTriggerPending(), 0u);
    Frame(1.0f);
    EXPECT_EQ(ModelGetPlaying(m, nullptr, nullptr), 1);
    ModelClose(m);
}

}  // namespace
