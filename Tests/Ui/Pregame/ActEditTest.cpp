// The account management screen with the login layer replaced by a
// recorder: where each entry style and account type starts, the type
// choice that leads to the account website, the password-reset request
// (sent only for an address the check accepts, lower-cased) with each of its
// results, and the content lists of a few accounts that show the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Net/GcAppMsg.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Tests/Ui/Pregame/ActEditLines.h"
#include "Tests/Ui/Pregame/ActLoginHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/ActEdit.h"
#include "Ui/Pregame/UiError.h"

using namespace frtest;
using namespace logintest;
using Acct = acteditest::Account;
using acteditest::G;

namespace {

// Opens the screen as child 2 of the owner, clicks by sending the children's notifications, and
// delivers answers as app messages. What the screen did is then read from three places: the
// visible children, the calls recorded in G(), and the user notifications collected in told. The
// entry style and the recorded account are fixed before each Open, and Open replaces the previous
// screen, so one test can walk through many accounts. The last tests check the content rules, once
// against an external model and once directly on single rows.
class ActEditTest : public LoginDialogTest {
protected:
    ActEditTest() : LoginDialogTest("actedit") {}
    FrameId               frame = 0;
    std::vector<uint32_t> told;
    void                  SetUp() override {
        LoginDialogTest::SetUp();
        // The record is static and survives from test to test, so it is renewed before the screen
        // can read it.
        G() = acteditest::Recorded{};
        ActEditGcSet(&acteditest::Recorder());
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 2 && n->code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n->code);
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        // Takes the recorder out before the base class tears down, so it is not left installed for
        // other tests.
        ActEditGcSet(nullptr);
        LoginDialogTest::TearDown();
    }
    void Open(uint32_t style) {
        // The new screen uses the same child id 2, so an earlier one is destroyed first, unless it
        // is already gone.
        if (frame && FrameIsValid(frame)) FrameDestroy(frame);
        frame = FrameCreate(owner, style, 2, ActEditProc, 0, u"ActEdit");
        // Texts are decoded late; completing them here lets the tests see the screen with its
        // texts in place.
        TextStub::CompleteAll();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    // A child counts only if it exists, is shown and is enabled, so a disabled Next button is
    // treated like a missing one.
    bool    Shown(uint32_t id) const { return Child(id) && FrameIsShown(Child(id)) && FrameIsEnabled(Child(id)); }
    // Notification 6 goes to the screen as if from the child, whether or not that child can be
    // clicked at the moment.
    void    Click(uint32_t id) { FrameNotifyParent(Child(id), 6, 0, 0); }
    // The shown children of the child table, in id order.
    std::vector<uint32_t> Visible() const {
        std::vector<uint32_t> v;
        // Only these ids are looked at; a new child of the screen has to be added here before the
        // page checks can notice it.
        for (uint32_t id : {10u, 11u, 12u, 16u, 17u, 18u, 20u, 21u, 22u, 23u, 24u})
            if (Shown(id)) v.push_back(id);
        return v;
    }
    void Result(uint32_t code, const char16_t* email) {
        // Zeroed first, because the copy below leaves out the terminator. The address has to be
        // shorter than the record's field.
        GcResultEmail r{};
        r.result = code;
        std::char_traits<char16_t>::copy(r.email, email, std::char_traits<char16_t>::length(email));
        AppMessage(GC_APP_ACCOUNT_EMAIL, &r, sizeof r);
    }
    std::vector<std::string> Lines(uint32_t list) const {
        // The lists are children of the content page, one level below the screen's own children.
        return acteditest::ListLines(FrameGetChild(Child(ACT_EDIT_CONTENT), list));
    }
};

using V = std::vector<uint32_t>;

TEST_F(ActEditTest, EntryStyleAndAccountTypeChooseTheFirstPage) {
    // visible must match completely, so a row also fails when the screen shows a child too many.
    // For entry style 0, type 3 has child 18 and type 9 does not.
    struct Case {
        uint32_t    style, type;
        V           visible;
        const char* what;
    } const cases[] = {
        {0, 3, {11, 17, 18, 20, 21, 22, 23}, "type choice with the account-name button"},
        {0, 9, {11, 17, 20, 21, 22, 23}, "the coin account's choice: no account-name button"},
        {0, 4, {11, 17, 20, 21, 22, 23}, "state 19"},
        {0, 8, {11, 17, 20, 21, 22, 23}, "state 21"},
        {0, 10, {11, 22, 24}, "billing accounts start on the content"},
        {0, 12, {11, 22, 24}, "billing accounts start on the content"},
        {ACT_EDIT_STYLE_PASSWORD_RESET, 3, {11, 12, 16}, "the reset page with its button"},
        {ACT_EDIT_STYLE_CONTENT, 3, {11, 24}, "the content overview"},
    };
    for (const Case& c : cases) {
        // Set before Open, since the account type decides which page the new screen starts on.
        G().account.type = c.type;
        Open(c.style);
        EXPECT_EQ(Visible(), c.visible) << c.what << " (style " << c.style << ", type " << c.type << ")";
    }
    // The billing link takes the store link's place for types 10 and 12 only.
    for (uint32_t type : {3u, 10u}) {
        G().account.type = type;
        Open(ACT_EDIT_STYLE_CONTENT);
        const FrameId content = Child(ACT_EDIT_CONTENT);
        // Exactly one of the two links may exist: type 3 has the store link and no billing link,
        // type 10 the reverse.
        EXPECT_EQ(FrameGetChild(content, ACT_ED_CONTENT_CHINA_BILLING) != 0, type == 10) << type;
        EXPECT_EQ(FrameGetChild(content, ACT_ED_CONTENT_TEXT_STORE) != 0, type != 10) << type;
    }
}

TEST_F(ActEditTest, ChoosingADetailAndPressingNextOpensTheWebsiteAndStays) {
    // Pairs an account type with a detail button that type offers; type 3 appears three times to
    // cover each of its details.
    struct Case {
        uint32_t type, button;
    } const cases[] = {
        {3, ACT_EDIT_TYPE_ACCOUNT_NAME}, {3, ACT_EDIT_TYPE_PASSWORD}, {3, ACT_EDIT_TYPE_ADDRESS},
        {9, ACT_EDIT_TYPE_PASSWORD},     {4, ACT_EDIT_TYPE_ADDRESS},  {8, ACT_EDIT_TYPE_ADDRESS},
    };
    for (const Case& c : cases) {
        G().account.type = c.type;
        G().links.clear();
        Open(0);
        // Taken before the click, as the picture the screen must still show after the website was
        // opened.
        const V before = Visible();
        EXPECT_FALSE(Shown(ACT_EDIT_NEXT)) << "nothing chosen yet";
        Click(c.button);
        // Fatal, because Click would send Next's notification even if the button never appeared.
        ASSERT_TRUE(Shown(ACT_EDIT_NEXT)) << c.type << " " << c.button;
        Click(ACT_EDIT_NEXT);
        EXPECT_EQ(G().links, V{ACT_EDIT_LINK_WEBSITE}) << c.type << " " << c.button;
        V after = Visible();
        // Next became visible through the choice, so it is removed before the comparison;
        // everything else must be unchanged.
        after.erase(std::remove(after.begin(), after.end(), uint32_t(ACT_EDIT_NEXT)), after.end());
        EXPECT_EQ(after, before) << "the screen stays where it is";
    }
    // The explanation's link 1 opens its own page; Back from the first page closes.
    G().links.clear();
    FrameNotifyParent(Child(ACT_EDIT_HALVORN_EXPLAIN), 7, 1, 0);
    // Notification 7 with link 1 is a click on a link inside the text, and leads to a different
    // link than the Next button does.
    EXPECT_EQ(G().links, V{ACT_EDIT_LINK_EXPLAIN});
    Click(ACT_EDIT_BACK);
    // The single entry also shows that none of the website visits above told the owner anything.
    EXPECT_EQ(told, V{ACT_EDIT_CLOSED});
}

// The label buttons are faced client buttons with their labels and their
// rows' own bits; the type choice's client buttons carry no face.
TEST_F(ActEditTest, LabelButtonsAreFacedAndTheTypeButtonsAreNot) {
    // entry is the style the screen is opened with, bits the expected face and style bits, and
    // label the text id the button must ask for.
    struct Case {
        uint32_t entry, button, bits, label;
    } const cases[] = {
        {0, ACT_EDIT_NEXT, 0x20000, 28},
        {0, ACT_EDIT_BACK, 0x22000, 27},
        {ACT_EDIT_STYLE_PASSWORD_RESET, ACT_EDIT_RESET, 0x20000, 31},
        {0, ACT_EDIT_TYPE_PASSWORD, 0x40000, 140},
        {0, ACT_EDIT_TYPE_ADDRESS, 0x40000, 138},
    };
    G().account.type = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Does what Open does, except that the texts are completed only at the end: the label
        // requests have to be examined while they are still pending.
        if (frame && FrameIsValid(frame)) FrameDestroy(frame);
        // Requests left from the previous screen are dropped, so they cannot be taken for this
        // button's label.
        TextStub::Get().pending.clear();
        frame = FrameCreate(owner, c.entry, 2, ActEditProc, 0, u"ActEdit");
        ASSERT_NE(Child(c.button), 0u);
        // The mask 0x76000 also covers the bits a button must not have. Back gives 0x22000, Next
        // only 0x20000, so Next fails if it gains Back's extra 0x2000.
        EXPECT_EQ(FrameTestStyle(Child(c.button), 0x76000), c.bits);
        EXPECT_TRUE(TextAsked(c.label)) << "label " << c.label;
        TextStub::CompleteAll();
    }
}

// Sends four requests from one screen and answers them in turn with cancelled, failed, done on the
// website and success. Each answer must leave the reset page usable again, except success, which
// closes the screen after its notice.
TEST_F(ActEditTest, PasswordResetGoesOutLowerCasedAndEachResultFindsItsWay) {
    C().accountEmail = u"Player@Example.COM";
    Open(ACT_EDIT_STYLE_PASSWORD_RESET);
    ASSERT_TRUE(Shown(ACT_EDIT_RESET));
    Click(ACT_EDIT_RESET);
    ASSERT_EQ(G().resets, std::vector<std::u16string>{u"player@example.com"});
    // Each kind of request has its own wait box id, counted up from ACT_EDIT_WAIT_FIRST.
    const FrameId wait = Child(ACT_EDIT_WAIT_FIRST + ACT_EDIT_REQUEST_RESET);
    ASSERT_TRUE(wait);
    EXPECT_EQ(Visible(), V{}) << "the pages hide behind the wait";
    // The wait box's second button cancels. That only passes the cancel to the login layer; the
    // page comes back with the result 1 delivered next.
    FrameNotifyParent(wait, DLG_MSG_RESULT_BUTTON2, 0, 0);
    EXPECT_EQ(G().cancels, V{ACT_EDIT_REQUEST_RESET});

    Result(1, u"");  // cancelled: the page again, nothing shown
    EXPECT_FALSE(Child(ACT_EDIT_WAIT_FIRST + ACT_EDIT_REQUEST_RESET));
    EXPECT_FALSE(Child(ACT_EDIT_ERROR));
    EXPECT_FALSE(Child(ACT_EDIT_NOTICE));
    EXPECT_EQ(Visible(), (V{11, 12, 16}));

    Click(ACT_EDIT_RESET);
    // Built by hand instead of through Result, because the same record is needed again to work out
    // the expected message.
    GcResultEmail failed{};
    failed.result = 7;
    AppMessage(GC_APP_ACCOUNT_EMAIL, &failed, sizeof failed);
    ASSERT_TRUE(Child(ACT_EDIT_ERROR)) << "a failure is no success";
    EXPECT_FALSE(Child(ACT_EDIT_NOTICE));
    uint32_t code = 0;
    const TextWord* want = UiErrorMessage(GC_APP_ACCOUNT_EMAIL, &failed, sizeof failed, &code);
    std::u16string wanted;
    // Copies the zero-terminated coded message into a string that can be searched for; a null
    // message leaves it empty.
    for (const TextWord* w = want; w && *w; ++w) wanted.push_back(char16_t(*w));
    // An empty string is found in every text, so without this check the search below could not
    // fail.
    ASSERT_FALSE(wanted.empty());
    EXPECT_NE(logintest::Shown(Child(ACT_EDIT_ERROR)).find(wanted), std::u16string::npos) << "the result's own text";
    EXPECT_EQ(Visible(), V{});
    FrameNotifyParent(Child(ACT_EDIT_ERROR), UI_ERROR_DISMISSED, 0, 0);
    EXPECT_FALSE(Child(ACT_EDIT_ERROR));
    EXPECT_EQ(Visible(), (V{11, 12, 16})) << "the reset can be tried again";

    Click(ACT_EDIT_RESET);
    G().links.clear();
    // Result 84 opens the website at once, and Next (child 10) takes the place of the reset button
    // (child 12).
    Result(84, u"");  // done on the website
    EXPECT_EQ(G().links, V{ACT_EDIT_LINK_WEBSITE});
    EXPECT_EQ(Visible(), (V{10, 11, 16})) << "state 14: Next to the website";
    FrameNotifyParent(Child(ACT_EDIT_PASSWORD_RESET), 70, 0, 0);  // a click on the page text
    EXPECT_EQ(Visible(), (V{11, 12, 16})) << "back on the reset page";

    Click(ACT_EDIT_RESET);
    Result(0, u"player@example.com");
    ASSERT_TRUE(Child(ACT_EDIT_NOTICE));
    EXPECT_FALSE(Child(ACT_EDIT_ERROR));
    const std::u16string notice = logintest::Shown(Child(ACT_EDIT_NOTICE));
    EXPECT_NE(notice.find(u"player@example.com"), std::u16string::npos) << "the address is the notice's argument";
    // Success alone does not close the screen: the owner is told only when the notice is
    // dismissed.
    EXPECT_TRUE(told.empty());
    FrameNotifyParent(Child(ACT_EDIT_NOTICE), UI_ERROR_DISMISSED, 0, 0);
    EXPECT_EQ(told, V{ACT_EDIT_CLOSED});
    // One for each click on the reset button; the cancelled and failed attempts were sent too.
    EXPECT_EQ(G().resets.size(), 4u);
}

TEST_F(ActEditTest, AnAddressTheCheckRefusesIsNeverSentAndALateOrShortAnswerIsSafe) {
    // A missing "@", a doubled "@" and an empty address. The recorded resets are never cleared
    // here, so a single one sent would fail every later row.
    for (const char16_t* bad : {u"no-at-sign", u"two@@example.com", u""}) {
        C().accountEmail = bad;
        Open(ACT_EDIT_STYLE_PASSWORD_RESET);
        Click(ACT_EDIT_RESET);
        EXPECT_TRUE(G().resets.empty()) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
        EXPECT_TRUE(Child(ACT_EDIT_ERROR));
        EXPECT_FALSE(Child(ACT_EDIT_WAIT_FIRST + ACT_EDIT_REQUEST_RESET));
    }
    // An answer nobody waits for changes nothing; one too short for its
    // result code is an error, not a success.
    C().accountEmail = u"ok@example.com";
    Open(ACT_EDIT_STYLE_PASSWORD_RESET);
    // Sent before the reset button is pressed, so no request is waiting and even a result 0 must
    // not bring up the success notice.
    Result(0, u"ok@example.com");
    EXPECT_FALSE(Child(ACT_EDIT_NOTICE));
    Click(ACT_EDIT_RESET);
    // Both bytes are zero on purpose: result 0 means success, so a screen that ignored the
    // message's length could take this for one.
    const uint8_t two[2] = {0, 0};
    AppMessage(GC_APP_ACCOUNT_EMAIL, two, sizeof two);
    EXPECT_TRUE(Child(ACT_EDIT_ERROR));
    EXPECT_FALSE(Child(ACT_EDIT_NOTICE));
}

TEST_F(ActEditTest, ContentListsFollowTheAccountsMasksTerritoryAndFeatures) {
    const std::string ch1 = "c1", ch3 = "c3", ch4 = "c4";  // a line's chapter, whose name is its argument
    // major is compared in full, but minorFirst is only a prefix: as many lines of the minor list
    // as it names are compared. The last row holds features 1, 135 and 400; feature 1 with count 3
    // gives "120 3 901301", the other two must never be asked for.
    struct Case {
        Acct                             account;
        std::map<uint32_t, uint32_t>     features;
        std::vector<std::string>         major;
        std::vector<std::string>         minorFirst;  // the first lines of the minor list
        const char*                      what;
    } const cases[] = {
        {{0, 3, 0x5, 0x20000 | 0x1000000}, {}, {"91 " + ch1, "51763 " + ch3, "57877 " + ch4}, {"901017"},
         "campaigns by content and by feature; a feature row in the minor list"},
        {{0, 10, 0, 0}, {}, {"59770"}, {"124"}, "billing account with nothing"},
        {{0, 3, 0, 0}, {{68, 1}}, {"82857"}, {"901368"}, "no campaign, feature 68"},
        {{0, 3, 0, 0}, {{70, 2}}, {"91381"}, {"901370"}, "no campaign, feature 70"},
        {{0, 3, uint64_t(0x40000000) << 32, 0}, {}, {}, {"124"}, "the high-word bit: no line at all"},
        {{1, 3, 0, 0x10000}, {}, {"123"}, {"901015", "901021"}, "territory 1 sees its own row"},
        {{7, 3, 0, 0x10000}, {}, {"123"}, {"901015"}, "a territory past 6 meets no restricted row"},
        {{0, 3, 0, 0}, {{1, 3}, {135, 9}, {400, 1}}, {"123"}, {"120 3 901301"},
         "a counted feature; ids past 134 are not looked at"},
    };
    for (const Case& c : cases) {
        G().account = c.account;
        G().features = c.features;
        // Emptied for each account, so the id check below sees this screen's questions alone.
        G().asked.clear();
        Open(ACT_EDIT_STYLE_CONTENT);
        EXPECT_EQ(Lines(ACT_ED_CONTENT_LIST_MAJOR), c.major) << c.what;
        const std::vector<std::string> minor = Lines(ACT_ED_CONTENT_LIST_MINOR);
        // Fatal, because the next comparison forms an iterator minorFirst.size() lines into the
        // list and would run past the end of a shorter one.
        ASSERT_GE(minor.size(), c.minorFirst.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(minor.begin(), minor.begin() + c.minorFirst.size()), c.minorFirst)
            << c.what;
        // Checks the questions themselves: an id past the last feature would answer 0 for most
        // accounts and leave no trace in the lists.
        for (uint32_t id : G().asked) EXPECT_LE(id, ACT_FEATURE_LAST) << c.what;
    }
    // The store link goes up as the screen's notification 7.
    FrameNotifyParent(FrameGetChild(Child(ACT_EDIT_CONTENT), ACT_ED_CONTENT_TEXT_STORE), 7, 1, 0);
    // One store notification after all the accounts, so merely opening the content page tells the
    // owner nothing.
    EXPECT_EQ(told, V{ACT_EDIT_STORE});
}

#ifdef VY_GM_PYTHON
// For 500 random accounts the screen's two lists hold the lines that
// Tools/Refs/Ui/Pregame/act-content-model finds, its table 1 from the design tables and the
// rows left to the game constants from the client's own dump (which the
// model checks against what the design says of them).
TEST_F(ActEditTest, ContentListsMatchThePythonModelForRandomAccounts) {
    const std::string dump = scratch->Path("client-tables.txt");
    {
        // The block around the stream closes the file, and so writes it out, before the model is
        // started on it.
        std::ofstream o(dump);
        for (uint32_t t : {0u, 3u}) {
            uint32_t count = 0;
            const ActContentRow* rows = ActContentTable(t, &count);
            for (uint32_t i = 0; i < count; ++i) {
                const ActContentRow& r = rows[i];
                o << "row " << t << " territory " << r.territoryMask << " type " << r.typeMask << " content "
                  << r.content << " feature " << r.feature << " alternative " << r.alternative << " chapter "
                  << r.chapter << " text " << r.textId << " alt " << r.altTextId << "\n";
            }
        }
        // Feature ids start at 1; id 0 has no entry and would give a null pointer here.
        for (uint32_t id = 1; id <= ACT_FEATURE_LAST; ++id) {
            const ActFeature* f = ActFeatureGet(id);
            o << "feature " << f->id << " " << f->textId << " " << f->counted << "\n";
        }
    }
    // The last argument asks for 500 accounts, the number the count at the end of the test must
    // reach.
    const std::string cmd = std::string(VY_GM_PYTHON) + " " VY_SOURCE_DIR "/Tools/Refs/Ui/Pregame/act-content-model " VY_SOURCE_DIR
                            "/Tests/Ui/Pregame/data/act-design-tables.txt " + dump + " 72 500";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char        buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // Waits for the model to finish and takes its exit status; on failure its output becomes the
    // test's message.
    ASSERT_EQ(pclose(p), 0) << out;
    std::istringstream in(out);
    // Joins lines with "|" to match the model's form, so "123" and "124" become "123|124".
    auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& x : v) s += (s.empty() ? "" : "|") + x;
        return s;
    };
    uint32_t accounts = 0, withMajor = 0, withFeatures = 0;
    // The model prints three lines per account: the account, its major list and its minor list. An
    // incomplete group at the end stops the loop and shows up in the final count.
    for (std::string line, major, minor; std::getline(in, line) && std::getline(in, major) && std::getline(in, minor);) {
        std::istringstream a(line);
        std::string        word, content, feature, held;
        Acct               acct{};
        // The fields are the word "account", territory, type, content, feature and the held
        // features; content and feature are 64-bit hexadecimal numbers.
        a >> word >> acct.territory >> acct.type >> content >> feature >> held;
        ASSERT_EQ(word, "account") << line;
        acct.content = std::stoull(content, nullptr, 16);
        acct.feature = std::stoull(feature, nullptr, 16);
        G().account = acct;
        G().features.clear();
        // "-" means no features. Otherwise the field is a comma-separated list of id=value pairs:
        // "1=3,68=1" gives feature 1 the value 3 and feature 68 the value 1.
        if (held != "-") {
            std::istringstream h(held);
            for (std::string kv; std::getline(h, kv, ',');) {
                const size_t eq = kv.find('=');
                G().features[uint32_t(std::stoul(kv.substr(0, eq)))] = uint32_t(std::stoul(kv.substr(eq + 1)));
            }
        }
        Open(ACT_EDIT_STYLE_CONTENT);
        EXPECT_EQ("major " + join(Lines(ACT_ED_CONTENT_LIST_MAJOR)), major) << line;
        EXPECT_EQ("minor " + join(Lines(ACT_ED_CONTENT_LIST_MINOR)), minor) << line;
        ++accounts;
        withMajor += major.find(" c") != std::string::npos;
        // A counted line starts with text 120, either after a "|" or as the first in the list; the
        // space after it keeps out longer ids such as 1201.
        withFeatures += minor.find("|120 ") != std::string::npos || minor.rfind("minor 120 ", 0) == 0;
    }
    // Without this, a model that printed nothing would pass, since the loop would not run at all.
    EXPECT_EQ(accounts, 500u);
    // The draw reaches the cases that matter: campaign lines and counted features.
    EXPECT_GT(withMajor, 50u);
    EXPECT_GT(withFeatures, 10u);
}
#endif

TEST(ActContent, FeatureListAndRowRulesAtTheirEdges) {
    // Valid ids run from 1 to ACT_FEATURE_LAST, both included; one step outside at either end
    // gives null.
    EXPECT_EQ(ActFeatureGet(0), nullptr);
    EXPECT_EQ(ActFeatureGet(ACT_FEATURE_LAST + 1), nullptr);
    ASSERT_NE(ActFeatureGet(ACT_FEATURE_LAST), nullptr);
    EXPECT_EQ(ActFeatureGet(ACT_FEATURE_LAST)->id, ACT_FEATURE_LAST);
    // The row begins with its territory mask, type mask, content and feature. Bit n stands for
    // territory or type n: 0x40 fits territory 6. In 0x81 the bit for territory 0 is set, yet the
    // row fails because of bit 7. A zero mask is no condition, so a row of zeros fits even
    // territory -5 and type 99.
    struct Case {
        ActContentRow row;
        Acct          account;
        bool          match;
    } const cases[] = {
        {{0x80, 0, 0, 0, 0, 0, 1, 0}, {7, 0, 0, 0}, false},     // a mask past territory 6 applies to nobody
        {{0x81, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0}, false},
        {{0x40, 0, 0, 0, 0, 0, 1, 0}, {6, 0, 0, 0}, true},
        {{0x1, 0, 0, 0, 0, 0, 1, 0}, {-1, 0, 0, 0}, false},     // territory not known
        {{0, 0x1, 0, 0, 0, 0, 1, 0}, {0, 40, 0, 0}, false},     // a type past 31
        {{0, 0, 0, 0, 0, 0, 1, 0}, {-5, 99, 0, 0}, true},       // no conditions
        {{0, 0, 0x3, 0x4, 0, 0, 1, 0}, {0, 0, 0x2, 0x4}, true},  // one shared bit in each
        {{0, 0, 0x3, 0x4, 0, 0, 1, 0}, {0, 0, 0x2, 0x8}, false},
    };
    for (const Case& c : cases) {
        // Calls the rule directly with a plain account, so these cases need no screen and no
        // recorder.
        const ActAccount a{c.account.territory, c.account.type, c.account.content, c.account.feature};
        EXPECT_EQ(ActContentRowMatches(c.row, a), c.match) << c.row.territoryMask << " " << c.account.territory;
    }
}

}  // namespace
