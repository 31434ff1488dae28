// The character preview helpers: which idle sequence a weapon kind plays,
// what one slot puts into the composite (hiding, unknown items, the
// two-handed rule, main hand over off hand), and the shared preview lights.
#include "Ui/Controls/UiCharModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Client/State/ItemCli.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

namespace {

// The idle sequence ids as the id space numbers the letters (a 0, b 1,
// c 2, d 3, h 7, p 14, r 16, s 17, t 18, u 19, w 20, y 22), and the id of
// an empty place.
const std::map<char, uint32_t> kLetterNumber = {{'a', 0},  {'b', 1},  {'c', 2},  {'d', 3},
                                                {'h', 7},  {'p', 14}, {'r', 16}, {'s', 17},
                                                {'t', 18}, {'u', 19}, {'w', 20}, {'y', 22}};
// The sum is unsigned on purpose: the id of 'a' is 805306368 + 1501953061 = 2307259429, which fits
// in 32 bits but not in a signed int.
constexpr uint32_t kEmptyPlace = 0x30000000u + 65302307u;
uint32_t LetterId(char c) { return 0x30000000u + 23u * 65302307u + kLetterNumber.at(c); }

// A player description carrying one sequence of each letter given (and of
// the empty place for '-'), keyed by its id.
std::string Sequences(const std::string& letters) {
    // The box line is always present, so an empty string still gives a model, just one without
    // sequences. Tests find sequences by id and should not rely on the order of the letters given.
    std::string d = "box -1 -1 -2 1 1 0 0x808080\n";
    for (char c : letters) d += "seq " + std::to_string(c == '-' ? kEmptyPlace : LetterId(c)) + " 0 1.5\n";
    return d;
}

// Ids that SetUp registers, except kUnknown, which must stay unregistered because tests use it as
// the item the client state does not know.
enum Item : uint32_t {
    kMainOneHanded = 101,  // kind 24
    kOffHand = 102,        // kind 5
    kTwoHanded = 103,      // kind 15, two-handed
    kArmour = 104,
    kUnknown = 999,
};

class UiCharModelTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the other members and destroyed after them, once
    // TearDown has closed the models.
    grtest::TestDevice device;
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    HCompositePlayer composite = nullptr;
    HModel model = nullptr;

    // The context must point at the block before the item state is fetched and filled. TearDown
    // goes the other way: handles are closed first, then the context is cleared, and only then is
    // the block destroyed.
    void SetUp() override {
        ExeSetContext(block);
        ItemCliGet();
        const struct {
            uint32_t id, kind, flags;
        } items[] = {{kMainOneHanded, 24, 0}, {kOffHand, 5, 0}, {kTwoHanded, 15, UI_CHAR_MODEL_TWO_HANDED},
                     {kArmour, 0, 0}, {201, 1, 0}, {202, 2, 0}, {203, 12, 0}, {204, 27, 0}, {205, 28, 0},
                     {206, 6, 0}, {207, 22, 0}, {208, 26, 0}, {209, 32, 0}, {210, 35, 0}, {211, 36, 0},
                     {212, 3, 0}, {213, 46, 0}};
        for (const auto& i : items) {
            bool existed;
            // The call needs somewhere to write existed, but the value is not read; success is
            // judged by the returned pointer.
            ASSERT_NE(ItemCliItemSetInfo(i.id, 500 + i.id, i.kind, 0, 0, 0, 0, i.flags, 0, &existed), nullptr);
        }
        GrLightResetAll();
    }
    void TearDown() override {
        Drop();
        CpsPlaceholderSetPlayerModel("");
        ModelSetPreviewMode(0);
        GrLightResetAll();
        ExeSetContext(nullptr);
        PropDestroy(block);
    }
    // Replaces the current player. The description has to be set before CpsCreatePlayer, which
    // builds the model from it. A failed assertion here returns only from Make, not from the test
    // that called it.
    void Make(const std::string& description) {
        Drop();
        CpsPlaceholderSetPlayerModel(description);
        composite = CpsCreatePlayer(3, 0, 0, Vec3{0, 0, 0}, &model, nullptr);
        ASSERT_TRUE(composite && model);
    }
    // Clears both members after closing, so Make and TearDown can each call it without closing a
    // handle twice. ModelClose is also reached with a null model, as on the first Make.
    void Drop() {
        if (composite) HandleClose(composite);
        ModelClose(model);
        composite = nullptr;
        model = nullptr;
    }
    // The letter of the sequence playing ('0' for index 0 of a model without
    // that letter, '\0' for none).
    char Playing(const std::string& letters, uint32_t* flags = nullptr) {
        // Turns the playing index back into a letter by looking up each carried id and comparing
        // its first index. The count is tested before first is used, because an id the model lacks
        // has no meaningful index.
        const int32_t index = ModelGetPlaying(model, flags, nullptr);
        if (index < 0) return '\0';
        ModelSequenceInfo info;
        ModelGetSequence(model, uint32_t(index), &info);
        int32_t first;
        uint32_t count;
        for (char c : letters) {
            ModelFindSequences(model, c == '-' ? kEmptyPlace : LetterId(c), &first, &count);
            if (count && first == index) return c;
        }
        return '0';
    }
};

// Each row string lists letters in order of preference. For kind 24 the row is "stuhbcr"; a model
// carrying "crb" lacks s, t, u and h, so b is played although c and r are there too.
TEST_F(UiCharModelTest, EachWeaponKindPlaysTheFirstIdleOfItsRowThatTheModelCarries) {
    struct Case {
        uint32_t    item;
        const char* carried;
        char        played;
    };
    const Case cases[] = {
        {0, "abcdhprstuwy", 'u'},  // no item: row 0
        {kMainOneHanded, "abcdhprstuwy", 's'}, {201, "abcdhprstuwy", 'w'}, {202, "abcdhprstuwy", 'w'},
        {203, "abcdhprstuwy", 'w'}, {204, "abcdhprstuwy", 'w'}, {kTwoHanded, "abcdhprstuwy", 'h'},
        {kOffHand, "abcdhprstuwy", 'b'}, {205, "abcdhprstuwy", 't'}, {206, "abcdhprstuwy", 'p'},
        {207, "abcdhprstuwy", 'r'}, {208, "abcdhprstuwy", 'c'}, {209, "abcdhprstuwy", 'd'},
        {210, "abcdhprstuwy", 'y'}, {211, "abcdhprstuwy", 'a'},
        {212, "abcdhprstuwy", 'u'},  // a kind of no row: row 0
        {213, "abcdhprstuwy", 'u'},  // the kind that stands for no item
        // Later choices when the first letters are missing.
        {kMainOneHanded, "crb", 'b'},   // "stuhbcr"
        {209, "ch", 'h'},               // "dswtuhc"
        {0, "r-", 'r'},                 // "usthbcr", r last
        {0, "-a", '-'},                 // only the empty place of row 0
        {kMainOneHanded, "ya", '0'},    // nothing of the row: sequence 0 (here 'a')
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " carrying " << c.carried);
        Make(Sequences(c.carried));
        uint32_t flags = 0;
        UiCharModelPlayIdle(model, c.item, 0);
        // The fallback is checked by index, since Playing would name the letter found at index 0
        // rather than return '0'.
        if (c.played == '0') {
            EXPECT_EQ(ModelGetPlaying(model, nullptr, nullptr), 0);
        } else {
            EXPECT_EQ(Playing(std::string(c.carried)), c.played);
        }
        ModelGetPlaying(model, &flags, nullptr);
        EXPECT_EQ(flags, 16u);
        // The last argument asks for looping and adds bit 2 to the play flags: 16 becomes 18.
        UiCharModelPlayIdle(model, c.item, 1);
        ModelGetPlaying(model, &flags, nullptr);
        EXPECT_EQ(flags, 18u);
    }
    // A model without any sequence is asked for sequence 0 and plays nothing.
    Make("box 0 0 -1 1 1 0 0x808080\n");
    UiCharModelPlayIdle(model, kMainOneHanded, 0);
    EXPECT_EQ(ModelGetPlaying(model, nullptr, nullptr), -1);
}

TEST_F(UiCharModelTest, SettingASlotEquipsKnownItemsHidesAndFollowsTheWeapons) {
    // Differs from 0 and from every item id used here, so a slot that was emptied can be told from
    // one that was never written.
    constexpr uint32_t kUntouched = 0xBAD;
    struct Case {
        const char* what;
        // Indexed by slot, with the main hand in 0 and the off hand in 1. Entries a row leaves out
        // are zero, meaning no item.
        uint32_t    items[9];
        bool        dyes;
        uint32_t    slot, flags;
        // Component items of slots 0, 1 and the slot set (kUntouched: not set).
        uint32_t    main, off, set;
        char        played;  // '\0': no idle played
    };
    // Setting slot 0 or 1 is expected to write both weapon slots, so those rows never have
    // kUntouched in main or off; the other slots leave the weapons and the idle alone. Compare two
    // rows: slot 1 without a main hand plays the off hand's 'b', while slot 0 with an unknown main
    // hand plays 'u', the idle of no item, though the off hand is still equipped.
    const Case cases[] = {
        {"two-handed main empties the off hand", {kTwoHanded, kOffHand}, true, 1, 0, kTwoHanded, 0, 0, 'h'},
        {"two-handed main set from slot 0", {kTwoHanded, kOffHand}, true, 0, 0, kTwoHanded, 0, kTwoHanded, 'h'},
        {"slot 1 with a main hand plays the main hand", {kMainOneHanded, kOffHand}, true, 1, 0, kMainOneHanded,
         kOffHand, kOffHand, 's'},
        {"slot 1 without a main hand plays the off hand", {0, kOffHand}, true, 1, 0, 0, kOffHand, kOffHand, 'b'},
        {"slot 0 plays the main hand", {kMainOneHanded, kOffHand}, true, 0, 0, kMainOneHanded, kOffHand,
         kMainOneHanded, 's'},
        {"an unknown main hand is dropped", {kUnknown, kOffHand}, true, 0, 0, 0, kOffHand, 0, 'u'},
        {"an unknown off hand is dropped", {kMainOneHanded, kUnknown}, true, 1, 0, kMainOneHanded, 0, 0, 's'},
        {"an unknown armour leaves the slot empty", {0, 0, 0, kUnknown}, true, 3, 0, kUntouched, kUntouched, 0,
         '\0'},
        {"a known armour", {0, 0, 0, kArmour}, true, 3, 0, kUntouched, kUntouched, kArmour, '\0'},
        {"slot 4 hidden", {0, 0, 0, 0, kArmour}, true, 4, UI_CHAR_MODEL_HIDE_SLOT4, kUntouched, kUntouched, 0,
         '\0'},
        {"slot 4 shown", {0, 0, 0, 0, kArmour}, true, 4, UI_CHAR_MODEL_HIDE_SLOT7 | UI_CHAR_MODEL_HIDE_SLOT8,
         kUntouched, kUntouched, kArmour, '\0'},
        {"slot 7 hidden", {0, 0, 0, 0, 0, 0, 0, kArmour}, true, 7, UI_CHAR_MODEL_HIDE_SLOT7, kUntouched,
         kUntouched, 0, '\0'},
        {"slot 8 hidden", {0, 0, 0, 0, 0, 0, 0, 0, kArmour}, true, 8, UI_CHAR_MODEL_HIDE_SLOT8, kUntouched,
         kUntouched, 0, '\0'},
        {"slot 8 shown", {0, 0, 0, 0, 0, 0, 0, 0, kArmour}, false, 8, UI_CHAR_MODEL_HIDE_SLOT4, kUntouched,
         kUntouched, kArmour, '\0'},
        {"the flags that hide do not hide the weapons", {kMainOneHanded, kOffHand}, false, 1, 0xD, kMainOneHanded,
         kOffHand, kOffHand, 's'},
    };
    // Each slot has its own dye, 10 plus the slot number, so a dye taken from the wrong slot shows
    // up.
    const uint32_t dyes[9] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    // One letter for each outcome in the table: b for the off hand, h for the two-handed weapon, s
    // for the one-handed one and u for no item.
    const std::string letters = "bhsu";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(Sequences(letters));
        // Has to follow Make, which creates a new composite. Item and dye both get the marker, so
        // the later checks can see that neither was written.
        for (uint32_t s = 0; s < 9; ++s) CpsSetComponent(composite, s, kUntouched, kUntouched);
        UiCharModelSetSlot(composite, model, c.items, c.dyes ? dyes : nullptr, c.slot, c.flags);
        auto expect = [&](uint32_t slot, uint32_t want) {
            uint32_t item, dye;
            CpsPlaceholderGetComponent(composite, slot, &item, &dye);
            EXPECT_EQ(item, want) << "slot " << slot;
            // With dyes, slot 3 expects 13; with a null dye array an equipped slot expects 0. The
            // dye of an emptied slot is not compared.
            const uint32_t wantDye = want == kUntouched ? kUntouched : want == 0 ? 0 : c.dyes ? dyes[slot] : 0;
            if (want != 0) {
                EXPECT_EQ(dye, wantDye) << "slot " << slot;
            }
        };
        expect(0, c.main);
        expect(1, c.off);
        // For slots 0 and 1 this repeats one of the two checks above, so set must agree with main
        // or off in those rows.
        expect(c.slot, c.set);
        for (uint32_t s = 2; s < 9; ++s)
            if (s != c.slot) expect(s, kUntouched);
        // The model is new in every row, so '\0' means that setting the slot started no idle.
        EXPECT_EQ(Playing(letters), c.played);
    }
    // The loop flag of the weapons' idle.
    Make(Sequences(letters));
    const uint32_t weapons[9] = {kMainOneHanded};
    uint32_t flags = 0;
    // UI_CHAR_MODEL_LOOP_IDLE must reach the idle as its loop argument, giving the same 18 as a
    // direct looping call.
    UiCharModelSetSlot(composite, model, weapons, nullptr, 0, UI_CHAR_MODEL_LOOP_IDLE);
    ModelGetPlaying(model, &flags, nullptr);
    EXPECT_EQ(flags, 18u);
}

TEST_F(UiCharModelTest, PreviewsThatHoldTheLightsShareOneZoneUntilTheLastRelease) {
    struct Case {
        uint32_t previewMode;
        float    factor;
    };
    // The factor scales diffuse and ambient alike and leaves the direction alone: an ambient of
    // 112 is 112 / 255 = 0.439 in mode 0 and 0.220 in mode 1.
    for (const Case c : {Case{0, 1.0f}, Case{1, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << "preview mode " << c.previewMode);
        ModelSetPreviewMode(c.previewMode);
        // Taken before the first hold, so the comparison at the end of the pass shows whether the
        // zone or its lights outlive the last release.
        const uint32_t handles = HandleLiveCount();
        UiCharModelAcquireLights();
        HandleRecord* zone = UiCharModelGetLightZone();
        ASSERT_NE(zone, nullptr);
        UiCharModelAcquireLights();
        EXPECT_EQ(UiCharModelGetLightZone(), zone);
        // Borrowed from the zone handle, so z and the light pointers taken from it may be used
        // only while a hold remains.
        const GrLightZone* z = GrLightZoneFromHandle(zone);
        ASSERT_EQ(z->lights.size(), 2u);
        // The zone's own order is not ours: the first record is the dimmer red.
        std::vector<const GrLight*> lights(z->lights.begin(), z->lights.end());
        // Sorting by red gives a fixed order: 134 / 255 * 0.347 = 0.182 comes before 255 / 255 *
        // 0.323232 = 0.323. Both scale by the same factor, so the order is the same in either
        // mode.
        std::sort(lights.begin(), lights.end(), [](auto* a, auto* b) { return a->diffuse[0] < b->diffuse[0]; });
        struct Want {
            // Colours are on a 0 to 255 scale. The intensity applies to the diffuse colour only,
            // not to the ambient one.
            float colour[3], intensity, ambient[3];
            Vec3  direction;
        };
        const Want want[2] = {{{134, 164, 209}, 0.347f, {112, 98, 98}, {0.219465f, -0.845841f, 0.484308f}},
                              {{255, 205, 125}, 0.323232f, {0, 0, 0}, {0, -1, 0}}};
        for (uint32_t i = 0; i < 2; ++i) {
            const GrLight* l = lights[i];
            const Vec3& d = want[i].direction;
            // The first direction is about 0.99908 long, so without this division its y would be
            // off by about 0.0008, well beyond the 1e-5 tolerance. The light is expected to keep
            // the unit direction in its position field.
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            EXPECT_EQ(l->kind, 0);
            for (uint32_t k = 0; k < 3; ++k) {
                EXPECT_NEAR(l->diffuse[k], want[i].colour[k] / 255.0f * want[i].intensity * c.factor, 1e-6f);
                EXPECT_NEAR(l->ambient[k], want[i].ambient[k] / 255.0f * c.factor, 1e-6f);
            }
            EXPECT_NEAR(l->position.x, d.x / length, 1e-5f);
            EXPECT_NEAR(l->position.y, d.y / length, 1e-5f);
            EXPECT_NEAR(l->position.z, d.z / length, 1e-5f);
        }

        const float rect[4] = {0, 0, 1, 1};
        HGrMaterial material = GrBuildColorMaterialDefault(0xFF808080u);
        Array<HandleRecord*> models;
        ArrayAdd(&models, GrBuildQuadModel(rect, 1, 0, material));
        ArrayAdd(&models, GrBuildQuadModel(rect, 1, 0, material));
        // Both models of the list must end up with the shared zone itself, which is why the
        // pointers are compared.
        UiCharModelApplyLights(&models);
        for (uint32_t i = 0; i < models.count; ++i)
            EXPECT_EQ(GrModelFromHandle(models[i])->lightZone, z);
        // The test owns the two models and their material. They are closed before the final count,
        // which would otherwise include them.
        for (uint32_t i = 0; i < models.count; ++i) HandleClose(models[i]);
        HandleClose(material);

        // Two acquires need two releases: the first must leave the same zone in place, and the
        // second must remove it.
        UiCharModelReleaseLights();
        EXPECT_EQ(UiCharModelGetLightZone(), zone);  // one hold is left
        UiCharModelReleaseLights();
        EXPECT_EQ(UiCharModelGetLightZone(), nullptr);
        EXPECT_EQ(HandleLiveCount(), handles);
    }
}

}  // namespace
