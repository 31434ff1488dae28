// The game link: the client's single connection to a game server on
// channel 0. A game-connect transaction opens it; once its key agreement
// completes, the connection goes to the agent world, through which every
// game-state module sends. Ending it sends a farewell and cuts the TCP
// connection 4 seconds later.
#pragma once
#include <cstdint>

struct MsgConn;
struct SocketRecord;

enum : uint32_t {
    GC_GAME_ERROR_ENDED  = 1,
    GC_GAME_ERROR_FAILED = 5,
    GC_GAME_ERROR_LOST   = 7,
    GC_GAME_FRAME_DEFAULT = 40,  // the frame-rate answer when nothing was counted
};
constexpr float GC_GAME_CLOSE_DELAY = 4.0f;

void     GcGameConnect(uint32_t requestSerial, const uint8_t addr[24], uint32_t preambleSize, const void* preamble);
int      GcGameIsPending();
MsgConn* GcGetGameConn();
int      GcGameLinkTick();
int      GcGameCommand(uint32_t event, SocketRecord* socket, uint32_t length, const void* data, uintptr_t* slot);
void     GcGameRegister();
void     GcGameUnregister();
// The game-link error code: 0 none yet, 1 ended by the client, 5 connect
// failed, 7 lost, or the server's code.
uint32_t GcGameErrorCode();
// The answer to the server's frame-rate query.
uint32_t GcGameFrameAnswer(uint32_t frameStat);
void     GcGameResetForTest();

// What the game link needs of the layers above it: the agent world takes
// the connection (null when it ends), and the graphics statistics give the
// frame count. Both are set by the program that links those layers;
// without them the hand-off is kept by the placeholder world.
struct GcGameWorld {
    void     (*setGameConn)(MsgConn* conn);
    uint32_t (*frameStat)();
};
void GcGameSetWorld(const GcGameWorld* world);
const GcGameWorld* GcGameGetWorld();
const GcGameWorld* GcGamePlaceholderWorld();
