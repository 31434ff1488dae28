// The web link control on a started frame system: the address each kind of
// subject makes, the subjects it refuses (keeping the link it had), the
// site its tooltip names, the click that opens the address, and the guild
// pages against Tools/Refs/Ui/Controls/weblink-pages' urllib model; the link button around a
// client button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlBtn.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Url.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Controls/UiCtlWebLink.h"

using namespace skintest;

namespace {

// Open is a plain function pointer in the services and cannot reach the fixture, so the addresses
// are kept in a function static. SetUp empties it, because it lasts from one test to the next.
std::vector<std::string>& Opened() {
    static std::vector<std::string> v;
    return v;
}
void Open(const char* address) { Opened().push_back(address); }
uint32_t IsWiki(const char* address) { return std::strstr(address, "wiki.") != nullptr; }
// Registered by address in SetUp, so it has static storage and outlasts every link made in a test.
const UiCtlWebLinkServices kServices{Open, IsWiki};

class WebLink : public SkinTest {
protected:
    FrameId link = 0;
    void SetUp() override {
        SkinTest::SetUp();
        Opened().clear();
        UiCtlWebLinkSetServices(&kServices);
        link = FrameCreate(Box("owner", root, 0, 0, 800, 600), 0, 1, UiCtlWebLinkProc, 0, nullptr);
        FrameSetRect(link, {10, 10}, {200, 20});
    }
    // The services and the mission placeholders are global, not part of the frame system. Both are
    // put back here so that the next test does not inherit them.
    void TearDown() override {
        UiCtlWebLinkSetServices(nullptr);
        ConstMissionPlaceholderReset();
        SkinTest::TearDown();
    }
    std::string Address() const {
        char a[256];
        UiCtlWebLinkGetAddress(link, a, sizeof a);
        return a;
    }
    std::string Site() const {
        char s[256];
        UiCtlWebLinkGetSite(link, s, sizeof s);
        return s;
    }
    // The length is compared first because the subtraction is unsigned: for a string shorter than
    // the ending it would wrap, and compare would throw for a position past the end.
    static bool EndsWith(const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }
};

TEST_F(WebLink, EachSubjectMakesItsEncyclopediaPage) {
    // The two missions differ only in their third field, 2 or 4. That difference decides the page
    // when the second parameter of the map message is 1: map 12 gives Explorable_12 and map 13
    // gives Mission_13. With 0, map 12 gives Outpost_12.
    ConstMissionPlaceholderSet(12, MissionDef{0, 0, 2, 0});
    ConstMissionPlaceholderSet(13, MissionDef{0, 0, 4, 0});
    struct Case {
        uint32_t    msg;
        uintptr_t   w, l;
        const char* page;
    } const cases[] = {
        {UI_WEB_LINK_SET_QUEST, 5, 0, "/Game_link:Quest_5"},
        {UI_WEB_LINK_SET_MAP, 12, 0, "/Game_link:Outpost_12"},
        {UI_WEB_LINK_SET_MAP, 12, 1, "/Game_link:Explorable_12"},
        {UI_WEB_LINK_SET_MAP, 13, 1, "/Game_link:Mission_13"},
        {UI_WEB_LINK_SET_SKILL, 3421, 0, "/Game_link:Skill_3421"},
        {UI_WEB_LINK_SET_PROFESSION, 10, 0, "/Game_link:Skills_for_profession_10"},
        {UI_WEB_LINK_SET_GUILD, reinterpret_cast<uintptr_t>(u"Knights of Dawn"), 0, "/Guild:Knights_of_Dawn"},
    };
    // One link goes through all the subjects in turn, so each message also has to replace the page
    // set before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        FrameSendMessage(link, c.msg, c.w, c.l);
        const std::string a = Address();
        EXPECT_TRUE(EndsWith(a, c.page)) << a;
        EXPECT_TRUE(a.rfind("http://", 0) == 0 || a.rfind("https://", 0) == 0) << a;
        EXPECT_NE(a.find("wiki"), std::string::npos) << a;
        // The tooltip names the site alone.
        EXPECT_EQ(Site().find('/'), std::string::npos) << Site();
    }
    // A fixed page: its whole address, without "http://".
    FrameSendMessage(link, UI_WEB_LINK_SET_PAGE, 4, 0);
    char fixed[256];
    UrlBuildLink(4, sizeof fixed, fixed);
    EXPECT_EQ(Address(), fixed);
    const std::string f = fixed;
    EXPECT_EQ(Site(), f.rfind("http://", 0) == 0 ? f.substr(7) : f);
}

TEST_F(WebLink, OutOfRangeSubjectsAreRefusedAndTheLinkKeepsWhatItHad) {
    LogLines log;
    FrameSendMessage(link, UI_WEB_LINK_SET_QUEST, 7, 0);
    // A valid quest is set first so that there is a link to keep. Without it, an address left
    // unchanged would prove little.
    const std::string before = Address();
    // Quoted as UTF-8, each accented letter becomes %C3%A9, six characters for one, so the thirty
    // of them need 180 before the plain words are counted. The name is refused for its quoted
    // length.
    const char16_t longName[] = u"An endlessly long guild name that goes on and on and on and on and on and on and on and on "
                                u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                                u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";
    // Skill 3422 and profession 11 are one past values accepted in the test above. Page 0 is
    // refused as well as 52, and map 3 fails on its second parameter, 2, rather than on its
    // number. A guild name is refused when it is empty, null or too long.
    struct Case {
        uint32_t  msg;
        uintptr_t w, l;
    } const cases[] = {{UI_WEB_LINK_SET_PAGE, 0, 0},       {UI_WEB_LINK_SET_PAGE, 52, 0},
                       {UI_WEB_LINK_SET_QUEST, 1440, 0},   {UI_WEB_LINK_SET_MAP, 877, 0},
                       {UI_WEB_LINK_SET_MAP, 3, 2},        {UI_WEB_LINK_SET_SKILL, 3422, 0},
                       {UI_WEB_LINK_SET_PROFESSION, 11, 0}, {UI_WEB_LINK_SET_GUILD, reinterpret_cast<uintptr_t>(u""), 0},
                       {UI_WEB_LINK_SET_GUILD, 0, 0},     {UI_WEB_LINK_SET_GUILD, reinterpret_cast<uintptr_t>(longName), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.msg << " " << c.w);
        // Counted anew for each case, so every refusal must add exactly one log line: neither
        // silence nor a repeated message passes.
        const int logged = log.Count("Web link:");
        FrameSendMessage(link, c.msg, c.w, c.l);
        EXPECT_EQ(Address(), before);
        EXPECT_EQ(log.Count("Web link:"), logged + 1);
    }
    // A link of another kind forgets the guild.
    FrameSendMessage(link, UI_WEB_LINK_SET_GUILD, reinterpret_cast<uintptr_t>(u"Dawn"), 0);
    FrameSendMessage(link, UI_WEB_LINK_SET_SKILL, 1, 0);
    EXPECT_EQ(Address().find("Guild"), std::string::npos);
}

TEST_F(WebLink, AClickOpensTheAddressAsItIsThen) {
    FrameSendMessage(link, UI_WEB_LINK_SET_SKILL, 9, 0);
    // The click is stood in for by notice 6, sent to the link in the name of its child 0. No
    // pointer is moved.
    FrameNotifyParent(FrameGetChild(link, 0), 6, 0, 0);
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_TRUE(EndsWith(Opened()[0], "/Game_link:Skill_9"));
}

// The link button: a tooltip frame around one client button that takes the
// frame's high style bits, shows, hides and measures with it, and passes on
// the button's own notices and messages.
class LinkButton : public SkinTest {
protected:
    FrameId owner = 0, link = 0, button = 0;
    std::vector<std::pair<uint32_t, uintptr_t>> notes;
    void SetUp() override {
        SkinTest::SetUp();
        owner = Box("owner", root, 0, 0, 800, 600);
        // Only notices from child 1, the link, are recorded and ended here. Those of other
        // children, such as the tooltip that one test adds as child 2, go on to the next handler.
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId != 1) return FrameCallNext(r, w, l);
            notes.emplace_back(n->code, n->wparam);
            return uint32_t(0);
        });
        // The style mixes high bits, 0x3000, with low ones, 0x45, so that a test can tell which
        // part reaches the button.
        link = FrameCreate(owner, 0x3000 | 0x45, 1, UiCtlLinkButtonProc, 0, nullptr);
        FrameSetRect(link, {10, 10}, {120, 30});
        button = FrameGetChild(link, 0);
        Tick();
    }
    // Reads the mouse mask through the setter's return value, passing 0 for both arguments.
    static uint32_t Mask(FrameId f) { return FrameSetMouseMask(f, 0, 0); }
};

TEST_F(LinkButton, TheButtonTakesTheHighStyleBitsAndTheLinkInsetsTwoUnits) {
    ASSERT_NE(button, 0u);
    // Testing against all bits returns the whole style word, which the next lines take apart: the
    // upper 20 bits must equal the link's, none of 0x45 may appear, and both bits of 0x280 must be
    // set.
    const uint32_t style = FrameTestStyle(button, 0xFFFFFFFFu);
    EXPECT_EQ(style & 0xFFFFF000u, 0x3000u);
    EXPECT_EQ(style & 0xFFFu & ~0x280u & 0x45u, 0u) << std::hex << style;
    EXPECT_EQ(style & 0x280u, 0x280u);
    // The same chrome without the wrapper.
    const FrameId tip = FrameCreate(owner, 0x3000 | 0x45, 2, UiCtlTipProc, 0, nullptr);
    FrameSetRect(tip, {10, 100}, {120, 30});
    const FrameRect plain = Insets(tip), inset = Insets(link);
    EXPECT_FLOAT_EQ(inset.left, plain.left - 2);
    EXPECT_FLOAT_EQ(inset.top, plain.top - 2);
    EXPECT_FLOAT_EQ(inset.right, plain.right - 2);
    EXPECT_FLOAT_EQ(inset.bottom, plain.bottom - 2);
    const FrameSize measured = FrameMeasure(button, {1000, 1000}), answered = Query(link);
    // Rules out a button that measures nothing, for which the two equalities below would hold as 0
    // == 0.
    EXPECT_GT(measured.width, 0);
    EXPECT_FLOAT_EQ(answered.width, measured.width);
    EXPECT_FLOAT_EQ(answered.height, measured.height);
}

TEST_F(LinkButton, HidingMakesBothFramesTransparentAndShowingGivesThemTheMouseBack) {
    FrameShow(link, false);
    Tick();
    EXPECT_FALSE(FrameIsShown(button));
    // The link and its button are checked separately, because each frame has a mask of its own.
    EXPECT_EQ(Mask(link), 0u);
    EXPECT_EQ(Mask(button), 0u);
    FrameShow(link, true);
    Tick();
    EXPECT_TRUE(FrameIsShown(button));
    EXPECT_EQ(Mask(link), 17u);
    EXPECT_EQ(Mask(button), 17u);
}

TEST_F(LinkButton, OnlyTheButtonsOwnNoticesReachTheParentAndMessagesReachTheButton) {
    // The link's own frame notices reach the owner too: the button's are
    // told apart by their marked parameters.
    for (uint32_t code : {1u, 5u, 6u, 9u}) FrameNotify(button, code, 100 + code, 0);
    std::vector<std::pair<uint32_t, uintptr_t>> passed;
    for (const auto& n : notes)
        if (n.second > 100) passed.push_back(n);
    EXPECT_EQ(passed, (std::vector<std::pair<uint32_t, uintptr_t>>{{6, 106}, {9, 109}}));
    FrameSendMessage(link, CTL_BTN_SET_CHECKED, 1, 0);
    uintptr_t checked = 0;
    FrameSendMessage(button, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
    EXPECT_EQ(checked, 1u);
    // Cleared so that the second read, this time through the link, cannot pass on the value left
    // by the first.
    checked = 0;
    FrameSendMessage(link, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
    EXPECT_EQ(checked, 1u);
}

TEST(WebLinkGuildPages, CTEST_TheyMatchTheUrllibModel) {
    const char* path = std::getenv("VY_WEBLINK_PAGES");
    ASSERT_NE(path, nullptr);
    std::ifstream in(path);
    uint32_t lines = 0, refused = 0;
    // Each entry is two words: the subject's UTF-8 bytes in hex and the expected page. Reading by
    // whitespace cannot yield an empty word, so "-" stands for an empty subject in the first place
    // and for a refusal in the second.
    for (std::string hex, want; in >> hex >> want; ++lines) {
        std::string utf8;
        // Two hex digits make one byte: "4461" becomes "Da".
        for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2) utf8.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        // UTF-16 never needs more units than UTF-8 needs bytes, so the byte count plus 2 leaves
        // room for the terminator, even for an empty subject.
        std::vector<char16_t> wide(utf8.size() + 2);
        StrFromUtf8(wide.data(), uint32_t(wide.size()), utf8.c_str());
        char page[256] = "unset";
        const bool made = UiCtlWebLinkGuildPage(wide.data(), page, sizeof page);
        SCOPED_TRACE(hex);
        EXPECT_EQ(made, want != "-");
        if (made) {
            EXPECT_EQ(std::string(page), want);
        }
        refused += !made;
    }
    // A file that failed to open or was cut short would run the loop too few times without failing
    // anything, so the number of entries is checked as well.
    EXPECT_EQ(lines, 200u);
    EXPECT_GT(refused, 2u);  // empty and too long subjects are among them
}

}  // namespace
