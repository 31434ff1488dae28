// The account detail pages: the e-mail page's four rules (exact
// comparisons, the password length bounds with the single 100-character
// limit refused and shown, never cut), its icons and completeness; the
// address page's rule, record round trip and the country list's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/Const/Const.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlText.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Pregame/ActCrPages.h"

using namespace frtest;
using namespace logintest;

namespace {

// The two lengths on either side of the password limit, used by the rule test and the page test
// alike.
const std::u16string k100(100, u'p'), k101(101, u'p');

// The result is one bit per rule, lowest first: address valid, address repeated, password length,
// password repeated. 0xD is binary 1101, so the repeat of the address alone fails; 0x7 is 0111, so
// the repeat of the password alone fails. 0x3 clears both password bits although the two entries
// match, because the repeat counts only once the length is right, just as 0xC clears both address
// bits.
TEST(ActCrEmailRules, EachRuleAsTheAddressAndPasswordDemand) {
    struct Case {
        std::u16string email, emailAgain, password, passwordAgain;
        uint32_t       rules;
    } const cases[] = {
        {u"kael@example.com", u"kael@example.com", u"secret7", u"secret7", 0xF},
        {u"kael@example.com", u"Kael@example.com", u"secret7", u"secret7", 0xD},  // case counts in the e-mail
        {u"kael@example.com", u"kael@example.com", u"Secret7", u"secret7", 0x7},  // and in the password
        {u"kael@example.com", u"kael@example.com", u"secret", u"secret", 0x3},    // 6 characters: too short
        {u"not an address", u"not an address", u"secret7", u"secret7", 0xC},      // rule 2 needs rule 1
        {u"kael@example.com", u"kael@example.com", k100, k100, 0xF},               // the limit itself
        {u"kael@example.com", u"kael@example.com", k101, k101, 0x3},               // one over it: refused
        {u"", u"", u"", u"", 0x0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActCrEmailRules(c.email.c_str(), c.emailAgain.c_str(), c.password.c_str(), c.passwordAgain.c_str()),
                  c.rules)
            << std::string(c.email.begin(), c.email.end()) << " / " << c.password.size();
}

// The function answers 1 when country A belongs after country B and 0 otherwise. Most pairs are
// also given swapped, which catches an order that says "after" both ways round.
TEST(ActCrCountryOrder, FixedEightFirstThenOthersByNameWithoutCase) {
    struct Case {
        const char16_t *nameA, *codeA, *nameB, *codeB;
        int             after;
    } const cases[] = {
        {u"Zz", u"__", u"Aa", u"CA", 0},        // "__" leads whatever its name
        {u"Aaa", u"CA", u"Zz", u"__", 1},
        {u"United States", u"US", u"Great Britain", u"GB", 1},
        {u"Great Britain", u"GB", u"United States", u"US", 0},
        {u"United States", u"US", u"Austria", u"AT", 0},  // the eight precede every other country
        {u"Austria", u"AT", u"United States", u"US", 1},
        {u"belgium", u"BE", u"Austria", u"AT", 1},         // others by name, case ignored
        {u"Austria", u"AT", u"belgium", u"BE", 0},
        {u"Spain", u"ES", u"Canada", u"CA", 1},            // the eight in their own order, not by name
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActCrCountryAfter(c.nameA, c.codeA, c.nameB, c.codeB), c.after)
            << std::string(c.codeA, c.codeA + 2) << " after " << std::string(c.codeB, c.codeB + 2);
}

// Walks the table until the code comes back null, which leaves n as the number of countries. That
// same n, one past the last entry, must then give name id 0, so reading past the end is answered
// and not an error.
TEST(ConstCountry, CodesAreTwoLettersWithNamesUntilTheTableEnds) {
    uint32_t n = 0;
    for (; const char16_t* code = ConstCountryGetCode(n); ++n) {
        EXPECT_EQ(std::char_traits<char16_t>::length(code), 2u);
        EXPECT_NE(ConstCountryGetNameId(n), 0u);
    }
    EXPECT_GE(n, 8u);
    EXPECT_EQ(ConstCountryGetNameId(n), 0u);
}

class ActCrPagesTest : public LoginDialogTest {
protected:
    ActCrPagesTest() : LoginDialogTest("actcrpages") {}
    FrameId               page = 0;
    // The codes the page sent to its owner, oldest first. Typing may bring many of them, so tests
    // look at the last one, which holds the page's current verdict.
    std::vector<uint32_t> told;
    void                  SetUp() override {
        LoginDialogTest::SetUp();
        // Listens on the owner for the page, which each test creates as child 5, and keeps user
        // codes only. The message is passed on in every case, so listening does not change how it
        // is handled.
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 5 && n->code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n->code);
            return FrameCallNext(r, w, l);
        });
    }
    FrameId  Child(uint32_t id) const { return FrameGetChild(page, id); }
    // Which picture an icon shows. The control writes its answer through the pointer in the last
    // argument.
    uint32_t Cell(uint32_t id) const {
        uintptr_t cell = 0;
        FrameSendMessage(Child(id), CTL_IMAGELIST_MSG_GET_CELL, 0, reinterpret_cast<uintptr_t>(&cell));
        return uint32_t(cell);
    }
    // The source a text control was given, rather than what it displays. An empty array is turned
    // into an empty string without touching its data pointer.
    std::u16string Source(uint32_t id) const {
        Array<char16_t> got(16);
        FrameSendMessage(Child(id), CTL_TEXT_GET_SOURCE, 0, reinterpret_cast<uintptr_t>(&got));
        return got.count ? std::u16string(got.data) : std::u16string();
    }
    // Empties the box before typing, so the new text does not join what an earlier step left
    // there. For an empty text the clearing is the whole change.
    void Set(uint32_t id, const std::u16string& text) {
        FrameSendMessage(Child(id), CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u""), 0);
        Type(Child(id), text);
    }
};

// Fills the page box by box and follows the icons as each rule comes to be met, then breaks one
// rule again to show that a complete page can fall back to incomplete.
TEST_F(ActCrPagesTest, EmailPageIconsCompletenessAndTheHandedValues) {
    page = FrameCreate(owner, 0, 5, ActCrEmailProc, 0, u"ActCrEmail");
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Cell(ACT_CR_EMAIL_ICON_FIRST + i), ACT_CR_CELL_UNMET);
    Set(ACT_CR_EMAIL_EDIT, u"kael@example.com");
    Set(ACT_CR_EMAIL_VERIFY_EDIT, u"kael@example.com");
    Set(ACT_CR_PASSWORD_EDIT, u"secret7");
    EXPECT_EQ(Cell(ACT_CR_EMAIL_ICON_FIRST + 0), ACT_CR_CELL_MET);
    EXPECT_EQ(Cell(ACT_CR_EMAIL_ICON_FIRST + 1), ACT_CR_CELL_MET);
    EXPECT_EQ(Cell(ACT_CR_EMAIL_ICON_FIRST + 2), ACT_CR_CELL_MET);
    // The password is long enough but its repeat is still empty, so the length icon is met while
    // this one is not.
    EXPECT_EQ(Cell(ACT_CR_EMAIL_ICON_FIRST + 3), ACT_CR_CELL_UNMET);
    // Stops the test here if nothing was told, since taking the last element of an empty vector is
    // undefined.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), ACT_CR_INCOMPLETE);
    Set(ACT_CR_PASSWORD_VERIFY_EDIT, u"secret7");
    EXPECT_EQ(told.back(), ACT_CR_COMPLETE);
    EXPECT_EQ(Cell(ACT_CR_EMAIL_ICON_FIRST + 3), ACT_CR_CELL_MET);
    ActCrEmailValues v;
    FrameSendMessage(page, ACT_CR_MSG_GET, 0, reinterpret_cast<uintptr_t>(&v));
    EXPECT_EQ(std::u16string(v.email), u"kael@example.com");
    EXPECT_EQ(std::u16string(v.password), u"secret7");
    // Differs from the address in case alone, which is enough to undo both the icon and the
    // completeness.
    Set(ACT_CR_EMAIL_VERIFY_EDIT, u"KAEL@example.com");
    EXPECT_EQ(told.back(), ACT_CR_INCOMPLETE);
    EXPECT_EQ(Cell(ACT_CR_EMAIL_ICON_FIRST + 1), ACT_CR_CELL_UNMET);
}

TEST_F(ActCrPagesTest, PasswordAtTheLimitIsHandedWholeAndOneOverIsRefusedWithTheLimitShown) {
    page = FrameCreate(owner, 0, 5, ActCrEmailProc, 0, u"ActCrEmail");
    Set(ACT_CR_EMAIL_EDIT, u"kael@example.com");
    Set(ACT_CR_EMAIL_VERIFY_EDIT, u"kael@example.com");
    // Taken while the password box is still empty, as the wording to compare with once an allowed
    // password is in.
    const std::u16string normalRule = Source(ACT_CR_EMAIL_RULE_FIRST + 2);
    for (const std::u16string* pw : {&k100, &k101}) {
        Set(ACT_CR_PASSWORD_EDIT, *pw);
        Set(ACT_CR_PASSWORD_VERIFY_EDIT, *pw);
        // The box itself does not enforce the limit: all 101 characters must stay in it, and the
        // refusal comes from the page.
        ASSERT_EQ(Text(Child(ACT_CR_PASSWORD_EDIT)), *pw) << "the box takes the entry whole";
        ActCrEmailValues v;
        FrameSendMessage(page, ACT_CR_MSG_GET, 0, reinterpret_cast<uintptr_t>(&v));
        // With a limit of 100 this is false for the first password and true for the second. Every
        // check below turns on it, so an over-long password must give an incomplete page, an unmet
        // icon, an empty password in the record and the limit in the rule text.
        const bool over = pw->size() > ACT_CR_PASSWORD_MAX;
        EXPECT_EQ(told.back(), over ? ACT_CR_INCOMPLETE : ACT_CR_COMPLETE) << pw->size();
        EXPECT_EQ(Cell(ACT_CR_EMAIL_ICON_FIRST + 2), over ? ACT_CR_CELL_UNMET : ACT_CR_CELL_MET) << pw->size();
        EXPECT_EQ(std::u16string(v.password), over ? u"" : *pw) << "never cut";
        const std::u16string rule = Source(ACT_CR_EMAIL_RULE_FIRST + 2);
        EXPECT_EQ(rule.find(u"at most 100") != std::u16string::npos, over) << pw->size();
        if (!over) {
            EXPECT_EQ(rule, normalRule);
        }
    }
}

// Visits the rules out of order, so that a focus which stays put or simply moves to the next box
// cannot pass.
TEST_F(ActCrPagesTest, RuleTextPressFocusesItsBox) {
    page = FrameCreate(owner, 0, 5, ActCrEmailProc, 0, u"ActCrEmail");
    const uint32_t edits[] = {ACT_CR_EMAIL_EDIT, ACT_CR_EMAIL_VERIFY_EDIT, ACT_CR_PASSWORD_EDIT,
                              ACT_CR_PASSWORD_VERIFY_EDIT};
    for (uint32_t i : {3u, 0u, 2u, 1u}) {
        // A press on the text, as the mouse layer tells its parent.
        const FrameId text = Child(ACT_CR_EMAIL_RULE_FIRST + i);
        // The notification is built by hand with the text as its sender and dispatched straight to
        // the page, so no mouse position or layout is involved.
        FrameNotifyRecord n{text, FrameGetChildId(text), FRAME_NOTIFY_MOUSE, 0, 0};
        FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
        EXPECT_EQ(FrameGetFocus(), Child(edits[i])) << i;
    }
}

TEST_F(ActCrPagesTest, MaskedPasswordBoxesNeverHandTheirTextToTheClipboard) {
    page = FrameCreate(owner, 0, 5, ActCrEmailProc, 0, u"ActCrEmail");
    for (uint32_t id : {ACT_CR_PASSWORD_EDIT, ACT_CR_PASSWORD_VERIFY_EDIT, ACT_CR_EMAIL_EDIT}) {
        // Reset on each round, so whatever an earlier box put on the clipboard cannot count for
        // this one.
        OsClipboardSetText(u"before");
        Set(id, u"secret77");
        // The order matters: Ctrl+A selects the text so that copy and cut have something to take,
        // and cut comes last because it would empty the box.
        for (uint32_t key : {CTL_EDIT_KEY_A, CTL_EDIT_KEY_C, CTL_EDIT_KEY_X}) {
            const FrameKeyRecord k{key, 0, CTL_EDIT_MOD_CTRL};
            FrameDispatch(Child(id), FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
        }
        Array<char16_t> got(16);
        OsClipboardGetText(64, &got);
        const std::u16string clip = got.count ? std::u16string(got.data) : std::u16string();
        // The e-mail box, unmasked, is the control: copying works there.
        EXPECT_EQ(clip, id == ACT_CR_EMAIL_EDIT ? u"secret77" : u"before") << id;
    }
    OsClipboardSetText(u"");
}

class ActCrAddressTest : public ActCrPagesTest {
protected:
    // The page must exist before the stub completes the texts, so that those it asked for while
    // being created are included.
    void SetUp() override {
        ActCrPagesTest::SetUp();
        page = FrameCreate(owner, 0, 5, ActCrAddressProc, 0, u"ActCrAddress");
        TextStub::CompleteAll();
    }
    // Packs the two letters into one word as the list's item values hold them, first letter in the
    // low half: "GB" is 0x47 and 0x42, giving 0x00420047.
    uint32_t Code(const char16_t* c) const { return uint32_t(c[0]) | uint32_t(c[1]) << 16; }
    // Finds the country by its value, since its place in the list depends on the sorting. FAIL
    // leaves this helper only, so a caller goes on with the old selection after the failure is
    // recorded.
    void     Choose(const char16_t* code) {
        const FrameId list = Child(ACT_CR_ADDR_COUNTRY);
        uint32_t      count = 0;
        // This message takes the pointer for its answer in the first argument, unlike the queries
        // above that use the second.
        FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&count), 0);
        for (uint32_t i = 0; i < count; ++i)
            if (CtlDropListGetItemValue(list, i) == Code(code)) {
                FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, i, 0);
                // Tells the page of the change as a user's choice would, so that it weighs its
                // rule again.
                FrameNotifyParent(list, CTL_DROPLIST_CHANGED, i, 0);
                return;
            }
        FAIL() << "no such country";
    }
};

TEST_F(ActCrAddressTest, CountryListStartsWithNoCountryThenTheFixedEight) {
    const FrameId list = Child(ACT_CR_ADDR_COUNTRY);
    uint32_t      count = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&count), 0);
    uint32_t countries = 0;
    while (ConstCountryGetCode(countries)) ++countries;
    // The list holds one entry more than the country table: the "__" entry that stands for no
    // country.
    ASSERT_EQ(count, countries + 1);
    const char16_t* first[] = {u"__", u"CA", u"FR", u"DE", u"IT", u"ES", u"GB", u"US"};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(CtlDropListGetItemValue(list, i), Code(first[i])) << i;
    EXPECT_EQ(CtlDropListGetSelection(list), 0);
}

// Every row writes all seven fields, so nothing carries over from the row before. The country is
// chosen last, and its notification makes the last told code a verdict on the whole row and not on
// a half-filled page.
TEST_F(ActCrAddressTest, RuleNeedsNamesCityPostalOneLineAndACountry) {
    struct Case {
        const char16_t *first, *last, *line1, *line2, *city, *postal, *country;
        uint32_t        told;
    } const cases[] = {
        {u"Kael", u"Doran", u"", u"2 Mill Lane", u"Brest", u"29200", u"FR", ACT_CR_COMPLETE},  // only line 2
        {u"Kael", u"Doran", u"1 High St", u"", u"Leeds", u"LS1", u"GB", ACT_CR_COMPLETE},
        {u"Kael", u"Doran", u"1 High St", u"", u"Leeds", u"LS1", u"__", ACT_CR_INCOMPLETE},    // no country
        {u"Kael", u"Doran", u"", u"", u"Leeds", u"LS1", u"GB", ACT_CR_INCOMPLETE},             // no line
        {u"", u"Doran", u"1 High St", u"", u"Leeds", u"LS1", u"GB", ACT_CR_INCOMPLETE},
        {u"Kael", u"Doran", u"1 High St", u"", u"Leeds", u"", u"GB", ACT_CR_INCOMPLETE},
    };
    for (const Case& c : cases) {
        Set(ACT_CR_ADDR_FIRST_EDIT, c.first);
        Set(ACT_CR_ADDR_LAST_EDIT, c.last);
        Set(ACT_CR_ADDR_LINE1_EDIT, c.line1);
        Set(ACT_CR_ADDR_LINE2_EDIT, c.line2);
        Set(ACT_CR_ADDR_CITY_EDIT, c.city);
        Set(ACT_CR_ADDR_POSTAL_EDIT, c.postal);
        Choose(c.country);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), c.told) << std::string(c.city, c.city + 2) << " " << std::string(c.country, c.country + 2);
        EXPECT_EQ(Cell(ACT_CR_ADDR_ICON), c.told == ACT_CR_COMPLETE ? ACT_CR_CELL_MET : ACT_CR_CELL_UNMET);
    }
}

// Reads a filled page into a record, then puts that record into a new page and checks that the
// same state comes back.
TEST_F(ActCrAddressTest, RecordRoundTripsAndTheCountryIsFoundWithoutCase) {
    Set(ACT_CR_ADDR_FIRST_EDIT, u"Kael");
    Set(ACT_CR_ADDR_LAST_EDIT, u"Doran");
    Set(ACT_CR_ADDR_LINE1_EDIT, u"1 High St");
    Set(ACT_CR_ADDR_CITY_EDIT, u"Leeds");
    Set(ACT_CR_ADDR_POSTAL_EDIT, u"LS1");
    Choose(u"GB");
    ActCrAddressRecord r;
    FrameSendMessage(page, ACT_CR_MSG_GET, 0, reinterpret_cast<uintptr_t>(&r));
    EXPECT_EQ(std::u16string(r.first), u"Kael");
    EXPECT_EQ(std::u16string(r.postal), u"LS1");
    EXPECT_EQ(std::u16string(r.line2), u"");
    const std::u16string country = r.country;
    ASSERT_FALSE(country.empty());
    // Into a fresh page, with the country in other case: the same entry is chosen.
    FrameDestroy(page);
    page = FrameCreate(owner, 0, 5, ActCrAddressProc, 0, u"ActCrAddress");
    TextStub::CompleteAll();
    std::u16string upper = country;
    // Raises the ASCII letters alone, 'e' (0x65) becoming 'E' (0x45); other characters stay as
    // they are.
    for (char16_t& c : upper) if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    ActCrAddressRecord in = r;
    // The whole field is zeroed first, so the copied text is followed by a terminator and no old
    // characters remain behind it.
    std::fill(std::begin(in.country), std::end(in.country), 0);
    std::copy(upper.begin(), upper.end(), in.country);
    // Drops what the first page told, so a verdict found below can only come from the new page
    // being set.
    told.clear();
    FrameSendMessage(page, ACT_CR_MSG_SET, 0, reinterpret_cast<uintptr_t>(&in));
    const FrameId list = Child(ACT_CR_ADDR_COUNTRY);
    EXPECT_EQ(CtlDropListGetItemValue(list, uint32_t(CtlDropListGetSelection(list))), Code(u"GB"));
    EXPECT_EQ(Text(Child(ACT_CR_ADDR_CITY_EDIT)), u"Leeds");
    ASSERT_FALSE(told.empty());
    // Setting the record is enough to make the page report itself complete, with nothing typed or
    // chosen.
    EXPECT_EQ(told.back(), ACT_CR_COMPLETE);
}

}  // namespace
