// A walk told by the server's messages, enciphered over the loopback game
// connection: the player walks past mannequins the server dressed and
// placed and past gadgets it sent as agents; a chest opens and hands out
// what it held, a catapult launches. A foe fights the player, which raises
// the combat music's globals, dies and drops the item it carried, which the
// player picks up; the music ends once the fight has been quiet. A mannequin
// slot past the table, an unknown team key and a shadow detail past the
// last are refused and the views go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <string>

#include "Tests/Support/ArchiveArt.h"
#include "Tests/Client/State/CharCliFixture.h"
#include "Tests/Engine/AgentView/AvVisibility.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/TestScratch.h"

#include "Client/State/ItemCli.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvMusic.h"
#include "Engine/AgentView/AvProjectile.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/GadgetView.h"
#include "Engine/AgentView/ItemView.h"
#include "Engine/AgentView/Mannequin.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Sound/Snd.h"

namespace {

constexpr uint32_t kChestFile = 7200, kCatapultFile = 7201, kShotFile = 7202;
constexpr uint32_t kChestKind = 0, kCatapultKind = 2, kShotEffect = 41;
constexpr AgentId  kPlayer = 5, kFoe = 20, kChest = 40, kCatapult = 41, kChestItem = 50, kFoeItem = 51;
constexpr uint32_t kEnemy = 7;

// A chest opening in 1 s with its moment at 0.4 s; a catapult whose launch
// reaches its moment at 0.3 s; the shot it throws.
const char kChestModel[] =
    "bounds 1 20 60 0\nseq 0x35E6AE29 1 1.0 1 0.4\nseq 0x36F05E31 2 1.0\nbox -20 -20 -60 20 20 0 0xFF806040\n";
const char kCatapultModel[] = "bounds 1 40 80 0\nseq 0 9 1.0\nseq 0x6EBF21C4 3 1.2 1 0.3\nlink 0x884E 0 0 -70\n";
const char kShotModel[] = "seq 0 1 1.0\n";

class AvWalkStory : public CharCliStores {
protected:
    TestScratch        scratch_{"avwalk"};
    HArchive           archive_ = nullptr;
    grtest::TestDevice device_;
    bool               ownItems_ = false, active_ = false;
    std::optional<CharLoopback> loopback_;
    Array<HandleRecord*>        scene_;

    void SetUp() override {
        archive_ = FileOpenArchive(scratch_.WPath("Vy.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                   nullptr);
        ASSERT_NE(archive_, nullptr);
        FileSetDefaultArchive(archive_);
        CharCliStores::SetUp();
        loopback_.emplace(channel_);
        if (!PropGetSlot(ITEMCLI_SLOT)) {
            PropSetSlot(ITEMCLI_SLOT, ItemCliCreate());
            ownItems_ = true;
        }
        SndSetMusic(AV_MUSIC_MODE_NORMAL, 0);
        for (uint32_t key : {AV_MUSIC_VAR_COMBAT, AV_MUSIC_VAR_STRONG_FOE, AV_MUSIC_VAR_DANGER}) SndSetGlobalVar(key, 0);
        AvInit();
        Put(kChestFile, kChestModel);
        Put(kCatapultFile, kCatapultModel);
        Put(kShotFile, kShotModel);
        GdCliPlaceholderSetKind(kChestKind, GdCliKindDef{kChestFile, 0x2, 100, 0});
        GdCliPlaceholderSetKind(kCatapultKind, GdCliKindDef{kCatapultFile, 0x1, 100, 0});
        ConstPlaceholderSetEffect(kShotEffect, ConstEffectDef{{0, kShotFile, 0, 0}});
    }
    void TearDown() override {
        if (active_) AvActiveCountLower();
        ArrayDestroy(&scene_);
        AvShutdown();
        PyCliPlaceholderSetOwnParty({}, {});
        if (ownItems_) {
            ItemCliDestroy(PropGetSlot(ITEMCLI_SLOT));
            PropSetSlot(ITEMCLI_SLOT, nullptr);
        }
        CpsPlaceholderClear();
        loopback_.reset();
        CharCliStores::TearDown();
        FileSetDefaultArchive(nullptr);
        HandleClose(archive_);
    }
    void Send(const R& r) { loopback_->Send(r); }
    static void Put(uint32_t id, const std::string& text) { PutArchiveFile(id, text); }
    // The server's agent message for an object of a client kind at (x, y).
    void AddObject(AgentId id, uint32_t key, uint32_t clientKind, float x, float y) {
        R r(33);
        r.U(id).U(key).U(clientKind).U(clientKind == AG_CLIENT_GADGET ? uint32_t(AGF_SOLID) : 0u).F(x).F(y).U(0).F(1).F(0)
            .U(0).F(0).F(1).F(30).U(0).F(10).U(0).U(0).U(0).U(0).F(0).F(0);
        r.F(kInf).F(kInf).U(0).U(0).F(kInf).F(kInf).U(0);
        Send(r);
    }
    // One frame: the server's tick and the clocks move on with the views,
    // and the views draw.
    void Frame(float seconds) {
        const uint32_t ms = uint32_t(std::lround(seconds * 1000.0f));
        TimeAdvance(ms);
        Send(R(31).U(ms));
        AvUpdate(seconds);
        AgDeliverEvents();
        avtest::SeeFromCamera();
        ArrayTruncate(&scene_, 0);
        uint32_t first = 0, count = 0;
        AvDraw(&scene_, &first, seconds, &count);
    }
    template <class F>
    bool FramesUntil(F done, float seconds, float step = 0.02f) {
        for (int i = 0; i < int(seconds / step); ++i) {
            if (done()) return true;
            Frame(step);
        }
        return done();
    }
    // Every graphic the model draws is in the frame's scene.
    bool Drawn(HModel m) const {
        if (!m) return false;
        Array<Handle> own;
        ModelDraw(m, &own, 0.0f);
        bool all = own.count > 0;
        // The scene holds duplicates of the handles the views drew.
        for (uint32_t i = 0; i < own.count; ++i)
            all = all && std::any_of(scene_.data, scene_.data + scene_.count,
                                     [&](HandleRecord* h) { return h->object == own.data[i]->object; });
        ArrayDestroy(&own);
        return all;
    }
    static size_t Logged(const std::string& part) {
        return size_t(std::count_if(g_log.begin(), g_log.end(),
                                    [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    static uint32_t Combat() { return SndGetGlobalVar(AV_MUSIC_VAR_COMBAT); }
    static bool ItemShown(AgentId id) { return AvItemViewGet(id) && (AvItemViewGet(id)->flags & IVF_SHOWN); }
};

TEST_F(AvWalkStory, ThePlayerWalksPastMannequinsAndGadgetsWinsAFightAndPicksUpTheDrop) {
    Send(R(86).U(1).U(0).U(0).U(0).U(0).U(0).U(0).U(0).S(u"", 8));
    AddControlled(kPlayer, -1000, 0);
    PyCliPlaceholderSetOwnParty({7}, {});
    AvSetFocusAgent(kPlayer);
    AvSetCamera({-1400, 0, -300}, {0, 0, -50});
    AvActiveCountRaise();
    active_ = true;
    Frame(0.02f);
    CharView* player = dynamic_cast<CharView*>(AvCharViewGet(kPlayer));
    ASSERT_NE(player, nullptr);

    // Two mannequins dressed and placed by the server along the way; a slot
    // past the table is refused and the next message still lands.
    for (uint32_t slot : {2u, 64u, 3u}) {
        R build(135);
        build.U(slot).U(0x1234).U(2);
        for (uint32_t i = 0; i < 5; ++i) build.U(i < 2 ? 700 + i : 0);
        for (uint32_t i = 0; i < 5; ++i) build.U(0);
        for (uint32_t i = 0; i < 5; ++i) build.U(i < 2 ? 4 : 0);
        Send(build);
        R place(137);
        place.U(slot).F(-600.0f + 200.0f * float(slot)).F(150).F(0).F(0).F(-1);
        Send(place);
    }
    EXPECT_EQ(Logged("Mannequins: figure of slot 64 refused"), 1u);
    EXPECT_EQ(Logged("Mannequins: placing of slot 64 refused"), 1u);
    EXPECT_EQ(MannequinGet(64), nullptr);
    for (uint32_t slot : {2u, 3u}) {
        ASSERT_NE(MannequinGet(slot), nullptr) << slot;
        ASSERT_NE(MannequinGet(slot)->model, nullptr) << slot;
        EXPECT_FLOAT_EQ(MannequinGet(slot)->position.x, -600.0f + 200.0f * float(slot));
    }

    // A chest and a catapult arrive as gadget agents; the chest holds an item
    // back until it opens.
    AddObject(kChest, kChestKind, AG_CLIENT_GADGET, -300, -150);
    AddObject(kCatapult, kCatapultKind, AG_CLIENT_GADGET, -100, -200);
    AgDeliverEvents();
    GadgetView* chest = dynamic_cast<GadgetView*>(AvViewGet(kChest));
    GadgetView* catapult = dynamic_cast<GadgetView*>(AvViewGet(kCatapult));
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(catapult, nullptr);
    bool existed = false;
    ItemClient::CItem* it = ItemCliItemSetInfo(9, 0x1234, 4, 0, 0, 1, 0, 0x4, 0, &existed);
    ASSERT_NE(it, nullptr);
    ItemCliItemSetName(it, 0, 1, u"\x0200", {});
    AvItemDropFrom(kChestItem, kChest);
    AddObject(kChestItem, 9, AG_CLIENT_ITEM, -280, -150);
    AgDeliverEvents();
    ASSERT_NE(AvItemViewGet(kChestItem), nullptr);
    EXPECT_FALSE(ItemShown(kChestItem));
    // A team the mission client does not know is refused; the gadget stays.
    AvGadgetSetTeam(kChest, 2989);
    EXPECT_EQ(Logged("team 2989 of gadget 40 refused: no such match team"), 1u);
    EXPECT_EQ(AvViewGet(kChest), chest);

    // The player walks east past them: the mannequins are drawn while near.
    AgMoveAgent(kPlayer, PathPoint{0, 0, 0, 0}, 1.0f, 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return player->position.x > -500.0f; }, 10.0f));
    EXPECT_TRUE(Drawn(MannequinGet(2)->model));
    EXPECT_TRUE(Drawn(MannequinGet(3)->model));
    // The server takes one figure away; the other stays.
    HModel gone = MannequinGet(2)->model;
    ModelAddRef(gone);
    Send(R(136).U(2));
    Frame(0.02f);
    EXPECT_EQ(MannequinGet(2)->model, nullptr);
    EXPECT_FALSE(Drawn(gone));
    ModelClose(gone);
    EXPECT_TRUE(Drawn(MannequinGet(3)->model));
    AvGadgetOpen(kChest, 0);
    EXPECT_TRUE(chest->flags & GVF_OPENED);
    ASSERT_TRUE(FramesUntil([&] { return ItemShown(kChestItem); }, 1.0f));
    AvGadgetLaunch(kCatapult);
    AvGadgetQueueLaunch(kCatapult, PathPoint{400, -200, 0, 0}, 1.0f, kShotEffect, 77);
    ASSERT_TRUE(FramesUntil([] { return AvProjectileActiveCount() == 1; }, 1.0f));
    ASSERT_TRUE(FramesUntil([] { return AvProjectileActiveCount() == 0; }, 2.0f));

    // A foe of the player's strength comes near and strikes: the combat
    // music starts.
    AvSetCamera({-300, 0, -300}, {200, 0, -50});
    AddAgent(kFoe, CHARCLI_NPC_ID_BASE + 1, 200, 0, kEnemy);
    Send(R(160).U(36).U(kPlayer).U(10));
    Send(R(160).U(36).U(kFoe).U(10));
    AgDeliverEvents();
    CharView* foe = dynamic_cast<CharView*>(AvCharViewGet(kFoe));
    ASSERT_NE(foe, nullptr);
    // A blow: the foe's skill is the cause of the player's loss of health.
    auto blows = [&] {
        Send(R(160).U(46).U(kFoe).U(0));
        Send(R(164).U(16).U(kPlayer).U(kFoe).U(std::bit_cast<uint32_t>(-0.01f)));
    };
    ASSERT_TRUE(FramesUntil(
        [&] {
            blows();
            return Combat() == 1u;
        },
        3.0f, 0.1f));
    EXPECT_TRUE(AvMusicGetState().combat);
    EXPECT_EQ(SndGetMusicMode(), uint32_t(AV_MUSIC_MODE_BATTLE));

    // The foe carries an item; it dies, and the item drops where it fell.
    AvItemDropFrom(kFoeItem, kFoe);
    AddObject(kFoeItem, 9, AG_CLIENT_ITEM, 210, 10);
    AgDeliverEvents();
    EXPECT_FALSE(ItemShown(kFoeItem));
    blows();
    Send(R(241).U(kFoe).U(0x10));
    ASSERT_TRUE(FramesUntil([&] { return (foe->viewFlags & CVF_DEAD) != 0; }, 1.0f));
    ASSERT_TRUE(FramesUntil([&] { return ItemShown(kFoeItem); }, 2.0f));

    // The player picks it up: it goes at the pick-up's moment.
    AvItemPickUp(kFoeItem, kPlayer);
    AvCharQueuePickUp(kPlayer, kFoeItem);
    ASSERT_TRUE(FramesUntil([&] { return AvItemViewGet(kFoeItem) == nullptr; }, 2.0f));
    EXPECT_EQ(AvItemPendingPickUps(), 0u);

    // The fight is over: with the foe dead and no blows the music ends.
    ASSERT_TRUE(FramesUntil([&] { return Combat() == 0u; }, 40.0f, 0.1f));
    EXPECT_FALSE(AvMusicGetState().combat);
    EXPECT_EQ(SndGetMusicMode(), uint32_t(AV_MUSIC_MODE_NORMAL));

    // The preferences hand in a shadow detail past the last: it is clamped
    // and the views go on.
    AvPrefsSetShadowQuality(0, 9);
    EXPECT_EQ(AvShadowGetQuality(), 4u);
    Frame(0.02f);
    EXPECT_NE(AvCharViewGet(kPlayer), nullptr);
}

}  // namespace
