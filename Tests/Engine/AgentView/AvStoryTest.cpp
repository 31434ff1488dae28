// A fight told by the server's messages, enciphered over the loopback game
// connection, through the character client to the agent views: characters
// equip weapons and change stance, one turns into a beast and back, an
// archer's missile flies over a hill between it and its target, whooshing
// and hitting at the predicted moments (read back from the mixer's WAV
// sink), the target is picked under the pointer and by cycling, dies, lies
// dead and is resurrected; NaN positions, unknown targets and bad flag
// slots are refused and the views keep running.
#include <gtest/gtest.h>

#include <time.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "Tests/Support/ArchiveArt.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Support/GroundFixture.h"
#include "Tests/Engine/AgentView/AvVisibility.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/TestScratch.h"

#include "Client/State/ItemCli.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvPick.h"
#include "Engine/AgentView/AvProjectile.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndInternal.h"
#include "Platform/Audio/PlatAudio.h"
#include "Tests/Platform/Audio/TestWav.h"

namespace {

constexpr uint32_t kIdle = 0x33E46F23, kCombatIdle = 0x3712868A, kSwing = 0x337C96C1, kWalk = 0x365BE353,
                   kHit = 0x338019B5, kCombatIdle2 = 0x37128598;
constexpr uint32_t kEnemy = 7;  // an allegiance other than the player's
constexpr AgentId  kArcher = 10, kKnight = 11, kPlayer = 5;
constexpr uint32_t kBow = 70, kSword = 71, kShield = 72;
constexpr uint32_t kArrowEffect = 55, kArrowModel = 9055, kWhoosh = 301114;
// A missile of sound class 4 hits with class 12's single sound.
constexpr uint32_t kArrowSoundClass = 4, kArrowHit = 111861;
// The hero's steps, foot 0 and foot 1.
constexpr uint32_t kStep0 = 50012, kStep1 = 50013;
constexpr AgentId  kHero = 12;
// The archer and the knight stand on a line across the hill, between two
// rows of the terrain's samples.
constexpr float kLineY = 40.0f;
// The hill's height at x (z grows downward).
float kRidge(float x) { return -250.0f * std::exp(-(x - 300.0f) * (x - 300.0f) / (2.0f * 60.0f * 60.0f)); }


std::string SeqLine(uint32_t base, float seconds, bool hitEvent = false) {
    const uint32_t id = AvSeqStanceId(base, 'u');
    char buf[96];
    std::snprintf(buf, sizeof buf, "seq 0x%08X 0x%08X %.3f%s\n", id, id, double(seconds), hitEvent ? " 1 0.2" : "");
    return buf;
}
// A body that can stand, walk, flinch and swing (its hit at 0.2 s).
std::string Body(const std::string& name, uint32_t height) {
    return "name " + name + "\nbounds 1 30 " + std::to_string(height) + " 0\n" + SeqLine(kIdle, 2.0f) +
           SeqLine(kCombatIdle, 1.0f) + SeqLine(kCombatIdle2, 1.0f) + SeqLine(kWalk, 1.0f) + SeqLine(kHit, 0.5f) +
           SeqLine(kSwing, 1.0f, true) + "box -20 -20 -" + std::to_string(height) + " 20 20 0 0xFF3070C0\n";
}

// The hero: the same body whose walk marks foot 0 at 0.25 s and foot 1 at
// 0.75 s, with a step sound for each foot on bare ground at the walking
// gait.
std::string Hero() {
    const uint32_t walk = AvSeqStanceId(kWalk, 'u');
    char buf[160];
    std::snprintf(buf, sizeof buf, "seq 0x%08X 0x%08X 1.000 2 0.25 6 0.75\nsound 0x46540002 %u\nsound 0x46540003 %u\n",
                  walk, walk, kStep0, kStep1);
    std::string body = Body("hero", 100);
    const std::string plain = SeqLine(kWalk, 1.0f);
    body.replace(body.find(plain), plain.size(), buf);
    return body;
}

// A mono 16-bit tone of `ms` milliseconds at 22050 Hz, written here from
// the file format.
std::string Tone(uint32_t ms) {
    const uint32_t rate = 22050, frames = rate * ms / 1000, bytes = frames * 2;
    std::string f;
    auto u32 = [&](uint32_t v) { f.append({char(v), char(v >> 8), char(v >> 16), char(v >> 24)}); };
    auto u16 = [&](uint32_t v) { f.append({char(v), char(v >> 8)}); };
    f += "RIFF";
    u32(36 + bytes);
    f += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f += "data";
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i) u16(uint16_t(int16_t(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate))));
    return f;
}

uint32_t g_sndNow = 50000;
uint32_t SndClock() { return g_sndNow; }

struct Heard {
    uint32_t file;
    double   at;     // the views' trigger clock
    uint32_t sound;  // the sound system's clock, ms
};
std::vector<Heard> g_heard;
void Hear(const char16_t* file, uint32_t, const Vec3&) {
    uint32_t stream = 0;
    g_heard.push_back({FileIdDecodeName(file, &stream), AvTriggerClock(), g_sndNow});
}

class AvStory : public CharCliStores {
protected:
    TestScratch scratch_{"avstory"};
    HArchive    archive_ = nullptr;
    grtest::TestDevice device_;  // the recording device the bodies are built on
    bool        ownItems_ = false;
    void SetUp() override {
        // The archive opens outside any event context.
        archive_ = FileOpenArchive(scratch_.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                   nullptr);
        ASSERT_NE(archive_, nullptr);
        FileSetDefaultArchive(archive_);
        CharCliStores::SetUp();
        // A ridge across the line between the archer (x 0) and the knight
        // (x 600), 250 units high at x 300; the ground elsewhere is flat.
        TestSetGround([](float x, float) { return kRidge(x); });
        // The terrain's queries walk the geometry the map's update keeps for
        // the camera, as the game view's update does before the views draw.
        Vec3 direction{};
        MapUpdate(Vec3{-900, 0, -300}, Vec3{600, 0, -50}, 0.0f, Vec3{0, 0, -1}, &direction);
        loopback_.emplace(channel_);
        if (!PropGetSlot(ITEMCLI_SLOT)) {
            PropSetSlot(ITEMCLI_SLOT, ItemCliCreate());
            ownItems_ = true;
        }
        MsCliTestSetInstanceType(1);
        // The sound system mixes into a WAV file on its own clock, one that
        // the frames advance.
        unsetenv("VY_AUDIO_SINK");
        g_sndNow = 50000;
        SndSetClockForTests(SndClock);
        SndSetMixerSink(PLAT_AUDIO_SINK_WAV, Wav().c_str());
        const std::string cat = scratch_.Path("cat.ini");
        std::ofstream f(cat, std::ios::binary);
        const std::u16string text = u"\uFEFF[music]\nMinSounds=64\nMaxSounds=64\n";
        for (char16_t c : text) f.put(char(c & 0xFF)).put(char(c >> 8));
        f.close();
        const std::u16string wide(cat.begin(), cat.end());
        SndLoadCategories(wide.c_str());
        SndSetDevice(SND_DEVICE_DSOUND);
        SndInit(1);
        SndUpdate();
        AvInit();
        g_heard.clear();
        AvSoundSetObserver(Hear);
    }
    void TearDown() override {
        AvSoundSetObserver(nullptr);
        ArrayDestroy(&scene_);
        AvShutdown();
        SndShutdown();
        SndSetClockForTests(nullptr);
        SndSetMixerSink(PLAT_AUDIO_SINK_SILENCE, nullptr);
        SndSetDevice(SND_DEVICE_AUTO);
        SndCategoryResetForTests();
        PyCliPlaceholderSetOwnParty({}, {});
        if (ownItems_) {
            ItemCliDestroy(PropGetSlot(ITEMCLI_SLOT));
            PropSetSlot(ITEMCLI_SLOT, nullptr);
        }
        CpsPlaceholderClear();
        MsCliTestSetInstanceType(2);
        loopback_.reset();
        CharCliStores::TearDown();
        FileSetDefaultArchive(nullptr);
        HandleClose(archive_);
    }
    // The server's records go over the enciphered loopback connection.
    void Send(const R& r) { loopback_->Send(r); }
    std::optional<CharLoopback> loopback_;
    static void Put(uint32_t id, const std::string& text) { PutArchiveFile(id, text); }
    static void Item(uint32_t id, uint32_t type) {
        bool existed = false;
        ItemCliItemSetInfo(id, 0x1000 + id, type, 0, 0, 1, 0, 0, 0, &existed);
    }
    std::string Wav() { return scratch_.Path("out.wav"); }
    // Updates without moving the clock until the sound cache has its files:
    // the disk layer reads them on its own thread.
    static void Settle() {
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (SndCacheLoadingCount()) {
            SndUpdate();
            std::this_thread::yield();
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 20) {
                ADD_FAILURE() << "a sound file did not arrive";
                return;
            }
        }
    }
    // One frame: the server's tick, the context clock and the sound clock
    // move on with the views.
    void Frame(float seconds) {
        const uint32_t ms = uint32_t(std::lround(seconds * 1000.0f));
        g_sndNow += ms;
        TimeAdvance(ms);
        Send(R(31).U(ms));
        AvUpdate(seconds);
        SndUpdate();
        Settle();
        AgDeliverEvents();
        avtest::SeeFromCamera();
        ArrayTruncate(&scene_, 0);
        uint32_t first = 0, count = 0;
        AvDraw(&scene_, &first, seconds, &count);
    }
    // Frames of 10 ms until the condition holds, at most `seconds` of them.
    template <class F>
    bool FramesUntil(F done, float seconds) {
        for (int i = 0; i < int(seconds * 100.0f); ++i) {
            if (done()) return true;
            Frame(0.01f);
        }
        return done();
    }
    static CharView* View(AgentId id) { return dynamic_cast<CharView*>(AvCharViewGet(id)); }
    static size_t Logged(const std::string& part) {
        size_t n = 0;
        for (const std::string& l : g_log) n += l.find(part) != std::string::npos;
        return n;
    }
    Array<HandleRecord*> scene_;
};

TEST_F(AvStory, AFightFromTheServersMessagesPlaysOutOnTheViews) {
    // The definitions: an archer and a knight of the enemy, and the beast
    // the knight turns into.
    for (uint32_t n = 1; n <= 3; ++n) Send(R(86).U(n).U(0).U(0).U(0).U(0).U(0).U(0).U(0).S(u"", 8));
    CpsPlaceholderSetCharacter(CHARCLI_NPC_ID_BASE + 1, Body("archer", 100), 1.0f);
    CpsPlaceholderSetCharacter(CHARCLI_NPC_ID_BASE + 2, Body("knight", 100), 1.0f);
    CpsPlaceholderSetCharacter(CHARCLI_NPC_ID_BASE + 3, Body("beast", 150), 1.0f);
    for (uint32_t file : {kWhoosh, kArrowHit}) Put(file, Tone(200));
    for (uint32_t file : {kStep0, kStep1}) Put(file, Tone(60));
    AddControlled(kPlayer, -400, 0);
    AddAgent(kArcher, CHARCLI_NPC_ID_BASE + 1, 0, kLineY, kEnemy);
    AddAgent(kKnight, CHARCLI_NPC_ID_BASE + 2, 600, kLineY, kEnemy);
    AgDeliverEvents();
    AvSetFocusAgent(kPlayer);
    AvSetCamera({-900, 0, -300}, {600, 0, -50});
    Frame(0.01f);
    CharView *archer = View(kArcher), *knight = View(kKnight);
    ASSERT_NE(archer, nullptr);
    ASSERT_NE(knight, nullptr);
    ASSERT_NE(View(kPlayer), nullptr);
    EXPECT_NE(View(kPlayer)->compositePlayer, nullptr);  // a player wears a composite of its own
    EXPECT_EQ(archer->relation, 3);

    // Weapons from the equipment messages: a bow, then a sword and shield.
    Item(kBow, 5);
    Item(kSword, 2);
    Item(kShield, 24);
    Send(R(109).U(kArcher).U(kBow).U(0));
    Send(R(109).U(kKnight).U(kSword).U(kShield));
    ASSERT_TRUE(FramesUntil([&] { return archer->stance == 4 && knight->stance == 1; }, 2.0f))
        << unsigned(archer->stance) << " " << unsigned(knight->stance);
    EXPECT_EQ(archer->weaponSoundClass, 1);

    // The knight turns into the beast and back, idle at once in its stance.
    HModel own = knight->model;
    Send(R(175).U(kKnight).U(3));
    EXPECT_EQ(knight->transformId, CHARCLI_NPC_ID_BASE + 3);
    EXPECT_NE(knight->model, own);
    EXPECT_FLOAT_EQ(knight->Height(), 150.0f);
    Send(R(175).U(kKnight).U(0));
    EXPECT_EQ(knight->transformId, 0u);
    EXPECT_EQ(knight->model, own);
    EXPECT_EQ(knight->currentAction, CharViewIdleAction(knight));

    // The archer looses an arrow at the knight: it flies from the swing's
    // hit moment for 0.75 s over the hill, whooshing, and lands.
    ConstPlaceholderSetEffect(kArrowEffect, ConstEffectDef{{0, kArrowModel, 0, 0}});
    Put(kArrowModel, "name arrow\nbox -2 -2 -2 2 2 2 0xFFFFFFFF\n");
    AvCharSetAttackTiming(kArcher, 1.0f, 1.0f);
    AvCharQueueSwing(kArcher, kKnight, 0);
    // The server's launch: target point, flight time (float bits), effect
    // and missile id; then the missile's arrival with its sound class.
    Send(R(165).U(kArcher).F(600).F(kLineY).U(0).U(std::bit_cast<uint32_t>(0.75f)).U(kArrowEffect).U(9).U(0));
    Send(R(168).U(kArcher).U(9).U(kArrowSoundClass));
    SndSetListener(Vec3{570, 0, 0}, Vec3{0, 1, 0});
    AvCharChangeHealth(kKnight, kArcher, -0.25f, 0, 0);
    ASSERT_TRUE(FramesUntil([] { return AvProjectileActiveCount() == 1; }, 3.0f));
    const double launched = AvTriggerClock();
    // The arc bends above the usual curvature to clear the hill, and every
    // point of the flight stays above the ground beneath it.
    {
        Vec3            start{};
        AvProjectileArc arc{};
        float           T = 0;
        ASSERT_TRUE(AvProjectileGetFlight(0, &start, &arc, &T));
        EXPECT_GT(arc.curve, 720.0f);
        EXPECT_LE(arc.curve, 7200.0f);
        float highest = 0;
        for (int ms = 0; ms <= int(T * 1000.0f); ++ms) {
            const Vec3 at = AvProjectileArcPosition(start, arc, float(ms) / 1000.0f);
            EXPECT_LT(at.z, MapGetAltitude(PathPoint{at.x, at.y, 0, 0}, 0) + 1.0f) << ms;
            highest = std::min(highest, at.z);
        }
        EXPECT_LT(highest, MapGetAltitude(PathPoint{300, kLineY, 0, 0}, 0));
        EXPECT_LT(MapGetAltitude(PathPoint{300, kLineY, 0, 0}, 0), -200.0f);
        const Vec3 end = AvProjectileArcPosition(start, arc, T);
        EXPECT_NEAR(end.x, 600.0f, 1.0f);
    }
    ASSERT_TRUE(FramesUntil([] { return AvProjectileActiveCount() == 0; }, 2.0f));
    EXPECT_NEAR(AvTriggerClock() - launched, 0.75, 0.021);
    auto health = [&] { return std::min(knight->charCopy.meters[1].valueA, knight->charCopy.meters[1].valueB); };
    ASSERT_TRUE(FramesUntil([&] { return health() < 1.0f; }, 1.0f));
    EXPECT_NEAR(health(), 0.75f, 1e-6);
    EXPECT_NEAR(AvTriggerClock() - launched, 0.75, 0.021);  // the damage lands with the arrow
    // The whoosh starts with the flight, the hit sound with the arrival.
    std::vector<Heard> whooshes, hits;
    for (const Heard& h : g_heard) {
        if (h.file == kWhoosh) whooshes.push_back(h);
        if (h.file == kArrowHit) hits.push_back(h);
    }
    ASSERT_EQ(whooshes.size(), 1u);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(whooshes[0].at, launched, 0.011);
    EXPECT_NEAR(hits[0].at, launched + 0.75, 0.021);

    // A missile at a point that is not a number flies nowhere and makes no
    // whoosh: the client refuses the server's message, and the views refuse
    // such a launch from anywhere else. A flight time that is not a number
    // is dropped by the views' side of the client.
    const size_t heardBefore = g_heard.size();
    const float  nan = std::numeric_limits<float>::quiet_NaN();
    const size_t actions = ListCount(&View(kArcher)->actions);
    Send(R(165).U(kArcher).F(nan).F(0).U(0).U(std::bit_cast<uint32_t>(0.75f)).U(kArrowEffect).U(10).U(0));
    Send(R(165).U(kArcher).F(600).F(kLineY).U(0).U(std::bit_cast<uint32_t>(nan)).U(kArrowEffect).U(10).U(0));
    EXPECT_EQ(Logged("missile 10 of agent 10 dropped: flight time nan"), 1u);
    EXPECT_EQ(ListCount(&View(kArcher)->actions), actions);
    AvCharQueueSwing(kArcher, kKnight, 0);
    AvCharQueueMissile(kArcher, PathPoint{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}, 0.75f, kArrowEffect,
                       10);
    ASSERT_TRUE(FramesUntil([&] { return Logged("Projectile refused") == 1; }, 3.0f));
    EXPECT_EQ(AvProjectileActiveCount(), 0u);
    for (size_t i = heardBefore; i < g_heard.size(); ++i) EXPECT_NE(g_heard[i].file, kWhoosh);

    // The knight under the pointer is picked and targeted (the camera rises
    // behind the player: from its first height the hill hides the knight);
    // cycling through the enemies from the player's character goes to the
    // nearest first, then to the next.
    AvSetCamera({-900, 0, -1400}, {600, 0, -50});
    Frame(0.01f);
    Vec3 at{knight->position.x, knight->position.y, knight->position.z - 50.0f};
    GrTransTransformPoints(GR_STACK_VIEW, false, 1, &at);
    Vec4 clip{at.x, at.y, at.z, 1};
    GrTransTransformVec4s(1, &clip);
    ASSERT_GT(clip.w, 0.0f);
    const uint32_t picked = AvPickAgent(AV_TYPE_CHAR, Vec2{clip.x / clip.w, clip.y / clip.w});
    EXPECT_EQ(picked, kKnight);
    AvSetTargetAgent(picked);
    EXPECT_EQ(AvGetTargetAgent(), kKnight);
    constexpr uint32_t kEnemies = 0x8;  // the filter of characters of relation 3
    EXPECT_EQ(AvTargetNearest(kEnemies), kArcher);
    EXPECT_EQ(AvGetTargetAgent(), kArcher);
    EXPECT_EQ(AvTargetNext(kEnemies), kKnight);
    EXPECT_EQ(AvGetTargetAgent(), kKnight);
    AvSetCamera({-900, 0, -300}, {600, 0, -50});  // back to its first height

    // The server names a target that has no view, and the compass a ninth
    // flag: both are refused and nothing changes.
    Send(R(173).U(999).U(1));
    EXPECT_EQ(AvGetTargetAgent(), kKnight);
    EXPECT_GE(Logged("999"), 1u);
    AvFlagSet(9, PathPoint{0, 0, 0, 0});
    EXPECT_EQ(Logged("map flag slot 9 refused"), 1u);

    // The knight dies, lies dead, and is resurrected.
    Send(R(241).U(kKnight).U(0x10));
    ASSERT_TRUE(FramesUntil([&] { return (knight->viewFlags & CVF_DEAD) != 0; }, 1.0f));
    for (int i = 0; i < 50; ++i) Frame(0.01f);
    EXPECT_TRUE(knight->viewFlags & CVF_DEAD);
    Send(R(241).U(kKnight).U(0));
    ASSERT_TRUE(FramesUntil([&] { return (knight->viewFlags & CVF_DEAD) == 0; }, 1.0f));
    Frame(0.01f);
    EXPECT_NE(AvCharViewGet(kKnight), nullptr);

    // A hero of the player's party arrives walking north (the server's
    // record carries the walk): foot 0 and foot 1 step in turn, half a walk
    // cycle apart.
    Send(R(86).U(4).U(0).U(0).U(0).U(0).U(0x20).U(0).U(0).S(u"", 8));
    CpsPlaceholderSetCharacter(CHARCLI_NPC_ID_BASE + 4, Hero(), 1.0f);
    PyCliPlaceholderSetOwnParty({}, {kHero});
    const uint32_t now = AgGetServerTime();
    R walker(33);
    walker.U(kHero).U(CHARCLI_NPC_ID_BASE + 4).U(AG_CLIENT_CHARACTER).U(AGF_SOLID).F(-800).F(-800).U(0).F(0).F(1)
        .U(0).F(100).F(1).F(20).U(AgGetAgentAllegiance(kPlayer)).F(10).U(now + 3000).U(0).U(now).U(0).F(0).F(100);
    walker.F(-800).F(-500).U(0).U(0).F(-800).F(-500).U(0);
    Send(walker);
    AgDeliverEvents();
    Frame(0.01f);
    CharView* hero = View(kHero);
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->viewFlags & CVF_PARTY);
    SndSetListener(hero->position, Vec3{0, 1, 0});
    std::vector<Heard> steps;
    ASSERT_TRUE(FramesUntil(
        [&] {
            steps.clear();
            for (const Heard& h : g_heard)
                if (h.file == kStep0 || h.file == kStep1) steps.push_back(h);
            return steps.size() >= 3;
        },
        3.0f))
        << hero->position.y << " " << hero->currentAction;
    const float scale = hero->timeScale == 0.0f ? 1.0f : hero->timeScale;
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_NE(steps[i].file, steps[i - 1].file) << i;
        EXPECT_NEAR(steps[i].at - steps[i - 1].at, 0.5 / scale, 0.021) << i;
    }

    // The mixer's output holds each of them at its moment: the whoosh
    // first (the output's origin is the device's opening, so its onset
    // places the sound clock in the file), quiet during the flight, the
    // hit, then the steps.
    for (int i = 0; i < 10; ++i) Frame(0.01f);  // the last step is mixed
    SndShutdown();
    const ::Wav w = ReadWav(Wav());
    ASSERT_EQ(w.rate, 44100u);
    ASSERT_GT(w.channels, 0u);
    uint32_t onset = 0;
    while (onset < w.Frames() && std::abs(int(w.samples[size_t(onset) * w.channels])) < 1000) ++onset;
    ASSERT_LT(onset, w.Frames()) << "nothing was heard";
    const int64_t origin = int64_t(onset) * 1000 / 44100 - int64_t(whooshes[0].sound);
    auto energy = [&](int64_t fromClock, int64_t toClock) {
        double e = 0;
        const int64_t from = std::max<int64_t>(0, (fromClock + origin) * 441 / 10), to = (toClock + origin) * 441 / 10;
        for (int64_t f = from; f < to && f < int64_t(w.Frames()); ++f)
            for (uint32_t c = 0; c < w.channels; ++c) {
                const double x = w.samples[size_t(f) * w.channels + c];
                e += x * x;
            }
        return e;
    };
    const int64_t whoosh = whooshes[0].sound, hit = hits[0].sound;
    const double loud = energy(whoosh + 20, whoosh + 180);
    EXPECT_GT(loud, 1e8);
    EXPECT_LT(energy(whoosh + 260, hit - 20), loud * 1e-3);
    EXPECT_GT(energy(hit + 20, hit + 180), loud * 0.1);
    for (const Heard& h : steps) EXPECT_GT(energy(h.sound + 10, h.sound + 50), 1e7) << h.sound;
}

}  // namespace
