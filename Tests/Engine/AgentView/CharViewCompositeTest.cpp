// A character's composite: players from their appearance and visible
// equipment, other characters from their definitions; the hit location
// class of a player's body part, team and guild emblems, the portrait copy,
// the equipment rebuild, the quest marker and the missile's model file.
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Tests/Engine/AgentView/CharViewQueueFixture.h"

namespace {

using namespace cvtest;

// Character ids are a base plus a number: player 5 is 0x30000005, definition 3 is 0x20000003. View
// takes the whole id, while PlayerRecord and NpcRecord take the number without the base.
constexpr uint32_t kPlayerBase = 0x30000000, kNpcBase = 0x20000000;

// Fixture for views built by CharViewCreate from client records, not given a body by the test. The
// composite is put together while the view is created, so the agent, player or definition record,
// the item slots and the map have to be in place before View is called.
class CompositeTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        PropSetSlot(CHARCLI_SLOT, CharCliCreate());
        PropSetSlot(ITEMCLI_SLOT, ItemCliCreate());
    }
    void TearDown() override {
        // The clients go down in the reverse order of SetUp, and each slot is emptied after its
        // client is destroyed. The global map, player and placeholder settings follow, before the
        // base fixture ends.
        ItemCliDestroy(PropGetSlot(ITEMCLI_SLOT));
        PropSetSlot(ITEMCLI_SLOT, nullptr);
        CharCliDestroy(PropGetSlot(CHARCLI_SLOT));
        PropSetSlot(CHARCLI_SLOT, nullptr);
        MsCliTestSetPlayerNumber(0);
        MsCliTestSetMap(0);
        MsCliTestSetInstanceType(2);
        ConstMissionPlaceholderReset();
        CpsPlaceholderClear();
        CpsPlaceholderSetPlayerModel("");
        QueueTest::TearDown();
    }
    static void Map(uint32_t instanceType, uint32_t flags, uint32_t region = 0) {
        ConstMissionPlaceholderSet(7, MissionDef{region, flags, 0, 0});
        MsCliTestSetMap(7);
        MsCliTestSetInstanceType(instanceType);
        AvMapContextInit();
    }
    // The agent record the server sent: appearance and the five visible
    // equipment words with their dyes.
    static void AgentRecord(AgentId id, uint32_t appearance, std::vector<uint32_t> equipment = {},
                            std::vector<uint32_t> dyes = {}) {
        CharCliAgentRecord* a = CharCliGet()->agents.Grow(id);
        ASSERT_NE(a, nullptr);
        a->appearance = appearance;
        // The record has five equipment words and five dyes. Extra values are ignored, and words
        // not given keep what the record already holds.
        for (size_t i = 0; i < equipment.size() && i < 5; ++i) a->equipment[i] = equipment[i];
        for (size_t i = 0; i < dyes.size() && i < 5; ++i) a->dye[i] = dyes[i];
    }
    static void PlayerRecord(uint32_t player, uint32_t appearance, uint32_t flags = 0, uint32_t profession = 0) {
        CharCliPlayerRecord* p = CharCliGet()->players.Grow(player);
        ASSERT_NE(p, nullptr);
        // Word 3 is the appearance, word 4 the flags and word 5 the profession. NpcRecord uses the
        // same places for flags and profession, with word 3 left at 0.
        const uint32_t info[8] = {0, 0, 0, appearance, flags, profession, 0, 0};
        std::memcpy(p->info, info, sizeof info);
    }
    static void NpcRecord(uint32_t npc, uint32_t flags, uint32_t profession = 0) {
        CharCliNpcDef* d = CharCliGet()->npcs.Grow(npc);
        ASSERT_NE(d, nullptr);
        const uint32_t info[8] = {0, 0, 0, 0, flags, profession, 0, 0};
        std::memcpy(d->info, info, sizeof info);
    }
    static CharView* View(AgentId id, uint32_t characterId, uint32_t player) {
        // The agent is added before its view is created. Its position follows from the id, so
        // agents with different ids do not stand on the same spot.
        AddAgent(id, float(id) * 100.0f, 0);
        CharView* v = CharViewCreate({id, AV_TYPE_CHAR, characterId, 1, player});
        EXPECT_NE(v, nullptr);
        return v;
    }
    static uint32_t Item(uint32_t id, uint32_t type, uint32_t file) {
        bool existed = false;
        ItemCliItemSetInfo(id, file, type, 0, 0, 1, 0, 0, 0, &existed);
        return id;
    }
    static std::vector<uint32_t> Components(HandleRecord* composite) {
        std::vector<uint32_t> out;
        // Empty slots are reported as 0, so the result has nine entries and can be compared whole.
        for (uint32_t s = 0; s < 9; ++s) out.push_back(CpsGetComponentItem(composite, s));
        return out;
    }
    static std::u16string Name(uint32_t file) {
        // Room for three characters and the terminator, which is where the conversion to a string
        // stops.
        char16_t n[4];
        FileNameFromId(file, n);
        return n;
    }
};

TEST_F(CompositeTest, APlayerIsAssembledFromItsAppearanceAndVisibleEquipment) {
    // Other players' looks take the builder's second flag outside
    // explorable maps; the own character is built in mode 2 and becomes the
    // current composite.
    struct Case {
        const char* what;
        uint32_t    instance, player, local, mode, flag;
    } cases[] = {
        {"other player in a town", 0, 5, 0, 0, 1},
        {"other player outside", 1, 6, 0, 0, 0},
        {"own character in a town", 0, 7, 1, 2, 0},
    };
    AgentId id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map(c.instance, 0);
        // Being the own character means that the view's player number equals the client's. 99
        // belongs to none of the rows.
        MsCliTestSetPlayerNumber(c.local ? c.player : 99);
        ++id;
        // Equipment words: the item in the low half, its class in the high
        // half (43 when none); slot 2's word names no model file here.
        AgentRecord(id, 0x1234, {0x00050101, 0x0102, 0x00070103, 0, 0x0105}, {11, 0, 13, 0, 15});
        CharView* v = View(id, kPlayerBase + c.player, c.player);
        ASSERT_NE(v->compositePlayer, nullptr);
        EXPECT_EQ(CpsPlaceholderGetAppearance(v->compositePlayer), 0x1234u);
        // 9 is not an expected value, so an output that was left unwritten fails the checks.
        uint32_t mode = 9, flag = 9;
        CpsPlaceholderGetBuild(v->compositePlayer, &mode, &flag);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(flag, c.flag);
        const std::vector<CpsPlaceholderItem>& items = CpsPlaceholderGetItems(v->compositePlayer);
        ASSERT_EQ(items.size(), 4u);
        const uint32_t want[4][3] = {{0x101, 11, 5}, {0x102, 0, 43}, {0x103, 13, 7}, {0x105, 15, 43}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(items[i].item, want[i][0]) << i;
            EXPECT_EQ(items[i].dye, want[i][1]) << i;
            EXPECT_EQ(items[i].flags, want[i][2]) << i;
        }
        EXPECT_EQ(v->model, v->composite);
        EXPECT_NE(v->animSet, nullptr);
        EXPECT_EQ(CpsGetCurrent() == v->compositePlayer, c.local != 0);
    }
    // A player without an appearance of its own wears its player record's,
    // with no equipment.
    PlayerRecord(8, 0x777);
    // Agent 40 has no agent record, so the appearance 0x777 can only come from the player record.
    CharView* bare = View(40, kPlayerBase + 8, 8);
    ASSERT_NE(bare->compositePlayer, nullptr);
    EXPECT_EQ(CpsPlaceholderGetAppearance(bare->compositePlayer), 0x777u);
    EXPECT_TRUE(CpsPlaceholderGetItems(bare->compositePlayer).empty());
}

TEST_F(CompositeTest, OtherCharactersWearTheirDefinitionAndARebuildDropsEveryLinkObjectAtOnce) {
    CpsPlaceholderSetCharacter(kNpcBase + 3, "name npc\nbounds 1 25 80 0\nfinish 2\n", 50.0f);
    NpcRecord(3, 0);
    CharView* v = View(20, kNpcBase + 3, 0);
    EXPECT_EQ(v->compositePlayer, nullptr);
    ASSERT_NE(v->model, nullptr);
    EXPECT_EQ(v->model, v->composite);
    EXPECT_EQ(std::u16string(ModelGetFileNameText(v->model)), u"npc");
    // The definition's scale of 50 is outside any sane range.
    EXPECT_EQ(LogCount("model scale 50 of agent 20 clamped"), 1u);
    EXPECT_LT(v->scale, 20.0f);

    // A rebuild (the professions changed) does not wait for fading models.
    CharViewAttach(v, 1, 4, 9001, 1.0f, CV_ATTACH_NO_WAIT);
    CharViewAttach(v, 6, 0, 9002, 1.0f, CV_ATTACH_NO_WAIT);
    ASSERT_EQ(CharViewLinkCount(v, CV_LINK_ALL), 2u);
    HModel before = v->model;
    // The extra reference keeps the old model alive over the rebuild. Without it the new model
    // could be placed at the same address, and the comparison below would fail for no good reason.
    ModelAddRef(before);
    CharViewBuildComposite(v);
    EXPECT_EQ(CharViewLinkCount(v, CV_LINK_ALL), 0u);
    EXPECT_NE(v->model, before);
    EXPECT_NE(v->model, nullptr);
    ModelClose(before);
}

// The part number is the component slot. Slot 3 holds an item with flags 0x4000, which gives
// 0x200; slot 2 has 0x811, which gives 0x23. Parts 4 and 0 have no item, so their mask is empty
// and they answer 0x8.
TEST_F(CompositeTest, APlayersBodyPartsAnswerTheItemClassesOfTheirSlots) {
    CpsPlaceholderSetItemSlot(0x201, 3, 0x4000);  // legs
    CpsPlaceholderSetItemSlot(0x202, 2, 0x811);   // chest
    AgentRecord(30, 0x10, {0, 0, 0x202, 0x201});
    CharView* v = View(30, kPlayerBase + 5, 5);
    ASSERT_NE(v->compositePlayer, nullptr);
    struct Case {
        uint32_t part, cls;
    } cases[] = {{3, 0x200}, {2, 0x23}, {4, 0x8}, {0, 0x8}};
    for (const Case& c : cases) EXPECT_EQ(CharViewHitClass(v, c.part), c.cls) << c.part;
    // A character built from its definition answers its model's flags.
    CpsPlaceholderSetCharacter(kNpcBase + 4, "flags 0x80\n", 1.0f);
    CharView* npc = View(31, kNpcBase + 4, 0);
    // The view has no player composite, so the answer comes from the flags 0x80 of the definition.
    EXPECT_EQ(CharViewHitClass(npc, 3), 0x80u);
}

// Two independent parts: the tabard needs a guild with a known tabard, the team emblem needs
// mission flag 0x40000, and with both the player wears both. Off team maps CVF_TEAM_COLOUR_OFF
// takes the tabard away too.
TEST_F(CompositeTest, PlayersWearTheirGuildsTabardOrTheirTeamsEmblem) {
    GuildTabard tabard{};
    tabard.bytes[0] = 0x2A;
    GuCliPlaceholderSetTabard(4, tabard);
    struct Case {
        const char* what;
        uint32_t    mapFlags, guild, team, suppressed;
        bool        tabard;
        uint32_t    emblemTeam;
    } cases[] = {
        {"guild, no team map", 0, 4, 2, 0, true, 0},
        {"guild on a team map", 0x40000, 4, 2, 0, true, 2},
        {"unknown guild on a team map", 0x40000, 9, 2, 0, false, 2},
        {"no guild, no team map", 0, 0, 2, 0, false, 0},
        {"team colour suppressed off team maps", 0, 4, 2, 1, false, 0},
    };
    AgentId id = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map(1, c.mapFlags);
        AgentRecord(++id, 0x20);
        CharView* v = View(id, kPlayerBase + 5, 5);
        ASSERT_NE(v->compositePlayer, nullptr);
        v->charCopy.guildIndex = uint16_t(c.guild);
        v->charCopy.teamIndex = uint8_t(c.team);
        if (c.suppressed) v->viewFlags |= CVF_TEAM_COLOUR_OFF;
        // Guild, team and flag were written straight into the view, so the colours have to be
        // applied by hand. The emblem is still not rebuilt until the first Animate.
        CharViewApplyColours(v);
        EXPECT_EQ(CpsPlaceholderGetEmblem(v->compositePlayer).rebuilds, 0u);  // not drawn yet
        v->Animate(0, 0.0f, nullptr);
        const CpsPlaceholderEmblem e = CpsPlaceholderGetEmblem(v->compositePlayer);
        EXPECT_GE(e.rebuilds, 1u);
        EXPECT_EQ(e.tabard, c.tabard);
        // Byte 0 is the only one set in the tabard, so its first word is 0x2A.
        EXPECT_EQ(e.tabardWord, c.tabard ? 0x2Au : 0u);
        EXPECT_EQ(e.team, c.emblemTeam);
    }
}

TEST_F(CompositeTest, APortraitCopiesTheLookAndTheRebuildKeepsTheNineSlots) {
    PlayerRecord(5, 0x55);
    CpsPlaceholderSetItemSlot(0x301, 2, 0);
    // The agent record says 0x66 and the player record 0x55, so that the portrait's appearance
    // shows which of the two it was made from.
    AgentRecord(60, 0x66, {0, 0, 0x301});
    CharView* v = View(60, kPlayerBase + 5, 5);
    ASSERT_NE(v->compositePlayer, nullptr);
    // Slots 0 and 8 are set by hand and are not in the agent record. A rebuild that read just the
    // record would lose them and keep only 0x301 in slot 2.
    CharViewSetComponent(v, 0, 0x310);
    CharViewSetComponent(v, 8, 0x318);
    const std::vector<uint32_t> nine = {0x310, 0, 0x301, 0, 0, 0, 0, 0, 0x318};
    ASSERT_EQ(Components(v->compositePlayer), nine);

    HModel model = nullptr;
    HandleRecord* composite = nullptr;
    CharViewMakePortrait(v, &model, &composite);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(composite, nullptr);
    EXPECT_NE(composite, v->compositePlayer);
    // The player record's appearance, in mode 0, with the nine slots.
    EXPECT_EQ(CpsPlaceholderGetAppearance(composite), 0x55u);
    uint32_t mode = 9, flag = 9;
    CpsPlaceholderGetBuild(composite, &mode, &flag);
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(Components(composite), nine);
    uint32_t flags = 0;
    EXPECT_EQ(ModelGetSequenceId(model, &flags), 0x8985FC38u);
    // The portrait's model and composite belong to the caller, who closes both.
    ModelClose(model);
    HandleClose(composite);

    // While transformed, the form's look.
    CpsPlaceholderSetCharacter(kNpcBase + 9, "name beast\n", 1.0f);
    CharViewTransform(v, kNpcBase + 9);
    CharViewMakePortrait(v, &model, &composite);
    ASSERT_NE(model, nullptr);
    // For a transformed character there is no composite to hand back. The variable was used for
    // the first portrait, so the call itself has to set it to null.
    EXPECT_EQ(composite, nullptr);
    EXPECT_EQ(std::u16string(ModelGetFileNameText(model)), u"beast");
    ModelClose(model);
    CharViewUntransform(v);

    CharViewRebuildEquipment(v);
    EXPECT_EQ(Components(v->compositePlayer), nine);
}

// The record's profession steps in only when the view's own primary is 0 and the record has one of
// the flags 0x20, 0x2000 or 0x10; with 0x8 the answer stays 0. In the last row the view's own 3
// wins over the record's 4.
TEST_F(CompositeTest, TheProfessionOfARecordStandsInForAMissingPrimary) {
    struct Case {
        uint32_t flags, copyPrimary, recordProfession, primary;
    } cases[] = {{0x20, 0, 4, 4}, {0x2000, 0, 6, 6}, {0x10, 0, 2, 2}, {0x8, 0, 4, 0}, {0x20, 3, 4, 3}};
    AgentId id = 70;
    for (const Case& c : cases) {
        NpcRecord(id, c.flags, c.recordProfession);
        CharView* v = View(id, kNpcBase + id, 0);
        v->charCopy.primaryProfession = uint8_t(c.copyPrimary);
        v->charCopy.secondaryProfession = 9;
        EXPECT_EQ(CharViewGetProfession(v, 0), c.primary) << std::hex << c.flags;
        EXPECT_EQ(CharViewGetProfession(v, 1), 9u);
        ++id;
    }
}

TEST_F(CompositeTest, AQuestMarkerTakesTheModelOfTheRecordFlagsAndOnlyOneShows) {
    ConstPlaceholderSetNpcMarker(2, ConstNpcMarkerDef{{0, 7002, 7012, 7022}});
    ConstPlaceholderSetNpcMarker(3, ConstNpcMarkerDef{{0, 7003, 7013, 7023}});
    struct Case {
        uint32_t flags, file;
    } cases[] = {{0, 7002}, {0x40, 7012}, {0x80, 7022}, {0xC0, 7012}};
    AgentId id = 80;
    for (const Case& c : cases) {
        NpcRecord(id, c.flags);
        CharView* v = View(id, kNpcBase + id, 0);
        CharViewShowQuestMarker(v, 2);
        ASSERT_EQ(CharViewLinkCount(v, 3), 1u);
        const IAgentView::LinkObject* o = CharViewFindLink(v, 3, 2);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(std::u16string(ModelGetFileNameText(o->models[0])), Name(c.file)) << std::hex << c.flags;
        EXPECT_TRUE(v->viewFlags & CVF_QUEST_MARKER);
        ++id;
    }
    // Another marker takes the place of the first; hiding clears both the
    // object and the flag.
    CharView* v = AvCharFind(80);
    ASSERT_NE(v, nullptr);
    // Agent 80 still shows marker 2 from the loop. The first call replaces it, and the second must
    // not add another object for the same marker.
    CharViewShowQuestMarker(v, 3);
    CharViewShowQuestMarker(v, 3);
    EXPECT_EQ(CharViewLinkCount(v, 3), 1u);
    EXPECT_NE(CharViewFindLink(v, 3, 3), nullptr);
    CharViewHideQuestMarker(v);
    EXPECT_EQ(CharViewLinkCount(v, 3), 0u);
    EXPECT_FALSE(v->viewFlags & CVF_QUEST_MARKER);
}

// A nonzero item decides alone: when it is unknown the name is empty. For an effect, entry 1 is
// the usual model and entry 2 the territory variant; effect 200 has 0 there, so it falls back to
// 5200. Ids without a definition, up to 0xFFFFFFFF, must give an empty name and not an access past
// the table.
TEST_F(CompositeTest, AMissileFliesTheItemsModelOrTheEffectsModel) {
    CharView* v = View(90, kNpcBase + 1, 0);
    Item(0x401, 36, 61234);
    ConstPlaceholderSetEffect(143, ConstEffectDef{{0, 5143, 6143, 0}});
    ConstPlaceholderSetEffect(200, ConstEffectDef{{0, 5200, 0, 0}});
    struct Case {
        const char* what;
        uint32_t    item, effect;
        int         territory;
        uint32_t    file;  // 0: no name
    } cases[] = {
        {"the item's model", 0x401, 0, 0, 61234},
        {"an item nobody reported", 0x499, 0, 0, 0},
        {"the effect's model", 0, 143, 0, 5143},
        {"the territory variant", 0, 143, 1, 6143},
        {"no territory variant of its own", 0, 200, 1, 5200},
        {"an effect without a model", 0, 300, 0, 0},
        {"no effect id", 0, 2077, 0, 0},
        {"an effect id beyond the table", 0, 0xFFFFFFFF, 0, 0},
    };
    for (const Case& c : cases) {
        MsCliPlaceholderSetTerritoryVariant(c.territory);
        // The buffer starts with text in it, so an empty result shows that the call wrote the
        // terminator itself.
        char16_t out[4] = {u'x', u'x', u'x', 0};
        CharViewMissileFile(v, c.item, c.effect, out);
        EXPECT_EQ(std::u16string(out), c.file ? Name(c.file) : u"") << c.what;
    }
    // TearDown does not reset the territory variant, so it is put back here.
    MsCliPlaceholderSetTerritoryVariant(0);
}

}  // namespace
