/*
 * Answers the shared questions of the party UI by reading the client's party, map and character
 * state at the moment of the call. Nothing is kept between calls, so a count and a later read can
 * disagree after a change. Where a party id of 0 is accepted by the counting functions, it is
 * first turned into the own party's id. The membership functions share one table of messages, and
 * the list broadcast and the label procedure work directly on frames handed in by the caller.
 */
#include "Ui/Party/PtUtil.h"

#include <vector>

#include "Base/rtl/Log.h"
#include "Client/Net/GcApi.h"
#include "Client/State/CharCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/MsCliTeam.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PyCli.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Ui/Game/Hud/GmAgentStatus.h"

void PtUnpackPair(PtPair v, uint32_t* a, uint32_t* b) {
    if (a) *a = uint32_t(v >> 32);
    if (b) *b = uint32_t(v);
}

// Bit 0x1000 picks one of two bases, and the other two bits add to it independently. A row with
// 0x1000 and 0x4000 gives 0x469000 | 0x200000 = 0x669000.
uint32_t PtRowLabelStyle(FrameId row) {
    uint32_t style = FrameTestStyle(row, 0x1000) ? 0x469000u : 0x468000u;
    if (FrameTestStyle(row, 0x2000)) style |= 0x100000;
    if (FrameTestStyle(row, 0x4000)) style |= 0x200000;
    return style;
}

bool PtMapAllowsParty() { return (MsCliGetMapFlags() & PT_MAP_FLAG_NO_PARTY) == 0; }
bool PtIsRegionTwo() { return GcGetDistrictRegion() == 2; }

bool PtMapHasStartButton() {
    // The type word comes from the map data: one past the mask's width is
    // a map without a start button rather than a shift out of range.
    const uint32_t type = MsCliGetMapType();
    // The shift binds before the mask: type 4 gives 0x9BF3 >> 4 = 0x9BF, whose low bit is set,
    // while type 2 gives 0x26FC and fails.
    return type < 32 && (PT_START_MAP_TYPES >> type & 1) && !(MsCliGetMapFlags() & PT_MAP_FLAG_NO_START);
}

bool PtMapIsQueueMap() {
    const uint32_t type = MsCliGetMapType();
    return (type == 4 || type == 15) && MsCliGetInstanceType() == 0;
}

uint32_t PtMapMaxPartySize() {
    const uint32_t map = MsCliGetMapId();
    // The id is checked before the table lookup; an id outside the table reports a size of 0.
    return map < MISSION_MAP_COUNT ? ConstMissionGet(map)->partySize : 0;
}

bool PtAgentIsInvitable(uint32_t agent, uint32_t* outPlayer) {
    const uint32_t own = PyCliGetMyPartyId();
    if (const uint32_t player = AvCharGetPlayerNumber(agent)) {
        // The number is written even when the answer turns out false, while the henchman path
        // leaves the out value untouched.
        if (outPlayer) *outPlayer = player;
        return !PyCliFindPlayerIndex(own, player, nullptr) && !PyCliIsPlayerInInvitedParty(player);
    }
    if (!(CharCliCharacterGetInfo(agent)[4] & PT_AGENT_FLAG_HENCHMAN)) return false;
    // An index at or past the member count means the agent was not found. Without an own party
    // there is nothing to search, so the henchman qualifies at once.
    return !own || PyCliFindMemberIndex(own, agent) >= PyCliGetMemberCount(own);
}

const TextWord* PtTeamTitleText(uint32_t teamParty) {
    void* team = MsCliFindTeam(teamParty, 0);
    if (!team) return nullptr;
    const uint16_t* name = MsCliTeamGetName(team);
    // An empty name counts as no name, so callers also get null for a known team that has none.
    if (!name || !*name) return nullptr;
    if (const uint32_t rating = MsCliTeamGetRating(team))
        return TextEncodeIdArgs(PT_TEXT_TEAM_RATED, TEXT_PARAM_NUM1, rating, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
    return name;
}

const TextWord* PtOwnPlayerNameText(uint32_t index) {
    if (index >= PyCliGetPlayerCount(0)) {
        LogMsgA(LOG_LEVEL_ERROR, "Own party has no player %u (it has %u); no name shown", index,
                PyCliGetPlayerCount(0));
        return nullptr;
    }
    return CharCliPlayerGetNameText(PyCliGetPlayer(PyCliGetMyPartyId(), index));
}

uint32_t PtPartyMemberCountNoHenchmen(uint32_t party) {
    const uint32_t id = party ? party : PyCliGetMyPartyId();
    return PyCliGetExtraMemberCount(id) + PyCliGetPlayerCount(id) + PyCliGetHeroCount(id);
}
uint32_t PtPartyMemberCount(uint32_t party) {
    const uint32_t id = party ? party : PyCliGetMyPartyId();
    return PtPartyMemberCountNoHenchmen(id) + PyCliGetHenchmanCount(id);
}

uint32_t PtSearchSortIndex(uint32_t i) {
    static const uint32_t kOrder[5] = {1, 2, 0, 4, 3};
    // Swaps the last two and rotates the first three: 0, 1, 2, 3, 4 become 1, 2, 0, 4, 3. Larger
    // inputs give 5, which sorts behind them.
    return i <= 4 ? kOrder[i] : 5;
}
uint32_t PtSearchCategoryText(uint32_t kind) {
    static const uint32_t kTexts[5] = {57782, 57784, 57785, 57786, 57833};
    return kind <= 4 ? kTexts[kind] : PT_TEXT_NONE;
}

bool PtIsPartyMembershipMsg(uint32_t msg) {
    for (uint32_t m : PT_MEMBERSHIP_NOTES)
        if (m == msg) return true;
    return false;
}
// Registering and unregistering walk the same table, so a message added there is covered by both
// and by the test above.
void PtRegisterPartyMembershipMsgs(FrameId frame) {
    for (uint32_t m : PT_MEMBERSHIP_NOTES) FrameRegisterBroadcast(frame, m);
}
void PtUnregisterPartyMembershipMsgs(FrameId frame) {
    for (uint32_t m : PT_MEMBERSHIP_NOTES) FrameUnregisterBroadcast(frame, m);
}

void PtSendToListItems(FrameId owner, uint32_t msg, uintptr_t value, uintptr_t pointer) {
    const FrameId list = FrameGetChild(owner, 0);
    ASSERT(list != 0);
    // The items are collected first: an item that answers by changing the
    // list must not throw the walk off.
    std::vector<FrameId> items;
    FrameId              item = 0;
    uint32_t             id = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &item, &id);
    while (item) {
        items.push_back(item);
        // The id is both input and output: each step continues from the item found last, and a
        // null item ends the walk.
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &item, &id);
    }
    // An earlier item's handler may have destroyed a later one, so each collected handle is
    // checked just before its send.
    for (FrameId f : items)
        if (FrameIsValid(f)) FrameSendMessage(f, msg, value, pointer);
}

uint32_t PtRowLabelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = GmAgentStatusProc; return 0;
    case FRAME_MSG_SIZE_QUERY: {
        const uint32_t r = FrameCallNext(rec, w, l);
        auto*          q = reinterpret_cast<FrameSizeQuery*>(w);
        if (q && q->answer) {
            // The height is raised before it is snapped, so the final answer still lies on the
            // pixel grid.
            if (FrameGetPixelSize() > 1.0f) q->answer[1] += 4;
            q->answer[1] = FrameSnapToPixel(q->answer[1]);
        }
        return r;
    }
    default: return FrameCallNext(rec, w, l);
    }
}
