// The cinematic client's state: whether a cinematic runs and the record it
// started with, fed by the game server's cinematic messages (their codes
// are in Client/State/MsCliInvented.md), and the skip request. Each message
// is broadcast to the screens as the cinematic notifications the game
// view and its cinematic overlay follow. Messages that make no sense in the
// current state (a start while one runs, an end or a subtitle while none
// runs, bad numbers) are logged and dropped: the overlay builds and tears
// down its children on start and end, and the server must not be able to
// unbalance that. UI thread only.
#pragma once
#include <cstdint>

enum : uint32_t {
    // Server to client.
    CICLI_MSG_START = 530,     // {cinematic id (0: a cinematic without record)}
    CICLI_MSG_END = 531,       // {}
    CICLI_MSG_SUBTITLE = 532,  // {text id, milliseconds}
    CICLI_MSG_TITLE = 533,     // {title text id, second text id, milliseconds}
    CICLI_MSG_LETTERBOX = 534, // {flag}
    CICLI_MSG_HIDE_SKIP = 535, // {}
    CICLI_MSG_FADE_OUT = 536,  // {seconds (float)}
    CICLI_MSG_FADE_TO = 537,   // {seconds (float), ARGB colour, stage op}
    CICLI_MSG_VOTES = 538,     // {votes, players}
    // Client to server.
    CICLI_MSG_SKIP = 539,      // {}

    // Notifications to the screens.
    CICLI_UI_VOTES = 0x10000074,      // const CiCliVotes*
    CICLI_UI_START = 0x10000075,      // const CiCliCinematic* or null
    CICLI_UI_SUBTITLE = 0x10000076,   // const CiCliSubtitle*
    CICLI_UI_TITLE = 0x10000077,      // const CiCliTitle*
    CICLI_UI_LETTERBOX = 0x10000078,  // const uint32_t* flag
    CICLI_UI_END = 0x10000079,
    CICLI_UI_HIDE_SKIP = 0x1000007A,
    CICLI_UI_FADE_OUT = 0x1000007B,   // const float* seconds
    CICLI_UI_FADE_TO = 0x1000007C,    // const CiCliFadeTo*
};

// The longest fade and text time the server may ask for; longer is refused.
constexpr float    CICLI_MAX_FADE_SECONDS = 60.0f;
constexpr uint32_t CICLI_MAX_TEXT_MS = 600000;

struct CiCliCinematic {
    uint32_t id;
};
struct CiCliVotes {
    uint32_t votes, players;
};
struct CiCliSubtitle {
    const uint16_t* text;
    uint32_t        milliseconds;
};
struct CiCliTitle {
    const uint16_t* title;
    const uint16_t* second;
    uint32_t        milliseconds;
};
struct CiCliFadeTo {
    float    seconds;
    uint32_t colour, stageOp;
};

int CiCliIsCinematicRunning();
// The record the running cinematic started with, null without one.
const CiCliCinematic* CiCliGetCinematic();
// Sends the skip request for the running cinematic; nothing when none runs
// or without a game connection.
void CiCliRequestSkip();

// The store's operations, which the message handlers call: each returns
// null when done, else why the message was dropped (also logged).
const char* CiCliStart(uint32_t cinematicId);
const char* CiCliEnd();

struct MsgSendEntry;
struct MsgRecvEntry;
struct MsgConn;
const MsgSendEntry* CiCliMsgSendTable(uint32_t* count);
const MsgRecvEntry* CiCliMsgRecvTable(uint32_t* count);
void                CiCliMsgRegister(uint32_t channel);
// The game connection the skip request goes to (null: none); a new one (a
// new game link) ends whatever cinematic the old one ran, without telling.
void CiCliSetConnection(MsgConn* connection);

// Test seam: a cinematic running or not, without notifications.
void CiCliTestSetRunning(int on);
