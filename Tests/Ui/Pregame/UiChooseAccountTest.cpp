// The account chooser in-process over a list source of the test's own: rows
// sorted by name with the first one selected, confirm once (by the button or
// a double click), cancel, and an empty list offering only cancel.
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiChooseAccount.h"

using namespace frtest;
using namespace pregametest;

namespace {

// Backing store for the names the chooser is given. Source hands out a pointer into this vector
// rather than a copy, so its contents must stay put for as long as the chooser may read them; Open
// refills it before it creates the frame.
std::vector<const char16_t*> g_names;
// Answers with the address of the first name pointer in list[0] and the count in list[1]; an empty
// vector gives a count of 0.
int Source(uintptr_t list[2]) {
    list[0] = reinterpret_cast<uintptr_t>(g_names.data());
    list[1] = g_names.size();
    return 0;
}

class UiChooseAccountTest : public DialogTest {
protected:
    FrameId owner = 0;
    std::vector<std::u16string> chosen;
    PropBlock* block = nullptr;  // the event context the character client lives in
    UiChooseAccountTest() : DialogTest("chooser") {}
    void SetUp() override {
        DialogTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here. Leaving early keeps block null, which TearDown checks before touching the
        // context.
        if (HasFatalFailure()) return;
        // A context of its own carrying on the frame clock where it stands.
        const uint32_t ms = TimeGetMs();
        const uint64_t calendar = TimeGetFileTime();
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        // The clock values were read before the context switch and are written into the new
        // context here, so that frame time does not jump. A calendar time of 0 is replaced by 1.
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(ms, calendar ? calendar : 1);
        UiChooseAccountSetSource(Source);
        owner = Box("owner", root, 0, 0, 1000, 700);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 15 && n->code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n->code);
            // The text is copied into a string during the notification, so chosen does not depend
            // on how long the sender keeps its buffer.
            if (n->childId == 15 && n->code == CHOOSE_ACCOUNT_CHOSEN)
                chosen.emplace_back(reinterpret_cast<const char16_t*>(n->wparam));
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        UiChooseAccountSetSource(nullptr);
        if (block) {
            // Order matters: a test may have pointed current at a local of its own, so it is
            // cleared while the context holding the character client is still set. The context is
            // then detached before its block is destroyed.
            CharCliGet()->current = nullptr;
            ExeSetContext(nullptr);
            PropDestroy(block);
        }
        DialogTest::TearDown();
    }
    FrameId Open(std::vector<const char16_t*> names) {
        g_names = std::move(names);
        // Child id 15 is what the owner's handler in SetUp filters on; with another id nothing
        // would reach told or chosen.
        const FrameId d = FrameCreate(owner, 0, 15, UiChooseAccountProc, 0, u"ChooseAccount");
        FrameSetRect(d, {100, 100}, {400, 300});
        Tick();
        return d;
    }
    static FrameId List(FrameId d) { return CtlViewGetContent(FrameGetChild(d, CHOOSE_ACCOUNT_LIST)); }
    static std::vector<std::u16string> Rows(FrameId d) {
        std::vector<std::u16string> out;
        FrameId item = 0;
        uint32_t id = 0;
        // Walks the rows in display order. Each call takes the previous id and overwrites it with
        // the next one, and a zero item ends the loop.
        CtlFrameListEnumItem(List(d), CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
        while (item) {
            const char16_t* t = nullptr;
            FrameSendMessage(item, CHOOSE_ROW_GET_TEXT, 0, reinterpret_cast<uintptr_t>(&t));
            out.emplace_back(t);
            // Reset on every pass, so a call that finds no further row and writes nothing still
            // ends the loop.
            FrameId next = 0;
            CtlFrameListEnumItem(List(d), CTL_FRAMELIST_ENUM_NEXT, id, &next, &id);
            item = next;
        }
        return out;
    }
    // A press of the left button in the middle of a row, as the pointer brings it.
    static void Click(FrameId row, bool twice) {
        Tick();
        const FrameRect r = FrameGetOuterRect(row);
        const float x = (r.left + r.right) / 2, y = (r.bottom + r.top) / 2;
        Move(x, y);
        Tick();
        // The last argument marks the press as the second of a double click. A full double click
        // is therefore Click(row, false) followed by Click(row, true).
        Mouse(FRAME_EVT_MOUSE_DOWN, 0, x, y, 1, 0, twice ? 1 : 0);
        Mouse(FRAME_EVT_MOUSE_UP, 0, x, y, 0);
        Tick();
    }
};

TEST(UiChooseAccountSort, CaseSensitiveOverTheShorterName) {
    struct Case {
        const char16_t *a, *b;
        uint32_t        bFirst;
    };
    // Only the length of the shorter name is compared, so "Many" and "Many1" tie and give 0 both
    // ways round. Case counts by code unit: 'a' (0x61) sorts after 'A' (0x41), so "abc" against
    // "Abc" gives 1.
    const Case cases[] = {
        {u"Many2", u"Many1", 1}, {u"Many1", u"Many2", 0}, {u"abc", u"Abc", 1}, {u"Abc", u"abc", 0},
        {u"Many", u"Many1", 0},  {u"Many1", u"Many", 0},  {u"", u"x", 0},      {u"same", u"same", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiChooseAccountCompare(c.a, c.b), c.bFirst)
            << std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a));
    }
}

TEST_F(UiChooseAccountTest, RowsAreSortedTheFirstIsSelectedAndConfirmAnswersOnce) {
    const FrameId d = Open({u"Many3", u"Many1", u"Many2"});
    EXPECT_EQ(Rows(d), (std::vector<std::u16string>{u"Many1", u"Many2", u"Many3"}));
    uint32_t selected = 99;
    ASSERT_TRUE(CtlFrameListGetSelection(List(d), &selected));
    // Rows keep their source index as id after sorting: Many3 is 0, Many1 is 1 and Many2 is 2. The
    // top row therefore reports 1, and clicking item 0 below picks Many3, the last row shown.
    EXPECT_EQ(selected, 1u);  // Many1 is the source's second name
    const FrameId confirm = FrameGetChild(d, CHOOSE_ACCOUNT_CONFIRM);
    EXPECT_TRUE(FrameIsShown(confirm));
    // Another row chosen by a click.
    Click(CtlFrameListGetItem(List(d), 0), false);
    ASSERT_TRUE(CtlFrameListGetSelection(List(d), &selected));
    EXPECT_EQ(selected, 0u);
    FrameNotifyParent(confirm, FRAME_NOTIFY_FIRST_USER, 0, 0);
    EXPECT_FALSE(FrameIsShown(confirm));
    // Sent straight to the parent, the notification arrives even though the button is now hidden,
    // so this checks that the chooser itself ignores a second confirm.
    FrameNotifyParent(confirm, FRAME_NOTIFY_FIRST_USER, 0, 0);
    EXPECT_EQ(chosen, std::vector<std::u16string>{u"Many3"});
    EXPECT_EQ(told, std::vector<uint32_t>{CHOOSE_ACCOUNT_CHOSEN});
}

TEST_F(UiChooseAccountTest, ADoubleClickConfirmsItsRowAtOnce) {
    const FrameId d = Open({u"Many1", u"Many2", u"Many3"});
    const FrameId row = CtlFrameListGetItem(List(d), 1);
    Click(row, false);
    Click(row, true);
    EXPECT_EQ(chosen, std::vector<std::u16string>{u"Many2"});
    EXPECT_FALSE(FrameIsShown(FrameGetChild(d, CHOOSE_ACCOUNT_CONFIRM)));
}

TEST_F(UiChooseAccountTest, TheAccountOfTheCurrentCharacterCannotBeConfirmedAgain) {
    CharCliCurrentCharacter current;
    current.name = {true, u"Many1"};
    // Set before Open so that the chooser already sees it when it selects its first row, Many1;
    // TearDown clears the pointer to this local.
    CharCliGet()->current = &current;
    const FrameId d = Open({u"Many1", u"Many2"});
    const FrameId confirm = FrameGetChild(d, CHOOSE_ACCOUNT_CONFIRM);
    EXPECT_FALSE(FrameIsShown(confirm));
    Click(CtlFrameListGetItem(List(d), 1), false);
    EXPECT_TRUE(FrameIsShown(confirm));
}

TEST_F(UiChooseAccountTest, AnEmptyListLeavesOnlyCancel) {
    const FrameId d = Open({});
    EXPECT_TRUE(Rows(d).empty());
    EXPECT_FALSE(FrameIsShown(FrameGetChild(d, CHOOSE_ACCOUNT_CONFIRM)));
    // Confirm is notified despite being hidden; told ending up with the cancel code alone shows
    // that it had no effect without a selection.
    FrameNotifyParent(FrameGetChild(d, CHOOSE_ACCOUNT_CONFIRM), FRAME_NOTIFY_FIRST_USER, 0, 0);
    FrameNotifyParent(FrameGetChild(d, CHOOSE_ACCOUNT_CANCEL), FRAME_NOTIFY_FIRST_USER, 0, 0);
    EXPECT_EQ(told, std::vector<uint32_t>{CHOOSE_ACCOUNT_CANCELLED});
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
