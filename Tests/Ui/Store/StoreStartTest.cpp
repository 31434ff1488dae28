// The start page: the banner and featured item chosen by the opener's offer
// flags, the section lists behind the sale switch and the store region, and
// the clicks on the banner and a section header.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Net/DnApi.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Store/StoreFrameTest.h"
#include "Tests/Ui/Store/StoreTestSupport.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreStart.h"

using namespace frtest;

namespace {

TEST(StoreStartTables, TheFirstOfferFlagChoosesBannerAndFeaturedItem) {
    struct Case {
        uint32_t offers, featureLow, banner, featured;
    };
    const Case cases[] = {
        {0, 0, 12, STORE_ITEM_NONE},
        {4 | 32, 0, 1, 73},
        {256 | 512, 0x20000, 10, 83},
        {256, 0, 10, 17},
        {8, 0, 4, 61},
        {64 | 0x40000, 0, 8, 76},
        {0x40000, 0, 20, 95},
        {128 | 0x80000, 0, 9, 79},
        {0x80000, 0, 21, 98},
        {1024, 0, 12, 87},
        {0x4000, 0, 16, STORE_ITEM_NONE},
        {0x8000, 0, 17, STORE_ITEM_NONE},
        {0x10000, 0, 18, STORE_ITEM_NONE},
        {0x20000, 0, 19, 92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.offers << " " << c.featureLow);
        CStoreCart cart;
        cart.SetOffers(c.offers);
        EXPECT_EQ(StoreBannerCode(cart, c.featureLow), c.banner);
        EXPECT_EQ(StoreFeaturedItem(cart, c.featureLow), c.featured);
    }
    // Section 1 by its first flag; section 0 fixed.
    const std::pair<uint32_t, uint32_t> firsts[] = {{0, 61}, {2048, 87}, {4096 | 2048, 87}, {4096, 70},
                                                    {8192, 19}, {0x4000, 59}, {0x10000, 19}};
    for (auto [offers, first] : firsts) {
        CStoreCart cart;
        cart.SetOffers(offers);
        uint32_t n = 0;
        EXPECT_EQ(StoreStartSectionItems(1, cart, &n)[0], first) << offers;
        EXPECT_EQ(n, 6u);
        EXPECT_EQ(StoreStartSectionItems(0, cart, &n)[0], 67u);
        EXPECT_EQ(n, 27u);
    }
    // Banner texts and placement of a few codes.
    EXPECT_EQ(StoreBannerTextsOf(0).body, 0u);
    EXPECT_EQ(StoreBannerTextsOf(3).picture, 0u);
    EXPECT_EQ(StoreBannerTextsOf(17).title, 94704u);
    EXPECT_EQ(StoreBannerTextsOf(17).bodyColour, 0xFFFFBA00u);
    EXPECT_EQ(StoreBannerTextsOf(14).body, 94706u);
    EXPECT_EQ(StoreBannerTextsOf(10).bodyStyle, 10u);
    EXPECT_FLOAT_EQ(StoreBannerPlaceOf(1, 1000).c, 950 - 375);
    EXPECT_FLOAT_EQ(StoreBannerPlaceOf(4, 1000).c, 400);
    EXPECT_FLOAT_EQ(StoreBannerPlaceOf(10, 1000).d, 750);
}

struct Heard {
    uint32_t  msg;
    uintptr_t w;
    bool operator==(const Heard&) const = default;
};

class StoreStartPage : public storetest::StoreFrameTest {
protected:
    static CStoreCart*&        TheCart() { static CStoreCart* c; return c; }
    static std::vector<Heard>& Got() { static std::vector<Heard> h; return h; }
    CStoreCart                 cart;
    FrameId                    owner = 0;

    static uint32_t OwnerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        if (rec->msg == StoreMsgGetCart) *reinterpret_cast<CStoreCart**>(w) = TheCart();
        if (rec->msg == StoreMsgShowCategory || rec->msg == StoreMsgSelectItem) Got().push_back({rec->msg, w});
        return FrameCallNext(rec, w, l);
    }
    void SetUp() override {
        StoreFrameTest::SetUp();
        storetest::ResetStore();
        TheCart() = &cart;
        Got().clear();
        DnSetFileClient(&storetest::kRecordingFileClient);
        owner = FrameCreate(root, 0, 1, OwnerProc, 0, u"Owner");
        for (uint32_t m : {StoreMsgGetCart, StoreMsgShowCategory, StoreMsgSelectItem}) FrameRegisterBroadcast(owner, m);
    }
    void TearDown() override {
        FrameDestroy(owner);
        FrameReleaseDeadIds();
        StoreFileReleaseAll();
        DnCancelPending();
        DnSetFileClient(nullptr);
        TheCart() = nullptr;
        StoreFrameTest::TearDown();
    }
    // The paints of the frames given to CountPaints.
    static int& Paints() { static int n; return n; }
    static void CountPaints(FrameId f) {
        FrameAddHandler(f, [](FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
            if (rec->msg == FRAME_MSG_PAINT) ++Paints();
            return FrameCallNext(rec, w, l);
        }, 0);
    }
    static uint32_t Tiles(FrameId page, uint32_t section) {
        const FrameId strip =
            FrameGetChild(FrameGetChild(FrameGetChild(page, STORE_START_CHILD_SECTIONS), section), STORE_SECTION_CHILD_STRIP);
        uint32_t n = 0;
        for (uint32_t i = 0; i < STORE_ITEM_COUNT; ++i) n += FrameGetChild(strip, i) != 0;
        return n;
    }
};

TEST_F(StoreStartPage, TheStripsHoldOnlyOfferedItemsOfTheStoreRegion) {
    FrameId page = FrameCreate(owner, 0, 17, StoreStartPageProc, 0, u"StartPage");
    EXPECT_EQ(Tiles(page, 0), 0u);
    EXPECT_EQ(Tiles(page, 1), 0u);
    FrameDestroy(page);

    StoreSetItemsOffered(true);
    ConstStoreItem other = *ConstStoreGetItem(67);
    other.region = StoreRegion() + 1;
    ConstStorePlaceholderSet(67, other);
    page = FrameCreate(owner, 0, 17, StoreStartPageProc, 0, u"StartPage");
    EXPECT_EQ(Tiles(page, 0), 26u);
    // 61, 58, 49, 87, 89, 19: six distinct items.
    EXPECT_EQ(Tiles(page, 1), 6u);
}

TEST_F(StoreStartPage, TheBannerOpensItsFeaturedItemAndAHeaderItsCategory) {
    ConstStoreItem def = *ConstStoreGetItem(73);
    def.category = 1;
    ConstStorePlaceholderSet(73, def);
    cart.SetOffers(32);
    const FrameId page = FrameCreate(owner, 0, 17, StoreStartPageProc, 0, u"StartPage");
    const FrameId banner = FrameGetChild(page, STORE_START_CHILD_BANNER);
    ASSERT_NE(banner, 0u);
    // Code 7 has a body and no title.
    EXPECT_NE(FrameGetChild(banner, STORE_BANNER_CHILD_BODY), 0u);
    EXPECT_EQ(FrameGetChild(banner, STORE_BANNER_CHILD_TITLE), 0u);
    FrameMouseRecord m{};
    m.x = m.y = 5;
    m.over = 1;
    FrameDispatch(banner, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_EQ(Got(), (std::vector<Heard>{{StoreMsgShowCategory, 1}, {StoreMsgSelectItem, 73}}));

    Got().clear();
    const FrameId header =
        FrameGetChild(FrameGetChild(FrameGetChild(page, STORE_START_CHILD_SECTIONS), 1), STORE_SECTION_CHILD_HEADER);
    ASSERT_NE(header, 0u);
    FrameDispatch(header, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_EQ(Got(), (std::vector<Heard>{{StoreMsgShowCategory, 1}}));

    // Without a featured offer the banner click does nothing.
    FrameDestroy(page);
    cart.SetOffers(0);
    Got().clear();
    const FrameId plain = FrameCreate(owner, 0, 17, StoreStartPageProc, 0, u"StartPage");
    FrameDispatch(FrameGetChild(plain, STORE_START_CHILD_BANNER), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_TRUE(Got().empty());
}

// The page places its parts itself, from the top: the title, the
// information box, the banner, then the two sections, each a header over
// its strip of tiles.
TEST_F(StoreStartPage, PartsStandFromTheTopDown) {
    StoreSetItemsOffered(true);
    FrameSetRect(owner, {0, 0}, {1024, 768});
    const FrameId page = FrameCreate(owner, 0, 17, StoreStartPageProc, 0, u"StartPage");
    FrameSetRect(page, {16, 26}, {992, 630});
    Tick();
    const FrameRect own = FrameGetClientRect(page);
    const FrameRect title = FrameGetOuterRect(FrameGetChild(page, STORE_START_CHILD_TITLE));
    const FrameRect info = FrameGetOuterRect(FrameGetChild(page, STORE_START_CHILD_INFO));
    const FrameRect banner = FrameGetOuterRect(FrameGetChild(page, STORE_START_CHILD_BANNER));
    const FrameId   sections = FrameGetChild(page, STORE_START_CHILD_SECTIONS);
    const FrameRect first = FrameGetOuterRect(FrameGetChild(sections, 0));
    const FrameRect second = FrameGetOuterRect(FrameGetChild(sections, 1));
    EXPECT_GT(title.bottom, own.top - 100);
    EXPECT_LE(info.top, title.bottom + 0.5f);
    EXPECT_LE(banner.top, info.bottom + 0.5f);
    EXPECT_NEAR(banner.top - banner.bottom, 256, 0.5);
    EXPECT_LE(first.top, banner.bottom + 0.5f);
    EXPECT_LE(second.top, first.bottom + 0.5f);
    EXPECT_GT(first.top - first.bottom, 10.0f);
    // In a section the header stands over the strip, whose tiles stand side by side.
    const FrameId   section = FrameGetChild(sections, 0);
    const FrameRect header = FrameGetOuterRect(FrameGetChild(section, STORE_SECTION_CHILD_HEADER));
    const FrameId   strip = FrameGetChild(section, STORE_SECTION_CHILD_STRIP);
    EXPECT_LE(FrameGetOuterRect(strip).top, header.bottom + 0.5f);
    float right = -1;
    for (uint32_t item = 0; item < STORE_ITEM_COUNT; ++item)
        if (const FrameId t = FrameGetChild(strip, item)) {
            const FrameRect r = FrameGetOuterRect(t);
            EXPECT_GT(r.right - r.left, 0.0f) << item;
            EXPECT_GE(r.left + 0.5f, right) << item;
            right = r.right;
        }
    EXPECT_GT(right, 0.0f);
}

// A banner's body stands f of the picture's height below the picture's top
// edge and its title above it, both on the picture, for a text low on the
// picture (f = 0.85) as for one in its middle.
TEST_F(StoreStartPage, BannerTextsStandOnThePicture) {
    FrameSetRect(owner, {0, 0}, {1200, 768});
    for (uint32_t offers : {4u, 0u}) {  // banner codes 1 (f = 0.85) and 12 (f = 0.5)
        SCOPED_TRACE(offers);
        cart.SetOffers(offers);
        const uint32_t code = StoreBannerCode(cart, 0);
        const FrameId  banner = FrameCreate(owner, 0, 20, StoreBannerProc, code, u"Banner");
        FrameSetRect(banner, {0, 100}, {1100, 256});
        Tick();
        const FrameRect picture = FrameGetOuterRect(FrameGetChild(banner, STORE_BANNER_CHILD_PICTURE));
        const FrameRect body = FrameGetOuterRect(FrameGetChild(banner, STORE_BANNER_CHILD_BODY));
        const float     f = StoreBannerPlaceOf(code, 1024).f;
        EXPECT_NEAR(body.bottom, picture.top - f * 256, 1.0);
        EXPECT_LE(body.top, picture.top + 0.5f);
        EXPECT_GE(body.bottom, picture.bottom - 0.5f);
        if (const FrameId t = FrameGetChild(banner, STORE_BANNER_CHILD_TITLE)) {
            const FrameRect title = FrameGetOuterRect(t);
            EXPECT_GE(title.bottom, body.top - 0.5f - 10);
            EXPECT_LE(title.top, picture.top + 0.5f);
        }
        FrameDestroy(banner);
        FrameReleaseDeadIds();
    }
}

// The header's link text, with its text as the game data holds it, is a
// link: a click on it opens the header's category, as a click on the title
// does.
TEST_F(StoreStartPage, AClickOnAHeadersLinkTextOpensItsCategory) {
    FrameSetRect(owner, {0, 0}, {1024, 768});
    const FrameId page = FrameCreate(owner, 0, 17, StoreStartPageProc, 0, u"StartPage");
    FrameSetRect(page, {16, 26}, {992, 630});
    const FrameId header =
        FrameGetChild(FrameGetChild(FrameGetChild(page, STORE_START_CHILD_SECTIONS), 1), STORE_SECTION_CHILD_HEADER);
    const FrameId link = FrameGetChild(header, 0);
    ASSERT_NE(link, 0u);
    // The test's text service decodes each word as its own character.
    const std::string    text = GameDataTexts()[73492];
    std::vector<uint16_t> words(text.begin(), text.end());
    words.push_back(0);
    FrameSendMessage(link, CTL_TEXTML_SET_TEXT, reinterpret_cast<uintptr_t>(words.data()), 0);
    frtest::TextStub::CompleteRounds();
    Tick();
    const FrameRect r = FrameGetOuterRect(link);
    ASSERT_GT(r.right, r.left);
    FrameId button = 0;
    for (FrameId c = FrameEnumChild(link, FRAME_REL_FIRST, 0); c && !button; c = FrameEnumChild(link, FRAME_REL_NEXT, c))
        if (FrameGetChildId(c) == 2) button = c;
    ASSERT_NE(button, 0u) << "the link text shows no link";
    const FrameRect b = FrameGetOuterRect(button);
    Got().clear();
    Move((b.left + b.right) / 2, (b.bottom + b.top) / 2);
    Click(0, (b.left + b.right) / 2, (b.bottom + b.top) / 2);
    Tick();
    EXPECT_EQ(Got(), (std::vector<Heard>{{StoreMsgShowCategory, 1}}));
}

// The information box's text is drawn: it takes no clicks, but stays a
// frame the content pass paints.
TEST_F(StoreStartPage, TheInformationBoxPaintsItsText) {
    FrameSetRect(owner, {0, 0}, {1024, 768});
    const FrameId page = FrameCreate(owner, 0, 17, StoreStartPageProc, 0, u"StartPage");
    FrameSetRect(page, {16, 26}, {992, 630});
    const FrameId text = FrameGetChild(FrameGetChild(page, STORE_START_CHILD_INFO), 0);
    ASSERT_NE(text, 0u);
    Paints() = 0;
    CountPaints(text);
    frtest::TextStub::CompleteRounds();
    Tick();
    Tick();
    EXPECT_GT(Paints(), 0);
    // Clicks on the text reach the box beneath it.
    const FrameRect r = FrameGetOuterRect(text);
    Move((r.left + r.right) / 2, (r.bottom + r.top) / 2);
    Tick();
    EXPECT_NE(FrameGetMouseFrame(), 0u);
    EXPECT_NE(FrameGetMouseFrame(), text);
}

}  // namespace

namespace {

// The page's and the banner's markup texts are drawn in their own colours
// and, on the banner, with font flags 16: sending a markup text the colour
// (or flags) it already has changes nothing, so the text is not drawn
// again; a colour it does not have redraws it.
TEST_F(StoreStartPage, MarkupTextsTakeTheirColourAndFlags) {
    FrameSetRect(owner, {0, 0}, {1200, 768});
    cart.SetOffers(0x8000);  // banner code 17: an amber body
    const FrameId page = FrameCreate(owner, 0, 17, StoreStartPageProc, 0, u"StartPage");
    FrameSetRect(page, {16, 26}, {992, 630});
    const FrameId banner = FrameCreate(owner, 0, 20, StoreBannerProc, StoreBannerCode(cart, 0), u"Banner");
    FrameSetRect(banner, {0, 100}, {1100, 256});
    const FrameId header =
        FrameGetChild(FrameGetChild(FrameGetChild(page, STORE_START_CHILD_SECTIONS), 1), STORE_SECTION_CHILD_HEADER);
    struct Case {
        const char* name;
        FrameId     text;
        uint32_t    colour, flags;
    };
    const Case cases[] = {
        {"page title", FrameGetChild(page, STORE_START_CHILD_TITLE), 0xFFFFFFFFu, 0},
        {"information", FrameGetChild(FrameGetChild(page, STORE_START_CHILD_INFO), 0), 0xFFFFFFFFu, 0},
        {"header title", FrameGetChild(header, 1), 0xFFFFFFFFu, 0},
        {"banner title", FrameGetChild(banner, STORE_BANNER_CHILD_TITLE), 0xFFFFFFFFu, 16},
        {"banner body", FrameGetChild(banner, STORE_BANNER_CHILD_BODY), 0xFFFFBA00u, 16},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.text, 0u) << c.name;
        CountPaints(c.text);
    }
    frtest::TextStub::CompleteRounds();
    Tick();
    Tick();
    auto paintsAfter = [&](FrameId t, uint32_t msg, uintptr_t w) {
        Paints() = 0;
        FrameSendMessage(t, msg, w, 0);
        Tick();
        return Paints();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paintsAfter(c.text, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&c.colour)), 0);
        EXPECT_EQ(paintsAfter(c.text, CTL_TEXTML_SET_TEXT_FLAGS, c.flags), 0);
        const uint32_t other = 0xFF102030u;
        EXPECT_GT(paintsAfter(c.text, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&other)), 0);
    }
    FrameDestroy(banner);
}

}  // namespace
