/*
 * Provides two layers for the world map window. CMapTileLayer passes the window's rectangles, the
 * player's position, quest markers and notifications on to a tile view, which does the drawing.
 * CMapImageLayer instead cuts a map's single picture into a grid of DXT1 textures, once at
 * construction, and surrounds the map with a border ring that follows the visible area. Both read
 * their CMapView again on every update and make it current before drawing, so it must stay valid
 * as long as they are in use.
 */
#include "Ui/Map/GmMapTileLayer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgMem.h"
#include "Ui/Map/GmMapHelpers.h"
#include "Ui/Map/GmMapTileCache.h"

namespace {
constexpr uint32_t kNotifyExplored = 0x1000008D, kNotifyTerritory = 0x100000CA;
constexpr uint32_t kQuestRecords[] = {0x10000148, 0x1000014B, 0x1000014D, 0x1000014E};
constexpr uint32_t kQuestCleared = 0x1000014A, kQuestRemoved = 0x1000014C;
// 5000 game units in map units.
constexpr float kExploredReach = 52.083332f;
constexpr float kInf = std::numeric_limits<float>::infinity();
}  // namespace

CMapTileLayer::CMapTileLayer(CMapView* view) : CMapLayer(view) {
    // The view has to be created before the setters below can fill it.
    GmMapTileViewCreate(&tiles_, uint32_t(view->worldRow), 0);
    uint32_t rect[4];
    for (int i = 0; i < 4; ++i) rect[i] = uint32_t(view->mapRect[i]);
    GmMapTileViewSetMapRect(&tiles_, rect);
    const float bounds[4] = {float(view->bounds[0]), float(view->bounds[1]), float(view->bounds[2]),
                             float(view->bounds[3])};
    GmMapTileViewSetBounds(&tiles_, bounds);
    const uint32_t map = MsCliGetMapId();
    // The id is checked before the table lookup; one out of range counts as a map without flags.
    const uint32_t flags = map < MISSION_MAP_COUNT ? ConstMissionGet(map)->flags : 0;
    GmMapTileViewSetShowTrail(&tiles_, GmMapShowTrail(MsCliGetInstanceType(), flags) ? 1 : 0);
    GmMapTileViewSetZoomBlend(&tiles_, 1.0f);
    GmMapTileViewSetOpacity(&tiles_, 1.0f);
    uint32_t quest = 0, point[4];
    // A quest that became active before this layer existed sends it no notification, so its marker
    // is fetched here.
    if (CharCliQuestGetActive(&quest, point, nullptr)) {
        float p[2];
        // The words hold the bits of floats, so they are copied, not converted; only the first two
        // of the four are used.
        std::memcpy(p, point, sizeof p);
        SetQuestMarker(quest, p);
    }
}

// Takes the point in world coordinates and converts it with the map rectangle. An infinite x
// stands for no position and is handed on unconverted.
void CMapTileLayer::SetQuestMarker(uint32_t quest, const float point[2]) {
    GmMapPoint p{point[0], point[1]};
    if (p.x != kInf) {
        uint32_t rect[4];
        for (int i = 0; i < 4; ++i) rect[i] = uint32_t(view_->mapRect[i]);
        p = GmMapWorldToMap(rect, point[0], point[1]);
    }
    GmMapTileViewSetMarkers(&tiles_, quest, GmMapUnsetPoint(), p);
}

CMapTileLayer::~CMapTileLayer() { GmMapTileViewDestroy(&tiles_); }

void CMapTileLayer::Update(float elapsed) {
    float rect[4];
    GmMapWindowVisibleRect(view_, rect);
    // View and draw rectangle are both the visible area. They and the player's position are set
    // before the update, so it works with this frame's values.
    GmMapTileViewSetViewRect(&tiles_, rect);
    GmMapTileViewSetDrawRect(&tiles_, rect);
    GmMapTileViewSetPlayerPos(&tiles_, GmMapGetPlayerPos(view_));
    GmMapTileViewUpdate(&tiles_, elapsed);
}

// What data means depends on the code: a pointer to a record for kQuestRecords, but the quest id
// itself for kQuestRemoved. words must therefore not be read before the code has been matched.
void CMapTileLayer::OnNotify(uint32_t code, uintptr_t data) {
    const auto* words = reinterpret_cast<const uint32_t*>(data);
    if (code == kQuestCleared) {
        GmMapTileViewClearMarkers(&tiles_);
        return;
    }
    if (code == kQuestRemoved) {
        // The removal of another quest leaves the current marker alone.
        if (tiles_.markerOwner == uint32_t(data)) GmMapTileViewClearMarkers(&tiles_);
        return;
    }
    if (std::find(std::begin(kQuestRecords), std::end(kQuestRecords), code) != std::end(kQuestRecords)) {
        // {quest id, marker point (2 floats), ...}
        if (!words) return;
        uint32_t active = 0;
        // While a quest is active, records of other quests are dropped; with none active, any
        // record sets the marker.
        if (CharCliQuestGetActive(&active, nullptr, nullptr) && active != words[0]) return;
        float p[2];
        std::memcpy(p, words + 1, sizeof p);
        SetQuestMarker(words[0], p);
        return;
    }
    if (code == kNotifyExplored) {
        // Only the surroundings of the player are shaded again, not the whole map. At map point
        // (1000, 800) the rectangle runs from about (947.9, 747.9) to (1052.1, 852.1).
        const GmMapPoint p = GmMapGetPlayerPos(view_);
        const float      rect[4] = {p.x - kExploredReach, p.y - kExploredReach, p.x + kExploredReach,
                                    p.y + kExploredReach};
        GmMapTileViewInvalidateExplored(&tiles_, rect);
    } else if (code == kNotifyTerritory) {
        GmMapTileViewRebuildFrontier(&tiles_);
    }
}

void CMapTileLayer::Render() {
    GmMapWindowSetView(view_);
    GmMapTileViewDraw(&tiles_);
}

void CMapTileLayer::RenderOver() {
    GmMapWindowSetView(view_);
    GmMapTileViewDrawMarker(&tiles_);
}

// ------------------------------------------------------------ the map image
void GmMapImageTileFill(const uint8_t* source, uint32_t width, uint32_t height, uint32_t column, uint32_t row,
                        uint8_t out[GM_MAP_IMAGE_TILE_BYTES]) {
    constexpr uint32_t kBlocks = GM_MAP_IMAGE_TILE / 4, kBlockBytes = 8;
    // Partly filled blocks are stored whole, so a width of 130 takes 33 blocks.
    const uint32_t     sourceColumns = (width + 3) / 4, sourceRows = (height + 3) / 4;
    // Blocks past the picture's edge stay zero, which DXT1 decodes as black.
    std::memset(out, 0, GM_MAP_IMAGE_TILE_BYTES);
    const uint32_t firstColumn = column * kBlocks, firstRow = row * kBlocks;
    // A tile wholly outside the picture ends here; otherwise the unsigned subtractions below would
    // wrap.
    if (firstColumn >= sourceColumns || firstRow >= sourceRows) return;
    const uint32_t columns = std::min(kBlocks, sourceColumns - firstColumn);
    const uint32_t rows = std::min(kBlocks, sourceRows - firstRow);
    // Copied row by row because the pitches differ: sourceColumns blocks in the picture, kBlocks
    // in the tile.
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(out + size_t(r) * kBlocks * kBlockBytes,
                    source + (size_t(firstRow + r) * sourceColumns + firstColumn) * kBlockBytes,
                    size_t(columns) * kBlockBytes);
}

namespace {

// The current map's picture as a grid of DXT1 tiles, or null when the map
// names none or it is not a DXT1 picture.
HGrModel BuildImage() {
    const uint32_t map = MsCliGetMapId();
    const uint32_t file = map < MISSION_MAP_COUNT ? ConstMissionGet(map)->mapPictureFile : 0;
    if (!file) return nullptr;
    const GmMapTileIo& io = GmMapTileIoDefault();
    char16_t           name[4];
    FileNameFromId(file, name);
    uint32_t   error = 0;
    const HFile f = io.open(name, 1, &error);
    if (!f) {
        LogMsgA(LOG_LEVEL_ERROR, "World map: the picture of map %u (file 0x%X) cannot be opened", map, file);
        return nullptr;
    }
    uint32_t   bytes = 0;
    // Reads without asking whether the data is available, so the picture is loaded in one go while
    // the layer is constructed.
    void*      data = io.readAll(f, &bytes);
    ImgLevels* levels = nullptr;
    uint32_t*  palette = nullptr;
    ImgFormat  format{};
    ImgSize    size{};
    uint32_t   levelCount = 0;
    const bool decoded = data && GrImageDecode(bytes, data, &levels, &palette, &format, &size, &levelCount);
    if (data) io.freeData(f, data);
    io.close(f);
    // An empty size is refused as well, since it would give a grid of no tiles.
    if (!decoded || format != IMG_FMT_DXT1 || !levelCount || !size.width || !size.height) {
        if (decoded) ImgMemFree(levels);
        LogMsgA(LOG_LEVEL_NOTICE, "World map: the picture of map %u (file 0x%X) is no DXT1 picture; not shown",
                map, file);
        return nullptr;
    }
    // Rounds up, so one texel beyond a tile edge adds a whole column.
    const uint32_t columns = (size.width + GM_MAP_IMAGE_TILE - 1) / GM_MAP_IMAGE_TILE;
    const uint32_t rows = (size.height + GM_MAP_IMAGE_TILE - 1) / GM_MAP_IMAGE_TILE;
    std::vector<HGrMaterial> materials;
    materials.reserve(size_t(columns) * rows);
    constexpr ImgSize tileSize{GM_MAP_IMAGE_TILE, GM_MAP_IMAGE_TILE};
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            ImgLevels* tile = ImgMemAlloc(IMG_FMT_DXT1, tileSize, 1, nullptr);
            GmMapImageTileFill(levels[0], size.width, size.height, c, r, tile[0]);
            // The texture keeps a copy; the tile's pixels go at once.
            const HGrTexture t = GrTextureCreate(tile, IMG_FMT_DXT1, tileSize, 1, 32);
            ImgMemFree(tile);
            const int32_t    op = 7;
            const uint32_t   arg = 410;
            // A failed texture still adds a null entry: materials are matched to grid cells by
            // position, row by row, and leaving one out would shift all that follow.
            materials.push_back(t ? GrMaterialCreate(1, &t, &op, &arg, nullptr, nullptr, 0x3E0, 0) : nullptr);
            if (t) HandleClose(t);
        }
    // Not before the loop is done, since every tile is cut from levels[0].
    ImgMemFree(levels);
    // Spans whole tiles and so may reach past the picture to the right and below. Plane y points
    // up, which puts the top at 0 and the bottom below it.
    const GmMapPlaneRect rect{0, -float(rows * GM_MAP_IMAGE_TILE), float(columns * GM_MAP_IMAGE_TILE), 0};
    const HGrModel model = GmMapGridModel(rect, columns, rows, GM_MAP_IMAGE_TILE, GM_MAP_IMAGE_TILE, false,
                                          materials.data());
    for (HGrMaterial m : materials)
        if (m) HandleClose(m);
    return model;
}

// Edges that coincide count as contained, so an unchanged visible area does not reshape the ring.
bool Contains(const GmMapPlaneRect& outer, const GmMapPlaneRect& inner) {
    return outer.left <= inner.left && outer.bottom <= inner.bottom && inner.right <= outer.right &&
           inner.top <= outer.top;
}

}  // namespace

CMapImageLayer::CMapImageLayer(CMapView* view) : CMapLayer(view) {
    image_ = BuildImage();
    UpdateRing();
}

CMapImageLayer::~CMapImageLayer() {
    if (ring_) HandleClose(ring_);
    if (image_) HandleClose(image_);
}

void CMapImageLayer::UpdateRing() {
    float r[4];
    GmMapWindowVisibleRect(view_, r);
    // Map y points down, so the two y values change sign as well as places: {0, 100, 800, 700}
    // becomes bottom -700 and top -100.
    const GmMapPlaneRect visible{r[0], -r[3], r[2], -r[1]};
    // last_ is the visible area the ring was last shaped for. Panning or zooming inside it costs
    // nothing; leaving it on any side reshapes the ring.
    if (ring_ && Contains(last_, visible)) return;
    last_ = visible;
    const int32_t*       b = view_->bounds;
    const GmMapPlaneRect inner{float(b[0]), -float(b[3]), float(b[2]), -float(b[1])};
    // The ring reaches from the map's bounds out to whatever is visible.
    const GmMapPlaneRect outer{std::min(inner.left, visible.left), std::min(inner.bottom, visible.bottom),
                               std::max(inner.right, visible.right), std::max(inner.top, visible.top)};
    // Reshaping keeps the existing model. If creation gave no ring, the test above fails and the
    // next update tries again.
    if (ring_) GmMapBorderReshape(ring_, inner, outer, 32);
    else ring_ = GmMapBorderModel(inner, outer, 32);
}

void CMapImageLayer::Update(float) { UpdateRing(); }

void CMapImageLayer::Render() {
    // Without a picture the ring is not drawn either, though UpdateRing keeps it up to date.
    if (!image_) return;
    GmMapWindowSetView(view_);
    HGrModel models[2] = {image_, ring_};
    // The ring comes last in the array, so a count of 1 leaves out its null handle.
    const uint32_t count = ring_ ? 2 : 1;
    GrModelSetViewMulti(count, models);
    GrDeviceRender(nullptr, count, models, 0);
}
