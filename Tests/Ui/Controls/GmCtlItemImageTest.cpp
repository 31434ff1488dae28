// The item icon control on a started frame system: which quads each state
// draws on which content layer, the cells the background, border, key label
// and digits show, the tint, the tooltips, the waiting child that polls for
// an item's data file, and the refusal of bad item data from the server.
#include "Ui/Controls/GmCtlItemImage.h"

#include <algorithm>
#include <map>

#include "Client/State/PlaceholderItemSvc.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Tests/Ui/Controls/IconControlsHarness.h"

using namespace icontest;

namespace {

// kItemFile is the data file whose presence the control waits for; kIconFile is the picture the
// icon source hands out. They differ so that a test can tell which one was drawn.
constexpr uint32_t kItem = 41, kItemFile = 600041, kIconFile = 600001;
// The quads are sized from the frame's width times ten ninths, so 36 gives a scale of about 40.
constexpr float    kWidth = 36, kScale = kWidth * 1.1111112f;

// Gives one picture for whatever item is asked for; the two below reuse it, so layer checks need
// to know a single icon file.
HandleRecord* ItemIcon(uint32_t) {
    char16_t name[4];
    FileNameFromId(kIconFile, name);
    return GrTextureCreateFromFile(name, 0x30);
}
HandleRecord* PvpIcon(uint32_t, uint32_t) { return ItemIcon(0); }
HandleRecord* UpgradeIcon(uint32_t) { return ItemIcon(0); }
const GmCtlItemIconSource kSource{ItemIcon, PvpIcon, UpgradeIcon};

// Tooltip procedures that keep the data words of the newest tooltip made.
struct ShownTip {
    FrameProc             proc = nullptr;
    std::vector<uint32_t> words;
    int                   which = -1;  // keeps the four bodies apart
};
ShownTip g_tip;
// Three of the four uses read two words and would otherwise be the same function. The tests
// compare procedure addresses, and a linker may fold identical functions into one, so kWhich is
// stored to make the code differ.
template <uint32_t kWords, int kWhich>
uint32_t RecordTip(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Recording happens on creation, and just when it carries data. The words are copied into a
    // vector so that the test can read them after the tooltip is gone.
    if (rec->frame && rec->msg == FRAME_MSG_CREATE && w) {
        const auto* d = reinterpret_cast<const uint32_t*>(w);
        g_tip = {RecordTip<kWords, kWhich>, std::vector<uint32_t>(d, d + kWords), kWhich};
    }
    return FrameCallNext(rec, w, l);
}
// In order: item, item with quantity, PvP item, upgrade. The second reads three words because a
// quantity stands between the id and the last word.
const GmCtlItemTipSource kTips{RecordTip<2, 0>, RecordTip<3, 1>, RecordTip<2, 2>, RecordTip<2, 3>};

class GmCtlItemImageTest : public IconTest {
protected:
    // Sheets are filled with a solid colour, most of them with their own file number. The sources
    // are bound and the default item registered before a test makes its control.
    void SetUp() override {
        IconTest::SetUp();
        for (uint32_t file : {uint32_t(GM_ITEM_FILE_BACKGROUND), uint32_t(GM_ITEM_FILE_BORDER),
                              uint32_t(GM_ITEM_FILE_KEYS)})
            art->Put(file, SolidTga(128, 128, file));
        art->Put(GM_ITEM_FILE_GLYPHS, SolidTga(128, 64, 0x111111));
        for (uint32_t file : {uint32_t(GM_ITEM_FILE_OVERLAY_B), uint32_t(GM_ITEM_FILE_FIXED_ICON),
                              uint32_t(GM_ITEM_FILE_PENDING), kIconFile, kItemFile})
            art->Put(file, SolidTga(64, 64, file));
        GmCtlItemImageSetIconSource(&kSource);
        GmCtlItemImageSetTipSource(&kTips);
        Item(kItem, kItemFile, 0, 1);
    }
    // Unbinds the sources and clears the placeholder geometry before the base tears down the
    // systems they were used with.
    void TearDown() override {
        GmCtlItemImageSetTipSource(nullptr);
        GmCtlItemImageSetIconSource(nullptr);
        CpsPlaceholderClear();
        IconTest::TearDown();
    }
    // Registers an item, or changes one already there when the id is known. Tests call it again to
    // alter the flags or the quantity of kItem.
    static void Item(uint32_t id, uint32_t file, uint32_t flags, uint32_t quantity) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(id, file, 1, 0, 0, 0, 0, flags, 0, &existed);
        ASSERT_NE(it, nullptr);
        ItemCliItemSetName(it, 0, quantity, u"", {});
    }
    // Makes a control of width 36 and paints it once, so its layers can be read straight away. By
    // default it shows kItem.
    FrameId Make(uint32_t flags, uint32_t item = kItem, uint32_t source = GM_ITEM_SOURCE_ITEM) {
        const GmCtlItemImageParams p{flags, 0, item, source};
        const FrameId f = FrameCreate(root, 0, 3, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSetRect(f, {100, 100}, {kWidth, 44});
        Repaint(f);
        return f;
    }
    // The archive image a model's texture comes from (0 for another).
    static uint32_t FileOf(HandleRecord* m) {
        // Loads each candidate again by name and compares the texture behind the handle. This
        // works because loading the same file again gives the same texture. The extra handle is
        // closed on each pass, before a match returns.
        for (uint32_t file : {uint32_t(GM_ITEM_FILE_BACKGROUND), uint32_t(GM_ITEM_FILE_BORDER),
                              uint32_t(GM_ITEM_FILE_KEYS), uint32_t(GM_ITEM_FILE_GLYPHS),
                              uint32_t(GM_ITEM_FILE_OVERLAY_B), uint32_t(GM_ITEM_FILE_FIXED_ICON), kIconFile}) {
            char16_t name[4];
            FileNameFromId(file, name);
            HandleRecord* t = GrTextureCreateFromFile(name, 0x30);
            const bool    same = GrTextureRefFromHandle(t) == TextureOf(m);
            HandleClose(t);
            if (same) return file;
        }
        return 0;
    }
    // What each content layer holds, as archive images.
    static std::map<uint32_t, std::vector<uint32_t>> Layers(FrameId f) {
        // A layer gets an entry just when it holds a model, so the result can be compared with a
        // literal that names the filled layers alone.
        std::map<uint32_t, std::vector<uint32_t>> out;
        for (uint32_t layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer)
            for (HandleRecord* m : Models(f, layer)) out[layer].push_back(FileOf(m));
        return out;
    }
    // The digits layer 6 shows, left to right.
    static std::vector<uint32_t> Digits(FrameId f) {
        // Sorted by left edge, so the result does not depend on the order in which the models were
        // added to the layer.
        std::vector<HandleRecord*> ms = Models(f, 6);
        std::sort(ms.begin(), ms.end(), [](HandleRecord* a, HandleRecord* b) { return BoundsOf(a).left < BoundsOf(b).left; });
        std::vector<uint32_t> out;
        for (HandleRecord* m : ms) out.push_back(ShownCell(m, 20, 20, 128, 64));
        return out;
    }
    static uint32_t Send(FrameId f, uint32_t msg, uintptr_t w) { return FrameSendMessage(f, msg, w, 0); }
    // The record lives on this stack frame, so the control has to take what it needs while the
    // message is being handled.
    static void Show(FrameId f, uint32_t item, uint32_t source = GM_ITEM_SOURCE_ITEM, uint32_t variant = 0) {
        const GmCtlItemImageShow s{variant, item, source};
        FrameSendMessage(f, GM_ITEM_IMAGE_MSG_SHOW, reinterpret_cast<uintptr_t>(&s), 0);
    }
    // The item tooltip the control's frame shows: its procedure and data words.
    static ShownTip TipOf(FrameId f) {
        // Clearing first makes an empty result mean that no tooltip was made. Setting the frame
        // current creates its tooltip, which RecordTip sees; setting 0 ends it, so the next call
        // creates a new one.
        g_tip = {};
        IFrame::FrTipSetCurrent(f);
        IFrame::FrTipSetCurrent(0);
        return g_tip;
    }
};

using Layout = std::map<uint32_t, std::vector<uint32_t>>;

// The count flag, overlay A and a key are all set on purpose: without an item none of them may
// draw, and layers 1 and 4 are the ones filled.
TEST_F(GmCtlItemImageTest, AnEmptySlotDrawsOnlyItsBackgroundAndBorder) {
    const FrameId f = Make(GM_ITEM_IMAGE_COUNT | GM_ITEM_IMAGE_OVERLAY_A, 0);
    Send(f, GM_ITEM_IMAGE_MSG_SET_KEY, 49);
    Repaint(f);
    EXPECT_EQ(Layers(f), (Layout{{1, {GM_ITEM_FILE_BACKGROUND}}, {4, {GM_ITEM_FILE_BORDER}}}));
    EXPECT_EQ(Send(f, GM_ITEM_IMAGE_MSG_GET_ITEM, 0), 0u);
    EXPECT_EQ(Send(f, GM_ITEM_IMAGE_MSG_GET_QUANTITY, 0), 0u);
    // An item shown and taken away again: the tooltip goes with it.
    Show(f, kItem);
    EXPECT_TRUE(FrameHasTooltip(f));
    Show(f, 0);
    EXPECT_FALSE(FrameHasTooltip(f));
}

// At scale 40 the icon is 0.8125 x 40 = 32.5 wide and the background 0.734375 x 40 = 29.375, both
// 40 high. Layers 1, 2 and 4 put the icon between background and border.
TEST_F(GmCtlItemImageTest, AnItemDrawsItsIconOverTheBackgroundUnderTheBorderAtTheQuadsScaledSize) {
    const FrameId f = Make(0);
    EXPECT_EQ(Layers(f), (Layout{{1, {GM_ITEM_FILE_BACKGROUND}}, {2, {kIconFile}}, {4, {GM_ITEM_FILE_BORDER}}}));
    // The quads are scaled by ten ninths of the frame's width, and follow it.
    ExpectRect(BoundsOf(Models(f, 2)[0]), {0, 0, 0.8125f * kScale, kScale}, "icon");
    ExpectRect(BoundsOf(Models(f, 1)[0]), {0, 0, 0.734375f * kScale, kScale}, "background");
    // The lower left corner takes the texture's lower left: (u0, v1).
    for (const Vertex& v : VerticesOf(Models(f, 2)[0])) {
        // The icon quad shows the same 0.8125 of the texture's width that it covers of the scale,
        // so the picture is cut at the right and not squeezed.
        EXPECT_EQ(v.u, v.x == 0 ? 0.0f : 0.8125f);
        EXPECT_EQ(v.v, v.y == 0 ? 1.0f : 0.0f);
    }
    // Twice the width gives scale 80, so the border must become 58.75 x 80 after the repaint.
    FrameSetRect(f, {100, 100}, {kWidth * 2, 88});
    Repaint(f);
    ExpectRect(BoundsOf(Models(f, 4)[0]), {0, 0, 0.734375f * 2 * kScale, 2 * kScale}, "border");
    EXPECT_EQ(ColourOf(Models(f, 2)[0]), 0xFFFFFFFFu);
    // Faded: alpha 192. The fixed icon replaces the item's own.
    Send(f, GM_ITEM_IMAGE_MSG_SET_FLAGS, GM_ITEM_IMAGE_FADED);
    Repaint(f);
    EXPECT_EQ(ColourOf(Models(f, 2)[0]), 0xC0FFFFFFu);
    Send(f, GM_ITEM_IMAGE_MSG_SET_FLAGS, GM_ITEM_IMAGE_FIXED_ICON);
    Repaint(f);
    EXPECT_EQ(Layers(f)[2], (std::vector<uint32_t>{GM_ITEM_FILE_FIXED_ICON}));
    // Until the icon caches are bound nothing shows an icon, and nothing stops.
    GmCtlItemImageSetIconSource(nullptr);
    Send(f, GM_ITEM_IMAGE_MSG_SET_FLAGS, 0);
    Repaint(f);
    EXPECT_EQ(Layers(f), (Layout{{1, {GM_ITEM_FILE_BACKGROUND}}, {4, {GM_ITEM_FILE_BORDER}}}));
}

// The border takes marked (3) before faded (2) before border 1 (1), else cell 0. The background
// takes cell 2 before marked (3), else cell 0, and either no-background flag removes it while the
// border stays.
TEST_F(GmCtlItemImageTest, BackgroundAndBorderCellsFollowTheFlags) {
    constexpr int32_t kNone = -1;
    struct Case {
        uint32_t flags;
        int32_t  background, border;
    } const kCases[] = {
        {0, 0, 0},
        {GM_ITEM_IMAGE_NO_BACKGROUND, kNone, 0},
        {GM_ITEM_IMAGE_NO_BACKGROUND2, kNone, 0},
        {GM_ITEM_IMAGE_MARKED, 3, 3},
        {GM_ITEM_IMAGE_FADED, 0, 2},
        {GM_ITEM_IMAGE_MARKED | GM_ITEM_IMAGE_FADED, 3, 3},
        {GM_ITEM_IMAGE_BORDER_1, 0, 1},
        {GM_ITEM_IMAGE_FADED | GM_ITEM_IMAGE_BORDER_1, 0, 2},
        {GM_ITEM_IMAGE_BACKGROUND_2, 2, 0},
        {GM_ITEM_IMAGE_BACKGROUND_2 | GM_ITEM_IMAGE_MARKED, 2, 3},  // 0x1000 wins for the background only
    };
    const FrameId f = Make(0);
    // One control serves all cases: the flags message replaces the whole set, so nothing is left
    // over from the case before.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.flags);
        Send(f, GM_ITEM_IMAGE_MSG_SET_FLAGS, c.flags);
        Repaint(f);
        const std::vector<HandleRecord*> bg = Models(f, 1), border = Models(f, 4);
        ASSERT_EQ(bg.size(), c.background == kNone ? 0u : 1u);
        // With no background there is no model to look at, and indexing the empty list would be
        // undefined.
        if (!bg.empty()) {
            EXPECT_EQ(int32_t(ShownCell(bg[0], 52, 64, 128, 128)), c.background);
        }
        ASSERT_EQ(border.size(), 1u);
        EXPECT_EQ(int32_t(ShownCell(border[0], 52, 64, 128, 128)), c.border);
        // The window moves by the cell's origin inset by half a texel.
        const FramePoint shift = TexShift(border[0]);
        // The sheet has two columns of 52 x 64 cells. Border 3 is column 1, row 1, so the shift is
        // 52.5 / 128 across and 64.5 / 128 down.
        EXPECT_FLOAT_EQ(shift.x, (float(c.border % 2 * 52) + 0.5f) / 128);
        EXPECT_FLOAT_EQ(shift.y, (float(c.border / 2 * 64) + 0.5f) / 128);
    }
}

// Codes 49 to 57 map to glyphs 0 to 8 and 48, though lower, to glyph 9. A second run does the same
// with 96 to 104 and 95. The cases also take codes just outside the ranges, and a large one, which
// must give -1 and no quad.
TEST_F(GmCtlItemImageTest, KeyCodesShowTheirGlyphAndOthersNoLabel) {
    struct Case {
        uint32_t key;
        int32_t  glyph;
    } const kCases[] = {{49, 0}, {57, 8}, {48, 9}, {96, 0}, {104, 8}, {95, 9}, {32, 10}, {43, 21},
                        {44, -1}, {58, -1}, {105, -1}, {117, -1}, {500, -1}};
    const FrameId f = Make(0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GmCtlItemImageKeyGlyph(c.key), c.glyph);
        Send(f, GM_ITEM_IMAGE_MSG_SET_KEY, c.key);
        Repaint(f);
        std::vector<HandleRecord*> keys;
        // Layer 5 also carries the overlays, so the key label is picked out by the sheet it comes
        // from.
        for (HandleRecord* m : Models(f, 5))
            if (FileOf(m) == GM_ITEM_FILE_KEYS) keys.push_back(m);
        ASSERT_EQ(keys.size(), c.glyph < 0 ? 0u : 1u);
        if (c.glyph >= 0) {
            EXPECT_EQ(int32_t(ShownCell(keys[0], 24, 24, 128, 128)), c.glyph);
            // Glyphs move by the plain cell origin.
            EXPECT_FLOAT_EQ(TexShift(keys[0]).x, float(c.glyph % 5 * 24) / 128);
            // Five glyphs of 24 texels make a row. Glyph 21 is column 1, row 4: 24 / 128 = 0.1875
            // across and 96 / 128 = 0.75 down, without the half texel the border uses.
            EXPECT_FLOAT_EQ(TexShift(keys[0]).y, float(c.glyph / 5 * 24) / 128);
        }
    }
}

// Quantities 0 and 1 draw no digits. From 2 up there are no leading zeros, and 20000 shows as
// 9999.
TEST_F(GmCtlItemImageTest, TheCountShowsItsDigitsLeftToRightOnlyWithItsFlag) {
    struct Case {
        int32_t               quantity;
        std::vector<uint32_t> digits;
    } const kCases[] = {
        {1, {}}, {0, {}}, {2, {2}}, {10, {1, 0}}, {250, {2, 5, 0}}, {300, {3, 0, 0}},
        {1005, {1, 0, 0, 5}}, {9999, {9, 9, 9, 9}}, {20000, {9, 9, 9, 9}},  // beyond the digits: the most they show
    };
    const FrameId f = Make(GM_ITEM_IMAGE_COUNT);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.quantity);
        Send(f, GM_ITEM_IMAGE_MSG_SET_QUANTITY, uintptr_t(uint32_t(c.quantity)));
        Repaint(f);
        EXPECT_EQ(Digits(f), c.digits);
    }
    // The digit quads stand at 0, 12, 24 and 36 sixty-fourths.
    const std::vector<HandleRecord*> ms = Models(f, 6);
    std::vector<float> lefts;
    // Dividing by the scale and multiplying by 64 undoes the quad's sizing: the second digit
    // stands at 7.5 when the scale is 40, and 7.5 / 40 x 64 is 12.
    for (HandleRecord* m : ms) lefts.push_back(BoundsOf(m).left / kScale * 64);
    std::sort(lefts.begin(), lefts.end());
    ASSERT_EQ(lefts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(lefts[i], 12.0f * float(i), 1e-3);
    // Without the flag, no count; -1 takes the item client's quantity.
    Send(f, GM_ITEM_IMAGE_MSG_SET_FLAGS, 0);
    Repaint(f);
    EXPECT_TRUE(Digits(f).empty());
    // Registers the same item again with quantity 37, to be picked up once the control's own
    // quantity is -1.
    Item(kItem, kItemFile, 0, 37);
    Send(f, GM_ITEM_IMAGE_MSG_SET_FLAGS, GM_ITEM_IMAGE_COUNT);
    Send(f, GM_ITEM_IMAGE_MSG_SET_QUANTITY, uintptr_t(-1));
    Repaint(f);
    EXPECT_EQ(Digits(f), (std::vector<uint32_t>{3, 7}));
    // The query answers the quantity in effect, not the stored -1.
    EXPECT_EQ(Send(f, GM_ITEM_IMAGE_MSG_GET_QUANTITY, 0), 37u);
}

// Both overlays use layer 5 and at most one is drawn. With both flags set, B's picture is the
// single model there.
TEST_F(GmCtlItemImageTest, OverlayBWinsOverOverlayA) {
    struct Case {
        uint32_t              flags;
        std::vector<uint32_t> layer5;
        int32_t               cell;  // of overlay A on the glyph sheet
    } const kCases[] = {
        {0, {}, -1},
        {GM_ITEM_IMAGE_OVERLAY_A, {GM_ITEM_FILE_GLYPHS}, 11},
        {GM_ITEM_IMAGE_OVERLAY_B, {GM_ITEM_FILE_OVERLAY_B}, -1},
        {GM_ITEM_IMAGE_OVERLAY_A | GM_ITEM_IMAGE_OVERLAY_B, {GM_ITEM_FILE_OVERLAY_B}, -1},
    };
    const FrameId f = Make(0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.flags);
        Send(f, GM_ITEM_IMAGE_MSG_SET_FLAGS, c.flags);
        Repaint(f);
        // Indexing the returned map adds an empty list for a layer without models, so the case
        // with no overlay compares equal to its empty list.
        EXPECT_EQ(Layers(f)[5], c.layer5);
        if (c.cell >= 0) {
            // Six whole cells of 20 fit across the 128 wide sheet, so cell 11 is column 5 of row
            // 1, after the digits.
            EXPECT_EQ(int32_t(ShownCell(Models(f, 5)[0], 20, 20, 128, 64)), c.cell);
        }
    }
}

// The rows fix the order of choice: 0x10 together with 0x10000000 gives one colour and 0x10 alone
// another, and 0x400000 wins over 0x20000. White means no tint, which is also the answer with the
// preference off or when the flags pick background cell 2 or 3.
TEST_F(GmCtlItemImageTest, ThePreferenceTintsThePlainBackgroundByTheItemsFlags) {
    struct Case {
        uint32_t itemFlags, displayFlags, pref, colour;
    } const kCases[] = {
        {0x10 | 0x10000000, 0, 1, 0xFFED1C24}, {0x10, 0, 1, 0xFF00FF00},     {0x400000, 0, 1, 0xFFAF78FF},
        {0x20000, 0, 1, 0xFFFFD232},           {0x400000 | 0x20000, 0, 1, 0xFFAF78FF}, {0, 0, 1, 0xFFFFFFFF},
        {0x10 | 0x10000000, 0, 0, 0xFFFFFFFF},  // preference off
        {0x10 | 0x10000000, GM_ITEM_IMAGE_MARKED, 1, 0xFFFFFFFF},
        {0x10 | 0x10000000, GM_ITEM_IMAGE_BACKGROUND_2, 1, 0xFFFFFFFF},
    };
    const FrameId f = Make(0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.itemFlags << " " << c.displayFlags << " " << c.pref);
        Item(kItem, kItemFile, c.itemFlags, 1);
        // Assigned through the returned reference and before the repaint, so the new background is
        // built under this case's preference.
        PrefFlags88() = c.pref;
        Send(f, GM_ITEM_IMAGE_MSG_SET_FLAGS, c.displayFlags);
        Repaint(f);
        ASSERT_EQ(Models(f, 1).size(), 1u);
        EXPECT_EQ(ColourOf(Models(f, 1)[0]), c.colour);
    }
}

// Goes through the sources with one control. The order matters at the end: the upgrade's tooltip
// must be the last one set before the flags that stop changes.
TEST_F(GmCtlItemImageTest, TheTooltipFollowsTheSourceAndTheStoredQuantity) {
    // Both records name kItemFile, which SetUp put in the archive, so these entries count as
    // having a data file.
    ConstItemPvpPlaceholderSet(7, ConstPvpItem{1, 2, 0, {}, kItemFile});
    ConstItemPvpPlaceholderSetUpgrade(9, ConstPvpUpgrade{kItemFile, 1, 0, {}});
    const FrameId f = Make(0, 0);
    Show(f, kItem);
    ShownTip tip = TipOf(f);
    EXPECT_EQ(tip.proc, kTips.item);
    EXPECT_EQ(tip.words, (std::vector<uint32_t>{kItem, 255}));
    // A stored quantity gives the stack tooltip at once.
    Send(f, GM_ITEM_IMAGE_MSG_SET_QUANTITY, 12);
    tip = TipOf(f);
    EXPECT_EQ(tip.proc, kTips.itemQuantity);
    EXPECT_EQ(tip.words, (std::vector<uint32_t>{kItem, 12, 255}));
    // The quantity 12 stored just before does not show up here. The variant 3 is not among the
    // tooltip's words either.
    Show(f, 7, GM_ITEM_SOURCE_PVP_ITEM, 3);
    tip = TipOf(f);
    EXPECT_EQ(tip.proc, kTips.pvpItem);
    EXPECT_EQ(tip.words, (std::vector<uint32_t>{7, 255}));
    Show(f, 9, GM_ITEM_SOURCE_PVP_UPGRADE);
    EXPECT_EQ(TipOf(f).proc, kTips.upgrade);
    // Faded or owning its tooltip, the control leaves it as it is.
    for (uint32_t flags : {uint32_t(GM_ITEM_IMAGE_FADED), uint32_t(GM_ITEM_IMAGE_OWN_TIP)}) {
        SCOPED_TRACE(flags);
        Send(f, GM_ITEM_IMAGE_MSG_SET_FLAGS, flags);
        Show(f, kItem);
        // The control now shows kItem, yet the tooltip is still the upgrade's. Taking the item
        // away does not remove it either, unlike in a slot without these flags.
        EXPECT_EQ(TipOf(f).proc, kTips.upgrade);
        Show(f, 0);
        EXPECT_TRUE(FrameHasTooltip(f));
    }
}

// Entry 5 has file 0 and entry 6 a real one; they are otherwise the same, so the file alone
// decides whether the slot is filled. Refused entries must leave item 0 and not the one shown
// before.
TEST_F(GmCtlItemImageTest, APvpItemWithoutADataFileLeavesTheSlotEmpty) {
    ConstItemPvpPlaceholderSet(5, ConstPvpItem{1, 2, 0, {}, 0});
    ConstItemPvpPlaceholderSet(6, ConstPvpItem{1, 2, 0, {}, kItemFile});
    const FrameId f = Make(0, 0);
    Show(f, 5, GM_ITEM_SOURCE_PVP_ITEM);
    EXPECT_EQ(Send(f, GM_ITEM_IMAGE_MSG_GET_ITEM, 0), 0u);
    EXPECT_FALSE(FrameHasTooltip(f));
    Show(f, 6, GM_ITEM_SOURCE_PVP_ITEM);
    EXPECT_EQ(Send(f, GM_ITEM_IMAGE_MSG_GET_ITEM, 0), 6u);
    // Indexes beyond the tables (from outside data) leave it empty too.
    Show(f, 340, GM_ITEM_SOURCE_PVP_ITEM);
    EXPECT_EQ(Send(f, GM_ITEM_IMAGE_MSG_GET_ITEM, 0), 0u);
    Show(f, 390, GM_ITEM_SOURCE_PVP_UPGRADE);
    EXPECT_EQ(Send(f, GM_ITEM_IMAGE_MSG_GET_ITEM, 0), 0u);
}

TEST_F(GmCtlItemImageTest, AMissingDataFileShowsTheWaitingChildUntilTheFileArrives) {
    // This file is left out of the archive until later in the test, and that is what brings up the
    // waiting child.
    constexpr uint32_t kLate = 600077, kLateItem = 42;
    Item(kLateItem, kLate, 0, 1);
    const FrameId f = Make(0, kLateItem);
    const FrameId waiting = FrameGetChild(f, GM_ITEM_IMAGE_CHILD_PENDING);
    ASSERT_NE(waiting, 0u);
    EXPECT_EQ(FrameSetMouseMask(waiting, 0, 0), 0u);
    Tick(10);
    EXPECT_EQ(Models(waiting, 0).size(), 1u) << "the waiting image";
    // It polls: a second and a half later it still waits at full opacity.
    for (int i = 0; i < 150; ++i) Tick(10);
    ASSERT_TRUE(FrameIsValid(waiting));
    EXPECT_EQ(FrameGetAlpha(waiting), 1.0f);
    // The file arrives: within the next poll the child starts to fade out;
    // the fade takes 0.75 s.
    art->Put(kLate, SolidTga(64, 64, 1));
    uint32_t ms = 0;
    while (FrameGetAlpha(waiting) == 1.0f && ms < 200) Tick(10), ms += 10;
    // The loop gives up at 200 ms, so a fade that never starts fails here instead of hanging.
    EXPECT_LE(ms, 120u);
    ms = 0;
    while (FrameIsValid(waiting) && ms < 2000) Tick(10), ms += 10;
    EXPECT_FALSE(FrameIsValid(waiting));
    // Counting starts at the tick where the alpha was first seen to drop, and time moves in steps
    // of 10 ms, hence the margin of 40.
    EXPECT_NEAR(float(ms), 750.0f, 40.0f);
    Repaint(f);
    EXPECT_EQ(FrameGetChild(f, GM_ITEM_IMAGE_CHILD_PENDING), 0u) << "the file is there: no waiting again";
    EXPECT_EQ(Layers(f)[2], (std::vector<uint32_t>{kIconFile}));
}

// The item has flag 0x4 and a geometry entry, so the file waited for is the geometry, not the
// item's own file. The geometry file is never put in the archive, so the wait cannot end by its
// arrival.
TEST_F(GmCtlItemImageTest, ACompositeItemWaitsForItsGeometryAndANewItemEndsTheWait) {
    constexpr uint32_t kComposite = 600090, kGeometry = 600091, kCompositeItem = 43;
    Item(kCompositeItem, kComposite, 0x4, 1);
    art->Put(kComposite, SolidTga(64, 64, 2));  // the item's own file is there, its geometry is not
    CpsPlaceholderSetItemGeometry(kComposite, kGeometry);
    EXPECT_EQ(GmCtlItemImageDataFile(kCompositeItem, GM_ITEM_SOURCE_ITEM), kGeometry);
    const FrameId f = Make(0, kCompositeItem);
    const FrameId waiting = FrameGetChild(f, GM_ITEM_IMAGE_CHILD_PENDING);
    ASSERT_NE(waiting, 0u);
    // No tick follows: showing an item whose file is present must remove the child at once,
    // without the fade used when a file arrives.
    Show(f, kItem);
    EXPECT_FALSE(FrameIsValid(waiting));
    Repaint(f);
    EXPECT_EQ(FrameGetChild(f, GM_ITEM_IMAGE_CHILD_PENDING), 0u);
}

// A quantity below -1 is stored as -1, so -5 falls back to the item client's count. Large values
// are kept whole: 70000 is still answered in full while at most four digits are drawn.
TEST_F(GmCtlItemImageTest, BadQuantitiesFromTheServerAreRefusedOrShownNotFatal) {
    const FrameId f = Make(GM_ITEM_IMAGE_COUNT);
    struct Case {
        int32_t sent, stored;
    } const kCases[] = {{-5, -1}, {-1, -1}, {0, 0}, {250, 250}, {300, 300}, {70000, 70000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sent);
        Send(f, GM_ITEM_IMAGE_MSG_SET_QUANTITY, uintptr_t(uint32_t(c.sent)));
        // SetUp registered kItem with quantity 1, so that is what the fallback gives.
        const uint32_t want = c.stored == -1 ? 1u : uint32_t(c.stored);  // -1: the item client's 1
        EXPECT_EQ(Send(f, GM_ITEM_IMAGE_MSG_GET_QUANTITY, 0), want);
        Repaint(f);
        EXPECT_LE(Digits(f).size(), 4u);
    }
    // An item the server has removed while a slot still names it.
    Show(f, 777);
    // Item 777 was never registered, so the fallback to the item client finds nothing and the
    // answer must be 0.
    Send(f, GM_ITEM_IMAGE_MSG_SET_QUANTITY, uintptr_t(-1));
    Repaint(f);
    EXPECT_EQ(Send(f, GM_ITEM_IMAGE_MSG_GET_QUANTITY, 0), 0u);
}

// Before a size is set the answer is 1 x 1. Afterwards it is the two floats sent, width first,
// without the ten ninths applied to the quads.
TEST_F(GmCtlItemImageTest, TheSizeQueryAnswersThePreferredSize) {
    const FrameId f = Make(0);
    const FrameSize start = Query(f);
    EXPECT_EQ(start.width, 1.0f);
    EXPECT_EQ(start.height, 1.0f);
    const float size[2] = {52, 64};
    Send(f, GM_ITEM_IMAGE_MSG_SET_SIZE, reinterpret_cast<uintptr_t>(size));
    const FrameSize got = Query(f);
    EXPECT_EQ(got.width, 52.0f);
    EXPECT_EQ(got.height, 64.0f);
}

}  // namespace
