// The equipment colour step: each picker shows its slot's piece and dye, a
// chosen dye reaches the creation context (and the server through it) and
// turns the helm display on, the helm toggle sets the context's flag, the
// head piece of professions 6 and 9 takes no dye, the emphasis follows the
// profession, and the pickers follow the item notifications.
#include "Ui/Pregame/CrItemColor.h"

#include <gtest/gtest.h>

#include "Client/Const/ConstItem.h"
#include "Engine/Controls/CtlBtn.h"
#include "Tests/Ui/Pregame/CrStepHarness.h"
#include "Ui/Controls/GmCtlColorPick.h"
#include "Ui/Controls/GmCtlItemImage.h"

namespace {

class CrItemColorTest : public crtest::StepTest {
protected:
    FrameId Group(CrContext& c) {
        group = CrItemColorCreate(root, 5, &c);
        FrameSetRect(group, {0, 0}, {256, 336});
        // Where the client's form puts the pickers (the tests load no forms).
        for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s) FrameSetRect(Picker(s), {8, 300 - 64 * float(s)}, {240, 36});
        return group;
    }
    FrameId Picker(uint32_t slot) const { return FrameGetChild(group, slot); }
    FrameId Colours(uint32_t slot) const { return FrameGetChild(Picker(slot), CR_PICK_COLORS); }
    FrameId Toggle() const { return FrameGetChild(Picker(0), CR_PICK_SHOW_HEAD); }
    uint32_t Shown(uint32_t slot) const {
        const FrameId icon = FrameGetChild(Picker(slot), CR_PICK_ITEM_ICON);
        return icon ? FrameSendMessage(icon, GM_ITEM_IMAGE_MSG_GET_ITEM, 0, 0) : 0xDEAD;
    }
    // A click on swatch `index` of a slot's colour control.
    void ClickSwatch(uint32_t slot, uint32_t index) {
        FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 1, 1, 1, 1, 0};
        FrameDispatch(FrameGetChild(Colours(slot), index), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    }
    uintptr_t Checked() const {
        uintptr_t v = 2;
        FrameSendMessage(Toggle(), CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&v));
        return v;
    }
    FrameId group = 0;
};

TEST_F(CrItemColorTest, TheDyeListIsTheEightCreationDyesInChoiceOrder) {
    uint32_t        n = 0;
    const uint32_t* d = CrItemColorDyes(&n);
    EXPECT_EQ(std::vector<uint32_t>(d, d + n), (std::vector<uint32_t>{9, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(CrItemColorDyeIndex(4), 3);
    EXPECT_EQ(CrItemColorDyeIndex(1), -1);
}

TEST_F(CrItemColorTest, PickersShowTheirSlotsPieceAndDyeAndOnlyTheHeadHasAHelmToggle) {
    CrContext& c = Make(CR_BODY_STATE);
    Equip(301, 2, 9001);  // torso piece
    Group(c);
    for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(Picker(s));
        EXPECT_EQ(GmCtlColorPickGetSelected(Colours(s)), CrItemColorDyeIndex(c.GetSlotDye(s)));
        EXPECT_EQ(Shown(s), s == CR_SLOT_TORSO ? 301u : 0u);
        EXPECT_EQ(FrameGetChild(Picker(s), CR_PICK_SHOW_HEAD) != 0, s == 0);
        EXPECT_TRUE(FrameGetChild(group, s + CR_ITEM_PICKERS)) << "label";
    }
}

TEST_F(CrItemColorTest, ChoosingADyeAsksTheServerAndChoosingAHeadDyeShowsTheHelm) {
    CrContext& c = Make(CR_BODY_STATE);
    Group(c);
    ASSERT_FALSE(c.TestFlags(CR_FLAG_SHOW_HELM));
    // A torso dye: one request for equipment slot 2, the helm untouched.
    const uint32_t torsoIndex = (uint32_t(CrItemColorDyeIndex(c.GetSlotDye(1))) + 1) % 8;
    ClickSwatch(CR_SLOT_TORSO, torsoIndex);
    EXPECT_EQ(c.GetSlotDye(CR_SLOT_TORSO), ConstItemColorGetDyeChoice(torsoIndex));
    EXPECT_EQ(crtest::Sent(), (std::vector<std::string>{"D2." + std::to_string(ConstItemColorGetDyeChoice(torsoIndex))}));
    EXPECT_FALSE(c.TestFlags(CR_FLAG_SHOW_HELM));
    // A head dye while the helm is hidden: the dye is kept (the request waits
    // for the torso's answer) and the helm shows.
    const uint32_t headIndex = (uint32_t(CrItemColorDyeIndex(c.GetSlotDye(0))) + 3) % 8;
    ClickSwatch(CR_SLOT_HEAD, headIndex);
    EXPECT_EQ(c.GetSlotDye(CR_SLOT_HEAD), ConstItemColorGetDyeChoice(headIndex));
    EXPECT_TRUE(c.IsSlotBusy(CR_SLOT_HEAD));
    EXPECT_TRUE(c.TestFlags(CR_FLAG_SHOW_HELM));
    EXPECT_EQ(Checked(), 1u);
    // The toggle hides it again and shows it.
    FrameNotifyParent(Toggle(), 8, 0, 0);
    EXPECT_FALSE(c.TestFlags(CR_FLAG_SHOW_HELM));
    FrameNotifyParent(Toggle(), 7, 0, 0);
    EXPECT_TRUE(c.TestFlags(CR_FLAG_SHOW_HELM));
}

TEST_F(CrItemColorTest, TheHeadPieceOfProfessionsSixAndNineTakesNoDye) {
    struct Case {
        uint32_t itemProfession;
        bool     colours;
    };
    for (const Case& k : {Case{6, false}, Case{9, false}, Case{3, true}}) {
        SCOPED_TRACE(k.itemProfession);
        CrContext& c = Make(CR_BODY_STATE);
        Equip(400 + k.itemProfession, 4, 9100, k.itemProfession);
        Group(c);
        EXPECT_EQ(Shown(CR_SLOT_HEAD), 400 + k.itemProfession);
        EXPECT_EQ(FrameIsEnabled(Colours(CR_SLOT_HEAD)), k.colours);
        EXPECT_TRUE(FrameIsEnabled(Colours(CR_SLOT_TORSO)));
        FrameDestroy(group);
        context.reset();
    }
}

TEST_F(CrItemColorTest, TheEmphasisStartsOnTheHeadOrForProfessionSixOnTheTorso) {
    EXPECT_EQ(CrItemColorEmphasisSlot(9), uint32_t(CR_SLOT_HEAD));
    EXPECT_EQ(CrItemColorEmphasisSlot(6), uint32_t(CR_SLOT_TORSO));
    for (uint32_t profession : {1u, 6u, 9u}) {
        SCOPED_TRACE(profession);
        CrContext& c = Make(CR_BODY_STATE);
        c.OnProfessionSet(profession);
        frtest::Tick(16);
        frtest::Move(900, 700);  // the pointer away from the pickers
        Group(c);
        for (int i = 0; i < 30; ++i) frtest::Tick(16);
        for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s)
            EXPECT_FLOAT_EQ(FrameGetAlpha(Picker(s)), s == CrItemColorEmphasisSlot(profession) ? 1.0f : CR_DIM_ALPHA) << s;
        // The pointer over the feet picker moves the emphasis there.
        PointAt(Picker(CR_SLOT_FEET));
        for (int i = 0; i < 30; ++i) frtest::Tick(16);
        for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s)
            EXPECT_FLOAT_EQ(FrameGetAlpha(Picker(s)), s == CR_SLOT_FEET ? 1.0f : CR_DIM_ALPHA) << s;
        FrameDestroy(group);
        context.reset();
    }
}

TEST_F(CrItemColorTest, PickersFollowTheItemNotificationsAndKeepTheirImageWithoutAPiece) {
    CrContext& c = Make(CR_BODY_STATE);
    Group(c);
    EXPECT_EQ(Shown(CR_SLOT_LEGS), 0u);
    Equip(510, 3, 9200);  // the server's dyed legs
    EXPECT_EQ(Shown(CR_SLOT_LEGS), 510u);
    // A profession change leaves a slot without a piece as it was.
    Equip(520, 6, 9201);  // hands
    ASSERT_EQ(Shown(CR_SLOT_HANDS), 520u);
    ItemCliInvTakeItem(inventory, ItemCliFindItem(520));
    c.OnProfessionSet(3);
    EXPECT_EQ(Shown(CR_SLOT_HANDS), 520u);
    EXPECT_EQ(Shown(CR_SLOT_LEGS), 510u);
    // The game connection ending empties every picker.
    FrameBroadcast(CR_WORLD_ENDED, 0, 0);
    for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s) EXPECT_EQ(Shown(s), 0u) << s;
}

}  // namespace
