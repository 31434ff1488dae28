// The money entry and the two number prompts: the limits each source gives
// at the carried and stored boundaries, spinner steps that overflow or go
// below 0, typing into the platinum and gold boxes, the entry following the
// gold, the gold amount dialog's buttons, and the stack split dialog's
// value rules, its following of the stack and its refusal of a gone item.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Tests/Ui/Game/GameData.h"
#include "Engine/Controls/CtlText.h"
#include "Ui/Controls/UiCtlSpinner.h"
#include "Ui/Game/GmGold.h"
#include "Ui/Game/GmGoldSplit.h"

namespace {

// Tests the money rules twice: first as plain functions run over tables of edge values, then
// through live frames whose children are typed into and pressed. In the frame tests the item
// client's gold and stacks are the shared state, and entries, displays and dialogs react when a
// test changes them. What a frame reports to its owner is recorded under its child id, so a test
// clears g_heard before a step whose notifications it wants to see alone. The last tests compare
// the same rules with generated cases and look up the text and icon ids in the game data.
constexpr uint32_t kMax = 0xFFFFFFFFu;

// The rows with kMax guard the subtraction. With 1,000,000 - kMax in 32 bits the room would wrap
// to 1,000,001, and a deposit of 5 would be allowed into a full store instead of 0.
TEST(GmGoldLimits, EachSourceGivesItsLimitAtTheBoundaries) {
    const struct {
        uint32_t style, carried, stored, maximum;
    } cases[] = {
        // deposit: min(carried, 1,000,000 - stored); 0 once stored passes 999,999
        {GM_GOLD_EDIT_DEPOSIT, 0, 0, 0},
        {GM_GOLD_EDIT_DEPOSIT, 100000, 0, 100000},
        {GM_GOLD_EDIT_DEPOSIT, 100000, 999999, 1},
        {GM_GOLD_EDIT_DEPOSIT, 100000, 1000000, 0},
        {GM_GOLD_EDIT_DEPOSIT, 100000, 950000, 50000},
        {GM_GOLD_EDIT_DEPOSIT, kMax, 0, 1000000},
        {GM_GOLD_EDIT_DEPOSIT, 5, kMax, 0},
        // withdraw: min(stored, 100,000 - carried); 0 once carried passes 99,999
        {GM_GOLD_EDIT_WITHDRAW, 99999, 10, 1},
        {GM_GOLD_EDIT_WITHDRAW, 100000, 10, 0},
        {GM_GOLD_EDIT_WITHDRAW, 0, 1000000, 100000},
        {GM_GOLD_EDIT_WITHDRAW, 40000, 5000, 5000},
        {GM_GOLD_EDIT_WITHDRAW, kMax, kMax, 0},
        {GM_GOLD_EDIT_WITHDRAW, 0, kMax, 100000},
        // carried: as it stands
        {GM_GOLD_EDIT_CARRIED, 0, 9, 0},
        {GM_GOLD_EDIT_CARRIED, 99999, 9, 99999},
        {GM_GOLD_EDIT_CARRIED, kMax, 9, kMax},
        // no source: the maximum the owner set stays
        {0, 5, 5, 1234},
    };
    // The fourth argument is 1234 for each row, so a row with a source also shows that the owner's
    // maximum is ignored there; only the row with style 0 gives it back.
    for (const auto& c : cases)
        EXPECT_EQ(GmGoldEditMaximumFor(c.style, c.carried, c.stored, 1234), c.maximum)
            << std::hex << c.style << std::dec << " carried " << c.carried << " stored " << c.stored;
}

// The return value says whether the step is accepted, not whether the number changed: 100000 + 1
// at a maximum of 100000 returns true and gives 100000 again. A sum taken in 32 bits would turn
// kMax + 1000 into 999, which lies below the maximum and would escape the clamp.
TEST(GmGoldLimits, SpinnerStepsClampAtTheMaximumAndIgnoreSubtractionBelowZero) {
    const struct {
        uint32_t value, step;
        bool     up;
        uint32_t maximum;
        bool     set;
        uint32_t result;
    } cases[] = {
        {999500, 1000, true, 1000000, true, 1000000},  // past the maximum: the maximum
        {700, 1000, false, 1000000, false, 0},          // below 0: nothing
        {1000, 1000, false, 1000000, true, 0},
        {0, 1, false, 10, false, 0},
        {0, 1, true, 10, true, 1},
        {99999, 1, true, 100000, true, 100000},
        {100000, 1, true, 100000, true, 100000},
        {kMax, 1000, true, kMax, true, kMax},            // past 2^32 - 1: the maximum, no wrap
        {kMax - 1, 1, true, kMax, true, kMax},
    };
    for (const auto& c : cases) {
        uint32_t r = 0;
        EXPECT_EQ(GmGoldEditStep(c.value, c.step, c.up, c.maximum, &r), c.set) << c.value << (c.up ? "+" : "-") << c.step;
        // The result is compared only for an accepted step; the 0 in the refused rows is a filler
        // and promises nothing about the output.
        if (c.set) {
            EXPECT_EQ(r, c.result) << c.value << (c.up ? "+" : "-") << c.step;
        }
    }
}

// GM_GOLD_PRICE looks at the carried gold alone, so 5000 stored does not help 1199 carried pay
// 1200. GM_GOLD_PRICE_ALL adds both: 1199 + 1 is enough, 1000 + 199 is not. In 32 bits kMax + kMax
// would wrap to kMax - 1 and look short of kMax. With style 0 an amount is not short even with no
// gold at all.
TEST(GmGoldLimits, APriceIsShortWhenTheMoneyItComparesWithIsBelowIt) {
    const struct {
        uint32_t style, amount, carried, stored;
        bool     shortOf;
    } cases[] = {
        {GM_GOLD_PRICE, 1200, 1200, 0, false},      {GM_GOLD_PRICE, 1200, 1199, 5000, true},
        {GM_GOLD_PRICE_ALL, 1200, 1199, 1, false},  {GM_GOLD_PRICE_ALL, 1200, 1000, 199, true},
        {GM_GOLD_PRICE_ALL, kMax, kMax, kMax, false},  // the sum does not wrap
        {GM_GOLD_PRICE_ALL, kMax, kMax - 1, 0, true},  {0, 1200, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmGoldIsShort(c.style, c.amount, c.carried, c.stored), c.shortOf)
            << std::hex << c.style << std::dec << " " << c.amount << " " << c.carried << " " << c.stored;
}

// Radix zero lets the prefix pick the base: "010" is octal 8, and "09" stops at the 9, which is no
// octal digit, leaving 0. The two all-ones results differ in cause: "-1" is negated as an unsigned
// number, while the long row of digits saturates.
TEST(GmItemSplitParse, ReadsAsTheUnsignedConversionWithRadixZero) {
    const struct {
        const char16_t* text;
        uint64_t        value;
    } cases[] = {
        {u"", 0},      {u"7", 7},        {u"25", 25},         {u"010", 8},   {u"0x1f", 31},
        {u"0X10", 16}, {u"09", 0},       {u"12ab", 12},       {u" 42", 42},  {u"0x", 0},
        {u"-1", ~uint64_t(0)},           {u"99999999999999999999999", ~uint64_t(0)},
    };
    for (const auto& c : cases) {
        // Copying char16_t to char one by one is lossless here because the table's texts are plain
        // ASCII; it only serves the failure message.
        std::u16string t(c.text);
        EXPECT_EQ(GmItemSplitParse(c.text), c.value) << std::string(t.begin(), t.end());
    }
}

class GmMoneyTest : public InvFixture {
protected:
    void SetUp() override {
        InvFixture::SetUp();
        // The key packs child id 106 above the notification code as id * 256 + code. It names the
        // stack split's answer, whose words the split test reads back through Last.
        g_heardWords = {106 * 256 + GM_ITEM_SPLIT_NOTIFY_SPLIT};
    }
};

// An entry without a source: typing into either box combines with the
// other part, a result the limits would change is refused and the boxes
// show the old value again.
TEST_F(GmMoneyTest, TypingPlatinumCombinesWithTheGoldAndARefusedNumberRestoresTheBoxes) {
    // Style 0 means no source, so the maximum sent below stays in force whatever the gold does.
    // The 7 is the child id under which Codes and Last find this entry's notifications.
    const FrameId e = FrameCreate(owner, 0, 7, GmGoldEditProc, 0, nullptr);
    const FrameId plat = FrameGetChild(e, GM_GOLD_EDIT_CHILD_PLAT), gold = FrameGetChild(e, GM_GOLD_EDIT_CHILD_GOLD);
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_SET_MAXIMUM, 10000, 0);
    // 1000 gold make one platinum, so 2500 is shown as 2500 / 1000 = 2 and 2500 % 1000 = 500.
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_SET_VALUE, 2500, 0);
    EXPECT_EQ(Text(plat), u"2");
    EXPECT_EQ(Text(gold), u"500");
    EXPECT_TRUE(Codes(7).empty()) << "setting by message notifies nothing";
    // The typed 7 replaces the platinum part and the gold box keeps its 500: 7 * 1000 + 500 =
    // 7500, within the maximum of 10000.
    Type(plat, u"7");
    EXPECT_EQ(GmGoldEditGetValue(e), 7500u);
    ASSERT_EQ(Codes(7), (std::vector<uint32_t>{GM_GOLD_EDIT_NOTIFY_VALUE}));
    EXPECT_EQ(Last(7, GM_GOLD_EDIT_NOTIFY_VALUE).wparam, 7500u);

    // The value goes back to 2500 before the maximum drops to 5000, so the lower maximum has
    // nothing to cut.
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_SET_VALUE, 2500, 0);
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_SET_MAXIMUM, 5000, 0);
    g_heard.clear();
    // 7500 is now above 5000. The entry refuses it as a whole rather than clamping to 5000, and
    // the owner hears nothing.
    Type(plat, u"7");
    EXPECT_EQ(GmGoldEditGetValue(e), 2500u);
    EXPECT_EQ(Text(plat), u"2");
    EXPECT_EQ(Text(gold), u"500");
    EXPECT_TRUE(Codes(7).empty());
    Type(gold, u"999");
    EXPECT_EQ(GmGoldEditGetValue(e), 2999u);
    // A minimum above the maximum wins.
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_SET_MINIMUM, 6000, 0);
    // The value rises from 2999 to 6000 although the maximum is still 5000.
    EXPECT_EQ(GmGoldEditGetValue(e), 6000u);
}

TEST_F(GmMoneyTest, TheSpinnersStepByOneAndByAThousand) {
    const FrameId e = FrameCreate(owner, 0, 7, GmGoldEditProc, 0, nullptr);
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_SET_MAXIMUM, 1000000, 0);
    // The buttons are two levels down: the spinner is a child of the entry, and up and down are
    // children of the spinner.
    const auto spin = [&](uint32_t spinner, uint32_t button) {
        Press(FrameGetChild(FrameGetChild(e, spinner), button));
    };
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_SET_VALUE, 700, 0);
    // 700 - 1000 would be below 0, so the value stays 700; it does not drop to 0.
    spin(GM_GOLD_EDIT_CHILD_SPIN_PLAT, UI_SPINNER_CHILD_DOWN);
    EXPECT_EQ(GmGoldEditGetValue(e), 700u);
    spin(GM_GOLD_EDIT_CHILD_SPIN_GOLD, UI_SPINNER_CHILD_UP);
    EXPECT_EQ(GmGoldEditGetValue(e), 701u);
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_SET_VALUE, 999500, 0);
    // 999500 + 1000 is cut to the maximum, and the cut part is not remembered: the step down then
    // gives 999000, not 999500.
    spin(GM_GOLD_EDIT_CHILD_SPIN_PLAT, UI_SPINNER_CHILD_UP);
    EXPECT_EQ(GmGoldEditGetValue(e), 1000000u);
    spin(GM_GOLD_EDIT_CHILD_SPIN_PLAT, UI_SPINNER_CHILD_DOWN);
    EXPECT_EQ(GmGoldEditGetValue(e), 999000u);
}

// A withdraw entry follows both golds: the maximum is re-computed and
// reported, the value re-clamped and reported, until the owner stops it.
TEST_F(GmMoneyTest, AWithdrawEntryFollowsTheGoldUntilItsOwnerStopsIt) {
    // 99999 carried leaves room for 1 more, so the limit is 1 although 10 are stored.
    Gold(99999, 10);
    const FrameId e = FrameCreate(owner, GM_GOLD_EDIT_WITHDRAW, 7, GmGoldEditProc, 0, nullptr);
    EXPECT_EQ(GmGoldEditGetMaximum(e), 1u);
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_SET_TO_MAXIMUM, 0, 0);
    EXPECT_EQ(GmGoldEditGetValue(e), 1u);
    g_heard.clear();
    // With 100000 carried there is no room left, so the maximum falls to 0 and takes the value of
    // 1 with it. The owner hears about the value before the maximum.
    Gold(100000, 10);
    EXPECT_EQ(GmGoldEditGetMaximum(e), 0u);
    EXPECT_EQ(GmGoldEditGetValue(e), 0u);
    EXPECT_EQ(Codes(7), (std::vector<uint32_t>{GM_GOLD_EDIT_NOTIFY_VALUE, GM_GOLD_EDIT_NOTIFY_MAXIMUM}));
    // The minimum of 5 is above the current maximum of 0. Clearing g_heard afterwards keeps
    // whatever this message reports out of the next check.
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_SET_MINIMUM, 5, 0);
    g_heard.clear();
    // Room and stored gold are both 10, so the maximum becomes 10, above the minimum of 5. Only
    // the maximum is reported, as the value need not move.
    Gold(99990, 10);
    EXPECT_EQ(Codes(7), (std::vector<uint32_t>{GM_GOLD_EDIT_NOTIFY_MAXIMUM}));
    // The maximum falls back to 1, below the minimum of 5, which adds the third code. g_heard was
    // not cleared in between, so the first GM_GOLD_EDIT_NOTIFY_MAXIMUM in the list is still the
    // one from the step before.
    Gold(99999, 10);
    EXPECT_EQ(Codes(7), (std::vector<uint32_t>{GM_GOLD_EDIT_NOTIFY_MAXIMUM, GM_GOLD_EDIT_NOTIFY_MAXIMUM,
                                               GM_GOLD_EDIT_NOTIFY_BELOW_MINIMUM}));
    // A wparam of 0 stops the following. Otherwise the next change would raise the maximum to
    // min(50000, 100000) = 50000; it stays 1 and nothing is reported.
    FrameSendMessage(e, GM_GOLD_EDIT_MSG_FOLLOW, 0, 0);
    g_heard.clear();
    Gold(0, 50000);
    EXPECT_EQ(GmGoldEditGetMaximum(e), 1u);
    EXPECT_TRUE(Codes(7).empty());
}

TEST_F(GmMoneyTest, TheGoldDialogConfirmsTheMaximumAndHidesOkWithNoGold) {
    {
        // This part relies on the fixture starting with no carried gold. Style 0 takes the carried
        // gold as the limit.
        const FrameId d = GmGoldSplitOpen(owner, 105, 0, 809, 808);
        ASSERT_TRUE(FrameIsValid(d));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(d, GM_GOLD_SPLIT_CHILD_OK))) << "no gold, no OK";
        Press(FrameGetChild(d, GM_GOLD_SPLIT_CHILD_CANCEL));
        EXPECT_FALSE(FrameIsValid(d));
        EXPECT_TRUE(Codes(105).empty()) << "cancel answers nothing";
    }
    Gold(4200, 0);
    const FrameId d = GmGoldSplitOpen(owner, 105, 0, 809, 808);
    const FrameId edit = FrameGetChild(d, GM_GOLD_SPLIT_CHILD_EDIT);
    EXPECT_EQ(GmGoldEditGetMaximum(edit), 4200u);
    // Having gold is not enough: OK stays hidden until the amount itself is above 0, and hides
    // again when 0 is typed.
    EXPECT_FALSE(FrameIsShown(FrameGetChild(d, GM_GOLD_SPLIT_CHILD_OK)));
    Type(FrameGetChild(edit, GM_GOLD_EDIT_CHILD_GOLD), u"12");
    EXPECT_TRUE(FrameIsShown(FrameGetChild(d, GM_GOLD_SPLIT_CHILD_OK)));
    Type(FrameGetChild(edit, GM_GOLD_EDIT_CHILD_GOLD), u"0");
    EXPECT_FALSE(FrameIsShown(FrameGetChild(d, GM_GOLD_SPLIT_CHILD_OK)));
    Press(FrameGetChild(d, GM_GOLD_SPLIT_CHILD_MAX));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(d, GM_GOLD_SPLIT_CHILD_OK)));
    Press(FrameGetChild(d, GM_GOLD_SPLIT_CHILD_OK));
    EXPECT_FALSE(FrameIsValid(d));
    // Typing and Max left nothing under 105, so the owner hears only the confirmed amount, once,
    // and not the entry's changes on the way.
    ASSERT_EQ(Codes(105), (std::vector<uint32_t>{GM_GOLD_SPLIT_NOTIFY_AMOUNT}));
    EXPECT_EQ(Last(105, GM_GOLD_SPLIT_NOTIFY_AMOUNT).wparam, 4200u);
}

// The same gold gives three limits: a store at 1,000,000 takes no deposit, a withdrawal has room
// for 100,000 - 30,000 = 70,000, and style 0 offers the 30,000 carried.
TEST_F(GmMoneyTest, TheGoldDialogsStyleChoosesTheLimit) {
    Gold(30000, 1000000);
    const struct {
        uint32_t style, maximum;
    } cases[] = {{GM_GOLD_SPLIT_DEPOSIT, 0}, {GM_GOLD_SPLIT_WITHDRAW, 70000}, {0, 30000}};
    for (const auto& c : cases) {
        // No dialog is closed in the loop, so the second and third open meet one already under
        // child id 105. The single child counted after the loop shows that a new dialog replaces
        // the old one.
        const FrameId d = GmGoldSplitOpen(owner, 105, c.style, 797, 798);
        EXPECT_EQ(GmGoldEditGetMaximum(FrameGetChild(d, GM_GOLD_SPLIT_CHILD_EDIT)), c.maximum) << c.style;
    }
    EXPECT_EQ(FrameGetChildren(owner, nullptr, 0), 1u) << "one dialog per child id";
}

// Stack of 10: a number above the stack puts the last value back, 0 hides
// OK, the spinner stays within 1 and the stack, Max takes the stack.
TEST_F(GmMoneyTest, TheStackSplitKeepsItsValueWithinOneAndTheStack) {
    Stack(61, 10);
    const FrameId d = GmItemSplitOpen(owner, 106, 61, 32945, 32942);
    ASSERT_TRUE(FrameIsValid(d));
    const FrameId edit = FrameGetChild(d, GM_ITEM_SPLIT_CHILD_EDIT), ok = FrameGetChild(d, GM_ITEM_SPLIT_CHILD_OK);
    const FrameId spinner = FrameGetChild(d, GM_ITEM_SPLIT_CHILD_SPINNER);
    EXPECT_EQ(GmItemSplitGetState(d)->maximum, 10u);
    EXPECT_EQ(GmItemSplitGetState(d)->value, 1u);
    EXPECT_EQ(Text(edit), u"1");
    EXPECT_TRUE(FrameHasFocus(edit));
    Type(edit, u"7");
    EXPECT_EQ(GmItemSplitGetState(d)->value, 7u);
    // The false keeps the text already in the box, so the 5 is added behind the 7 and the box
    // reads 75. Without it the typed text replaces the old, as in the other calls.
    Type(edit, u"5", false);
    EXPECT_EQ(GmItemSplitGetState(d)->value, 7u) << "75 is above the stack";
    EXPECT_EQ(Text(edit), u"7");
    // Typing 0 is accepted as a value, unlike 75, but the box shows it as empty text.
    Type(edit, u"0");
    EXPECT_EQ(GmItemSplitGetState(d)->value, 0u);
    EXPECT_EQ(Text(edit), u"");
    EXPECT_FALSE(FrameIsShown(ok));
    // An unchecked 0 - 1 would wrap to the largest number and then be cut to the full stack of 10.
    Press(FrameGetChild(spinner, UI_SPINNER_CHILD_DOWN));
    EXPECT_EQ(GmItemSplitGetState(d)->value, 0u) << "never below 1 (nor wrapping)";
    Press(FrameGetChild(spinner, UI_SPINNER_CHILD_UP));
    EXPECT_EQ(GmItemSplitGetState(d)->value, 1u);
    // The spinner stops at 1; in this test only typing brings the value to 0.
    Press(FrameGetChild(spinner, UI_SPINNER_CHILD_DOWN));
    EXPECT_EQ(GmItemSplitGetState(d)->value, 1u);
    Press(FrameGetChild(d, GM_ITEM_SPLIT_CHILD_MAX));
    EXPECT_EQ(GmItemSplitGetState(d)->value, 10u);
    Press(FrameGetChild(spinner, UI_SPINNER_CHILD_UP));
    EXPECT_EQ(GmItemSplitGetState(d)->value, 10u);
    EXPECT_TRUE(FrameIsShown(ok));
    // The caller's two words are carried by the dialog for whoever opened it. They go in through a
    // pointer in the first message argument and come back through one in the second; item drops
    // keep the target bag and slot there.
    const uint32_t caller[2] = {3, 17};
    FrameSendMessage(d, GM_ITEM_SPLIT_MSG_SET_CALLER, reinterpret_cast<uintptr_t>(caller), 0);
    uint32_t back[2] = {};
    FrameSendMessage(d, GM_ITEM_SPLIT_MSG_GET_CALLER, 0, reinterpret_cast<uintptr_t>(back));
    EXPECT_EQ(back[1], 17u);
    Press(ok);
    EXPECT_FALSE(FrameIsValid(d));
    ASSERT_EQ(Codes(106), (std::vector<uint32_t>{GM_ITEM_SPLIT_NOTIFY_SPLIT}));
    // The answer's first word is the item id and the second the chosen count, here the 10 that Max
    // set.
    EXPECT_EQ(Last(106, GM_ITEM_SPLIT_NOTIFY_SPLIT).words[0], 61u);
    EXPECT_EQ(Last(106, GM_ITEM_SPLIT_NOTIFY_SPLIT).words[1], 10u);
}

// The stack changing elsewhere: a smaller quantity lowers the value; the
// stack leaving its slot closes the dialog without an answer.
TEST_F(GmMoneyTest, TheStackSplitFollowsItsStackAndClosesWhenItLeaves) {
    Stack(61, 10);
    Stack(62, 5);
    const FrameId d = GmItemSplitOpen(owner, 106, 61, 807, 806);
    // 8 lies between the old quantity of 10 and the coming 6, so the shrinking stack has to lower
    // the value and the text, not just the maximum.
    Type(FrameGetChild(d, GM_ITEM_SPLIT_CHILD_EDIT), u"8");
    // A change to another stack must not touch this dialog; if the item id were ignored, the
    // maximum would become 2. Taking item 62 away further down checks the same for closing.
    Requantify(62, 2);
    EXPECT_EQ(GmItemSplitGetState(d)->maximum, 10u) << "another item";
    Requantify(61, 6);
    EXPECT_EQ(GmItemSplitGetState(d)->maximum, 6u);
    EXPECT_EQ(GmItemSplitGetState(d)->value, 6u);
    EXPECT_EQ(Text(FrameGetChild(d, GM_ITEM_SPLIT_CHILD_EDIT)), u"6");
    ItemCliInvTakeItem(inv, ItemCliFindItem(62));
    EXPECT_TRUE(FrameIsValid(d));
    ItemCliInvTakeItem(inv, ItemCliFindItem(61));
    EXPECT_FALSE(FrameIsValid(d));
    EXPECT_TRUE(Codes(106).empty());
}

// A drop answered after the server took the stack away, or for a single
// item, opens nothing and says why.
TEST_F(GmMoneyTest, AStackSplitForAGoneOrSingleItemOpensNothing) {
    Stack(63, 1);
    g_log.clear();
    // Item 63 exists with a quantity of 1 and item 64 was never made, so the two calls reach the
    // two different refusals in the order the log is read below.
    EXPECT_EQ(GmItemSplitOpen(owner, 106, 63, 807, 806), 0u);
    EXPECT_EQ(GmItemSplitOpen(owner, 106, 64, 807, 806), 0u);
    // This has to stop the test on failure, since the next lines index the first two log entries.
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_NE(g_log[0].find("fewer than 2"), std::string::npos) << g_log[0];
    EXPECT_NE(g_log[1].find("item 64 is gone"), std::string::npos) << g_log[1];
    EXPECT_EQ(FrameGetChildren(owner, nullptr, 0), 0u);
}

// A price of 1200 shows a platinum part and turns red once the carried gold
// falls to 1199; a carried-gold display follows the gold and shows no
// platinum part below 1000.
TEST_F(GmMoneyTest, APriceTurnsRedBelowItAndACarriedDisplayFollowsTheGold) {
    Gold(5000, 0);
    const FrameId price = FrameCreate(owner, GM_GOLD_PRICE, 8, GmGoldProc, 0, nullptr);
    // The carried display gets no amount by message; its 5000 comes from the gold already there
    // when it is created.
    const FrameId carried = FrameCreate(owner, GM_GOLD_CARRIED, 9, GmGoldProc, 0, nullptr);
    // The colour is read from the gold number's text child, which writes it through the pointer in
    // the last argument.
    const auto colour = [](FrameId display) {
        uint32_t c = 0;
        FrameSendMessage(FrameGetChild(display, GM_GOLD_CHILD_GOLD), CTL_TEXT_GET_COLOUR, 0, reinterpret_cast<uintptr_t>(&c));
        return c;
    };
    const auto amount = [](FrameId display) {
        uint32_t a = 0;
        FrameSendMessage(display, GM_GOLD_MSG_GET_AMOUNT, 0, reinterpret_cast<uintptr_t>(&a));
        return a;
    };
    FrameSendMessage(price, GM_GOLD_MSG_SET_AMOUNT, 1200, 0);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(price, GM_GOLD_CHILD_PLAT)));
    EXPECT_EQ(colour(price), GM_GOLD_COLOUR_NORMAL);
    EXPECT_EQ(amount(carried), 5000u);
    // 1199 is one short of the price. The price keeps its own amount of 1200 and only changes
    // colour, while the carried display takes over the new gold.
    Gold(1199, 0);
    EXPECT_EQ(colour(price), GM_GOLD_COLOUR_SHORT);
    EXPECT_EQ(amount(price), 1200u);
    EXPECT_EQ(amount(carried), 1199u);
    // 999 / 1000 is 0, so the carried display's platinum part is disabled.
    Gold(999, 0);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(carried, GM_GOLD_CHILD_PLAT)));
    EXPECT_FALSE(FrameIsShown(FrameGetChild(price, GM_GOLD_CHILD_ICON_GOLD))) << "a price's icons drag nothing";
    EXPECT_TRUE(FrameIsShown(FrameGetChild(carried, GM_GOLD_CHILD_ICON_GOLD)));
    // GM_GOLD_SINGLE leaves the platinum part disabled even for 1200, where the price above
    // enables it, and it has a label child.
    const FrameId single = FrameCreate(owner, GM_GOLD_SINGLE, 10, GmGoldProc, 0, nullptr);
    FrameSendMessage(single, GM_GOLD_MSG_SET_AMOUNT, 1200, 0);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(single, GM_GOLD_CHILD_PLAT)));
    EXPECT_NE(FrameGetChild(single, GM_GOLD_CHILD_LABEL), 0u);
}

// Random carried and stored amounts (and the boundaries) drawn by a
// hypothesis model of the rules: both entries' limits as they follow the
// item client's gold, the display's platinum part, and spinner steps.
TEST_F(GmMoneyTest, CTEST_LimitsAndPartsFollowTheHypothesisModel) {
#ifndef VY_INV_PYTHON
    GTEST_SKIP() << "no system Python";
#else
    const std::string dir = TestScratchMake("goldmodel");
    ASSERT_FALSE(dir.empty());
    const std::string out = dir + "/cases";
    // The model script gets the output path as its argument and writes one case per line there; a
    // nonzero exit status ends the test before anything is read.
    const std::string cmd = std::string(VY_INV_PYTHON) + " " + VY_SOURCE_DIR +
                            "/Tools/Refs/Ui/Game/Inventory/gold-limits-model '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // Both entries exist before the first case, so each limit checked in the loop comes from
    // following a gold change, not from being created with that gold.
    const FrameId deposit = FrameCreate(owner, GM_GOLD_EDIT_DEPOSIT, 7, GmGoldEditProc, 0, nullptr);
    const FrameId withdraw = FrameCreate(owner, GM_GOLD_EDIT_WITHDRAW, 8, GmGoldEditProc, 0, nullptr);
    const FrameId display = FrameCreate(owner, 0, 9, GmGoldProc, 0, nullptr);
    std::ifstream in(out);
    uint32_t cases = 0;
    for (std::string line; std::getline(in, line); ++cases) {
        std::istringstream f(line);
        // The numbers are read at 64 bits so that a value beyond 32 bits would not be cut before
        // it is compared. Only down is signed, because a negative number marks a step that must be
        // refused.
        uint64_t carried, stored, dep, wd, plat, gold, shown, up;
        int64_t down;
        ASSERT_TRUE(f >> carried >> stored >> dep >> wd >> plat >> gold >> shown >> up >> down) << line;
        Gold(uint32_t(carried), uint32_t(stored));
        EXPECT_EQ(GmGoldEditGetMaximum(deposit), dep) << line;
        EXPECT_EQ(GmGoldEditGetMaximum(withdraw), wd) << line;
        FrameSendMessage(display, GM_GOLD_MSG_SET_AMOUNT, uint32_t(carried), 0);
        EXPECT_EQ(FrameIsEnabled(FrameGetChild(display, GM_GOLD_CHILD_PLAT)), shown != 0) << line;
        // This and the next line check the model against GM_GOLD_PER_PLATINUM, so a change to the
        // constant alone shows up here.
        EXPECT_EQ(uint32_t(carried) / GM_GOLD_PER_PLATINUM, plat);
        EXPECT_EQ(uint32_t(carried) % GM_GOLD_PER_PLATINUM, gold);
        // The start value is held to the deposit limit, so the step never begins above its own
        // maximum.
        const uint32_t value = uint32_t(std::min<uint64_t>(carried, dep));
        uint32_t r = 0;
        // A step up must be accepted in each case, even when the value already stands at the
        // maximum or the maximum is 0.
        ASSERT_TRUE(GmGoldEditStep(value, 1000, true, uint32_t(dep), &r));
        EXPECT_EQ(r, up) << line;
        const bool stepped = GmGoldEditStep(value, 1000, false, uint32_t(dep), &r);
        EXPECT_EQ(stepped, down >= 0) << line;
        if (stepped) {
            EXPECT_EQ(int64_t(r), down) << line;
        }
    }
    // A file that is empty or could not be opened runs the loop zero times and would pass
    // unnoticed without this count.
    EXPECT_GT(cases, 500u);
    TestScratchRemove(dir);
#endif
}

TEST(GmMoneyData, TheDialogsTextsAndIconsAreInTheGameData) {
    const auto texts = GameDataTexts();
    // The plain numbers include the ids the tests above pass when opening the dialogs, such as 808
    // and 809 for the gold dialog and 32942 and 32945 for the stack split. An id absent from the
    // game data is named in the failure message.
    for (uint32_t id : {GM_GOLD_TEXT_LABEL, GM_GOLD_TEXT_TIP_GOLD, GM_GOLD_TEXT_TIP_PLATINUM, GM_GOLD_TEXT_NUMBER, GM_GOLD_SPLIT_TEXT_MAX,
                        GM_ITEM_SPLIT_TEXT_MAX, GM_SPLIT_TEXT_CANCEL, 2498u, 2499u, 2500u, 2501u, 806u, 807u, 808u,
                        809u, 797u, 798u, 800u, 801u, 1097u, 1098u, 32942u, 32945u})
        EXPECT_TRUE(texts.count(id)) << "text " << id;
    EXPECT_TRUE(GameDataImageIds().count(GM_GOLD_ICON_FILE));
}

}  // namespace
