// A character's weapons: the stance and sound class of the held items, the
// held-item modes and sheathed weapons of the state flags, equipping,
// hiding, the hit location classes and the composite scale's range.
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/MsCliTeam.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewLink.h"
#include "Engine/AgentView/CharViewState.h"
#include "Tests/Engine/AgentView/CharViewQueueFixture.h"

namespace {

using namespace cvtest;

// Fixture for the weapon tests. The view is given items by id alone, so a type has to be reported
// to the item client through Item before CharViewSetWeapons or CharViewEquip can make use of it;
// an id that was not reported counts as unknown.
class AppearanceTest : public QueueTest {
protected:
    void SetUp() override {
        // The base fixture comes up first and goes down last, so the item client's lifetime lies
        // inside it.
        QueueTest::SetUp();
        PropSetSlot(ITEMCLI_SLOT, ItemCliCreate());
    }
    void TearDown() override {
        ItemCliDestroy(PropGetSlot(ITEMCLI_SLOT));
        // The slot is emptied after the client is destroyed, so that no later lookup through
        // ITEMCLI_SLOT finds a dangling pointer.
        PropSetSlot(ITEMCLI_SLOT, nullptr);
        QueueTest::TearDown();
    }
    // An item of a type with its 598 and 587 modifier arguments (0xFFFF: none).
    static uint32_t Item(uint32_t id, uint32_t type, uint32_t m598 = 0xFFFF, uint32_t m587 = 0xFFFF) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(id, 0x1000 + id, type, 0, 0, 1, 0, 0, 0, &existed);
        std::vector<uint32_t> mods;
        // A modifier word holds its id from bit 20 up and the argument from bit 8: 598 with
        // argument 1 gives 0x25600100. An argument must stay below 0x1000, or it would run into
        // the id bits.
        if (m598 != 0xFFFF) mods.push_back(598u << 20 | m598 << 8);
        if (m587 != 0xFFFF) mods.push_back(587u << 20 | m587 << 8);
        ItemCliItemSetName(it, 0, 1, u"item", mods);
        return id;
    }
    // Flattens the view's link objects into pairs in list order. Tests compare whole vectors, so
    // an expected row must name the objects in that order too, and an extra or missing object
    // fails it. The file comes from the first model of an object; further models are not looked
    // at.
    static std::vector<std::pair<uint32_t, uint32_t>> Links(CharView* v) {
        std::vector<std::pair<uint32_t, uint32_t>> out;  // {kind, file}
        for (auto* o = static_cast<IAgentView::LinkObject*>(ListHead(&v->linkObjects)); o;
             o = static_cast<IAgentView::LinkObject*>(ListNext(&v->linkObjects, o)))
            out.push_back({o->kind, FileIdFromName(ModelGetFileNameText(o->models[0]))});
        return out;
    }
    using L = std::vector<std::pair<uint32_t, uint32_t>>;
};

// Type 46 stands for an empty hand, both in the table and in what the view reports. The 598
// argument moves the stance (type 6 goes from 6 to 3 with argument 1), while the 587 argument
// moves the sound class and leaves the stance alone: type 22 has class 3 without it, 9 with
// argument 3, and 3 again with 99, which has no class of its own.
TEST_F(AppearanceTest, TheHeldItemsGiveTheStanceAndTheWeaponSoundClass) {
    CharView* v = Make(1, Body("stance"));
    struct Case {
        uint32_t mainType, offType, m598, m587;
        uint8_t  stance, soundClass;
    } cases[] = {
        {2, 46, 0xFFFF, 0xFFFF, 2, 2},   {2, 24, 0xFFFF, 0xFFFF, 1, 2},   {36, 24, 0xFFFF, 0xFFFF, 11, 6},
        {22, 24, 0xFFFF, 0xFFFF, 7, 3},  {5, 46, 0xFFFF, 0xFFFF, 4, 1},   {6, 46, 0xFFFF, 0xFFFF, 6, 0},
        {6, 46, 1, 0xFFFF, 3, 0},        {15, 46, 0xFFFF, 0xFFFF, 3, 3},  {22, 46, 0xFFFF, 3, 7, 9},
        {22, 46, 0xFFFF, 4, 7, 12},      {26, 46, 0xFFFF, 5, 8, 13},      {26, 46, 0xFFFF, 6, 8, 8},
        {22, 46, 0xFFFF, 7, 7, 10},      {22, 46, 0xFFFF, 13, 7, 10},     {22, 46, 0xFFFF, 8, 7, 14},
        {22, 46, 0xFFFF, 11, 7, 11},     {22, 46, 0xFFFF, 99, 7, 3},      {27, 46, 0xFFFF, 0xFFFF, 2, 7},
        {28, 46, 0xFFFF, 0xFFFF, 5, 0},  {42, 46, 0xFFFF, 0xFFFF, 5, 0},  {32, 46, 0xFFFF, 0xFFFF, 9, 4},
        {35, 46, 0xFFFF, 0xFFFF, 10, 5}, {12, 46, 0xFFFF, 0xFFFF, 0, 0},  {46, 24, 0xFFFF, 0xFFFF, 1, 0},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        // A 46 in the table becomes item 0 instead of an item of type 46. The running id gives
        // each row fresh items, so no row changes an item that the view still holds from the row
        // before.
        const uint32_t main = c.mainType == 46 ? 0 : Item(++id, c.mainType, c.m598, c.m587);
        const uint32_t off = c.offType == 46 ? 0 : Item(++id, c.offType);
        CharViewSetWeapons(v, main, off);
        EXPECT_EQ(v->stance, c.stance) << c.mainType << "/" << c.offType << " " << c.m587;
        EXPECT_EQ(v->weaponSoundClass, c.soundClass) << c.mainType << " " << c.m587;
        EXPECT_EQ(v->mainHandType, c.mainType);
    }
    // An item the client does not know is no weapon.
    CharViewSetWeapons(v, 9999, 0);
    // The view held type 46 with a type 24 item in the last row, so the stance going from 1 to 0
    // shows that the off hand was emptied as well.
    EXPECT_EQ(v->mainHandType, 46);
    EXPECT_EQ(v->stance, 0);
}

// The state flags carry two values: m from bit 16 and n from bit 24. m picks the substitute models
// and the stance, n adds to them. For m = 1 and n = 2 the word is 0x02010000; with the sword it
// adds {8, 230701} and turns stance 11 into 9, with the bow it adds nothing and the stance stays
// 11.
TEST_F(AppearanceTest, HeldItemModesPutSubstituteModelsInTheHands) {
    CharView* v = Make(2, Body("modes"));
    const uint32_t sword = Item(201, 2), bow = Item(202, 5), other = Item(203, 5);
    CharViewSetWeapons(v, sword, 0);
    struct Case {
        uint32_t mainItem, m, n;
        L        links;
        uint8_t  stance;
    } cases[] = {
        {sword, 1, 0, {{9, 369360}}, 11},
        {sword, 2, 0, {{9, 369359}, {10, 369356}}, 1},
        {sword, 3, 0, {{9, 14392}}, 1},
        {bow, 3, 0, {}, 4},  // mode 3 changes nothing but for swords and type 27
        {sword, 4, 0, {{9, 14392}, {8, 158394}}, 9},
        {sword, 5, 0, {{9, 14392}}, 2},
        {sword, 1, 1, {{9, 369360}, {8, 175885}}, 11},
        {sword, 1, 2, {{9, 369360}, {8, 230701}}, 9},
        {bow, 1, 2, {{9, 369360}}, 11},
    };
    for (const Case& c : cases) {
        // The mode of the previous row is taken off before the weapons change. While a mode holds,
        // a change of weapon can apply it again, and the row would then not start from the plain
        // weapon.
        CharViewApplyStateFlags(v, 0);
        CharViewSetWeapons(v, c.mainItem, 0);
        CharViewApplyStateFlags(v, c.m << 16 | c.n << 24);
        EXPECT_EQ(Links(v), c.links) << c.m << " " << c.n << " " << c.mainItem;
        EXPECT_EQ(v->stance, c.stance) << c.m << " " << c.n << " " << c.mainItem;
    }
    // Equipping a main-hand item while mode 4 holds re-applies the mode.
    CharViewApplyStateFlags(v, 0);
    CharViewSetWeapons(v, sword, 0);
    CharViewApplyStateFlags(v, 4u << 16);
    // The new item is a type 5, whose own stance is 4. Stance 9 and the two substitute models
    // afterwards show that the mode was applied on top of the new item and not lost to it.
    CharViewEquip(v, 0, other);
    EXPECT_EQ(v->mainHandItem, other);
    EXPECT_EQ(Links(v), (L{{9, 14392}, {8, 158394}}));
    EXPECT_EQ(v->stance, 9);
}

// Flag 0x8000 sheathes. The type of the main-hand item decides both the link kind and the model,
// and types 6 and 12 get no link object at all. The expected list holds one object at most, so a
// model left over from the previous row would fail the comparison.
TEST_F(AppearanceTest, SheathedWeaponsHangAtTheirPlaceButAStaffStaysInHand) {
    CharView* v = Make(3, Body("sheath"));
    struct Case {
        uint32_t type;
        L        links;
    } cases[] = {
        {2, {{9, 153621}}},  {5, {{8, 153624}}},  {15, {{8, 153627}}}, {22, {{9, 153630}}}, {26, {{9, 153633}}},
        {27, {{9, 153636}}}, {32, {{7, 164529}}}, {35, {{8, 265607}}}, {36, {{9, 265608}}}, {6, {}},
        {12, {}},
    };
    uint32_t id = 300;
    for (const Case& c : cases) {
        // The sheath flag is cleared before the next item is equipped, so that each row goes from
        // drawn to sheathed with its own item.
        CharViewApplyStateFlags(v, 0);
        CharViewEquip(v, 0, Item(++id, c.type));
        CharViewApplyStateFlags(v, 0x8000);
        EXPECT_EQ(Links(v), c.links) << c.type;
    }
    // Held-item modes win over the sheath.
    CharViewApplyStateFlags(v, 0);
    CharViewEquip(v, 0, Item(++id, 2));
    // The word is 0x58000: the sheath bit and mode 5 together. The single link is mode 5's 14392
    // and not the 153621 that a sheathed type 2 item would show.
    CharViewApplyStateFlags(v, 0x8000 | 5u << 16);
    EXPECT_EQ(Links(v), (L{{9, 14392}}));
    // Hiding the main hand leaves nothing to sheathe.
    CharViewApplyStateFlags(v, 0x8000);
    // The item is sheathed when it is hidden, so hiding has to take away the link object that
    // already hangs there as well as clear the hand.
    CharViewHideWeapon(v, 0);
    EXPECT_EQ(v->mainHandItem, 0);
    EXPECT_EQ(Links(v), L{});
}

TEST_F(AppearanceTest, EquippingAnUnknownItemIsLoggedAndIgnored) {
    CharView* v = Make(4, Body("unknown"));
    const uint32_t sword = Item(401, 2);
    CharViewEquip(v, 0, sword);
    // Item 4444 was not reported. The equip must leave the sword in place instead of emptying the
    // hand, unlike CharViewSetWeapons, which turns an unknown main-hand item into type 46.
    CharViewEquip(v, 0, 4444);
    EXPECT_EQ(v->mainHandItem, sword);
    EXPECT_EQ(LogCount("(AgentId=4) equipped unreported item #4444"), 1u);
    CharViewEquip(v, 1, 0);  // emptying a hand is not an unknown item
    // The count runs over the whole test, so a total that is still 1 means that emptying the off
    // hand logged nothing.
    EXPECT_EQ(LogCount("unreported"), 1u);
}

// The main hand goes to component slot 0 and the off hand to slot 1, as far as the form has such
// slots. A form with one slot takes the sword and drops the shield; a form with none takes
// neither, and the transformation still goes through.
TEST_F(AppearanceTest, ATransformationPutsTheHeldItemsIntoSlotsZeroAndOneOfTheForm) {
    CharView* v = Make(6, Body("holder"));
    const uint32_t sword = Item(601, 2), shield = Item(602, 24);
    CharViewSetWeapons(v, sword, shield);
    HModel own = v->composite;
    // Forms with two, one and no component slots of their own.
    struct Case {
        uint32_t    form;
        const char* slots;
        uint32_t    slot0, slot1;
    } cases[] = {
        {0x20000081, "slots 2\n", sword, shield},
        {0x20000082, "slots 1\n", sword, 0},
        {0x20000083, "", 0, 0},
    };
    for (const Case& c : cases) {
        CpsPlaceholderSetCharacter(c.form, std::string("name beast\n") + c.slots, 1.0f);
        CharViewTransform(v, c.form);
        // The checks below read transformComposite, so the row stops the test here if the form was
        // not put on.
        ASSERT_EQ(v->model, v->transformComposite) << c.form;
        EXPECT_EQ(CpsGetCharacterComponent(v->transformComposite, 0), c.slot0) << c.form;
        EXPECT_EQ(CpsGetCharacterComponent(v->transformComposite, 1), c.slot1) << c.form;
        EXPECT_EQ(CpsGetCharacterComponent(v->transformComposite, 2), 0u) << c.form;
        // The character keeps holding them, and its own form is untouched.
        EXPECT_EQ(v->mainHandItem, sword);
        EXPECT_EQ(v->offHandItem, shield);
        // The character's own body has no component slots, and the transformation must not give it
        // any: the components belong to the form's composite, which is gone again after
        // CharViewUntransform.
        EXPECT_EQ(CpsGetCharacterSlotCount(own), 0u);
        CharViewUntransform(v);
        EXPECT_EQ(v->model, own);
    }
    // Empty hands leave the form's slots empty.
    CharViewSetWeapons(v, 0, 0);
    // This form has two slots, so the zeros below come from the empty hands and not from missing
    // slots. They also show that nothing is carried over from the earlier use of the same form.
    CharViewTransform(v, 0x20000081);
    EXPECT_EQ(CpsGetCharacterComponent(v->transformComposite, 0), 0u);
    EXPECT_EQ(CpsGetCharacterComponent(v->transformComposite, 1), 0u);
    CharViewUntransform(v);
}

// Each known bit is mapped by itself and the results are joined: 0x811 is 0x800, 0x10 and 0x1,
// which give 0x2, 0x20 and 0x1, together 0x23. Bit 0x2 has no class, so alone it ends in the
// fallback 0x8, but in 0x4002 the other bit already gives 0x200 and the fallback is not added.
TEST_F(AppearanceTest, HitLocationClassesMapBitByBitAndAnEmptyMaskIsClassEight) {
    struct Case {
        uint32_t flags, cls;
    } cases[] = {
        {0x0, 0x8},     {0x1, 0x1},     {0x10, 0x20},    {0x8, 0x40},      {0x80, 0x80},     {0x400, 0x4},
        {0x800, 0x2},   {0x100, 0x100}, {0x2000, 0x10},  {0x4000, 0x200},  {0x4002, 0x200},  {0x2, 0x8},
        {0x811, 0x23},
    };
    for (const Case& c : cases) EXPECT_EQ(CharViewHitClassOfFlags(c.flags), c.cls) << std::hex << c.flags;
}

// Both limits are exclusive: 0.05 and 20 are themselves clamped, and the result lies strictly
// between them.
TEST_F(AppearanceTest, ACompositeScaleOutsideItsRangeIsClampedAndLogged) {
    CharView* v = Make(5, Body("scale"));
    struct Case {
        float in;
        bool  clamped;
    } cases[] = {{1.0f, false}, {0.06f, false}, {19.5f, false}, {0.05f, true}, {0.0f, true}, {-3.0f, true},
                 {20.0f, true}, {1e9f, true},   {std::numeric_limits<float>::quiet_NaN(), true}};
    for (const Case& c : cases) {
        // The log keeps growing over the rows, so each row looks at the difference.
        const size_t before = LogCount("clamped");
        const float out = CharViewClampScale(v, c.in);
        // A comparison with NaN is false, so this also fails if a NaN were passed through
        // unchanged.
        EXPECT_TRUE(out > 0.05f && out < 20.0f) << c.in;
        if (!c.clamped) {
            EXPECT_EQ(out, c.in);
        }
        EXPECT_EQ(LogCount("clamped") - before, c.clamped ? 1u : 0u) << c.in;
    }
}

}  // namespace

namespace {

using namespace cvtest;

// Fixture for tests whose result depends on the map. The map, the instance type, the mission table
// and the composite definitions are global, so TearDown puts them back for the tests that follow.
class LookTest : public QueueTest {
protected:
    void TearDown() override {
        MsCliTestSetMap(0);
        MsCliTestSetInstanceType(2);
        ConstMissionPlaceholderReset();
        CpsPlaceholderClear();
        QueueTest::TearDown();
    }
    // The map the views see: its instance type and its mission flags.
    static void Map(uint32_t instanceType, uint32_t flags, uint32_t region = 0) {
        ConstMissionPlaceholderSet(7, MissionDef{region, flags, 0, 0});
        MsCliTestSetMap(7);
        MsCliTestSetInstanceType(instanceType);
        // The context is set up last, when the mission record, the current map and the instance
        // type are all those of this call. A test that changes one of them has to come through
        // here again.
        AvMapContextInit();
    }
};

// Instance type 0 is a town and mission flag 0x40000 marks a team map. Off team maps death gives
// grey, and otherwise the relation or, in a town, being a player decides. On a team map the team's
// colour wins, darkened for the dead: 0xFF, 0xD0 and 0x40 become 0xBF, 0x9C and 0x30 while alpha
// stays 0xFF. Team 9 has no colour and falls back to the relation.
TEST_F(LookTest, NameColoursFollowDeathRelationTeamsAndTowns) {
    CharView* v = Make(1, Body("named"));
    struct Case {
        const char* what;
        uint32_t    instance, flags;
        uint8_t     relation, team;
        bool        dead, player, local;
        uint32_t    teams;
        int         teamTable;
        uint32_t    colour;
    } cases[] = {
        {"ally outside", 1, 0, 1, 0, false, false, false, 0, 0, 0xFF00FF00},
        {"enemy", 1, 0, 3, 0, false, false, false, 0, 0, 0xFFFF0000},
        {"relation 6", 1, 0, 6, 0, false, false, false, 0, 0, 0xFFA0FF00},
        {"dead", 1, 0, 3, 0, true, false, false, 0, 0, 0xFFA0A0A0},
        {"team map, party table", 1, 0x40000, 3, 2, false, false, false, 0, 0, ConstColorGetPartyColor(2)},
        {"team map, team table", 1, 0x40000, 3, 2, false, false, false, 0, 1, ConstColorGetTeamColor(2)},
        {"team map, dead", 1, 0x40000, 3, 4, true, false, false, 0, 0, 0xFFBF9C30},  // 0xFFFFD040 x 3/4
        {"team map, no team, two teams", 1, 0x40000, 3, 0, false, false, false, 2, 0, 0xFFA0A0A0},
        {"team map, no team, one team", 1, 0x40000, 3, 0, false, false, false, 1, 0, 0xFFFF0000},
        {"team index out of range", 1, 0x40000, 3, 9, false, false, false, 0, 0, 0xFFFF0000},
        {"team flags in a town", 0, 0x40000, 1, 2, false, false, false, 0, 0, 0xFF00FF00},
        {"own character in town", 0, 0, 1, 0, false, true, true, 0, 0, 0xFF40FF40},
        {"other player in town", 0, 0, 1, 0, false, true, false, 0, 0, 0xFF6060FF},
        {"player outside", 1, 0, 1, 0, false, true, false, 0, 0, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        Map(c.instance, c.flags);
        MsCliTeamsClear();
        // A view without a team is grey on a team map with two teams but keeps its relation colour
        // with one, so the list is cleared and refilled for each row.
        for (uint32_t k = 1; k <= c.teams; ++k) MsCliTeamAdd({k, k, nullptr, nullptr, 0, 0, MSCLI_TEAM_NO_TERRITORY});
        v->relation = c.relation;
        v->charCopy.teamIndex = c.team;
        v->playerNumber = c.player ? 5 : 0;
        // Both bits are cleared before the row's own are set, since the rows share one view; its
        // other flags stay as they are.
        v->viewFlags = (v->viewFlags & ~(CVF_DEAD | CVF_LOCAL_PLAYER)) | (c.dead ? CVF_DEAD : 0u) |
                       (c.local ? CVF_LOCAL_PLAYER : 0u);
        EXPECT_EQ(CharViewNameColourOf(v, c.teamTable), c.colour) << c.what;
        // The facade's kind picks the table the same way.
        uint32_t out = 0;
        EXPECT_EQ(*AvCharGetNameColour(&out, 1, uint32_t(c.teamTable)), c.colour) << c.what;
    }
    v->playerNumber = 0;
    // The fixture's TearDown does not touch the team list, so the test empties it itself.
    MsCliTeamsClear();
}

TEST_F(LookTest, TeamColoursWaitForTheFirstDrawAndAGlowKeepsTheVariant) {
    Map(1, 0x40000);
    CharView* v = Make(2, Body("teamed"));
    // The team index is stored at once, but the colour and variant 10 wait for the first Animate.
    // After that first draw, CharViewSetTeam and CharViewSetGlow take effect without another one,
    // as the checks below rely on.
    CharViewSetTeam(v, 3);
    EXPECT_EQ(v->charCopy.teamIndex, 3);
    EXPECT_FALSE(ModelVariantEnabled(v->model, 10));  // not drawn yet
    v->Animate(0, 0.0f, nullptr);                     // the first draw applies them
    EXPECT_TRUE(ModelVariantEnabled(v->model, 10));
    float c[4];
    ModelGetMaterialVector(v->model, 0, c);
    const uint32_t want = ConstColorGetPartyColor(3);
    // The packed colour is 0xAARRGGBB while the material vector runs red, green, blue, alpha from
    // 0 to 1, so element 0 comes from bits 16 to 23 and element 2 from the low byte.
    EXPECT_FLOAT_EQ(c[0], float((want >> 16) & 0xFF) / 255.0f);
    EXPECT_FLOAT_EQ(c[2], float(want & 0xFF) / 255.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    CharViewSetTeam(v, 0);
    EXPECT_FALSE(ModelVariantEnabled(v->model, 10));

    // Bytes 4, 5 and 6 of the definition become red, green and blue: 51, 102 and 255 divided by
    // 255 are 0.2, 0.4 and 1.
    ConstPlaceholderSetGlow(4, ConstGlowDef{{0, 0, 0, 0, 51, 102, 255, 0}});
    CharViewSetGlow(v, 4);
    EXPECT_TRUE(ModelVariantEnabled(v->model, 10));
    ModelGetMaterialVector(v->model, 0, c);
    EXPECT_FLOAT_EQ(c[0], 0.2f);
    EXPECT_FLOAT_EQ(c[1], 0.4f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    CharViewSetTeam(v, 0);  // no team: the glow still holds the variant
    EXPECT_TRUE(ModelVariantEnabled(v->model, 10));
}

TEST_F(LookTest, ATransformationTakesTheOtherFormAndComingBackRestoresTheOwnAtOnce) {
    CharView* v = Make(3, Body("self"));
    HModel own = v->model;
    ASSERT_EQ(v->composite, own);  // the character's own form
    const uint32_t form = 0x20000077;
    // The form has a scale of 40, which has to be clamped below 20, and its only sequence is the
    // idle one, so the view must settle into its idle action.
    CpsPlaceholderSetCharacter(form, "name beast\nbounds 1 50 150 0\n" + SeqLine(Seq(kIdle), 2.0f), 40.0f);
    // This link object is there just so that the transformation has something to drop.
    CharViewAttach(v, 1, 3, 9001, 1.0f, CV_ATTACH_NO_WAIT);
    CharViewTransform(v, form);
    EXPECT_EQ(v->transformId, form);
    EXPECT_NE(v->model, own);
    EXPECT_EQ(v->model, v->transformComposite);
    EXPECT_EQ(CharViewLinkCount(v, CV_LINK_ALL), 0u);  // dropped at once
    EXPECT_EQ(LogCount("model scale 40 of agent 3 clamped"), 1u);
    EXPECT_GT(v->scale, 19.0f);
    EXPECT_LT(v->scale, 20.0f);
    EXPECT_NE(v->transformAnimSet, nullptr);
    EXPECT_EQ(v->currentAction, CharViewIdleAction(v));  // the form has no action 15

    CharViewUntransform(v);
    EXPECT_EQ(v->transformId, 0u);
    EXPECT_EQ(v->model, own);
    EXPECT_EQ(v->transformComposite, nullptr);
    EXPECT_EQ(v->transformAnimSet, nullptr);
    // The scale comes back to that of the own body; the clamped scale of the form must not stay
    // behind.
    EXPECT_FLOAT_EQ(v->scale, 1.0f);
    EXPECT_EQ(v->currentAction, CharViewIdleAction(v));
    EXPECT_EQ(v->seqName, Seq(kIdle));
}

TEST_F(LookTest, APlayerOnAMapOfRegionThreeOrNineteenWearsTheMapMarker) {
    CharView* v = Make(4, Body("marked"));
    struct Case {
        uint32_t region, player, marked;
    } cases[] = {{3, 5, 1}, {19, 5, 1}, {4, 5, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        Map(1, 0, c.region);
        // Links are cleared between rows, or the marker of region 19 would still be counted in the
        // row for region 4, which expects none.
        CharViewDetachAllBut(v, 1, CV_LINK_ALL);
        v->playerNumber = c.player;
        CharViewApplyMapMarker(v);
        CharViewApplyMapMarker(v);  // once only
        EXPECT_EQ(CharViewLinkCount(v, 2), c.marked) << c.region << " " << c.player;
    }
    v->playerNumber = 0;
}

}  // namespace

namespace {

using namespace cvtest;

// Fixture for tests that read names. Player records live in the character client, which is created
// and destroyed here in the same nesting as the item client above.
class NameTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        PropSetSlot(CHARCLI_SLOT, CharCliCreate());
    }
    void TearDown() override {
        CharCliDestroy(PropGetSlot(CHARCLI_SLOT));
        PropSetSlot(CHARCLI_SLOT, nullptr);
        MsCliTestSetInstanceType(2);
        QueueTest::TearDown();
    }
    static void Player(uint32_t number, const std::u16string& name) {
        CharCliPlayerRecord* p = CharCliGet()->players.Grow(number);
        // A failed ASSERT in a helper leaves the helper and not the test, so the test goes on
        // without the record.
        ASSERT_NE(p, nullptr);
        p->plainName = {true, name};
    }
    static std::u16string Markup(CharView* v) {
        Array<char16_t> out;
        CharViewNameMarkup(v, &out);
        // The array may have no buffer when nothing was written, which stands for an empty string.
        // The text is copied before ArrayDestroy releases it.
        std::u16string s(out.data ? out.data : u"");
        ArrayDestroy(&out);
        return s;
    }
};

// A tag needs a guild the client knows: index 9 is set but not registered, so it shows none. In a
// town the view's guild picks the text: 2068 for the own guild 3, 32577 for guild 4 with values 1
// and 2, and the ordinary 2067 for guild 6 with values 1 and 1.
TEST_F(NameTest, ThePlayersNameAndGuildTagChooseTheirTextAndTheOwnTagMayBeHidden) {
    CharView* v = Make(1, Body("named"));
    Player(5, u"Ana");
    GuCliPlaceholderSetGuild(3, u"TAG", 0, 0);
    GuCliPlaceholderSetGuild(4, u"ALLY", 1, 2);
    GuCliPlaceholderSetGuild(6, u"LOW", 1, 1);
    GuCliPlaceholderSetMyGuild(3);
    struct Case {
        const char* what;
        uint32_t    instance, guild;
        bool        local, hidden;
        uint32_t    textId;
        bool        tag;
    } cases[] = {
        {"no guild", 1, 0, false, false, 0, false},
        {"unknown guild", 1, 9, false, false, 0, false},
        {"outside towns", 1, 3, false, false, 2067, true},
        {"own guild in town", 0, 3, false, false, 2068, true},
        {"allied guild in town", 0, 4, false, false, 32577, true},
        {"low alliance role in town", 0, 6, false, false, 2067, true},
        {"own tag shown", 1, 3, true, false, 2067, true},
        {"own tag hidden", 1, 3, true, true, 0, false},
        {"hiding is for the own name only", 1, 3, false, true, 2067, true},
    };
    v->playerNumber = 5;
    for (const Case& c : cases) {
        MsCliTestSetInstanceType(c.instance);
        // The instance type has just changed, so the map context is set up again before the name
        // is asked for.
        AvMapContextInit();
        v->charCopy.guildIndex = uint16_t(c.guild);
        v->viewFlags = (v->viewFlags & ~CVF_LOCAL_PLAYER) | (c.local ? CVF_LOCAL_PLAYER : 0u);
        CharCliSetOwnTagHidden(c.hidden);
        const CvNameText t = CharViewNameText(v);
        EXPECT_EQ(t.textId, c.textId) << c.what;
        ASSERT_NE(t.name, nullptr) << c.what;
        EXPECT_EQ(std::u16string(t.name), u"Ana") << c.what;
        EXPECT_EQ(t.tag != nullptr, c.tag) << c.what;
    }
    // A dead non-player's name is text 2027, in grey.
    v->playerNumber = 0;
    v->viewFlags |= CVF_DEAD;
    EXPECT_EQ(CharViewNameText(v).textId, 2027u);
    EXPECT_EQ(CharViewNameColour(v), 0xFFA0A0A0u);
}

// The number in the quote tag is the length of the raw text after it: the name has 3 + 2 + 4 = 9
// characters and the tag 7. Whatever stands within that length is text, so the brackets in the
// name open nothing, and the closing ] comes after the seven characters of the tag.
TEST_F(NameTest, NamesAndTagsGoIntoMarkupQuotedSoThatTheyCannotOpenTags) {
    CharView* v = Make(2, Body("quoted"));
    Player(7, u"<b>Bo</b>");
    GuCliPlaceholderSetGuild(8, u"<img=1>", 0, 0);
    MsCliTestSetInstanceType(1);
    AvMapContextInit();
    v->playerNumber = 7;
    EXPECT_EQ(Markup(v), u"<quote=9><b>Bo</b>");
    v->charCopy.guildIndex = 8;
    EXPECT_EQ(Markup(v), u"<quote=9><b>Bo</b> [<quote=7><img=1>]");
    // A player number the client cannot hold has no name.
    v->playerNumber = 0x10000;
    v->charCopy.guildIndex = 0;
    EXPECT_EQ(Markup(v), u"");
    v->playerNumber = 0;
}

}  // namespace
