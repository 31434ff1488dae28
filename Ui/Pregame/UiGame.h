// The "Game" frame, child 2 of the root frame: it owns every top-level
// screen as a numbered child (the pre-game frame, account creation and
// management, character creation, the store, the load screen and the game
// view) and switches between them on the login layer's and the mission
// client's notifications. It turns the player's choices into travel
// requests, loads the map when told to, starts the game view on the first
// agent data, keeps the downloader's phase in step and answers the screen
// query. One Game frame exists at a time; UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

#include "Client/State/MsCli.h"
#include "Engine/Frame/Frame.h"

// Child ids of the Game frame.
enum UiGameChild : uint32_t {
    UI_GAME_CHILD_LOAD = 0,
    UI_GAME_CHILD_ACCOUNT_CREATE = 1,
    UI_GAME_CHILD_ACCOUNT_MANAGE = 2,
    UI_GAME_CHILD_CHAR_CREATE = 3,
    UI_GAME_CHILD_STORE = 4,
    UI_GAME_CHILD_PREGAME = 5,
    UI_GAME_CHILD_VIEW = 6,
    UI_GAME_CHILD_SKILL_OFFER = 7,
    UI_GAME_CHILD_WAIT_ENTER = 8,
    UI_GAME_CHILD_RECONNECT = 9,
    UI_GAME_CHILD_RECONNECT_LOGIN = 10,
    UI_GAME_CHILD_NOTICE = 11,
    UI_GAME_CHILD_RETRY = 12,
    UI_GAME_CHILD_WAIT_TRAVEL = 13,
    UI_GAME_CHILD_TRAVEL_ERROR = 14,
    UI_GAME_CHILD_VIEW_BOX_A = 15,
    UI_GAME_CHILD_VIEW_BOX_B = 16,
    UI_GAME_CHILD_ERROR = 17,
};

// Flags byte of the Game frame.
enum UiGameFlag : uint8_t {
    UI_GAME_FLAG_ENTERING = 0x01,   // entering the world or character creation
    UI_GAME_FLAG_PVP_ONLY = 0x02,   // the character to create is PvP-only
    UI_GAME_FLAG_QUIT = 0x04,       // quit the game after the exit
    UI_GAME_FLAG_EXIT = 0x08,       // exit pending
};

// Notifications the Game frame listens to (its broadcast table).
enum : uint32_t {
    UI_GAME_MSG_AGENT_DATA_FIRST = 0x10000013,
    UI_GAME_MSG_VIEW_START = 0x1000006F,
    UI_GAME_MSG_LOAD_DONE = 0x10000075,
    UI_GAME_MSG_STOP_ENTER = 0x1000008C,
    UI_GAME_MSG_OPEN_CREATION = 0x10000092,
    UI_GAME_MSG_MAP_LOAD = 0x10000095,
    UI_GAME_MSG_SEND_SUMMARY = 0x10000098,   // {map id, value, third}
    UI_GAME_MSG_EXIT_REQUEST = 0x1000009A,   // wparam: exit, lparam: to character select
    UI_GAME_MSG_NOTICE = 0x100000A7,         // {text}
    UI_GAME_MSG_WORLD_ENDED = 0x1000010D,    // {result}
    UI_GAME_MSG_LOAD_SCREEN = 0x1000010E,    // {map id, snapshot, download set}
    UI_GAME_MSG_TRAVEL_RESULT = 0x1000010F,  // MsCliTravelResult
    UI_GAME_MSG_PRELOAD_ICONS = 0x10000110,  // {count, list}
    UI_GAME_MSG_RETRY_NOTICE = 0x1000013B,   // {text}
    UI_GAME_MSG_PLAY_AGAIN = 0x1000016E,
    UI_GAME_MSG_QUERY_SCREEN = 0x1000016F,   // wparam: uint32_t* reply
    UI_GAME_MSG_TRAVEL_549 = 0x10000175,
    UI_GAME_MSG_TRAVEL_KEY = 0x10000176,     // {instance key}
    UI_GAME_MSG_TRAVEL_BASE = 0x10000177,
    UI_GAME_MSG_TRAVEL_KIND2 = 0x10000178,
    UI_GAME_MSG_TRAVEL_MAP = 0x10000179,     // {map, region, language, district number}
    // Broadcasts the Game frame sends.
    UI_GAME_MSG_WORLD_STATE = 0x10000050,    // {in world, 0}
    UI_GAME_MSG_CREATION_ACTIVE = 0x10000166,  // wparam: uint32_t* reply
    UI_GAME_MSG_STAY_IN_WORLD = 0x10000167,    // wparam: uint32_t* reply
    UI_GAME_MSG_BACK_TO_SELECT = 0x10000170,
    UI_GAME_MSG_PREGAME_SHOWN = 0x10000142,
};

// Record of 0x10000098.
struct UiGameSummaryRequest {
    uint32_t mapId, value, third;
};
// Record of 0x10000179.
struct UiGameTravelMapRecord {
    uint32_t map;
    int32_t  region, language;
    uint32_t district;
};

// Travel request kinds.
enum UiGameTravelKind : uint32_t {
    UI_GAME_TRAVEL_KEY = 0,
    UI_GAME_TRAVEL_MAP = 1,
    UI_GAME_TRAVEL_KIND2 = 2,
    UI_GAME_TRAVEL_NONE = 3,
};
// The default request: no key, district 0, language -1, no map, region -3,
// kind 3.
MsCliTravelRequest UiGameTravelDefault();

// What UiGameEnter is given besides the map.
struct UiGameEnterRecord {
    const uint8_t* instanceKey;  // null or all zero: none
    uint32_t       status;
    uint32_t       summarySize;
    const uint8_t* summary;
};

uint32_t UiGameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// Sends the request to the game server when connected in a map, else to the
// login layer behind the travel wait dialog (child 13).
void UiGameTravel(const MsCliTravelRequest& request, uint32_t force);
// The login layer's part of a travel: the mission client asks the login
// server for the request's map (or instance) and connects to its game server.
void UiGameTravelByLogin(const MsCliTravelRequest& request);
// Enters the world with the current character (map id or 877).
void UiGameEnter(uint32_t mapId, const UiGameEnterRecord& enter);
void UiGameLogout();
void UiGameToPregame();
void UiGameLeaveMap();
// Stores the download phase (0..4); the downloader is told on the second
// per-frame tick after.
void UiGameSetPhase(uint32_t phase);
// The procedure of the store frame, child 4, which the store's library above
// the pre-game screens provides and the client binds at start-up. Until one
// is bound the pre-game scene's store request is logged and ignored.
void UiGameSetStoreProc(FrameProc proc);
// True once a store frame procedure is bound: character select's purchase
// panel then opens the in-game store instead of the web shop.
bool UiGameHasStore();

// State for tests and the screens.
uint8_t            UiGameGetFlags();
uint32_t           UiGameGetPhase();
MsCliTravelRequest UiGameGetLastRequest();
// The region and language the district choice gives for map `mapId`.
void UiChooseDistrict(uint32_t mapId, int32_t* region, int32_t* language);

// The login-layer calls the Game frame makes; tests put their own in place
// (null puts the login layer's own back).
struct GcCharacterSummary;
struct GameWorldLoginCalls {
    void (*logout)();
    void (*sendSummary)(const char16_t* name, const uint8_t key[16], uint32_t size, const uint8_t* data);
    void (*getStoredPrefs)(Array<uint8_t>* out);
    void (*findCharacter)(const char16_t* name, GcCharacterSummary* out);
};
const GameWorldLoginCalls& GameWorldLogin();
void GameWorldSetLogin(const GameWorldLoginCalls* calls);
