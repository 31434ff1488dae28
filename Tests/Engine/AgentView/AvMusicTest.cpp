// Combat music: the rules on small scenes, and a recorded fight replayed
// against the Python model's globals frame by frame.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvMusic.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Map/Map.h"
#include "Engine/Sound/Snd.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvTestContext.h"

namespace {

constexpr uint8_t kFriend = 1, kFoe = 3;

class AvMusicTest : public agtest::AgWorldFixture {
protected:
    AvTestContext context_;
    int           active_ = 0;
    AvMusicTest() : AgWorldFixture(-10000, -10000, 10000, 10000) {}
    void SetUp() override {
        AgWorldFixture::SetUp();
        SndSetMusic(AV_MUSIC_MODE_NORMAL, 0);
        for (uint32_t key : {AV_MUSIC_VAR_COMBAT, AV_MUSIC_VAR_STRONG_FOE, AV_MUSIC_VAR_DANGER}) SndSetGlobalVar(key, 0);
        AvInit();
        AvSetCamera({0, 0, 0}, {1, 0, 0});
    }
    void TearDown() override {
        SetActive(false);
        AvShutdown();
        AgWorldFixture::TearDown();
    }
    void SetActive(bool on) {
        for (; on && active_ == 0; ++active_) AvActiveCountRaise();
        for (; !on && active_ > 0; --active_) AvActiveCountLower();
    }
    CharView* Add(uint32_t id, uint8_t relation, uint32_t level, float x, float y, bool party = false,
                  uint32_t stateFlags = 0) {
        agtest::AddCharacterAgent(id, x, y);
        CharView* v = CharViewCreate({id, AV_TYPE_CHAR, 0, relation, 0});
        EXPECT_NE(v, nullptr);
        v->position = {x, y, 0};
        v->charCopy.level = uint8_t(level);
        v->charCopy.stateFlags = stateFlags;
        if (party) v->viewFlags |= CVF_PARTY;
        return v;
    }
    static void Remove(uint32_t id) {
        if (AgentView* v = AvViewGet(id)) AvViewDestroy(v);
        AgRemoveAgent(id);
    }
    // Frames of `dt` for `seconds`, with a blow at the start of each when `blows`.
    static void Run(float seconds, float dt = 0.25f, bool blows = false) {
        for (float t = 0; t < seconds; t += dt) {
            if (blows) AvMusicResetQuietTime();
            AvMusicUpdate(dt);
        }
    }
    static uint32_t Combat() { return SndGetGlobalVar(AV_MUSIC_VAR_COMBAT); }
};

TEST_F(AvMusicTest, StrengthsWeighFoesByFlagAndDistance) {
    Add(2, kFriend, 10, 100, 0, true);
    Add(3, kFriend, 10, -100, 0, true);
    Add(4, kFriend, 50, 0, 100, false);        // a friend outside the party weighs nothing
    Add(5, kFoe, 5, 300, 0, false, 0x800);      // strong: 20
    Add(6, kFoe, 10, 1500, 0);                  // far: 10 / 3 = 3
    Add(7, kFoe, 7, 0, 1300, false, 0x800);     // strong and far: 28 / 3 = 9
    Add(8, kFoe, 40, 2500, 0);                  // out of range
    Run(1.0f);
    EXPECT_FLOAT_EQ(AvMusicGetState().danger, 32.0f / 20.0f);
    // No party at all: the party's strength is at least 1.
    Remove(2);
    Remove(3);
    Run(1.0f);
    EXPECT_FLOAT_EQ(AvMusicGetState().danger, 32.0f);
}

TEST_F(AvMusicTest, BattleMusicStartsAndEndsByDangerAndQuietTime) {
    Add(2, kFriend, 10, 0, 0, true);
    SetActive(true);
    // A lone weak foe (danger 0.4) never starts the battle music.
    Add(5, kFoe, 4, 200, 0);
    Run(10.0f, 0.25f, true);
    EXPECT_FALSE(AvMusicGetState().combat);
    EXPECT_EQ(SndGetMusicMode(), uint32_t(AV_MUSIC_MODE_NORMAL));
    // At 0.6 it does; the script learns of it through the combat global.
    Remove(5);
    Add(6, kFoe, 6, 200, 0);
    Run(1.0f, 0.25f, true);
    EXPECT_TRUE(AvMusicGetState().combat);
    EXPECT_EQ(SndGetMusicMode(), uint32_t(AV_MUSIC_MODE_BATTLE));
    EXPECT_EQ(Combat(), 1u);
    // The danger falls to 0.1 while blows go on: the music keeps playing,
    // and stops five seconds after the last blow.
    Remove(6);
    Add(7, kFoe, 1, 200, 0);
    Run(8.0f, 0.25f, true);
    EXPECT_TRUE(AvMusicGetState().combat);
    Run(4.5f);
    EXPECT_TRUE(AvMusicGetState().combat);
    Run(0.25f);
    EXPECT_FALSE(AvMusicGetState().combat);
    EXPECT_EQ(SndGetMusicMode(), uint32_t(AV_MUSIC_MODE_NORMAL));
    EXPECT_EQ(Combat(), 0u);
}

TEST_F(AvMusicTest, TheScriptsTriggerEndsOnlyALowDangerBattle) {
    Add(2, kFriend, 10, 0, 0, true);
    SetActive(true);
    Add(5, kFoe, 10, 200, 0);
    Run(1.0f, 0.25f, true);
    ASSERT_TRUE(AvMusicGetState().combat);
    SndFireTrigger(AV_MUSIC_TRIGGER_END);  // danger 1.0: kept
    EXPECT_TRUE(AvMusicGetState().combat);
    Remove(5);
    Add(6, kFoe, 2, 200, 0);
    Run(1.0f, 0.25f, true);
    SndFireTrigger(AV_MUSIC_TRIGGER_END);  // danger 0.2: ended
    EXPECT_FALSE(AvMusicGetState().combat);
    EXPECT_EQ(SndGetMusicMode(), uint32_t(AV_MUSIC_MODE_NORMAL));
}

TEST_F(AvMusicTest, AMapChangeOrNoMapEndsTheFight) {
    Add(2, kFriend, 10, 0, 0, true);
    SetActive(true);
    Add(5, kFoe, 20, 200, 0);
    Run(1.0f, 0.25f, true);
    ASSERT_EQ(Combat(), 1u);
    // Leaving the map: the next frame's danger is 0.
    MapInstall(nullptr);
    Run(0.25f);
    EXPECT_EQ(AvMusicGetState().danger, 0.0f);
    // The views start again for a new map in the middle of the fight: the
    // script is told combat is over and the battle music stops.
    SetActive(false);
    AvMapChanged();
    EXPECT_EQ(Combat(), 0u);
    EXPECT_EQ(SndGetMusicMode(), uint32_t(AV_MUSIC_MODE_NORMAL));
    EXPECT_FALSE(AvMusicGetState().combat);
    EXPECT_EQ(AvMusicGetState().quietTime, 30.0f);
}

TEST_F(AvMusicTest, PresetsSelectTheirModeAndTrack) {
    AvSetMusicPreset(0);
    EXPECT_EQ(SndGetMusicMode(), 4u);
    EXPECT_EQ(SndGetMusicTrack(), 0x3060A72Du);
    AvSetMusicPreset(21);
    EXPECT_EQ(SndGetMusicTrack(), 0x5443E1CDu);
    AvSetMusicPreset(22);
    EXPECT_EQ(SndGetMusicMode(), 0u);
    EXPECT_EQ(SndGetMusicTrack(), 0x3000074Bu);
    AvSetMusicPreset(23);  // past the table: nothing changes
    EXPECT_EQ(SndGetMusicTrack(), 0x3000074Bu);
}

// The recorded fight of Tools/Refs/Engine/AgentView/combat-music-model: the globals and the music
// mode after every frame are the model's.
TEST_F(AvMusicTest, ARecordedFightWritesTheModelsGlobals) {
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/AgentView/combat-music.txt");
    ASSERT_TRUE(in);
    std::string line;
    int         frame = 0, mismatches = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream w(line);
        std::string        op;
        w >> op;
        if (op == "add") {
            uint32_t id, relation, level, flags, party;
            float    x, y;
            w >> id >> relation >> level >> flags >> x >> y >> party;
            Add(id, uint8_t(relation), level, x, y, party != 0, flags);
        } else if (op == "remove") {
            uint32_t id;
            w >> id;
            Remove(id);
        } else if (op == "move") {
            uint32_t id;
            float    x, y;
            w >> id >> x >> y;
            AvViewGet(id)->position = {x, y, 0};
        } else if (op == "active") {
            int on;
            w >> on;
            SetActive(on != 0);
        } else if (op == "blow") {
            AvMusicResetQuietTime();
        } else if (op == "trigger") {
            SndFireTrigger(AV_MUSIC_TRIGGER_END);
        } else if (op == "frame") {
            float       dt;
            std::string bar;
            uint32_t    combat, strong, danger, mode;
            w >> dt >> bar >> combat >> strong >> danger >> mode;
            AvMusicUpdate(dt);
            ++frame;
            const uint32_t got[4] = {Combat(), SndGetGlobalVar(AV_MUSIC_VAR_STRONG_FOE),
                                     SndGetGlobalVar(AV_MUSIC_VAR_DANGER), SndGetMusicMode()};
            const uint32_t want[4] = {combat, strong, danger, mode};
            if (!std::equal(got, got + 4, want) && mismatches++ < 5)
                ADD_FAILURE() << "frame " << frame << ": got " << got[0] << ' ' << got[1] << ' ' << got[2] << ' '
                              << got[3] << ", the model " << combat << ' ' << strong << ' ' << danger << ' ' << mode;
        } else {
            FAIL() << "unknown line: " << line;
        }
    }
    EXPECT_GT(frame, 2000);
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
