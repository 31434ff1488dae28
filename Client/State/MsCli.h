// The mission client, in its least form: the current character and account
// e-mail, the travel requests that go through the login layer, the game
// server the login layer names, and the instance the game server then
// describes (map, district, connect flags, the player's agent). Results go
// to the screens as UI notifications. Main event context only; no lock.
//
// The road into a map: a travel request asks the login layer for a map
// entry (application message 29 answers with the game server's address),
// then for the game connection (message 30); on the game link the server
// sends the instance head, the client acknowledges the map load, and the
// server names the player's agent once the agent data are out.
// Client/State/MsCliInvented.md lists the message codes and fields of this
// game-server traffic.
#pragma once
#include <cstdint>

struct MsgConn;

enum : uint32_t {
    MSCLI_NO_MAP = 877,
    // UI notifications the mission client sends.
    MSCLI_UI_FIRST_AGENT_DATA = 0x10000013,
    MSCLI_UI_MAP_LOAD         = 0x10000095,
    MSCLI_UI_CREATE_ASKED     = 0x10000092,
    MSCLI_UI_CREATED          = 0x10000093,
    MSCLI_UI_CREATE_FAILED    = 0x10000094,
    MSCLI_UI_GAME_ENDED       = 0x1000010D,
    MSCLI_UI_LOAD_SCREEN      = 0x1000010E,
    MSCLI_UI_TRAVEL_RESULT    = 0x1000010F,
    // Login-layer application messages the mission client follows.
    MSCLI_APP_ENTER_MAP    = 29,
    MSCLI_APP_GAME_CONNECT = 30,
    MSCLI_APP_GAME_LOST    = 31,
    // Connect flag: the map loads without a load screen.
    MSCLI_CONNECT_NO_LOAD_SCREEN = 0x1,
};

// What the mission client needs of the login layer, which sits above it:
// set by the program that links both. Results of the two requests come back
// as the login layer's application messages 29, 30 and 31, handed to
// MsCliOnLoginResult by the function `listen` installs (called once, with
// the first request).
struct MsCliLoginHooks {
    void (*requestMapTransfer)(uint32_t mapWord, uint32_t second, uint32_t third, int32_t region,
                               const char16_t* character, const uint8_t characterId[16],
                               const uint8_t instanceKey[16], uint32_t further);
    void (*connectGameServer)(uint32_t mapWord, uint32_t second, const uint8_t addr[24], uint32_t fourth,
                              uint32_t fifth, uint32_t sixth);
    void (*cancelMapRequests)();
    int (*linkStep)();
    MsgConn* (*gameConn)();
    void (*listen)(void (*onResult)(uint32_t code, const void* data, uint32_t size));
};
void MsCliSetLoginHooks(const MsCliLoginHooks* hooks);
void MsCliOnLoginResult(uint32_t code, const void* data, uint32_t size);

// Where the notifications go: the frame system's broadcast unless a test
// takes them (null restores it). `data` is valid during the call only.
using MsCliNotifyFn = void (*)(uint32_t msg, const void* data, uint32_t size);
void MsCliSetNotify(MsCliNotifyFn notify);

// The travel request of the Game frame.
struct MsCliTravelRequest {
    uint8_t  instanceKey[16];
    uint32_t district;
    int32_t  language;
    uint32_t mapId;
    int32_t  region;
    uint32_t kind;
};

// Travel result record (0x1000010F): the result, the game server's address
// (zero when none), the map the request named.
struct MsCliTravelResult {
    uint32_t result;
    uint8_t  serverAddr[24];
    uint32_t mapId;
};
static_assert(sizeof(MsCliTravelResult) == 32);

// Map-load record (0x10000095): the receivers store the load's result in
// the word `result` points to (0 success).
struct MsCliMapLoad {
    const char16_t* mapFileName;
    uint32_t        mapId;
    uint32_t        musicFlag;
    float           camera[2];
    float           cameraThird;
    uint32_t        connectFlags;
    uint32_t*       result;
};

// Load-screen record (0x1000010E) as the load screen reads it.
struct MsCliLoadScreen {
    uint32_t mapId;
    uint32_t snapshot;
    uint32_t downloadSet;
};

void MsCliUiStart();
void MsCliUiStop();
// Back to no character, no map, nothing pending (logout and tests).
void MsCliReset();

void            MsCliSetAccountEmail(const char16_t* email);
const char16_t* MsCliGetAccountEmail();
void            MsCliSetCharacterId(const void* record);
const uint8_t*  MsCliGetCharacterId();
void            MsCliSetCharacterName(const char16_t* name);
const char16_t* MsCliGetCharacterName();

// Login-layer travel. Kind (the district-query kind or 1 or 2) is sent as
// the request's last word.
void MsCliTravelToMap(uint32_t kind, uint32_t map, int32_t region, uint32_t district, int32_t language);
void MsCliTravelByKey(uint32_t kind, const MsCliTravelRequest* request);
void MsCliRetryTravel();
// Enters the world with the current character to create it (the value of
// the PvP/PvE choice goes as the second word).
void MsCliEnterGame(uint32_t value);
int  MsCliIsEntering();
void MsCliCancelPendingRequests();
void MsCliStopEnterRequest();
void MsCliEndInstance();

int      MsCliIsGameConnected();
uint32_t MsCliGetMapId();
uint32_t MsCliGetDistrict();
int32_t  MsCliGetDistrictRegion();
uint32_t MsCliGetConnectFlags();
uint32_t MsCliGetBaseMapId();
// 0 town or outpost, 1 explorable (the map of the last instance head has
// the explorable map type), 2 after a reset.
uint32_t MsCliGetInstanceType();
uint32_t MsCliGetPlayerAgent();
uint32_t MsCliGetPlayerNumber();
void     MsCliGetGameServerAddress(uint8_t out[24]);
// Bit n set: chapter n may be chosen (PvE / PvP characters). All open
// until the account data say otherwise.
uint32_t MsCliGetChapterMask();
uint32_t MsCliGetPvpChapterMask();
// Bit n set: the account owns chapter n (the account data's chapter mask,
// the one the PvE choice follows).
uint32_t MsCliGetOwnedChapterMask();
// Opens every chapter again (both masks back to all bits).
void     MsCliResetChapterMasks();
// Teams of the current match (MsCliTeam.h keeps them).
void* MsCliFindTeam(uint32_t teamKey, uint32_t index);

// Client message 145: {name as 20 UTF-16 units, appearance word, second
// word}; 0 without a game connection. The server's answer comes as
// MSCLI_UI_CREATED (the 128-byte created record: id, name, start map,
// summary length, summary data) or MSCLI_UI_CREATE_FAILED ({error code}).
int MsCliSendCreateCharacter(const char16_t* name, uint32_t appearance, uint32_t second);

// The game-server messages of the mission client on a game channel.
void MsCliMsgRegister(uint32_t channel);
struct MsgSendEntry;
struct MsgRecvEntry;
const MsgSendEntry* MsCliMsgSendTable(uint32_t* count);
const MsgRecvEntry* MsCliMsgRecvTable(uint32_t* count);

// Test setters of the state the game server and the account data fill.
void MsCliTestSetMap(uint32_t mapId);
void MsCliTestSetInstanceType(uint32_t instanceType);
void MsCliTestSetPlayerNumber(uint32_t player);
void MsCliTestSetChapterMasks(uint32_t mask, uint32_t pvpMask);
void MsCliTestSetGameServerAddress(const uint8_t addr[24]);  // all zeros: none
// Non-zero: as if the game link were up and the instance head read.
void MsCliTestSetGameConnected(int connected);

// The radar's map queries: the flags word of the current map's mission
// record and its row of the world map (the continent whose tiles the radar
// cuts its ground from); 0 for a map without a record.
uint32_t MsCliGetMapFlags();
uint32_t MsCliGetMapContinent();
// The game server's clock: the current file time plus the offset learnt
// from the server (none learnt: the client's own time). The offset is set
// by the server's time message once the mission client reads one; tests
// set it themselves.
uint64_t MsCliGetServerTime();
void     MsCliSetServerTimeOffset(int64_t ticks);

// The map type word of the current map's mission record (4: a map whose
// skills window lists substitutes); 0 for a map without a record.
uint32_t MsCliGetMapType();
