#include "Client/State/CommCli.h"

#include "Base/rtl/Log.h"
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

MsgConn*        s_conn = nullptr;
CommCliNotifyFn s_notify = nullptr;
std::u16string  s_sent[COMMCLI_SENT_KEPT];
uint32_t        s_sentNewest = 0;  // index of the newest line in s_sent
uint32_t        s_sentCount = 0;
}  // namespace

void CommCliPostText(uint32_t channel, const uint16_t* text) {
    if (!text) return;
    const ChatLineRecord r{channel, text};
    if (s_notify) s_notify(COMMCLI_UI_TEXT, &r, sizeof r);
    else FrameBroadcast(COMMCLI_UI_TEXT, reinterpret_cast<uintptr_t>(&r), sizeof r);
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
    if (cut.size() > COMMCLI_CHAT_MAX) cut.resize(COMMCLI_CHAT_MAX);
    const MsgWord w[] = {COMMCLI_MSG_SEND_CHAT, reinterpret_cast<MsgWord>(cut.c_str()), target};
    MsgConnSendWords(s_conn, w, 3);
    s_sentNewest = (s_sentNewest + 1) % COMMCLI_SENT_KEPT;
    s_sent[s_sentNewest] = std::move(cut);
    if (s_sentCount < COMMCLI_SENT_KEPT) ++s_sentCount;
    return 1;
}

const char16_t* CommCliGetSentLine(uint32_t back) {
    if (back >= s_sentCount) return nullptr;
    return s_sent[(s_sentNewest + COMMCLI_SENT_KEPT - back) % COMMCLI_SENT_KEPT].c_str();
}

const MsgSendEntry* CommCliMsgSendTable(uint32_t* count) {
    *count = uint32_t(sizeof kSend / sizeof kSend[0]);
    return kSend;
}
void CommCliSetConnection(MsgConn* connection) { s_conn = connection; }
void CommCliSetNotify(CommCliNotifyFn notify) { s_notify = notify; }
void CommCliReset() {
    for (std::u16string& s : s_sent) s.clear();
    s_sentNewest = s_sentCount = 0;
}
void CommCliMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, kSend, uint32_t(sizeof kSend / sizeof kSend[0]), nullptr, 0);
}
