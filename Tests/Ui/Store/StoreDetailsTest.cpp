// The item details page: the price record it gives the price text, the
// status line by the cart's answer, the add-to-cart click with its fly-in
// record, the skill list's toggle and close box, and the description's
// links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Net/DnApi.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlImg.h"
#include "Shell/Text.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Shell/Url.h"
#include "Tests/Ui/Store/StoreCartOwnerTest.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreDetails.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Pregame/UiServices.h"

using namespace frtest;

namespace {

class StoreDetails : public storetest::CartOwnerTest {
protected:
    std::vector<StoreFlyInRecord> flights;  // the fly-in records the page told its owner (code 6)
    FrameId                       page = 0;

    void OnOwnerNotice(const FrameNotifyRecord& n) override {
        if (n.code == 6 && n.wparam) flights.push_back(*reinterpret_cast<const StoreFlyInRecord*>(n.wparam));
    }
    void SetUp() override {
        CartOwnerTest::SetUp();
        page = FrameCreate(owner, 0, 1, StoreItemDetailsProc, 0, u"Details");
    }
    CStoreDetails* C() {
        CStoreDetails* c = nullptr;
        FrameSendMessage(page, STORE_DETAILS_MSG_GET_CONTROLLER, reinterpret_cast<uintptr_t>(&c), 0);
        return c;
    }
    void Notify(uint32_t child, uint32_t code) {
        FrameNotifyRecord n{};
        n.frame = FrameGetChild(page, child);
        n.childId = child;
        n.code = code;
        FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
    }
    bool Shown(uint32_t c) { return FrameIsShown(FrameGetChild(page, c)); }
};

TEST_F(StoreDetails, ThePriceRecordHoldsTheItemsCardPricesInTheCartsCurrency) {
    StorePrices()->card[8][0] = 9.99f;
    StorePrices()->card[8][1] = 8.49f;
    StorePrices()->card[8][2] = 7.25f;
    StorePrices()->card[8][3] = 999.0f;
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 8, 0);
    EXPECT_EQ(C()->ShownItem(), 8);
    const StoreAmountRecord& a = C()->Amount();
    EXPECT_FLOAT_EQ(a.price[0], 9.99f);
    EXPECT_FLOAT_EQ(a.price[3], 999.0f);
    EXPECT_EQ(a.slot, cart.Currency());
    // An index outside the store shows nothing.
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 100, 0);
    EXPECT_EQ(C()->ShownItem(), -1);
}

TEST_F(StoreDetails, AnItemTheCartRefusesHidesTheButtonsAndShowsWhyUnlessItIsInTheCart) {
    // Items 37 to 42 need the first campaign, which this account lacks.
    const uint32_t reason = cart.CanAdd(37);
    ASSERT_NE(reason, uint32_t(STORE_ADD_OK));
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 37, 0);
    EXPECT_FALSE(Shown(STORE_DETAILS_CHILD_ADD));
    EXPECT_FALSE(Shown(STORE_DETAILS_CHILD_PHONE));
    EXPECT_TRUE(Shown(STORE_DETAILS_CHILD_STATUS));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, STORE_DETAILS_CHILD_PRICE)));
    // The same item already in the cart: neither buttons nor status.
    cart.Add(37);
    EXPECT_EQ(C()->ShownItem(), 37);
    if (cart.CanAdd(37) != STORE_ADD_OK) {
        EXPECT_FALSE(Shown(STORE_DETAILS_CHILD_ADD));
        EXPECT_FALSE(Shown(STORE_DETAILS_CHILD_STATUS));
    }
    EXPECT_EQ(StoreDetailsStatusText(STORE_ADD_NEEDS_CAMPAIGN), 78980u);
    EXPECT_EQ(StoreDetailsStatusText(STORE_ADD_NEEDS_FIRST), 57695u);
    EXPECT_EQ(StoreDetailsStatusText(STORE_ADD_CART_FULL), 54242u);
    EXPECT_EQ(StoreDetailsCampaignText(52), 51655u);
}

TEST_F(StoreDetails, AddingFliesTheThumbnailAndPutsTheItemInTheCart) {
    ConstStoreItem d = *ConstStoreGetItem(8);
    d.images[0] = 5150;
    ConstStorePlaceholderSet(8, d);
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 8, 0);
    Notify(STORE_DETAILS_CHILD_ADD, 6);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].fileId, 5150u);
    EXPECT_EQ(cart.GetQuantity(8), 1u);
    // Nothing shown: nothing added.
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, uintptr_t(-1), 0);
    Notify(STORE_DETAILS_CHILD_ADD, 6);
    EXPECT_EQ(flights.size(), 1u);
}

TEST_F(StoreDetails, TheSkillListTogglesAndItsCloseBoxHidesItAndUnchecksTheToggle) {
    ConstStoreItem d = *ConstStoreGetItem(49);
    d.detailKind = 3;
    ConstStorePlaceholderSet(49, d);
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 49, 0);
    const FrameId list = FrameGetChild(page, STORE_DETAILS_CHILD_SKILLS);
    const FrameId toggle = FrameGetChild(page, STORE_DETAILS_CHILD_TOGGLE);
    EXPECT_TRUE(FrameIsEnabled(toggle));
    EXPECT_FALSE(FrameIsEnabled(list));
    Notify(STORE_DETAILS_CHILD_TOGGLE, 6);
    EXPECT_TRUE(FrameIsEnabled(list));
    FrameSendMessage(toggle, CTL_BTN_SET_CHECKED, 1, 0);
    Notify(STORE_DETAILS_CHILD_SKILLS, 1);
    EXPECT_FALSE(FrameIsEnabled(list));
    EXPECT_TRUE(FrameIsValid(list));
    uintptr_t checked = 1;
    FrameSendMessage(toggle, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
    EXPECT_EQ(checked, 0u);
    // A text item has no toggle.
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 8, 0);
    EXPECT_FALSE(FrameIsEnabled(toggle));
}

}  // namespace

namespace {

TEST(StoreDetailsLinks, EachItemsDescriptionLinksOpenTheirPages) {
    struct Case {
        uint32_t item, n;
        int32_t  region;
        uint32_t link;
    };
    const Case cases[] = {
        {3, 1, 2, 49}, {3, 1, 1, 48}, {58, 1, 0, 48}, {58, 2, 0, 41}, {58, 3, 0, 46}, {59, 2, 0, 42}, {59, 3, 0, 46},
        {60, 2, 0, 43}, {60, 3, 0, 45}, {61, 2, 0, 40}, {61, 3, 0, 0},  {62, 2, 0, 44}, {62, 3, 0, 47}, {68, 2, 0, 50},
        {86, 2, 0, 50}, {87, 2, 0, 51}, {89, 2, 0, 51}, {90, 2, 0, 50}, {99, 2, 0, 50}, {99, 3, 0, 0},  {63, 2, 0, 0},
        {67, 2, 0, 0},  {58, 4, 0, 0},  {58, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoreDetailsLink(c.item, c.n, c.region), c.link) << c.item << " link " << c.n << " region " << c.region;
}

// A link the description's text reports (code 7) opens its web page
// through the root's open request.
TEST_F(StoreDetails, ALinkInTheDescriptionOpensItsPage) {
    static std::vector<std::string> opened;
    opened.clear();
    const FrameId ear = FrameCreate(root, 0, 77, [](FrameMsgRecord* rec, uintptr_t w, uintptr_t l) -> uint32_t {
        if (rec->msg == UI_MSG_OPEN_URL && w) opened.emplace_back(reinterpret_cast<const char*>(w));
        return FrameCallNext(rec, w, l);
    }, 0, u"Ear");
    FrameRegisterBroadcast(ear, UI_MSG_OPEN_URL);
    FrameNotifyRecord n{};
    n.frame = FrameGetChild(page, STORE_DETAILS_CHILD_DESCRIPTION);
    n.childId = STORE_DETAILS_CHILD_DESCRIPTION;
    n.code = 7;
    n.wparam = 2;
    FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);  // nothing shown yet
    EXPECT_TRUE(opened.empty());
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 87, 0);
    FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
    n.wparam = 3;  // item 87 has no third link
    FrameDispatch(page, FRAME_MSG_NOTIFY, reinterpret_cast<uintptr_t>(&n), 0);
    char want[URL_LINK_BUFFER];
    UrlBuildLink(51, sizeof want, want);
    EXPECT_EQ(opened, std::vector<std::string>{want});
    FrameDestroy(ear);
}

}  // namespace

namespace {

// The page places its parts by the item's detail kind: the description from
// the top, the add-to-cart button at the bottom right with the enabled parts
// above it; a skill pack's toggle and picture at the bottom left.
TEST_F(StoreDetails, PartsStandByTheItemsDetailKind) {
    StoreSetItemsOffered(true);
    FrameSetRect(owner, {0, 0}, {1024, 768});
    FrameSetRect(page, {10, 10}, {600, 400});
    auto rect = [&](uint32_t c) {
        const FrameRect r = FrameGetOuterRect(FrameGetChild(page, c)), own = FrameGetClientRect(page);
        return FrameRect{r.left - own.left, r.bottom - own.bottom, r.right - own.left, r.top - own.bottom};
    };
    const float g = FrameGetFontHeight(page) / 2;
    for (uint32_t kind : {0u, 3u}) {
        SCOPED_TRACE(kind);
        ConstStoreItem d = *ConstStoreGetItem(8);
        d.detailKind = kind;
        ConstStorePlaceholderSet(8, d);
        FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 8, 0);
        Tick();
        TextStub::CompleteRounds();
        Tick();
        const FrameRect desc = rect(STORE_DETAILS_CHILD_DESCRIPTION), add = rect(STORE_DETAILS_CHILD_ADD);
        const FrameRect price = rect(STORE_DETAILS_CHILD_PRICE);
        EXPECT_NEAR(desc.top, 400 - g, 1.5);
        EXPECT_NEAR(desc.left, g, 1.5);
        EXPECT_NEAR(desc.right, 600 - 30, 1.5);
        EXPECT_GT(desc.top - desc.bottom, 0.0f);
        EXPECT_NEAR(add.right, 600 - g, 1.5);
        EXPECT_NEAR(add.bottom, g, 1.5);
        EXPECT_GT(add.top - add.bottom, 0.0f);
        ASSERT_TRUE(FrameIsEnabled(FrameGetChild(page, STORE_DETAILS_CHILD_PRICE)));
        EXPECT_NEAR(price.bottom, add.top + g, 1.5);  // stacked above the button
        EXPECT_NEAR(price.right, 600 - g, 1.5);
        if (kind == 3) {
            const FrameRect toggle = rect(STORE_DETAILS_CHILD_TOGGLE), picture = rect(STORE_DETAILS_CHILD_PICTURE);
            EXPECT_NEAR(toggle.left, g, 1.5);
            EXPECT_NEAR(toggle.bottom, g, 1.5);
            EXPECT_NEAR(picture.bottom, toggle.top, 1.5);
            EXPECT_NEAR(picture.right - picture.left, 128, 1.5);
            EXPECT_NEAR(picture.top - picture.bottom, 128, 1.5);
            EXPECT_LE(picture.top, desc.bottom - 25 + 1.5f);
        }
        // The preferred height holds the description and the button stack.
        const FrameSize want = FrameMeasure(page, {600, 0});
        EXPECT_GE(want.height + 1.5f, (desc.top - desc.bottom) + (add.top - add.bottom) + (price.top - price.bottom) + 3 * g);
    }
}

}  // namespace

namespace {

// The description is set without a list of image files, so a picture in it
// can be named only by its archive file id: the item's own picture shows,
// while an id the archive lacks and a picture named by list index show
// nothing (each logged).
TEST_F(StoreDetails, TheDescriptionShowsOnlyPicturesNamedByAKnownArchiveId) {
    constexpr uint32_t kKnown = 310001, kUnknown = 310002;
    PutPicture(kKnown, 32, 0x336699);
    ConstStoreItem d = *ConstStoreGetItem(8);
    d.detailKind = 0;
    d.descriptionText = 80001;
    d.images[0] = kKnown;
    d.images[1] = kUnknown;
    d.images[2] = 0;
    ConstStorePlaceholderSet(8, d);
    FrameSetRect(owner, {0, 0}, {1024, 768});
    FrameSetRect(page, {10, 10}, {600, 400});
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, 8, 0);
    // The test's text service hands back the encoded words; the string
    // files would give the description with the item's ids put in.
    const TextWord* asked = TextEncodeIdArgs(d.descriptionText, TEXT_PARAM_NUM1, d.images[0], TEXT_PARAM_NUM2,
                                             d.images[1], TEXT_PARAM_NUM3, d.images[2], TEXT_PARAM_SEG1,
                                             TextEncodeId(d.titleText), TEXT_PARAM_END);
    std::u16string askedText;
    for (const TextWord* w = asked; *w; ++w) askedText.push_back(char16_t(*w));
    const std::u16string decoded =
        u"Known <img fileId=310001 size=(32,32)> unknown <img fileId=310002 size=(32,32)> by index <img=0 size=(32,32)>";
    int replaced = 0;
    for (TextStub::Pending& p : TextStub::Get().pending)
        if (!p.cancelled && p.text == askedText) p.text = decoded, ++replaced;
    ASSERT_EQ(replaced, 1);
    LogCapture log;
    TextStub::CompleteRounds();
    Tick();
    const FrameId description = FrameGetChild(page, STORE_DETAILS_CHILD_DESCRIPTION);
    uint32_t pictures = 0;
    for (FrameId c = FrameEnumChild(description, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(description, FRAME_REL_NEXT, c))
        pictures += FrameHasHandler(c, CtlImgProc);
    EXPECT_EQ(pictures, 1u);
    EXPECT_TRUE(LogCapture::Has("file ID 310002 does not exist"));
    EXPECT_TRUE(LogCapture::Has("image index of an image tag is 0, but only 0 image filenames"));
}

}  // namespace
