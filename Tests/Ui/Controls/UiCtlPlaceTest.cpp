// The window placement overlay on a started frame system: its zones, how it
// waits for its window and then follows it, dragging a handle, the arrow
// nudges at any scale, the anchors it chooses, what it paints, the
// customisation broadcasts, and windows stored off the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/UiCtlPlace.h"
#include "Ui/Controls/UiPlacementContainer.h"

using namespace skintest;

namespace {

// The overlay is given its window's child id rather than its handle, so it can be made before the
// window exists. kIndex picks the stored record that the window's placement is saved under.
constexpr uint32_t kWindowId = 7, kOverlayId = 40, kIndex = 12;

// A window that cannot become narrower than 150 units.
uint32_t MinWidthWindow(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Offered 120 units of width this answers 150, and offered 160 it answers 160. The height is
    // taken as offered, and other messages go on to the next handler.
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = std::fmax(q->availWidth, 150.0f);
        q->answer[1] = q->availHeight;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// An encoded literal title.
const uint16_t* Title() {
    // Static, so the pointer stays valid after the function returns.
    static const uint16_t words[] = {0x108, 0x107, 'B', 'a', 'g', 1, 0};
    return words;
}

// A window that keeps its 160 x 100 whatever it is given.
uint32_t FixedWindow(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Ignores the space on offer, so an overlay can be dragged larger than the window under it.
    if (rec->msg == FRAME_MSG_SIZE_QUERY) {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = 160;
        q->answer[1] = 100;
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// Fixture with a container the size of the screen that holds the window and its overlay as
// siblings. Their rectangles share one coordinate space and compare directly. Tests move one of
// the two and check the other, along with the stored record.
class Overlay : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        InTestEnsureInit();
        // The stored records are reset here and again in TearDown, so a placement saved by one
        // test does not reach the next.
        PrResetForTest();
        PrLoad();
        // The screen gets its size before the container is made, because the container copies that
        // size once.
        WindowSized(1024, 768);
        Tick();
        container = FrameCreate(root, 0, 3, nullptr, 0, nullptr);
        FrameSetRect(container, {0, 0}, FrameGetScreenSize());
        Tick();
    }
    void TearDown() override {
        PrResetForTest();
        SkinTest::TearDown();
    }
    // Replaces the window member, so a test that calls this in a loop destroys the earlier window
    // first. Otherwise two children would share kWindowId.
    FrameId MakeWindow(FramePoint pos, FrameSize size, uint32_t style = 0, FrameProc proc = nullptr) {
        window = FrameCreate(container, style, kWindowId, proc, 0, nullptr);
        FrameSetRect(window, pos, size);
        Tick();
        return window;
    }
    FrameId MakeOverlay() {
        overlay = UiCtlPlace(container, 0, kOverlayId, kWindowId, kIndex);
        Tick();
        return overlay;
    }
    // The parent size and the anchors are fetched because the call returns them together; the
    // rectangle needs the position and size alone.
    static FrameRect RectOf(FrameId f) {
        FramePoint pos;
        FrameSize  size, parent;
        uint32_t   anchors = 0;
        FrameGetGeometry(f, &pos, &size, &parent, &anchors);
        return {pos.x, pos.y, pos.x + size.width, pos.y + size.height};
    }
    static uint32_t AnchorsOf(FrameId f) {
        FramePlacement p{};
        FrameGetPlacement(f, &p);
        return p.anchors;
    }
    // Takes the expected rectangle first and allows 0.01 of rounding on each edge.
    static void ExpectRect(const FrameRect& want, const FrameRect& got) {
        EXPECT_NEAR(want.left, got.left, 0.01f);
        EXPECT_NEAR(want.bottom, got.bottom, 0.01f);
        EXPECT_NEAR(want.right, got.right, 0.01f);
        EXPECT_NEAR(want.top, got.top, 0.01f);
    }
    // The stored record the window's current placement gives.
    PrWindowRecord Stored() const {
        PrWindowRecord r;
        PrGetWindow(kIndex, &r);
        return r;
    }
    // Turns the live placement into a record in the same form as the stored one, without writing
    // to the store. That lets a test tell a window that moved from a move that was also saved.
    PrWindowRecord FromWindow() const {
        FramePlacement p{};
        FrameGetPlacement(window, &p);
        const PrFramePlacement from{p.anchors, {p.left, p.bottom, p.right, p.top}};
        PrWindowRecord r;
        PrWindowFromPlacement(kIndex, &from, &r);
        return r;
    }
    // Whether what is stored is the window's current placement.
    bool StoredIsWindow() const {
        const PrWindowRecord a = FromWindow(), b = Stored();
        return PrWindowRecordEqual(&a, &b) != 0;
    }
    bool StoredIs(const PrWindowRecord& r) const {
        const PrWindowRecord b = Stored();
        return PrWindowRecordEqual(&r, &b) != 0;
    }
    FrameId container = 0, window = 0, overlay = 0;
};

TEST_F(Overlay, ZonesAreTheHandlesFirstThenTheBody) {
    // Points are measured from the overlay's bottom left corner with y upwards, on a rectangle of
    // 200 x 100. A handle reaches 4 units inwards, includes its left edge and leaves out its right
    // and top edges: 196 is still the right handle, while (4, 54) is already the body.
    struct Case {
        float    x, y;
        uint32_t zone;
    } cases[] = {
        {0, 100, UI_PLACE_ZONE_TOP_LEFT},     {3.9f, 96.1f, UI_PLACE_ZONE_TOP_LEFT},
        {200, 100, UI_PLACE_ZONE_TOP_RIGHT},  {199, 1, UI_PLACE_ZONE_BOTTOM_RIGHT},
        {0, 0, UI_PLACE_ZONE_BOTTOM_LEFT},    {100, 99, UI_PLACE_ZONE_TOP},
        {196, 50, UI_PLACE_ZONE_RIGHT},       {100, 0, UI_PLACE_ZONE_BOTTOM},
        {1, 50, UI_PLACE_ZONE_LEFT},          {50, 50, UI_PLACE_ZONE_MOVE},
        {4, 50 + 4, UI_PLACE_ZONE_MOVE},      // just past the left handle's right and top edges
        {-0.5f, 50, UI_PLACE_ZONE_LEFT},      // handles reach outside the rectangle
        {-10, 50, 0},                         {200, 10, 0},
    };
    MakeWindow({100, 100}, {200, 100});
    MakeOverlay();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // The last case, (200, 10), lies on the right edge between two handles and belongs to no
        // zone, since the body leaves out its own right edge.
        EXPECT_EQ(c.zone, UiCtlPlaceZoneAt(c.x, c.y, 200, 100));
        // The hit test answers the same, and leaves the answer alone outside.
        EXPECT_EQ(c.zone ? c.zone : 77u, HitAt(overlay, c.x, c.y, 200, 100, 77));
    }
}

TEST_F(Overlay, WaitsForItsWindowThenLiesOverIt) {
    // The overlay comes first here, with no window for it to find yet.
    MakeOverlay();
    EXPECT_TRUE(UiCtlPlaceIsWaiting(overlay));
    // A window without a size yet: still waiting.
    window = FrameCreate(container, 0, kWindowId, nullptr, 0, nullptr);
    Tick();
    Tick();
    // Finding the window is not enough; the overlay waits until it also has a size.
    EXPECT_TRUE(UiCtlPlaceIsWaiting(overlay));
    FrameSetRect(window, {300, 200}, {240, 120});
    Tick();
    Tick();
    EXPECT_FALSE(UiCtlPlaceIsWaiting(overlay));
    ExpectRect({300, 200, 540, 320}, RectOf(overlay));
}

// The test plays the frame system's part: it sends the press that names the handle, then sets the
// overlay's rectangle as the drag would. The overlay has to fit the window to that rectangle.
TEST_F(Overlay, DraggingTheLeftHandleOfAWindowAtItsLeastWidthKeepsItsRightEdge) {
    MakeWindow({300, 200}, {160, 100}, 0, MinWidthWindow);
    MakeOverlay();
    // The frame system's drag of the left handle narrows the overlay to
    // 120 units (its right edge stays at 460).
    FrameNonclientPartsRecord press{0, 1u << UI_PLACE_ZONE_LEFT, UI_PLACE_ZONE_LEFT, UI_PLACE_ZONE_LEFT};
    FrameDispatch(overlay, FRAME_MSG_NONCLIENT_PARTS, reinterpret_cast<uintptr_t>(&press), 0);
    FrameSetRect(overlay, {340, 200}, {120, 100});
    Tick();
    // The overlay spans 340 to 460 but the window needs 150 units, so its left edge goes to 460 -
    // 150 = 310. Holding the left edge instead would push the window out to 490.
    ExpectRect({310, 200, 460, 300}, RectOf(window));
    // A drag on the top handle keeps the window's bottom edge... and the
    // top edge follows the overlay.
    FrameNonclientPartsRecord top{0, 1u << UI_PLACE_ZONE_TOP, UI_PLACE_ZONE_TOP, UI_PLACE_ZONE_TOP};
    FrameDispatch(overlay, FRAME_MSG_NONCLIENT_PARTS, reinterpret_cast<uintptr_t>(&top), 0);
    // The width of 150 now suits the window, so only the height changes: 200 + 140 puts the top
    // edge at 340.
    FrameSetRect(overlay, {310, 200}, {150, 140});
    Tick();
    ExpectRect({310, 200, 460, 340}, RectOf(window));
    // The drag's end stores where the window is.
    FrameDispatch(overlay, FRAME_MSG_RESIZE_END, 0, 0);
    EXPECT_TRUE(StoredIsWindow());
    EXPECT_FALSE(PrIsWindowDefault(kIndex));
}

TEST_F(Overlay, ArrowsNudgeByOneScreenPixelAtEveryScaleAndAreStoredAtOnce) {
    // Each key code is paired with its direction in screen pixels: 31 up, 28 down, 29 left and 30
    // right.
    struct Case {
        uint32_t key;
        float    dx, dy;
    } keys[] = {{31, 0, 1}, {28, 0, -1}, {29, -1, 0}, {30, 1, 0}};
    for (int32_t tier : {0, 3}) {
        SCOPED_TRACE(tier);
        FrameSetFontSizeTier(tier);
        Tick();
        MakeWindow({300, 200}, {160, 100});
        MakeOverlay();
        FrameSetFocus(overlay);
        // Read after the tier is set, because the size of a pixel in frame units depends on the
        // scale. At 0.5 units a pixel, one key press would move the window by 0.5.
        const float px = FrameGetPixelSize();
        ASSERT_GT(px, 0.0f);
        for (const Case& k : keys) {
            SCOPED_TRACE(k.key);
            // Taken afresh for each key, since the nudges add up on the same window.
            const FrameRect before = RectOf(window);
            KeyDown(k.key);
            KeyUp(k.key);
            Tick();
            const FrameRect after = RectOf(window);
            EXPECT_NEAR(before.left + k.dx * px, after.left, 0.001f);
            EXPECT_NEAR(before.bottom + k.dy * px, after.bottom, 0.001f);
            EXPECT_NEAR(before.right - before.left, after.right - after.left, 0.001f);
            ExpectRect(after, RectOf(overlay));
            EXPECT_TRUE(StoredIsWindow());
        }
        FrameDestroy(overlay);
        FrameDestroy(window);
        // The record is cleared along with the frames, so the second scale does not start from a
        // placement saved at the first.
        PrResetWindow(kIndex);
        Tick();
    }
    // The tier belongs to the frame system and not to a frame, so it is put back after the loop.
    FrameSetFontSizeTier(0);
}

TEST_F(Overlay, AKeepEdgesWindowInTheMiddleIsNeverCentred) {
    const FrameSize screen = FrameGetScreenSize();
    struct Case {
        const char* name;
        uint32_t    style;
        bool        centred;
    } cases[] = {{"plain window", 0, true}, {"keep-edges window", 0x800, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half the window's size is taken off the middle of the screen, which centres it exactly.
        // The key press below moves it by one pixel and makes the overlay choose its anchors, and
        // that near the middle a plain window still counts as centred.
        MakeWindow({screen.width / 2 - 100, screen.height / 2 - 50}, {200, 100}, c.style);
        MakeOverlay();
        FrameSetFocus(overlay);
        KeyDown(30);
        KeyUp(30);
        Tick();
        const uint32_t anchors = AnchorsOf(window);
        // The anchors are split by axis. Zero on an axis means centred there, and the checks for
        // the keep-edges window accept one side but not both together, which would tie it to two
        // edges.
        const uint32_t h = anchors & (UI_PLACE_LEFT | UI_PLACE_RIGHT), v = anchors & (UI_PLACE_BOTTOM | UI_PLACE_TOP);
        if (c.centred) {
            EXPECT_EQ(0u, h);
            EXPECT_EQ(0u, v);
        } else {
            EXPECT_TRUE(h == UI_PLACE_LEFT || h == UI_PLACE_RIGHT) << anchors;
            EXPECT_TRUE(v == UI_PLACE_BOTTOM || v == UI_PLACE_TOP) << anchors;
        }
        FrameDestroy(overlay);
        FrameDestroy(window);
        Tick();
    }
}

TEST_F(Overlay, PaintsTheOutlineHandlesOnlyWithTheFocusAndTheTitle) {
    MakeWindow({300, 200}, {160, 100}, 0, FixedWindow);
    FrameSetTitle(window, Title());
    // Finishes the pending text work so that the title can be drawn by the time its layer is
    // checked.
    TextStub::CompleteAll();
    MakeOverlay();
    Tick();
    EXPECT_EQ(1u, Models(overlay, 0).size());  // the outline only
    EXPECT_FALSE(Models(overlay, 3).empty());  // the title
    FrameSetFocus(overlay);
    Tick();
    EXPECT_EQ(9u, Models(overlay, 0).size());  // and the eight handles
    // An overlay dragged much larger than its window can grow also shows
    // its own dashed rectangle.
    FrameNonclientPartsRecord press{0, 1u << UI_PLACE_ZONE_TOP_RIGHT, UI_PLACE_ZONE_TOP_RIGHT, UI_PLACE_ZONE_TOP_RIGHT};
    FrameDispatch(overlay, FRAME_MSG_NONCLIENT_PARTS, reinterpret_cast<uintptr_t>(&press), 0);
    // The window stays at 160 x 100 while the overlay becomes 200 x 140. The dashed rectangle is
    // the tenth model, after the outline and the eight handles.
    FrameSetRect(overlay, {300, 200}, {200, 140});
    FrameInvalidate(overlay);
    Tick();
    EXPECT_EQ(10u, Models(overlay, 0).size());
}

TEST_F(Overlay, CustomisationBroadcastsDisableAndEndTheOverlays) {
    MakeWindow({300, 200}, {160, 100});
    MakeOverlay();
    // One message serves both ways: 0 disables the overlays and 1 enables them again.
    FrameBroadcast(UI_PLACE_MSG_ENABLE, 0, 0);
    EXPECT_FALSE(FrameIsEnabled(overlay));
    FrameBroadcast(UI_PLACE_MSG_ENABLE, 1, 0);
    EXPECT_TRUE(FrameIsEnabled(overlay));
    FrameBroadcast(UI_PLACE_MSG_END, 0, 0);
    Tick();
    EXPECT_FALSE(FrameIsValid(overlay));
    // Ending the customisation removes the overlay but leaves its window alone.
    EXPECT_TRUE(FrameIsValid(window));
}

TEST_F(Overlay, ADoubleClickOnTheBodyPutsTheStoredPlacementBackKeepingTheOpenFlag) {
    MakeWindow({300, 200}, {160, 100});
    PrWindowRecord first = FromWindow();
    // The record is stored as closed before the overlay is made, so that opening the window later
    // leaves a difference the final check can see.
    first.flags &= ~PR_WINDOW_OPEN;
    PrSetWindow(kIndex, &first);
    MakeOverlay();
    FrameSetFocus(overlay);
    KeyDown(30);
    KeyUp(30);
    Tick();
    PrSetWindowVisible(kIndex, 1);
    // Unless the nudge and the open flag have changed the record, the check at the end would pass
    // without the double click doing anything.
    ASSERT_FALSE(StoredIs(first));
    // The leading 1 marks a double click, where the presses in the other tests send 0.
    FrameNonclientPartsRecord dbl{1, 1u << UI_PLACE_ZONE_MOVE, UI_PLACE_ZONE_MOVE, UI_PLACE_ZONE_MOVE};
    FrameDispatch(overlay, FRAME_MSG_NONCLIENT_PARTS, reinterpret_cast<uintptr_t>(&dbl), 0);
    // The position has to come from before the nudge, but the open flag from now, so the double
    // click must not simply write the old record back.
    PrWindowRecord want = first;
    want.flags |= PR_WINDOW_OPEN;
    EXPECT_TRUE(StoredIs(want));
}

TEST_F(Overlay, AWindowStoredLargerThanTheScreenOrWithANegativeSizeComesBackOnIt) {
    const FrameSize screen = FrameGetScreenSize();
    struct Case {
        // The four numbers are the left, bottom, right and top edges. The last case runs from 400
        // to 250 and from 300 to 200, which makes it -150 wide and -100 high.
        const char* name;
        FramePlacement placement;
    } cases[] = {
        {"larger than the screen", {FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM, -50, -40, screen.width + 400, 300}},
        {"taller than the screen", {FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM, 100, -20, 300, screen.height + 900}},
        {"negative size", {FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM, 400, 300, 250, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = FrameCreate(container, 0, kWindowId, nullptr, 0, nullptr);
        FrameSetPlacement(window, c.placement);
        Tick();
        const PrWindowRecord bad = FromWindow();
        // The bad record has to be in the store before the overlay is made, because the overlay is
        // what brings the window back onto the screen.
        PrSetWindow(kIndex, &bad);
        MakeOverlay();
        Tick();
        const FrameRect r = RectOf(window);
        EXPECT_GE(r.left, 0.0f);
        EXPECT_GE(r.bottom, 0.0f);
        EXPECT_LE(r.right, screen.width + 0.01f);
        EXPECT_LE(r.top, screen.height + 0.01f);
        // Lying within the screen is not enough: a window of no size or a negative one could pass
        // the four checks above.
        EXPECT_GT(r.right - r.left, 0.0f);
        EXPECT_GT(r.top - r.bottom, 0.0f);
        ExpectRect(r, RectOf(overlay));
        // What is stored now is the window on the screen, not the old record.
        EXPECT_FALSE(StoredIs(bad));
        EXPECT_TRUE(StoredIsWindow());
        FrameDestroy(overlay);
        FrameDestroy(window);
        Tick();
    }
}

}  // namespace
