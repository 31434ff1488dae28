// The shared UI services: web-link requests reach the root frame as a
// broadcast (and a wide address too long for the conversion buffer is
// refused, not overflowed), the wiki test, the territory name texts, and
// the icon file of a skill with and without the territory variants.
#include <string>
#include <vector>

#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Url.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Ui/Controls/UiIcon.h"
#include "Ui/Pregame/UiServices.h"
#include "Client/Const/ConstSkill.h"

using namespace frtest;

namespace {

// Checks the shared UI services by calling them and comparing what comes out. The fixture puts a
// listener frame under the root and registers it for the open-address broadcast; its handler
// copies each address into a list and passes the message on. The link tests call an opener, then
// compare that list, so it must be emptied between cases. The remaining tests need no frames and
// check return values or deaths directly.
class UiServicesTest : public CycleTest {
protected:
    std::vector<std::string> opened;
    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        const FrameId listener = Box("root frame", root, 0, 0, 10, 10);
        FrameRegisterBroadcast(listener, UI_MSG_OPEN_URL);
        On(listener, UI_MSG_OPEN_URL, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            opened.emplace_back(reinterpret_cast<const char*>(w));
            return FrameCallNext(r, w, l);
        });
    }
};

TEST_F(UiServicesTest, WebLinksAreBroadcastAsUtf8ForTheRootFrameToOpen) {
    UiOpenUrl("https://example.test/a");
    UiOpenUrlById(17);
    char link[URL_LINK_BUFFER];
    // The expected text comes from the link builder itself, so this checks only that opening by id
    // sends that same link.
    UrlBuildLink(17, sizeof link, link);
    EXPECT_EQ(UiOpenUrlW(u"https://example.test/\u00e9\u20ac"), 1u);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.test/a", link,
                                                "https://example.test/\xc3\xa9\xe2\x82\xac"}));
}

TEST_F(UiServicesTest, AWideAddressLongerThanTheBufferIsRefusedWithALogLine) {
    const std::u16string head = u"https://example.test/";
    struct Case {
        std::u16string tail;
        bool           passed;
    };
    // The limit counts UTF-8 bytes with the terminator, not characters. The head is 21 bytes, so
    // 400 two-byte letters need 21 + 800 + 1 = 822 bytes and pass, while 400 three-byte ones need
    // 1222 and are refused, though both addresses have 421 characters.
    const Case cases[] = {
        {std::u16string(UI_URL_MAX_UTF8 - 1 - head.size(), u'a'), true},    // exactly fills the buffer
        {std::u16string(UI_URL_MAX_UTF8 - head.size(), u'a'), false},       // one byte over
        {std::u16string(2000, u'a'), false},                                // a long message-of-the-day link
        {std::u16string(400, u'\u00e9'), true},                             // 800 bytes in UTF-8
        {std::u16string(400, u'\u20ac'), false},                            // 400 characters, 1200 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail.size());
        opened.clear();
        LogCapture log;
        const std::u16string address = head + c.tail;
        EXPECT_EQ(UiOpenUrlW(address.c_str()), c.passed ? 1u : 0u);
        EXPECT_EQ(opened.size(), c.passed ? 1u : 0u);
        if (c.passed) {
            // The string's size leaves out the terminator that the size function counts, hence the
            // + 1; equality shows nothing was cut off.
            EXPECT_EQ(opened[0].size() + 1, StrUtf8Size(address.c_str(), 0xFFFFFFFFu));
        }
        EXPECT_EQ(LogCapture::Has("web address"), !c.passed);
    }
}

TEST(UiServices, WikiAddressesAndTerritoryNames) {
    EXPECT_EQ(UiUrlIsWiki("https://wiki.example.test/x"), 1u);
    // A match in the query is enough, while "wiki" followed by a slash in the next address is not.
    EXPECT_EQ(UiUrlIsWiki("https://example.test/go?to=wiki.page"), 1u);
    EXPECT_EQ(UiUrlIsWiki("https://example.test/wiki/page"), 0u);
    EXPECT_EQ(UiUrlIsWiki(""), 0u);
    // Territories 5 and 6 share a text, and -2 has its own; -1 and the values beyond either end
    // get the fallback 100298.
    const std::pair<int32_t, uint32_t> territories[] = {
        {0, 2576}, {1, 2580}, {2, 2578}, {3, 2581}, {4, 2579}, {5, 2577}, {6, 2577},
        {-2, 2575}, {-1, 100298}, {7, 100298}, {-3, 100298}, {1000, 100298},
    };
    for (const auto& [t, id] : territories) EXPECT_EQ(UiTerritoryTextId(t), id) << t;
}

TEST(UiServices, ASkillsIconIsItsAlternativeOnlyWhileTheVariantsApplyAndItHasOne) {
    ConstPlaceholderReset();
    SkillDef both, plainOnly;
    both.iconFile = 0x1A2B3;
    both.iconFileAlt = 0x1A2B4;
    plainOnly.iconFile = 0x2C001;
    ConstSkillSet(12, both);
    ConstSkillSet(3421, plainOnly);
    struct Case {
        uint32_t skill;
        int      variant;
        uint32_t icon;
    };
    const Case cases[] = {
        {12, 0, 0x1A2B3}, {12, 1, 0x1A2B4},     // the alternative only with the variants on
        {3421, 0, 0x2C001}, {3421, 1, 0x2C001},  // no alternative: the skill's own icon
        {7, 0, 0}, {7, 1, 0},                    // a skill without an icon
    };
    for (const Case& c : cases) {
        MsCliPlaceholderSetTerritoryVariant(c.variant);
        EXPECT_EQ(UiSkillIconFile(c.skill), c.icon) << c.skill << " variant " << c.variant;
    }
    // The last case leaves the variants switched on, so the zero expected below shows that the
    // reset clears that switch too.
    ConstPlaceholderReset();
    EXPECT_EQ(MsCliUseTerritoryVariant(), 0);
}

TEST(UiServicesDeathTest, LinkIdsOutsideTheTableAndEmptyAddressesAreCallerErrors) {
    // This style runs the test binary afresh for each death check instead of continuing in a
    // forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(UiOpenUrlById(0), "linkId");
    EXPECT_DEATH(UiOpenUrlById(52), "linkId");
    EXPECT_DEATH(UiOpenUrl(""), "address");
    EXPECT_DEATH(UiOpenUrlW(u""), "address");
}

}  // namespace
