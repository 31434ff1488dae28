#include "Engine/AgentView/AvShadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapEnv.h"
#include "Engine/Map/MapOverlay.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Shell/Pr.h"

namespace {

constexpr float    kMinElevation = 0.69813174f;  // 40 degrees
constexpr float    kMaxElevation = 1.4835299f;   // 85 degrees
constexpr float    kSlotRadiusLimit = 150.0f, kSlotHeightLimit = 200.0f;
constexpr uint32_t kRenderTargetCaps = 0x80000;  // of device property 19
constexpr uint32_t kBlobFile = 9087;
constexpr uint32_t kLayerFlags = MAP_OVERLAY_STAGE_BIT | MAP_OVERLAY_ADDITIVE;  // darkens what lies under it
constexpr float    kChangeFadeRate = 4.0f;  // 0.25 s
constexpr uint32_t kShrinkFrames = 500;
constexpr Vec2     kUnrotated{0, 1};  // the overlay's x along the map's x

const AvShadowClass kLevel2[] = {{1, 128, 128}};
const AvShadowClass kLevel3[] = {{9, 128, 128}};
const AvShadowClass kLevel4[] = {{32, 256, 256}};

class ShadowRec;

struct Pool {
    std::vector<AvShadowClass>        classes;
    std::vector<HGrTexture>           textures;  // every slot, class by class
    std::vector<uint32_t>             first;     // per class, its first slot
    std::vector<std::vector<int32_t>> free;      // per class, a stack of free slots
    std::vector<uint32_t>             reserved;  // per class, taken by the last assignment
};

struct State {
    bool                 ready = false;
    uint32_t             quality = 3;
    const AvShadowClass* table = kLevel3;
    uint32_t             tableCount = 1;
    Pool                 pool;
    bool                 resources = false;  // the projected shadows may render
    HGrTexture           blob = nullptr;
    float                sinE = 0, cosE = 1, stretch = 0, elevation = 0;
    std::vector<ShadowRec*> sortable, change;
    std::vector<int32_t> given;  // the classes of a frame's assignment, kept for its room
    Array<HandleRecord*> scratchList;
    // The last tint worked out and what it came from: a crowd's shadows
    // share the light, and those nearer than the fade distance their
    // strength. The light's darkening is kept apart from the strength, so a
    // crowd whose far shadows each have a strength of their own works it
    // out once as well.
    struct {
        bool     valid = false, coloured = false;
        uint8_t  ambient[3] = {0, 0, 0}, diffuse[3] = {0, 0, 0};
        float    ambientIntensity = 0, diffuseIntensity = 0, k = 0, v = 0;
        uint32_t colour = 0;
    } tint;
    // The light read once for a draw pass over the views: nothing the views
    // draw moves it, so their shadows need not each ask the map.
    bool        passLight = false;
    MapEnvLight light{};
    float       passFar = 0;  // the fade's far distance, read with the light
};
State g;
// Counts the lights the tint has been worked out for, from 1 on; never
// reset, so that no shadow's colour is taken for another light's.
uint32_t g_lightCount = 0;

class ShadowRec : public HandleObject {
public:
    ~ShadowRec() override;
    float       radius = 0, height = 0, runRadius = 0, runHeight = 0;
    uint32_t    framesSinceShrink = 0;
    float       fade = 1, fadeRate = 0;
    HMapOverlay overlay = nullptr;
    const MapOverlay* overlayObject = nullptr;  // behind `overlay`: fetched ahead with its handle
    Vec3        position{0, 0, 0};
    float       sortKey = 0;
    bool        rebuild = false, reset = false;
    int32_t     cls = -1, slot = -1, pending = -1;
    bool        fadingForChange = false, priority = false, sortable = false;
    float       modelRadius = 0;  // scale x radius of the model's bounds
    uint32_t    colour = 0;
    // The strength and the light (by its count) the colour was worked out
    // for: a shadow whose strength stays from frame to frame, as a standing
    // character's does, keeps its colour.
    float       tintV = 0;
    uint32_t    tintLight = 0;
    bool        recolour = true;  // the overlay is new: it takes the colour whatever it is
    bool        hidden = false;
    bool        dimmed = false;  // faded out on its own (a death): stays so across slot changes
};

bool HasRenderTargets() {
    return GrDeviceIsCreated() && (GrDeviceGetActiveProp(nullptr, 19) & kRenderTargetCaps) != 0;
}

void Remove(std::vector<ShadowRec*>& list, ShadowRec* s) {
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
}

HGrTexture SlotTexture(int32_t slot) {
    ASSERT(slot >= 0 && uint32_t(slot) < g.pool.textures.size());
    return g.pool.textures[uint32_t(slot)];
}

void GiveBack(ShadowRec* s) {
    if (s->slot < 0) return;
    ASSERT(s->cls >= 0 && uint32_t(s->cls) < g.pool.classes.size() && uint32_t(s->slot) < g.pool.textures.size());
    g.pool.free[uint32_t(s->cls)].push_back(s->slot);
    s->slot = -1;
}

// Takes a slot of the shadow's class (the blob for class -1) and points the
// overlay's texture at it.
void TakeSlot(ShadowRec* s, int32_t cls) {
    s->cls = cls;
    if (cls >= 0) {
        std::vector<int32_t>& stack = g.pool.free[uint32_t(cls)];
        ASSERT(!stack.empty());
        s->slot = stack.back();
        stack.pop_back();
        s->reset = true;
    } else {
        s->slot = -1;
        s->rebuild = true;
    }
    if (s->overlay) MapOverlaySetLayerTexture(s->overlay, 0, cls >= 0 ? SlotTexture(s->slot) : g.blob);
}

// A soft round spot, white in the middle: the blob when the archive has no
// picture of its own.
HGrTexture MakeBlobTexture() {
    constexpr uint32_t n = 64;
    std::vector<uint32_t> px(n * n);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const float dx = (float(x) + 0.5f) / (n / 2.0f) - 1.0f, dy = (float(y) + 0.5f) / (n / 2.0f) - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float k = std::clamp((1.0f - d) / 0.4f, 0.0f, 1.0f);
            const uint32_t c = uint32_t(std::lround(255.0f * k));
            px[y * n + x] = 0xFF000000u | c << 16 | c << 8 | c;
        }
    ImgLevels levels[1] = {reinterpret_cast<uint8_t*>(px.data())};
    return GrTextureCreate(levels, IMG_FMT_ARGB8888, ImgSize{n, n}, 1, 0);
}

HGrTexture LoadBlob() {
    if (GrDeviceIsCreated() && FileHasDefaultArchive()) {
        char16_t name[4];
        FileNameFromId(kBlobFile, name);
        return GrTextureCreateFromFile(name, 0x20);
    }
    return MakeBlobTexture();
}

void PoolFree() {
    for (HGrTexture t : g.pool.textures)
        if (t) HandleClose(t);
    g.pool = Pool{};
}

void PoolBuild() {
    PoolFree();
    if (!HasRenderTargets()) {
        g.tableCount = 0;
        g.table = nullptr;
        return;
    }
    for (uint32_t c = 0; c < g.tableCount; ++c) {
        const AvShadowClass& k = g.table[c];
        g.pool.classes.push_back(k);
        g.pool.first.push_back(uint32_t(g.pool.textures.size()));
        g.pool.free.emplace_back();
        g.pool.reserved.push_back(0);
        for (uint32_t i = 0; i < k.count; ++i) {
            g.pool.textures.push_back(GrTextureCreateRenderTarget(ImgSize{k.width, k.height}, 0));
            g.pool.free.back().push_back(int32_t(g.pool.textures.size() - 1));
        }
        // Popped from the back: the class's first slot goes first.
        std::reverse(g.pool.free.back().begin(), g.pool.free.back().end());
    }
    if (!g.pool.textures.empty())
        GrDeviceLoadTextures(nullptr, uint32_t(g.pool.textures.size()), g.pool.textures.data());
}

// Ascending by key: a quicksort on the middle element with a stack of its
// own, as the set may be large.
void SortByKey(std::vector<ShadowRec*>& v, size_t count) {
    ASSERT(count > 0 && count <= v.size());
    std::vector<std::pair<int32_t, int32_t>> stack{{0, int32_t(count) - 1}};
    while (!stack.empty()) {
        auto [lo, hi] = stack.back();
        stack.pop_back();
        if (lo >= hi) continue;
        const float pivot = v[size_t(lo + (hi - lo) / 2)]->sortKey;
        int32_t i = lo, j = hi;
        while (i <= j) {
            while (v[size_t(i)]->sortKey < pivot) ++i;
            while (v[size_t(j)]->sortKey > pivot) --j;
            if (i <= j) std::swap(v[size_t(i++)], v[size_t(j--)]);
        }
        stack.push_back({lo, j});
        stack.push_back({i, hi});
    }
}

Vec3 FocusPosition(uint32_t focusAgent) {
    AgentView* v = focusAgent ? AvViewGet(focusAgent) : nullptr;
    return v ? v->position : Vec3{0, 0, 0};
}

// Gives every shadow of the sortable set its class for this pass; returns
// the class of each shadow in the sorted order. Only the nearest shadows, as
// many as the classes have slots, are put in order: every one after them is
// a blob whatever its place (with no slots at all nothing is sorted).
void Classify(const Vec3& focus, std::vector<int32_t>* given) {
    size_t slots = 0;
    for (const auto& c : g.pool.classes) slots += c.count;
    if (slots == 0) {
        // Blobs only: no key is read.
        given->assign(g.sortable.size(), -1);
        return;
    }
    for (ShadowRec* s : g.sortable) {
        const float dx = s->position.x - focus.x, dy = s->position.y - focus.y, dz = s->position.z - focus.z;
        s->sortKey = s->priority ? 0.0f : dx * dx + dy * dy + dz * dz + 0.0001f;
    }
    const size_t ordered = std::min(slots, g.sortable.size());
    if (ordered > 0 && ordered < g.sortable.size())
        std::nth_element(g.sortable.begin(), g.sortable.begin() + std::ptrdiff_t(ordered), g.sortable.end(),
                         [](const ShadowRec* a, const ShadowRec* b) { return a->sortKey < b->sortKey; });
    if (ordered > 0) SortByKey(g.sortable, ordered);
    std::fill(g.pool.reserved.begin(), g.pool.reserved.end(), 0u);
    uint32_t c = 0;
    given->clear();
    for (size_t i = 0; i < g.sortable.size(); ++i) {
        while (c < g.pool.classes.size() && g.pool.reserved[c] >= g.pool.classes[c].count) ++c;
        if (c < g.pool.classes.size()) {
            ++g.pool.reserved[c];
            given->push_back(int32_t(c));
        } else {
            given->push_back(-1);
        }
    }
}

// The assignment at once, without fades (a priority shadow came).
void AssignNow(uint32_t focusAgent) {
    for (ShadowRec* s : g.change) {
        s->pending = -1;
        s->fadingForChange = false;
        s->fade = s->dimmed ? 0.0f : 1.0f;
        s->fadeRate = 0;
    }
    g.change.clear();
    if (g.sortable.empty()) return;
    std::vector<int32_t> given;
    Classify(FocusPosition(focusAgent), &given);
    std::vector<ShadowRec*> moved;
    for (size_t i = 0; i < g.sortable.size(); ++i) {
        ShadowRec* s = g.sortable[i];
        if (s->cls == given[i]) continue;
        GiveBack(s);
        s->pending = given[i];
        moved.push_back(s);
    }
    for (ShadowRec* s : moved) {
        TakeSlot(s, s->pending);
        s->pending = -1;
    }
}

void CloseOverlay(ShadowRec* s) {
    if (s->overlay) HandleClose(s->overlay);
    s->overlay = nullptr;
    s->overlayObject = nullptr;
}

ShadowRec::~ShadowRec() {
    CloseOverlay(this);
    if (slot >= 0 && uint32_t(slot) < g.pool.textures.size()) GiveBack(this);
    Remove(g.sortable, this);
    Remove(g.change, this);
}

ShadowRec* Get(HShadow h) { return HandleGetAs<ShadowRec>(h, 0); }

// std::lround without the library call for the values a channel takes;
// others (NaN, out of range) are left to the library.
long RoundChannel(float x) {
    if (!(std::fabs(x) < 8388608.0f)) return std::lround(x);
    return long(MathRoundHalfAway(x));
}

uint8_t Channel(float k, uint8_t a, float v) {
    return uint8_t(std::clamp(RoundChannel((255.0f - k * float(a)) * v), 0L, 255L));
}

void Tint(ShadowRec* s, float v) {
    const uint32_t before = s->colour;
    MapEnvLight l{};
    if (g.passLight)
        l = g.light;
    else if (MapIsLoaded())
        MapGetEnvLight(0, &l);
    auto& memo = g.tint;
    const bool sameLight = memo.valid && memo.ambientIntensity == l.ambientIntensity &&
                           memo.diffuseIntensity == l.diffuseIntensity &&
                           std::equal(l.ambientColour, l.ambientColour + 3, memo.ambient) &&
                           std::equal(l.diffuseColour, l.diffuseColour + 3, memo.diffuse);
    if (!sameLight) {
        ++g_lightCount;
        // Bytes 0, 1, 2 of a colour are blue, green, red.
        const float lum =
            0.072169f * l.diffuseColour[0] + 0.71516f * l.diffuseColour[1] + 0.212671f * l.diffuseColour[2];
        memo.k = std::min(1.0f - lum * l.diffuseIntensity / 255.0f + l.ambientIntensity, 0.75f);
        memo.valid = true;
        memo.coloured = false;
        memo.ambientIntensity = l.ambientIntensity;
        memo.diffuseIntensity = l.diffuseIntensity;
        std::copy(l.ambientColour, l.ambientColour + 3, memo.ambient);
        std::copy(l.diffuseColour, l.diffuseColour + 3, memo.diffuse);
    }
    if (s->tintLight == g_lightCount && s->tintV == v) {
        // The colour the shadow has is the one worked out below.
    } else if (!memo.coloured || memo.v != v) {
        const float    k = memo.k;
        const uint32_t b = Channel(k, l.ambientColour[0], v), gr = Channel(k, l.ambientColour[1], v),
                       r = Channel(k, l.ambientColour[2], v);
        memo.coloured = true;
        memo.v = v;
        memo.colour = 0xFF000000u | r << 16 | gr << 8 | b;
        s->colour = memo.colour;
    } else {
        s->colour = memo.colour;
    }
    s->tintLight = g_lightCount;
    s->tintV = v;
    if (s->colour != before || s->recolour) MapOverlaySetColor(s->overlay, s->colour);
    s->recolour = false;
}

void DrawBlob(ShadowRec* s, const PathPoint& at) {
    if (!g.blob) return;  // the shadows are not running
    if (s->rebuild || !s->overlay) {
        const float size = std::max(std::min(s->modelRadius * 0.75f, kSlotRadiusLimit), 1.0f);
        if (!s->overlay) {
            const uint32_t flags = kLayerFlags;
            s->overlay = MapOverlayCreate(size, 1, &g.blob, &flags);
            s->overlayObject = MapOverlayFromHandle(s->overlay);
            s->recolour = true;
        } else {
            MapOverlaySetRadius(s->overlay, size);
        }
        s->rebuild = false;
    }
    MapOverlayUpdate(s->overlay, at, kUnrotated);
}

void MeasureBounds(ShadowRec* s) {
    if (s->reset) {
        s->radius = s->height = 0;
        s->reset = false;
    }
    if (!g.scratchList.count) return;
    float radius = 0, z[2] = {0, 0};
    GrBoundModelsCylinder(g.scratchList.count, reinterpret_cast<const HGrModel*>(g.scratchList.data),
                          Vec2{s->position.x, s->position.y}, &radius, z);
    radius = std::min(radius, kSlotRadiusLimit);
    const float height = std::clamp(s->position.z - z[0], 0.0f, kSlotHeightLimit);  // up is -z
    bool grew = false;
    if (radius > s->radius) {
        s->radius = radius + 10.0f;
        grew = true;
    }
    if (height > s->height) {
        s->height = height + 10.0f;
        grew = true;
    }
    if (grew) return;
    s->runRadius = std::max(s->runRadius, radius);
    s->runHeight = std::max(s->runHeight, height);
    if (++s->framesSinceShrink >= kShrinkFrames) {
        s->radius = s->runRadius;
        s->height = s->runHeight;
        s->runRadius = s->runHeight = 0;
        s->framesSinceShrink = 0;
    }
}

// Renders the white silhouette seen from the sun into the slot's texture.
void RenderSlot(ShadowRec* s) {
    const float h = s->height, r = s->radius;
    const float half = g.cosE * h / 2.0f + g.sinE * r;
    const Vec3  centre{s->position.x, s->position.y, s->position.z - h / 2.0f};
    GrTransPush(GR_STACK_PROJECTION);
    GrTransPush(GR_STACK_VIEW);
    GrTransIdentity(GR_STACK_PROJECTION);
    GrTransOrtho(GR_STACK_PROJECTION, GrRect{-half, -r, half, r}, 25000.0f);
    GrTransIdentity(GR_STACK_VIEW);
    const Vec3 eye{centre.x - g.cosE * 12500.0f, centre.y, centre.z - g.sinE * 12500.0f};
    GrTransLookAt(GR_STACK_VIEW, eye, centre, Vec3{0, 1, 0});
    GrModelSetViewMulti(g.scratchList.count, reinterpret_cast<const HGrModel*>(g.scratchList.data));
    GrTransPop(GR_STACK_VIEW, 1);
    GrTransPop(GR_STACK_PROJECTION, 1);

    // The silhouette goes straight into the slot's texture, framed by the
    // viewport's inset edge.
    HGrTexture slot = MapOverlayGetLayerTexture(s->overlay, 0);
    if (GrDeviceInScene(nullptr)) GrDeviceEndScene(nullptr);
    GrDevicePushFog(nullptr);
    GrDeviceSetFog(nullptr, 0xFFFFFFFFu, 1.0f / 1024.0f, 1.0009766f);  // everything drawn is white
    GrDeviceSetRenderTarget(nullptr, slot, 1);
    GrDeviceClear(nullptr, 3, 0);
    GrDeviceSetViewport(nullptr, GrViewport{0.01015625f, 0.01015625f, 0.9898437f, 0.9898437f});
    GrDeviceRender(nullptr, g.scratchList.count, reinterpret_cast<const HGrModel*>(g.scratchList.data), 0);
    GrDeviceEndScene(nullptr);
    GrDeviceSetViewport(nullptr, GrViewport{0, 0, 1, 1});
    GrDevicePopFog(nullptr);
    GrDeviceSetRenderTarget(nullptr, nullptr, 1);
    if (slot) HandleClose(slot);
}

void DrawSlot(ShadowRec* s, HModel model, const PathPoint& at, float time) {
    if (s->overlay) MapOverlayUpdate(s->overlay, at, kUnrotated);
    ArrayTruncate(&g.scratchList, 0);
    ModelDraw(model, &g.scratchList, time, 6);
    MeasureBounds(s);
    const float x0 = -s->radius, y0 = -s->radius, x1 = g.stretch * s->height + s->radius, y1 = s->radius;
    if (s->radius > 0) {
        if (s->overlay) {
            MapOverlaySetRect(s->overlay, x0, y0, x1, y1);
        } else {
            const uint32_t flags = kLayerFlags;
            HGrTexture     t = SlotTexture(s->slot);
            s->overlay = MapOverlayCreateRect(x0, y0, x1, y1, 1, &t, &flags);
            s->overlayObject = MapOverlayFromHandle(s->overlay);
            s->recolour = true;
            MapOverlayUpdate(s->overlay, at, kUnrotated);
        }
        if (g.scratchList.count && g.resources) RenderSlot(s);
    }
}

// Around device changes the projected shadows are not rendered: the slot
// textures keep their last picture until the resources are back.
void FreeResources() { g.resources = false; }

void TableOfLevel(uint32_t level, const AvShadowClass** table, uint32_t* count) {
    *table = level == 2 ? kLevel2 : level == 3 ? kLevel3 : level == 4 ? kLevel4 : nullptr;
    *count = *table ? 1u : 0u;
}

}  // namespace

float AvShadowFarDistance() { return PrIsLoaded() && PrGetChoice(4) == 4 ? 2500.0f : 1500.0f; }

void AvShadowInit() {
    ASSERT(!g.ready);
    MapEnvLight stored{};
    float       e = kMinElevation;
    if (MapIsLoaded()) {
        MapGetEnvLight(1, &stored);
        e = stored.sunAngle;
    }
    if (!(e >= kMinElevation)) e = kMinElevation;  // also a value that is not a number
    if (e > kMaxElevation) e = kMaxElevation;
    g.elevation = e;
    g.sinE = std::sin(e);
    g.cosE = std::cos(e);
    g.stretch = g.cosE / g.sinE;
    g.blob = LoadBlob();
    TableOfLevel(g.quality, &g.table, &g.tableCount);
    if (g.quality > 1) AvShadowCreateResources();
    PoolBuild();
    g.ready = true;
}

void AvShadowShutdown() {
    // Shadows still held somewhere become inert blobs without a pool.
    for (ShadowRec* s : g.sortable) s->slot = -1, s->cls = -1, s->sortable = false;
    for (ShadowRec* s : g.change) s->slot = -1, s->cls = -1;
    g.sortable.clear();
    g.change.clear();
    ArrayDestroy(&g.scratchList);
    g.given = {};
    PoolFree();
    if (g.blob) HandleClose(g.blob);
    g.blob = nullptr;
    FreeResources();
    g.ready = false;
}

void AvShadowCreateResources() {
    if (!HasRenderTargets()) return;
    g.resources = true;
}

void AvShadowFreeResources() { FreeResources(); }

void AvShadowSetQuality(uint32_t level) {
    if (level > 4) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: shadow detail %u taken as 4", level);
        level = 4;
    }
    g.quality = level;
    if (level <= 1)
        FreeResources();
    else if (g.ready && !g.resources)
        AvShadowCreateResources();
    const AvShadowClass* table;
    uint32_t             count;
    TableOfLevel(level, &table, &count);
    AvShadowSetDetail(count, table);
}

uint32_t AvShadowGetQuality() { return g.quality; }

void AvPrefsSetShadowQuality(uint32_t, uint32_t quality) {
    if (quality != g.quality) AvShadowSetQuality(quality);
}
uint32_t AvPrefsGetShadowQuality(uint32_t) { return g.quality; }

void AvShadowSetDetail(uint32_t classCount, const AvShadowClass* classes) {
    if (!HasRenderTargets()) return;
    if (classCount == g.tableCount && classes == g.table) return;
    g.table = classes;
    g.tableCount = classCount;
    if (!g.ready) return;
    for (ShadowRec* s : g.sortable) {
        if (s->slot >= 0) GiveBack(s);
        s->cls = -1;
        s->slot = -1;
        s->pending = -1;
        s->rebuild = true;
        if (s->overlay) MapOverlaySetLayerTexture(s->overlay, 0, g.blob);
    }
    for (ShadowRec* s : g.change) {
        s->fadingForChange = false;
        s->fade = 1;
        s->fadeRate = 0;
    }
    g.change.clear();
    PoolBuild();
}

HShadow AvShadowCreate(HModel model, const Vec3& position, int priority) {
    ASSERT(model);
    auto* s = new ShadowRec;
    s->priority = priority != 0;
    s->position = position;
    float b[3] = {0, 0, 0};
    ModelGetBounds(model, 1, b);  // radius, top, bottom
    const float scale = ModelGetScale(model);
    s->modelRadius = scale * b[0];
    const bool big = s->modelRadius >= kSlotRadiusLimit || scale * (b[1] - b[2]) >= kSlotHeightLimit;
    if (big || !g.ready) {
        s->rebuild = true;
    } else {
        s->sortable = true;
        g.sortable.push_back(s);
        for (uint32_t c = 0; c < g.pool.classes.size(); ++c)
            if (g.pool.free[c].size() > g.pool.reserved[c]) {
                TakeSlot(s, int32_t(c));
                break;
            }
        if (s->cls < 0) s->rebuild = true;
    }
    HShadow h = HandleCreate(s, "HShadow", 0);
    if (s->priority && s->sortable) AssignNow(AvGetFocusAgent());
    return h;
}

void AvShadowDraw(HShadow h, HModel model, const Vec3& position, uint32_t plane, float elapsed, float time,
                  float distance, int* drawn) {
    ShadowRec* s = Get(h);
    *drawn = 0;
    s->position = position;
    float v = 1;
    if (distance > 1000.0f) {
        const float far = g.passLight ? g.passFar : AvShadowFarDistance();
        v = std::clamp((far - distance) / (far - 1000.0f), 0.0f, 1.0f);
    }
    if (s->fadeRate != 0) {
        s->fade = std::clamp(s->fade - s->fadeRate * elapsed, 0.0f, 1.0f);
        if (s->fade == 0 || s->fade == 1) {
            s->fadeRate = 0;
            s->fadingForChange = false;
        }
    }
    v = std::min(v, s->fade);
    if (v == 0) {
        if (s->overlay && !s->hidden) MapOverlayHide(s->overlay);
        s->hidden = true;
        return;
    }
    const PathPoint at{position.x, position.y, plane, 0};
    if (s->slot < 0) {
        DrawBlob(s, at);
    } else {
        DrawSlot(s, model, at, time);
        *drawn = 1;
    }
    if (!s->overlay) return;
    if (s->hidden) MapOverlayShow(s->overlay);
    s->hidden = false;
    Tint(s, v);
}

void AvShadowBeginPass() {
    g.light = MapEnvLight{};
    if (MapIsLoaded()) MapGetEnvLight(0, &g.light);
    g.passFar = AvShadowFarDistance();
    g.passLight = true;
}

void AvShadowEndPass() { g.passLight = false; }

void AvShadowPrefetch(HShadow h, uint32_t stage) {
    if (!h) return;
    switch (stage) {
    case 0: __builtin_prefetch(h); break;
    case 1:
        if (const char* s = reinterpret_cast<const char*>(h->object)) {
            __builtin_prefetch(s);
            __builtin_prefetch(s + sizeof(ShadowRec) - 1);
        }
        break;
    case 2:
        if (const auto* s = static_cast<const ShadowRec*>(h->object); s && s->overlay) {
            __builtin_prefetch(s->overlay);
            __builtin_prefetch(&s->overlayObject->colour);
            __builtin_prefetch(&s->overlayObject->position);
        }
        break;
    default: break;
    }
}

void AvShadowFadeOut(HShadow h, float seconds) {
    ShadowRec* s = Get(h);
    if (s->fadingForChange) {
        // A death or a rising during a slot change: the change's own fade
        // runs on, and the shadow comes back at full strength after it.
        LogMsgA(LOG_LEVEL_NOTICE, "Agent views: a shadow fade during a slot change is left to the change");
        return;
    }
    if (!(seconds > 0)) {
        s->fade = 1;
        s->fadeRate = 0;
        s->dimmed = false;
        return;
    }
    s->fadeRate = 1.0f / seconds;
    s->dimmed = true;
}

void AvShadowAssign(uint32_t focusAgent) {
    if (!g.change.empty() || g.sortable.empty()) return;
    Classify(FocusPosition(focusAgent), &g.given);
    for (size_t i = 0; i < g.sortable.size(); ++i) {
        ShadowRec* s = g.sortable[i];
        if (s->cls == g.given[i]) continue;
        s->pending = g.given[i];
        s->fadingForChange = !s->dimmed;
        if (!s->dimmed) {
            s->fade = 1;
            s->fadeRate = kChangeFadeRate;
        } else {
            s->fade = 0;  // already going: the change need not wait for it
            s->fadeRate = 0;
        }
        g.change.push_back(s);
    }
}

void AvShadowUpdate(float) {
    if (g.change.empty()) return;
    ShadowRec* first = g.change.front();
    if (first->fade > 0) return;
    for (ShadowRec* s : g.change) {
        GiveBack(s);
        s->rebuild = true;
    }
    for (ShadowRec* s : g.change) {
        TakeSlot(s, s->pending);
        s->pending = -1;
        s->fadingForChange = false;
        s->fade = 0;
        s->fadeRate = s->dimmed ? 0.0f : -kChangeFadeRate;
    }
    g.change.clear();
}

void AvShadowGetInfo(HShadow h, AvShadowInfo* out) {
    ShadowRec* s = Get(h);
    *out = {s->cls,    s->slot,          s->pending,  s->radius,   s->height, s->fade,
            s->fadeRate, s->fadingForChange, s->priority, s->sortable, s->overlay, s->colour};
}

uint32_t AvShadowSlotTexturesLive() { return uint32_t(g.pool.textures.size()); }
uint32_t AvShadowChangeCount() { return uint32_t(g.change.size()); }
bool     AvShadowHasRenderTargets() { return HasRenderTargets(); }
float    AvShadowSunElevation() { return g.elevation; }
