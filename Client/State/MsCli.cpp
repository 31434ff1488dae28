#include "Client/State/MsCli.h"

#include "Client/State/MsCliClock.h"
#include "Client/State/MsCliProgress.h"
#include "Client/State/MsCliTeam.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Base/rtl/Time.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"

#include <cstring>

namespace {

enum class Step : uint8_t {
    Idle,        // nothing asked
    Closing,     // the instance ended; waiting for the game link to go
    MapEntry,    // waiting for the login layer's map entry (29)
    Connecting,  // waiting for the game connection (30)
    Head,        // connected; waiting for the instance head
    Loading,     // map load announced; waiting for the player's agent
    InGame,      // the player's agent is known
};

struct State {
    char16_t           email[65] = {};
    uint8_t            characterId[16] = {};
    char16_t           characterName[21] = {};
    Step               step = Step::Idle;
    bool               entering = false;  // an enter (creation) request, not a travel
    bool               haveLast = false;
    bool               connectAnswered = false;  // the login layer's connect answer was delivered
    // The travel under way left a world that was up: that world's screens
    // are torn down only when the next map's load screen comes, and their
    // stop request then belongs to the link already ended, not to the new one.
    bool               leftWorld = false;
    MsCliTravelRequest last{};
    uint8_t            serverAddr[24] = {};
    uint32_t           mapId = MSCLI_NO_MAP, mapFileId = 0, district = 0, connectFlags = 0;
    int32_t            region = -3, language = -1;
    uint32_t           instanceType = 0, playerAgent = 0, playerNumber = 0;
    uint32_t           mask = 0xFFFFFFFF, pvpMask = 0xFFFFFFFF;
};

State                  s_state;
const MsCliLoginHooks* s_hooks;
bool                   s_listening;
MsCliNotifyFn          s_notify;

void Broadcast(uint32_t msg, const void* data, uint32_t size) {
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(data), size);
}
void Notify(uint32_t msg, const void* data, uint32_t size) { (s_notify ? s_notify : Broadcast)(msg, data, size); }

void CopyText(char16_t* dst, uint32_t cap, const char16_t* src) {
    uint32_t i = 0;
    for (; src && src[i] && i + 1 < cap; ++i) dst[i] = src[i];
    dst[i] = 0;
}

void TravelResult(uint32_t result) {
    if (result) s_state.leftWorld = false;
    MsCliTravelResult r{};
    r.result = result;
    std::memcpy(r.serverAddr, s_state.serverAddr, 24);
    r.mapId = s_state.last.mapId;
    Notify(MSCLI_UI_TRAVEL_RESULT, &r, sizeof r);
}

bool Hooked(const char* what) {
    if (s_hooks) {
        if (!s_listening && s_hooks->listen) {
            s_listening = true;
            s_hooks->listen(MsCliOnLoginResult);
        }
        return true;
    }
    LogMsgA(LOG_LEVEL_ERROR, "Mission client: %s without a login layer", what);
    return false;
}

void Request(const MsCliTravelRequest& r, bool entering) {
    s_state.last = r;
    s_state.haveLast = true;
    s_state.entering = entering;
    if (!Hooked("travel")) return TravelResult(1);
    s_state.step = Step::MapEntry;
    s_state.connectAnswered = false;
    std::memset(s_state.serverAddr, 0, 24);
    s_hooks->requestMapTransfer(r.mapId, r.district, uint32_t(r.language), r.region, s_state.characterName,
                                s_state.characterId, r.instanceKey, r.kind);
}

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// ---------------------------------------------------- game-server messages

enum : uint32_t {
    MSCLI_MSG_INSTANCE_HEAD = 460,
    MSCLI_MSG_PLAYER_AGENT  = 461,
    MSCLI_MSG_LOAD_ACK      = 462,
    MSCLI_MSG_CREATED       = 463,
    MSCLI_MSG_CREATE_FAILED = 464,
    MSCLI_MSG_CREATE_ASKED  = 465,
    MSCLI_MSG_CREATE        = 145,
};

constexpr uint32_t kU32 = MsgField(MSG_FIELD_SMALL, 4);
const uint32_t     kHead[] = {MSCLI_MSG_INSTANCE_HEAD, kU32, kU32, kU32, kU32, kU32, kU32, kU32, kU32, kU32};
const uint32_t     kAgent[] = {MSCLI_MSG_PLAYER_AGENT, kU32, kU32};
const uint32_t     kAck[] = {MSCLI_MSG_LOAD_ACK, kU32, kU32};
const uint32_t     kCreate[] = {MSCLI_MSG_CREATE, MsgField(MSG_FIELD_STRING, 40, 1), kU32, kU32};
// The created character: id, name, start map, summary length, summary
// data; unpacked it is the creation screen's 128-byte record.
const uint32_t kCreated[] = {MSCLI_MSG_CREATED, MsgField(MSG_FIELD_FIXED, 16), MsgField(MSG_FIELD_STRING, 20, 1), kU32,
                             kU32, MsgField(MSG_FIELD_FIXED, 64)};
const uint32_t kCreateFailed[] = {MSCLI_MSG_CREATE_FAILED, kU32};
const uint32_t kCreateAsked[] = {MSCLI_MSG_CREATE_ASKED, kU32};
constexpr uint32_t kCreatedRecordSize = 128;

// The map file's name as the archive names an id: two units.
void MapFileName(uint32_t id, char16_t out[3]) {
    out[0] = char16_t((id - 1) % 65280 + 256);
    out[1] = char16_t((id - 1) / 65280 + 256);
    out[2] = 0;
}

int OnInstanceHead(const void* record, void*) {
    const auto* p = static_cast<const uint8_t*>(record) + 4;
    const uint32_t mapId = U32(p), fileId = U32(p + 4);
    // The head may arrive before the login layer's connect answer is
    // delivered: the link is up once the server speaks on it.
    if (s_state.step != Step::Connecting && s_state.step != Step::Head) {
        LogMsgA(LOG_LEVEL_ERROR, "Mission client: instance head for map %u while not waiting for one; ignored", mapId);
        return 1;
    }
    if (mapId >= MSCLI_NO_MAP || fileId == 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Mission client: instance head refused (map %u, map file %u)", mapId, fileId);
        if (s_hooks && s_hooks->linkStep) s_hooks->linkStep();
        return 0;
    }
    s_state.mapId = mapId;
    s_state.mapFileId = fileId;
    s_state.district = U32(p + 8);
    s_state.region = int32_t(U32(p + 12));
    s_state.language = int32_t(U32(p + 16));
    s_state.connectFlags = U32(p + 20);
    // The head does not say what kind of instance it opens: the map's
    // mission record does. An explorable map is an explorable instance
    // (skills, the compass and team updates work there); any other map is
    // a town or outpost.
    s_state.instanceType = ConstMissionGet(mapId)->mapType == MISSION_MAP_TYPE_EXPLORABLE ? 1 : 0;
    s_state.step = Step::Loading;
    if (!(s_state.connectFlags & MSCLI_CONNECT_NO_LOAD_SCREEN)) {
        const MsCliLoadScreen screen{mapId, 0, 0};
        Notify(MSCLI_UI_LOAD_SCREEN, &screen, sizeof screen);
    }
    char16_t name[3];
    MapFileName(fileId, name);
    uint32_t     result = 0;
    MsCliMapLoad load{name, mapId, 0, {}, 0, s_state.connectFlags, &result};
    std::memcpy(load.camera, p + 24, 8);
    std::memcpy(&load.cameraThird, p + 32, 4);
    Notify(MSCLI_UI_MAP_LOAD, &load, sizeof load);
    if (MsgConn* conn = s_hooks && s_hooks->gameConn ? s_hooks->gameConn() : nullptr) {
        const MsgWord w[] = {MSCLI_MSG_LOAD_ACK, mapId, result};
        MsgConnSendWords(conn, w, 3);
    }
    return 1;
}

int OnPlayerAgent(const void* record, void*) {
    const auto* p = static_cast<const uint8_t*>(record) + 4;
    if (s_state.step != Step::Loading) {
        LogMsgA(LOG_LEVEL_ERROR, "Mission client: player agent %u before a map load; ignored", U32(p));
        return 1;
    }
    s_state.playerAgent = U32(p);
    s_state.playerNumber = U32(p + 4);
    s_state.step = Step::InGame;
    s_state.entering = false;
    s_state.leftWorld = false;
    const uint32_t agent = s_state.playerAgent;
    Notify(MSCLI_UI_FIRST_AGENT_DATA, &agent, sizeof agent);
    return 1;
}

// The screens check the record itself (the summary length among them):
// the mission client hands it over whole.
int OnCreated(const void* record, void*) {
    Notify(MSCLI_UI_CREATED, static_cast<const uint8_t*>(record) + 4, kCreatedRecordSize);
    return 1;
}

int OnCreateFailed(const void* record, void*) {
    const uint32_t code = U32(static_cast<const uint8_t*>(record) + 4);
    Notify(MSCLI_UI_CREATE_FAILED, &code, sizeof code);
    return 1;
}

// The server asks for character creation in the instance the player's
// agent now stands in: only then do the creation screens have an agent to
// dress, so an ask before it, or for another agent, is ignored.
int OnCreateAsked(const void* record, void*) {
    const uint32_t agent = U32(static_cast<const uint8_t*>(record) + 4);
    if (s_state.step != Step::InGame || agent != s_state.playerAgent) {
        LogMsgA(LOG_LEVEL_ERROR,
                "Mission client: character creation asked for agent %u while agent %u is in play; ignored", agent,
                s_state.step == Step::InGame ? s_state.playerAgent : 0);
        return 1;
    }
    Notify(MSCLI_UI_CREATE_ASKED, &agent, sizeof agent);
    return 1;
}

const MsgRecvEntry kRecv[] = {
    {kHead, sizeof kHead / 4, OnInstanceHead},
    {kAgent, sizeof kAgent / 4, OnPlayerAgent},
    {kCreated, sizeof kCreated / 4, OnCreated},
    {kCreateFailed, sizeof kCreateFailed / 4, OnCreateFailed},
    {kCreateAsked, sizeof kCreateAsked / 4, OnCreateAsked},
};
const MsgSendEntry kSend[] = {
    {kAck, sizeof kAck / 4},
    {kCreate, sizeof kCreate / 4},
};

}  // namespace

void MsCliSetLoginHooks(const MsCliLoginHooks* hooks) {
    s_hooks = hooks;
    s_listening = false;
}

void MsCliSetNotify(MsCliNotifyFn notify) { s_notify = notify; }

void MsCliOnLoginResult(uint32_t code, const void* data, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    switch (code) {
    case MSCLI_APP_ENTER_MAP: {
        // {result, map word, three words, region, character id, instance
        // key, server address, value}: 84 bytes.
        if (s_state.step != Step::MapEntry) return;
        if (size < 84) {
            LogMsgA(LOG_LEVEL_ERROR, "Mission client: map entry answer of %u bytes refused", size);
            s_state.step = Step::Idle;
            return TravelResult(5);
        }
        if (const uint32_t result = U32(p)) {
            s_state.step = Step::Idle;
            return TravelResult(result);
        }
        std::memcpy(s_state.serverAddr, p + 56, 24);
        s_state.step = Step::Connecting;
        s_hooks->connectGameServer(U32(p + 4), U32(p + 8), s_state.serverAddr, 0, 0, 0);
        return;
    }
    case MSCLI_APP_GAME_CONNECT: {
        // The instance head may have come first (the link was up before
        // this answer was delivered): the step has moved on then.
        const bool headFirst = s_state.step == Step::Loading || s_state.step == Step::InGame;
        if (s_state.step != Step::Connecting && !headFirst) return;
        if (headFirst && (s_state.connectAnswered || size < 4 || U32(p) != 0)) return;
        if (size < 4) {
            s_state.step = Step::Idle;
            return TravelResult(5);
        }
        if (const uint32_t result = U32(p)) {
            s_state.step = Step::Idle;
            return TravelResult(result);
        }
        s_state.connectAnswered = true;
        if (!headFirst) s_state.step = Step::Head;
        return TravelResult(0);
    }
    case MSCLI_APP_GAME_LOST: {
        const uint32_t result = size >= 4 ? U32(p) : 7;
        // While a travel waits for its map entry or its new link, the link
        // that ended is the one the travel left: the travel goes on.
        if (s_state.step == Step::MapEntry || s_state.step == Step::Connecting) {
            LogMsgA(LOG_LEVEL_NOTICE, "Mission client: the link left by the travel ended (%u)", result);
            return;
        }
        const bool     wasUp = s_state.step >= Step::Head || s_state.step == Step::Closing;
        if (s_state.step != Step::Closing) s_state.leftWorld = false;
        s_state.step = Step::Idle;
        s_state.entering = false;
        s_state.mapId = MSCLI_NO_MAP;
        s_state.playerAgent = 0;
        if (wasUp) Notify(MSCLI_UI_GAME_ENDED, &result, sizeof result);
        return;
    }
    default: return;
    }
}

void MsCliUiStart() {}
void MsCliUiStop() {}

void MsCliReset() {
    s_state = State{};
    MsCliTeamsClear();
    MsCliProgressReset();
    MsCliClockClear();
}

void MsCliSetAccountEmail(const char16_t* email) { CopyText(s_state.email, 65, email); }
const char16_t* MsCliGetAccountEmail() { return s_state.email; }
void MsCliSetCharacterId(const void* record) {
    ASSERT(record);
    std::memcpy(s_state.characterId, record, 16);
}
const uint8_t*  MsCliGetCharacterId() { return s_state.characterId; }
void            MsCliSetCharacterName(const char16_t* name) { CopyText(s_state.characterName, 21, name); }
const char16_t* MsCliGetCharacterName() { return s_state.characterName; }

void MsCliTravelToMap(uint32_t kind, uint32_t map, int32_t region, uint32_t district, int32_t language) {
    MsCliTravelRequest r{};
    r.kind = kind;
    r.mapId = map;
    r.region = region;
    r.district = district;
    r.language = language;
    Request(r, false);
}

void MsCliTravelByKey(uint32_t kind, const MsCliTravelRequest* request) {
    ASSERT(request);
    MsCliTravelRequest r = *request;
    r.kind = kind;
    Request(r, false);
}

void MsCliRetryTravel() {
    if (!s_state.haveLast) {
        LogMsgA(LOG_LEVEL_ERROR, "Mission client: no travel to repeat");
        return TravelResult(1);
    }
    Request(s_state.last, s_state.entering);
}

void MsCliEnterGame(uint32_t value) {
    MsCliTravelRequest r{};
    r.mapId = MSCLI_NO_MAP;
    r.region = -3;
    r.language = -1;
    r.district = value;
    r.kind = 3;
    Request(r, true);
}

int MsCliIsEntering() { return s_state.step >= Step::MapEntry && s_state.step <= Step::Connecting ? 1 : 0; }

void MsCliCancelPendingRequests() {
    if (!MsCliIsEntering()) return;
    s_state.step = Step::Idle;
    s_state.entering = false;
    s_state.leftWorld = false;
    if (s_hooks && s_hooks->cancelMapRequests) s_hooks->cancelMapRequests();
}

void MsCliStopEnterRequest() {
    // While a travel that left a world is under way, the link that world
    // used has been ended already: the link step now would end the next
    // map's link (or its connection attempt) instead.
    const bool leftLink = s_state.leftWorld && s_state.step >= Step::MapEntry && s_state.step <= Step::Loading;
    if (s_state.entering && MsCliIsEntering()) {
        s_state.step = Step::Idle;
        s_state.entering = false;
        if (s_hooks && s_hooks->cancelMapRequests) s_hooks->cancelMapRequests();
    }
    if (leftLink) {
        s_state.leftWorld = false;
        LogMsgA(LOG_LEVEL_NOTICE, "Mission client: stop request of the world a travel left; the new link stays");
        return;
    }
    if (s_hooks && s_hooks->linkStep) s_hooks->linkStep();
}

void MsCliEndInstance() {
    // The world ends when its game link has gone: the link's loss tells the
    // screens (MSCLI_UI_GAME_ENDED), so the step waits for it.
    const bool up = s_state.step >= Step::Head;
    if (up && s_hooks && s_hooks->linkStep) s_hooks->linkStep();
    s_state.step = up ? Step::Closing : Step::Idle;
    s_state.leftWorld = up;
    s_state.mapId = MSCLI_NO_MAP;
    s_state.playerAgent = 0;
}

int      MsCliIsGameConnected() { return s_state.step >= Step::Head ? 1 : 0; }
uint32_t MsCliGetMapId() { return s_state.mapId; }
uint32_t MsCliGetDistrict() { return s_state.district; }
int32_t  MsCliGetDistrictRegion() { return s_state.language; }
uint32_t MsCliGetConnectFlags() { return s_state.connectFlags; }
uint32_t MsCliGetBaseMapId() { return MSCLI_NO_MAP; }
uint32_t MsCliGetInstanceType() { return s_state.instanceType; }
uint32_t MsCliGetPlayerAgent() { return s_state.playerAgent; }
uint32_t MsCliGetPlayerNumber() { return s_state.playerNumber; }
void     MsCliGetGameServerAddress(uint8_t out[24]) { std::memcpy(out, s_state.serverAddr, 24); }
uint32_t MsCliGetChapterMask() { return s_state.mask; }
uint32_t MsCliGetPvpChapterMask() { return s_state.pvpMask; }
uint32_t MsCliGetOwnedChapterMask() { return s_state.mask; }
void     MsCliResetChapterMasks() { s_state.mask = s_state.pvpMask = 0xFFFFFFFF; }

int MsCliSendCreateCharacter(const char16_t* name, uint32_t appearance, uint32_t second) {
    MsgConn* conn = s_hooks && s_hooks->gameConn ? s_hooks->gameConn() : nullptr;
    if (!conn) {
        LogMsgA(LOG_LEVEL_ERROR, "Mission client: character creation without a game connection");
        return 0;
    }
    char16_t cut[21];
    CopyText(cut, 21, name);
    const MsgWord w[] = {MSCLI_MSG_CREATE, reinterpret_cast<MsgWord>(cut), appearance, second};
    MsgConnSendWords(conn, w, 4);
    return 1;
}

const MsgSendEntry* MsCliMsgSendTable(uint32_t* count) {
    *count = uint32_t(sizeof kSend / sizeof kSend[0]);
    return kSend;
}
const MsgRecvEntry* MsCliMsgRecvTable(uint32_t* count) {
    *count = uint32_t(sizeof kRecv / sizeof kRecv[0]);
    return kRecv;
}
void MsCliMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, kSend, uint32_t(sizeof kSend / sizeof kSend[0]), kRecv,
                       uint32_t(sizeof kRecv / sizeof kRecv[0]));
}

void MsCliTestSetMap(uint32_t mapId) { s_state.mapId = mapId; }
void MsCliTestSetInstanceType(uint32_t instanceType) { s_state.instanceType = instanceType; }
void MsCliTestSetPlayerNumber(uint32_t player) { s_state.playerNumber = player; }
void MsCliTestSetChapterMasks(uint32_t mask, uint32_t pvpMask) {
    s_state.mask = mask;
    s_state.pvpMask = pvpMask;
}
void MsCliTestSetGameServerAddress(const uint8_t addr[24]) { std::memcpy(s_state.serverAddr, addr, 24); }
void MsCliTestSetGameConnected(int connected) { s_state.step = connected ? Step::InGame : Step::Idle; }

// ---------------------------------------------------------------- radar
namespace {
const MissionDef* CurrentMission() {
    const uint32_t map = MsCliGetMapId();
    return map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
}
}  // namespace

uint32_t MsCliGetMapFlags() {
    const MissionDef* m = CurrentMission();
    return m ? m->flags : 0;
}

uint32_t MsCliGetMapContinent() {
    const MissionDef* m = CurrentMission();
    return m ? m->continent : 0;
}
namespace {
int64_t s_serverTimeOffset = 0;
}  // namespace
uint64_t MsCliGetServerTime() { return TimeGetFileTime() + uint64_t(s_serverTimeOffset); }
void     MsCliSetServerTimeOffset(int64_t ticks) { s_serverTimeOffset = ticks; }

uint32_t MsCliGetMapType() {
    const MissionDef* m = CurrentMission();
    return m ? m->mapType : 0;
}
