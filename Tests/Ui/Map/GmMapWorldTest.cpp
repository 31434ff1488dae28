// The world map screen: its camera's visible rectangle between the whole
// row and a map unit a pixel, the centre clamp and the pixel conversions;
// in the game view the screen is the bound child 133, zooms in on a click
// in the overview, back out on a held press, pans by a drag of three pixels
// or more, and sends the travel request (a part of a map by its parent, a
// guild hall by its own broadcast, a hidden map never) before it closes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <limits>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Tests/Ui/Map/MapFixture.h"
#include "Engine/Controls/CtlText.h"
#include "Shell/Text.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewWorldMap.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/PlaceholderGmWindows.h"
#include "Ui/Map/GmMapMarkers.h"
#include "Ui/Map/GmMapWindow.h"
#include "Ui/Map/GmMapWorld.h"

namespace {

// The expected numbers rest on row 1: the row is 4096 by 2048 map units, and its bounds leave out
// 64 units on each side. The steps run in order, since each new size or centre changes the state
// that the next rectangle is worked out from.
TEST(MapZoomView, TheRectangleBlendsFromTheWholeRowToAMapUnitAPixel) {
    // Row 1: bounds (64, 64)-(4032, 1984).
    MapZoomView z;
    MapZoomViewInit(&z, 1);
    EXPECT_EQ(z.rowSize[0], 8 * 512);
    EXPECT_EQ(z.rowSize[1], 4 * 512);
    MapZoomViewSetSize(&z, 800, 600);
    // Half the frame is 400 by 300, so the asked centre (100, 100) is pushed to 64 + 400 and 64 +
    // 300. The last argument moves the spring's current value at once, which lets the checks read
    // it without a step.
    MapZoomViewSetCenter(&z, {100, 100}, true);
    // Zoomed in, the centre keeps half the frame inside the bounds.
    EXPECT_EQ(z.spring.current[0], 464);
    EXPECT_EQ(z.spring.current[1], 364);
    // Blend 1 is the clamped centre plus and minus half the frame: 464 - 400 = 64 to 864. Blend 0
    // ignores that centre and takes the row's middle: 1920 / 600 = 3.2, 800 x 3.2 = 2560, so 2048
    // - 1280 = 768 to 3328. In between, each edge is mixed by itself: (64 + 768) / 2 = 416 and
    // (864 + 3328) / 2 = 2096.
    const struct {
        float blend;
        float rect[4];
    } cases[] = {
        {1, {64, 64, 864, 664}},
        // A wide frame fits the row's height: 3.2 map units a pixel.
        {0, {768, 64, 3328, 1984}},
        {0.5f, {416, 64, 2096, 1324}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blend);
        MapZoomViewSetBlend(&z, c.blend);
        const float* r = MapZoomViewRect(&z);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], c.rect[i], 1e-3) << i;
    }
    // A tall frame fits the row's width.
    MapZoomViewSetSize(&z, 600, 800);
    // Neither the smaller nor the larger ratio wins in both shapes. The 800 x 600 frame took 1920
    // / 600 = 3.2 over 3968 / 800 = 4.96, while this one takes 3968 / 600 = 6.61 over 1920 / 800 =
    // 2.4.
    MapZoomViewSetBlend(&z, 0);
    const float* r = MapZoomViewRect(&z);
    EXPECT_NEAR(r[0], 64, 1e-2);
    EXPECT_NEAR(r[2], 4032, 1e-2);
    // A frame wider than the row keeps the middle; a NaN target stays in.
    MapZoomViewSetSize(&z, 5000, 600);
    // Half of 5000 is more than the row has on either side, so the lower limit would lie above the
    // upper one; the clamp answers (64 + 4032) / 2 instead.
    EXPECT_EQ(MapZoomViewClamp(&z, {100, 100}).x, 2048);
    // Comparisons with a NaN are false, so a plain pair of limit checks would let it through into
    // the spring. Only finiteness is required here, not a particular point.
    const GmMapPoint n = MapZoomViewClamp(&z, {std::nanf(""), std::nanf("")});
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y));
}

// Map y grows downwards while pixel y grows upwards, so the conversion flips y: pixel row 0 is the
// rectangle's lower edge, 350, and row 600 its upper edge, 50. Here 400 map units cover 800
// pixels, two pixels a unit, so (123, 77) lies at pixel (46, 546).
TEST(MapZoomView, PixelsCountUpwardsFromTheBottomAndConvertBothWays) {
    const float rect[4] = {100, 50, 500, 350}, frame[2] = {800, 600};
    const GmMapPoint bottomLeft = GmMapWorldPixelToMap(rect, frame, 0, 0);
    EXPECT_EQ(bottomLeft.x, 100);
    EXPECT_EQ(bottomLeft.y, 350);
    const GmMapPoint topRight = GmMapWorldPixelToMap(rect, frame, 800, 600);
    EXPECT_EQ(topRight.x, 500);
    EXPECT_EQ(topRight.y, 50);
    for (const GmMapPoint m : {GmMapPoint{123, 77}, GmMapPoint{499, 51}, GmMapPoint{300, 200}}) {
        const GmMapPoint px = GmMapWorldMapToPixel(rect, frame, m);
        const GmMapPoint back = GmMapWorldPixelToMap(rect, frame, px.x, px.y);
        EXPECT_NEAR(back.x, m.x, 1e-3);
        EXPECT_NEAR(back.y, m.y, 1e-3);
    }
}

constexpr uint32_t kMap = 10, kPart = 11, kHidden = 12, kHall = 13;
// What ListenerProc heard, kept outside the fixture because a frame procedure is a plain function
// without access to the test. It is emptied before each travel case and in TearDown.
std::vector<std::vector<uint32_t>> g_broadcasts;
// Copies the words out during the call, so the checks don't depend on how long the sender keeps
// them. A travel request carries four words and a hall request one, so no more than that may be
// read. Every message still goes on to the next handler.
uint32_t ListenerProc(FrameMsgRecord* rec, uintptr_t wp, uintptr_t lp) {
    if ((rec->msg == GM_MAP_WORLD_TRAVEL || rec->msg == GM_MAP_WORLD_HALL_TRAVEL) && wp) {
        const auto* words = reinterpret_cast<const uint32_t*>(wp);
        g_broadcasts.push_back(rec->msg == GM_MAP_WORLD_TRAVEL
                                   ? std::vector<uint32_t>{rec->msg, words[0], words[1], words[2], words[3]}
                                   : std::vector<uint32_t>{rec->msg, words[0]});
    }
    return FrameCallNext(rec, wp, lp);
}

// Runs the world map inside a real game view but feeds it size, mouse, timer and render messages
// by hand, so the tests choose both the pixels and the time that passes.
class GmMapWorldTest : public gmwindowtest::WindowTest {
protected:
    void SetUp() override {
        // Taken before anything below can change the clock; TearDown uses it to decide whether the
        // real clock must come back.
        timeMode = TimeGetMode();
        gmwindowtest::WindowTest::SetUp();
        // The argument is read before the new block becomes current, so the block's clock goes on
        // from the present time instead of starting at 0.
        block = maptest::Context(TimeGetMs());
        CharCliGet();
        if (!GmContextExists()) GmContextCreate();
        MissionDef m{};
        m.continent = 1;
        const uint32_t r[4] = {1000, 500, 1384, 788};
        std::copy(r, r + 4, m.outpostRect);
        ConstMissionPlaceholderSet(kMap, m);
        // The part, the hidden map and the hall are copies of m, so each differs from the ordinary
        // map only in the fields that decide how travel treats it.
        MissionDef part = m;
        part.flags = 0x8000000;
        part.parentMap = kMap;
        ConstMissionPlaceholderSet(kPart, part);
        MissionDef hidden = m;
        hidden.flags = 0x10000;
        ConstMissionPlaceholderSet(kHidden, hidden);
        MissionDef hall = m;
        hall.mapType = 4;
        ConstMissionPlaceholderSet(kHall, hall);
        MsCliTestSetMap(kMap);
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        // 36864 x 27648 is 96 times the 384 x 288 of outpostRect, the same factor on both axes.
        MapInstall(MapCreate(0, 36864, 27648, &progress));
        GmMapBindGameWindows();
    }
    // Undoes SetUp: the procedures are unbound and the view destroyed while the map, missions and
    // contexts it may use still exist.
    void TearDown() override {
        GmViewBindWorldMapProc(nullptr);
        GmWindowBindProc(GM_WINDOW_MAP_WINDOW, GmPlaceholderUnboundProc);
        if (FrameIsValid(view)) FrameDestroy(view);
        MapInstall(nullptr);
        ConstMissionPlaceholderReset();
        MsCliTestSetMap(0);
        // The block stops being the current context before it is destroyed, so nothing is left
        // pointing at it.
        ExeSetContext(nullptr);
        PropDestroy(block);
        gmwindowtest::WindowTest::TearDown();
        if (timeMode == TIME_MODE_REAL) TimeUseRealClock();
        if (GmContextExists()) GmContextDestroy();
        g_broadcasts.clear();
    }
    // Opening is a toggle, so a test that opens the screen twice destroys it in between. The
    // checks are EXPECTs because gtest's ASSERT macros can't be used in a function that returns a
    // value; callers therefore test the result for null themselves.
    CMapWorld* Open() {
        GmViewToggleWorldMap(view);
        screen = FrameGetChild(view, GM_VIEW_CHILD_WORLD_MAP);
        EXPECT_TRUE(FrameIsValid(screen));
        CMapWorld* w = GmMapWorldGet(screen);
        EXPECT_NE(w, nullptr);
        if (w) {
            // The mouse and pan numbers in the tests assume this 800 x 600 size, and Mouse has its
            // halves built in.
            const FrameClientInfo info{800, 600, 0, 0, 800, 600};
            GmMapWorldHandle(w, FRAME_MSG_CLIENT_RECT, reinterpret_cast<uintptr_t>(&info), 0);
        }
        return w;
    }
    // Turns pixels counted from the bottom left into -1..1 view space: pixel (600, 450) becomes
    // (0.5, 0.5). `held` is a mask with one bit per button still down, so a release passes 0.
    void Mouse(CMapWorld* w, uint32_t msg, float px, float py, uint32_t button, uint32_t held) {
        // Pixels to the view space the frame hands over.
        const FrameMouseRecord m{button, 0, px / 400 - 1, py / 300 - 1, 1, held, 0};
        GmMapWorldHandle(w, msg, reinterpret_cast<uintptr_t>(&m), 0);
    }
    // Moves the animations on by `seconds` without waiting. It doesn't fire timers; the tests send
    // those themselves.
    void Advance(CMapWorld* w, float seconds) {
        const FrameRenderRecord t{seconds};
        GmMapWorldHandle(w, FRAME_MSG_BEFORE_RENDER, reinterpret_cast<uintptr_t>(&t), 0);
    }
    // Set by Open and owned by the view as its child.
    FrameId    screen = 0;
    PropBlock* block = nullptr;
    uint32_t   timeMode = 0;
};

TEST_F(GmMapWorldTest, TheScreenZoomsInOnAClickZoomsOutOnAHeldPressAndPansOnADrag) {
    CMapWorld* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(FrameHasHandler(screen, GmMapWorldProc));
    EXPECT_EQ(w->row, 1);
    EXPECT_TRUE(w->largeRow);
    // The player's place is not known yet: the overview of the whole row.
    EXPECT_EQ(w->state, GM_MAP_WORLD_OVERVIEW);
    EXPECT_EQ(w->zoom.blend, 0);

    // A click in the overview zooms in on the clicked point over 0.4 s.
    const float* r = MapZoomViewRect(&w->zoom);
    // In the overview a pixel is 3.2 map units, so the click means x = 768 + 600 x 3.2 = 2688 and
    // y = 1984 - 450 x 3.2 = 544. That is more than half a frame inside the bounds, so the target
    // isn't clamped.
    const GmMapPoint clicked = GmMapWorldPixelToMap(r, w->zoom.frame, 600, 450);
    // The press alone starts the zoom; the release that follows must not disturb it.
    Mouse(w, FRAME_MSG_MOUSE_DOWN, 600, 450, FRAME_BUTTON_LEFT, 1u << FRAME_BUTTON_LEFT);
    EXPECT_EQ(w->state, GM_MAP_WORLD_ZOOMING_IN);
    EXPECT_NEAR(w->zoom.spring.target[0], clicked.x, 1e-2);
    EXPECT_NEAR(w->zoom.spring.target[1], clicked.y, 1e-2);
    Mouse(w, FRAME_MSG_MOUSE_UP, 600, 450, FRAME_BUTTON_LEFT, 0);
    // The blend follows s(t) = 3t² - 2t³ over the 0.4 s, so half the time gives exactly half the
    // blend.
    Advance(w, 0.2f);  // half way: s(0.5) = 0.5
    EXPECT_EQ(w->state, GM_MAP_WORLD_ZOOMING_IN);
    EXPECT_NEAR(w->zoom.blend, 0.5f, 1e-5);
    Advance(w, 0.2f);
    EXPECT_EQ(w->state, GM_MAP_WORLD_ZOOMED_IN);
    EXPECT_EQ(w->zoom.blend, 1);
    r = MapZoomViewRect(&w->zoom);
    EXPECT_NEAR(r[2] - r[0], 800, 1e-2);  // a map unit a pixel
    EXPECT_NEAR((r[0] + r[2]) / 2, clicked.x, 1e-2);

    // A press held 0.2 s without moving zooms out again.
    Mouse(w, FRAME_MSG_MOUSE_MOVE, 400, 300, FRAME_BUTTON_NONE, 0);
    Mouse(w, FRAME_MSG_MOUSE_DOWN, 400, 300, FRAME_BUTTON_LEFT, 1u << FRAME_BUTTON_LEFT);
    EXPECT_TRUE(w->timerArmed);
    // The timer's number comes in the first argument: 1 is the held press, 0 the delayed close
    // after travelling.
    GmMapWorldHandle(w, FRAME_MSG_TIMER, 1, 0);
    EXPECT_EQ(w->state, GM_MAP_WORLD_ZOOMING_OUT);
    Mouse(w, FRAME_MSG_MOUSE_UP, 400, 300, FRAME_BUTTON_LEFT, 0);
    // A quarter of the 0.4 s has gone, leaving t = 0.75: 3 x 0.5625 - 2 x 0.421875 = 0.84375.
    Advance(w, 0.1f);  // s(1 - 0.25)
    EXPECT_NEAR(w->zoom.blend, 0.84375f, 1e-5);
    Advance(w, 0.3f);
    EXPECT_EQ(w->state, GM_MAP_WORLD_OVERVIEW);
    EXPECT_EQ(w->zoom.blend, 0);

    // Zoomed in again, a left drag pans from three pixels on, by exactly
    // the pointer's movement; releasing ends it and stops the hold.
    Mouse(w, FRAME_MSG_MOUSE_DOWN, 400, 300, FRAME_BUTTON_LEFT, 1u << FRAME_BUTTON_LEFT);
    Advance(w, 0.4f);
    Mouse(w, FRAME_MSG_MOUSE_UP, 400, 300, FRAME_BUTTON_LEFT, 0);
    ASSERT_EQ(w->state, GM_MAP_WORLD_ZOOMED_IN);
    // The press at the frame's middle zoomed in on the row's middle, (2048, 1024), which leaves
    // room on all sides. The pan below therefore shows the pointer's full movement with nothing
    // lost to the clamp.
    const float x0 = w->zoom.spring.current[0], y0 = w->zoom.spring.current[1];
    Mouse(w, FRAME_MSG_MOUSE_DOWN, 400, 300, FRAME_BUTTON_LEFT, 1u << FRAME_BUTTON_LEFT);
    // Two pixels are still a press: the hold timer keeps running and the map stays put.
    Mouse(w, FRAME_MSG_MOUSE_MOVE, 402, 300, FRAME_BUTTON_NONE, 1u << FRAME_BUTTON_LEFT);
    EXPECT_EQ(w->state, GM_MAP_WORLD_ZOOMED_IN);
    EXPECT_TRUE(w->timerArmed);
    // The third pixel makes it a drag and must stop the timer, or the hold would zoom out in the
    // middle of a pan. Panning counts from the previous pointer position, 402, not from the press
    // at 400, so this move shifts the centre by 1 and not by 3.
    Mouse(w, FRAME_MSG_MOUSE_MOVE, 403, 300, FRAME_BUTTON_NONE, 1u << FRAME_BUTTON_LEFT);
    EXPECT_EQ(w->state, GM_MAP_WORLD_PANNING);
    EXPECT_FALSE(w->timerArmed);
    Mouse(w, FRAME_MSG_MOUSE_MOVE, 353, 340, FRAME_BUTTON_NONE, 1u << FRAME_BUTTON_LEFT);
    // The pointer went 1 pixel right once panning began, then 50 left and
    // 40 up: the map follows it.
    EXPECT_NEAR(w->zoom.spring.current[0], x0 - 1 + 50, 1e-2);
    // The pointer's 40 pixels up add to y because map y grows downwards: as the picture moves up,
    // the centre slides to a larger y.
    EXPECT_NEAR(w->zoom.spring.current[1], y0 + 40, 1e-2);
    Mouse(w, FRAME_MSG_MOUSE_UP, 353, 340, FRAME_BUTTON_LEFT, 0);
    EXPECT_EQ(w->state, GM_MAP_WORLD_ZOOMED_IN);
    // The middle button pans at once.
    Mouse(w, FRAME_MSG_MOUSE_DOWN, 353, 340, FRAME_BUTTON_MIDDLE, 1u << FRAME_BUTTON_MIDDLE);
    // No movement is needed first, unlike with the left button.
    EXPECT_EQ(w->state, GM_MAP_WORLD_PANNING);
}

TEST_F(GmMapWorldTest, TravelAsksForTheMapOrItsParentAndTheScreenClosesAfterwards) {
    const FrameId listener = FrameCreate(root, 0, 902, ListenerProc, 0, u"Listener");
    FrameRegisterBroadcast(listener, GM_MAP_WORLD_TRAVEL);
    FrameRegisterBroadcast(listener, GM_MAP_WORLD_HALL_TRAVEL);
    CMapWorld* w = Open();
    ASSERT_NE(w, nullptr);
    // The part of a map is asked for under its parent's number, with 2, 3 and 4 passed on
    // unchanged; the hall's request drops them. Map 877 was never set up and is refused like the
    // hidden one: false, and nothing sent.
    const struct {
        uint32_t              map;
        bool                  asked;
        std::vector<uint32_t> sent;
    } cases[] = {
        {kMap, true, {GM_MAP_WORLD_TRAVEL, kMap, 2, 3, 4}},
        {kPart, true, {GM_MAP_WORLD_TRAVEL, kMap, 2, 3, 4}},
        {kHall, true, {GM_MAP_WORLD_HALL_TRAVEL, kHall}},
        {kHidden, false, {}},
        {877, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        g_broadcasts.clear();
        // A request that succeeds doesn't close the screen at once, so the same w serves all the
        // cases.
        EXPECT_EQ(GmMapWorldTravel(w, c.map, 2, 3, 4), c.asked);
        if (c.asked) {
            ASSERT_EQ(g_broadcasts.size(), 1u);
            EXPECT_EQ(g_broadcasts[0], c.sent);
        } else {
            EXPECT_TRUE(g_broadcasts.empty());
        }
    }
    // Half a second later the screen closes itself through the view.
    EXPECT_NE(FrameGetUserData(screen), uintptr_t(GM_VIEW_MAP_CLOSING));
    // The close timer is sent by hand instead of waiting. It marks the screen as closing but
    // doesn't destroy it yet, so its user data can still be read.
    GmMapWorldHandle(w, FRAME_MSG_TIMER, 0, 0);
    EXPECT_EQ(FrameGetUserData(screen), uintptr_t(GM_VIEW_MAP_CLOSING));
    FrameDestroy(listener);
}

}  // namespace

namespace {
// Collects ids line by line without a real parser. In the JSON it finds at most one id a line,
// written exactly as "id": with one space and then a bare number. In the text file it skips blank
// lines, # lines and lines without a tab, and reads the number in front. A file that can't be
// opened gives an empty set.
std::set<uint32_t> DataIds(const char* file, bool json) {
    std::ifstream      in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/" + file);
    std::set<uint32_t> ids;
    for (std::string line; std::getline(in, line);) {
        if (json) {
            const size_t at = line.find("\"id\": ");
            if (at != std::string::npos) ids.insert(uint32_t(std::stoul(line.substr(at + 6))));
        } else if (!line.empty() && line[0] != '#' && line.find('\t') != std::string::npos) {
            ids.insert(uint32_t(std::stoul(line)));
        }
    }
    return ids;
}
}  // namespace

// Every text and picture the map window and the world map screen ask the
// game data for is in the data the tools build.
TEST(GmMapData, TheMapWindowsTextsAndPicturesAreInTheGameData) {
    const std::set<uint32_t> texts = DataIds("texts-en.txt", false), images = DataIds("images.json", true);
    // Tells a missing or unreadable file apart from missing ids, which would otherwise be reported
    // one by one.
    ASSERT_FALSE(texts.empty());
    ASSERT_FALSE(images.empty());
    for (uint32_t id : {uint32_t(GM_MAP_WINDOW_TITLE_TEXT), uint32_t(GM_MAP_WINDOW_TITLE_NAMED_TEXT),
                        uint32_t(GM_MAP_WORLD_CLOSE_TEXT), uint32_t(GM_MAP_WORLD_CAPTION_TEXT),
                        uint32_t(GM_MAP_WORLD_CAPTION_OBSERVER_TEXT)})
        EXPECT_TRUE(texts.count(id)) << "text " << id;
    for (uint32_t id : {uint32_t(GM_MAP_WINDOW_ARROW_FILE), uint32_t(GM_MAP_WINDOW_ARROW_OBSERVER_FILE),
                        uint32_t(GM_MAP_WINDOW_DRAG_CURSOR_FILE), uint32_t(GM_MAP_MARKER_FOCUS_FILE),
                        uint32_t(GM_MAP_FLAG_FILE), 50465u, 50466u, uint32_t(GM_MAP_WORLD_CURSOR_ZOOM_OUT),
                        uint32_t(GM_MAP_WORLD_CURSOR_ZOOM_IN), uint32_t(GM_MAP_WORLD_CURSOR_PAN)})
        EXPECT_TRUE(images.count(id)) << "image " << id;
}

// Each row gives one output coordinate of the picture, which runs from 0 to 1, with the shift in
// the fourth column. The quarter turn maps (u, v) to (v, 1 - u): the corner (0, 0) goes to (0, 1),
// while (0.5, 0.5) stays.
TEST(GmMapWorldArrow, TheArrowTurnsAboutThePicturesCentreOntoTheLookDirection) {
    const struct {
        float x, y;
        float row0[4], row1[4];
    } cases[] = {
        {0, 1, {1, 0, 0, 0}, {0, 1, 0, 0}},    // looking up the map: as drawn
        {1, 0, {0, 1, 0, 0}, {-1, 0, 0, 1}},   // a quarter turn
        {0, -1, {-1, 0, 0, 1}, {0, -1, 0, 1}}, // half a turn
    };
    for (const auto& c : cases) {
        float rows[3][4];
        GmMapWorldArrowRows(c.x, c.y, rows);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(rows[0][i], c.row0[i]) << c.x << "," << c.y << " " << i;
            EXPECT_FLOAT_EQ(rows[1][i], c.row1[i]) << c.x << "," << c.y << " " << i;
        }
    }
    // Whatever the direction, the picture's centre stays where it is.
    for (float a = 0; a < 6.3f; a += 0.7f) {
        float rows[3][4];
        GmMapWorldArrowRows(std::sin(a), std::cos(a), rows);
        // A turn about the origin would carry the centre away; the shift in the fourth column has
        // to make up for it at slanted angles too, where no entry is a plain 0 or 1.
        EXPECT_NEAR(rows[0][0] * 0.5f + rows[0][1] * 0.5f + rows[0][3], 0.5f, 1e-6);
        EXPECT_NEAR(rows[1][0] * 0.5f + rows[1][1] * 0.5f + rows[1][3], 0.5f, 1e-6);
    }
}

TEST_F(GmMapWorldTest, ObserversSeeNoArrowAndPlayersSeeItOnTheirPoint) {
    for (const bool observing : {false, true}) {
        SCOPED_TRACE(observing);
        // Set before Open so that the screen is built in that state. The setting outlives the
        // screen and TearDown doesn't reset it, so the test puts it back at its end.
        MsCliPlaceholderSetObserving(observing ? 1 : 0);
        CMapWorld* w = Open();
        ASSERT_NE(w, nullptr);
        const FrameId arrow = FrameGetChild(screen, GM_MAP_WORLD_CHILD_ARROW);
        ASSERT_TRUE(FrameIsValid(arrow));
        // The arrow's frame exists for observers as well; it is only disabled.
        EXPECT_EQ(FrameIsEnabled(arrow), !observing);
        FramePoint at{0, 0};
        EXPECT_EQ(GmMapWorldArrowPlace(w, &at), !observing);
        if (!observing) {
            const GmMapPoint p = GmMapWorldMapToPixel(MapZoomViewRect(&w->zoom), w->zoom.frame, GmMapWorldPlayerPoint(w));
            // The place is 16 pixels left of and below the player's point, as pixels count
            // upwards.
            EXPECT_FLOAT_EQ(at.x, p.x - 16);
            EXPECT_FLOAT_EQ(at.y, p.y - 16);
        }
        // Without this the next Open would toggle a screen that is already there. w must not be
        // used afterwards.
        FrameDestroy(screen);
    }
    MsCliPlaceholderSetObserving(0);
}

TEST_F(GmMapWorldTest, TheCaptionNamesTheCurrentMapExceptToObservers) {
    constexpr uint32_t kName = 4321;
    // A copy, since the stored definition is read-only; it is put back under the same number
    // before the screen opens and reads its name.
    MissionDef m = *ConstMissionGet(kMap);
    m.nameTextId = kName;
    ConstMissionPlaceholderSet(kMap, m);
    const struct {
        bool            observing;
        const TextWord* want;
    } cases[] = {
        {false, TextEncodeIdArgs(GM_MAP_WORLD_CAPTION_TEXT, TEXT_PARAM_SEG1, TextEncodeId(kName), TEXT_PARAM_END)},
        {true, TextEncodeId(GM_MAP_WORLD_CAPTION_OBSERVER_TEXT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.observing);
        MsCliPlaceholderSetObserving(c.observing ? 1 : 0);
        ASSERT_NE(Open(), nullptr);
        const FrameId caption = FrameGetChild(screen, GM_MAP_WORLD_CHILD_CAPTION);
        ASSERT_TRUE(FrameIsValid(caption));
        // Delivers the pending texts; the caption is read only after that.
        frtest::TextStub::CompleteAll();
        Array<char16_t> text{};
        CtlTextGetText(caption, &text);
        EXPECT_EQ(std::u16string(text.data), gmwindowtest::Shown(c.want));
        // The array belongs to the caller and has to be released for each case.
        ArrayDestroy(&text);
        FrameDestroy(screen);
    }
    MsCliPlaceholderSetObserving(0);
}
