// The NPC dialog stream, the word lists and entry list collected over
// several messages and handed to the UI in one notification, the player's
// stats with their deferred notification, the title tracks and ranks, and
// the single notifications of the game server.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Client/State/CharCliQuest.h"

struct CharCliTitleTrackRecord {
    uint32_t       words[8];  // word 1 follows message 246
    std::u16string textA, textB;
};

struct CharCliTitleRankRecord {
    uint32_t       track;
    uint32_t       rank;
    std::u16string name;
};

// Bound of the title tables' indices.
constexpr uint32_t CHARCLI_MAX_TITLE = 0xFFFF;

struct CharCliDialogStore {
    std::vector<uint32_t>                entries;  // eight words per entry (message 153)
    uint32_t                             statPending = 0;
    uint32_t                             charWords[4] = {};  // messages 235 to 238
    uint32_t                             equipVisibility = 0;
    CharCliBits                          bits251;
    uint32_t                             words253[2] = {};
    std::vector<CharCliTitleTrackRecord> tracks;
    std::vector<CharCliTitleRankRecord>  ranks;
};

// The dialog partner, kept outside the context.
uint32_t CharCliDialogAgent();
uint32_t CharCliDialogPending();

// The current value of stat 0 to 14.
int32_t  CharCliGetStat(uint32_t stat);
// Broadcasts every stat whose shown value lags behind; run deferred after
// message 239.
void     CharCliStatsNotify();
const CharCliTitleTrackRecord* CharCliTitleTrack(uint32_t index);
const CharCliTitleRankRecord*  CharCliTitleRank(uint32_t index);

// Empties what a reset empties (the title ranks, the bit set of message 251
// and the word of message 238 stay).
void CharCliDialogStoreClear();
void CharCliDialogMsgRegister(uint32_t channel);
struct MsgRecvEntry;
// The dialog messages the client reads (the loopback server sends them).
const MsgRecvEntry* CharCliDialogMsgRecvTable(uint32_t* count);
void CharCliTitleMsgRegister(uint32_t channel);
