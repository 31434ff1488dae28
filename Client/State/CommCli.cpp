/*
 * Carries chat lines between the game server and the screens. Server records arrive through the
 * receive table; both handlers read the fields in table order, pass channel and words through
 * Said, and hand a record built on the stack to Notify. Typed lines go the other way:
 * CommCliSendChat sends them on the connection set by CommCliSetConnection, then stores them in a
 * ring that CommCliGetSentLine reads backwards. The connection, the notify override and the ring
 * are file-wide state without a lock, so calls must stay in one context.
 */
#include "Client/State/CommCli.h"

#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/CtChat.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"

#include <string>

namespace {
// The string field holds an even count of units: 140, of which 138 are used.
const uint32_t     kSendChat[] = {COMMCLI_MSG_SEND_CHAT, chcli::T(COMMCLI_CHAT_MAX + 2), chcli::I32};
const MsgSendEntry kSend[] = {{kSendChat, sizeof kSendChat / 4}};
// OnChatLine reads its fields in exactly this order and with these string sizes; change the two
// together, or the reads after the changed field land on the wrong words.
const uint32_t     kLine[] = {COMMCLI_MSG_CHAT_LINE, chcli::I32, chcli::T(COMMCLI_NAME_UNITS), chcli::T(COMMCLI_CHAT_UNITS)};
const uint32_t     kPlayerLine[] = {COMMCLI_MSG_PLAYER_LINE, chcli::I32, chcli::I32, chcli::T(COMMCLI_CHAT_UNITS)};
constexpr uint32_t kLiteralText = 8;

MsgConn*        s_conn = nullptr;
void            Notify(uint32_t msg, const void* data, uint32_t size);
CommCliNotifyFn s_notify = nullptr;
std::u16string  s_sent[COMMCLI_SENT_KEPT];
uint32_t        s_sentNewest = 0;  // index of the newest line in s_sent
uint32_t        s_sentCount = 0;
}  // namespace

namespace {
// The data is a local record of the caller, so a receiver that needs it later must copy it during
// the call.
void Notify(uint32_t msg, const void* data, uint32_t size) {
    if (s_notify) s_notify(msg, data, size);
    else FrameBroadcast(msg, reinterpret_cast<uintptr_t>(data), size);
}

// A chat line from the game server: the channel is checked, the words become
// an encoded literal the chat log quotes, and the sender of a whisper becomes
// the whisper partner.
const uint16_t* Said(uint32_t code, uint32_t channel, const std::u16string& message) {
    // Channel 14 passes, 15 is dropped.
    if (channel >= CT_CHAT_CHANNEL_COUNT) {
        LogMsgA(LOG_LEVEL_ERROR, "Chat client: server message %u on channel %u (0 to 14) dropped", code, channel);
        return nullptr;
    }
    if (message.empty()) {
        LogMsgA(LOG_LEVEL_ERROR, "Chat client: server message %u without words dropped", code);
        return nullptr;
    }
    const auto& hooks = CharCliTextHooksGet();
    const uint16_t* text = hooks.encodeIdLiteral ? hooks.encodeIdLiteral(kLiteralText, message.c_str()) : nullptr;
    if (!text) LogMsgA(LOG_LEVEL_ERROR, "Chat client: server message %u dropped without the text system", code);
    return text;
}

int OnChatLine(const void* record, void*) {
    chcli::Rd r{static_cast<const uint8_t*>(record)};
    const uint32_t code = r.U(), channel = r.U();
    const std::u16string sender = r.S(COMMCLI_NAME_UNITS), message = r.S(COMMCLI_CHAT_UNITS);
    const uint16_t* text = Said(code, channel, message);
    // A dropped message returns 1 just as a shown one does; Said has already logged the reason.
    if (!text) return 1;
    if (sender.empty()) {
        const ChatLineRecord line{channel, text};
        Notify(CT_UI_CHAT_TEXT, &line, sizeof line);
        return 1;
    }
    // The partner is stored before the broadcast, so a screen reacting to the line already finds
    // the new name.
    if (channel == COMMCLI_WHISPER_CHANNEL) CtChatEditSetRecentName(sender.c_str());
    // The record borrows the local sender string, which lives until this handler returns.
    const ChatSenderRecord line{channel, text, sender.c_str(), nullptr};
    Notify(CT_UI_CHAT_SENDER, &line, sizeof line);
    return 1;
}

int OnPlayerLine(const void* record, void*) {
    chcli::Rd r{static_cast<const uint8_t*>(record)};
    const uint32_t code = r.U(), channel = r.U(), player = r.U();
    const std::u16string message = r.S(COMMCLI_CHAT_UNITS);
    const uint16_t* text = Said(code, channel, message);
    if (!text) return 1;
    const ChatPlayerRecord line{channel, text, player};
    Notify(CT_UI_CHAT_PLAYER, &line, sizeof line);
    return 1;
}

const MsgRecvEntry kRecv[] = {
    {kLine, sizeof kLine / 4, OnChatLine},
    {kPlayerLine, sizeof kPlayerLine / 4, OnPlayerLine},
};
}  // namespace

void CommCliPostText(uint32_t channel, const uint16_t* text) {
    if (!text) return;
    const ChatLineRecord r{channel, text};
    Notify(COMMCLI_UI_TEXT, &r, sizeof r);
}

int CommCliSendChat(const char16_t* line, uint32_t target) {
    if (!line || !line[0]) {
        LogMsgA(LOG_LEVEL_ERROR, "Chat client: an empty chat line is not sent");
        return 0;
    }
    if (!s_conn) {
        LogMsgA(LOG_LEVEL_ERROR, "Chat client: a chat line without a game connection is not sent");
        return 0;
    }
    std::u16string cut(line);
    // Cutting the copy first makes the history hold the line as sent, not as typed.
    if (cut.size() > COMMCLI_CHAT_MAX) cut.resize(COMMCLI_CHAT_MAX);
    const MsgWord w[] = {COMMCLI_MSG_SEND_CHAT, reinterpret_cast<MsgWord>(cut.c_str()), target};
    MsgConnSendWords(s_conn, w, 3);
    s_sentNewest = (s_sentNewest + 1) % COMMCLI_SENT_KEPT;
    // The move must follow the send, because w holds a pointer to this string's characters.
    s_sent[s_sentNewest] = std::move(cut);
    if (s_sentCount < COMMCLI_SENT_KEPT) ++s_sentCount;
    return 1;
}

const char16_t* CommCliGetSentLine(uint32_t back) {
    if (back >= s_sentCount) return nullptr;
    // Adding the ring size keeps the unsigned subtraction from wrapping: with the newest at 1,
    // back 3 gives (1 + 16 - 3) % 16 = 14. The pointer belongs to the ring and is good until its
    // slot is reused or the ring is reset.
    return s_sent[(s_sentNewest + COMMCLI_SENT_KEPT - back) % COMMCLI_SENT_KEPT].c_str();
}

const MsgSendEntry* CommCliMsgSendTable(uint32_t* count) {
    *count = uint32_t(sizeof kSend / sizeof kSend[0]);
    return kSend;
}
const MsgRecvEntry* CommCliMsgRecvTable(uint32_t* count) {
    *count = uint32_t(sizeof kRecv / sizeof kRecv[0]);
    return kRecv;
}
// Changing the connection leaves the sent history as it is; only CommCliReset empties it.
void CommCliSetConnection(MsgConn* connection) { s_conn = connection; }
void CommCliSetNotify(CommCliNotifyFn notify) { s_notify = notify; }
void CommCliReset() {
    for (std::u16string& s : s_sent) s.clear();
    s_sentNewest = s_sentCount = 0;
}
void CommCliMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, kSend, uint32_t(sizeof kSend / sizeof kSend[0]), kRecv,
                       uint32_t(sizeof kRecv / sizeof kRecv[0]));
}
