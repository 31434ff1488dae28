// The walking tests' set-up: the character client with the player's
// character (agent 5, player 7) on the open plane, the game camera looking
// along a chosen direction, a key table that maps one key to each walking
// action (and the call action 148), the keys held as the test says, and the
// walking module's double-tap timers on a list the test fires by the clock.
#pragma once
#include <set>

#include "Engine/Gr/GrView.h"
#include "Client/State/MsCli.h"
#include "Shell/Evt.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/GmWalk.h"

namespace {

std::set<uint32_t> g_heldKeys;
uint32_t HeldKey(uint32_t key) { return g_heldKeys.count(key) ? 1 : 0; }
const FrameInputQueries kKeyQueries{HeldKey, nullptr, nullptr};

// The key of an action in the fixture's key table.
uint32_t KeyOf(uint32_t action) { return action == 148 ? 40 : 20 + (action - 140); }

struct PendingTimer {
    void (*callback)(const EvtTimerInfo*);
    uint32_t user, due, start;
};
std::vector<PendingTimer> g_timers;
std::vector<uint32_t>     g_timerUsers;  // every user a timer was started with
void AddTimer(void (*callback)(const EvtTimerInfo*), uint32_t user, float seconds) {
    const uint32_t now = TimeGetMs();
    g_timers.push_back({callback, user, now + uint32_t(seconds * 1000.0f + 0.5f), now});
    g_timerUsers.push_back(user);
}
void RemoveTimer(void (*callback)(const EvtTimerInfo*), uint32_t user) {
    std::erase_if(g_timers, [&](const PendingTimer& t) { return t.callback == callback && t.user == user; });
}
// Runs the timers that are due, as the event system does at a frame.
void FireDueTimers() {
    for (bool fired = true; fired;) {
        fired = false;
        const uint32_t now = TimeGetMs();
        for (size_t i = 0; i < g_timers.size(); ++i) {
            if (int32_t(now - g_timers[i].due) < 0) continue;
            const PendingTimer t = g_timers[i];
            g_timers.erase(g_timers.begin() + long(i));
            const EvtTimerInfo info{t.user, float(now - t.start) / 1000.0f};
            t.callback(&info);
            fired = true;
            break;
        }
    }
}

struct MoveSent {
    float x, y, dx, dy;
    uint32_t type;
};

class GmWalkFixture : public CharCliStores {
protected:
    void SetUp() override {
        CharCliStores::SetUp();
        GmCamReset();
        me_ = AddControlled(5, 0, 0);
        ASSERT_NE(me_, nullptr);
        CharCliGet()->players.Grow(7)->agent = 5;
        MsCliTestSetPlayerNumber(7);
        uint32_t table[FRAME_KEY_COUNT] = {};
        for (uint32_t a : kGmWalkActions) table[KeyOf(a)] = a;
        table[KeyOf(148)] = 148;
        FrameSetKeyTable(FRAME_KEY_COUNT, table);
        FrameSetInputQueries(&kKeyQueries);
        g_heldKeys.clear();
        g_timers.clear();
        g_timerUsers.clear();
        GmWalkSetTimers(AddTimer, RemoveTimer);
        GmWalkClear();
        GmWalkSetPlayer(7);
        LookAlong(1, 0);
        g_sent.clear();
    }
    void TearDown() override {
        GmWalkClear();
        GmWalkSetTimers(nullptr, nullptr);
        FrameSetInputQueries(nullptr);
        GmCamReset();
        MsCliTestSetPlayerNumber(0);
        MsCliPlaceholderSetObserving(0);
        CharCliStores::TearDown();
    }

    // The camera 600 units behind the character's place, looking along
    // (x, y) and down at it.
    static void LookAlong(float x, float y) {
        const PathPoint at = AgGetAgentPosition(5);
        const float n = std::hypot(x, y);
        const Vec3 target{at.x, at.y, 0};
        const Vec3 eye{at.x - 600 * x / n, at.y - 600 * y / n, -300};
        GmCamRigSetDirect(GmCamGetRig(), 0, eye, target, kGmCamDefaultFov, false);
    }
    static void Press(uint32_t action) {
        g_heldKeys.insert(KeyOf(action));
        bool handled = false;
        GmWalkActionDown(action, &handled);
        EXPECT_TRUE(handled) << action;
    }
    static void Release(uint32_t action) {
        g_heldKeys.erase(KeyOf(action));
        bool handled = false;
        GmWalkActionUp(action, &handled);
        EXPECT_TRUE(handled) << action;
    }
    // One frame of `ms`: the clocks and the agent world advance, the due
    // timers run, then walking's update.
    void Frame(uint32_t ms) {
        Tick(ms);
        GmWalkUpdate(float(ms) / 1000.0f);
    }
    void Tick(uint32_t ms) {
        TimeAdvance(ms);
        Send(R(31).U(ms));
        AgWorldAdvance(int32_t(ms));
        FireDueTimers();
    }
    static std::vector<MoveSent> Moves() {
        std::vector<MoveSent> out;
        for (const auto& w : g_sent) {
            if (w[0] != 67) continue;
            float v[5];
            for (int i = 0; i < 2; ++i) std::memcpy(&v[i], &w[1 + i], 4);
            for (int i = 0; i < 2; ++i) std::memcpy(&v[2 + i], &w[4 + i], 4);
            out.push_back({v[0], v[1], v[2], v[3], w[6]});
        }
        return out;
    }
    static size_t Count(uint32_t code) {
        return size_t(std::count_if(g_sent.begin(), g_sent.end(), [&](const auto& w) { return w[0] == code; }));
    }
    static Vec2 Heading() {
        Vec2 h;
        CharCliGetControlledWantedFacing(&h.x, &h.y);
        return h;
    }
    static float Degrees(float x, float y) { return std::atan2(y, x) * 180.0f / 3.14159265f; }

    CharCliAgentState* me_ = nullptr;
};

}  // namespace
