#include "Engine/AgentView/AvManager.h"

#include "Engine/AgentView/AvGhost.h"
#include "Engine/AgentView/CharViewLink.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/Frame.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvCharData.h"
#include "Engine/AgentView/AvHelpers.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvMapCtx.h"
#include "Engine/AgentView/AvMusic.h"
#include "Engine/AgentView/Mannequin.h"
#include "Engine/AgentView/AvPools.h"
#include "Engine/AgentView/AnimSet.h"
#include "Engine/AgentView/AvPick.h"
#include "Engine/AgentView/AvFootprint.h"
#include "Engine/AgentView/CharViewAppearance.h"
#include "Engine/AgentView/CharViewComposite.h"
#include "Engine/AgentView/CharViewSound.h"
#include "Engine/AgentView/CharViewState.h"
#include "Engine/AgentView/CharViewQueue.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/AgentView/AvStreak.h"
#include "Engine/AgentView/AvProjectile.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/AvSound.h"
#include "Engine/AgentView/AvTrigger.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/AgentView/GadgetView.h"
#include "Engine/AgentView/ItemView.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Base/rtl/Handle.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Services/Partition.h"
#include "Engine/Services/PartitionView.h"

namespace {

AvManager g_av;

constexpr uint32_t kCellFactor = 8;  // 768-unit cells
// The longest frame the update accepts: the agent world takes whole
// milliseconds below 0x3FFFFF.
constexpr float kMaxElapsed = float(0x3FFFFF) / 1000.0f;

uint32_t LinkOffset() {
    static const uint32_t offset = [] {
        struct Probe : AgentView {
            Probe() : AgentView(0, AV_TYPE_CHAR) {}
            int Animate(int, float, void*) override { return 0; }
        } p;
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&p.managerLink) - reinterpret_cast<uintptr_t>(&p));
    }();
    return offset;
}

PartitionEntry* EntryOf(void* object) { return &static_cast<AgentView*>(object)->partitionEntry; }

// The partition holds at most 255 cells a side. The map's extents come from
// its file: a map too large for 768-unit cells takes larger cells, and one
// too large even for the largest is cut to the grid's reach, with a log line.
uint32_t FitCellFactor(float area[4]) {
    constexpr float kMostCells = 255.0f;
    const float longest = std::fmax(area[2] - area[0], area[3] - area[1]);
    uint32_t n = kCellFactor;
    while (n < 32 && longest / float(n * 96) >= kMostCells + 0.5f) n *= 2;
    if (n != kCellFactor)
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: map of %g units across takes partition cells of %u units",
                double(longest), n * 96);
    const float reach = kMostCells * float(n * 96);
    if (area[2] - area[0] > reach || area[3] - area[1] > reach) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: map of %g units across cut to the partition's %g units",
                double(longest), double(reach));
        area[2] = std::fmin(area[2], area[0] + reach);
        area[3] = std::fmin(area[3], area[1] + reach);
    }
    return n;
}

// What the partition (and the pick's grid) was sized for: the installed
// map's extents, or the agent world's bounds while no map is installed.
struct AreaSource {
    bool  map = false;
    float rect[4] = {};
};
AreaSource g_sizedFor;

AreaSource CurrentArea() {
    AreaSource a;
    a.map = MapIsLoaded();
    if (a.map)
        MapGetExtents(a.rect);
    else
        AgGetMapBounds(a.rect);
    return a;
}

bool SameArea(const AreaSource& a, const AreaSource& b) {
    return a.map == b.map && std::memcmp(a.rect, b.rect, sizeof a.rect) == 0;
}

// Sets the partition up over the area, with the view range and the map's
// visibility level for its cells, and the pick's grid over the same area.
void SizePartition(const AreaSource& source) {
    g_sizedFor = source;
    // The partition wants {x0, y0, x1, y1}; the extents are {left, top, right, bottom}.
    const float* rect = source.rect;
    float area[4] = {std::fmin(rect[0], rect[2]), std::fmin(rect[1], rect[3]), std::fmax(rect[0], rect[2]),
                     std::fmax(rect[1], rect[3])};
    bool bounded = true;
    for (float v : area) bounded = bounded && std::isfinite(v);
    uint32_t cellFactor = 32;
    if (!bounded) {
        // No bounds yet (the agent world's are unlimited until a map sets
        // them): the widest grid, centred on the origin.
        if (source.map) LogMsgA(LOG_LEVEL_ERROR, "Agent views: map extents are not finite; widest partition used");
        const float half = 255.0f * 32.0f * 96.0f / 2.0f;
        area[0] = area[1] = -half;
        area[2] = area[3] = half;
    } else {
        if (area[2] - area[0] < 1.0f || area[3] - area[1] < 1.0f) area[2] = area[0] + 1.0f, area[3] = area[1] + 1.0f;
        cellFactor = FitCellFactor(area);
    }
    PartitionInit(g_av.partition, area, cellFactor);
    // The view range of 5000 units in cells, and the map's visibility level
    // for these cells (log2 of the cell factor less log2 of 2).
    g_av.partition->viewRadius = uint32_t(std::ceil(5000.0f * g_av.partition->invCellSize));
    g_av.partition->viewLevel = uint32_t(std::countr_zero(cellFactor)) - 1;
    // The pick's grid covers the same area (as cut to the grid's reach).
    const float pickArea[4] = {g_av.partition->x0, g_av.partition->y0, g_av.partition->x1, g_av.partition->y1};
    AvPickGridCreate(pickArea);
}

// A map installed (or removed) while the views run: the cells of the map's
// visibility tables are laid out from its extents, so the partition and the
// pick's grid take the new area and every view is filed again.
void FollowArea() {
    if (!g_av.partition) return;
    const AreaSource now = CurrentArea();
    if (SameArea(now, g_sizedFor)) return;
    for (uint32_t i = 0; i < g_av.views.count; ++i)
        if (AgentView* v = g_av.views.data[i]) AvPickForget(v);
    SizePartition(now);  // the old filing goes with the old set-up
    for (uint32_t i = 0; i < g_av.views.count; ++i)
        if (AgentView* v = g_av.views.data[i]) {
            PartitionPlaceCircle(g_av.partition, v, v->position.x, v->position.y, v->Radius());
            AvPickRefile(v);
        }
    g_av.drawStamp = 0;  // the last draw's stamps were of the old cells
    LogMsgA(LOG_LEVEL_NOTICE, "Agent views: partition now over %g .. %g, %g .. %g", double(g_av.partition->x0),
            double(g_av.partition->x1), double(g_av.partition->y0), double(g_av.partition->y1));
}

void DeliverToView(uint32_t agent, IAgentView::CTrigger* trigger) {
    if (AgentView* v = AvViewGet(agent)) v->HandleEvent(trigger);
}

void ApplyQuery(AgentView* v, uint32_t query, uint32_t flag) {
    float penalty;
    AgentViewSetFlags(v, flag, query != 0 && v->Match(query, &penalty) != 0);
}

void SetQuery(uint32_t* stored, uint32_t query, uint32_t flag) {
    if (*stored == query) return;
    for (uint32_t i = 0; i < g_av.views.count; ++i)
        if (AgentView* v = g_av.views.data[i]) ApplyQuery(v, query, flag);
    *stored = query;
}

}  // namespace

AvManager* AvGetManager() { return &g_av; }
int        AvViewsShown() { return g_av.hideDepth >= 0; }
Vec3       AvGetCameraPosition() { return g_av.cameraPosition; }

void AvReleaseModelLater(HModel model) { ArrayAdd(&g_av.releaseList, model); }

void AvReleaseModels() {
    for (uint32_t i = 0; i < g_av.releaseList.count; ++i) ModelClose(g_av.releaseList.data[i]);
    ArrayTruncate(&g_av.releaseList, 0);
}

void AvManagerReset() {
    AvReleaseModels();
    ArrayDestroy(&g_av.releaseList);
    for (uint32_t i = 0; i < g_av.drawList.count; ++i) HandleClose(g_av.drawList.data[i]);
    ArrayDestroy(&g_av.drawList);
    ArrayDestroy(&g_av.hoverList);
    ArrayDestroy(&g_av.charOrder);
    ArrayDestroy(&g_av.otherOrder);
    g_av.orderStale = true;
    g_av.drawStamp = 0;
    g_av.cameraTarget = {0, 0, 0};
    g_av.cameraDirection = {1, 0, 0};
    g_av.cameraDirection2d = {1, 0};
    g_av.hideDepth = 0;
    g_av.focusAgent = 0;
    g_av.focusMarker = 0;
    g_av.focusPosition = {0, 0, 0};
    g_av.cameraPosition = {0, 0, 0};
    g_av.modeFlags = 0;
    g_av.skillTextStyle = 0;
    g_av.showQuery = g_av.nearShowQuery = 0;
    g_av.activeCount = 0;
}

void AvInit() {
    ASSERT(g_av.partition == nullptr);
    AvManagerReset();
    ListSetLinkOffset(&g_av.charViews, LinkOffset());
    ListSetLinkOffset(&g_av.otherViews, LinkOffset());
    g_av.partition = new Partition;
    PartitionConstruct(g_av.partition, EntryOf);
    // Without a map (a session that starts the views before its map, the
    // tests) the partition covers the agent world's bounds; a map installed
    // later is followed at the next update, draw or registration.
    SizePartition(CurrentArea());
    AvSeqRegister();
    AvMapContextInit();
    AvFootprintInit();
    AvShadowInit();
    CharViewCreateDefault();
    AvSelectInit();
    AvSoundInit();
    AvMusicInit();
    AvTriggerSetAgentDelivery(DeliverToView);
    AvTriggerShutdown();  // the trigger clock starts at 0
    CharViewInstallHooks(1);
    ItemViewInstallHooks(1);
    GadgetViewInstallHooks(1);
}

void AvShutdown() {
    ASSERT(g_av.partition != nullptr);
    CharViewInstallHooks(0);
    ItemViewInstallHooks(0);
    GadgetViewInstallHooks(0);
    AgRemoveAllAgents(1);
    // The views go before the subsystems they hold from: a character view
    // holds animation sets, queued actions and effects from the pools and
    // timed events, which those subsystems' shutdowns free under it.
    for (uint32_t i = 0; i < g_av.views.count; ++i)
        if (AgentView* v = g_av.views.data[i]) AvViewDestroy(v);
    CharViewLinkShutdown();
    AvHelpersShutdown();
    AvGhostShutdown();
    AvStreakShutdown();
    AvProjectileShutdown();
    AvMusicShutdown();
    AvSoundShutdown();
    AvTriggerShutdown();
    AvTriggerSetAgentDelivery(nullptr);
    AvSelectShutdown();
    AvFlagShutdown();
    AvItemListsShutdown();
    CharViewDestroyAll();
    CharViewFreeIdleCallbacks();
    // The pending cause, second-swing mark and activation override belong
    // to the views that went: none reaches the next map's views.
    CharViewQueueStateReset();
    AvCharResetPendingCause();
    MannequinShutdown();
    AnimSetCacheShutdown();
    AvGadgetReleasesShutdown();
    AvShadowShutdown();
    AvFootprintShutdown();
    AvPoolsRelease();
    ArrayDestroy(&g_av.views);
    CharDataDestroyAll();
    AvManagerReset();
    PartitionClear(g_av.partition);
    delete g_av.partition;
    g_av.partition = nullptr;
    AvPickGridDestroy();
}

bool AvIsRunning() { return g_av.partition != nullptr; }

void AvMapChanged() {
    // The partition covers the map's extents: a new map starts the views
    // afresh (the old map's agents and views go with the old partition).
    if (g_av.partition) AvShutdown();
    AvInit();
}

void AvUpdate(float elapsed) {
    if (elapsed == 0.0f) return;
    // A stalled process (debugger, suspended machine) hands in a huge or
    // negative frame; the agent world takes whole milliseconds in a bounded
    // range, so the frame is clamped and the clamp logged.
    if (!(elapsed * 1000.0f >= -0.5f && elapsed <= kMaxElapsed)) {
        float clamped = elapsed > kMaxElapsed ? kMaxElapsed : 0.0f;
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: frame of %g s clamped to %g s", double(elapsed), double(clamped));
        elapsed = clamped;
        if (elapsed == 0.0f) return;
    }
    AgWorldAdvance(int32_t(std::lround(double(elapsed) * 1000.0)));
    PendingGhostUpdate();
    AvMusicUpdate(elapsed);
    AvTriggerUpdate(elapsed);
    AvManagerUpdate(elapsed);
    AvSelectUpdate(elapsed);
    AvShadowUpdate(elapsed);
}

void AvManagerUpdate(float elapsed) {
    FollowArea();
    AvReleaseModels();
    CharDataAdvanceAll(elapsed);
    if (CharViewsCongested()) {
        LogMsgA(LOG_LEVEL_ERROR, "Sequence queue congestion");
        if (CharView* d = CharViewGetDefault()) d->Refresh();
        for (uint32_t i = 0; i < g_av.views.count; ++i)
            if (AgentView* v = g_av.views.data[i]; v && v->type == AV_TYPE_CHAR) v->Refresh();
    }
    for (uint32_t i = 0; i < g_av.views.count; ++i) {
        AgentView* v = g_av.views.data[i];
        if (!v) continue;
        // The agent world may have lost the agent (the server removed it)
        // before its view went: such a view is not read.
        if (!AgIsAgentValid(v->agentId)) {
            LogMsgA(LOG_LEVEL_ERROR, "Agent views: agent %u has a view but no agent; view not updated", v->agentId);
            continue;
        }
        v->Update(elapsed);
        PartitionPlaceCircle(g_av.partition, v, v->position.x, v->position.y, v->Radius());
        AvPickRefile(v);
    }
    CharViewRunIdleCallbacks();
}

void AvViewRegister(AgentView* v) {
    ASSERT(g_av.partition != nullptr);
    FollowArea();
    if (g_av.views.count <= v->agentId) {
        uint32_t old = g_av.views.count;
        ArrayAppend(&g_av.views, v->agentId + 1 - old);
        for (uint32_t i = old; i < g_av.views.count; ++i) g_av.views.data[i] = nullptr;
    }
    // A view that takes the place of another under the same id: the pick
    // finds views by id, so the one replaced leaves the pick's grid.
    if (AgentView* old = g_av.views.data[v->agentId]; old && old != v) AvPickForget(old);
    g_av.views.data[v->agentId] = v;
    ListInsert(v->type == AV_TYPE_CHAR ? &g_av.charViews : &g_av.otherViews, v, LIST_BEFORE, nullptr);
    g_av.orderStale = true;
    PartitionPlaceCircle(g_av.partition, v, v->position.x, v->position.y, v->Radius());
    AvPickRefile(v);
    if (g_av.showQuery) ApplyQuery(v, g_av.showQuery, AVF_SHOW_QUERY);
    if (g_av.nearShowQuery) ApplyQuery(v, g_av.nearShowQuery, AVF_NEAR_SHOW_QUERY);
}

void AvViewDestroy(AgentView* v) {
    ASSERT(v->agentId < g_av.views.count && g_av.views.data[v->agentId] == v);
    AvSelectOnViewRemoved(v->agentId, 0);
    if (ListLinkIsLinked(&v->cycleLink)) AvCycleRemove(v);
    if (v->flags & AVF_HOVER_LIST) {
        for (uint32_t i = 0; i < g_av.hoverList.count; ++i)
            if (g_av.hoverList.data[i] == v) {
                g_av.hoverList.data[i] = g_av.hoverList.data[g_av.hoverList.count - 1];
                ArrayTruncate(&g_av.hoverList, g_av.hoverList.count - 1);
                break;
            }
        v->flags &= ~AVF_HOVER_LIST;
    }
    v->Refresh();
    ListLinkUnlink(&v->managerLink);
    g_av.orderStale = true;
    g_av.views.data[v->agentId] = nullptr;
    uint32_t n = g_av.views.count;
    while (n > 0 && !g_av.views.data[n - 1]) --n;
    ArrayTruncate(&g_av.views, n);
    PartitionRemove(g_av.partition, v);
    AvPickForget(v);
    v->Delete(1);
}

AgentView* AvViewGet(uint32_t agentId) { return agentId < g_av.views.count ? g_av.views.data[agentId] : nullptr; }

namespace {
AgentView* Typed(uint32_t agentId, uint32_t type) {
    AgentView* v = AvViewGet(agentId);
    return v && v->type == type ? v : nullptr;
}
}  // namespace

AgentView* AvCharViewGet(uint32_t agentId) { return Typed(agentId, AV_TYPE_CHAR); }
AgentView* AvGadgetViewGet(uint32_t agentId) { return Typed(agentId, AV_TYPE_GADGET); }
AgentView* AvItemViewGet(uint32_t agentId) { return Typed(agentId, AV_TYPE_ITEM); }

void AvFindAgents(uint32_t query, Array<uint32_t>* out) {
    for (uint32_t i = 0; i < g_av.views.count; ++i) {
        float penalty;
        if (AgentView* v = g_av.views.data[i]; v && v->Match(query, &penalty)) ArrayAdd(out, i);
    }
}

void AvSetShowQuery(uint32_t query) { SetQuery(&g_av.showQuery, query, AVF_SHOW_QUERY); }
void AvSetNearShowQuery(uint32_t query) { SetQuery(&g_av.nearShowQuery, query, AVF_NEAR_SHOW_QUERY); }

void     AvSetModeFlags(uint32_t bits) { g_av.modeFlags |= bits; }
void     AvClearModeFlags(uint32_t bits) { g_av.modeFlags &= ~bits; }
uint32_t AvTestModeFlags(uint32_t bits) { return g_av.modeFlags & bits; }
int      AvIsCinematic() { return (g_av.modeFlags & AV_MODE_CINEMATIC) != 0; }
int      AvIsFocusOther() { return MsCliIsObserving() || (g_av.modeFlags & AV_MODE_FOCUS_NOT_OWN) != 0; }

namespace {
void SetSuppressedOnEveryView(int on) {
    for (uint32_t i = 0; i < g_av.views.count; ++i)
        if (AgentView* v = g_av.views.data[i]) AgentViewSetFlags(v, AVF_UI_SUPPRESSED, on);
}
}  // namespace

int32_t AvHideViewsPush() {
    if (g_av.hideDepth == 0) {
        AvSelectSuspend(1);
        SetSuppressedOnEveryView(1);
    }
    return --g_av.hideDepth;
}

void AvHideViewsPop() {
    if (++g_av.hideDepth == 0) {
        SetSuppressedOnEveryView(0);
        AvSelectSuspend(0);
    }
}
void     AvActiveCountRaise() { ++g_av.activeCount; }
void     AvActiveCountLower() {
    ASSERT(g_av.activeCount != 0);
    --g_av.activeCount;
}
int  AvActiveCountAny() { return g_av.activeCount != 0; }
void AvSetSkillTextStyle(uint32_t value) { g_av.skillTextStyle = value; }
void AvSetCamera(const Vec3& position, const Vec3& target) {
    g_av.cameraPosition = position;
    g_av.cameraTarget = target;
    const Vec3 d{target.x - position.x, target.y - position.y, target.z - position.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len > 0.0f) g_av.cameraDirection = {d.x / len, d.y / len, d.z / len};
    const float len2 = std::sqrt(d.x * d.x + d.y * d.y);
    if (len2 > 0.0f) g_av.cameraDirection2d = {d.x / len2, d.y / len2};
}
Vec2 AvGetCameraDirection2d() { return g_av.cameraDirection2d; }
void AvSetFocusPosition(const Vec3& position) { g_av.focusPosition = position; }
Vec3 AvGetFocusPosition() { return g_av.focusPosition; }
uint32_t AvGetFocusAgent() { return AvViewGet(g_av.focusAgent) ? g_av.focusAgent : 0; }
uint32_t AvGetFocusMarker() { return g_av.focusMarker; }

namespace {
// The label-query flags of the focus views depend on the focus.
void ReapplyQueries(uint32_t agentId) {
    if (AgentView* v = AvViewGet(agentId)) {
        ApplyQuery(v, g_av.showQuery, AVF_SHOW_QUERY);
        ApplyQuery(v, g_av.nearShowQuery, AVF_NEAR_SHOW_QUERY);
    }
}
}  // namespace

void AvSetFocusAgent(uint32_t agentId) {
    const uint32_t old = g_av.focusAgent;
    if (AgentView* v = AvCharViewGet(old)) CharViewSetControlled(v, 0);
    if (AgentView* v = AvCharViewGet(agentId)) CharViewSetControlled(v, 1);
    g_av.focusAgent = agentId;
    g_av.focusMarker = 0;
    if (agentId != CharCliPlayerGetAgent(MsCliGetPlayerNumber())) g_av.modeFlags |= AV_MODE_FOCUS_NOT_OWN;
    else g_av.modeFlags &= ~AV_MODE_FOCUS_NOT_OWN;
    AvItemViewsRefreshLabels();
    ReapplyQueries(agentId);
    ReapplyQueries(old);
    FrameBroadcast(AV_MSG_FOCUS_AGENT, agentId, 0);
}

void AvSetFocusMarker(uint32_t markerId) {
    // Markers come and go with the server's messages, so one the interface
    // still shows may be gone: that is refused, not fatal.
    CharCliMarkerInfo m{};
    if (!CharCliMarkerGet(markerId, &m)) {
        LogMsgA(LOG_LEVEL_ERROR, "Agent views: focus on marker %u refused: no such marker", markerId);
        return;
    }
    const uint32_t old = g_av.focusAgent;
    if (AgentView* v = AvCharViewGet(old)) CharViewSetControlled(v, 0);
    g_av.focusAgent = 0;
    g_av.modeFlags |= AV_MODE_FOCUS_NOT_OWN;
    g_av.focusMarker = markerId;
    float altitude = 0.0f;
    Vec3 normal;
    if (!MapQueryAltitude(PathPoint{m.x, m.y, m.plane, 0}, &altitude, 0.0f, &normal)) altitude = 0.0f;
    g_av.focusPosition = {m.x, m.y, altitude};
    AvItemViewsRefreshLabels();
    ReapplyQueries(old);
    AvFocusMarkerRecord rec{markerId, {}};
    static_assert(sizeof(m.x) == 4 && sizeof(m.y) == 4);
    std::memcpy(&rec.words[0], &m.x, 4);
    std::memcpy(&rec.words[1], &m.y, 4);
    rec.words[2] = m.plane;
    rec.words[3] = m.fourth;
    FrameBroadcast(AV_MSG_FOCUS_MARKER, reinterpret_cast<uintptr_t>(&rec), 0);
}

// ---------------------------------------------------------------- scene building

void AvDraw(Array<HandleRecord*>* sceneList, uint32_t* first, float elapsed, uint32_t* count) {
    CpsUpdate(elapsed);
    AvShadowAssign(AvGetFocusAgent());
    AvFootprintDraw(sceneList);
    AvGhostDraw(sceneList, elapsed);
    *first = sceneList->count;
    AvManagerDraw(sceneList, elapsed);
    *count = sceneList->count - *first;
    AvProjectileUpdate(sceneList, elapsed);
    AvStreakDraw(sceneList, elapsed);
}

namespace {
void Order(const List* list, Array<AgentView*>* out) {
    ArrayTruncate(out, 0);
    for (void* o = ListHead(list); o; o = ListNext(list, o)) ArrayAdd(out, static_cast<AgentView*>(o));
}

// Whether the cells marked by this frame's visibility pass hold the view.
inline bool SeenThisFrame(const AgentView* v) {
    return g_av.drawStamp != 0 &&
           (v->partitionEntry.stampA == g_av.drawStamp || v->partitionEntry.stampB == g_av.drawStamp);
}

// The ground distance from the view's position that the parts of its draws
// reach (the graphics models' part spheres, combined for this frame's
// placement), widened by a quarter and a unit for what the models do before
// the next draw: a pick's model test cannot hit beyond it. The same for the
// heights they reach from the position's (`low` the least, `high` the most).
float DrawReach(const AgentView* v, uint32_t first, uint32_t count, float* low, float* high) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float           reach = 0.0f, lo = 0.0f, hi = 0.0f;
    for (uint32_t k = 0; k < count && first + k < g_av.drawList.count; ++k) {
        // A draw that is not a graphics model has no parts to bound: the
        // view keeps every test.
        HandleRecord* h = g_av.drawList.data[first + k];
        if (h->accessKey != GrIdTagTable[GR_ID_MODEL]) {
            *low = -kInf, *high = kInf;
            return kInf;
        }
        GrModel* m = GrModelFromHandle(h);
        if (m->parts.count && m->combiner.dirty) {
            uint32_t n = 0;
            GrModelGetPartMatrices(m, 0, &n);  // runs the combiner: the part bounds follow the placement
        }
        for (uint32_t i = 0; i < m->parts.count; ++i) {
            const GrModelPart* p = m->parts.data[i];
            if (!p->geoset) continue;  // the ray test passes over such parts
            const float dx = p->bounds.centre.x - v->position.x, dy = p->bounds.centre.y - v->position.y;
            reach = std::max(reach, std::sqrt(dx * dx + dy * dy) + p->bounds.radius);
            lo = std::min(lo, p->bounds.centre.z - p->bounds.radius - v->position.z);
            hi = std::max(hi, p->bounds.centre.z + p->bounds.radius - v->position.z);
        }
    }
    *low = lo * 1.25f - 1.0f;
    *high = hi * 1.25f + 1.0f;
    return reach * 1.25f + 1.0f;
}

void AnimateView(AgentView* v, float elapsed) {
    const int culled = !SeenThisFrame(v);
    const uint32_t before = g_av.drawList.count;
    if (v->Animate(culled, elapsed, &g_av.drawList)) {
        v->drawFirst = uint16_t(before);
        v->drawCount = uint16_t(g_av.drawList.count - before);
        v->drawReach = DrawReach(v, before, v->drawCount, &v->drawLow, &v->drawHigh);
        AvPickRefile(v);
    } else if (v->drawFirst | v->drawCount) {
        // Written only on a change: most views are culled frame after frame.
        v->drawFirst = v->drawCount = 0;
        AvPickRefile(v);
    }
}
// Most views are culled and their Animate returns at once, so the walk is
// bound by fetching each view: the views a few places ahead are fetched
// while the current one animates. A character view's shadow is a chain of
// records (handle, shadow, then overlay handle and overlay), each fetched a
// view after the link before it; the walk keeps the views and handles in
// between in two small rings. Views of other classes (also those of the
// character type) are passed over.
void AnimateViews(const Array<AgentView*>& order, float elapsed) {
    constexpr uint32_t kAhead = 10, kFieldAhead = 8, kStages = 3, kShadowAhead = 6, kRing = 8;
    static_assert(kFieldAhead < kAhead && kShadowAhead < kFieldAhead && kShadowAhead + 1 >= kStages &&
                  kFieldAhead - (kShadowAhead + 1 - kStages) < kRing);
    const CharView* viewRing[kRing] = {};
    HShadow         shadowRing[kRing] = {};
    for (uint32_t i = 0; i < order.count; ++i) {
        if (i + kAhead < order.count) {
            const AgentView* next = order.data[i + kAhead];
            __builtin_prefetch(next);
            __builtin_prefetch(&next->drawFirst);
        }
        if (i + kFieldAhead < order.count) {
            const AgentView* v = order.data[i + kFieldAhead];
            const CharView*  c = typeid(*v) == typeid(CharView) ? static_cast<const CharView*>(v) : nullptr;
            if (c) __builtin_prefetch(&c->shadow);
            viewRing[(i + kFieldAhead) % kRing] = c;
        }
        if (i + kShadowAhead < order.count) {
            const CharView* c = viewRing[(i + kShadowAhead) % kRing];
            shadowRing[(i + kShadowAhead) % kRing] = c ? static_cast<HShadow>(c->shadow) : nullptr;
        }
        for (uint32_t stage = 0; stage < kStages; ++stage)
            if (const uint32_t at = i + kShadowAhead - stage; at < order.count)
                if (HShadow h = shadowRing[at % kRing]) AvShadowPrefetch(h, stage);
        AnimateView(order.data[i], elapsed);
    }
}
}  // namespace

void AvManagerDraw(Array<HandleRecord*>* sceneList, float elapsed) {
    CharBarAdvancePhase(elapsed);
    FollowArea();
    for (uint32_t i = 0; i < g_av.drawList.count; ++i) HandleClose(g_av.drawList.data[i]);
    ArrayTruncate(&g_av.drawList, 0);
    // The cells the map's visibility sees from the camera stamp the views
    // filed in them (the scene table mark 0x1, the water table 0x2); a view
    // whose stamps both differ from this draw's is culled. Without a map
    // there is no visibility: the view range alone decides.
    Partition* p = g_av.partition;
    const bool map = MapIsLoaded();
    PartitionGatherCells(p, g_av.cameraPosition, map ? MapGetIndexTable(0, p->viewLevel, nullptr) : nullptr,
                         map ? MapGetIndexTable(1, p->viewLevel, nullptr) : nullptr);
    const uint32_t stamp = ++p->queryStamp;
    g_av.drawStamp = stamp;
    for (uint32_t i = 0; i < p->result.count; ++i) {
        const PartitionCell* cell = p->result.data[i];
        for (IPartition::Tag* t = PartitionCellFirst(cell); t; t = PartitionCellNext(cell, t)) {
            PartitionEntry* e = &static_cast<AgentView*>(t->object)->partitionEntry;
            if (cell->mark & 0x1) e->stampA = stamp;
            if (cell->mark & 0x2) e->stampB = stamp;
        }
    }
    if (g_av.orderStale) {
        Order(&g_av.charViews, &g_av.charOrder);
        Order(&g_av.otherViews, &g_av.otherOrder);
        g_av.orderStale = false;
    }
    AvShadowBeginPass();
    if (g_av.charOrder.count) {
        GrTransPush(1);
        GrTransPush(0);
        const uint32_t noted = g_av.drawList.count;
        AnimateViews(g_av.charOrder, elapsed);
        if (GrDeviceIsCreated()) GrDeviceSetRenderTarget(nullptr, nullptr, 1);
        GrTransPop(1, 1);
        GrTransPop(0, 1);
        // The character views' models take the view snapshot of the scene.
        if (g_av.drawList.count > noted)
            GrModelSetViewMulti(g_av.drawList.count - noted, g_av.drawList.data + noted);
    }
    AnimateViews(g_av.otherOrder, elapsed);
    AvShadowEndPass();
    MannequinDraw(g_av.cameraPosition, &g_av.drawList);
    for (uint32_t i = 0; i < g_av.drawList.count; ++i) {
        g_av.drawList.data[i] = HandleDuplicate(g_av.drawList.data[i]);
        ArrayAdd(sceneList, g_av.drawList.data[i]);
    }
}

int AvViewWasVisible(const AgentView* v) { return SeenThisFrame(v); }

void AvHoverListAdd(AgentView* v) {
    if (v->flags & AVF_HOVER_LIST) return;
    v->flags |= AVF_HOVER_LIST;
    ArrayAdd(&g_av.hoverList, v);
}

void AvHoverListClear() {
    for (uint32_t i = 0; i < g_av.hoverList.count; ++i) g_av.hoverList.data[i]->flags &= ~AVF_HOVER_LIST;
    ArrayTruncate(&g_av.hoverList, 0);
}

// ---------------------------------------------------------------- cinematics

void AvCinematicBegin() {
    g_av.modeFlags |= AV_MODE_CINEMATIC;
    AvHideViewsPush();
    g_av.savedShadowQuality = AvShadowGetQuality();
    AvShadowSetQuality(1);
}

void AvCinematicEnd() {
    g_av.modeFlags &= ~AV_MODE_CINEMATIC;
    AvHideViewsPop();
    Array<uint32_t> agents;
    AvFindAgents(AV_TYPE_CHAR, &agents);
    for (uint32_t i = 0; i < agents.count; ++i) {
        AgentView* v = AvCharViewGet(agents.data[i]);
        ASSERT(v != nullptr);
        if (auto* c = dynamic_cast<CharView*>(v)) CharViewStopScripted(c);
        AvCharRefreshHeldItems(agents.data[i], 0);
    }
    ArrayDestroy(&agents);
    AvShadowSetQuality(g_av.savedShadowQuality);
}
