// Upgrade offer content: the offer table tried strictly in order for
// accounts built row by row, the picture each kind flag or offer chooses,
// and the texts and picture a dialog gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/Net/GcAccount.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrInternal.h"
#include "Shell/Text.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiOfferContent.h"

using namespace frtest;

namespace {

// Drives the offer code against account state that outlives a single test: masks and feature
// entries are loaded, then the chosen offer, its picture and the resulting frames are compared
// with literal tables. The first two suites call the choosing functions directly, without a
// dialog. The dialog suite calls UiOfferTexts first, which stores the offer and creates the child
// frames, and then paints from the same content object. Because the account is shared, each case
// loads what it depends on and the tests reset it afterwards.
constexpr uint64_t kBit33 = uint64_t(1) << 33, kAllFeatures = ~uint64_t(0);

struct Account {
    uint64_t content, feature;
    std::vector<std::pair<uint16_t, uint16_t>> features;
};

// Packs each pair as the id in the low 16 bits and the value in the high 16, so {1, 5} becomes
// 0x50001. The casts widen before the shift.
void Use(const Account& a) {
    GcAccountSetMasks(a.content, a.feature, 0);
    std::vector<uint32_t> entries;
    for (const auto& [id, value] : a.features) entries.push_back(uint32_t(id) | uint32_t(value) << 16);
    GcAccountSetFeatures(entries.data(), uint32_t(entries.size()));
}

TEST(UiOfferChoose, TheFirstRowWhoseConditionsHoldGivesTheOffer) {
    // Each case owns one more thing than the one before, until nothing is
    // left to offer.
    std::vector<std::pair<uint16_t, uint16_t>> f;
    struct Case {
        const char* what;
        // Both masks are complete for their row and replace the previous row's; only the pairs in
        // add accumulate.
        uint64_t    content, feature;
        std::vector<std::pair<uint16_t, uint16_t>> add;
        uint32_t    offer;
    };
    const Case cases[] = {
        {"nothing owned", 0, 0, {}, 31},
        {"no base content but every feature", 0, kAllFeatures, {}, 14},
        {"content 0 and 2, not 1", 0x5, kAllFeatures, {}, 7},
        {"all content, no 0x20000", 0x7, 0, {}, 17},
        {"0x20000", 0x7, 0x20000, {}, 87},
        {"feature 91 at 2", 0x7, 0x20000, {{91, 2}}, 61},
        {"feature 90 at 2 (58 skips on 91 too)", 0x7, 0x20000, {{90, 2}}, 62},
        {"feature 93", 0x7, 0x20000, {{93, 1}}, 19},
        {"five extra slots", 0x7, 0x20000, {{1, 5}}, 56},
        {"bit 33", 0x7, 0x20000 | kBit33, {}, 49},
        {"feature 28", 0x7, 0x20000 | kBit33, {{28, 1}}, 50},
        {"feature 29", 0x7, 0x20000 | kBit33, {{29, 1}}, 51},
        {"feature 30", 0x7, 0x20000 | kBit33, {{30, 1}}, 52},
        {"feature 31", 0x7, 0x20000 | kBit33, {{31, 1}}, 53},
        {"feature 32: everything owned", 0x7, 0x20000 | kBit33, {{32, 1}}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // By the "feature 28" row, f holds 91, 90, 93, 1 and 28, so row order matters: an entry
        // added early also reaches every later row.
        f.insert(f.end(), c.add.begin(), c.add.end());
        Use({c.content, c.feature, f});
        EXPECT_EQ(UiOfferChoose(), c.offer);
    }
    // Feature 27 stands in for the content bits of offers 50 to 53.
    Use({0x6, kAllFeatures, {{91, 2}, {90, 2}, {93, 1}, {1, 5}, {28, 1}, {27, 1}}});
    EXPECT_EQ(UiOfferChoose(), 50u);
    Use({0, 0, {}});
}

// Rows with two flags pin down precedence: 0x4 | 0x20 must give 0x4's picture. Offer 100 without
// flags gives 344384, so any other file in its flagged rows shows that a flag decided.
TEST(UiOfferPicture, AKindFlagChoosesBeforeTheOfferAndEachShowsItsRegion) {
    struct Case {
        uint32_t offer, kind;
        bool     feature17;
        uint32_t file, size, region[4];
    } const cases[] = {
        {100, 0x4 | 0x20, false, 347724, 512, {249, 0, 263, 392}},
        {100, 0x20 | 0x8, false, 357496, 256, {6, 0, 244, 256}},
        {100, 0x180, false, 353692, 256, {6, 0, 244, 256}},   // 0x100 first while feature bit 17 is clear
        {100, 0x180, true, 368342, 256, {6, 0, 244, 256}},    // else 0x80 first
        {100, 0x200 | 0x4000, false, 365006, 256, {6, 0, 244, 256}},
        {100, 0x800 | 0x4000, false, 369091, 256, {6, 0, 244, 256}},  // offer 87 decides
        {100, 0x2000 | 0x4000, false, 350610, 256, {48, 0, 160, 256}},  // offer 61
        {7, 0x4000, false, 369579, 256, {6, 0, 244, 256}},
        {7, 0, false, 344374, 256, {48, 0, 160, 256}},
        {66, 0, false, 353692, 256, {6, 0, 244, 256}},
        {100, 0, false, 344384, 256, {20, 0, 216, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offer << " kind " << std::hex << c.kind);
        // Set for every row, since bit 17 alone turns kind 0x180 from file 353692 to 368342.
        GcAccountSetMasks(0, c.feature17 ? uint64_t(1) << 17 : 0, 0);
        const UiOfferPictureChoice p = UiOfferPictureOf(c.offer, c.kind);
        EXPECT_EQ(p.fileId, c.file);
        EXPECT_EQ(p.imageSize, c.size);
        EXPECT_EQ(std::vector<uint32_t>(p.region, p.region + 4), std::vector<uint32_t>(c.region, c.region + 4));
    }
    GcAccountSetMasks(0, 0, 0);
}

class OfferDialog : public pregametest::DialogTest {
protected:
    FrameId dialog = 0;
    CUiOfferContent content;
    OfferDialog() : DialogTest("offer") {}
    void SetUp() override {
        DialogTest::SetUp();
        dialog = Box("offer", root, 0, 0, 700, 500);
    }
    // Clears the account and item 7 before the base teardown, so neither reaches a later test.
    void TearDown() override {
        Use({0, 0, {}});
        ConstStorePlaceholderSet(7, ConstStoreItem{});
        DialogTest::TearDown();
    }
    // An empty array gives an empty string without reading data; otherwise the text is read up to
    // its terminator.
    static std::u16string Source(FrameId f) {
        Array<char16_t> text;
        CtlTextGetSource(f, &text);
        return text.count ? std::u16string(text.data) : std::u16string();
    }
    // Narrows each word to one char16_t up to the zero word, so encoded text can be compared with
    // what Source returns.
    static std::u16string Words(const TextWord* t) {
        std::u16string s;
        for (; *t; ++t) s.push_back(char16_t(*t));
        return s;
    }
};

TEST_F(OfferDialog, TheTextsFollowTheChosenOfferAndOffer87SwapsTheStyles) {
    struct Case {
        Account  account;
        uint32_t offer, titleStyle, bodyStyle;
        bool     body;
    } const cases[] = {
        {{0x7, 0x20000 | kBit33,
          {{91, 2}, {90, 2}, {93, 1}, {1, 5}, {28, 1}, {29, 1}, {30, 1}, {31, 1}, {32, 1}}},
         100, 9, 7, false},
        {{0x7, 0x20000, {}}, 87, 7, 9, true},
        {{0x5, kAllFeatures, {}}, 7, 9, 7, false},
    };
    // Gives item 7 a recognisable text id before any texts are built; the offer 7 case then looks
    // for that id's encoding inside its title.
    ConstStorePlaceholderSet(7, ConstStoreItem{51234});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offer);
        // All cases share one dialog, so the previous children must go before the same child ids
        // are created and looked up again.
        FrameDestroyChildren(dialog);
        Use(c.account);
        content = CUiOfferContent{};
        UiOfferTexts(&content, dialog);
        EXPECT_EQ(content.offer, c.offer);
        const FrameId title = FrameGetChild(dialog, UI_OFFER_CHILD_TITLE), body = FrameGetChild(dialog, UI_OFFER_CHILD_BODY);
        ASSERT_NE(title, 0u);
        ASSERT_NE(body, 0u);
        EXPECT_NE(FrameGetChild(dialog, UI_OFFER_CHILD_BUTTON), 0u);
        EXPECT_EQ(FrameGetTextStyleIndex(title), c.titleStyle);
        EXPECT_EQ(FrameGetTextStyleIndex(body), c.bodyStyle);
        TextStub::CompleteAll();
        // The body frame exists even for offers without body text, as asserted above, so its
        // source text is what tells them apart.
        EXPECT_EQ(Source(body).empty(), !c.body);
        if (c.offer == 7) {
            EXPECT_NE(Source(title).find(Words(TextEncodeId(51234))), std::u16string::npos);
        }
    }
}

TEST_F(OfferDialog, ThePictureGoesOnLayerOneOnlyOnceTheOwnerHasSetTheKind) {
    Use({0x7, 0x20000, {}});
    UiOfferTexts(&content, dialog);
    // The handler reads content at each paint, so the steps below need only change kindFlags and
    // repaint.
    On(dialog, FRAME_MSG_PAINT, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        UiOfferPicture(&content, reinterpret_cast<const FrameContentRecord*>(w));
        return FrameCallNext(r, w, l);
    });
    // Invalidates and ticks so the paint handler runs before counting. A frame with fewer than two
    // layers counts as zero instead of being indexed out of range.
    const auto onLayer1 = [&] {
        FrameInvalidateLayers(dialog, 0xFFFFFFFFu);
        Tick();
        const IFrame::CFrame* f = IFrame::FrameFromId(dialog);
        return f->content.layers.size() > 1 ? f->content.layers[1].size() : size_t(0);
    };
    EXPECT_EQ(onLayer1(), 0u);  // no kind yet
    // Zero is a set kind without flags, distinct from UI_OFFER_KIND_NONE: the offer then picks the
    // picture and one entry appears.
    content.kindFlags = 0;
    EXPECT_EQ(onLayer1(), 1u);
    // Going back to none must empty the layer again, which shows that a repaint doesn't keep the
    // earlier picture.
    content.kindFlags = UI_OFFER_KIND_NONE;
    EXPECT_EQ(onLayer1(), 0u);
}

}  // namespace
