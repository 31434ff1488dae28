#include "Ui/Pregame/PlaceholderGameWorld.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapTerrainQuery.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Engine/Path/PathPoint.h"
#include "Shell/Text.h"
#include "Ui/Pregame/UiGame.h"
#include "Ui/Pregame/UiServices.h"

#include <cmath>
#include <map>

namespace {

GameWorldGameTravel s_travel;
int                 s_lastInstance;
uint32_t            s_friendStatus;
uint32_t            s_iconRefs;
bool                s_storeActive;
std::unordered_map<uint64_t, uint32_t> s_descriptions;  // skill << 1 | concise -> text id

void LoginLogout() { GcLogout(); }
void LoginSendSummary(const char16_t* name, const uint8_t key[16], uint32_t size, const uint8_t* data) {
    GcCreateCharacter(name, key, size, data);
}
void LoginStoredPrefs(Array<uint8_t>* out) { GcGetStoredPrefs(out); }
void LoginFindCharacter(const char16_t* name, GcCharacterSummary* out) { GcFindCharacter(name, out); }
const GameWorldLoginCalls kLogin{LoginLogout, LoginSendSummary, LoginStoredPrefs, LoginFindCharacter};
const GameWorldLoginCalls* s_login = &kLogin;

// With no in-game travel message, an in-game travel leaves the instance (its
// game link says farewell and closes) and goes to the login layer as a
// travel from the pre-game screens does: the login server names the map's
// game server and the mission client connects there. So a created character
// leaves the creation instance for its start map.
void GameTravel(MsCliTravelRequest request, uint32_t force) {
    ++s_travel.calls;
    s_travel.kind = request.kind;
    s_travel.map = request.mapId;
    s_travel.force = force;
    LogMsgA(LOG_LEVEL_NOTICE, "Mission client: in-game travel of kind %u (map %u) goes through the login layer",
            request.kind, request.mapId);
    MsCliEndInstance();
    UiGameTravelByLogin(request);
}

// The frames of later screens: a frame with nothing on it.
uint32_t Plain(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }

// The load screen and the game view stand-ins are viewport frames that
// clear the screen black (colour and depth) where their picture or the world
// would cover it, so that no earlier screen shows through the back buffer.
// The load screen draws nothing more; the game view draws the loaded map
// over the clear.
constexpr uint32_t kClearColourAndDepth = 3;
constexpr uint32_t kClearBlack = 0xFF000000u;
void BlackView(FrameMsgRecord* rec, uintptr_t wparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY)
        *reinterpret_cast<FrameClassInfo*>(wparam)->style |= FRAME_STYLE_CLIP_CHILDREN;
    else if (rec->msg == FRAME_MSG_VIEWPORT && GrDeviceGetDefaultId() != GR_ID_INVALID)
        GrDeviceClear(nullptr, kClearColourAndDepth, kClearBlack);
}

struct LdState {
    LdFrameRecord record;
};

// The game view stand-in: once a frame it advances the agent views (and
// with them the agent world) and says what it sees: the number of agents
// whenever it changes, once per agent that it has walked from where it
// was first seen, and where a walked agent comes to a stop (still for a
// second) with how far it walked to get there.
constexpr AgentId kViewScanIds = 4096;
struct ViewState {
    uint32_t seen = 0;
    std::map<AgentId, PathPoint> first;  // where each agent was first seen
    std::map<AgentId, bool>      walked;
    struct Track {
        PathPoint last{};
        float     still = 0;     // seconds without moving
        float     distance = 0;  // walked since the last stop
        bool      stopped = true;
    };
    std::map<AgentId, Track> tracks;
    // The camera of the map's last update, and which update it was: the
    // viewport draws the map only in the frame that updated it.
    const MapObject* updated = nullptr;
    uint32_t         updatedFrame = 0;
    Vec3             eye{}, target{}, direction{};
    Array<Handle>    drawList;  // the map's models of the current frame
};

// Until the real game view, the map is seen from a fixed camera: this far
// above the player (z grows downward) and this far behind it along -y,
// looking at the player's feet; while the player has no placed agent (or
// there is no character client), from the map's loading camera, or, when
// that camera looks straight down (its target less than a unit aside from
// its eye, as the default map's), the same way at the middle of the map.
constexpr float kCameraHeight = 350.0f;
constexpr float kCameraBack = 1400.0f;
constexpr float kFieldOfView = 0.9f;       // vertical, radians
constexpr float kProjectionDepth = 48000.0f;
constexpr float kLongestFrameSeconds = 1.0f;  // a stalled frame does not jump the map's clocks
const Vec3      kCameraUp{0, 0, -1};

void PlaceCamera(Vec3* eye, Vec3* target) {
    const AgentId player = PropGetSlot(CHARCLI_SLOT) ? CharCliPlayerGetAgent(MsCliGetPlayerNumber()) : 0;
    const PathPoint p = player && AgIsAgentValid(player) ? AgGetAgentPosition(player) : PathPoint{NAN, NAN, 0, 0};
    if (std::isfinite(p.x) && std::isfinite(p.y)) {
        *target = Vec3{p.x, p.y, MapGetAltitude(p, 0.0f)};
        *eye = Vec3{target->x, target->y - kCameraBack, target->z - kCameraHeight};
        return;
    }
    float e[3], t[3];
    MapGetLoadingCamera(e, t);
    const float dx = t[0] - e[0], dy = t[1] - e[1], dz = t[2] - e[2];
    if (std::isfinite(dx + dy + dz) && dx * dx + dy * dy > 1.0f) {
        *eye = Vec3{e[0], e[1], e[2]};
        *target = Vec3{t[0], t[1], t[2]};
        return;
    }
    float r[4];
    MapGetExtents(r);
    const PathPoint middle{(r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f, 0, 0};
    *target = Vec3{middle.x, middle.y, MapGetAltitude(middle, 0.0f)};
    *eye = Vec3{target->x, target->y - kCameraBack, target->z - kCameraHeight};
}

bool CanDraw() { return MapIsLoaded() && GrDeviceGetDefaultId() != GR_ID_INVALID; }

// The fixed camera's projection and view for the frame, over pushed
// transform stacks (PopCamera restores them).
void PushCamera(const ViewState& st, FrameId frame) {
    for (uint32_t s : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) GrTransPush(s);
    GrTransIdentity(GR_STACK_MODEL);
    FrameSetPerspective(frame, GR_FOV_VERTICAL, kFieldOfView, kProjectionDepth);
    GrTransIdentity(GR_STACK_VIEW);
    GrTransLookAt(GR_STACK_VIEW, st.eye, st.target, kCameraUp);
}
void PopCamera() {
    for (uint32_t s : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) GrTransPop(s, 1);
}

// Before the frame's scene opens: the map's camera update. The map's
// layers make their materials on the way, which the device takes only
// outside a scene.
void UpdateMap(ViewState& st, FrameId frame, float seconds) {
    PlaceCamera(&st.eye, &st.target);
    PushCamera(st, frame);
    st.direction = Vec3{0, 1, 0};
    MapUpdate(st.eye, st.target, std::fmin(std::fmax(seconds, 0.0f), kLongestFrameSeconds), kCameraUp, &st.direction);
    PopCamera();
    st.updated = MapGetInstalled();
    st.updatedFrame = st.updated->frame;
}

// In the frame's viewport, over its black clear: the map as that update saw it.
void DrawMap(ViewState& st, FrameId frame, float seconds) {
    const MapObject* map = MapGetInstalled();
    if (map != st.updated || map->frame != st.updatedFrame) return;  // not updated in this frame
    PushCamera(st, frame);
    ModelViewChanged(st.eye, st.direction);
    ArrayTruncate(&st.drawList, 0);
    MapDraw(&st.drawList, nullptr, std::fmin(std::fmax(seconds, 0.0f), kLongestFrameSeconds), nullptr, nullptr);
    if (st.drawList.count) GrDeviceRender(nullptr, st.drawList.count, st.drawList.data, 0);
    ArrayTruncate(&st.drawList, 0);
    PopCamera();
}

void ViewFrame(ViewState& st, float seconds) {
    if (!AvGetManager()->partition) return;  // no map loaded
    AvUpdate(seconds);
    uint32_t count = 0;
    for (AgentId id = 1; id < kViewScanIds; ++id) {
        if (!AgIsAgentValid(id)) continue;
        ++count;
        const PathPoint p = AgGetAgentPosition(id);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;  // not placed yet
        const auto [at, fresh] = st.first.try_emplace(id, p);
        ViewState::Track& t = st.tracks[id];
        if (fresh) t.last = p;
        const float step = std::hypot(p.x - t.last.x, p.y - t.last.y);
        t.last = p;
        if (step > 0.5f) {
            t.distance += step;
            t.still = 0;
            t.stopped = false;
        } else if (!t.stopped && (t.still += seconds) >= 1.0f) {
            t.stopped = true;
            UiSay("the game view sees agent %u come to a stop at (%.0f, %.0f) after %.0f units", id, double(p.x),
                  double(p.y), double(t.distance));
            t.distance = 0;
        }
        if (fresh || st.walked[id]) continue;
        const float dx = p.x - at->second.x, dy = p.y - at->second.y;
        if (dx * dx + dy * dy < 50.0f * 50.0f) continue;
        st.walked[id] = true;
        UiSay("the game view sees agent %u walk from (%.0f, %.0f) to (%.0f, %.0f)", id, double(at->second.x),
              double(at->second.y), double(p.x), double(p.y));
    }
    if (count != st.seen) {
        st.seen = count;
        UiSay("the game view sees %u agents", count);
    }
}
}  // namespace

void MsCliGameTravelToKey(const MsCliTravelRequest* request, uint32_t force) {
    ASSERT(request);
    MsCliTravelRequest r = *request;
    r.mapId = MSCLI_NO_MAP;
    r.kind = UI_GAME_TRAVEL_KEY;
    GameTravel(r, force);
}
void MsCliGameTravelToMap(uint32_t map, int32_t region, uint32_t district, int32_t language, uint32_t force) {
    MsCliTravelRequest r{};
    r.kind = UI_GAME_TRAVEL_MAP;
    r.mapId = map;
    r.region = region;
    r.district = district;
    r.language = language;
    GameTravel(r, force);
}
void MsCliGameTravelKind2(uint32_t force) {
    MsCliTravelRequest r{};
    r.kind = UI_GAME_TRAVEL_KIND2;
    r.mapId = MSCLI_NO_MAP;
    GameTravel(r, force);
}
int  MsCliIsLastInstance(const uint8_t*) { return s_lastInstance; }
int  MsCliReconnectInstance() { return 0; }
const GameWorldGameTravel& GameWorldLastGameTravel() { return s_travel; }
void GameWorldSetLastInstance(int answer) { s_lastInstance = answer; }

void     FriendApiInit() {}
void     FriendApiShutdown() { s_friendStatus = 0; }
void     FriendApiSetMyStatus(uint32_t status) { s_friendStatus = status; }
uint32_t FriendApiGetMyStatus() { return s_friendStatus; }
void     GuCliReset() {}

const GameWorldLoginCalls& GameWorldLogin() { return *s_login; }
void GameWorldSetLogin(const GameWorldLoginCalls* calls) { s_login = calls ? calls : &kLogin; }

void GmCtlSkImageAcquire() { ++s_iconRefs; }
void GmCtlSkImageRelease() {
    ASSERT(s_iconRefs > 0);
    --s_iconRefs;
}
void     GmCtlSkImageReset() {}
void     GmCtlSkImagePreload(uint32_t, const uint32_t*) {}
void     StoreSetActive(bool active) { s_storeActive = active; }
bool     StoreIsActive() { return s_storeActive; }
void     GmCamPlace(const float*, float) {}
const uint16_t* GmSkillGetDescription(uint32_t skill, uint32_t concise) {
    const auto it = s_descriptions.find(uint64_t(skill) << 1 | (concise ? 1 : 0));
    return TextEncodeId(it != s_descriptions.end() ? it->second : ConstSkillGet(skill)->nameText);
}
void GmSkillPlaceholderSetDescription(uint32_t skill, uint32_t concise, uint32_t textId) {
    s_descriptions[uint64_t(skill) << 1 | (concise ? 1 : 0)] = textId;
}
void     SndSetMapMusicKey(uint32_t) {}
void     GameWorldSetMapExtents(const float*) {}
void     GameWorldReleaseMapViews() {}
void     GameWorldReleaseFrameModels() {}
void     GameWorldWarmCaches() {}

uint32_t LdFrameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Messages of the procedure itself (first use, last frame gone) name no frame.
    auto* st = rec->frame ? reinterpret_cast<LdState*>(FrameGetUserData(rec->frame)) : nullptr;
    BlackView(rec, wparam);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            st = new LdState{};
            if (const auto* r = reinterpret_cast<const LdFrameRecord*>(wparam)) st->record = *r;
            FrameSetUserData(rec->frame, reinterpret_cast<uintptr_t>(st));
            // Its black clear never changes by itself: while nothing else
            // on the screen changes, its frames are left undrawn.
            FrameSetStillNotice(rec->frame, true);
            break;
        }
        case FRAME_MSG_DESTROY:
            delete st;
            FrameSetUserData(rec->frame, 0);
            break;
        case FRAME_MSG_FIRST_USER:
            // The world is up: the load screen goes.
            FrameDestroy(rec->frame);
            return 0;
        default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

LdFrameRecord LdFrameGetRecord(FrameId frame) {
    const auto* st = reinterpret_cast<const LdState*>(FrameGetUserData(frame));
    return st ? st->record : LdFrameRecord{};
}

uint32_t GmViewProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    auto* st = rec->frame ? reinterpret_cast<ViewState*>(FrameGetUserData(rec->frame)) : nullptr;
    BlackView(rec, w);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            FrameSetUserData(rec->frame, reinterpret_cast<uintptr_t>(new ViewState));
            FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
            FrameRegisterBroadcast(rec->frame, FRAME_MSG_BEFORE_RENDER);
            break;
        case FRAME_MSG_DESTROY:
            FrameUnregisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
            FrameUnregisterBroadcast(rec->frame, FRAME_MSG_BEFORE_RENDER);
            delete st;
            FrameSetUserData(rec->frame, 0);
            break;
        case FRAME_MSG_TIME_ADVANCED:
            if (st) ViewFrame(*st, reinterpret_cast<const FrameTimeRecord*>(w)->rawSeconds);
            break;
        case FRAME_MSG_BEFORE_RENDER:
            if (st && w && CanDraw()) UpdateMap(*st, rec->frame, reinterpret_cast<const FrameRenderRecord*>(w)->frameTime);
            break;
        case FRAME_MSG_VIEWPORT:
            if (st && w && CanDraw()) DrawMap(*st, rec->frame, reinterpret_cast<const FrameViewportRecord*>(w)->frameTime);
            break;
        default: break;
    }
    return Plain(rec, w, l);
}
uint32_t StoreProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Plain(rec, w, l); }
