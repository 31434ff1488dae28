// The agent actions: which one a click or the interact command performs on
// an agent, what the action menu offers for it, and the one request each
// action ends in. Characters are told apart by their relation class to the
// player (1..6), their dead flag (state bit 0x10) and, for some classes,
// whether the map is an outpost and what their definition says.
#include "Ui/Game/GmCoreAction.h"

#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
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
#include "Engine/Controls/CtlDropList.h"
#include "Shell/Text.h"
#include "Ui/Game/Chat/GmChat.h"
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
    // Word 4 of the definition record holds the flags. A missing agent state and a missing record
    // both read as 0, which callers see as a character without the talk flag.
    const uint32_t* info = CharCliGetCharacterIdInfo(s->characterId);
    return info ? info[4] : 0;
}

bool IsPlayerCharacter(uint32_t agent) {
    const CharCliAgentState* s = CharCliAgentStateFind(agent);
    // The top four bits of the id mark a player, so the low 28 bits, which differ from player to
    // player, are shifted out before the comparison.
    return s && (s->characterId >> 28) == (CHARCLI_PLAYER_ID_BASE >> 28);
}

// The player may attack: a weapon in the first equipment slot that allows
// it, and no bundle carried.
bool WeaponTest() {
    // Each step depends on the one before: inventory, equipped item, item still known to the item
    // client, item info. A gap anywhere means no attack, so the player approaches instead.
    if (!ItemCliHasInventory()) return false;
    const ItemCliInventory* inv = ItemCliFindInventory(ItemCliGetInventoryAgent());
    if (!inv) return false;
    const ItemClient::CItem* item = ItemCliInvGetEquipped(inv, 0);
    if (!item || !ItemCliItemExists(item->id)) return false;
    // The bundle is looked up on the controlled agent, while the weapon comes from the inventory
    // agent.
    if (CharCliCharacterGetBundle(CharCliGetControlledAgent())) return false;
    const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item->id);
    return info && (info->itemFlags & kItemAttackFlag);
}

bool ControlledDead() {
    const CharCliAgentState* s = CharCliAgentStateFind(CharCliGetControlledAgent());
    // A controlled agent without a state counts as not dead.
    return s && (s->stateFlags & kDead);
}

// Builds a bit set in which bit n allows action n: 0x2 is approach alone, 0x3 adds attack, 0x6
// adds talk, 0xa adds open and 0x22 adds the gadget action. Approach is in all of them. The
// choices must stay in step with GmCoreActionDefault, because the menu lists the default only when
// its bit is set here.
uint32_t ActionSet(uint32_t agent) {
    uint32_t set;
    const uint32_t viewType = AvGetAgentViewType(agent);
    const uint32_t relation = viewType == GM_CORE_VIEW_CHARACTER ? CharCliAgentGetRelation(agent) : 0;
    if (viewType == GM_CORE_VIEW_CHARACTER) {
        // Death is tested before the class, so a dead character of class 2 or 3 offers no attack.
        if (IsDead(agent) || relation < 1 || relation > 6) set = 0x2;
        else if (relation == 2 || relation == 3) set = WeaponTest() ? 0x3 : 0x2;
        else if (relation == 6) set = 0x6;
        else set = MsCliGetInstanceType() == 0 && (DefinitionFlags(agent) & kDefinitionTalks) ? 0x6 : 0x2;
        // This is added after the choice above, so a dead player character has it too: 0x2 becomes
        // 0x12. Class 3 is left out.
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

// Picks by view type first, then by death, then by relation class, in the same order as ActionSet.
// An unknown view type or a class outside 1..6 gives GM_CORE_ACTION_NONE, which is 6 and therefore
// fails GmCoreActionDo's range check; callers have to test for it.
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
        // Talking needs both instance type 0 and the definition flag. Flags that have not arrived
        // read as 0, so the same character can answer approach first and talk later.
        return MsCliGetInstanceType() != 0 || !(DefinitionFlags(agent) & kDefinitionTalks) ? GM_CORE_ACTION_APPROACH
                                                                                             : GM_CORE_ACTION_TALK;
    case 2:
    // Uses the same weapon test as ActionSet, so an attack default has its bit in the menu's set.
    case 3: return WeaponTest() ? GM_CORE_ACTION_ATTACK : GM_CORE_ACTION_APPROACH;
    case 6: return GM_CORE_ACTION_TALK;
    default: return GM_CORE_ACTION_NONE;
    }
}

void GmCoreActionDo(uint32_t action, uint32_t agent, bool forbidPing) {
    ASSERT(action < GM_CORE_ACTION_COUNT);
    ASSERT(AvIsAgentValid(agent));
    // forbidPing is tested first, so the key state is not asked for when no ping may go out.
    const uint32_t ping = !forbidPing && GmCoreActionCallKeyDown() ? 1 : 0;
    switch (action) {
    case GM_CORE_ACTION_ATTACK:
        // Outside instance type 1 the attack ends here, with neither a request nor a change of
        // target.
        if (MsCliGetInstanceType() != 1) return;
        CharCliSendAgentAction44(agent, ping);
        // The target follows the attack when the agent is the current selection candidate;
        // attacking another agent leaves the target alone.
        if (agent == AvSelectGetCandidate()) AvSetTargetAgent(agent);
        break;
    case GM_CORE_ACTION_APPROACH:
        if (IsLiving(agent)) {
            CharCliSendAgentAction57(agent);
        } else {
            // The position is read once, so the walk goes to where the agent is now. Dead
            // characters, gadgets and chests all take this branch.
            const PathPoint at = AgGetAgentPosition(agent);
            GmWalkGoTo(PathPoint{at.x, at.y, at.plane, 0});
        }
        // The approach request has no ping argument, unlike attack, talk, open and gadget, so the
        // ping is a message of its own.
        if (ping) CharCliSendTeamPing(kPingApproach, agent);
        break;
    case GM_CORE_ACTION_TALK: CharCliSendAgentAction63(agent, ping); break;
    case GM_CORE_ACTION_OPEN: CharCliSendAgentAction69(agent, ping); break;
    case GM_CORE_ACTION_NOTIFY: FrameBroadcast(GM_CORE_ACTION_NOTIFY_MSG, agent, 0); break;
    case GM_CORE_ACTION_GADGET: CharCliSendAgentAction87(agent, ping); break;
    default: break;
    }
}

// Puts the default action first, then the other allowed ones in kMenuOrder, then the extra entry.
// For a living player character of class 2 and a passed weapon test the set is 0x13 and the
// default is 0, which gives the codes 24, 25, 28, 3 and a count of 4. Six actions and the extra
// entry fill the array's seven places at most.
uint32_t GmCoreActionList(uint32_t agent, uint32_t codes[GM_CORE_MENU_MAX]) {
    if (!AvIsAgentValid(agent) || MsCliIsObserving()) return 0;
    uint32_t count = 0;
    // For the player's own agent, or while the player is dead, the extra entry is the whole menu.
    if (agent != CharCliGetControlledAgent() && !ControlledDead()) {
        const uint32_t set = ActionSet(agent);
        const uint32_t first = GmCoreActionDefault(agent);
        // The range test keeps GM_CORE_ACTION_NONE from being listed as code 30.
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
    // The action codes are 24..29 and the extra code is 3, so the two ranges cannot meet.
    if (code >= GM_CORE_MENU_ACTION_BASE && code < GM_CORE_MENU_ACTION_BASE + GM_CORE_ACTION_COUNT) {
        GmCoreActionDo(code - GM_CORE_MENU_ACTION_BASE, agent, false);
        return;
    }
    ASSERT(code == GM_CORE_MENU_EXTRA);
    // The extra entry is offered for agents of other view types too, so the character is checked
    // for before its state flags are read.
    const bool dead = AvCharExists(agent) && IsDead(agent);
    CharCliSendTeamPing(dead ? kPingDead : kPingAgent, agent);
}

// The call key is the chat module's query; this name stays for the view's
// own callers.
bool GmCoreActionCallKeyDown() { return GmChatIsCallKeyDown(); }

// ---------------------------------------------------------------- action menu
namespace {

enum class Subject { None, Agent, Name, ValueA, ValueB };

// Allocated when the menu frame is created, held in the frame's user data and freed when the frame
// is destroyed.
struct MenuController {
    FrameId        list = 0;
    Subject        subject = Subject::None;
    uint32_t       agent = 0, valueA = 0, valueB = 0;
    std::u16string name;
    bool           rebuilding = false;
};

// Null once the destroy message has cleared the user data, which is why the message cases test the
// result.
MenuController* Menu(const FrameMsgRecord* rec) { return reinterpret_cast<MenuController*>(*rec->userData); }

// The subject changes: the entries the list holds are for the old one.
void SetSubject(MenuController* c, Subject subject, uint32_t value, const char16_t* name) {
    // Fields that do not belong to the new subject are cleared, so no old id or name lingers. The
    // name is read for Subject::Name alone and may be null otherwise.
    c->subject = subject;
    c->agent = subject == Subject::Agent ? value : 0;
    c->valueA = subject == Subject::ValueA ? value : 0;
    c->valueB = subject == Subject::ValueB ? value : 0;
    c->name = subject == Subject::Name ? std::u16string(name) : std::u16string();
    if (c->list) FrameSendMessage(c->list, CTL_DROPLIST_MSG_CLEAR, 0, 0);
}

// The entries of the subject, as the list opens: the list is filled anew and
// its panel shown again with them.
void Rebuild(MenuController* c) {
    // Rebuild runs on the list's opened notice and itself asks the list to open. The flag makes a
    // notice that arrives meanwhile return at once instead of starting over.
    if (c->rebuilding || !c->list) return;
    c->rebuilding = true;
    FrameSendMessage(c->list, CTL_DROPLIST_MSG_CLEAR, 0, 0);
    uint32_t codes[GM_CORE_MENU_MAX];
    const uint32_t n = c->subject == Subject::Agent ? GmCoreActionList(c->agent, codes) : 0;
    for (uint32_t i = 0; i < n; ++i)
        CtlDropListAddItem(c->list, TextEncodeId(GmCoreActionEntryText(codes[i], c->agent)), codes[i]);
    // Every subject but an agent gets this line, as does an agent that is no longer valid or is
    // seen while observing.
    if (!n) CtlDropListAddUnselectable(c->list, TextEncodeId(GM_CORE_TEXT_EMPTY), 0);
    if (FrameIsValid(c->list)) FrameSendMessage(c->list, CTL_DROPLIST_MSG_OPEN, 0, 0);
    c->rebuilding = false;
}

void Chosen(MenuController* c, int32_t index) {
    if (index < 0 || c->subject != Subject::Agent) return;
    // The code travels as the item's value, so the choice does not depend on the item's position
    // in the list.
    const uint32_t code = CtlDropListGetItemValue(c->list, uint32_t(index));
    // The agent may have left the world while the menu was open.
    if (!AvIsAgentValid(c->agent)) {
        LogMsgA(LOG_LEVEL_NOTICE, "Action menu: agent %u is gone, entry %u not performed", c->agent, code);
        return;
    }
    GmCoreActionChoose(code, c->agent);
}

}  // namespace

uint32_t GmCoreActionMenuProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        auto* c = new MenuController;
        *rec->userData = reinterpret_cast<uintptr_t>(c);
        // The controller is already in the user data here, so a message that reaches this frame
        // during the child's creation finds it with list still 0, a case the layout messages test
        // for.
        c->list = FrameCreate(frame, GM_CORE_MENU_LIST_STYLE, 0, CtlDropListProc, 0, nullptr);
        break;
    }
    case FRAME_MSG_DESTROY:
        delete Menu(rec);
        *rec->userData = 0;
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (MenuController* c = Menu(rec); c && c->list && w) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            // The list fills the whole client area, and the size query below answers with the
            // list's own measure, so the frame adds no border.
            FrameSetRect(c->list, {0, 0}, {info->width, info->height});
        }
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (MenuController* c = Menu(rec); c && c->list && w) {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            const FrameSize size = FrameMeasure(c->list, {q->availWidth, q->availHeight});
            if (q->answer) q->answer[0] = size.width, q->answer[1] = size.height;
        }
        break;
    case FRAME_MSG_NOTIFY: {
        MenuController* c = Menu(rec);
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Child 0 is the list, created with that id above.
        if (!c || !n || n->childId != 0) break;
        if (n->code == CTL_DROPLIST_OPENED) Rebuild(c);
        else if (n->code == CTL_DROPLIST_CHANGED) Chosen(c, int32_t(intptr_t(n->wparam)));
        break;
    }
    case GM_CORE_MENU_MSG_AGENT:
        // Agent id 0 clears the subject.
        if (MenuController* c = Menu(rec)) SetSubject(c, w ? Subject::Agent : Subject::None, uint32_t(w), nullptr);
        break;
    case GM_CORE_MENU_MSG_NAME:
        if (MenuController* c = Menu(rec)) {
            const auto* name = reinterpret_cast<const char16_t*>(w);
            // A name is fewer than 20 characters; a longer one is cut there.
            uint32_t len = 0;
            while (name && len + 1 < GM_CORE_MENU_NAME_MAX && name[len]) ++len;
            // The loop stops at 19 characters, so a 25-character text is copied as its first 19.
            // The copy supplies the terminator that the source lacks at the cut.
            const std::u16string cut = len ? std::u16string(name, len) : std::u16string();
            SetSubject(c, len ? Subject::Name : Subject::None, 0, cut.c_str());
        }
        break;
    case GM_CORE_MENU_MSG_VALUE_A:
    case GM_CORE_MENU_MSG_VALUE_B:
        if (MenuController* c = Menu(rec)) {
            const Subject s = rec->msg == GM_CORE_MENU_MSG_VALUE_A ? Subject::ValueA : Subject::ValueB;
            SetSubject(c, w ? s : Subject::None, uint32_t(w), nullptr);
        }
        break;
    default: break;
    }
    // Handled messages are passed on as well, so this frame procedure does not end the chain.
    return FrameCallNext(rec, w, l);
}
