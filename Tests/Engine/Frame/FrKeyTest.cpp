// Keyboard focus, key routing, bindings, character capture, the key
// translation table and modal frames.
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;

class FrKey : public CycleTest {
protected:
    FrameId window = 0, edit = 0;
    Log keys;
    void SetUp() override {
        CycleTest::SetUp();
        window = Box("window", 0, 100, 100, 300, 300);
        edit = Box("edit", window, 10, 10, 100, 20);
        Tick();
        Watch(window);
        Watch(edit);
    }
    // Logs "<frame> <msg> <code>" for messages 30 and 32, "<frame> 3 <char>".
    void Watch(FrameId f) {
        for (uint32_t m : {30u, 32u}) {
            On(f, m, [this, f, m](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
                auto* r = reinterpret_cast<FrameKeyRecord*>(w);
                keys.push_back(NameOf(f) + " " + std::to_string(m) + " " + std::to_string(r->code));
                return 0;
            });
        }
        On(f, FRAME_MSG_CHAR, [this, f](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            keys.push_back(NameOf(f) + " 3 " + std::string(1, char(*reinterpret_cast<const uint32_t*>(w))));
            return 0;
        });
    }
    Log Take() {
        Log out;
        out.swap(keys);
        return out;
    }
};

TEST_F(FrKey, FunctionKeyBindingsBeatTheFocusAndLettersDoNot) {
    FrameSetFocus(edit);
    FrameBindKey(window, 36, 0);  // F5
    FrameBindKey(window, 65, 0);  // A
    KeyDown(36);
    KeyUp(36);
    KeyDown(65);
    KeyUp(65);
    EXPECT_EQ(Take(), (Log{"window 30 36", "window 32 36", "edit 30 65", "edit 32 65"}));
    FrameBindKey(window, 65, FRAME_BIND_PRIORITY);  // a priority binding beats the focus
    KeyDown(65);
    KeyUp(65);
    EXPECT_EQ(Take(), (Log{"window 30 65", "window 32 65"}));
}

TEST_F(FrKey, ModifiersMustMatchExactlyUnlessAnyModifiersIsAsked) {
    FrameBindKey(window, 70, FRAME_BIND_CTRL);
    const FrameId other = Box("other", 0, 500, 500, 10, 10);
    Watch(other);
    FrameBindKey(other, 70, FRAME_BIND_ANY_MODIFIERS);
    Tick();
    KeyDown(70, 2);  // Ctrl+F: both match; the one without "any" wins
    KeyUp(70, 2);
    KeyDown(70, 3);  // Alt+Ctrl+F: only "any" matches
    KeyUp(70, 3);
    KeyDown(0, 1);   // Alt itself needs its own modifier bit
    KeyUp(0);
    EXPECT_EQ(Take(), (Log{"window 30 70", "window 32 70", "other 30 70", "other 32 70"}));
}

TEST_F(FrKey, LogicalCodesFromTheTranslationTable) {
    uint32_t table[117];
    FrameGetKeyTable(117, table);
    EXPECT_EQ(table[87], 87u);
    table[87] = 145;
    FrameSetKeyTable(117, table);
    FrameBindKey(window, 145, 0);
    KeyDown(87);
    KeyUp(87);
    EXPECT_EQ(Take(), (Log{"window 30 145", "window 32 145"}));
    // A binding of the physical code competes first; both are outside the
    // focus, so the later one in drawing order (edit, a child) wins.
    FrameBindKey(edit, 87, 0);
    KeyDown(87);
    KeyUp(87);
    EXPECT_EQ(Take(), (Log{"edit 30 87", "edit 32 87"}));
    uint32_t it = 0, slot = 0;
    EXPECT_EQ(FrameFindKeyTableEntry(145, &it, &slot), 1u);
    EXPECT_EQ(slot, 87u);
    EXPECT_EQ(FrameFindKeyTableEntry(145, &it, &slot), 0u);
    it = 200;
    EXPECT_EQ(FrameFindKeyTableEntry(5, &it, &slot), 0u);
    EXPECT_DEATH(FrameSetKeyTable(116, table), "count == FRAME_KEY_COUNT");
}

TEST_F(FrKey, HeldKeysRepeatToTheFocusAndReleaseWhereThePressWent) {
    FrameSetFocus(edit);
    KeyDown(40);
    KeyDown(40, 0, 1);  // repeats
    KeyDown(40, 0, 1);
    KeyDown(40);        // pressed again with no release in between: ignored
    FrameSetFocus(window);
    KeyUp(40);          // to the frame that got the press
    EXPECT_EQ(Take(), (Log{"edit 30 40", "edit 30 40", "edit 30 40", "edit 32 40"}));
    FrameBindKey(edit, 41, 0);
    FrameBindKey(edit, 42, FRAME_BIND_REPEAT);
    KeyDown(41);
    KeyDown(41, 0, 1);  // a binding without 0x10 gets no repeats
    KeyDown(42);
    KeyDown(42, 0, 1);
    KeyUp(41);
    KeyUp(42);
    EXPECT_EQ(Take(), (Log{"edit 30 41", "edit 30 42", "edit 30 42", "edit 32 41", "edit 32 42"}));
    KeyUp(50);  // never pressed: nothing
    EXPECT_EQ(Take(), Log{});
}

TEST_F(FrKey, CharactersFollowThePressAndTheCapture) {
    FrameSetFocus(edit);
    KeyDown(65);
    Char(u'a');
    KeyUp(65);
    FrameBindKey(window, 66, FRAME_BIND_PRIORITY);
    KeyDown(66);  // went to the binding: the character is not typed
    Char(u'b');
    KeyUp(66);
    EXPECT_EQ(Take(), (Log{"edit 30 65", "edit 3 a", "edit 32 65", "window 30 66", "window 32 66"}));
    const FrameId chat = Box("chat", 0, 600, 100, 50, 50);
    Watch(chat);
    Tick();
    FrameCaptureKeys(chat, 5);
    KeyDown(67);
    Char(u'c');
    Char(u'c', 1);  // a repeat, and the entry lacks 0x10: consumed, not sent
    KeyUp(67);
    FrameReleaseKeys(chat);
    KeyDown(68);
    Char(u'd');
    KeyUp(68);
    EXPECT_EQ(Take(), (Log{"edit 30 67", "chat 3 c", "edit 32 67", "edit 30 68", "edit 3 d", "edit 32 68"}));
}

// Text with no key down (an input method's commit, a remapped key the
// keyboard layer has no code for) is typed into the focus; a key held for a
// binding elsewhere still keeps its character out.
TEST_F(FrKey, CharactersWithoutAnyKeyDownGoToTheFocus) {
    FrameSetFocus(edit);
    Char(u'e');
    FrameBindKey(window, 66, FRAME_BIND_PRIORITY);
    KeyDown(66);
    Char(u'f');
    KeyUp(66);
    Char(u'g');
    EXPECT_EQ(Take(), (Log{"edit 3 e", "window 30 66", "window 32 66", "edit 3 g"}));
}

TEST_F(FrKey, AModalDialogTakesTheFocusAndGivesItBack) {
    FrameSetFocus(edit);
    TakeLog();
    const FrameId dialog = Box("dialog", 0, 500, 500, 100, 100, FRAME_STYLE_MODAL);
    Watch(dialog);
    EXPECT_EQ(FrameGetFocus(), 0u);
    EXPECT_EQ(Only(TakeLog(), {31}), (Log{"edit 31"}));
    // A binding outside the top modal frame never wins.
    FrameBindKey(window, 80, FRAME_BIND_PRIORITY);
    KeyDown(80);
    KeyUp(80);
    EXPECT_EQ(Take(), Log{});
    FrameBindKey(dialog, 80, 0);
    KeyDown(80);
    KeyUp(80);
    EXPECT_EQ(Take(), (Log{"dialog 30 80", "dialog 32 80"}));
}

TEST_F(FrKey, ClosingTheModalRestoresTheSavedFocusOrNone) {
    FrameSetFocus(edit);
    const FrameId dialog = Box("dialog", 0, 500, 500, 100, 100, FRAME_STYLE_MODAL);
    FrameDestroy(dialog);
    EXPECT_EQ(FrameGetFocus(), edit);
    EXPECT_TRUE(FrameHasFocus(edit));
    const FrameId again = Box("again", 0, 500, 500, 100, 100, FRAME_STYLE_MODAL);
    FrameDestroy(edit);  // the saved focus dies meanwhile
    FrameDestroy(again);
    EXPECT_EQ(FrameGetFocus(), 0u);
}

TEST_F(FrKey, FocusFollowsTheTreesState) {
    FrameSetFocus(edit);
    FrameEnable(window, false);  // no longer enabled in the tree: the focus goes
    EXPECT_EQ(FrameGetFocus(), 0u);
    FrameSetFocus(edit);  // refused while disabled
    EXPECT_EQ(FrameGetFocus(), 0u);
    FrameEnable(window, true);
    FrameSetFocus(edit);
    EXPECT_EQ(FrameGetFocus(), edit);
    KeyDown(90);
    FrameShow(edit, false);  // hiding releases what the frame holds
    EXPECT_EQ(Take(), (Log{"edit 30 90", "edit 32 90"}));
    KeyUp(90);
    EXPECT_EQ(Take(), Log{});
}

TEST_F(FrKey, BindingsLeaveWithTheirFrame) {
    FrameBindKey(edit, 60, 0);
    FrameBindKey(edit, 60, 0);  // the same binding again: one
    FrameBindKey(edit, 61, 0);
    FrameUnbindKey(edit, 61, 0);
    KeyDown(60);
    KeyUp(60);
    KeyDown(61);
    KeyUp(61);
    EXPECT_EQ(Take(), (Log{"edit 30 60", "edit 32 60"}));
    KeyDown(60);
    FrameDestroy(edit);
    KeyUp(60);
    KeyDown(60);
    KeyUp(60);
    EXPECT_EQ(Take(), (Log{"edit 30 60"}));  // its release went nowhere: its handlers were gone
}

TEST_F(FrKey, InputMethodEventsGoToAnEligibleFocus) {
    FrameSetFocus(edit);
    Log ime;
    for (uint32_t m = 22; m <= 29; ++m)
        On(edit, m, [&ime, m](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
            ime.push_back(std::to_string(m));
            return 0;
        });
    uint8_t block[48] = {};
    Send(FRAME_EVT_IME_RECORD_A, block, 40);
    Send(FRAME_EVT_IME_NOTICE_A, nullptr, 0);
    Send(FRAME_EVT_IME_RECORD_B, block, 32);
    Send(FRAME_EVT_IME_NOTICE_B, nullptr, 0);
    uint32_t c[4] = {0, 1, 0, 0};
    Send(FRAME_EVT_IME_RECORD_C, c, 16);
    c[1] = 0;
    Send(FRAME_EVT_IME_RECORD_C, c, 16);  // cleared
    Send(FRAME_EVT_IME_RECORD_D, block, 12);
    uint32_t e[12] = {};
    e[6] = 8;  // four characters of text
    e[5] = 1;
    Send(FRAME_EVT_IME_RECORD_E, e, 44);
    e[6] = 800;  // text beyond the event: refused
    LogCapture log;
    Send(FRAME_EVT_IME_RECORD_E, e, 44);
    EXPECT_TRUE(LogCapture::Has("outside its 44-byte event"));
    Send(FRAME_EVT_IME_RECORD_A, block, 8);  // too short: refused
    EXPECT_EQ(ime, (Log{"22", "23", "24", "26", "27", "26", "28", "29"}));
}

}  // namespace
