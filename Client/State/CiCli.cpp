/*
 * Tracks the one cinematic the server may run at a time and turns its messages into frame
 * broadcasts for the UI. The receive table routes each message to a handler, which reads its
 * words, checks them and then broadcasts or drops the message with a log line. Start and end go
 * through CiCliStart and CiCliEnd, which keep the shared running state that other handlers and the
 * queries test. Subtitles, titles, letterbox, skip hiding and votes need a running cinematic; the
 * two fades do not. The only message sent back is the skip request, over the connection set with
 * CiCliSetConnection.
 */
#include "Client/State/CiCli.h"

#include <cmath>

#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/ChCliMsg.h"
#include "Engine/Frame/Frame.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgDesc.h"

namespace {
using chcli::I32;
// In these layouts the message number comes first, and the counts in kRecv include it: kStart has
// 2 words, the number and one field.
const uint32_t kStart[] = {CICLI_MSG_START, I32};
const uint32_t kEnd[] = {CICLI_MSG_END};
const uint32_t kSubtitle[] = {CICLI_MSG_SUBTITLE, I32, I32};
const uint32_t kTitle[] = {CICLI_MSG_TITLE, I32, I32, I32};
const uint32_t kLetterbox[] = {CICLI_MSG_LETTERBOX, I32};
const uint32_t kHideSkip[] = {CICLI_MSG_HIDE_SKIP};
const uint32_t kFadeOut[] = {CICLI_MSG_FADE_OUT, I32};
const uint32_t kFadeTo[] = {CICLI_MSG_FADE_TO, I32, I32, I32};
const uint32_t kVotes[] = {CICLI_MSG_VOTES, I32, I32};
const uint32_t kSkip[] = {CICLI_MSG_SKIP};
const MsgSendEntry kSend[] = {{kSkip, 1}};

// Assigning State{} is the full reset. hasRecord is separate from running because a cinematic can
// be started with id 0 and then has no record.
struct State {
    int            running = 0;
    bool           hasRecord = false;
    CiCliCinematic record{};
} s_state;
MsgConn* s_conn = nullptr;

// Returns the reason it was given, so a caller can log and return in one statement.
const char* Drop(uint32_t code, const char* why) {
    LogMsgA(LOG_LEVEL_ERROR, "Cinematic client: server message %u dropped: %s", code, why);
    return why;
}

void Broadcast(uint32_t msg, const void* payload = nullptr) {
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(payload), 0);
}

// A text id from the server as an encoded text; null (and logged) when the
// id is 0 or the text system cannot encode it.
const uint16_t* Text(uint32_t code, uint32_t id) {
    if (!id) {
        Drop(code, "it names no text");
        return nullptr;
    }
    const auto& hooks = CharCliTextHooksGet();
    const uint16_t* text = hooks.encodeId ? hooks.encodeId(id) : nullptr;
    // A missing isValid hook accepts the text, while a missing encodeId hook gives no text at all.
    if (!text || (hooks.isValid && !hooks.isValid(text))) {
        Drop(code, "the text id cannot be shown");
        return nullptr;
    }
    return text;
}

bool GoodSeconds(float s) { return std::isfinite(s) && s >= 0 && s <= CICLI_MAX_FADE_SECONDS; }

struct Words {
    chcli::Rd r;
    uint32_t  code;
    // Members are initialised in declaration order, so r must stay declared before code. Reading
    // code here moves the reader past the message number, and the handlers start at the first
    // field.
    explicit Words(const void* record) : r{static_cast<const uint8_t*>(record)}, code(r.U()) {}
};

int OnStart(const void* rec, void*) {
    Words w(rec);
    CiCliStart(w.r.U());
    return 1;
}
int OnEnd(const void*, void*) {
    CiCliEnd();
    return 1;
}
int OnSubtitle(const void* rec, void*) {
    Words w(rec);
    const uint32_t id = w.r.U(), ms = w.r.U();
    // The comma drops the message and then yields 1, so a dropped message answers the same as a
    // handled one.
    if (!s_state.running) return Drop(w.code, "no cinematic runs"), 1;
    if (ms > CICLI_MAX_TEXT_MS) return Drop(w.code, "the time is out of range"), 1;
    const uint16_t* text = Text(w.code, id);
    if (!text) return 1;
    const CiCliSubtitle s{text, ms};
    Broadcast(CICLI_UI_SUBTITLE, &s);
    return 1;
}
int OnTitle(const void* rec, void*) {
    Words w(rec);
    const uint32_t a = w.r.U(), b = w.r.U(), ms = w.r.U();
    if (!s_state.running) return Drop(w.code, "no cinematic runs"), 1;
    if (ms > CICLI_MAX_TEXT_MS) return Drop(w.code, "the time is out of range"), 1;
    const uint16_t* title = Text(w.code, a);
    if (!title) return 1;
    // The second line is optional: id 0 gives null without a log line. An id that cannot be shown
    // is logged, and the title still goes out without it.
    const CiCliTitle t{title, b ? Text(w.code, b) : nullptr, ms};
    Broadcast(CICLI_UI_TITLE, &t);
    return 1;
}
int OnLetterbox(const void* rec, void*) {
    Words w(rec);
    // Any nonzero word is passed on as 1.
    const uint32_t flag = w.r.U() ? 1 : 0;
    if (!s_state.running) return Drop(w.code, "no cinematic runs"), 1;
    Broadcast(CICLI_UI_LETTERBOX, &flag);
    return 1;
}
int OnHideSkip(const void* rec, void*) {
    Words w(rec);
    if (!s_state.running) return Drop(w.code, "no cinematic runs"), 1;
    Broadcast(CICLI_UI_HIDE_SKIP);
    return 1;
}
int OnFadeOut(const void* rec, void*) {
    Words w(rec);
    const float seconds = w.r.F();
    if (!GoodSeconds(seconds)) return Drop(w.code, "the fade time is out of range"), 1;
    Broadcast(CICLI_UI_FADE_OUT, &seconds);
    return 1;
}
int OnFadeTo(const void* rec, void*) {
    Words w(rec);
    CiCliFadeTo f{};
    f.seconds = w.r.F();
    f.colour = w.r.U();
    f.stageOp = w.r.U();
    if (!GoodSeconds(f.seconds)) return Drop(w.code, "the fade time is out of range"), 1;
    Broadcast(CICLI_UI_FADE_TO, &f);
    return 1;
}
int OnVotes(const void* rec, void*) {
    Words w(rec);
    CiCliVotes v{};
    v.votes = w.r.U();
    v.players = w.r.U();
    if (!s_state.running) return Drop(w.code, "no cinematic runs"), 1;
    // Equal numbers pass, so 3 votes of 3 players is accepted and 4 of 3 is dropped.
    if (v.votes > v.players) return Drop(w.code, "more votes than players"), 1;
    Broadcast(CICLI_UI_VOTES, &v);
    return 1;
}

const MsgRecvEntry kRecv[] = {
    {kStart, 2, OnStart},       {kEnd, 1, OnEnd},         {kSubtitle, 3, OnSubtitle},
    {kTitle, 4, OnTitle},       {kLetterbox, 2, OnLetterbox}, {kHideSkip, 1, OnHideSkip},
    {kFadeOut, 2, OnFadeOut},   {kFadeTo, 4, OnFadeTo},   {kVotes, 3, OnVotes},
};
}  // namespace

int                   CiCliIsCinematicRunning() { return s_state.running; }
// Null also while a cinematic runs that was started with id 0. The record is shared storage that
// the next start or end overwrites.
const CiCliCinematic* CiCliGetCinematic() { return s_state.running && s_state.hasRecord ? &s_state.record : nullptr; }

void CiCliRequestSkip() {
    // Only asks the server; the local state stays running until CiCliEnd is called or the state is
    // reset.
    if (!s_state.running || !s_conn) return;
    const MsgWord w[] = {CICLI_MSG_SKIP};
    MsgConnSendWords(s_conn, w, 1);
}

const char* CiCliStart(uint32_t cinematicId) {
    // A second start is refused and leaves the running cinematic and its record as they are.
    if (s_state.running) return Drop(CICLI_MSG_START, "a cinematic already runs");
    s_state.running = 1;
    s_state.hasRecord = cinematicId != 0;
    s_state.record = CiCliCinematic{cinematicId};
    // Sent after the state is set, so a listener that asks during the broadcast already sees the
    // cinematic running.
    Broadcast(CICLI_UI_START, s_state.hasRecord ? &s_state.record : nullptr);
    return nullptr;
}

const char* CiCliEnd() {
    if (!s_state.running) return Drop(CICLI_MSG_END, "no cinematic runs");
    // Cleared before the broadcast, so listeners to the end message find nothing running.
    s_state = State{};
    Broadcast(CICLI_UI_END);
    return nullptr;
}

const MsgSendEntry* CiCliMsgSendTable(uint32_t* count) {
    *count = uint32_t(sizeof kSend / sizeof kSend[0]);
    return kSend;
}
const MsgRecvEntry* CiCliMsgRecvTable(uint32_t* count) {
    *count = uint32_t(sizeof kRecv / sizeof kRecv[0]);
    return kRecv;
}
void CiCliMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, kSend, uint32_t(sizeof kSend / sizeof kSend[0]), kRecv,
                       uint32_t(sizeof kRecv / sizeof kRecv[0]));
}
void CiCliSetConnection(MsgConn* connection) {
    // A different connection, or none, forgets the running cinematic without an end broadcast.
    // Setting the same connection again keeps it.
    if (connection != s_conn) s_state = State{};
    s_conn = connection;
}
void CiCliTestSetRunning(int on) {
    // Leaves hasRecord false, so CiCliGetCinematic answers null even when on is set; nothing is
    // broadcast.
    s_state = State{};
    s_state.running = on ? 1 : 0;
}
