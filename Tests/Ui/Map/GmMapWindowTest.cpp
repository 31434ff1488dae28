// The map window in the game view: the registry row opens it once the map
// library binds it, with its title and ground layer; wheel notches and
// right-button drags zoom within 1.0 to 3.5, a left-button drag pans by
// exactly the pointer's movement and the view does not spring back while the
// player stands; drops are accepted only inside the current map, for drags
// of kind 0; Ctrl+Shift+click pings only where the instance allows it.
// The ground shows the active quest's marker; on maps that show every
// marker it is the map's own picture in tiles, inside a ring that follows
// what is visible.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Const/Const.h"
#include "Client/Const/ConstWorld.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliMap.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Shell/Text.h"
#include "Tests/Engine/Agent/AgTestWorld.h"
#include "Tests/Engine/AgentView/AvKindAgent.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Tests/Ui/Map/MapFixture.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/PlaceholderGmWindows.h"
#include "Ui/Map/GmMapHelpers.h"
#include "Ui/Map/GmMapMarkers.h"
#include "Ui/Map/GmMapTileLayer.h"
#include "Ui/Map/GmMapWindow.h"

using gmwindowtest::Shown;
using gmwindowtest::Str;

namespace {

constexpr uint32_t kMap = 10, kNamedMap = 12, kNameText = 4321;

class GmMapWindowTest : public gmwindowtest::WindowTest {
protected:
    void SetUp() override {
        timeMode = TimeGetMode();
        gmwindowtest::WindowTest::SetUp();
        // The character client's context (the explored mask the ground
        // shades with).
        block = maptest::Context(TimeGetMs());
        CharCliGet();
        if (!GmContextExists()) GmContextCreate();
        GmContextGet()->mapZoom = 1.0f;
        MissionDef m{};
        m.continent = 1;  // row 1: bounds 64..4032 x 64..1984
        const uint32_t r[4] = {1000, 500, 1384, 788};
        std::copy(r, r + 4, m.outpostRect);
        ConstMissionPlaceholderSet(kMap, m);
        m.nameTextId = kNameText;
        ConstMissionPlaceholderSet(kNamedMap, m);
        MsCliTestSetMap(kMap);
        // A 36864 x 27648 map: extents (-18432, -13824, 18432, 13824), 384 x
        // 288 map units, the size of the map's rectangle.
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        MapInstall(MapCreate(0, 36864, 27648, &progress));
        GmMapBindGameWindows();
    }
    void TearDown() override {
        GmWindowBindProc(GM_WINDOW_MAP_WINDOW, GmPlaceholderUnboundProc);
        if (FrameIsValid(view)) FrameDestroy(view);
        MapInstall(nullptr);
        MsCliPlaceholderSetInstanceFlag4(0);
        MsCliPlaceholderSetObserving(0);
        MsCliTestSetInstanceType(0);
        ConstMissionPlaceholderReset();
        MsCliTestSetMap(0);
        ExeSetContext(nullptr);
        PropDestroy(block);
        gmwindowtest::WindowTest::TearDown();
        // The frame system's tests run on context clocks; this binary's
        // others on the real one.
        if (timeMode == TIME_MODE_REAL) TimeUseRealClock();
        if (GmContextExists()) GmContextDestroy();
    }
    // Opens the window at 400 x 300 pixels.
    CMapWindow* Open() {
        frame = GmViewToggleWindow(view, GM_WINDOW_MAP_WINDOW, true, 0);
        EXPECT_TRUE(FrameIsValid(frame));
        CMapWindow* w = GmMapWindowGet(frame);
        EXPECT_NE(w, nullptr);
        if (w) GmMapViewSetSize(&w->view, 400, 300);
        return w;
    }
    // What the window's procedure does with a frame message.
    uint32_t Send(uint32_t msg, const void* record) {
        return GmMapWindowHandle(GmMapWindowGet(frame), msg, reinterpret_cast<uintptr_t>(record), 0);
    }
    void Mouse(uint32_t msg, float x, float y, uint32_t held, uint32_t mods = 0, uint32_t button = 0) {
        const FrameMouseRecord m{button, 0, x, y, 1, held, mods};
        Send(msg, &m);
    }
    void Tick(float dt) {
        const FrameRenderRecord r{dt};
        Send(FRAME_MSG_BEFORE_RENDER, &r);
    }
    static float Centre(const CMapWindow* w, int axis) { return w->view.spring.current[axis]; }
    FrameId    frame = 0;
    PropBlock* block = nullptr;
    uint32_t   timeMode = 0;
};

}  // namespace

TEST_F(GmMapWindowTest, TheRowOpensTheBoundWindowWithItsTitleAndGround) {
    CMapWindow* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(FrameHasHandler(frame, GmMapWindowProc));
    EXPECT_FALSE(FrameHasHandler(frame, GmPlaceholderUnboundProc));
    // Normalised mouse points: the style query asks for them.
    EXPECT_NE(FrameTestStyle(frame, FRAME_STYLE_CLIP_CHILDREN), 0u);
    frtest::TextStub::CompleteAll();
    EXPECT_EQ(Str(FrameGetTitle(frame)), Shown(TextEncodeId(GM_MAP_WINDOW_TITLE_TEXT)));
    // The ground, then the server's markers (no hero flags in a town).
    ASSERT_EQ(w->layers.size(), 2u);
    EXPECT_NE(dynamic_cast<CMapTileLayer*>(w->layers[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<CMapMarkerLayer*>(w->layers[1].get()), nullptr);
    EXPECT_NE(w->arrow, nullptr);
    // The window shows the map's rectangle on row 1, centred on its middle
    // until the player is known.
    EXPECT_EQ(w->view.worldRow, 1);
    // A named map puts its name beside the window's.
    GmViewToggleWindow(view, GM_WINDOW_MAP_WINDOW, false, 0);
    EXPECT_EQ(GmMapWindowGet(frame), nullptr);
    MsCliTestSetMap(kNamedMap);
    Open();
    frtest::TextStub::CompleteAll();
    EXPECT_EQ(Str(FrameGetTitle(frame)),
              Shown(TextEncodeIdArgs(GM_MAP_WINDOW_TITLE_NAMED_TEXT, TEXT_PARAM_SEG1,
                                     TextEncodeId(GM_MAP_WINDOW_TITLE_TEXT), TEXT_PARAM_SEG2,
                                     TextEncodeId(kNameText), TEXT_PARAM_END)));
}

TEST_F(GmMapWindowTest, TheWheelAndTheRightButtonZoomWithinOneToThreeAndAHalf) {
    CMapWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Five notches up take the zoom from 1.0 to 3.5; more change nothing.
    for (int i = 0; i < 7; ++i) Mouse(FRAME_MSG_MOUSE_WHEEL, 0, 0, 0, 0, 120);
    EXPECT_EQ(GmContextGet()->mapZoom, 3.5f);
    // A notch down (a negative amount) takes half a unit off.
    Mouse(FRAME_MSG_MOUSE_WHEEL, 0, 0, 0, 0, uint32_t(-120));
    EXPECT_EQ(GmContextGet()->mapZoom, 3.0f);
    // A right-button drag over the whole frame height (2 in view space)
    // changes the zoom by 0.5.
    Mouse(FRAME_MSG_MOUSE_DOWN, 0, -1, 1u << FRAME_BUTTON_RIGHT, 0, FRAME_BUTTON_RIGHT);
    ASSERT_TRUE(w->dragging);
    Mouse(FRAME_MSG_MOUSE_MOVE, 0, 1, 1u << FRAME_BUTTON_RIGHT);
    EXPECT_FLOAT_EQ(GmContextGet()->mapZoom, 3.5f);
    Mouse(FRAME_MSG_MOUSE_MOVE, 0, -1, 1u << FRAME_BUTTON_RIGHT);
    Mouse(FRAME_MSG_MOUSE_MOVE, 0, -3, 1u << FRAME_BUTTON_RIGHT);
    EXPECT_FLOAT_EQ(GmContextGet()->mapZoom, 2.5f);
    Mouse(FRAME_MSG_MOUSE_UP, 0, -3, 0);
    EXPECT_FALSE(w->dragging);
}

TEST_F(GmMapWindowTest, ALeftDragPansByThePointersMovementAndTheViewStaysWhileThePlayerStands) {
    CMapWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Zoom 2: 200 x 150 map units visible, well inside row 1's bounds.
    GmMapSetZoom(&w->view, 2.0f);
    GmMapViewSetCenter(&w->view, {1200, 650}, true);
    Mouse(FRAME_MSG_MOUSE_DOWN, 0.5f, 0.5f, 1u << FRAME_BUTTON_LEFT, 0, FRAME_BUTTON_LEFT);
    ASSERT_TRUE(w->dragging);
    // The pointer moves a quarter of the width right and a fifth of the
    // height up: the map follows it, so the centre moves 25 map units left
    // and 15 down.
    Mouse(FRAME_MSG_MOUSE_MOVE, 0.75f, 0.7f, 1u << FRAME_BUTTON_LEFT);
    EXPECT_NEAR(Centre(w, 0), 1200 - 25, 1e-3);
    EXPECT_NEAR(Centre(w, 1), 650 + 15, 1e-3);
    Mouse(FRAME_MSG_MOUSE_UP, 0.75f, 0.7f, 0);
    for (int i = 0; i < 120; ++i) Tick(1.0f / 30);
    EXPECT_NEAR(Centre(w, 0), 1175, 1e-3);
    EXPECT_NEAR(Centre(w, 1), 665, 1e-3);
}

TEST_F(GmMapWindowTest, DropsCountOnlyInsideTheCurrentMapAndOnlyForDragsOfKindZero) {
    CMapWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // At zoom 1 the frame shows 400 x 300 map units around (1200, 650),
    // about the map's rectangle (1000..1384 x 500..788): view space x of 0.5
    // is map x 1300.
    GmMapViewSetCenter(&w->view, {1200, 650}, true);
    struct Case {
        float    x, y;
        uint32_t kind;
        uint32_t accepted;
    } cases[] = {{0.5f, 0.5f, 0, 1}, {-0.99f, 0.99f, 0, 1}, {0.5f, 0.5f, 1, 0}, {0.5f, 0.5f, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " kind " << c.kind);
        uint32_t             accept = 7;
        const FrameDragRecord d{c.x, c.y, c.kind, nullptr, reinterpret_cast<uintptr_t>(&accept), 0, 0};
        Send(FRAME_MSG_DROP_QUERY, &d);
        EXPECT_EQ(accept, c.kind == 0 ? c.accepted : 7u);
    }
    // Zoomed out past the map (a row wider than the map): points beside the
    // map's rectangle are refused.
    w->view.bounds[0] = 0;
    w->view.bounds[2] = 4000;
    GmMapViewSetSize(&w->view, 800, 300);
    GmMapViewSetCenter(&w->view, {1200, 650}, true);
    uint32_t              accept = 7;
    const FrameDragRecord outside{0.9f, 0, 0, nullptr, reinterpret_cast<uintptr_t>(&accept), 0, 0};
    Send(FRAME_MSG_DROP_QUERY, &outside);
    EXPECT_EQ(accept, 0u);
}

TEST_F(GmMapWindowTest, CtrlShiftClickPingsOnlyWhereTheInstanceAllowsIt) {
    CMapWindow* w = Open();
    ASSERT_NE(w, nullptr);
    constexpr uint32_t kCtrlShift = 2 | 4;
    // Without the instance's ping flag: an ordinary click, which starts a drag.
    Mouse(FRAME_MSG_MOUSE_DOWN, 0, 0, 1u << FRAME_BUTTON_LEFT, kCtrlShift, FRAME_BUTTON_LEFT);
    EXPECT_TRUE(w->dragging);
    Mouse(FRAME_MSG_MOUSE_UP, 0, 0, 0);
    // With it: the point goes to the server and nothing else happens.
    MsCliPlaceholderSetInstanceFlag4(1);
    Mouse(FRAME_MSG_MOUSE_DOWN, 0, 0, 1u << FRAME_BUTTON_LEFT, kCtrlShift, FRAME_BUTTON_LEFT);
    EXPECT_FALSE(w->dragging);
    // Ctrl alone is no ping.
    Mouse(FRAME_MSG_MOUSE_DOWN, 0, 0, 1u << FRAME_BUTTON_LEFT, 2, FRAME_BUTTON_LEFT);
    EXPECT_TRUE(w->dragging);
}

namespace {
// Makes quest `id` (marker at a game point) the player's active quest.
void SetActiveQuest(uint32_t id, float x, float y) {
    CharCliQuestStore& q = *CharCliGet()->quests;
    CharCliQuestRecord r{};
    r.id = id;
    r.flags = 2;
    r.x = x;
    r.y = y;
    r.map = 877;
    q.quests = {r};
    q.active = id;
}
struct QuestNote {
    uint32_t quest;
    float    point[2];
    uint32_t more[2];
};
}  // namespace

TEST_F(GmMapWindowTest, TheGroundShowsTheActiveQuestsMarkerAndFollowsItsRecords) {
    // Game points in map units of the map's rectangle (the conversion is
    // checked against its model elsewhere).
    const uint32_t rect[4] = {1000, 500, 1384, 788};
    const GmMapPoint first = GmMapWorldToMap(rect, 960, 480), second = GmMapWorldToMap(rect, 0, 0);
    ASSERT_NE(first.x, second.x);
    SetActiveQuest(5, 960, 480);
    CMapWindow* w = Open();
    ASSERT_NE(w, nullptr);
    auto* ground = dynamic_cast<CMapTileLayer*>(w->layers[0].get());
    ASSERT_NE(ground, nullptr);
    const CMapTileView& t = ground->Tiles();
    EXPECT_EQ(t.markerOwner, 5u);
    EXPECT_EQ(t.markers[1].position.x, first.x);
    EXPECT_EQ(t.markers[1].position.y, first.y);
    EXPECT_FALSE(GmMapPointIsSet(t.markers[0].position));
    auto note = [&](uint32_t code, uint32_t quest, float x, float y) {
        const QuestNote n{quest, {x, y}, {0, 0}};
        Send(code, &n);
    };
    // Another quest's record leaves the marker as it is, whatever the code.
    for (uint32_t code : {0x10000148u, 0x1000014Bu, 0x1000014Du, 0x1000014Eu}) {
        note(code, 7, 0, 0);
        EXPECT_EQ(t.markerOwner, 5u);
        EXPECT_EQ(t.markers[1].position.x, first.x);
    }
    // The active quest's record moves it; an unset point passes unchanged.
    note(0x1000014B, 5, 0, 0);
    EXPECT_EQ(t.markers[1].position.x, second.x);
    EXPECT_EQ(t.markers[1].position.y, second.y);
    const float inf = std::numeric_limits<float>::infinity();
    note(0x1000014D, 5, inf, inf);
    EXPECT_EQ(t.markerOwner, 5u);
    EXPECT_FALSE(GmMapPointIsSet(t.markers[1].position));
    note(0x10000148, 5, 0, 0);
    // Removing another quest keeps it; removing the shown one clears it.
    GmMapWindowHandle(w, 0x1000014C, 7, 0);
    EXPECT_EQ(t.markerOwner, 5u);
    GmMapWindowHandle(w, 0x1000014C, 5, 0);
    EXPECT_EQ(t.markerOwner, ~0u);
    EXPECT_FALSE(GmMapPointIsSet(t.markers[1].position));
    // With no active quest any quest's record shows; clearing hides it.
    CharCliGet()->quests->active = 0;
    note(0x1000014E, 9, 0, 0);
    EXPECT_EQ(t.markerOwner, 9u);
    EXPECT_TRUE(GmMapPointIsSet(t.markers[1].position));
    GmMapWindowHandle(w, 0x1000014A, 0, 0);
    EXPECT_EQ(t.markerOwner, ~0u);
}

TEST(GmMapImageTiles, EachTileCopiesItsBlocksAndZeroesWhatLiesPastThePicture) {
    // 300 x 260 pixels: 75 x 65 blocks, tiles of 64 x 64 blocks in a 2 x 2
    // grid. Every source block carries its own index in its 8 bytes.
    constexpr uint32_t w = 300, h = 260, bw = 75, bh = 65;
    std::vector<uint8_t> src(size_t(bw) * bh * 8);
    for (uint32_t i = 0; i < bw * bh; ++i)
        for (uint32_t b = 0; b < 8; ++b) src[size_t(i) * 8 + b] = uint8_t((i * 8 + b) * 7 + 1);
    std::vector<uint8_t> tile(GM_MAP_IMAGE_TILE_BYTES);
    auto block = [&](uint32_t bx, uint32_t by) {
        return std::vector<uint8_t>(tile.begin() + (by * 64 + bx) * 8, tile.begin() + (by * 64 + bx) * 8 + 8);
    };
    auto source = [&](uint32_t bx, uint32_t by) {
        return std::vector<uint8_t>(src.begin() + (by * bw + bx) * 8, src.begin() + (by * bw + bx) * 8 + 8);
    };
    const std::vector<uint8_t> zero(8, 0);
    struct Case {
        uint32_t column, row, columns, rows;  // blocks that come from the picture
    } cases[] = {{0, 0, 64, 64}, {1, 0, 11, 64}, {0, 1, 64, 1}, {1, 1, 11, 1}, {2, 0, 0, 0}, {0, 2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tile " << c.column << "," << c.row);
        std::fill(tile.begin(), tile.end(), 0xAB);
        GmMapImageTileFill(src.data(), w, h, c.column, c.row, tile.data());
        for (uint32_t by = 0; by < 64; ++by)
            for (uint32_t bx = 0; bx < 64; ++bx) {
                const bool inside = bx < c.columns && by < c.rows;
                ASSERT_EQ(block(bx, by), inside ? source(c.column * 64 + bx, c.row * 64 + by) : zero)
                    << bx << "," << by;
            }
    }
}

TEST_F(GmMapWindowTest, OnMapsThatShowEveryMarkerTheGroundIsTheMapsPictureInsideAFollowingRing) {
    constexpr uint32_t kDxt1 = 0x3D001, kDxt3 = 0x3D002;
    auto put = [](uint32_t id, const char* fourcc, uint32_t w, uint32_t h) {
        const uint32_t             blockBytes = std::string(fourcc) == "DXT1" ? 8 : 16;
        const std::vector<uint8_t> dds =
            maptest::Dds(w, h, std::vector<uint8_t>(size_t((w + 3) / 4) * ((h + 3) / 4) * blockBytes, 0x55), fourcc);
        char16_t name[4];
        FileNameFromId(id, name);
        HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, dds.data(), uint32_t(dds.size()));
        HandleClose(f);
    };
    put(kDxt1, "DXT1", 512, 260);
    put(kDxt3, "DXT3", 256, 256);
    MsCliPlaceholderSetObserving(1);
    struct Case {
        uint32_t file, parts;  // parts 0: no picture drawn
    } cases[] = {{kDxt1, 4}, {kDxt3, 0}, {0, 0}, {0x3D0FF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MissionDef m = *ConstMissionGet(kMap);
        m.mapPictureFile = c.file;
        ConstMissionPlaceholderSet(kMap, m);
        CMapWindow* w = Open();
        ASSERT_NE(w, nullptr);
        // The picture, the markers and the agents of observer mode.
        ASSERT_EQ(w->layers.size(), 3u);
        auto* ground = dynamic_cast<CMapImageLayer*>(w->layers[0].get());
        ASSERT_NE(ground, nullptr);
        if (c.parts) {
            ASSERT_NE(ground->Image(), nullptr);
            EXPECT_EQ(GrModelFromHandle(ground->Image())->parts.count, c.parts);
        } else {
            EXPECT_EQ(ground->Image(), nullptr);
        }
        // The ring is kept up to date either way: it grows to what becomes
        // visible and stays when the view shrinks inside it.
        ASSERT_NE(ground->Ring(), nullptr);
        GmMapSetZoom(&w->view, 1.0f);
        Tick(0);
        const GmMapPlaneRect wide = ground->LastRect();
        EXPECT_NEAR(wide.right - wide.left, 400, 1e-2);
        EXPECT_NEAR(wide.top - wide.bottom, 300, 1e-2);
        GmMapSetZoom(&w->view, 3.0f);
        Tick(0);
        EXPECT_EQ(ground->LastRect().left, wide.left);
        EXPECT_EQ(ground->LastRect().right, wide.right);
        GmViewToggleWindow(view, GM_WINDOW_MAP_WINDOW, false, 0);
    }
    MsCliPlaceholderSetObserving(0);
}

namespace {
// Marker `id` of the character client at a game point.
void PutMarker(uint32_t id, float x, float y, uint32_t flags, const std::u16string& name = u"") {
    auto& m = CharCliGet()->quests->markers;
    if (m.size() <= id) m.resize(id + 1, CharCliMarkerRecord{});
    m[id] = CharCliMarkerRecord{id, x, y, 0, 0, 0, flags, 0, name};
}
// The vertices of one part of a marker model (format 265).
struct MarkerVertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
std::vector<MarkerVertex> PartVertices(HGrModel model, uint32_t part) {
    GrGeoset*                 g = GrModelFromHandle(model)->parts[part]->geoset;
    std::vector<MarkerVertex> v(g->vertexCount);
    std::memcpy(v.data(), g->vertexData->bytes, v.size() * sizeof(MarkerVertex));
    return v;
}
// Explores the 32 x 32 map-unit cell under a map point in a 128 x 64 cell
// mask.
void Explore(GmMapPoint p) {
    auto& e = *CharCliGet()->explored;
    e.width = 128;
    e.height = 64;
    e.bits.resize(128 * 64 / 32);
    const uint32_t index = uint32_t(p.x / 32) + uint32_t(p.y / 32) * 128;
    e.bits[index / 32] |= 1u << (index & 31);
}
}  // namespace

TEST(GmMapExplored, CellsOfTheMaskAnEmptyMaskAndPointsOutsideIt) {
    PropBlock* block = maptest::Context();
    CharCliGet();
    EXPECT_TRUE(GmMapIsExplored({5000, 5000}));  // no mask: explored everywhere
    Explore({100, 40});                           // cell (3, 1)
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const struct {
        GmMapPoint p;
        bool       explored;
    } cases[] = {{{96, 32}, true},     {{127.9f, 63.9f}, true}, {{128, 40}, false}, {{100, 64}, false},
                 {{100 + 32 * 128, 40}, false},  // past the width, not the next row's cell
                 {{-1, 40}, false},    {{100, 64 * 32 + 1}, false}, {{inf, inf}, false}, {{nan, 40}, false}};
    for (const auto& c : cases) EXPECT_EQ(GmMapIsExplored(c.p), c.explored) << c.p.x << "," << c.p.y;
    // A mask whose words run short of its size counts the missing ones as
    // unexplored.
    CharCliGet()->explored->bits.resize(2);
    EXPECT_FALSE(GmMapIsExplored({100, 40}));
    ExeSetContext(nullptr);
    PropDestroy(block);
}

TEST_F(GmMapWindowTest, ServerMarkersFillAtlasesInOrderAndShowOnlyOnExploredGroundOrWhenAlwaysShown) {
    const uint32_t   rect[4] = {1000, 500, 1384, 788};
    const GmMapPoint seen = GmMapWorldToMap(rect, 0, 0);
    Explore(seen);
    PutMarker(1, 0, 0, 0, u"Camp");             // explored: shown
    PutMarker(2, 9600, 0, 0);                   // 100 map units east, unexplored: hidden
    PutMarker(3, -9600, 0, 1);                  // unexplored but always shown
    CMapWindow* w = Open();
    ASSERT_NE(w, nullptr);
    auto* markers = dynamic_cast<CMapMarkerLayer*>(w->layers.back().get());
    ASSERT_NE(markers, nullptr);
    Tick(0);
    ASSERT_NE(markers->Model(), nullptr);
    ASSERT_EQ(markers->Atlases().size(), 1u);
    EXPECT_EQ(GrModelFromHandle(markers->Model())->parts.count, 1u);
    std::vector<MarkerVertex> v = PartVertices(markers->Model(), 0);
    ASSERT_EQ(v.size(), 12u);
    // Quads in slot order, 16 map units each way at zoom 1, alpha by
    // visibility, texture cells along the atlas's first row.
    const uint32_t alphas[3] = {255, 0, 255};
    for (uint32_t q = 0; q < 3; ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(v[q * 4].colour >> 24, alphas[q]);
        EXPECT_FLOAT_EQ(v[q * 4 + 1].x - v[q * 4].x, 32);
        EXPECT_FLOAT_EQ(v[q * 4].u, 0.25f * float(q));
        EXPECT_FLOAT_EQ(v[q * 4 + 3].v, 0.25f);
    }
    EXPECT_FLOAT_EQ((v[0].x + v[1].x) / 2, seen.x);
    EXPECT_FLOAT_EQ((v[0].y + v[2].y) / 2, -seen.y);

    // Clicks reach 13 pixels at any zoom; hidden markers take none.
    GmMapViewSetCenter(&w->view, seen, true);
    const float px = 2.0f / 400;  // one pixel in view space
    for (float zoom : {1.0f, 2.0f}) {
        GmMapSetZoom(&w->view, zoom);
        GmMapViewSetCenter(&w->view, seen, true);
        EXPECT_EQ(markers->Nearest(12 * px, 0), 1u) << zoom;
        EXPECT_EQ(markers->Nearest(14 * px, 0), 0u) << zoom;
        const FrameMouseRecord hit{FRAME_BUTTON_LEFT, 0, 12 * px, 0, 1, 1u << FRAME_BUTTON_LEFT, 0};
        EXPECT_EQ(markers->OnClick(hit), 1u);
    }
    GmMapSetZoom(&w->view, 1.0f);
    GmMapViewSetCenter(&w->view, GmMapWorldToMap(rect, 9600, 0), true);
    EXPECT_EQ(markers->Nearest(0, 0), 0u);
    // Hovering names the marker and keeps the name while over it.
    GmMapViewSetCenter(&w->view, seen, true);
    const FrameMouseRecord over{0, 0, 0, 0, 1, 0, 0};
    markers->OnHover(over);
    EXPECT_EQ(markers->Hovered(), 1u);

    // A zoom change rebuilds the quads at the new size on the next update.
    Mouse(FRAME_MSG_MOUSE_WHEEL, 0, 0, 0, 0, 240);  // zoom 2
    Tick(0);
    v = PartVertices(markers->Model(), 0);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 16);

    // Fourteen more markers: the seventeenth opens a second atlas and the
    // model is made again with two parts.
    for (uint32_t id = 4; id <= 17; ++id) {
        PutMarker(id, 0, 0, 1);
        GmMapWindowHandle(w, 0x1000008E, id, 0);
    }
    Tick(0);
    ASSERT_EQ(markers->Atlases().size(), 2u);
    EXPECT_EQ(GrModelFromHandle(markers->Model())->parts.count, 2u);
    EXPECT_EQ(PartVertices(markers->Model(), 0).size(), 64u);
    EXPECT_EQ(PartVertices(markers->Model(), 1).size(), 4u);
    EXPECT_EQ(markers->Slots()[17].slot, 16u);

    // A marker that goes away is hidden and keeps its slot when it returns.
    CharCliGet()->quests->markers[1].id = 0;
    GmMapWindowHandle(w, 0x1000008E, 1, 0);
    EXPECT_FALSE(markers->Slots()[1].visible);
    Tick(0);
    EXPECT_EQ(PartVertices(markers->Model(), 0)[0].colour >> 24, 0u);
    PutMarker(1, 0, 0, 0);
    GmMapWindowHandle(w, 0x1000008D, 0, 0);
    EXPECT_TRUE(markers->Slots()[1].visible);
    EXPECT_EQ(markers->Slots()[1].slot, 0u);
}

TEST_F(GmMapWindowTest, HeroFlagsFollowTheirNotesAndStandOnNearbyVisibleMarkers) {
    MsCliTestSetInstanceType(1);
    for (uint32_t hero = 1; hero <= 4; ++hero) {
        CharCliHeroPoolRecord pool{};
        pool.hero = hero;
        ASSERT_EQ(HeroDataAdd(pool), nullptr);
        ASSERT_EQ(HeroActivate(hero, 20 + hero, 0, 0), nullptr);
    }
    PutMarker(1, 0, 0, 1);
    CMapWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The ground, the flags, then the markers.
    ASSERT_EQ(w->layers.size(), 3u);
    auto* flags = dynamic_cast<CMapFlagLayer*>(w->layers[1].get());
    ASSERT_NE(flags, nullptr);
    // No server point and no hero points yet: every flag hidden.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_FALSE(flags->Shown(i)) << i;
    struct HeroNote {
        uint32_t agent;
        float    point[2];
        uint32_t plane;
    };
    // The second activated hero's flag is flag 2; 383 game units from the
    // marker it stands on it, 385 away it does not.
    const HeroNote second{22, {383, 0}, 0};
    GmMapWindowHandle(w, 0x1000009D, reinterpret_cast<uintptr_t>(&second), 0);
    EXPECT_TRUE(flags->Shown(2));
    EXPECT_EQ(flags->Point(2)[0], 383);
    EXPECT_TRUE(flags->OnMarker(2));
    const HeroNote far{22, {0, 385}, 0};
    GmMapWindowHandle(w, 0x1000009D, reinterpret_cast<uintptr_t>(&far), 0);
    EXPECT_FALSE(flags->OnMarker(2));
    // The fourth hero and an agent that is no hero have no flag.
    for (uint32_t agent : {24u, 99u}) {
        const HeroNote n{agent, {50, 50}, 0};
        GmMapWindowHandle(w, 0x1000009D, reinterpret_cast<uintptr_t>(&n), 0);
        for (uint32_t i : {0u, 1u, 3u}) EXPECT_FALSE(flags->Shown(i)) << agent << " " << i;
        EXPECT_EQ(flags->Point(2)[1], 385);
    }
    // The all-heroes flag, set and cleared.
    const float all[3] = {10, 20, 0};
    GmMapWindowHandle(w, 0x1000009E, reinterpret_cast<uintptr_t>(all), 0);
    EXPECT_TRUE(flags->Shown(0));
    const float inf = std::numeric_limits<float>::infinity();
    const float none[3] = {inf, inf, 0};
    GmMapWindowHandle(w, 0x1000009E, reinterpret_cast<uintptr_t>(none), 0);
    EXPECT_FALSE(flags->Shown(0));
    MsCliTestSetInstanceType(0);
}

namespace {
void AddAgent(uint32_t id, float x, float y, uint32_t query) { avtest::AddKindAgent(id, x, y, query); }
std::vector<uint32_t> g_agentClicks;
uint32_t AgentClickProc(FrameMsgRecord* rec, uintptr_t wp, uintptr_t lp) {
    if (rec->msg == 0x100000B0 && wp) {
        const auto* words = reinterpret_cast<const uint32_t*>(wp);
        g_agentClicks.push_back(words[0]);
        g_agentClicks.push_back(words[1]);
    }
    return FrameCallNext(rec, wp, lp);
}
}  // namespace

TEST_F(GmMapWindowTest, InObserverModeAgentsAreDotsOfTheirKindAndAClickedFocusDoesNotMoveTheView) {
    AvInit();
    MsCliPlaceholderSetObserving(1);
    AddAgent(30, 0, 0, 0x801);         // plain
    AddAgent(31, 960, 0, 0xFC0008);    // dimmed, drawn first
    AddAgent(32, 0, 960, 0x1F8D0);     // the second picture
    AddAgent(33, 480, 480, 0x12345);   // of no kind the map draws
    AvSetFocusAgent(32);
    CMapWindow* w = Open();
    ASSERT_NE(w, nullptr);
    auto* agents = dynamic_cast<CMapAgentLayer*>(w->layers.back().get());
    ASSERT_NE(agents, nullptr);
    // Observers see the map alone: its own rectangle in map units.
    uint32_t rect[4];
    for (int i = 0; i < 4; ++i) rect[i] = uint32_t(w->view.mapRect[i]);
    GmMapSetZoom(&w->view, 3.5f);
    Tick(0);
    const std::vector<MapAgentDot>& dots = agents->Dots();
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_EQ(dots[0].agent, 31u);
    EXPECT_EQ(dots[0].style, 1u);
    EXPECT_EQ(dots[0].colour, 0xFF007F00u);  // the living colour halved
    EXPECT_EQ(dots[1].agent, 32u);
    EXPECT_EQ(dots[1].style, 2u);
    EXPECT_EQ(dots[2].agent, 30u);
    EXPECT_EQ(dots[2].colour, 0xFF00FF00u);
    const GmMapPoint at = GmMapWorldToMap(rect, 0, 0);
    EXPECT_EQ(dots[2].point.x, at.x);
    EXPECT_EQ(dots[2].point.y, at.y);
    EXPECT_TRUE(agents->FocusShown());

    // A click within 7 pixels tells everyone which agent, as a double click
    // or not; then the focus change it causes leaves the view, the next one
    // re-centres it on the focus agent.
    const FrameId listener = FrameCreate(root, 0, 901, AgentClickProc, 0, u"Listener");
    FrameRegisterBroadcast(listener, 0x100000B0);
    GmMapViewSetCenter(&w->view, at, true);
    const float px = 2.0f / 400;
    ASSERT_NEAR(Centre(w, 1), at.y, 1e-3);
    EXPECT_EQ(agents->Nearest(8 * px, 0), 0u);
    const FrameMouseRecord click{FRAME_BUTTON_LEFT, 1, 6 * px, 0, 1, 1u << FRAME_BUTTON_LEFT, 0};
    EXPECT_EQ(agents->OnClick(click), 1u);
    EXPECT_EQ(g_agentClicks, (std::vector<uint32_t>{3, 30}));
    EXPECT_TRUE(agents->Clicked());
    const float before[2] = {Centre(w, 0), Centre(w, 1)};
    GmMapWindowHandle(w, 0x10000022, 0, 0);
    EXPECT_FALSE(agents->Clicked());
    for (int i = 0; i < 60; ++i) agents->Update(1.0f / 30), MapSpringStep(&w->view.spring, 1.0f / 30);
    EXPECT_EQ(Centre(w, 0), before[0]);
    EXPECT_EQ(Centre(w, 1), before[1]);
    GmMapWindowHandle(w, 0x10000022, 0, 0);
    for (int i = 0; i < 120; ++i) MapSpringStep(&w->view.spring, 1.0f / 30);
    const GmMapPoint focus = GmMapWorldToMap(rect, 0, 960);
    EXPECT_NEAR(Centre(w, 1), focus.y, 0.5f);
    g_agentClicks.clear();
    FrameDestroy(listener);
    GmViewToggleWindow(view, GM_WINDOW_MAP_WINDOW, false, 0);
    MsCliPlaceholderSetObserving(0);
    AgRemoveAllAgents(1);
    AgDeliverEvents();
    AvShutdown();
}

TEST_F(GmMapWindowTest, TheDefaultKeyMapsUKeyOpensAndClosesTheWindowAndTheTitleNamesIt) {
    FrameSetKeyTable(FRAME_KEY_COUNT, ConstKeyGetDefaultMap());
    const uint32_t child = GmWindowChildId(GM_WINDOW_MAP_WINDOW);
    ASSERT_FALSE(FrameIsValid(FrameGetChild(view, child)));
    frtest::KeyDown('U');
    frtest::KeyUp('U');
    const FrameId opened = FrameGetChild(view, child);
    ASSERT_TRUE(FrameIsValid(opened));
    EXPECT_NE(GmMapWindowGet(opened), nullptr);
    frtest::TextStub::CompleteAll();
    EXPECT_EQ(Str(FrameGetTitleHotkey(opened)), Shown(ConstKeyGetName('U')));
    frtest::KeyDown('U');
    frtest::KeyUp('U');
    EXPECT_FALSE(FrameIsValid(FrameGetChild(view, child)));
    ResetKeys();
}

// Agent views that follow nothing (the running client sets no focus agent
// on entering a map) leave the character's own agent as the player: the
// window centres on it and its arrow stands there, not at the corner of
// the row.
TEST_F(GmMapWindowTest, WithoutAFocusAgentThePlayerIsTheControlledAgent) {
    AvInit();
    AddAgent(40, 4800, -2400, 0x801);
    CharCliPlayerRecord* player = CharCliGet()->players.Grow(3);
    ASSERT_NE(player, nullptr);
    player->agent = 40;
    MsCliTestSetPlayerNumber(3);
    CMapWindow* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(AvGetFocusAgent(), 0u);
    uint32_t rect[4];
    for (int i = 0; i < 4; ++i) rect[i] = uint32_t(w->view.mapRect[i]);
    const GmMapPoint want = GmMapWorldToMap(rect, 4800, -2400);
    const GmMapPoint got = GmMapGetPlayerPos(&w->view);
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    // Another agent becomes the character's: the next question follows it.
    AddAgent(41, 0, 0, 0x801);
    player->agent = 41;
    const GmMapPoint moved = GmMapGetPlayerPos(&w->view), centre = GmMapWorldToMap(rect, 0, 0);
    EXPECT_FLOAT_EQ(moved.x, centre.x);
    EXPECT_FLOAT_EQ(moved.y, centre.y);
    GmViewToggleWindow(view, GM_WINDOW_MAP_WINDOW, false, 0);
    MsCliTestSetPlayerNumber(0);
    player->agent = 0;
    AgRemoveAllAgents(1);
    AgDeliverEvents();
    AvShutdown();
}

// The loopback world's outpost and explorable area, as the mission table
// starts, lie on their world row: the window there has a rectangle to place
// the player and the arrow in, inside the row's bounds.
TEST_F(GmMapWindowTest, TheLoopbackWorldLiesInsideItsWorldRow) {
    ConstMissionPlaceholderReset();
    for (uint32_t map : {MISSION_MAP_LOOPBACK_OUTPOST, MISSION_MAP_LOOPBACK_EXPLORABLE}) {
        SCOPED_TRACE(map);
        MsCliTestSetMap(map);
        CMapWindow* w = Open();
        ASSERT_NE(w, nullptr);
        const int32_t*  r = w->view.mapRect;
        const WorldDef& row = *ConstWorldGet(uint32_t(w->view.worldRow));
        EXPECT_LT(r[0], r[2]);
        EXPECT_LT(r[1], r[3]);
        EXPECT_GE(r[0], int32_t(row.boundsLeft));
        EXPECT_GE(r[1], int32_t(row.boundsTop));
        EXPECT_LE(r[2], int32_t(row.boundsRight));
        EXPECT_LE(r[3], int32_t(row.boundsBottom));
        GmViewToggleWindow(view, GM_WINDOW_MAP_WINDOW, false, 0);
    }
}
