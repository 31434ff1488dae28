// The key bindings page on a started frame system: assigning and removing
// keys (checked through the event system's delivery of the bound action and
// the account blob's key record), the capture field's keys, the defaults
// and undo buttons, a stored table with entries that are no actions, and
// one page at a time through the options window.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/Const/Const.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgOptions.h"
#include "Ui/Pregame/DlgKey.h"
#include "Ui/Pregame/UiOptions.h"

using namespace frtest;
using namespace pregametest;

namespace {

// Keys by code: W is bound to moving forward by default, J and F9 to nothing.
constexpr uint32_t kKeyW = 'W', kKeyJ = 'J', kKeyK = 'K', kKeyF9 = 40;
// kActForward holds W and the up arrow by default and kActSkills holds K, while kActChosen starts
// with no key, so a key assigned to it is its only row.
constexpr uint32_t kActForward = 173, kActSkills = 143, kActChosen = 150;

// Global because ActionSink is a plain handler with no object to write to. SetUp and Deliver clear
// it, so a result never holds presses from earlier.
std::vector<uint32_t> g_delivered;
// Notes the code of each key-down message and passes the message on. The code that arrives is the
// bound action and not the physical key: pressing W (87) under the default table records 173.
uint32_t ActionSink(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_KEY_DOWN) g_delivered.push_back(reinterpret_cast<const FrameKeyRecord*>(w)->code);
    return FrameCallNext(rec, w, l);
}

// The key record of the account blob: slot -> code for every entry that
// differs from the default map.
std::map<uint32_t, uint32_t> KeyRecord() {
    Array<uint8_t> blob(256);
    PrEncodeBlob(PR_GROUP_ACCOUNT, &blob);
    std::map<uint32_t, uint32_t> out;
    // Records start after the first two bytes. Each is a one-byte tag, a two-byte length with the
    // low byte first, and the payload; the loop condition keeps the three header bytes inside the
    // blob.
    for (uint32_t at = 2; at + 3 <= blob.count;) {
        const uint8_t tag = blob.data[at];
        // The shift binds tighter than the or, so the bytes 0x2C 0x01 give 0x2C | 0x100 = 300.
        const uint32_t length = blob.data[at + 1] | blob.data[at + 2] << 8;
        if (tag == 'K') {
            const uint8_t* p = blob.data + at + 3;
            const uint32_t count = p[0] | p[1] << 8;
            // The payload is a two-byte count and then four bytes per entry, slot before code,
            // both low byte first. Entry 1 has its slot at p[6] and p[7] and its code at p[8] and
            // p[9].
            for (uint32_t i = 0; i < count; ++i)
                out[p[2 + 4 * i] | p[3 + 4 * i] << 8] = p[4 + 4 * i] | p[5 + 4 * i] << 8;
        }
        at += 3 + length;
    }
    return out;
}

// Drives the page through messages and reads the result from three sides: the page's own state,
// the stored table and what the event system delivers to the sink. Opening the page is left to
// each test, so that one can change the stored table beforehand.
class KeyPage : public DialogTest {
protected:
    KeyPage() : DialogTest("dlgkey") {}
    void SetUp() override {
        DialogTest::SetUp();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        // The event system must translate presses through the stored 117-entry table, otherwise
        // Deliver could not show the effect of an assignment made on the page.
        FrameSetKeyTable(117, PrGetKeyBindings());
        g_delivered.clear();
        sink = FrameCreate(root, 0, 30, ActionSink, 0, nullptr);
        // Stands clear of the 700 by 450 page that Open places at the origin.
        FrameSetRect(sink, {900, 700}, {10, 10});
        for (uint32_t a : {kActForward, kActSkills, kActChosen}) FrameBindKey(sink, a, 4);
    }
    void TearDown() override {
        // Some tests destroy the page themselves and others never open it, leaving the id 0, so it
        // is checked before it is destroyed.
        if (FrameIsValid(page)) FrameDestroy(page);
        PrResetForTest();
        DialogTest::TearDown();
    }
    void Open() {
        page = FrameCreate(root, 0, 3, DlgKeyProc, 0, nullptr);
        FrameSetRect(page, {0, 0}, {700, 450});
        TextStub::CompleteAll();
        Tick();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(page, id); }
    bool Shown(uint32_t id) const { return FrameIsShown(Child(id)); }
    // Items of the action list are selected by action id and not by position, so the id goes into
    // the message as it is.
    void Choose(uint32_t action) {
        FrameSendMessage(CtlViewGetContent(Child(DLG_KEY_ACTIONS)), CTL_FRAMELIST_MSG_SEL_SET, action, 0);
        Tick();
    }
    // Keys go to the frame with the focus, so the capture field gets it first. The texts are
    // completed before the tick because the field shows the key's name, and CaptureLength reads
    // what it shows.
    void Type(uint32_t code) {
        FrameSetFocus(Child(DLG_KEY_CAPTURE));
        KeyDown(code);
        KeyUp(code);
        TextStub::CompleteAll();
        Tick();
    }
    // The message goes straight to the button, so a press proves nothing about its being visible;
    // tests check that with Shown.
    void Press(uint32_t id) {
        FrameSendMessage(Child(id), CTL_BTN_ACTIVATE, 0, 0);
        Tick();
    }
    // Reads the list back through its own messages: the row count first, then the value of each
    // cell, which is the slot of a bound key. Rows keep the list's order, so expectations depend
    // on it.
    std::vector<uint32_t> BoundRows() const {
        std::vector<uint32_t> out;
        const FrameId list = Child(DLG_KEY_BOUND);
        uintptr_t rows = 0;
        FrameSendMessage(list, CTL_LIST_MSG_GET_ROWS, 0, reinterpret_cast<uintptr_t>(&rows));
        for (int32_t r = 0; r < int32_t(rows); ++r) {
            CtlListCellRecord c{};
            c.parts = CTL_LIST_PART_VALUE;
            c.row = r;
            FrameSendMessage(list, CTL_LIST_MSG_GET_CELL, reinterpret_cast<uintptr_t>(&c), 0);
            out.push_back(c.value);
        }
        return out;
    }
    // The player picking a row: the list selects it and tells the page.
    void SelectRow(int32_t row) {
        FrameSendMessage(Child(DLG_KEY_BOUND), CTL_LIST_MSG_SELECT, uintptr_t(intptr_t(row)), 0);
        // The notification is built by hand because selecting by message stands in for a player's
        // click. Casting through intptr_t keeps the sign of a negative row when it is widened.
        FrameNotifyRecord n{Child(DLG_KEY_BOUND), DLG_KEY_BOUND, CTL_LIST_SELECTED, uintptr_t(intptr_t(row)), 0};
        FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
        Tick();
    }
    // A press of a physical key away from the page.
    std::vector<uint32_t> Deliver(uint32_t key) {
        // Without the focus change the capture field could take the press as a key to bind. The
        // list is cleared so that the result holds this press alone, and it is read without a tick
        // in between.
        FrameSetFocus(0);
        g_delivered.clear();
        KeyDown(key);
        KeyUp(key);
        return g_delivered;
    }
    uint16_t CaptureLength() const { return uint16_t(CtlEditGetTextLength(Child(DLG_KEY_CAPTURE))); }
    FrameId page = 0, sink = 0;
};

TEST_F(KeyPage, TheColumnStacksButtonsBindingFieldAndItsLabelUpToTheBoundKeysWithoutOverlap) {
    Open();
    const auto rect = [this](uint32_t id) { return FrameGetOuterRect(Child(id)); };
    // This local hides the member of the same name, which is why the frame id is written
    // this->page here.
    const FrameRect page = FrameGetOuterRect(this->page);
    const float f = FrameGetFontHeight(this->page);
    // From the bottom up, each wholly above the one before: the four buttons
    // (hidden ones keep their room) f/2 apart, the binding text, the capture
    // field, its label, the list of bound keys and its label, under the
    // header.
    const uint32_t column[] = {DLG_KEY_UNDO,    DLG_KEY_DEFAULTS,     DLG_KEY_REMOVE,     DLG_KEY_ASSIGN,
                               DLG_KEY_BINDING, DLG_KEY_CAPTURE,      DLG_KEY_TEXT_CAPTURE, DLG_KEY_BOUND,
                               DLG_KEY_TEXT_BOUND, DLG_KEY_HEADER};
    EXPECT_FLOAT_EQ(rect(DLG_KEY_UNDO).bottom, page.bottom);
    // Heights grow upwards, so comparing each child's bottom with the top of the one before orders
    // the whole column. The second check rules out children of no height, which would pass the
    // first one trivially.
    for (size_t i = 1; i < std::size(column); ++i) {
        SCOPED_TRACE(testing::Message() << "child " << column[i] << " above " << column[i - 1]);
        EXPECT_GE(rect(column[i]).bottom, rect(column[i - 1]).top);
        EXPECT_GT(rect(column[i]).top, rect(column[i]).bottom);
    }
    EXPECT_FLOAT_EQ(rect(DLG_KEY_TEXT_CAPTURE).bottom, rect(DLG_KEY_CAPTURE).top);
    EXPECT_FLOAT_EQ(rect(DLG_KEY_BOUND).bottom, rect(DLG_KEY_TEXT_CAPTURE).top);
    EXPECT_FLOAT_EQ(rect(DLG_KEY_BOUND).top, rect(DLG_KEY_TEXT_BOUND).bottom);
    EXPECT_FLOAT_EQ(rect(DLG_KEY_BINDING).top - rect(DLG_KEY_BINDING).bottom, 2.5f * f);
    // Within each pair the upper button stands half a font height above the lower: defaults over
    // undo, assign over remove. With a font height of 12 the gap is 6.
    for (uint32_t id : {DLG_KEY_DEFAULTS, DLG_KEY_ASSIGN}) {
        EXPECT_FLOAT_EQ(rect(id).right - rect(id).left, 130) << id;
        EXPECT_FLOAT_EQ(rect(id).bottom - f / 2, rect(id == DLG_KEY_DEFAULTS ? DLG_KEY_UNDO : DLG_KEY_REMOVE).top);
    }
    // The left part from the top down, ending at the page's bottom.
    EXPECT_LE(rect(DLG_KEY_TEXT_ACTIONS).top, rect(DLG_KEY_HEADER).bottom - f / 2);
    EXPECT_FLOAT_EQ(rect(DLG_KEY_DESCRIPTION).top, rect(DLG_KEY_TEXT_ACTIONS).bottom);
    EXPECT_FLOAT_EQ(rect(DLG_KEY_DESCRIPTION).top - rect(DLG_KEY_DESCRIPTION).bottom, 4.5f * f);
    EXPECT_FLOAT_EQ(rect(DLG_KEY_ACTIONS).top, rect(DLG_KEY_DESCRIPTION).bottom);
    EXPECT_FLOAT_EQ(rect(DLG_KEY_ACTIONS).bottom, page.bottom);
    EXPECT_LE(rect(DLG_KEY_ACTIONS).right + f / 2, rect(DLG_KEY_BOUND).left);
}

// Slot -1 means that no key is captured. The last check runs without a tick, so the page must
// count as closed as soon as its frame is destroyed.
TEST_F(KeyPage, OpensOnTheFirstActionWithNothingToUndo) {
    Open();
    EXPECT_TRUE(DlgKeyIsOpen());
    EXPECT_EQ(128u, DlgKeyChosenAction());
    EXPECT_EQ(-1, DlgKeySelectedSlot());
    EXPECT_FALSE(Shown(DLG_KEY_ASSIGN));
    EXPECT_FALSE(Shown(DLG_KEY_REMOVE));
    EXPECT_FALSE(Shown(DLG_KEY_UNDO));
    EXPECT_FALSE(Shown(DLG_KEY_DEFAULTS));  // the stored table is the default one
    Choose(kActForward);
    EXPECT_EQ(kActForward, DlgKeyChosenAction());
    EXPECT_EQ((std::vector<uint32_t>{31, kKeyW}), BoundRows());  // the up arrow and W
    FrameDestroy(page);
    EXPECT_FALSE(DlgKeyIsOpen());
}

TEST_F(KeyPage, AssigningAKeyOfAnotherActionMovesItAndTheEventSystemDeliversTheNewOne) {
    Open();
    // Taken before the change, so that the later delivery of kActChosen is known to come from the
    // assignment.
    ASSERT_EQ((std::vector<uint32_t>{kActForward}), Deliver(kKeyW));
    Choose(kActChosen);
    Type(kKeyW);
    EXPECT_EQ(int32_t(kKeyW), DlgKeySelectedSlot());
    EXPECT_TRUE(Shown(DLG_KEY_ASSIGN));
    EXPECT_GT(CaptureLength(), 0);
    Press(DLG_KEY_ASSIGN);
    // Assigning uses up the captured key: the slot returns to -1 and the field empties, ready for
    // the next key.
    EXPECT_EQ(-1, DlgKeySelectedSlot());
    EXPECT_EQ(0, CaptureLength());
    EXPECT_EQ((std::vector<uint32_t>{kKeyW}), BoundRows());
    EXPECT_EQ(kActChosen, PrGetKeyBindings()[kKeyW]);
    EXPECT_EQ((std::vector<uint32_t>{kActChosen}), Deliver(kKeyW));
    // The old action lost it.
    Choose(kActForward);
    EXPECT_EQ((std::vector<uint32_t>{31}), BoundRows());
    // Removing the key of K leaves skills unbound: the entry is its slot.
    Choose(kActSkills);
    ASSERT_EQ((std::vector<uint32_t>{kKeyK}), BoundRows());
    SelectRow(0);
    EXPECT_TRUE(Shown(DLG_KEY_REMOVE));
    Press(DLG_KEY_REMOVE);
    EXPECT_TRUE(BoundRows().empty());
    EXPECT_FALSE(Shown(DLG_KEY_REMOVE));
    EXPECT_EQ(kKeyK, PrGetKeyBindings()[kKeyK]);
    // The entry is now 75, K's own slot, which is none of the three actions bound to the sink.
    EXPECT_TRUE(Deliver(kKeyK).empty());
    // What is stored for the account is exactly the two changes.
    EXPECT_EQ((std::map<uint32_t, uint32_t>{{kKeyK, kKeyK}, {kKeyW, kActChosen}}), KeyRecord());
}

TEST_F(KeyPage, TheAssignButtonWaitsForAKeyThatCanTakeTheAction) {
    struct Case {
        const char* name;
        uint32_t    action, key;
        bool        offered;
    } cases[] = {
        {"an unbound key", kActChosen, kKeyJ, true},
        {"a key of another action", kActChosen, kKeyW, true},
        {"a key the action has", kActForward, kKeyW, false},
        {"the slot no action takes", kActChosen, DLG_KEY_NEVER_BOUND, false},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(c.action);
        // The notification is sent to the page directly because the capture field itself refuses
        // the never bound slot, so typing could not bring that case about.
        FrameNotifyRecord n{Child(DLG_KEY_CAPTURE), DLG_KEY_CAPTURE, DLG_KEY_NOTIFY_CAPTURED, c.key, 0};
        FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
        // The two offered cases come first, so the third also shows that a button already visible
        // is hidden again.
        EXPECT_EQ(c.offered, Shown(DLG_KEY_ASSIGN));
    }
}

TEST_F(KeyPage, TheCaptureFieldTakesEveryKeyButEmptiesOnBackspaceWhenFilled) {
    struct Case {
        const char* name;
        bool        filled;
        uint32_t    key;
        int32_t     selected;  // afterwards; -2: unchanged
        bool        empty;
    } cases[] = {
        {"backspace in a filled field", true, 18, -1, true},
        {"backspace in an empty field", false, 18, 18, false},
        {"escape in a filled field", true, 9, -2, false},
        {"escape in an empty field", false, 9, 9, false},
        {"enter in an empty field", false, 20, 20, false},
        {"tab in a filled field", true, 22, -2, false},
        {"F9", true, kKeyF9, int32_t(kKeyF9), false},
        {"the never bound slot", false, DLG_KEY_NEVER_BOUND, -2, true},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type(kKeyJ);
        // Code 18 is backspace, which empties the field that J has just filled and sets the slot
        // to -1.
        if (!c.filled) Type(18);
        ASSERT_EQ(c.filled, CaptureLength() > 0);
        const int32_t before = DlgKeySelectedSlot();
        Type(c.key);
        // For -2 the slot must stay as it was: escape in a filled field leaves J (74), while the
        // never bound slot in an emptied field leaves -1.
        EXPECT_EQ(c.selected == -2 ? before : c.selected, DlgKeySelectedSlot());
        EXPECT_EQ(c.empty, CaptureLength() == 0);
    }
}

TEST_F(KeyPage, UndoIsOfferedUntilTheTableIsAsItWasAndDefaultsUntilItIsTheDefault) {
    Open();
    Choose(kActChosen);
    Type(kKeyJ);
    Press(DLG_KEY_ASSIGN);
    EXPECT_TRUE(Shown(DLG_KEY_UNDO));
    EXPECT_TRUE(Shown(DLG_KEY_DEFAULTS));
    SelectRow(0);
    Press(DLG_KEY_REMOVE);
    // Removing J writes its own slot back, which is also its default entry, so the table equals
    // both the opening one and the default one and neither button has work left.
    EXPECT_FALSE(Shown(DLG_KEY_UNDO));
    EXPECT_FALSE(Shown(DLG_KEY_DEFAULTS));
    // Undo and defaults replace the whole table and store it.
    Type(kKeyW);
    Press(DLG_KEY_ASSIGN);
    ASSERT_EQ(kActChosen, PrGetKeyBindings()[kKeyW]);
    Press(DLG_KEY_UNDO);
    EXPECT_EQ(kActForward, PrGetKeyBindings()[kKeyW]);
    EXPECT_TRUE(BoundRows().empty());
    EXPECT_FALSE(Shown(DLG_KEY_UNDO));
    Type(kKeyW);
    Press(DLG_KEY_ASSIGN);
    Press(DLG_KEY_DEFAULTS);
    // Compares all 117 four-byte entries. The account record must then be empty, since it lists
    // only entries that differ from the default map.
    EXPECT_EQ(0, std::memcmp(PrGetKeyBindings(), ConstKeyGetDefaultMap(), 117 * 4));
    EXPECT_TRUE(KeyRecord().empty());
}

TEST_F(KeyPage, AStoredEntryThatIsNoActionGetsItsDefaultBack) {
    uint32_t table[117];
    std::memcpy(table, ConstKeyGetDefaultMap(), sizeof table);
    table[kKeyJ] = 5000;                   // past every name
    table[kKeyK] = 299;                    // an action the page does not list
    // The action is a valid one here; it is the slot that may not hold it.
    table[DLG_KEY_NEVER_BOUND] = kActChosen;
    table[kKeyF9] = kActChosen;            // a sound binding stays
    // Stored before Open because the page repairs the table as it opens.
    PrSetKeyBindings(117, table);
    Open();
    const uint32_t* stored = PrGetKeyBindings();
    EXPECT_EQ(kKeyJ, stored[kKeyJ]);
    // A repaired entry gets its default and not simply its own slot: K returns to skills, while J
    // returns to 74 only because it has no default action.
    EXPECT_EQ(kActSkills, stored[kKeyK]);
    EXPECT_EQ(DLG_KEY_NEVER_BOUND, stored[DLG_KEY_NEVER_BOUND]);
    EXPECT_EQ(kActChosen, stored[kKeyF9]);
    EXPECT_EQ(ConstKeyGetDefaultMap()[9], stored[9]);  // escape keeps its default, beyond the list
    EXPECT_EQ(0, std::memcmp(stored, DlgKeyWorkingTable(), 117 * 4));
    // Undo compares with the repaired table, so the repair itself is not offered as a change to
    // take back.
    EXPECT_FALSE(Shown(DLG_KEY_UNDO));
}

TEST_F(KeyPage, EveryKeyAndActionNameIsAValidText) {
    for (uint32_t code = 0; code <= 306; ++code) {
        // Keys are 0 to 116 and actions start at 128; the codes between are skipped. Only actions
        // are checked for a description.
        if (code >= 117 && code < 128) continue;
        EXPECT_TRUE(TextIsValid(ConstKeyGetName(code))) << code;
        if (code >= 128) {
            EXPECT_TRUE(TextIsValid(ConstKeyGetDescription(code))) << code;
        }
    }
}

TEST_F(KeyPage, TheOptionsWindowOpenedAgainAndAgainHasOneKeyPage) {
    UiOptionsRegisterPages();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FrameId w = FrameCreate(root, 0x20, 1, DlgOptionsProc, 0, u"Options");
        // The page must exist as soon as the options window is created, and go with it, on each of
        // the three rounds.
        EXPECT_TRUE(DlgKeyIsOpen());
        FrameDestroy(w);
        EXPECT_FALSE(DlgKeyIsOpen());
    }
    // The page registrations outlive the window, so they are cleared for the tests that run
    // afterwards.
    for (uint32_t i = 0; i < DLG_OPTIONS_PAGES; ++i) DlgOptionsSetPage(i, nullptr);
}

}  // namespace
