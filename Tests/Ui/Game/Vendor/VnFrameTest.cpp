// The vendor frame as the game view opens it from the character client's
// service records: one page per record in arrival order, a new interaction
// replacing the window, records of kinds without a window refused, tab
// changes resetting every page, a page's exit closing the whole frame; and
// the conventions' tables (error texts, bag preference flags).
#include "Ui/Game/Vendor/VnFrame.h"
#include "Ui/Game/Vendor/VnUnlock.h"

#include "Engine/Controls/CtlPage.h"
#include "Ui/Game/Vendor/VnBuy.h"
#include "Ui/Game/Vendor/VnCollect.h"
#include "Ui/Game/Vendor/VnPlayerInventory.h"
#include "Ui/Game/Vendor/VnSell.h"
#include "Ui/Game/Vendor/VnQuantity.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Vendor/VnFixture.h"

using namespace vntest;

namespace {

// No test here creates an agent with this id, so the window title falls back to VN_TEXT_NO_NPC.
// The id after it, 301, plays the next NPC.
constexpr uint32_t kNpc = 300;

class VnFrameTest : public VnTest {
protected:
    uint32_t CurrentPage() const {
        // Starts at -1 so that an unanswered message reads as 0xFFFFFFFF. A start of 0 would pass
        // for the first page.
        uintptr_t id = uintptr_t(-1);
        FrameSendMessage(Pages(), CTL_PAGE_MSG_GET_CURRENT, 0, reinterpret_cast<uintptr_t>(&id));
        return uint32_t(id);
    }
};

TEST_F(VnFrameTest, RecordsOfOneInteractionAddPagesAndANewInteractionReplacesTheWindow) {
    // Both window ids must open the same procedure, though the fixture's Vendor() looks only under
    // GM_WINDOW_VENDOR.
    EXPECT_EQ(GmWindowGetDef(GM_WINDOW_VENDOR).proc, VnFrameProc);
    EXPECT_EQ(GmWindowGetDef(GM_WINDOW_VENDOR_NPC_INTERACT).proc, VnFrameProc);
    Texts::Name(VN_TEXT_NO_NPC, u"Nobody");
    // The second argument is the new-interaction flag: 1 opens a window, 0 joins the open one. The
    // list holds pairs of skill and flag, so {101, 0} is one skill. The record points into the
    // Trainer's own vector, so the Trainer has to live until Service returns.
    Trainer first(kNpc, 1, {101, 0}), second(kNpc, 0, {102, 0});
    Service(&first.r);
    const FrameId window = Vendor();
    ASSERT_TRUE(FrameIsValid(window));
    EXPECT_EQ(VnFrameGetPageCount(window), 1u);
    // The NPC is no live agent here: the title says so.
    EXPECT_EQ(std::u16string(FrameGetTitle(window)), u"Nobody");
    Service(&second.r);
    // An unchanged frame id shows that the page was added to the open window. A rebuilt window
    // could also have ended up with two pages.
    EXPECT_EQ(Vendor(), window);
    EXPECT_EQ(VnFrameGetPageCount(window), 2u);
    EXPECT_TRUE(FrameIsValid(Page(0)));
    EXPECT_TRUE(FrameIsValid(Page(1)));
    // The first page stays the one shown.
    EXPECT_EQ(CurrentPage(), 0u);
    // The next interaction starts over in a new window with one page.
    Trainer next(kNpc + 1, 1, {103, 0});
    // This record differs in both agent and flag. The old id goes stale here, so the checks below
    // look the window up again.
    Service(&next.r);
    EXPECT_FALSE(FrameIsValid(window));
    ASSERT_TRUE(FrameIsValid(Vendor()));
    EXPECT_EQ(VnFrameGetPageCount(Vendor()), 1u);
}

TEST_F(VnFrameTest, RecordsOfKindsWithoutAWindowAreLoggedAndLeaveTheOpenWindowAlone) {
    Trainer open(kNpc, 1, {101, 0});
    Service(&open.r);
    const FrameId window = Vendor();
    ASSERT_TRUE(FrameIsValid(window));
    std::vector<std::u16string> logged;
    // The sink lambda captures nothing, so it can reach this test's local vector only through a
    // static pointer.
    static std::vector<std::u16string>* sink = nullptr;
    sink = &logged;
    const LogSink catcher = [](int32_t level, const char16_t* text) {
        // Lower levels are dropped, so ordinary log lines don't disturb the exact count checked at
        // the end.
        if (level >= LOG_LEVEL_ERROR && sink) sink->emplace_back(text);
    };
    LogAddSink(catcher);
    // Kind 7 has no window, 17 and above lie past the table; even with the
    // new-interaction flag set they must not close what is open.
    for (uint32_t kind : {7u, 17u, 0xFFFFFFFFu}) {
        // A bare record header with no skill list behind it; the last field is the new-interaction
        // flag. The kind has to be refused before anything else acts on the record.
        const VendorRecord r{kind, kNpc, 0, 1};
        Service(&r);
        EXPECT_EQ(Vendor(), window) << kind;
        EXPECT_EQ(VnFrameGetPageCount(window), 1u) << kind;
    }
    LogRemoveSink(catcher);
    // The vector dies with this test while the static pointer lives on, so it must not keep the
    // address.
    sink = nullptr;
    // Three refused records must give exactly three errors, one for each.
    EXPECT_EQ(logged.size(), 3u);
    // Kind 7 lies inside the table and is refused by its entry. Kind 17 is the first index past
    // the 17 entries, so it tests the bound.
    EXPECT_FALSE(VnServiceHasWindow(7));
    EXPECT_FALSE(VnServiceHasWindow(17));
    EXPECT_TRUE(VnServiceHasWindow(VN_KIND_LEARN_SKILL));
}

TEST_F(VnFrameTest, ChoosingATabResetsEveryPageAndAPagesExitClosesTheWholeFrame) {
    Trainer first(kNpc, 1, {101, 0}), second(kNpc, 0, {102, 0});
    Service(&first.r);
    Service(&second.r);
    const FrameId window = Vendor();
    // Count the resets each page gets.
    static std::vector<FrameId>* resets = nullptr;
    std::vector<FrameId> seen;
    resets = &seen;
    // Notes only resets and passes every message on, so the pages still behave as usual while they
    // are watched.
    const FrameProc spy = [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        if (r->frame && r->msg == VN_MSG_RESET && resets) resets->push_back(r->frame);
        return FrameCallNext(r, w, l);
    };
    const FrameId p0 = Page(0), p1 = Page(1);
    // Added once both pages exist, so resets sent while the window was being built are not
    // counted.
    FrameAddHandler(p0, spy, 0);
    FrameAddHandler(p1, spy, 0);
    // Sends the notice of the second tab to the page control directly, without a mouse press.
    FrameNotifyParent(FrameGetChild(Pages(), CtlPageTabChildId(1)), FRAME_NOTIFY_FIRST_USER, 0, 0);
    EXPECT_EQ(CurrentPage(), 1u);
    // One reset each, in page order: the page being left gets it as well as the one being shown.
    EXPECT_EQ(seen, (std::vector<FrameId>{p0, p1}));
    // Cleared before the pages close, so that nothing more is recorded and no pointer to the local
    // vector remains.
    resets = nullptr;
    // The second page's exit button ends the whole frame.
    Click(FrameGetChild(p1, VN_LEARN_CHILD_CANCEL));
    EXPECT_FALSE(FrameIsValid(window));
    // The first page must go too, although the exit was pressed on the second.
    EXPECT_FALSE(FrameIsValid(p0));
}

TEST(VnServiceTable, ErrorTextsAndBagFlagsFollowTheirTables) {
    struct Case {
        uint32_t kind, code, text;
    };
    // Code 2 shows that the kind matters: kind 0 gives 58770, kind 8 gives 1033 and kind 10 gives
    // 1084. For kind 1, codes 0, 4, 13, 16, 20 and 0xFFFFFFFF all share 1084.
    const Case cases[] = {
        {1, 1, 58771}, {0, 2, 58770}, {8, 2, 1033}, {10, 2, 1084}, {1, 3, 1083},  {1, 4, 1084},  {1, 5, 1085},
        {1, 6, 1086},  {1, 7, 1088},  {1, 8, 1089}, {1, 9, 1087},  {1, 10, 1055}, {1, 11, 1064}, {1, 12, 1035},
        {1, 13, 1084}, {1, 14, 1034}, {1, 15, 1091}, {1, 16, 1084}, {1, 17, 1090}, {1, 18, 1092}, {1, 19, 1093},
        {1, 20, 1084}, {1, 0, 1084},  {1, 0xFFFFFFFF, 1084},
    };
    for (const Case& c : cases) EXPECT_EQ(VnErrorTextId(c.kind, c.code), c.text) << c.kind << "/" << c.code;
    // Bags 0 to 3 run from 61 to 64 but bag 4 jumps to 79, so the flag can't be computed as 61 +
    // bag.
    const uint32_t flags[] = {61, 62, 63, 64, 79};
    for (uint32_t bag = 0; bag < 5; ++bag) EXPECT_EQ(VnBagPrefFlag(bag), flags[bag]) << bag;
    for (uint32_t bag : {5u, 21u, 0xFFFFFFFFu}) EXPECT_EQ(VnBagPrefFlag(bag), uint32_t(VN_PREF_NO_FLAG)) << bag;
    // Indexed by kind, so the order matters. Kind 7 has an entry here, 100298, although it has no
    // window.
    const uint32_t titles[VN_KIND_COUNT] = {58765, 964,  968,  972,  977,  980,   1008, 100298, 1023,
                                            1036,  1038, 1045, 1049, 1056, 36206, 1071, 1077};
    for (uint32_t kind = 0; kind < VN_KIND_COUNT; ++kind) EXPECT_EQ(VnServiceTable(kind).titleTextId, titles[kind]);
}

TEST(VnServiceData, EveryTextOfTheVendorPagesIsInTheGameData) {
    const std::map<uint32_t, std::string> texts = GameDataTexts();
    // Stops here when nothing was loaded, instead of reporting each id below as missing.
    ASSERT_FALSE(texts.empty());
    // Kept by hand: a new text constant is checked only once it is added here. Titles and error
    // texts are appended from their tables below.
    std::vector<uint32_t> ids = {VN_TEXT_EXIT, VN_TEXT_POINTS, VN_TEXT_NO_NPC, VN_LEARN_TEXT_ACCEPT,
                                 VN_LEARN_TEXT_COST, VN_LEARN_TEXT_CAPTION_ONE, VN_LEARN_TEXT_CAPTION_TWO,
                                 VN_QUANTITY_TEXT_LABEL, VN_BUY_TEXT_HELP, VN_BUY_TEXT_BUY, VN_TEXT_GOLD,
                                 VN_COLLECT_TEXT_WANTED, VN_COLLECT_TEXT_LACKING, VN_COLLECT_TEXT_TRADE,
                                 VN_COLLECT_TEXT_TAKE, VN_INV_TEXT_NO_ROWS, VN_INV_TEXT_EQUIPMENT,
                                 VN_SELL_TEXT_HELP, VN_SELL_TEXT_SELL, VN_SELL_TEXT_CONFIRM, VN_SELL_TEXT_QUANTITY};
    for (uint32_t kind = 0; kind < VN_KIND_COUNT; ++kind)
        if (VnServiceTable(kind).titleTextId != VN_TEXT_NONE) ids.push_back(VnServiceTable(kind).titleTextId);
    // Three kinds times 21 codes give 63 ids, many of them repeated. Repeats only look the same
    // text up again.
    for (uint32_t kind : {0u, 1u, 8u})
        for (uint32_t code = 0; code <= 20; ++code) ids.push_back(VnErrorTextId(kind, code));
    for (uint32_t id : ids) EXPECT_TRUE(texts.count(id)) << "text " << id << " is missing from the game data";
    // And the forms they apply.
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/forms-96337.json");
    std::stringstream all;
    // The file is searched as plain text, so the spacing after the colon must match. The closing
    // quote in the pattern keeps "VnBuy" from being satisfied by "VnBuy-Item". A file that can't
    // be opened leaves the text empty, and every form then fails.
    all << in.rdbuf();
    for (const char* form : {"GmView-Vendor", "GmView-Vendor-Big", "VnLearnSkill", "VnItem", "VnItem-Detail", "VnQuantity", "VnBuy",
                             "VnBuy-Item", "VnBuy-Item-Detail", "VnPlayerInventory", "VnSell", "VnSell-Item",
                             "VnSell-Item-Detail", "VnUnlockItem-Item", "VnUnlockItem-Item-Detail",
                             "VnUnlockItem-Item-Unlocked", "VnUnlockItem-Item-Unlocked-Detail", "VnTradeBuy",
                             "VnTradeBuy-Item", "VnTradeBuy-Item-Detail", "VnTradeSell", "VnTradeSell-Item",
                             "VnTradeSell-Item-NonStackable", "VnTradeSell-Item-Detail", "VnCustomize",
                             "VnCustomize-Item", "VnCustomize-Item-Detail"})
        EXPECT_NE(all.str().find(std::string("\"name\": \"") + form + "\""), std::string::npos) << form;
    // And the pictures of the unlock pages' icon buttons.
    std::ifstream images(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/images.json");
    std::stringstream pictures;
    // Searched the same way; the comma after the number keeps an id from matching a longer one
    // that starts with the same digits.
    pictures << images.rdbuf();
    for (uint32_t file : {uint32_t(VN_PROFESSION_FILE), uint32_t(VN_PROFESSION_HOVER_FILE),
                          uint32_t(VN_ICON_CHECKED_FILE), uint32_t(VN_ITEM_TYPE_FILE), uint32_t(VN_ITEM_TYPE_HOVER_FILE)})
        EXPECT_NE(pictures.str().find("\"id\": " + std::to_string(file) + ","), std::string::npos) << file;
}

}  // namespace
