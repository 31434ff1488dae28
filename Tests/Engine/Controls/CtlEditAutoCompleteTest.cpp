// The auto-complete edit box on a started frame system: case-insensitive
// matches with the inline completion, no completion after a deletion,
// walking the matches, replacing the word set, and the list following the
// focus.
#include <string>
#include <vector>

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlEditAutoComplete.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextSelectable.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"

using namespace frtest;

namespace {

// Type and Press dispatch straight to the box, so they work without the keyboard's routing; the
// focus still matters to the list, and the tests set it themselves.
class CtlAutoTest : public CycleTest {
protected:
    FrameId box = 0, other = 0;
    void Open(uint32_t style, const std::u16string& words) {
        box = FrameCreate(root, style, 1, CtlEditAutoCompleteProc, 0, nullptr);
        FrameSetRect(box, {10, 400}, {200, 24});
        other = FrameCreate(root, 0, 2, CtlEditProc, 0, nullptr);
        // The words are separated by zeros, so the size must be passed along: c_str() alone would
        // seem to end after the first word.
        CtlAutoCompleteSetWords(box, words.c_str(), uint32_t(words.size()));
    }
    void Type(char16_t c) {
        const uint32_t rec[3] = {c, 0, 0};
        FrameDispatch(box, FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
    }
    void Press(uint32_t code) {
        const FrameKeyRecord k{code, 0, 0};
        FrameDispatch(box, FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
    }
    std::string Text() const {
        const CtlEditState* s = CtlEditGetState(box);
        // Narrows each character to one byte, which is enough for the ASCII words used here and
        // lets failures print readably.
        return std::string(s->text.Data(), s->text.Data() + s->text.Length());
    }
    std::pair<uint32_t, uint32_t> Selection() const {
        const CtlEditState* s = CtlEditGetState(box);
        // Caret first, then anchor: {7, 1} is a selection from 1 to 7 with the caret at its end.
        return {s->caret, s->anchor};
    }
    // The enabled items' texts in list order.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        const FrameId list = CtlAutoCompleteGetList(box);
        if (!list) return out;
        FrameId item = 0;
        uint32_t id = 0;
        // The walk asks for the first item, then for the one after the last id seen, until the
        // item comes back as zero.
        CtlFrameListEnumEnabledItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
        while (item) {
            Array<char16_t> t{32};
            CtlTextSelectableGetText(item, &t);
            // count includes the terminating zero, hence the minus one.
            out.emplace_back(t.data, t.data + t.count - 1);
            CtlFrameListEnumEnabledItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &item, &id);
        }
        return out;
    }
    // Walks every item, enabled or not, so a word that is merely filtered out is still found; ~0u
    // means the list has no such word.
    uint32_t IdOf(const std::string& word) const {
        const FrameId list = CtlAutoCompleteGetList(box);
        FrameId item = 0;
        uint32_t id = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
        while (item) {
            Array<char16_t> t{32};
            CtlTextSelectableGetText(item, &t);
            if (std::string(t.data, t.data + t.count - 1) == word) return id;
            CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &item, &id);
        }
        return ~0u;
    }
};

// The length is given because the literal holds zeros: 6 for apple, 8 for Avocado, 7 for banana,
// each with its zero, and one more zero make 22.
const std::u16string kWords(u"apple\0Avocado\0banana\0\0", 22);

TEST_F(CtlAutoTest, TypingCompletesTheFirstMatchWithTheAddedPartSelected) {
    Open(0, kWords);
    FrameSetFocus(box);
    EXPECT_EQ(CtlAutoCompleteGetList(box), 0u);  // nothing typed yet
    Type(u'a');
    // Matching ignores case but the order does not: a capital A sorts before a small a, although p
    // comes before v.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Avocado", "apple"}));
    // The completion takes the word's own spelling, so the typed small a becomes a capital.
    EXPECT_EQ(Text(), "Avocado");
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{7, 1}));
    // The p overwrites positions 1 to 7 and leaves two typed characters. Only apple matches them,
    // so the caret goes to 5 and the anchor to 2.
    Type(u'p');  // replaces the completed part
    EXPECT_EQ(Shown(), (std::vector<std::string>{"apple"}));
    EXPECT_EQ(Text(), "apple");
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{5, 2}));
    // A deletion does not complete again.
    Press(CTL_EDIT_KEY_BACK);  // the selected part
    EXPECT_EQ(Text(), "ap");
    Press(CTL_EDIT_KEY_BACK);
    EXPECT_EQ(Text(), "a");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Avocado", "apple"}));
    uint32_t selected = 0;
    // Both words match again, but since nothing was completed no row may be marked as selected.
    EXPECT_FALSE(CtlFrameListGetSelection(CtlAutoCompleteGetList(box), &selected));
    // Emptied, the list goes.
    Press(CTL_EDIT_KEY_BACK);
    EXPECT_EQ(CtlAutoCompleteGetList(box), 0u);
}

TEST_F(CtlAutoTest, UpAndDownWalkTheMatchesAndComeBackToTheTypedText) {
    Open(0, kWords);
    FrameSetFocus(box);
    Type(u'a');
    Press(CTL_EDIT_KEY_BACK);  // the completed part
    // The capital stays from the completion; this is the typed text the walk has to return to.
    EXPECT_EQ(Text(), "A");
    Press(CTL_EDIT_KEY_DOWN);
    EXPECT_EQ(Text(), "Avocado");
    Press(CTL_EDIT_KEY_DOWN);
    EXPECT_EQ(Text(), "apple");
    Press(CTL_EDIT_KEY_DOWN);  // past the last match: the typed text again
    EXPECT_EQ(Text(), "A");
    uint32_t selected = 0;
    EXPECT_FALSE(CtlFrameListGetSelection(CtlAutoCompleteGetList(box), &selected));
    // The walk is a ring with the typed text as one stop, so going up from there lands on the last
    // match.
    Press(CTL_EDIT_KEY_UP);
    EXPECT_EQ(Text(), "apple");
}

TEST_F(CtlAutoTest, ANewWordSetKeepsTheIdsOfWordsThatStay) {
    Open(CTL_AUTO_SHOW_ALL, kWords);
    FrameSetFocus(box);
    ASSERT_NE(CtlAutoCompleteGetList(box), 0u);
    const uint32_t apple = IdOf("apple");
    // 7 for cherry and 6 for apple make 13. This set has no extra zero at the end, unlike kWords.
    const std::u16string next(u"cherry\0apple\0", 13);
    CtlAutoCompleteSetWords(box, next.c_str(), uint32_t(next.size()));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"apple", "cherry"}));
    // The same id shows that the item was kept and not made again.
    EXPECT_EQ(IdOf("apple"), apple);
    EXPECT_EQ(IdOf("banana"), ~0u);
}

TEST_F(CtlAutoTest, TheListFollowsTheFocus) {
    Open(CTL_AUTO_SHOW_ALL, kWords);
    FrameSetFocus(box);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Avocado", "apple", "banana"}));
    FrameSetFocus(other);
    EXPECT_EQ(CtlAutoCompleteGetList(box), 0u);
    FrameSetFocus(box);
    EXPECT_NE(CtlAutoCompleteGetList(box), 0u);
    // Choosing an item puts it into the box, all selected, and closes the list.
    const FrameId list = CtlAutoCompleteGetList(box);
    // Sends the notification an item gives its parent when chosen, so no mouse or layout is
    // needed.
    FrameNotifyParent(CtlFrameListGetItem(list, IdOf("banana")), CTL_TEXTSEL_ACTIVATE, 0, 0);
    EXPECT_EQ(Text(), "banana");
    // Caret at 6 and anchor at 0 cover the whole of "banana".
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{6, 0}));
    EXPECT_EQ(CtlAutoCompleteGetList(box), 0u);
}

}  // namespace
