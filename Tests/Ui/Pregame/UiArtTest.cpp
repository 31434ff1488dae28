// The shared art helpers in a started frame system: which selection art the
// flags choose (none for neither), the images added to a frame's content,
// the notice box's buttons and message, the small button's cell by state
// and its size, and the game view's two models.
#include <algorithm>
#include <string>
#include <utility>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/UiArt.h"

using namespace frtest;

namespace {

class UiArtTest : public pregametest::DialogTest {
protected:
    // The art names archive files: an empty archive of the test's own.
    UiArtTest() : DialogTest("uiart") {}
    FrameId owner = 0;
    // A failed ASSERT in the base set-up returns only from that function. Without this check the
    // box would be created in a frame system that may not have been started.
    void SetUp() override {
        DialogTest::SetUp();
        if (HasFatalFailure()) return;
        owner = Box("owner", root, 0, 0, 400, 300);
    }
    // A null buffer of size 0 asks for the number of models only. The result is signed, so a
    // caller that expects none clamps it at zero.
    static int32_t Models(FrameId f, uint32_t layer) { return FrameContentCollectLayer(f, layer, nullptr, 0); }
};

TEST_F(UiArtTest, SelectionArtByFlagsAndNothingForNeither) {
    EXPECT_EQ(UiArtSelectionFile(1, 1), uint32_t(UI_ART_SELECTION_2));
    EXPECT_EQ(UiArtSelectionFile(1, 0), uint32_t(UI_ART_SELECTION_1));
    EXPECT_EQ(UiArtSelectionFile(0, 1), uint32_t(UI_ART_SELECTION_0));
    EXPECT_EQ(UiArtSelectionFile(0, 0), 0u);
    // The owner's content: a selection with the flags under test on layer 2,
    // the banner on layer 3.
    uint32_t first = 0, second = 0;
    // The handler captures these by reference, so one handler serves all four rounds with whatever
    // flags are set when the paint runs.
    bool gotModel = true;
    On(owner, FRAME_MSG_PAINT, [&](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // `layers` is a bit mask of the layers being painted; each image is added only when its
        // own layer is asked for.
        if (c->layers & (1u << 2)) {
            // Starts as a non-null dummy, so a null afterwards can only have been written by the
            // call.
            HandleRecord* model = reinterpret_cast<HandleRecord*>(1);
            UiArtDrawSelection(r->frame, {10, 10, 110, 40}, 2, first, second, &model);
            gotModel = model != nullptr;
            // The handle given back is the caller's to close; the frame's content keeps the model,
            // as the count after the tick shows.
            if (model) HandleClose(model);
        }
        if (c->layers & (1u << 3)) UiArtAddBanner(r->frame, 300, 3);
        return FrameCallNext(r, w, l);
    });
    for (const auto& [a, b] : {std::pair{0u, 0u}, std::pair{1u, 0u}, std::pair{0u, 1u}, std::pair{1u, 1u}}) {
        SCOPED_TRACE(std::to_string(a) + std::to_string(b));
        first = a;
        second = b;
        // Changing the flags alone repaints nothing; the invalidation makes the next tick send the
        // paint message again.
        FrameInvalidate(owner);
        Tick();
        const bool drawn = a || b;
        EXPECT_EQ(gotModel, drawn);
        EXPECT_EQ(std::max(0, Models(owner, 2)), drawn ? 1 : 0);
        // Still one after every repaint: new content replaces the old instead of piling up.
        EXPECT_EQ(Models(owner, 3), 1);
    }
}

TEST_F(UiArtTest, TheNoticeBoxHasItsTwoButtonsAnIconAndTheMessage) {
    const std::u16string words = u"Notice";
    std::vector<uint16_t> text(words.begin(), words.end());
    // The procedure takes a bare pointer, so the text needs its own terminator.
    text.push_back(0);
    const FrameId box = FrameCreate(owner, 0, 3, UiArtNoticeProc, reinterpret_cast<uintptr_t>(text.data()), nullptr);
    for (uint32_t id : {DLG_MSG_CHILD_ICON, DLG_MSG_CHILD_BUTTON4, DLG_MSG_CHILD_BUTTON6})
        EXPECT_NE(FrameGetChild(box, id), 0u) << id;
    EXPECT_EQ(FrameGetChild(box, DLG_MSG_CHILD_BUTTON2), 0u);
    // The stub holds text requests until told to finish them, so the message can be read only
    // after this.
    TextStub::CompleteAll();
    Array<char16_t> got(16);
    // The text child is a scrolling view; the message itself is in the control it holds.
    CtlTextMlGetSource(CtlViewGetContent(FrameGetChild(box, DLG_MSG_CHILD_TEXT)), &got);
    EXPECT_EQ(std::u16string(got.data), words);
}

// The button's cell: drawn states on the frame, the hidden one (never drawn
// by the content pass) on the cell choice itself.
TEST_F(UiArtTest, TheSmallButtonShowsTheCellOfItsStateAndAsksFor32By16) {
    struct Case {
        bool hidden, over, checked, pressed;
        uint32_t cell;
    };
    // Hidden wins over the rest and gives 2. Otherwise any one of over, checked or pressed gives
    // 1, and none of them gives 0.
    const Case cases[] = {
        {false, false, false, false, 0}, {false, false, false, true, 1}, {false, true, false, false, 1},
        {false, false, true, false, 1},  {false, true, true, true, 1},   {true, true, true, true, 2},
        {true, false, false, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiArtSmallButtonCell(c.hidden, c.over, c.checked, c.pressed), c.cell)
            << c.hidden << c.over << c.checked << c.pressed;

    const FrameId b = FrameCreate(owner, 0, 7, UiArtSmallButtonProc, 0, nullptr);
    EXPECT_TRUE(FrameHasHandler(b, CtlBtnProc));
    float answer[2] = {0, 0};
    FrameSizeQuery query{1000, 1000, answer};
    FrameDispatch(b, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&query), 0);
    // Packs both sides into one comparison: 32 wide and 16 high make 32016.
    EXPECT_EQ(answer[0] * 1000 + answer[1], 32 * 1000 + 16);
    FrameSetRect(b, {50, 50}, {32, 16});
    Tick();
    // A cell is 32 by 16 in a 64 by 32 texture. The 99 matches no cell, so a missing or doubled
    // model fails the checks below.
    auto cell = [&] {
        const std::vector<HandleRecord*> m = skintest::Models(b, 0);
        return m.size() == 1 ? skintest::CellOf(m[0], 32, 16, 64, 32) : 99u;
    };
    EXPECT_EQ(cell(), 0u);
    // The button spans 50 to 82 across and 50 to 66 up, so this is its centre; the later move to
    // 300, 250 is well outside.
    Move(66, 58);
    Tick();
    EXPECT_EQ(cell(), 1u) << "pointer over";
    Move(300, 250);
    Tick();
    EXPECT_EQ(cell(), 0u);
    // The pointer is away by now, so cell 1 can come only from the checked state.
    FrameSendMessage(b, CTL_BTN_SET_CHECKED, 1, 0);
    FrameInvalidate(b);
    Tick();
    EXPECT_EQ(cell(), 1u) << "checked";
}

TEST_F(UiArtTest, TheGradientCoversItsSizeAndThePointsModelRunsThroughItsPoints) {
    HandleRecord* g = UiArtGradientModel({120, 40});
    ASSERT_NE(g, nullptr);
    char16_t name[4];
    FileNameFromId(UI_ART_GRADIENT, name);
    EXPECT_EQ(skintest::TextureOf(g), GrTextureRefFromHandle(FrameImageFileCache(name)));
    const FrameRect r = skintest::BoundsOf(g);
    skintest::ExpectRect(r, {0, 0, 120, 40}, "gradient");
    // The texture's top row at the top edge, its whole width across.
    for (const skintest::Vertex& v : skintest::VerticesOf(g)) {
        // Heights grow upwards, so y 40 is the top edge and takes v 0, while y 0 takes v 1.
        EXPECT_EQ(v.v, v.y == 40 ? 0.0f : 1.0f) << v.x << "," << v.y;
        EXPECT_EQ(v.u, v.x == 120 ? 1.0f : 0.0f) << v.x << "," << v.y;
    }
    HandleClose(g);
    // A zero or negative side yields no model, so callers must be ready for null.
    EXPECT_EQ(UiArtGradientModel({0, 40}), nullptr);
    EXPECT_EQ(UiArtGradientModel({120, -1}), nullptr);

    const FramePoint points[] = {{10, 10}, {40, 50}, {80, 50}, {90, 5}};
    HandleRecord* line = UiArtPointsModel(points, 4, 0xFF40C060u);
    ASSERT_NE(line, nullptr);
    const std::vector<skintest::Vertex> v = skintest::VerticesOf(line);
    // Four points give four vertices in the given order: neighbouring segments share their ends,
    // where separate pairs would need six.
    ASSERT_EQ(v.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, points[i].x) << i;
        EXPECT_EQ(v[i].y, points[i].y) << i;
    }
    HandleClose(line);
    // A line needs two points at least; fewer give null, even with a null array.
    EXPECT_EQ(UiArtPointsModel(points, 1, 0xFF40C060u), nullptr);
    EXPECT_EQ(UiArtPointsModel(nullptr, 0, 0xFF40C060u), nullptr);
}

}  // namespace
