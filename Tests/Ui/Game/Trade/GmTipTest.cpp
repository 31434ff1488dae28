// The item tooltips on a started frame system: which texts each procedure
// asks the item client for (the quantity, the display flags, the owner's
// level), the children it makes, the batch line, the recomposition when
// the item changes, and an item the server removed before the pointer
// came to rest. Until the item-name module exists the composer hands back
// the server's encoded name as it came, for the name and the description
// alike, so the texts shown here are the server's names.
#include "Ui/Game/GmTip.h"

#include <string>
#include <vector>

#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderItemSvc.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/ClientStateBind.h"
#include "Shell/Text.h"
#include "Tests/Ui/Game/HudFixture.h"

namespace {

// SetUp creates items 31 and 32 only; 33 never gets a record and stands for an item that is gone.
constexpr uint32_t kSword = 31, kArrows = 32, kGone = 33;
const std::u16string kSwordName = u"\x0108\x0101Sword", kArrowsName = u"\x0108\x0101Arrows";

// Fixture with two items in the item client, a single sword and a stack of 25 arrows. Tests open a
// tooltip procedure on them and read the texts back from its child frames.
class GmTipTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // Bound after the base fixture is up, and withdrawn in TearDown before the base goes down.
        ItemCliBindTextSystem();
        Item(kSword, kSwordName, 1);
        Item(kArrows, kArrowsName, 25);
    }
    void TearDown() override {
        ItemCliSetTextHooks(nullptr);
        HudTest::TearDown();
    }
    // A fatal assertion needs a function returning void and leaves only this helper, not the test
    // that called it. The quantity is set along with the name, not with the item's info.
    static void Item(uint32_t id, const std::u16string& name, uint32_t quantity) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(id, 0, 1, 0, 0, 0, 0, 0, 0, &existed);
        ASSERT_NE(it, nullptr);
        ItemCliItemSetName(it, 0, quantity, name, {});
    }
    template <class P>
    FrameId Open(FrameProc proc, const P& params, uint32_t style = 0) {
        // The procedure gets the address of the caller's own struct, not of a copy made here.
        const FrameId f = FrameCreate(root, style, 40, proc, reinterpret_cast<uintptr_t>(&params), nullptr);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_NE(f, 0u);
        return f;
    }
    static std::u16string Source(FrameId tip, uint32_t child) {
        const FrameId text = FrameGetChild(tip, child);
        // A marker instead of an empty string, so a failed comparison tells a missing child from
        // one that shows no text.
        if (!text) return u"<none>";
        Array<char16_t> out;
        CtlTextMlGetSource(text, &out);
        return out.count ? std::u16string(out.data) : std::u16string();
    }
    // Probes ids 0 to 7 in rising order, so expected lists must be in rising order too, and a
    // child with a higher id would go unnoticed.
    static std::vector<uint32_t> Children(FrameId tip) {
        std::vector<uint32_t> ids;
        for (uint32_t id = 0; id < 8; ++id)
            if (FrameGetChild(tip, id)) ids.push_back(id);
        return ids;
    }
    static std::u16string Words(const uint16_t* t) { return hudtest::Words(t); }
};

TEST_F(GmTipTest, EachProcedureComposesItsItemWithItsQuantityAndFlags) {
    struct Case {
        const char* what;
        FrameProc   proc;
        // Raw words in the order each procedure reads them: the item comes first, then the flags
        // for GmTipItemProc, or the quantity and then the flags for GmTipItemQuantityProc.
        uint32_t    words[3];
        uint32_t    style;
        // What the composer was asked (0 calls: the item's cached texts).
        uint32_t    calls, quantity, flags;
    };
    // A composer call is expected only when the request differs from the cached texts. For the
    // arrows a shown quantity of 7 is passed on as 7, while 0 is replaced by the stack's 25.
    const Case cases[] = {
        {"all flags, cached texts", GmTipItemProc, {kSword, GM_TIP_FLAGS_ALL, 0}, 0, 0, 0, 0},
        {"unlock row's flags", GmTipItemProc, {kSword, GM_TIP_FLAGS_UNLOCK, 0}, 0, 1, 1, GM_TIP_FLAGS_UNLOCK},
        {"shown quantity", GmTipItemQuantityProc, {kArrows, 7, GM_TIP_FLAGS_ALL}, 0, 1, 7, GM_TIP_FLAGS_ALL},
        {"quantity 0 is the stack's", GmTipItemQuantityProc, {kArrows, 0, 95}, 0, 1, 25, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter runs on across tooltips, so only its growth during this creation is
        // compared.
        const uint32_t calls = ItemCliComposerCalls();
        const FrameId  tip = FrameCreate(root, c.style, 40, c.proc, reinterpret_cast<uintptr_t>(c.words), nullptr);
        EXPECT_EQ(ItemCliComposerCalls() - calls, c.calls);
        // Without a new call the record of the last one would still describe an earlier tooltip.
        if (c.calls) {
            EXPECT_EQ(ItemCliComposerLastCall().quantity, c.quantity);
            EXPECT_EQ(ItemCliComposerLastCall().flags, c.flags);
        }
        EXPECT_EQ(Children(tip), (std::vector<uint32_t>{GM_TIP_CHILD_BODY, GM_TIP_CHILD_TITLE}));
        const std::u16string name = c.words[0] == kSword ? kSwordName : kArrowsName;
        EXPECT_EQ(Source(tip, GM_TIP_CHILD_TITLE), name);
        EXPECT_EQ(Source(tip, GM_TIP_CHILD_BODY), name);
        EXPECT_EQ(FrameGetTextStyleIndex(FrameGetChild(tip, GM_TIP_CHILD_TITLE)), 7u);
        FrameDestroy(tip);
    }
}

TEST_F(GmTipTest, ThePairShowsBothItemsAndTheBatchLineCountsWholeBatches) {
    const GmTipItemPairParams pair{kSword, kArrows, GM_TIP_FLAGS_ALL};
    const FrameId             two = Open(GmTipItemPairProc, pair);
    EXPECT_EQ(Children(two), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Source(two, GM_TIP_CHILD_TITLE), kSwordName);
    EXPECT_EQ(Source(two, GM_TIP_CHILD_TITLE2), kArrowsName);
    EXPECT_EQ(Source(two, GM_TIP_CHILD_BODY2), kArrowsName);
    EXPECT_EQ(FrameGetTextStyleIndex(FrameGetChild(two, GM_TIP_CHILD_TITLE2)), 7u);
    // 25 arrows: two whole batches of 10; none of 30 (text 1061 names the
    // batch size alone).
    struct Case {
        uint32_t batch, text, count;
    };
    // The count is 25 / batch without the remainder: 10 gives 2 with five arrows left over, 25
    // gives 1, 1 gives 25, and 30 gives 0, which switches to the other text.
    for (const Case c : {Case{10, 1060, 2}, Case{25, 1060, 1}, Case{30, 1061, 0}, Case{1, 1060, 25}}) {
        SCOPED_TRACE(c.batch);
        const GmTipItemBatchParams p{kArrows, c.batch, GM_TIP_FLAGS_ALL};
        const FrameId              tip = Open(GmTipItemBatchProc, p);
        const uint16_t*            name = ItemCliItemGetDescription(kArrows, GM_TIP_FLAGS_ALL, 0);
        // The numbers change places with the text: 1060 takes the count first and the batch size
        // second, while 1061 takes the batch size as its first number.
        const uint16_t*            want =
            c.count ? TextEncodeIdArgs(c.text, TEXT_PARAM_SEG1, name, TEXT_PARAM_NUM1, c.count, TEXT_PARAM_NUM2,
                                       c.batch, TEXT_PARAM_END)
                    : TextEncodeIdArgs(c.text, TEXT_PARAM_SEG1, name, TEXT_PARAM_NUM1, c.batch, TEXT_PARAM_END);
        EXPECT_EQ(Source(tip, GM_TIP_CHILD_BODY2), Words(want));
        FrameDestroy(tip);
    }
}

TEST_F(GmTipTest, AChangedItemIsComposedAgainOnlyWhereItShows) {
    const GmTipItemParams     one{kSword, GM_TIP_FLAGS_ALL};
    // The sword stands second here and is the only item in the other tooltip, so the news has to
    // be matched against both places of a pair.
    const GmTipItemPairParams pair{kArrows, kSword, GM_TIP_FLAGS_ALL};
    const FrameId             single = Open(GmTipItemProc, one), two = Open(GmTipItemPairProc, pair);
    bool                      existed = false;
    // Both items are renamed after the tooltips were opened, but only the sword is announced. The
    // arrows' title keeping its old name shows that new data alone doesn't refresh a tooltip, and
    // that news of one item leaves the other half of the pair as it was.
    ItemCliItemSetName(ItemCliItemSetInfo(kSword, 0, 1, 0, 0, 0, 0, 0, 0, &existed), 0, 1, u"Blade", {});
    ItemCliItemSetName(ItemCliItemSetInfo(kArrows, 0, 1, 0, 0, 0, 0, 0, 0, &existed), 0, 25, u"Bolts", {});
    // Only the sword's news reaches the tooltips.
    const uint32_t note[1] = {kSword};
    FrameBroadcast(ITEMCLI_NOTE_ITEM_CHANGED, reinterpret_cast<uintptr_t>(note), 4);
    EXPECT_EQ(Source(single, GM_TIP_CHILD_TITLE), u"Blade");
    EXPECT_EQ(Source(two, GM_TIP_CHILD_TITLE2), u"Blade");
    EXPECT_EQ(Source(two, GM_TIP_CHILD_TITLE), kArrowsName);
}

// The owner-level style is set as well, so that path also meets an item without a record. The
// title and body are still created and both show text 1.
TEST_F(GmTipTest, AnItemTheServerRemovedShowsEmptyTexts) {
    const GmTipItemParams gone{kGone, GM_TIP_FLAGS_ALL};
    const FrameId         tip = Open(GmTipItemProc, gone, GM_TIP_STYLE_OWNER_LEVEL);
    EXPECT_EQ(Source(tip, GM_TIP_CHILD_TITLE), Words(TextEncodeId(1)));
    EXPECT_EQ(Source(tip, GM_TIP_CHILD_BODY), Words(TextEncodeId(1)));
    // A PvP id past the table is refused the same way.
    const GmTipItemParams pvp{ITEMCLI_PVP_ITEM_COUNT, GM_TIP_FLAGS_ALL};
    // The count itself is the smallest id out of range, since valid ids end at the count less one.
    EXPECT_EQ(Source(Open(GmTipPvpItemProc, pvp), GM_TIP_CHILD_BODY), Words(TextEncodeId(1)));
}

}  // namespace
