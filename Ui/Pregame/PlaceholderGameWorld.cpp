#include "Ui/Pregame/PlaceholderGameWorld.h"

#include <cstring>
#include <unordered_map>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/State/MsCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Gr/GrDevice.h"
#include "Shell/Text.h"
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

void GameTravel(uint32_t kind, uint32_t map, uint32_t force) {
    ++s_travel.calls;
    s_travel.kind = kind;
    s_travel.map = map;
    s_travel.force = force;
    LogMsgA(LOG_LEVEL_NOTICE, "Mission client: in-game travel of kind %u (map %u) has no game message yet", kind, map);
}

// The frames of later screens: a frame with nothing on it.
uint32_t Plain(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) { return FrameCallNext(rec, wparam, lparam); }

// The load screen and the game view stand-ins draw no picture and no world:
// each is a viewport frame that clears the screen black where its picture
// or the world would cover it, so that no earlier screen shows through the
// back buffer.
void BlackView(FrameMsgRecord* rec, uintptr_t wparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY)
        *reinterpret_cast<FrameClassInfo*>(wparam)->style |= FRAME_STYLE_CLIP_CHILDREN;
    else if (rec->msg == FRAME_MSG_VIEWPORT && GrDeviceGetDefaultId() != GR_ID_INVALID)
        GrDeviceClear(nullptr, 3, 0xFF000000u);
}

struct LdState {
    LdFrameRecord record;
};

// The game view stand-in: once a frame it advances the agent views (and
// with them the agent world) and says what it sees: the number of agents
// whenever it changes, and once per agent that it has walked from where it
// was first seen.
constexpr AgentId kViewScanIds = 4096;
struct ViewState {
    uint32_t seen = 0;
    std::map<AgentId, PathPoint> first;  // where each agent was first seen
    std::map<AgentId, bool>      walked;
};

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

void MsCliGameTravelToKey(const MsCliTravelRequest*, uint32_t force) { GameTravel(0, MSCLI_NO_MAP, force); }
void MsCliGameTravelToMap(uint32_t map, int32_t, uint32_t, int32_t, uint32_t force) { GameTravel(1, map, force); }
void MsCliGameTravelKind2(uint32_t force) { GameTravel(2, MSCLI_NO_MAP, force); }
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
uint32_t GmCtlSkImageRefs() { return s_iconRefs; }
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
            break;
        case FRAME_MSG_DESTROY:
            FrameUnregisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
            delete st;
            FrameSetUserData(rec->frame, 0);
            break;
        case FRAME_MSG_TIME_ADVANCED:
            if (st) ViewFrame(*st, reinterpret_cast<const FrameTimeRecord*>(w)->rawSeconds);
            break;
        default: break;
    }
    return Plain(rec, w, l);
}
uint32_t StoreProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return Plain(rec, w, l); }
