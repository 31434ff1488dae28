/*
 * Follows each guild request from sending to its result and tells the player how it ended.
 * Beginning a request files a record under a fresh id before handing it to the guild client;
 * completion looks the id up, takes the record out and reports it as a chat line or an error text
 * chosen from the tables here. The pending records and the id counter live in one list that must
 * be created before a request begins. The error box and sound hooks are kept apart from it and
 * outlast its destruction.
 */
#include "Ui/Guild/GuildTransaction.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/CommCli.h"
#include "Ui/Controls/UiSound.h"

namespace {

constexpr uint32_t kTextRankOrTarget = 71292;  // result 11 without an entry of its own
constexpr uint32_t kTextGeneric = 617;
constexpr uint32_t kTextDisbandFailed = 641;

// Ids start at 1, which leaves 0 free to mean that no request is pending.
struct List {
    uint32_t                  nextId = 1;
    std::vector<GuildRequest> pending;  // in no particular order
};

List*           s_list = nullptr;
GuildErrorBoxFn s_errorBox = nullptr;
GuildSoundFn    s_sound = nullptr;

struct ErrorRow {
    uint32_t result, text;
};
struct ErrorTable {
    std::initializer_list<uint32_t> types;
    std::initializer_list<ErrorRow> rows;
};
// Error texts by request type and result; types listed together share their rows. Type 10 with
// result 12 gives 629, while type 10 with result 11 has no row and falls to the general texts.
const ErrorTable kErrors[] = {
    {{1}, {{25, 619}, {26, 620}, {29, 621}}},
    {{2}, {{25, 622}, {26, 623}}},
    {{3}, {{10, 1852}, {19, 643}}},
    {{4, 7}, {{3, 34372}, {17, 642}}},
    {{5, 8}, {{17, 1835}}},
    {{6},
     {{3, 1842}, {4, 32230}, {5, 1843}, {6, 32926}, {7, 28236}, {13, 28234}, {15, 28235}, {22, 31698},
      {23, 28237}, {25, 632}}},
    {{9, 10}, {{12, 629}, {14, 625}, {15, 626}, {16, 628}, {18, 627}, {21, 630}, {23, 631}, {25, 632}, {26, 633}}},
    {{11, 13}, {{19, 643}, {25, 634}, {26, 635}}},
    {{12}, {{13, 28239}, {25, 28238}}},
    {{14}, {{20, 28240}}},
    {{15}, {{19, 643}, {20, 28241}}},
    {{16}, {{25, 637}, {26, 638}, {29, 639}}},
    {{17}, {{17, 1838}, {25, 1839}}},
    {{18}, {{17, 27928}, {25, 27929}}},
};

// Gives the index in the pending list, or -1 for an unknown id or when no list exists, so a result
// arriving after destruction is dropped.
int Find(uint32_t id) {
    if (!s_list) return -1;
    for (size_t i = 0; i < s_list->pending.size(); ++i)
        if (s_list->pending[i].id == id) return int(i);
    return -1;
}

void ShowError(const TextWord* text, uint32_t type, uint32_t result) {
    if (s_errorBox) s_errorBox(0, 0, text, 0, 0);
    else LogMsgA(LOG_LEVEL_NOTICE, "Guild request of type %u failed with result %u (no error box bound)", type, result);
}

}  // namespace

void GuildRequestListCreate() {
    ASSERT(!s_list);
    s_list = new List;
}
// Requests still pending are discarded without a report.
void GuildRequestListDestroy() {
    ASSERT(s_list);
    delete s_list;
    s_list = nullptr;
}
int GuildRequestListExists() { return s_list != nullptr; }

uint32_t GuildRequestBegin(uint32_t type, uintptr_t argument, const char16_t* subject) {
    ASSERT(type >= 1 && type <= GUCLI_REQ_COUNT);
    ASSERT(s_list);
    GuildRequest r{type, s_list->nextId++, {}};
    // Stops one unit short of the limit, so a longer subject is cut and the zero-filled array
    // keeps its terminator. A null subject stays empty.
    for (uint32_t i = 0; subject && subject[i] && i < GUILD_SUBJECT_UNITS - 1; ++i) r.subject[i] = subject[i];
    // Filed before sending, because the result may come back inside the send call and must find
    // its record.
    s_list->pending.push_back(r);
    GuCliSendGuildRequest(type, argument, r.id);
    // A refusal of the guild client completed the request already.
    if (Find(r.id) >= 0) return r.id;
    return 0;
}

// The payload holds the request id, then the result. Unknown ids are ignored, which also covers a
// repeated result.
void GuildRequestComplete(const uint32_t* payload) {
    const int at = Find(payload[0]);
    if (at < 0) return;
    // Taken out before reporting: the report may open boxes whose texts
    // arrive later, and a second result for the id must find nothing.
    const GuildRequest r = s_list->pending[size_t(at)];
    // The last record fills the gap, so removing A from A, B, C leaves C, B.
    s_list->pending[size_t(at)] = s_list->pending.back();
    s_list->pending.pop_back();
    if (payload[1] == GUCLI_RESULT_OK) GuildRequestReportSuccess(r);
    else GuildRequestReportError(r, payload[1]);
}

// Draws from the same counter as real requests, so the two don't share ids. Nothing is filed, so a
// result for a reserved id is ignored.
uint32_t GuildRequestReserveId() { return s_list ? s_list->nextId++ : 0; }

// The pointer goes into the vector and holds only until a request is next begun or completed.
const GuildRequest* GuildRequestFind(uint32_t id) {
    const int at = Find(id);
    return at < 0 ? nullptr : &s_list->pending[size_t(at)];
}
uint32_t GuildRequestPendingCount() { return s_list ? uint32_t(s_list->pending.size()) : 0; }

void GuildRequestReportSuccess(const GuildRequest& request) {
    const uint32_t  id = GuildRequestSuccessTextId(request.type);
    const TextWord* text = request.subject[0] ? TextEncodeIdArgs(id, TEXT_PARAM_STR1, request.subject, TEXT_PARAM_END)
                                              : TextEncodeId(id);
    CommCliPostText(GUILD_CHAT_CHANNEL, text);
    if (request.type == GUCLI_REQ_ACCEPT_MEMBER) {
        char16_t name[4];
        FileNameFromId(GUILD_SOUND_JOINED, name);
        if (s_sound) s_sound(name);
        else UiSoundPlay(name, 0);
    }
}

void GuildRequestReportError(const GuildRequest& request, uint32_t result) {
    const char16_t* subject = request.subject;
    uint32_t        id = GuildRequestErrorTextId(request.type, result);
    // Tested before result 11, so a disband failing with 11 shows the disband text.
    if (!id && request.type == GUCLI_REQ_DISBAND) id = kTextDisbandFailed;
    if (!id && result == 11) id = kTextRankOrTarget;
    const TextWord* text;
    if (id) {
        text = TextEncodeIdArgs(id, TEXT_PARAM_STR1, subject, TEXT_PARAM_END);
    } else {
        // The last resort names the operation and shows the raw result number.
        text = TextEncodeIdArgs(kTextGeneric, TEXT_PARAM_SEG1, TextEncodeId(GuildRequestOpNameId(request.type)),
                                TEXT_PARAM_STR2, subject, TEXT_PARAM_NUM1, result, TEXT_PARAM_END);
    }
    ShowError(text, request.type, result);
}

uint32_t GuildRequestOpNameId(uint32_t type) {
    static const uint32_t names[] = {TEXT_ID_NONE, 595, 596, 605, 593, 592, 599, 594, 607, 598,
                                     600,          602, 603, 604, 610, 624, 606, 27532, 27533};
    // Type 0 is accepted here, unlike in the success texts, and yields TEXT_ID_NONE.
    ASSERT(type <= GUCLI_REQ_COUNT);
    return names[type];
}

uint32_t GuildRequestSuccessTextId(uint32_t type) {
    static const uint32_t texts[] = {0,    1836, 1837, 27934, 1846, 1845, 27935, 27932, 27933, 1840,
                                     1841, 1847, 1848, 1849,  27936, 27937, 1851, 27938, 27939};
    ASSERT(type >= 1 && type <= GUCLI_REQ_COUNT);
    return texts[type];
}

// Returns 0 when no row matches, which the error report takes as the cue for its fallbacks.
uint32_t GuildRequestErrorTextId(uint32_t type, uint32_t result) {
    for (const ErrorTable& t : kErrors)
        for (uint32_t ty : t.types)
            if (ty == type)
                for (const ErrorRow& row : t.rows)
                    if (row.result == result) return row.text;
    return 0;
}

void GuildRequestSetErrorBox(GuildErrorBoxFn box) { s_errorBox = box; }
// Returns 0 when no box is bound, and logs only the first word of the text.
FrameId GuildOpenErrorBox(FrameId parent, uint32_t childId, const TextWord* text) {
    if (s_errorBox) return s_errorBox(parent, childId, text, 0, 0);
    LogMsgA(LOG_LEVEL_NOTICE, "Guild error text %u (no error box bound)", text ? uint32_t(text[0]) : 0u);
    return 0;
}
// A null hook brings back the normal sound playback.
void GuildRequestSetSound(GuildSoundFn sound) { s_sound = sound; }
