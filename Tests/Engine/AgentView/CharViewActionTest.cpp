// The action queue: swing timing against the Python model of its rules,
// the hit moment releasing the caused effects, congestion, catch-up, the
// bound of one run, the flush, missiles and the queue's bookkeeping.
#include <fstream>
#include <sstream>

#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvPools.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/AvStreak.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Tests/Engine/AgentView/CharViewQueueFixture.h"

namespace {

using namespace cvtest;
using ActionTest = QueueTest;

const std::vector<uint32_t> kSwingKinds = {CV_EVENT_SWING_START, CV_EVENT_HIT, CV_EVENT_MISSILE_RELEASE,
                                           CV_EVENT_IMPACT, CV_EVENT_WEAPON_SOUND};

// Hit at 0.2 s with T = 1: action 35 holds 0.3 s, impact at 0.45 s and
// hit at 0.5 s; hit at 0.6 s: the sequence plays at 0.5 / 0.6 of its length.
TEST_F(ActionTest, TheSwingExamplesHoldOrSpeedUpToHitAtHalfTheSwingTime) {
    struct Case {
        float hit;
        int32_t action;
        float scale;
        std::vector<std::pair<uint32_t, double>> events;
    } cases[] = {
        {0.2f, 35, 1.0f, {{4, 0.3}, {18, 0.4}, {8, 0.45}, {6, 0.5}}},
        {0.6f, 41, 1.2f, {{18, 0.4}, {8, 0.45}, {6, 0.5}}},
    };
    AgentId id = 10;
    for (const Case& c : cases) {
        CharView* v = Make(id, Body("swing-example-" + std::to_string(id), c.hit));
        ++id;
        CharViewQueueSwing(v, 0, 0);
        CharViewRunQueue(v);
        EXPECT_EQ(v->currentAction, c.action) << c.hit;
        EXPECT_NEAR(v->timeScale, c.scale, 1e-5) << c.hit;
        const auto got = Pending(v, kSwingKinds);
        ASSERT_EQ(got.size(), c.events.size()) << c.hit;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.events[i].first) << c.hit << " #" << i;
            EXPECT_NEAR(got[i].second, c.events[i].second, 1e-6) << c.hit << " #" << i;
        }
    }
}

// The timing of 200 random swings against Tools/Refs/Engine/AgentView/swing-timing-model.
TEST_F(ActionTest, SwingTimingAgreesWithTheModelWithinAMillisecond) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/AgentView/swing-timing.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    AgentId id = 100;
    uint32_t checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream w(line);
        float h, delay, speed, e, duration, scale;
        int second, action;
        std::string bar;
        ASSERT_TRUE(bool(w >> h >> delay >> speed >> second >> e >> duration >> bar >> action >> scale >> bar)) << line;
        std::vector<std::pair<uint32_t, double>> want;
        uint32_t k;
        double t;
        while (w >> k >> t) want.push_back({k, t});
        std::vector<std::pair<uint32_t, float>> keys;
        if (h >= 0) keys.push_back({1, h});
        if (e >= 0) keys.push_back({21, e});
        const std::string name = "swing-model-" + std::to_string(id);
        const std::string desc = "name " + name + "\n" + SeqLine(Seq(kCombatIdle), 1.0f) +
                                 SeqLine(Seq(kSwing), duration, keys) + SeqLine(Seq(kSecondSwing), duration, keys);
        CharView* v = Make(id++, desc);
        CharViewSetAttackTiming(v, delay, speed);
        if (second) CharViewMarkSecondSwing();
        CharViewQueueSwing(v, 0, 0);
        CharViewRunQueue(v);
        EXPECT_EQ(v->currentAction, action) << line;
        EXPECT_NEAR(v->timeScale, scale, 1e-4 * scale) << line;
        const auto got = Pending(v, kSwingKinds);
        ASSERT_EQ(got.size(), want.size()) << line;
        // Ties in time may come in either order: compare kinds per time.
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].second, want[i].second, 0.001) << line << " #" << i;
            if (i + 1 < got.size() && std::fabs(want[i + 1].second - want[i].second) < 0.001) continue;
            if (i > 0 && std::fabs(want[i - 1].second - want[i].second) < 0.001) continue;
            EXPECT_EQ(got[i].first, want[i].first) << line << " #" << i;
        }
        AvViewDestroy(v);
        ++checked;
    }
    EXPECT_EQ(checked, 200u);
}

// The hit sounds the agent views start (play flags 1 or 0x2001).
uint32_t g_hitSounds = 0;
void CountHitSounds(const char16_t*, uint32_t flags, const Vec3&) { g_hitSounds += (flags & ~0x2000u) == 1; }

// The damage of a swing appears when the blade lands: the effect tied to the
// strike waits for the hit moment, and so does the effect behind it.
TEST_F(ActionTest, DamageIsShownAtTheHitMomentOfTheCausingSwing) {
    CharView* a = Make(1, Body("attacker"));
    a->weaponSoundClass = 1;  // a class whose hit sounds are in the table
    g_hitSounds = 0;
    AvSoundSetObserver(CountHitSounds);
    CharView* b = Make(2, Body("target"));
    a->flags |= AVF_DRAWN;
    CharDataSetMeterMax(2, 1, 480);
    b->charCopy.meters[1].maximum = 480;
    CharViewQueueSwing(a, 2, 0);
    CharViewQueueStrikeCause(a);
    CharViewQueueHealthChange(b, 1, -0.25f, 0, 0);
    CharViewQueueMeterChange(b, 1, 0, -0.5f, 0, 0);  // energy, behind the damage
    EXPECT_FLOAT_EQ(CharDataGet(2)->meters[1].valueB, 0.75f);  // the record at once
    const double start = AvTriggerClock();
    double shownAt = -1, soundAt = -1;
    for (int ms = 1; ms <= 700; ++ms) {
        AvUpdate(0.001f);
        if (soundAt < 0 && g_hitSounds > 0) soundAt = AvTriggerClock() - start;
        if (shownAt < 0 && Health(b) < 1.0f) {
            shownAt = AvTriggerClock() - start;
            EXPECT_FLOAT_EQ(b->charCopy.meters[0].valueB, 0.5f);  // applied in the same step
        }
        if (shownAt < 0) {
            EXPECT_FLOAT_EQ(b->charCopy.meters[0].valueB, 1.0f) << ms;
        }
    }
    EXPECT_NEAR(shownAt, 0.5, 0.0011);
    AvSoundSetObserver(nullptr);
    EXPECT_NEAR(soundAt, 0.45, 0.0011);
    EXPECT_EQ(g_hitSounds, 1u);
    EXPECT_FLOAT_EQ(Health(b), 0.75f);
    EXPECT_TRUE(ListIsEmpty(&a->actions));
    EXPECT_TRUE(ListIsEmpty(&a->inProgress));
    EXPECT_EQ(AvActionsLive(), 0u);
    EXPECT_EQ(AvEffectsLive(), 0u);
}

TEST_F(ActionTest, AQueueBlockedForMoreThanSixSecondsIsLoggedOnceAndCatchesUp) {
    CharView* v = Make(1, Body("blocked"));
    // A release that waits for a moment far ahead blocks the queue.
    CharViewAddEvent(v, 100.0f, CV_EVENT_MISSILE_RELEASE, 0, 0);
    CharViewQueueReleaseCause(v);
    CharViewQueueEquip(v, 4, 77);
    CharViewRunQueue(v);
    EXPECT_TRUE(v->animState & ANIM_STATE_BLOCKED);
    EXPECT_EQ(ListCount(&v->actions), 1u);
    AvTriggerUpdate(6.0);
    CharViewRunQueue(v);  // 6 s: not yet
    EXPECT_EQ(LogCount("ActionChar queue congestion"), 0u);
    EXPECT_EQ(ListCount(&v->actions), 1u);
    AvTriggerUpdate(1.0);
    CharViewRunQueue(v);
    EXPECT_EQ(LogCount("ActionChar queue congestion"), 1u);
    EXPECT_TRUE(ListIsEmpty(&v->actions));
    EXPECT_TRUE(ListIsEmpty(&v->inProgress));  // the release's moment came at once
    // The equipment change ran: the item client does not know item 77.
    EXPECT_EQ(LogCount("(AgentId=1) equipped unreported item #77"), 1u);
    CharViewRunQueue(v);
    EXPECT_EQ(LogCount("ActionChar queue congestion"), 1u);
}

// Actions two seconds old are played out at once: the moments they wait
// for happen in the same step.
TEST_F(ActionTest, OldActionsCatchUpInOneStep) {
    CharView* a = Make(1, Body("catcher"));
    CharView* b = Make(2, Body("caught"));
    for (int i = 0; i < 3; ++i) {
        CharViewQueueSwing(a, 2, 0);
        CharViewQueueStrikeCause(a);
        CharViewQueueHealthChange(b, 1, -0.1f, 0, 0);
    }
    AvTriggerUpdate(2.5);
    CharViewRunQueue(a);
    // The first two swings are played out; the third plays now and its
    // strike waits for its hit moment.
    EXPECT_TRUE(ListIsEmpty(&a->actions));
    EXPECT_EQ(ListCount(&a->inProgress), 1u);
    CharViewApplyEffects(b);
    EXPECT_NEAR(Health(b), 0.8f, 1e-5);
    AvUpdate(0.5f);
    EXPECT_NEAR(Health(b), 0.7f, 1e-5);
    // The same burst when fresh plays one swing at a time.
    for (int i = 0; i < 3; ++i) {
        CharViewQueueSwing(a, 2, 0);
        CharViewQueueStrikeCause(a);
    }
    CharViewRunQueue(a);
    EXPECT_EQ(ListCount(&a->actions), 4u);
}

TEST_F(ActionTest, ABurstBeyondTheRoundBoundWaitsForTheNextFrames) {
    CharView* v = Make(1, Body("burst"));
    struct Case {
        uint32_t count;
        uint32_t frames;  // steps until the queue is empty
        size_t logs;
    } cases[] = {{500, 1, 0}, {600, 2, 1}, {2000, 4, 3}};
    for (const Case& c : cases) {
        Log().clear();
        for (uint32_t i = 0; i < c.count; ++i) CharViewQueueEquip(v, 1, i);
        uint32_t frames = 0;
        while (!ListIsEmpty(&v->actions) && frames < 10) {
            CharViewRunQueue(v);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.count;
        EXPECT_EQ(LogCount("more than 500 rounds"), c.logs) << c.count;
    }
}

TEST_F(ActionTest, AFlushFinishesEverythingAndAppliesTheCausedEffects) {
    CharView* a = Make(1, Body("flusher"));
    CharView* b = Make(2, Body("flushed"));
    CharViewQueueSwing(a, 2, 0);
    CharViewQueueStrikeCause(a);
    CharViewQueueHealthChange(b, 1, -0.4f, 0, 0);
    CharViewQueueSwing(a, 2, 0);
    CharViewQueueStrikeCause(a);
    a->Refresh();
    EXPECT_TRUE(ListIsEmpty(&a->actions));
    EXPECT_TRUE(ListIsEmpty(&a->inProgress));
    EXPECT_TRUE(ListIsEmpty(&a->triggers));
    EXPECT_FALSE(a->animState & ANIM_STATE_BLOCKED);
    CharViewApplyEffects(b);
    EXPECT_NEAR(Health(b), 0.6f, 1e-6);
    EXPECT_EQ(AvActionsLive(), 0u);
}

TEST_F(ActionTest, AMissileFliesFromTheHitMomentAndItsHitReleasesTheDamage) {
    CharView* a = Make(1, Body("archer"));
    CharView* b = Make(2, Body("mark"));
    // The missile is the model of effect 55; the launch asks for its file.
    ConstPlaceholderSetEffect(55, ConstEffectDef{{0, 9055, 0, 0}});
    char16_t file[4];
    FileNameFromId(9055, file);
    ModelPlaceholderRecord(true);
    auto asked = [&] {
        const std::vector<std::u16string>& p = ModelPlaceholderPreloads();
        return std::count(p.begin(), p.end(), std::u16string(file));
    };
    CharViewQueueSwing(a, 2, 0);
    CharViewQueueMissile(a, PathPoint{400, 0, 0, 0}, 0.75f, 55, 9);
    CharViewQueueMissileHit(a, 9, 3);
    CharViewQueueHealthChange(b, 1, -0.3f, 0, 0);
    double launched = -1, hit = -1;
    const double start = AvTriggerClock();
    for (int ms = 1; ms <= 1500 && hit < 0; ++ms) {
        AvUpdate(0.001f);
        if (launched < 0 && asked() == 1) launched = AvTriggerClock() - start;
        if (hit < 0 && Health(b) < 1.0f) hit = AvTriggerClock() - start;
    }
    ModelPlaceholderRecord(false);
    EXPECT_NEAR(launched, 0.5, 0.0011);
    EXPECT_NEAR(hit, 1.25, 0.0011);
    EXPECT_NEAR(Health(b), 0.7f, 1e-6);
}

TEST_F(ActionTest, TheCauseFollowsTheQueueingOperations) {
    CharView* v = Make(1, Body("causes"));
    uint32_t agent, kind;
    struct Case {
        void (*queue)(CharView*);
        uint32_t agent, kind;
    } cases[] = {
        {CharViewQueueStrikeCause, 1, CV_ACT_STRIKE_CAUSE},
        {[](CharView* x) { CharViewQueueSwing(x, 0, 0); }, 0xFFFFFFFF, 0},
        {CharViewQueueSkillHitCause, 1, CV_ACT_SKILL_HIT_CAUSE},
        {CharViewQueueStop, 1, CV_ACT_SKILL_HIT_CAUSE},  // no change
        {[](CharView* x) { CharViewQueueEmote(x, 1, 0, 0); }, 0xFFFFFFFF, 0},
        {CharViewQueueReleaseCause, 1, CV_ACT_RELEASE_CAUSE},
    };
    for (const Case& c : cases) {
        c.queue(v);
        CharViewGetPendingCause(&agent, &kind);
        EXPECT_EQ(agent, c.agent);
        if (c.agent != 0xFFFFFFFF) {
            EXPECT_EQ(kind, c.kind);
        }
    }
    CharViewFlush(v);
}

// A swing's weapon trail grows until the hit moment: from the swing's start
// when the sequence is sped up, from the held start's end when it waits;
// a body without streak points leaves none.
TEST_F(ActionTest, TheWeaponTrailGrowsFromTheSwingsStartUntilItsHit) {
    const std::string kBlade = "link 0x5D820664 0 0 -10\nlink 0x5D820664 0 0 -60\n";
    struct Case {
        const char* name;
        float hit;
        bool blade;
        double appears, full;  // seconds after the queue ran; -1 never
    } cases[] = {
        {"sped-up", 0.6f, true, 0.0, 0.5},
        {"held", 0.2f, true, 0.3, 0.5},
        {"bladeless", 0.6f, false, -1, -1},
    };
    AgentId id = 40;
    for (const Case& c : cases) {
        CharView* v = Make(id, Body(std::string("trail-") + c.name, c.hit) + (c.blade ? kBlade : ""));
        ++id;
        CharViewQueueSwing(v, 0, 0);
        CharViewRunQueue(v);
        const double start = AvTriggerClock();
        double appears = AvStreakActiveCount() ? 0.0 : -1, full = -1;
        bool faded = false;
        for (int ms = 1; ms <= 800; ++ms) {
            AvUpdate(0.001f);
            AvStreakDraw(nullptr, 0.001f);
            AvStreakInfo info{};
            const bool listed = AvStreakGetListed(0, &info);
            if (appears < 0 && listed) appears = AvTriggerClock() - start;
            if (full < 0 && listed && info.segments == 128) full = AvTriggerClock() - start;
            if (appears >= 0 && !listed) faded = true;
        }
        EXPECT_NEAR(appears, c.appears, 0.0015) << c.name;
        EXPECT_NEAR(full, c.full, 0.0015) << c.name;
        EXPECT_EQ(faded, c.blade) << c.name;  // style 1 fades within 0.1 s of the hit
        EXPECT_EQ(AvStreakActiveCount(), 0u) << c.name;
    }
}

TEST_F(ActionTest, AViewWithoutAttackTimingRefusesItsSwingWithALogLine) {
    CharView* v = Make(1, Body("untimed"));
    v->attackDelay = 0.0f;
    CharViewQueueSwing(v, 0, 0);
    CharViewRunQueue(v);
    EXPECT_EQ(LogCount("without attack timing"), 1u);
    EXPECT_TRUE(ListIsEmpty(&v->actions));
    EXPECT_TRUE(Pending(v, kSwingKinds).empty());
}

TEST_F(ActionTest, TheManagerSeesCongestionOfTheOldestActionPastThirtySeconds) {
    CharView* v = Make(1, Body("congested"));
    AvTriggerUpdate(31.0);
    CharViewAddEvent(v, 100.0f, CV_EVENT_MISSILE_RELEASE, 0, 0);
    CharViewQueueReleaseCause(v);
    CharViewRunQueue(v);  // waiting, still in the global list
    EXPECT_FALSE(CharViewsCongested());
    AvTriggerUpdate(5.5);
    EXPECT_TRUE(CharViewsCongested());
    CharViewFlush(v);
    EXPECT_FALSE(CharViewsCongested());
    EXPECT_EQ(CharViewGlobalActionCount(), 0u);
}

TEST_F(ActionTest, WorkForTheIdleViewsWaitsBehindEveryQueuedActionAndRunsInOrder) {
    static std::vector<int> runs;
    runs.clear();
    CharView* v = Make(1, Body("busy"));
    CharViewAddEvent(v, 100.0f, CV_EVENT_MISSILE_RELEASE, 0, 0);
    CharViewQueueReleaseCause(v);
    CharViewRunQueue(v);  // waiting for its release, still in the global list
    ASSERT_TRUE(CharViewsAnyActionQueued());
    AvCharRunWhenIdle([] { runs.push_back(1); });
    // A callback that queues more work for the idle views: it goes behind
    // the second one.
    AvCharRunWhenIdle([] {
        runs.push_back(2);
        AvCharRunWhenIdle([] { runs.push_back(4); });
    });
    AvCharRunWhenIdle([] { runs.push_back(3); });
    EXPECT_EQ(CharViewGlobalActionCount(), 4u);
    AvUpdate(0.02f);
    EXPECT_TRUE(runs.empty());
    // An action queued after the callbacks does not hold them back.
    CharViewFlush(v);
    CharViewQueueStop(v);
    AvUpdate(0.02f);
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(CharViewsAnyActionQueued());
    AvCharRunWhenIdle([] { runs.push_back(5); });
    EXPECT_EQ(runs.back(), 5);  // nothing queued: at once

    // Callbacks still waiting at shutdown are freed without running.
    CharViewAddEvent(v, 100.0f, CV_EVENT_MISSILE_RELEASE, 0, 0);
    CharViewQueueReleaseCause(v);
    CharViewRunQueue(v);
    AvCharRunWhenIdle([] { runs.push_back(6); });
    AvShutdown();
    EXPECT_EQ(AvActionsLive(), 0u);
    EXPECT_EQ(runs.back(), 5);
    AvInit();
}

TEST_F(ActionTest, ViewsLeavingWithQueuedWorkFreeItAndTheirEventsNeverReachANewView) {
    CharView* a = Make(1, Body("leaver"));
    CharViewQueueSwing(a, 0, 0);
    CharViewQueueStrikeCause(a);
    CharViewRunQueue(a);
    ASSERT_GT(CharViewPendingEvents(a), 0u);
    const uint32_t pending = AvTriggerPending();
    AvViewDestroy(a);
    EXPECT_EQ(AvActionsLive(), 0u);
    EXPECT_LT(AvTriggerPending(), pending);
    CharView* again = CharViewCreate({1, AV_TYPE_CHAR, 0, 3, 0});
    ASSERT_NE(again, nullptr);
    const uint32_t own = CharViewPendingEvents(again);
    Heard().clear();
    AvTriggerUpdate(1.0);
    // None of the old swing's moments reached it: it idles, no weapon sound.
    EXPECT_EQ(again->currentAction, 2);
    EXPECT_TRUE(Heard().empty());
    EXPECT_LE(CharViewPendingEvents(again), own);
}

}  // namespace

namespace {

using namespace cvtest;

// Two groups of 20 fight for 60 s of frames: each character swings at its
// opponent once a second (staggered over the frames). Every damage shows
// at its swing's hit moment, and no congestion line appears.
TEST_F(QueueTest, TwoGroupsFightForAMinuteAndEveryDamageLandsAtItsHitMoment) {
    constexpr uint32_t kPerGroup = 20, kFrames = 60 * 60;
    constexpr float kDt = 1.0f / 60.0f;
    std::vector<CharView*> views;
    for (AgentId id = 1; id <= 2 * kPerGroup; ++id) views.push_back(Make(id, Body("fighter")));
    for (CharView* v : views) v->flags |= AVF_DRAWN;
    struct Track {
        std::vector<double> queued, landed;
        float health = 1.0f;
    };
    std::vector<Track> track(views.size());
    auto opponent = [&](size_t i) { return i < kPerGroup ? i + kPerGroup : i - kPerGroup; };
    for (uint32_t f = 0; f < kFrames; ++f) {
        for (size_t i = f % 60; i < views.size(); i += 60) {
            const size_t o = opponent(i);
            if (f + 60 > kFrames) break;  // the last second: nothing new
            CharViewQueueSwing(views[i], views[o]->agentId, 0);
            CharViewQueueStrikeCause(views[i]);
            CharViewQueueHealthChange(views[o], views[i]->agentId, -0.001f, 0, 0);
            track[o].queued.push_back(AvTriggerClock());
        }
        AvUpdate(kDt);
        for (size_t i = 0; i < views.size(); ++i) {
            const float h = Health(views[i]);
            if (h < track[i].health - 1e-6f) {
                // One damage per step at most (one attacker, one swing a second).
                EXPECT_NEAR(track[i].health - h, 0.001f, 1e-5) << i;
                track[i].landed.push_back(AvTriggerClock());
            }
            track[i].health = h;
        }
    }
    for (size_t i = 0; i < views.size(); ++i) {
        ASSERT_EQ(track[i].landed.size(), track[i].queued.size()) << i;
        for (size_t k = 0; k < track[i].queued.size(); ++k) {
            const double delay = track[i].landed[k] - track[i].queued[k];
            EXPECT_GE(delay, 0.5 - 1e-4) << i << " #" << k;
            EXPECT_LE(delay, 0.5 + 2 * kDt + 1e-4) << i << " #" << k;
        }
    }
    EXPECT_EQ(LogCount("queue congestion"), 0u);
    EXPECT_EQ(LogCount("rounds"), 0u);
}

}  // namespace
