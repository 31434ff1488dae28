// The chat client's lines: posting a line of the client's own on a chat
// channel, and sending a typed line to the game server (client message 106)
// with the ring of the last sent lines. Main event context only; no lock.
#pragma once
#include <cstdint>

enum : uint32_t {
    // UI notification of a posted line; wparam: const ChatLineRecord*.
    COMMCLI_UI_TEXT = 0x1000007E,
    // Client message 106: {text of at most 138 characters, target agent id}.
    COMMCLI_MSG_SEND_CHAT = 106,
    COMMCLI_CHAT_MAX      = 138,  // characters of a sent line; longer lines are cut
    COMMCLI_SENT_KEPT     = 16,   // lines in the sent-history ring
    // Server messages of the chat client (Client/State/MsCliInvented.md):
    // 470 {channel, sender name, words} a line a sender said (no sender:
    // a line of text), 471 {channel, player number, words} a line of a
    // player in the instance. They reach the screens as 0x1000007F,
    // 0x1000007E and 0x10000081; a whisper's sender becomes the whisper
    // partner.
    COMMCLI_MSG_CHAT_LINE   = 470,
    COMMCLI_MSG_PLAYER_LINE = 471,
    COMMCLI_NAME_UNITS      = 20,
    COMMCLI_CHAT_UNITS      = 140,
    COMMCLI_WHISPER_CHANNEL = 14,
};

// Shows an encoded line on a chat channel: broadcast as 0x1000007E
// {channel, text}. A null text posts nothing.
void CommCliPostText(uint32_t channel, const uint16_t* text);

// Sends the chat line (cut at COMMCLI_CHAT_MAX characters) with the target
// agent id (0 none) and keeps it in the sent-history ring. 1 when the
// message went out; 0 (logged) when there is no game connection or the line
// is empty or null.
int CommCliSendChat(const char16_t* line, uint32_t target);
// The n-th newest sent line (0 the newest), null past the ring.
const char16_t* CommCliGetSentLine(uint32_t back);

// The client message catalogue of the chat client (for the game channel's
// registration and the loopback server).
struct MsgSendEntry;
const MsgSendEntry* CommCliMsgSendTable(uint32_t* count);
struct MsgRecvEntry;
const MsgRecvEntry* CommCliMsgRecvTable(uint32_t* count);
void                CommCliMsgRegister(uint32_t channel);

// The game connection the sends go to (null: none), set with the other
// client modules' connections.
struct MsgConn;
void CommCliSetConnection(MsgConn* connection);
// Test seam: where the notifications (the posted lines and the server's
// chat lines) go (the frame system's broadcast unless
// a test takes them; null restores it; `data` is valid during the call only).
using CommCliNotifyFn = void (*)(uint32_t msg, const void* data, uint32_t size);
void CommCliSetNotify(CommCliNotifyFn notify);
// Empties the sent-history ring.
void CommCliReset();
