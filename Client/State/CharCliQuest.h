// The player's quest log, the completed quests, the map markers the server
// places, the mission progress bit sets, the quest-mission entries, the
// notice list and the archive files the server asked the client to fetch.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t CHARCLI_NO_MAP = 877;
// Bound of marker ids and of the bit indices the server may set (quest ids,
// map ids), so that one message cannot grow a table without limit.
constexpr uint32_t CHARCLI_MAX_MARKER  = 0xFFFF;
constexpr uint32_t CHARCLI_MAX_BIT     = 0xFFFFF;

struct CharCliQuestRecord {
    uint32_t       id;  // key
    uint32_t       flags;  // bit 0 details sent, bit 1 marker point sent
    std::u16string name, text2, text3;
    uint32_t       value;
    float          x, y;  // +infinity when none
    uint32_t       plane, zero;
    uint32_t       map;  // 877 when none
    std::u16string desc, desc2;
};

struct CharCliMarkerRecord {
    uint32_t       id;  // equals the index when the entry exists
    float          x, y;
    uint32_t       plane, zero;
    uint32_t       a, b, c;
    std::u16string text;
};

struct CharCliQuestMissionEntry {
    uint32_t       id;  // key
    std::u16string text;
    uint32_t       value;
};

struct CharCliNotice {
    uint32_t       value;
    std::u16string text;
};

// A bit set kept without trailing zero words.
using CharCliBits = std::vector<uint32_t>;
int  CharCliBitGet(const CharCliBits& bits, uint32_t bit);
void CharCliBitSet(CharCliBits& bits, uint32_t bit, bool on);

struct CharCliQuestStore {
    std::vector<CharCliQuestRecord>       quests;  // sorted by id
    uint32_t                              active = 0;
    std::vector<CharCliMarkerRecord>      markers;
    CharCliBits                           completed;
    CharCliBits                           missions[5];
    std::vector<CharCliQuestMissionEntry> entries;  // sorted by id
    std::vector<CharCliNotice>            notices;  // arrival order
    std::vector<uint32_t>                 requested;  // sorted archive file ids
};

CharCliQuestRecord* CharCliQuestFind(uint32_t id);
CharCliQuestMissionEntry* CharCliQuestMissionFind(uint32_t id);
// The server's request to fetch archive files goes to the downloader,
// bound at start-up; unbound, the files are only remembered.
using CharCliFileRequestProc = void (*)(uint32_t count, const uint32_t* ids, uint32_t flags);
void CharCliSetFileRequester(CharCliFileRequestProc proc);
// Empties what a reset empties: quest log, markers, notices, entries.
void CharCliQuestStoreClear();
void CharCliQuestMsgRegister(uint32_t channel);
