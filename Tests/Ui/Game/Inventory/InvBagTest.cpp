// The bag pane: its grid against a Python model of the rules (random
// widths, styles and bag sizes, and the continuous grid across bags), the
// pane's own slot frames on that grid, a bag rebuilt with another slot
// count, a swapped or removed bag closing its pane, slots following the
// items placed and taken, what drops and double clicks send, and the
// in-use look of items in the own trade offer.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/TradeCli.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Gr/GrTexture.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Controls/UiCtlPaneTitle.h"
#include "Ui/Game/Inventory/InvBag.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

TEST(InvBagGrid, AContinuedBagStartsItsFirstRowAfterThePreviousBagsSlots) {
    std::vector<InvBagRect> r;
    InvBagLayout(INV_BAG_CONTINUOUS, 300, 200, 12, 4, &r);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].x, 4 + 41 * 2) << "12 slots before with 5 columns: column 2";
    EXPECT_EQ(r[0].y, 200);
    EXPECT_EQ(r[3].x, 4);
    EXPECT_EQ(r[3].y, 150);
    float size[2];
    InvBagSize(INV_BAG_CONTINUOUS, 300, 12, 4, size);
    EXPECT_EQ(size[0], 211);
    EXPECT_EQ(size[1], 50) << "one row after the partial one";
    EXPECT_EQ(InvBagColumns(INV_BAG_FIT_COLUMNS, 204), 5u) << "at least 5";
    EXPECT_EQ(InvBagColumns(INV_BAG_FIT_COLUMNS, 369), 9u);
}

TEST(InvBagGrid, CTEST_TheGridMatchesThePythonModel) {
#ifndef VY_INV_PYTHON
    GTEST_SKIP() << "no system Python";
#else
    std::mt19937 rng(103);
    struct Case {
        uint32_t style;
        float    width, height;
        uint32_t before, slots;
    };
    std::vector<Case> cases;
    const uint32_t styles[] = {0, INV_BAG_FIT_COLUMNS, INV_BAG_CONTINUOUS, INV_BAG_FIT_COLUMNS | INV_BAG_CONTINUOUS};
    for (int i = 0; i < 400; ++i)
        cases.push_back({styles[rng() % 4], float(150 + rng() % 500), float(60 + rng() % 400), uint32_t(rng() % 90),
                         uint32_t(rng() % 41)});
    const std::string dir = TestScratchMake("baggrid");
    ASSERT_FALSE(dir.empty());
    const std::string in = dir + "/cases", out = dir + "/grid";
    {
        std::ofstream f(in);
        for (const Case& c : cases) f << c.style << " " << c.width << " " << c.height << " " << c.before << " " << c.slots << "\n";
    }
    const std::string cmd = std::string(VY_INV_PYTHON) + " " + VY_SOURCE_DIR +
                            "/Tools/Refs/Ui/Game/Inventory/bag-grid-model '" + in + "' '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream model(out);
    std::string line;
    for (const Case& c : cases) {
        ASSERT_TRUE(std::getline(model, line));
        std::istringstream head(line);
        std::string word;
        float w = 0, h = 0;
        head >> word >> w >> h;
        ASSERT_EQ(word, "size");
        float size[2];
        InvBagSize(c.style, c.width, c.before, c.slots, size);
        EXPECT_EQ(size[0], w) << line;
        EXPECT_EQ(size[1], h) << line;
        std::vector<InvBagRect> rects;
        InvBagLayout(c.style, c.width, c.height, c.before, c.slots, &rects);
        ASSERT_EQ(rects.size(), c.slots);
        for (const InvBagRect& r : rects) {
            ASSERT_TRUE(std::getline(model, line));
            std::istringstream row(line);
            float x, y, rw, rh;
            row >> x >> y >> rw >> rh;
            EXPECT_EQ(r.x, x) << c.style << " " << c.width << " " << c.before << ": " << line;
            EXPECT_EQ(r.y, y) << c.style << " " << c.width << " " << c.before << ": " << line;
            EXPECT_EQ(r.w, rw);
            EXPECT_EQ(r.h, rh);
        }
    }
    TestScratchRemove(dir);
#endif
}

class InvBagTest : public InvFixture {
protected:
    ItemClient::CBag* bag0 = nullptr;
    void SetUp() override {
        InvFixture::SetUp();
        bag0 = Bag(0, 100, 12);
        g_heardWords = {};
    }
    FrameId Pane(uint32_t bag, uint32_t style = 0x300) {
        const InvBagCreate c{bag};
        const FrameId p = FrameCreate(owner, style, bag, InvBagProc, reinterpret_cast<uintptr_t>(&c), nullptr);
        // The placement pass as the frame system gives it.
        const FrameClientInfo info{211, 156, 0, 0, 211, 156};
        FrameDispatch(p, FRAME_MSG_CLIENT_RECT, reinterpret_cast<uintptr_t>(&info), 0);
        return p;
    }
    static FrameId SlotOf(FrameId pane, uint32_t i) { return FrameGetChild(pane, i + INV_BAG_FIRST_SLOT_CHILD); }
    static InvSlotState State(FrameId slot) {
        InvSlotState s{};
        EXPECT_TRUE(InvSlotGet(slot, &s));
        return s;
    }
    static uint32_t Slots(FrameId pane) {
        uint32_t n = 0;
        while (SlotOf(pane, n)) ++n;
        return n;
    }
};

TEST_F(InvBagTest, TheSlotFramesLieOnTheGridAndFollowTheItems) {
    Item(21, 11, 3, bag0, 0);
    const FrameId pane = Pane(0);
    ASSERT_EQ(Slots(pane), 12u);
    std::vector<InvBagRect> rects;
    InvBagLayout(0, 211, 156, 0, 12, &rects);
    for (uint32_t i = 0; i < 12; ++i) {
        FramePlacement placed{};
        FrameGetPlacement(SlotOf(pane, i), &placed);
        EXPECT_EQ(placed.left, rects[i].x) << i;
        EXPECT_EQ(placed.bottom, rects[i].y) << i;
        EXPECT_EQ(placed.right - placed.left, 39) << i;
    }
    EXPECT_EQ(State(SlotOf(pane, 0)).item, 21u);
    EXPECT_EQ(State(SlotOf(pane, 0)).flags, INV_BAG_SLOT_FLAGS);
    ItemCliInvMoveItem(inv, ItemCliFindItem(21), bag0, 5);
    EXPECT_EQ(State(SlotOf(pane, 0)).item, 0u);
    EXPECT_EQ(State(SlotOf(pane, 5)).item, 21u);
    ItemCliInvSetWeaponSet(inv, 1, ItemCliFindItem(21), nullptr);
    ItemCliItemNotifyChanged(ItemCliFindItem(21));
    EXPECT_EQ(State(SlotOf(pane, 5)).flags, INV_BAG_SLOT_FLAGS_IN_SET) << "an item of an equipment set";
}

TEST_F(InvBagTest, APaneReservesItsTitleStripUnlessItsStyleSaysNoTitle) {
    struct Case {
        uint32_t style;
        float    top;
    };
    for (const Case c : {Case{0x300, UI_PANE_TITLE_HEIGHT}, Case{0x300 | INV_BAG_NO_TITLE, 0}}) {
        const FrameId pane = Pane(0, c.style);
        float in[4] = {0, 0, 0, 0};
        FrameDispatch(pane, FRAME_MSG_INSETS_QUERY, reinterpret_cast<uintptr_t>(in), 0);
        EXPECT_EQ(in[3], c.top) << "style " << c.style;
        EXPECT_EQ(in[0] + in[1] + in[2], 0) << "style " << c.style;
        FrameDestroy(pane);
    }
}

TEST_F(InvBagTest, ARebuiltBagRemakesItsSlotsAndASwappedOrRemovedOneClosesItsPane) {
    const FrameId pane = Pane(0);
    ItemCliInvResizeBag(inv, bag0, 15);
    EXPECT_EQ(Slots(pane), 15u);
    EXPECT_EQ(Codes(0), (std::vector<uint32_t>{INV_BAG_NOTIFY_RESIZED}));
    Bag(1, 101, 5);
    const FrameId pane1 = Pane(1);
    ASSERT_EQ(ItemCliInvSwapBags(inv, 0, 2), nullptr);
    EXPECT_FALSE(FrameIsValid(pane));
    EXPECT_TRUE(FrameIsValid(pane1));
    ItemCliInvRemoveBag(inv, ItemCliBagFindByServerId(101));
    EXPECT_FALSE(FrameIsValid(pane1));
}

// The broadcasts a pane sends for the game view: a stack dropped on a
// slot (split only for more than one), and the item helpers' requests a
// double click makes.
TEST_F(InvBagTest, DropsAskTheGameViewToMoveAndADoubleClickUsesTheItem) {
    Item(21, 11, 3, bag0, 0);
    Item(22, 11, 1, bag0, 1);
    Item(23, 3, 1, bag0, 2);  // a bag item that forms no bag
    const FrameId pane = Pane(0);
    std::vector<std::vector<uint32_t>> moves;
    {
        DeepGuard g([&](uint32_t code, uintptr_t p) {
            if (code == (INV_NOTIFY_MOVE & 0xFFFFFFF)) moves.push_back(WordsAt(reinterpret_cast<const uint32_t*>(p), 4));
        });
        FrameRegisterBroadcast(FrameGetChild(root_, 1), INV_NOTIFY_MOVE);
        const InvSlotDrop split{21, 1}, single{22, 1};
        FrameNotifyParent(SlotOf(pane, 4), INV_SLOT_NOTIFY_DROP, reinterpret_cast<uintptr_t>(&split), 0);
        FrameNotifyParent(SlotOf(pane, 4), INV_SLOT_NOTIFY_DROP, reinterpret_cast<uintptr_t>(&single), 0);
        FrameSendMessage(pane, INV_BAG_MSG_DROP, reinterpret_cast<uintptr_t>(&split), 0);
    }
    EXPECT_EQ(moves, (std::vector<std::vector<uint32_t>>{{21, 0, 4, 1}, {22, 0, 4, 0}, {21, 0, 255, 1}}));
}

// A dye's targeting cursor is tinted with the dye's own colour (from its
// colour word, item flags and colour byte) before the slot takes it; an
// undyed one and an item kit's cursor are not tinted.
struct QueuedTint {
    bool  seen = false, adjusted = false;
    float words[5] = {};
};
QueuedTint g_tint;
uint32_t TintSpy(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == INV_SLOT_MSG_TARGET_DRAG) {
        const auto* t = reinterpret_cast<const InvSlotTargetDrag*>(w);
        g_tint = {};
        g_tint.seen = true;
        const auto* tex = t->texture ? static_cast<CIGrTexture2dData*>(
                                           GrTextureFromHandle(reinterpret_cast<HGrTexture>(t->texture)))
                                     : nullptr;
        // The file is still loading: the adjustment waits in the texture's queue.
        for (const TexOp* op = tex ? tex->firstOp : nullptr; op; op = op->targetLink.next)
            if (op->kind == TEX_OP_ADJUST) {
                g_tint.adjusted = true;
                const auto& a = op->u.adjust;
                const float words[5] = {a.brightness, a.contrast, a.hue, a.saturation, a.value};
                std::copy(words, words + 5, g_tint.words);
            }
    }
    return FrameCallNext(rec, w, l);
}

TEST_F(InvBagTest, ADyesCursorIsTintedWithItsColour) {
    constexpr uint32_t kUsable = 0x1000000;  // a double click uses the item
    struct Case {
        const char* what;
        uint32_t    type, byte, word16, itemFlags;
        bool        tinted;
    };
    const Case cases[] = {
        {"a dye", 10, 0x80, 120, kUsable, true},
        {"a dye of the second scheme", 10, 0x40, 300, kUsable | 0x20000000u, true},
        {"an undyed dye", 10, 0x80, 0, kUsable, false},
        {"an item kit", 21, 0x80, 120, kUsable, false},
    };
    uint32_t id = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(id, 1, c.type, c.byte, c.word16, 1, 0, c.itemFlags, 0, &existed);
        ASSERT_NE(it, nullptr);
        ItemCliItemSetName(it, 0, 1, u"Dye", {});
        ASSERT_EQ(ItemCliInvPutItem(inv, it, bag0, 3), nullptr);
        const FrameId pane = Pane(0);
        FrameAddHandler(SlotOf(pane, 3), TintSpy, 0);
        g_tint = {};
        const FramePoint at{10, 10};
        FrameNotifyParent(SlotOf(pane, 3), INV_SLOT_NOTIFY_DOUBLE, reinterpret_cast<uintptr_t>(&at), 0);
        ASSERT_TRUE(g_tint.seen) << "the slot starts a targeting drag";
        EXPECT_EQ(g_tint.adjusted, c.tinted);
        if (c.tinted) {
            ConstColorTint want{};
            ConstItemColorGetTint(c.word16, c.itemFlags, c.byte, &want);
            const float words[5] = {want.brightness, want.contrast, want.hue, want.saturation, want.value};
            for (uint32_t k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(g_tint.words[k], words[k]) << "word " << k;
            EXPECT_NE(want.hue + want.saturation, 0.0f) << "the case tints";
        }
        FrameEndDrag();
        FrameDestroy(pane);
        ItemCliInvTakeItem(inv, it);
        ++id;
    }
}

// The in-use look follows the own trade offer as the trade client keeps it
// over a loopback game connection: an item the server took into the offer
// shows it, also in a pane opened afterwards and through a refresh of the
// item, until it is taken back or the session ends.
class InvBagOfferTest : public InvBagTest {
protected:
    std::unique_ptr<charclitest::Loopback> lb;
    void SetUp() override {
        // Registered before the fixture holds the channel.
        static const bool once = [] {
            TradeCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        InvBagTest::SetUp();
        lb = std::make_unique<charclitest::Loopback>(kChan, channel_);
        TradeCliSetConnection(lb->conn);
        lb->Send(charclitest::R(TRADECLI_MSG_OPENED).U(0).U(9));
        ASSERT_TRUE(TradeCliIsOpen());
    }
    void TearDown() override {
        TradeCliSetConnection(nullptr);
        TradeCliReset();
        lb.reset();
        InvBagTest::TearDown();
    }
    void Answer(uint32_t ok) { lb->Send(charclitest::R(TRADECLI_MSG_ANSWER).U(ok)); }
    bool InUse(FrameId pane, uint32_t i) { return State(SlotOf(pane, i)).inUse != 0; }
};

TEST_F(InvBagOfferTest, AnOfferedItemLooksInUseUntilTakenBackOrTheTradeEnds) {
    Item(21, 11, 3, bag0, 0);
    Item(22, 11, 1, bag0, 1);
    const FrameId before = Pane(0);
    ASSERT_TRUE(TradeCliOfferItem(21, 3));
    EXPECT_FALSE(InUse(before, 0)) << "not before the server took it";
    Answer(1);
    EXPECT_TRUE(InUse(before, 0));
    EXPECT_FALSE(InUse(before, 1));
    // A pane opened afterwards, and a change of the item (which refreshes
    // its slot), keep the look.
    const InvBagCreate c{0};
    const FrameId after = FrameCreate(owner, 0x300, 9, InvBagProc, reinterpret_cast<uintptr_t>(&c), nullptr);
    ASSERT_NE(after, 0u);
    EXPECT_TRUE(InUse(after, 0));
    Requantify(21, 3);
    EXPECT_TRUE(InUse(before, 0));
    EXPECT_TRUE(InUse(after, 0));
    // A refused removal keeps it; an accepted one clears it.
    ASSERT_TRUE(TradeCliRemoveItem(21));
    Answer(0);
    EXPECT_TRUE(InUse(before, 0));
    ASSERT_TRUE(TradeCliRemoveItem(21));
    Answer(1);
    EXPECT_FALSE(InUse(before, 0));
    EXPECT_FALSE(InUse(after, 0));
    // Offered again, then the server ends the session.
    ASSERT_TRUE(TradeCliOfferItem(22, 1));
    Answer(1);
    EXPECT_TRUE(InUse(before, 1));
    lb->Send(charclitest::R(TRADECLI_MSG_ENDED));
    EXPECT_FALSE(InUse(before, 1));
    EXPECT_FALSE(InUse(after, 1));
}

}  // namespace
