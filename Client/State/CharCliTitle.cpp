// Stats with their deferred notification, the character words and the
// equipment visibility, and the title tracks and ranks.
#include <algorithm>
#include "Client/State/CharCliViewHooks.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/ChCliMsg.h"
#include "Client/State/CommCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Net/Msg/MsgChannel.h"

using namespace chcli;

namespace {

CharCliDialogStore& Store() { return *CharCliGet()->dialogs; }

// The chat channel and text of the stat 9 line.
constexpr uint32_t kStat9Channel = 10;
constexpr uint32_t kStat9Text = 84410;

}  // namespace

// Returns the running value in column 0, which can be ahead of the last announced value in column
// 1 while a notification is pending. Stats run from 0 to 14.
int32_t CharCliGetStat(uint32_t stat) {
    ASSERT(stat <= 14);
    return CharCliGet()->stats[stat][0];
}

// Runs once for a batch of changes queued by Msg239 and compares running with announced values, so
// +5 followed by -5 announces nothing. The pending flag drops before any broadcast, letting a
// change made during one queue a new run.
void CharCliStatsNotify() {
    CharCliDialogStore& s = Store();
    ASSERT(s.statPending == 1);
    s.statPending = 0;
    CharCliContext* c = CharCliGet();
    uint32_t changed[15], n = 0;
    for (uint32_t i = 0; i < 15; ++i) {
        if (c->stats[i][0] == c->stats[i][1]) continue;
        c->stats[i][1] = c->stats[i][0];
        changed[n++] = i;
    }
    // Broadcasting waits until every announced value is updated, so a listener never meets a
    // half-updated set.
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t i = changed[k];
        Broadcast(0x66, (uintptr_t)i);
        if (i == 9) {
            int32_t v = c->stats[9][0];
            // The band follows the value in steps: 10 gives 5, 11 to 15 give 10, and 16 or more
            // gives 15.
            uint32_t band = v <= 10 ? 5 : v <= 15 ? 10 : 15;
            if (const CharCliText16* text = CharCliTextEncodeIdNumbers(kStat9Text, (uint32_t)v, band))
                CommCliPostText(kStat9Channel, text);
        }
    }
}

// The pointer leads into a vector that Msg247 may resize, so don't keep it across messages. Null
// means the index is past the end; a gap inside the table still returns a blank record.
const CharCliTitleTrackRecord* CharCliTitleTrack(uint32_t index) {
    auto& t = Store().tracks;
    return index < t.size() ? &t[index] : nullptr;
}

const CharCliTitleRankRecord* CharCliTitleRank(uint32_t index) {
    auto& r = Store().ranks;
    return index < r.size() ? &r[index] : nullptr;
}

namespace {

// Sets all stats at once, writing both columns so that a notification still pending finds no
// difference. A stat is broadcast only if its announced value was nonzero and differs: 0 to 50 is
// silent, 50 to 60 is not.
Why Msg234(Rd& r) {
    CharCliContext* c = CharCliGet();
    for (uint32_t i = 0; i < 15; ++i) {
        int32_t v = r.I();
        bool note = c->stats[i][1] != 0 && c->stats[i][1] != v;
        c->stats[i][0] = c->stats[i][1] = v;
        if (note) Broadcast(0x66, (uintptr_t)i);
    }
    return nullptr;
}

Why Msg239(Rd& r) {
    uint32_t stat = r.U();
    int32_t amount = r.I();
    if (stat > 14) return "stat above 14";
    CharCliContext* c = CharCliGet();
    // Adding as unsigned makes overflow wrap instead of being undefined, and negative amounts
    // still subtract.
    c->stats[stat][0] = (int32_t)((uint32_t)c->stats[stat][0] + (uint32_t)amount);
    if (c->controlled && amount >= 0) {
        uint32_t agent = c->controlled->agent;
        switch (stat) {
        case 0: CharCliViews().AvCharQueueFloatGain(agent, amount); break;
        case 1: CharCliViews().AvCharQueueFloatValue(agent, 0, amount); break;
        case 3: CharCliViews().AvCharQueueFloatValue(agent, 1, amount); break;
        case 5: CharCliViews().AvCharQueueFloatValue(agent, 3, amount); break;
        case 11: CharCliViews().AvCharQueueFloatValue(agent, 2, amount); break;
        }
    }
    CharCliDialogStore& s = Store();
    // Only the first change queues the callback; later ones join that batch until
    // CharCliStatsNotify clears the flag.
    if (s.statPending == 0) {
        s.statPending = 1;
        CharCliViews().AvCharRunWhenIdle(CharCliStatsNotify);
    }
    return nullptr;
}

template <uint32_t I>
Why MsgWord(Rd& r) {
    Store().charWords[I] = r.U();
    Broadcast(0x67 + I, (uintptr_t)0);
    return nullptr;
}

Why Msg240(Rd& r) {
    uint32_t bits = r.U(), mask = r.U();
    CharCliDialogStore& s = Store();
    // Bits outside the mask keep their old state: with 1100 stored, mask 0110 and bits 0010 give
    // 1010.
    s.equipVisibility = bits | (s.equipVisibility & ~mask);
    uint32_t p[2] = {mask, s.equipVisibility};
    Broadcast(0x6b, p);
    return nullptr;
}

Why Msg112(Rd& r) {
    uint32_t a = (uint32_t)r.S8();
    CharCliGet()->word112 = a;
    uint32_t p[1] = {a};
    Broadcast(0x35, p);
    return nullptr;
}

Why Msg124(Rd& r) {
    CharCliGet()->word124 = r.U();
    return nullptr;
}

Why Msg125(Rd& r) {
    CharCliGet()->word125 = r.U();
    return nullptr;
}

Why Msg253(Rd& r) {
    uint32_t a = r.U(), b = r.U();
    CharCliDialogStore& s = Store();
    s.words253[0] = a;
    s.words253[1] = b;
    uint32_t p[2] = {a, b};
    Broadcast(0x6c, p);
    return nullptr;
}

Why Msg254(Rd& r) {
    std::u16string text = r.S(32);
    uint32_t a = (uint32_t)r.S8();
    // The text pointer refers to a local string, so a listener that keeps the text must copy it.
    struct { uint32_t a; const char16_t* text; } p{a, text.c_str()};
    Broadcast(0x6d, p);
    return nullptr;
}

Why Msg244(Rd& r) {
    uint32_t index = r.U(), track = r.U(), rank = r.U();
    std::u16string name = r.S(8);
    // The bound is checked before the resize, since the index sets the table's size; the bound
    // itself is accepted.
    if (index > CHARCLI_MAX_TITLE) return "title rank index above the table bound";
    auto& t = Store().ranks;
    if (index >= t.size()) t.resize(index + 1, CharCliTitleRankRecord{});
    t[index] = CharCliTitleRankRecord{track, rank, name};
    return nullptr;
}

Why Msg247(Rd& r) {
    uint32_t index = r.U();
    CharCliTitleTrackRecord rec{};
    for (uint32_t& w : rec.words) w = r.U();
    rec.textA = r.S(8);
    rec.textB = r.S(8);
    if (index > CHARCLI_MAX_TITLE) return "title track index above the table bound";
    auto& t = Store().tracks;
    // Skipped indexes become blank records: index 5 in an empty table makes six entries, 0 to 4
    // blank.
    if (index >= t.size()) t.resize(index + 1, CharCliTitleTrackRecord{});
    t[index] = rec;
    Broadcast(0x65, (uintptr_t)index);
    return nullptr;
}

Why Msg246(Rd& r) {
    uint32_t index = r.U(), value = r.U();
    auto& t = Store().tracks;
    // An empty textB marks a track as not filled in, so its update is dropped without an error.
    if (index >= t.size() || t[index].textB.empty()) return nullptr;
    t[index].words[1] = value;
    Broadcast(0x65, (uintptr_t)index);
    return nullptr;
}

// Each layout starts with the message number, then lists the fields in the order its handler reads
// them; change both together.
const uint32_t k234[] = {234, I32, I32, I32, I32, I32, I32, I32, I32, I32, I32, I32, I32, I32, I32, I32};
const uint32_t k239[] = {239, I32, I32};
const uint32_t k235[] = {235, I32};
const uint32_t k236[] = {236, I32};
const uint32_t k237[] = {237, I32};
const uint32_t k238[] = {238, I32};
const uint32_t k240[] = {240, I32, I32};
const uint32_t k112[] = {112, I8};
const uint32_t k124[] = {124, I32};
const uint32_t k125[] = {125, I32};
const uint32_t k253[] = {253, I32, I32};
const uint32_t k254[] = {254, T(32), I8};
const uint32_t k244[] = {244, I32, I32, I32, T(8)};
const uint32_t k247[] = {247, I32, I32, I32, I32, I32, I32, I32, I32, I32, T(8), T(8)};
const uint32_t k246[] = {246, I32, I32};
const MsgRecvEntry kRecv[] = {
    CHCLI_ENTRY(234, Msg234), CHCLI_ENTRY(239, Msg239), CHCLI_ENTRY(235, MsgWord<0>), CHCLI_ENTRY(236, MsgWord<1>),
    CHCLI_ENTRY(237, MsgWord<2>), CHCLI_ENTRY(238, MsgWord<3>), CHCLI_ENTRY(240, Msg240), CHCLI_ENTRY(112, Msg112),
    CHCLI_ENTRY(124, Msg124), CHCLI_ENTRY(125, Msg125), CHCLI_ENTRY(253, Msg253), CHCLI_ENTRY(254, Msg254),
    CHCLI_ENTRY(244, Msg244), CHCLI_ENTRY(247, Msg247), CHCLI_ENTRY(246, Msg246)};

}  // namespace

void CharCliTitleMsgRegister(uint32_t channel) {
    MsgChannelRegister(channel, 0, nullptr, 0, kRecv, (uint32_t)(sizeof(kRecv) / sizeof(kRecv[0])));
}
