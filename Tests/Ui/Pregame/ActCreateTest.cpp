// The account creation frame with the login layer replaced by a recorder:
// the road from the address page through the e-mail page to the create
// request and the address that follows it, the create button held back
// until the e-mail page is complete, each result's way on, and cancelling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Controls/CtlDropList.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Pregame/ActCrPages.h"
#include "Ui/Pregame/ActCreate.h"
#include "Ui/Pregame/UiError.h"

using namespace frtest;
using namespace logintest;

namespace {

// Holds what the frame under test asked of the login layer. The lambdas in kRecorder append to it
// as the frame calls them, and the tests then compare its lists with what they expect, including
// that a list is still empty. A test plays the other side itself: it fills pages and clicks
// through the helpers of ActCreateTest, and answers a request with Result.
struct Created {
    std::vector<std::pair<std::u16string, std::u16string>> accounts;
    std::vector<std::vector<std::u16string>>               addresses;
    std::vector<uint32_t>                                  cancels;
    uint32_t                                               logouts = 0;
};
// The recorder's lambdas capture nothing, so they reach the record through this one static object.
// It outlives a single test, which is why SetUp has to empty it.
Created& G() {
    static Created g;
    return g;
}
// The entries are matched to the members of ActCreateGc by position, so their order counts: create
// account, send address, cancel, log out. Each string is copied into a std::u16string, so the
// record does not depend on the caller's buffers afterwards.
const ActCreateGc kRecorder = {
    [](const char16_t* e, const char16_t* p) { G().accounts.push_back({e, p}); },
    [](const char16_t* a, const char16_t* b, const char16_t* c, const char16_t* d, const char16_t* e,
       const char16_t* f, const char16_t* g) { G().addresses.push_back({a, b, c, d, e, f, g}); },
    [](uint32_t kind) { G().cancels.push_back(kind); },
    [] { ++G().logouts; },
};

class ActCreateTest : public LoginDialogTest {
protected:
    ActCreateTest() : LoginDialogTest("actcreate") {}
    FrameId               frame = 0;
    std::vector<uint32_t> told;
    // The record is emptied, the recorder installed and the owner's handler set before the frame
    // is created, so whatever the frame does while it is being created is already caught.
    void                  SetUp() override {
        LoginDialogTest::SetUp();
        G() = Created{};
        ActCreateGcSet(&kRecorder);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Child id 1 is the id given to FrameCreate below. Codes under FRAME_NOTIFY_FIRST_USER
            // are left out of told, and every notification is still passed on, so the handler only
            // listens.
            if (n->childId == 1 && n->code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n->code);
            return FrameCallNext(r, w, l);
        });
        frame = FrameCreate(owner, 0, 1, ActCreateProc, 0, u"ActCreate");
        TextStub::CompleteAll();
    }
    void TearDown() override {
        ActCreateGcSet(nullptr);
        LoginDialogTest::TearDown();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    FrameId Page(uint32_t page, uint32_t id) const { return FrameGetChild(Child(page), id); }
    // False both for a child that does not exist and for one that is hidden. Tests that need to
    // tell the two apart ask Child as well.
    bool    Shown(uint32_t id) const { return Child(id) && FrameIsShown(Child(id)); }
    // Notifies the parent directly and does not look at whether the button is shown, so a test
    // that cares must check Shown first, as ToCreate does.
    void    Click(uint32_t id) { FrameNotifyParent(Child(id), 6, 0, 0); }
    // The box is emptied before typing, so a page can be filled again with other values, as the
    // table of password cases does.
    void    Set(FrameId edit, const std::u16string& text) {
        FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u""), 0);
        Type(edit, text);
    }
    // One address line is left blank on purpose: the first test expects it to arrive as an empty
    // string between the last name and "2 Mill Lane".
    void FillAddress() {
        Set(Page(ACT_CREATE_ADDRESS, ACT_CR_ADDR_FIRST_EDIT), u"Kael");
        Set(Page(ACT_CREATE_ADDRESS, ACT_CR_ADDR_LAST_EDIT), u"Doran");
        Set(Page(ACT_CREATE_ADDRESS, ACT_CR_ADDR_LINE2_EDIT), u"2 Mill Lane");
        Set(Page(ACT_CREATE_ADDRESS, ACT_CR_ADDR_CITY_EDIT), u"Brest");
        Set(Page(ACT_CREATE_ADDRESS, ACT_CR_ADDR_POSTAL_EDIT), u"29200");
        const FrameId list = Page(ACT_CREATE_ADDRESS, ACT_CR_ADDR_COUNTRY);
        // A country's item value holds its two letters as 16-bit units, the first one low: 'F' is
        // 0x46 and 'R' is 0x52, which gives 0x00520046.
        const uint32_t fr = uint32_t(u'F') | uint32_t(u'R') << 16;
        for (uint32_t i = 0; i < 64; ++i)
            if (CtlDropListGetItemValue(list, i) == fr) {
                FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, i, 0);
                // The list's parent, the address page, is told of the change explicitly, so the
                // page hears of it whatever the selection message does by itself.
                FrameNotifyParent(list, CTL_DROPLIST_CHANGED, i, 0);
                return;
            }
        FAIL() << "no France in the list";
    }
    // Both address boxes get the same valid address, so whether the create button shows depends on
    // the two passwords alone.
    void FillEmail(const std::u16string& password, const std::u16string& again) {
        Set(Page(ACT_CREATE_EMAIL, ACT_CR_EMAIL_EDIT), u"kael@example.com");
        Set(Page(ACT_CREATE_EMAIL, ACT_CR_EMAIL_VERIFY_EDIT), u"kael@example.com");
        Set(Page(ACT_CREATE_EMAIL, ACT_CR_PASSWORD_EDIT), password);
        Set(Page(ACT_CREATE_EMAIL, ACT_CR_PASSWORD_VERIFY_EDIT), again);
    }
    // Address page, then the e-mail page, then the create button.
    void ToCreate(const std::u16string& password) {
        FillAddress();
        // A failed assertion returns from this helper only. The calling test runs on and fails at
        // its next check.
        ASSERT_TRUE(Shown(ACT_CREATE_NEXT));
        Click(ACT_CREATE_NEXT);
        ASSERT_TRUE(Shown(ACT_CREATE_EMAIL));
        FillEmail(password, password);
        ASSERT_TRUE(Shown(ACT_CREATE_CREATE));
        Click(ACT_CREATE_CREATE);
    }
    // Delivers the answer to a create request. Everything but the result code stays zero.
    void Result(uint32_t code) {
        GcCreateAccountResult r{};
        r.result = code;
        AppMessage(GC_APP_CREATE_ACCOUNT, &r, sizeof r);
    }
};

TEST_F(ActCreateTest, AddressThenEmailThenCreateSendsBothAndClosesAfterTheNotice) {
    EXPECT_TRUE(Shown(ACT_CREATE_ADDRESS));
    EXPECT_FALSE(Shown(ACT_CREATE_EMAIL));
    EXPECT_FALSE(Shown(ACT_CREATE_NEXT));
    ToCreate(u"secret77");
    ASSERT_EQ(G().accounts.size(), 1u);
    EXPECT_EQ(G().accounts[0].first, u"kael@example.com");
    EXPECT_EQ(G().accounts[0].second, u"secret77");
    EXPECT_TRUE(Child(ACT_CREATE_WAIT));
    EXPECT_FALSE(Shown(ACT_CREATE_EMAIL));
    EXPECT_TRUE(G().addresses.empty()) << "the address follows the account";
    Result(0);
    EXPECT_FALSE(Child(ACT_CREATE_WAIT));
    ASSERT_TRUE(Child(ACT_CREATE_NOTICE));
    ASSERT_EQ(G().addresses.size(), 1u);
    // The order of the recorded arguments is not the order of the form: the postal code, at index
    // 4, comes before the city, at index 5. The country at index 6 is only required not to be
    // empty.
    const std::vector<std::u16string> want{u"Kael", u"Doran", u"", u"2 Mill Lane", u"29200", u"Brest"};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(G().addresses[0][i], want[i]) << i;
    EXPECT_FALSE(G().addresses[0][6].empty());
    // Success alone does not close the frame. The owner is told, and the logout made, once the
    // notice is dismissed.
    EXPECT_TRUE(told.empty());
    FrameNotifyParent(Child(ACT_CREATE_NOTICE), UI_ERROR_DISMISSED, 0, 0);
    EXPECT_EQ(told, std::vector<uint32_t>{ACT_CREATE_CLOSED});
    EXPECT_EQ(G().logouts, 1u);
}

TEST_F(ActCreateTest, CreateButtonWaitsForAllFourRulesAndRefusesAPasswordOverTheLimit) {
    FillAddress();
    Click(ACT_CREATE_NEXT);
    struct Case {
        std::u16string password, again;
        bool           shown;
    } const cases[] = {
        {u"secret", u"secret", false},      // six characters
        {u"secret77", u"Secret77", false},  // confirmation differs in case
        {std::u16string(101, u'x'), std::u16string(101, u'x'), false},
        {std::u16string(100, u'x'), std::u16string(100, u'x'), true},
        {u"secret77", u"secret77", true},
    };
    // The limits follow from the table: six characters are too few and eight are enough, 100 are
    // accepted and 101 refused. The trace prints the password's length.
    for (const Case& c : cases) {
        FillEmail(c.password, c.again);
        EXPECT_EQ(Shown(ACT_CREATE_CREATE), c.shown) << c.password.size();
    }
    // The last case left an eight-character password in the boxes, so the longest accepted one is
    // entered again before sending.
    FillEmail(std::u16string(100, u'x'), std::u16string(100, u'x'));
    Click(ACT_CREATE_CREATE);
    ASSERT_EQ(G().accounts.size(), 1u);
    EXPECT_EQ(G().accounts[0].second, std::u16string(100, u'x')) << "sent whole";
}

TEST_F(ActCreateTest, EachResultFindsItsWayOn) {
    ToCreate(u"secret77");
    Result(1);  // the pages come back as they were
    EXPECT_TRUE(Shown(ACT_CREATE_EMAIL));
    EXPECT_TRUE(Shown(ACT_CREATE_CREATE));
    EXPECT_FALSE(Child(ACT_CREATE_ERROR));
    // Nothing is filled in again here: the second request relies on the pages having kept their
    // contents through result 1.
    Click(ACT_CREATE_CREATE);
    Result(7);  // any other result: the error box over hidden pages
    ASSERT_TRUE(Child(ACT_CREATE_ERROR));
    EXPECT_FALSE(Shown(ACT_CREATE_EMAIL));
    EXPECT_FALSE(Child(ACT_CREATE_NOTICE));
    FrameNotifyParent(Child(ACT_CREATE_ERROR), UI_ERROR_DISMISSED, 0, 0);
    EXPECT_FALSE(Child(ACT_CREATE_ERROR));
    EXPECT_TRUE(Shown(ACT_CREATE_EMAIL));
    EXPECT_TRUE(G().addresses.empty());
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(G().logouts, 0u);
}

// Every button of the frame is a faced label button with its row's bits.
TEST_F(ActCreateTest, ButtonsAreFacedLabelButtons) {
    FrameDestroy(frame);
    // Text requests of the frame made by SetUp are dropped, so the labels found by TextAsked are
    // those the new frame asked for. They are checked before CompleteAll answers them.
    TextStub::Get().pending.clear();
    frame = FrameCreate(owner, 0, 1, ActCreateProc, 0, u"ActCreate");
    struct Case {
        uint32_t button, bits, label;
    };
    // The mask 0x76000 covers 0x40000, 0x20000, 0x10000, 0x4000 and 0x2000. All three buttons
    // carry 0x20000; continue adds 0x4000, back adds 0x2000 and create adds nothing, so a stray
    // bit within the mask fails the comparison.
    const Case onAddress[] = {{ACT_CREATE_CONTINUE, 0x24000, 31433}, {ACT_CREATE_BACK, 0x22000, 27}};
    for (const Case& c : onAddress) {
        SCOPED_TRACE(c.button);
        ASSERT_NE(Child(c.button), 0u);
        EXPECT_EQ(FrameTestStyle(Child(c.button), 0x76000), c.bits);
        EXPECT_TRUE(TextAsked(c.label)) << "label " << c.label;
    }
    TextStub::CompleteAll();
    FillAddress();
    Click(ACT_CREATE_NEXT);
    FillEmail(u"secret77", u"secret77");
    ASSERT_NE(Child(ACT_CREATE_CREATE), 0u);
    EXPECT_EQ(FrameTestStyle(Child(ACT_CREATE_CREATE), 0x76000), 0x20000u);
    EXPECT_TRUE(TextAsked(447));
    TextStub::CompleteAll();
}

TEST_F(ActCreateTest, CancellingTheWaitCancelsTheCreateRequest) {
    ToCreate(u"secret77");
    FrameNotifyParent(Child(ACT_CREATE_WAIT), DLG_MSG_RESULT_BUTTON2, 0, 0);
    // The expected list has one element of value 0, the kind passed when a create request is
    // cancelled. It is not an empty list.
    EXPECT_EQ(G().cancels, std::vector<uint32_t>{0});
}

TEST_F(ActCreateTest, BackStepsToTheAddressPageAndFromThereLeaves) {
    FillAddress();
    Click(ACT_CREATE_NEXT);
    ASSERT_TRUE(Shown(ACT_CREATE_EMAIL));
    Click(ACT_CREATE_BACK);
    EXPECT_TRUE(Shown(ACT_CREATE_ADDRESS));
    EXPECT_FALSE(Shown(ACT_CREATE_EMAIL));
    EXPECT_EQ(Text(Page(ACT_CREATE_ADDRESS, ACT_CR_ADDR_CITY_EDIT)), u"Brest") << "the page keeps its fields";
    // The same button has two meanings: on the e-mail page it returns to the address page, and on
    // the address page it tells the owner that the frame closed.
    Click(ACT_CREATE_BACK);
    EXPECT_EQ(told, std::vector<uint32_t>{ACT_CREATE_CLOSED});
    EXPECT_TRUE(G().accounts.empty());
}

}  // namespace
