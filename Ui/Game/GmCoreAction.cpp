// The agent actions: which one a click or the interact command performs on
// an agent, what the action menu offers for it, and the one request each
// action ends in. Characters are told apart by their relation class to the
// player (1..6), their dead flag (state bit 0x10) and, for some classes,
// whether the map is an outpost and what their definition says.
#include "Ui/Game/GmCoreAction.h"

#include "Base/rtl/Assert.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvSelect.h"
#include "Ui/Game/GmWalk.h"

namespace {

constexpr uint32_t kDead = CHARCLI_STATE_DEAD;
// The definition flag that keeps an outpost character of classes 1, 4 and
// 5 to talking; the item flag of the weapon test.
constexpr uint32_t kDefinitionTalks = 0x10, kItemAttackFlag = 1u << 25;
// Team ping kinds of the menu's extra entry.
constexpr uint32_t kPingDead = 0, kPingAgent = 10, kPingApproach = 3;
// The order of the menu's entries after the default one.
constexpr uint32_t kMenuOrder[GM_CORE_ACTION_COUNT] = {0, 3, 5, 1, 2, 4};

bool IsCharacter(uint32_t agent) { return AvGetAgentViewType(agent) == GM_CORE_VIEW_CHARACTER; }
bool IsDead(uint32_t agent) { return (AvCharGetStateFlags(agent) & kDead) != 0; }
bool IsLiving(uint32_t agent) { return IsCharacter(agent) && !IsDead(agent); }

// The character's definition flags (0 while the server has not sent them).
uint32_t DefinitionFlags(uint32_t agent) {
    const CharCliAgentState* s = CharCliAgentStateFind(agent);
    if (!s) return 0;
    const uint32_t* info = CharCliGetCharacterIdInfo(s->characterId);
    return info ? info[4] : 0;
}

bool IsPlayerCharacter(uint32_t agent) {
    const CharCliAgentState* s = CharCliAgentStateFind(agent);
    return s && (s->characterId >> 28) == (CHARCLI_PLAYER_ID_BASE >> 28);
}

// The player may attack: a weapon in the first equipment slot that allows
// it, and no bundle carried.
bool WeaponTest() {
    if (!ItemCliHasInventory()) return false;
    const ItemCliInventory* inv = ItemCliFindInventory(ItemCliGetInventoryAgent());
    if (!inv) return false;
    const ItemClient::CItem* item = ItemCliInvGetEquipped(inv, 0);
    if (!item || !ItemCliItemExists(item->id)) return false;
    if (CharCliCharacterGetBundle(CharCliGetControlledAgent())) return false;
    const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item->id);
    return info && (info->itemFlags & kItemAttackFlag);
}

bool ControlledDead() {
    const CharCliAgentState* s = CharCliAgentStateFind(CharCliGetControlledAgent());
    return s && (s->stateFlags & kDead);
}

uint32_t ActionSet(uint32_t agent) {
    uint32_t set;
    const uint32_t viewType = AvGetAgentViewType(agent);
    const uint32_t relation = viewType == GM_CORE_VIEW_CHARACTER ? CharCliAgentGetRelation(agent) : 0;
    if (viewType == GM_CORE_VIEW_CHARACTER) {
        if (IsDead(agent) || relation < 1 || relation > 6) set = 0x2;
        else if (relation == 2 || relation == 3) set = WeaponTest() ? 0x3 : 0x2;
        else if (relation == 6) set = 0x6;
        else set = MsCliGetInstanceType() == 0 && (DefinitionFlags(agent) & kDefinitionTalks) ? 0x6 : 0x2;
        if (IsPlayerCharacter(agent) && relation != 3) set |= 0x10;
    } else if (viewType == GM_CORE_VIEW_GADGET) {
        set = 0x22;
    } else if (viewType == GM_CORE_VIEW_CHEST) {
        set = 0xa;
    } else {
        set = 0x2;
    }
    return set;
}

}  // namespace

uint32_t GmCoreActionDefault(uint32_t agent) {
    ASSERT(AvIsAgentValid(agent));
    const uint32_t viewType = AvGetAgentViewType(agent);
    if (viewType == GM_CORE_VIEW_GADGET) return GM_CORE_ACTION_GADGET;
    if (viewType == GM_CORE_VIEW_CHEST) return GM_CORE_ACTION_OPEN;
    if (viewType != GM_CORE_VIEW_CHARACTER) return GM_CORE_ACTION_NONE;
    if (IsDead(agent)) return GM_CORE_ACTION_APPROACH;
    switch (CharCliAgentGetRelation(agent)) {
    case 1:
    case 4:
    case 5:
        return MsCliGetInstanceType() != 0 || !(DefinitionFlags(agent) & kDefinitionTalks) ? GM_CORE_ACTION_APPROACH
                                                                                             : GM_CORE_ACTION_TALK;
    case 2:
    case 3: return WeaponTest() ? GM_CORE_ACTION_ATTACK : GM_CORE_ACTION_APPROACH;
    case 6: return GM_CORE_ACTION_TALK;
    default: return GM_CORE_ACTION_NONE;
    }
}

void GmCoreActionDo(uint32_t action, uint32_t agent, bool forbidPing) {
    ASSERT(action < GM_CORE_ACTION_COUNT);
    ASSERT(AvIsAgentValid(agent));
    const uint32_t ping = !forbidPing && GmCoreActionCallKeyDown() ? 1 : 0;
    switch (action) {
    case GM_CORE_ACTION_ATTACK:
        if (MsCliGetInstanceType() != 1) return;
        CharCliSendAgentAction44(agent, ping);
        if (agent == AvSelectGetCandidate()) AvSetTargetAgent(agent);
        break;
    case GM_CORE_ACTION_APPROACH:
        if (IsLiving(agent)) {
            CharCliSendAgentAction57(agent);
        } else {
            const PathPoint at = AgGetAgentPosition(agent);
            GmWalkGoTo(PathPoint{at.x, at.y, at.plane, 0});
        }
        if (ping) CharCliSendTeamPing(kPingApproach, agent);
        break;
    case GM_CORE_ACTION_TALK: CharCliSendAgentAction63(agent, ping); break;
    case GM_CORE_ACTION_OPEN: CharCliSendAgentAction69(agent, ping); break;
    case GM_CORE_ACTION_NOTIFY: FrameBroadcast(GM_CORE_ACTION_NOTIFY_MSG, agent, 0); break;
    case GM_CORE_ACTION_GADGET: CharCliSendAgentAction87(agent, ping); break;
    default: break;
    }
}

uint32_t GmCoreActionList(uint32_t agent, uint32_t codes[GM_CORE_MENU_MAX]) {
    if (!AvIsAgentValid(agent) || MsCliIsObserving()) return 0;
    uint32_t count = 0;
    if (agent != CharCliGetControlledAgent() && !ControlledDead()) {
        const uint32_t set = ActionSet(agent);
        const uint32_t first = GmCoreActionDefault(agent);
        if (first < GM_CORE_ACTION_COUNT && (set >> first & 1)) codes[count++] = GM_CORE_MENU_ACTION_BASE + first;
        for (uint32_t action : kMenuOrder)
            if (action != first && (set >> action & 1)) codes[count++] = GM_CORE_MENU_ACTION_BASE + action;
    }
    codes[count++] = GM_CORE_MENU_EXTRA;
    return count;
}

uint32_t GmCoreActionEntryText(uint32_t code, uint32_t agent) {
    switch (code) {
    case GM_CORE_MENU_ACTION_BASE + GM_CORE_ACTION_ATTACK: return GM_CORE_TEXT_ATTACK;
    case GM_CORE_MENU_ACTION_BASE + GM_CORE_ACTION_APPROACH:
        return IsLiving(agent) ? GM_CORE_TEXT_APPROACH_CHARACTER : GM_CORE_TEXT_APPROACH_OTHER;
    case GM_CORE_MENU_ACTION_BASE + GM_CORE_ACTION_TALK: return GM_CORE_TEXT_TALK;
    case GM_CORE_MENU_ACTION_BASE + GM_CORE_ACTION_OPEN: return GM_CORE_TEXT_OPEN;
    case GM_CORE_MENU_ACTION_BASE + GM_CORE_ACTION_NOTIFY: return GM_CORE_TEXT_NOTIFY;
    case GM_CORE_MENU_ACTION_BASE + GM_CORE_ACTION_GADGET: return GM_CORE_TEXT_GADGET;
    case GM_CORE_MENU_EXTRA: return GM_CORE_TEXT_EXTRA;
    default: ASSERT(!"menu entry code"); return GM_CORE_TEXT_EMPTY;
    }
}

void GmCoreActionChoose(uint32_t code, uint32_t agent) {
    if (code >= GM_CORE_MENU_ACTION_BASE && code < GM_CORE_MENU_ACTION_BASE + GM_CORE_ACTION_COUNT) {
        GmCoreActionDo(code - GM_CORE_MENU_ACTION_BASE, agent, false);
        return;
    }
    ASSERT(code == GM_CORE_MENU_EXTRA);
    const bool dead = AvCharExists(agent) && IsDead(agent);
    CharCliSendTeamPing(dead ? kPingDead : kPingAgent, agent);
}

bool GmCoreActionCallKeyDown() {
    return !MsCliIsObserving() && GmWalkIsActionKeyDown(GM_CORE_CALL_ACTION);
}
