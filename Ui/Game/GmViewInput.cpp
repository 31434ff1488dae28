// The game view's input actions (see GmViewInput.h).
#include "Ui/Game/GmViewInput.h"

#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Client/State/CharCliAgentState.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliPet.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/CtChat.h"
#include "Client/State/MsCli.h"
#include "Client/State/CiCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Client/State/PyCli.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvPick.h"
#include "Engine/AgentView/AvSelect.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Commanders/GmHeroCommander.h"
#include "Ui/Game/GmCoreAction.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewDev.h"
#include "Ui/Game/GmWalk.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/GmStartMenuBase.h"
#include "Ui/Game/Skills/GmSkHelpers.h"

namespace {

// Names this module in the numbered assertions of GmViewInteract.
constexpr const char* kSource = "GmView";

// Children of the view the actions reach.
enum : uint32_t {
    kChildChat = 12,
    kChildRadar = 13,
    kChildLeaveObserving = 87,
    kChildHintQueue = 95,
    kChildStartMenuBar = 110,
    kChildWeaponBar = 113,
    kChildWorldMap = 133,
};
// WorldMapShown compares for equality, so child 133 with any other user data counts as not shown
// and the actions still go through.
constexpr uintptr_t kWorldMapShown = 2;
// The leave-observation question: a message box with an icon and two buttons.
constexpr uint32_t kLeaveObservingStyle = 0x254000;
enum : uint32_t { kTextLeaveObserving = 830, kTextYes = 25, kTextNo = 26 };  // child 133's user data once fully shown
// User messages of the children.
enum : uint32_t { kMsg70 = 70, kMsg71 = 71, kMsg72 = 72, kMsg73 = 73, kMsg74 = 74, kMsg75 = 75 };
// Preference flags of the mark modes.
enum : uint32_t { kPrefMarkA = 89, kPrefMarkB = 90 };
// Mark bits of the target queries beside the two mark modes.
constexpr uint32_t kMarkC = 0x2000;
// The camera request of the free-fly camera.
constexpr uint32_t kCamRequestFreeFly = 2;
// Notifications the actions broadcast.
enum : uint32_t {
    kMsgAgentClick = 0x100000b0,
    kMsgPlayerClick = 0x100000b1,
    kMsgIdleHint = 0x100000de,
    kMsgHeroCommander = 0x10000198,
    kMsgPetCommander = 0x100001ae,
    kMsgTemplateClose = 0x100001b3,
    kMsgTemplateQuery = 0x100001b4,
    kMsgTemplateOpenEquip = 0x100001b5,
    kMsgTemplateOpenManage = 0x100001b6,
    kMsgTemplateOpenSkills = 0x100001b7,
};
constexpr uint32_t kClickKindSelect = 4;
constexpr uint32_t kViewCharacter = 219;
constexpr uint32_t kStateDead = 0x10;
// The idle-click hint: after five clicks that offer nothing to do on maps
// of these mission types, unless the mission has flag 0x40000.
constexpr uint32_t kIdleClicks = 5, kIdleHintText = 2243, kMissionNoIdleHint = 0x40000;
constexpr uint32_t kHintQueueReason = 3;

// Both ends are inclusive: {129, 132} binds four codes and {175, 175} binds one.
struct Range {
    uint32_t first, last;
};
// Bound only when not observing.
constexpr Range kPlayerOnly[] = {
    {175, 175}, {204, 204}, {129, 132}, {178, 181}, {205, 205}, {134, 134}, {143, 143}, {138, 139},
    {253, 253}, {142, 142}, {202, 203}, {184, 184}, {301, 301}, {164, 171}, {229, 252}, {262, 293},
};
// Bound always (194 is among them, so it is left out of the player's).
constexpr Range kAlways[] = {
    {128, 128}, {176, 176}, {206, 207}, {133, 133}, {140, 140}, {185, 186}, {228, 228}, {194, 194},
    {191, 191}, {189, 189}, {182, 182}, {302, 303}, {209, 213}, {144, 144}, {208, 208}, {218, 218},
    {136, 136}, {190, 190}, {161, 161}, {137, 137}, {148, 148}, {304, 304}, {150, 157}, {198, 201},
    {147, 147}, {188, 188}, {195, 195}, {149, 149}, {227, 227}, {158, 158}, {196, 197}, {159, 160},
    {300, 300}, {305, 306}, {214, 217}, {258, 261}, {219, 219}, {220, 222}, {294, 297}, {223, 226},
    {254, 257},
};

// Asked afresh on each press and release, while the bindings only reflect the answer at the time
// GmViewBindActions ran.
bool Observing() { return MsCliIsObserving() != 0; }
bool FreeFly() { return GmCamGetRequest(kCamRequestFreeFly) != 0; }
// True when at least one of the given bits is set, not only when all of them are.
bool Has(uint32_t flags) { return (GmViewGetFlags() & flags) != 0; }

// Gives 0 for a view that is no longer valid, so callers need to test only the result.
FrameId Child(FrameId view, uint32_t id) { return FrameIsValid(view) ? FrameGetChild(view, id) : 0; }
// A message to a child that does not exist is dropped silently. That is why the actions can
// address the chat or the weapon bar without checking that it is open.
void Send(FrameId view, uint32_t child, uint32_t msg, uintptr_t w = 0, uintptr_t l = 0) {
    if (const FrameId c = Child(view, child)) FrameSendMessage(c, msg, w, l);
}
FrameId Toggle(FrameId view, uint32_t kind) { return GmViewToggleWindowKind(view, kind); }

// The two words live on this function's stack and are passed by address, so a receiver has to read
// or copy them before FrameBroadcast returns.
void Broadcast2(uint32_t msg, uint32_t a, uint32_t b) {
    const uint32_t words[2] = {a, b};
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(words), 0);
}

// Mark mode flags follow a held action and come back with its release.
void SetMark(uint32_t flag, bool on) {
    // GmViewSetFlags takes the bits to set first and the bits to clear second. The marks are
    // applied after the flags change, because they follow from them.
    GmViewSetFlags(on ? flag : 0, on ? 0 : flag);
    GmViewApplyMarks();
}

uint32_t Query(uint32_t mark) { return GmViewMarkQuery(mark, true); }

// The "previous" actions pass the modifier negated, so holding the reverse modifier turns next
// into previous and previous into next.
void NextOf(uint32_t mark, bool reverse) {
    if (reverse) AvTargetPrevious(Query(mark));
    else AvTargetNext(Query(mark));
}

// Step 4: an action that belongs only to start-menu slots that are not
// usable does nothing; true when the press may go on.
bool StartMenuLetsThrough(uint32_t code) {
    // The search continues from n on each call, so the loop visits the slots carrying this action
    // one after another until one is usable or GM_START_MENU_SLOTS reports the end.
    uint32_t n = 0;
    uint32_t slot = GmStartMenuFindSlotByAction(code, &n);
    while (slot != GM_START_MENU_SLOTS && !GmStartMenuIsSlotUsable(slot)) slot = GmStartMenuFindSlotByAction(code, &n);
    // n still 0 means that no slot carries the action, so the start menu has no say. With two
    // slots carrying it, one usable is enough to let the press through.
    return n == 0 || slot != GM_START_MENU_SLOTS;
}

bool WorldMapShown(FrameId view) {
    const FrameId map = Child(view, kChildWorldMap);
    return map && FrameGetUserData(map) == kWorldMapShown;
}

// Takes the target, or the candidate when there is no target, and hands the name to the chat only
// when the agent is a player character. The view type is tested before AvCharIsPlayer, which is
// asked about characters only.
void ReplyToTarget(FrameId view) {
    const uint32_t agent = AvGetTargetOrCandidate();
    if (!AvIsAgentValid(agent) || AvGetAgentViewType(agent) != kViewCharacter || !AvCharIsPlayer(agent)) return;
    const char16_t* name = CharCliPlayerGetPlainName(AvCharGetPlayerNumber(agent));
    if (name) Send(view, kChildChat, kMsg75, reinterpret_cast<uintptr_t>(name));
}

// Turns an action code into the radar's command number. The two code runs are not adjacent but
// give one sequence: GM_ACTION_RADAR0 + 2 becomes command 2 and GM_ACTION_RADAR4 + 2 becomes 6.
// Clearing uses a message of its own.
void Radar(FrameId view, uint32_t code) {
    if (!Child(view, kChildRadar)) return;
    if (code == GM_ACTION_RADAR_CLEAR) {
        Send(view, kChildRadar, kMsg75, 0);
        return;
    }
    // Stays 8 for a code outside both runs, which is how GM_ACTION_CANCEL reaches the radar from
    // the action switch.
    uint32_t command = 8;  // the cancel action's
    if (code >= GM_ACTION_RADAR0 && code <= GM_ACTION_RADAR0 + 3) command = code - GM_ACTION_RADAR0;
    else if (code >= GM_ACTION_RADAR4 && code <= GM_ACTION_RADAR4 + 3) command = 4 + code - GM_ACTION_RADAR4;
    Send(view, kChildRadar, kMsg74, command);
}

// Action 194 while observing: the question whether to stop observing, once.
void ConfirmLeaveObserving(FrameId view) {
    // While the box exists a repeated press adds no second one.
    if (Child(view, kChildLeaveObserving)) return;
    const FrameId box = DlgMsg(view, kLeaveObservingStyle, kChildLeaveObserving, TextEncodeId(kTextLeaveObserving));
    if (!FrameIsValid(box)) return;
    DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, kTextYes);
    DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, kTextNo);
}

// Templates 209..213 are template kinds 2..6.
void Template(uint32_t code) {
    // Code 212, for example, gives 212 - 209 + 2 = kind 5.
    const uint32_t kind = code - GM_ACTION_TEMPLATE_LOAD_EQUIP + 2;
    // The equipment templates are for PvP characters only. The test comes before the query, so for
    // other characters the press does not close an open window either.
    if ((code == GM_ACTION_TEMPLATE_LOAD_EQUIP || code == GM_ACTION_TEMPLATE_SAVE_EQUIP) && !CharCliIsPvpCharacter())
        return;
    // The receiver of the query answers by writing through this pointer. If nobody answers, it
    // stays 0 and the window is opened, so the same action opens and closes it.
    uint32_t open = 0;
    FrameBroadcast(kMsgTemplateQuery, kind, reinterpret_cast<uintptr_t>(&open));
    if (open) {
        FrameBroadcast(kMsgTemplateClose, kind, 0);
        return;
    }
    const uint32_t agent = CharCliGetControlledAgent();
    switch (kind) {
    // The first word tells the two uses of one window apart: 1 for kinds 2 and 5, 0 for kinds 3
    // and 6. The second is the controlled agent.
    case 2: Broadcast2(kMsgTemplateOpenEquip, 1, agent); break;
    case 3: Broadcast2(kMsgTemplateOpenEquip, 0, agent); break;
    case 4: {
        const uint32_t words[1] = {2};
        FrameBroadcast(kMsgTemplateOpenManage, reinterpret_cast<uintptr_t>(words), 0);
        break;
    }
    case 5: Broadcast2(kMsgTemplateOpenSkills, 1, agent); break;
    default: Broadcast2(kMsgTemplateOpenSkills, 0, agent); break;
    }
}

// Actions 300: query 0x8000 cycles from a matching target, else takes the
// second selection when it matches, else the nearest.
void CycleTargetB() {
    // Because a matching target is tried first, repeated presses walk through the matches. The
    // other two branches only find the starting point.
    const uint32_t q = Query(GM_VIEW_FLAG_MARK_B);
    const uint32_t target = AvGetTargetAgent();
    const uint32_t second = AvSelectGetCandidate();
    if (target && AvAgentMatches(target, q)) AvTargetNext(q);
    else if (second && AvAgentMatches(second, q)) AvSetTargetAgent(second);
    else AvTargetNearest(q);
}

uint32_t HeroOfSkillAction(uint32_t code, uint32_t* slot) {
    // The hero codes come in two blocks of eight per hero, heroes 0 to 2 and heroes 3 to 6, and
    // the higher block has to be tested first. GM_ACTION_HERO3_SKILL1 + 10 gives hero 3 + 10 / 8 =
    // 4 and slot 10 % 8 = 2. The caller has already checked that the code lies in one of the
    // blocks.
    if (code >= GM_ACTION_HERO3_SKILL1) {
        *slot = (code - GM_ACTION_HERO3_SKILL1) % 8;
        return 3 + (code - GM_ACTION_HERO3_SKILL1) / 8;
    }
    *slot = (code - GM_ACTION_HERO0_SKILL1) % 8;
    return (code - GM_ACTION_HERO0_SKILL1) / 8;
}

// The action switch; false for codes outside it.
bool Switch(FrameId view, uint32_t code, uint32_t mods) {
    // The modifiers matter only to the weapon, target and party cycling and to the chat action;
    // the other cases ignore them.
    const bool reverse = mods & GM_ACTION_MOD_REVERSE;
    switch (code) {
    case GM_ACTION_INTERACT: GmViewInteract(AvGetTargetOrCandidate(), 0, 0); return true;
    case 129: case 130: case 131: case 132: Send(view, kChildWeaponBar, kMsg70, code - 129); return true;
    case GM_ACTION_CLOSE_ALL: GmViewCloseAllWindows(view); return true;
    case GM_ACTION_WEAPON_CYCLE: Send(view, kChildWeaponBar, kMsg71, reverse ? 0 : 1); return true;
    case GM_ACTION_CHAT:
        if (mods & GM_ACTION_MOD_REPLY) {
            ReplyToTarget(view);
        } else {
            Send(view, kChildChat, kMsg74);
            Send(view, kChildChat, kMsg71);
        }
        return true;
    // Holding the key inverts the preference for as long as it is down: with the preference on,
    // the press clears the mark flag, and with it off, the press sets it. GmViewActionUp puts the
    // preference's value back.
    case GM_ACTION_MARK_A: SetMark(GM_VIEW_FLAG_MARK_A, !PrGetFlag(kPrefMarkA)); return true;
    case GM_ACTION_ATTRIBUTES: Toggle(view, GM_WINDOW_ATTRIBUTES); return true;
    case GM_ACTION_INVENTORY: Toggle(view, GM_WINDOW_INVENTORY); return true;
    case GM_ACTION_QUEST: Toggle(view, GM_WINDOW_QUEST); return true;
    case GM_ACTION_DECK_BUILDER: Toggle(view, GM_WINDOW_DECK_BUILDER); return true;
    case GM_ACTION_LOOK_BACK: GmCamSetLookBack(true); return true;
    case GM_ACTION_NEAREST_B: AvTargetNearest(Query(GM_VIEW_FLAG_MARK_B)); return true;
    case GM_ACTION_NEAREST_A: AvTargetNearest(Query(GM_VIEW_FLAG_MARK_A)); return true;
    case GM_ACTION_NEAREST_C: AvTargetNearest(Query(kMarkC)); return true;
    case GM_ACTION_CALL: SetMark(GM_VIEW_FLAG_MARK_B, !PrGetFlag(kPrefMarkB)); return true;
    case GM_ACTION_NEXT_B: NextOf(GM_VIEW_FLAG_MARK_B, reverse); return true;
    case GM_ACTION_PREVIOUS_B: NextOf(GM_VIEW_FLAG_MARK_B, !reverse); return true;
    case GM_ACTION_NEXT_C: NextOf(kMarkC, reverse); return true;
    case GM_ACTION_PREVIOUS_C: NextOf(kMarkC, !reverse); return true;
    case GM_ACTION_TARGET_SELF: {
        const uint32_t agent = CharCliGetControlledAgent();
        // Without a valid controlled agent the present target is kept, and the press is consumed
        // all the same.
        if (AvIsAgentValid(agent)) AvSetTargetAgent(agent);
        return true;
    }
    case GM_ACTION_CHAT_REPLY: {
        // The chat child can overwrite this value through the pointer, and its answer picks the
        // second message. It starts as 1, so a handler that leaves it alone gets message 73.
        uint32_t reply = 1;
        Send(view, kChildChat, kMsg72, 0, reinterpret_cast<uintptr_t>(&reply));
        Send(view, kChildChat, reply ? kMsg73 : kMsg70);
        return true;
    }
    case GM_ACTION_CANCEL:
        // Besides ending the current action, this stops the movement, suspends the walk module and
        // sends the radar command 8, so one key cancels all of them.
        CharCliSendMsg46();  // the cancel of the current action
        CharCliStopMoving();
        GmWalkSuspend();
        Radar(view, code);
        return true;
    case GM_ACTION_FREE_LOOK: GmCamSetFreeLook(true); return true;
    case 178: case 179: case 180: case 181:
        // These keys act only when they open the inventory themselves. If it is already there, or
        // on a chapter 5 map, the press is consumed without effect and the toggle below is not
        // reached.
        if (Child(view, GmWindowChildId(GM_WINDOW_INVENTORY)) || MsCliIsChapter5Map()) return true;
        // The new window then receives the index 0 to 3 of the key; code 180, for example, sends
        // 2.
        if (const FrameId inv = GmViewToggleWindow(view, GM_WINDOW_INVENTORY, true, 0))
            FrameSendMessage(inv, kMsg72, code - 178, 0);
        return true;
    case GM_ACTION_MAP_WINDOW: Toggle(view, GM_WINDOW_MAP_WINDOW); return true;
    case GM_ACTION_INV_AGGREGATE: Toggle(view, GM_WINDOW_INV_AGGREGATE); return true;
    case GM_ACTION_FRIENDS: Toggle(view, GM_WINDOW_FRIENDS); return true;
    case GM_ACTION_GUILD: Toggle(view, GM_WINDOW_GUILD); return true;
    case GM_ACTION_SCORE_CHART: Toggle(view, GM_WINDOW_SCORE_CHART); return true;
    case GM_ACTION_WHISPER:
        Send(view, kChildChat, kMsg74);
        Send(view, kChildChat, kMsg75, reinterpret_cast<uintptr_t>(CtChatEditRecentName()));
        return true;
    case GM_ACTION_PARTY:
        // Outside an outpost the party window is toggled (it is built with
        // the party windows, later).
        if (MsCliGetInstanceType() == 0) Toggle(view, GM_WINDOW_PARTY_SEARCH);
        return true;
    case GM_ACTION_OBSERVE:
        // The same action starts and ends observing: an observer gets the confirmation question,
        // anyone else the selection window.
        if (Observing()) ConfirmLeaveObserving(view);
        else Toggle(view, GM_WINDOW_OBSERVE_SELECT);
        return true;
    // The parameter means forward, so the plain action passes the modifier negated and its
    // backward twin passes it as it is.
    case GM_ACTION_CYCLE_PARTY: GmViewCyclePartyMember(!reverse); return true;
    case GM_ACTION_CYCLE_PARTY_BACK: GmViewCyclePartyMember(reverse); return true;
    case GM_ACTION_INTERACT_RUN: GmViewInteract(AvGetTargetOrCandidate(), 1, 0); return true;
    case GM_ACTION_DROP_BUNDLE: CharCliDropBundle(); return true;
    case GM_ACTION_ZOOM_IN: GmCamWheel(1); return true;
    case GM_ACTION_ZOOM_OUT: GmCamWheel(-1); return true;
    // While this flag is set, GmViewInteract takes its ping path instead of acting, and
    // GmViewHeroUseSkill sends message 28 instead of using the skill. The release clears it.
    case GM_ACTION_HOLD_NO_INTERACT: GmViewSetFlags(GM_VIEW_FLAG_FREE_LOOK, 0); return true;
    case 209: case 210: case 211: case 212: case 213: Template(code); return true;
    case 214: case 215: case 216: case 217: case 219: case 258: case 259: case 260: case 261:
        Radar(view, code);
        return true;
    case GM_ACTION_PVP_ITEMS:
        if (CharCliIsPvpCharacter() && MsCliGetInstanceType() == 0) Toggle(view, GM_WINDOW_PVP_ITEM_CREATE);
        return true;
    case 220: case 221: case 222: GmViewHeroCommander(code - 220); return true;
    // Continues the slots of codes 220 to 222, so code 296 is slot 3 + 296 - 294 = 5.
    case 294: case 295: case 296: case 297: GmViewHeroCommander(3 + code - 294); return true;
    case 223: case 224: case 225: case 226: case 254: case 255: case 256: case 257:
        GmViewPetCommanderByAction(code);
        return true;
    case GM_ACTION_CLEAR_TARGET: AvSetTargetAgent(0); return true;
    case GM_ACTION_HELP_GUIDE: Toggle(view, GM_WINDOW_HELP_GUIDE); return true;
    case GM_ACTION_PARTY_MINIONS: Toggle(view, GM_WINDOW_PARTY_MINIONS); return true;
    case GM_ACTION_CYCLE_TARGET_B: CycleTargetB(); return true;
    case GM_ACTION_LOOK_AT_TARGET: {
        // The camera is given the target agent, so a candidate is made the target first; otherwise
        // the look-at would receive 0.
        if (!AvGetTargetAgent() && AvSelectGetCandidate()) AvSetTargetAgent(AvSelectGetCandidate());
        GmCamToggleLookAt(AvGetTargetAgent());
        return true;
    }
    case GM_ACTION_CLEAR_OR_CLOSE:
        // One press does one thing: with a target it only clears the target, and the windows close
        // on the next press.
        if (AvGetTargetAgent()) AvTargetClear();
        else GmViewCloseAllWindows(view);
        return true;
    case GM_ACTION_START_MENU:
        if (const FrameId bar = Child(view, kChildStartMenuBar)) GmStartMenuToggle(bar);
        return true;
    case GM_ACTION_MARK_BOTH:
        // Sets both flags whatever the preferences say, unlike the single mark keys, which invert
        // theirs.
        GmViewSetFlags(GM_VIEW_FLAG_MARK_A | GM_VIEW_FLAG_MARK_B, 0);
        GmViewApplyMarks();
        return true;
    case GM_ACTION_SCREEN_NEXT: AvTargetRight(Query(GM_VIEW_FLAG_MARK_B)); return true;
    case GM_ACTION_SCREEN_PREVIOUS: AvTargetLeft(Query(GM_VIEW_FLAG_MARK_B)); return true;
    default: break;
    }
    if (code >= GM_ACTION_PARTY_MEMBER1 && code <= GM_ACTION_PARTY_MEMBER1 + 7) {
        GmViewSelectPartyMember(code - GM_ACTION_PARTY_MEMBER1);
        return true;
    }
    // The party member codes are split in two runs, the first giving indices 0 to 7 and this one 8
    // to 11.
    if (code >= GM_ACTION_PARTY_MEMBER9 && code <= GM_ACTION_PARTY_MEMBER9 + 3) {
        GmViewSelectPartyMember(8 + code - GM_ACTION_PARTY_MEMBER9);
        return true;
    }
    if (code == GM_ACTION_NEWEST_MEMBER) {
        // Consumed even when there is no newest member; only the selection broadcast is left out.
        const uint32_t agent = PyCliGetNewestMemberAgent();
        if (agent) Broadcast2(kMsgAgentClick, kClickKindSelect, agent);
        return true;
    }
    if (code >= GM_ACTION_SKILL1 && code <= GM_ACTION_SKILL1 + 7) {
        GmSkUseSkill(CharCliGetControlledAgent(), code - GM_ACTION_SKILL1);
        return true;
    }
    // The upper bounds end the blocks of 24 and 32 codes, which keeps the hero below 7 and the
    // slot below 8 as GmViewHeroUseSkill asserts.
    if ((code >= GM_ACTION_HERO0_SKILL1 && code <= 252) || (code >= GM_ACTION_HERO3_SKILL1 && code <= 293)) {
        uint32_t slot = 0;
        const uint32_t hero = HeroOfSkillAction(code, &slot);
        GmViewHeroUseSkill(hero, slot);
        return true;
    }
    // GmViewActionDown turns this into a result of 0, which leaves the press unconsumed.
    return false;
}

// The customisation page's question: the view's panes (a pane that is
// always shown gets an overlay but no check box), then the registry's
// windows.
void DescribeWindows(FrameId view, GmViewWindowList* out) {
    // The pane list depends on whether the client is observing. Its fields are copied into three
    // parallel arrays, where index i is the same pane in each, and these live only until
    // GmViewDescribeWindowList returns.
    uint32_t count = 0;
    const GmViewPane* panes = GmViewPaneList(Observing(), &count);
    std::vector<uint32_t> ids(count), flags(count), prefs(count);
    for (uint32_t i = 0; i < count; ++i) {
        ids[i] = panes[i].childId;
        flags[i] = panes[i].alwaysShown ? GM_VIEW_WINDOW_NO_CHECKBOX : 0;
        prefs[i] = panes[i].placementPref;
    }
    GmViewDescribeWindowList(view, count, ids.data(), flags.data(), prefs.data(), out);
}

void IdleHint() {
    // Nothing is broadcast when the hint queue may not be shown at present.
    if (!GmViewIsChildAllowed(kChildHintQueue, kHintQueueReason)) return;
    const uint32_t words[5] = {0x10000000u, kIdleHintText, 0, 15000, 18};
    FrameBroadcast(kMsgIdleHint, reinterpret_cast<uintptr_t>(words), 0);
}

// Step 5 of the interaction: the idle-click counter on maps of mission types
// 7 and 11.
void CountIdleClick() {
    GmViewState* st = GmViewGetState();
    if (!st) return;
    // A map id outside the table falls back to entry 0, so the lookup stays in range.
    const MissionDef* mission = ConstMissionGet(MsCliGetMapId() < MISSION_MAP_COUNT ? MsCliGetMapId() : 0);
    if (mission->flags & kMissionNoIdleHint) return;
    if (mission->mapType != 7 && mission->mapType != 11) return;
    // The counter is stored in the view's state and not reset by other kinds of interaction here,
    // so the five clicks need not be consecutive. The fifth one shows the hint and starts again
    // from 0, even if IdleHint was not allowed to show it.
    st->interaction += 1;
    if (st->interaction >= kIdleClicks) {
        IdleHint();
        st->interaction = 0;
    }
}

}  // namespace

// Builds the bindings from the state at the moment of the call: observing, developer instance and
// free-fly camera. When one of these changes, the view's bindings have to be rebuilt for the key
// set to match.
void GmViewBindActions(FrameId view) {
    const auto bind = [view](const Range& r) {
        // Bound for any modifiers because the switch reads them itself, for instance to reverse a
        // cycle. Binding one exact combination would lose those variants.
        for (uint32_t code = r.first; code <= r.last; ++code) FrameBindKey(view, code, FRAME_BIND_ANY_MODIFIERS);
    };
    if (!Observing())
        for (const Range& r : kPlayerOnly) bind(r);
    for (const Range& r : kAlways) bind(r);
    if (!Observing()) GmWalkBindActions(view);
    if (MsCliTestInstanceFlag8()) GmViewDevBindKeys(view);
    if (FreeFly()) GmCamBindFreeFlyKeys(view);
}

// Offers the press to one handler after another, and the first that takes it ends the search. A
// result of 1 means consumed, which includes presses that are deliberately swallowed; 0 means that
// no handler knew the code.
uint32_t GmViewActionDown(FrameId view, const FrameKeyRecord* key) {
    const uint32_t code = key->code, mods = key->modifiers;
    if (MsCliTestInstanceFlag8() && GmViewDevKey(view, code, mods)) return 1;
    if (FreeFly()) {
        bool handled = false;
        GmCamFreeFlyKeyDown(code, &handled);
        if (handled) return 1;
    }
    // During a cinematic the remaining presses are swallowed. The developer and free-fly keys come
    // earlier and so keep working.
    if (CiCliIsCinematicRunning()) return 1;
    if (!StartMenuLetsThrough(code)) return 1;
    // Tested before the shown check below, because the key that opens the map must also be able to
    // close it while all other actions are blocked.
    if (code == GM_ACTION_WORLD_MAP) {
        GmViewToggleWorldMap(view);
        return 1;
    }
    if (WorldMapShown(view)) return 1;
    // Movement gets the press before the action switch, but not for an observer or a free-fly
    // camera, which have no character to walk. A press it takes also closes the transient windows.
    if (!Observing() && !FreeFly()) {
        bool handled = false;
        GmWalkActionDown(code, &handled);
        if (handled) {
            GmViewCloseTransient(view);
            return 1;
        }
    }
    return Switch(view, code, mods) ? 1 : 0;
}

// Has none of the cinematic, start-menu or world-map gates of the press. A key held when one of
// these begins must still end its state on release, or the free look or the marks would stay on.
void GmViewActionUp(FrameId view, const FrameKeyRecord* key) {
    const uint32_t code = key->code;
    if (MsCliTestInstanceFlag8() && GmViewDevKeyUp(view, code, key->modifiers)) return;
    switch (code) {
    case GM_ACTION_FREE_LOOK: GmCamSetFreeLook(false); break;
    case GM_ACTION_LOOK_BACK: GmCamSetLookBack(false); break;
    case GM_ACTION_MARK_A: SetMark(GM_VIEW_FLAG_MARK_A, PrGetFlag(kPrefMarkA)); break;
    case GM_ACTION_CALL: SetMark(GM_VIEW_FLAG_MARK_B, PrGetFlag(kPrefMarkB)); break;
    case GM_ACTION_MARK_BOTH: {
        // Only the marks that the preferences do not ask for are cleared. With mark A preferred
        // and B not, clear holds just the B bit and A stays on.
        uint32_t clear = 0;
        if (!PrGetFlag(kPrefMarkA)) clear |= GM_VIEW_FLAG_MARK_A;
        if (!PrGetFlag(kPrefMarkB)) clear |= GM_VIEW_FLAG_MARK_B;
        GmViewSetFlags(0, clear);
        GmViewApplyMarks();
        break;
    }
    case GM_ACTION_HOLD_NO_INTERACT: GmViewSetFlags(0, GM_VIEW_FLAG_FREE_LOOK); break;
    default: break;
    }
    bool handled = false;
    // Both camera and walk see the release, whatever the switch above did with it and whether or
    // not the free-fly camera is still active, so neither keeps a key as held.
    GmCamFreeFlyKeyUp(code, &handled);
    if (!Observing()) {
        handled = false;
        GmWalkActionUp(code, &handled);
    }
}

// Returns whether the message belongs to this module; the result is separate and is nonzero only
// for a consumed key press. Messages carrying a null pointer count as handled and do nothing.
bool GmViewInputMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    switch (rec->msg) {
    case FRAME_MSG_KEY_DOWN:
        if (w) *result = GmViewActionDown(rec->frame, reinterpret_cast<const FrameKeyRecord*>(w));
        return true;
    case FRAME_MSG_KEY_UP:
        if (w) GmViewActionUp(rec->frame, reinterpret_cast<const FrameKeyRecord*>(w));
        return true;
    case FRAME_MSG_KEY_TABLE: GmViewRefreshWindowTitles(rec->frame); return true;
    case UI_DLG_NOTIFY_MOVED: GmViewWindowMoved(rec->frame, FrameId(w)); return true;
    case GM_VIEW_MSG_DESCRIBE_WINDOWS:
        if (w) DescribeWindows(rec->frame, reinterpret_cast<GmViewWindowList*>(w));
        return true;
    default: return false;
    }
}

void GmViewInteract(uint32_t agent, uint32_t run, uint32_t flags) {
    // Flag bit 4 is not accepted here, and a repeat is valid only together with a click.
    ASSERT_AT(!(flags & 4), kSource, 2020);
    ASSERT_AT(!(flags & GM_INTERACT_REPEAT) || (flags & GM_INTERACT_CLICK), kSource, 2025);
    // True for a first click only; a key press or a repeated click is not single.
    const bool single = (flags & GM_INTERACT_CLICK) && !(flags & GM_INTERACT_REPEAT);
    if (!AvIsAgentValid(agent) || Observing()) return;
    const uint32_t controlled = CharCliGetControlledAgent();
    const bool character = AvGetAgentViewType(agent) == kViewCharacter;
    const uint32_t relation = character ? CharCliAgentGetRelation(agent) : 0;
    // Collects the reasons not to perform a default action: the hold key, a missing or dead
    // controlled character, the character itself as the agent, and for single clicks also a
    // preference or one of four relations. These lead to the ping path at the end, which drops
    // single clicks, so such a click does nothing.
    bool call = Has(GM_VIEW_FLAG_FREE_LOOK) || (single && Has(GM_VIEW_FLAG_PREF21_OFF)) || !controlled ||
                (AvCharGetStateFlags(controlled) & kStateDead) || agent == controlled ||
                (single && character && (relation == 1 || relation == 2 || relation == 4 || relation == 5));
    uint32_t action = GM_CORE_ACTION_NONE;
    if (!call) {
        action = GmCoreActionDefault(agent);
        // With run set, actions 0, 2, 3 and 5 become an approach, while other actions keep their
        // meaning. As this happens first, a run that would have been action 0 is not counted as an
        // idle click.
        if (run && (action == 0 || action == 2 || action == 3 || action == 5)) action = GM_CORE_ACTION_APPROACH;
        if (action == GM_CORE_ACTION_NONE) call = true;
    }
    if (!call) {
        if (action == 0) CountIdleClick();
        if (flags & GM_INTERACT_CLICK) GmCamMarkClicked();
        GmCoreActionDo(action, agent, single);
        return;
    }
    // A ping needs the call key held down and is not sent for a single click.
    if (single || !GmCoreActionCallKeyDown()) return;
    // A dead character is pinged with kind 0, everything else with kind 10.
    CharCliSendTeamPing(character && (AvCharGetStateFlags(agent) & kStateDead) ? 0 : 10, agent);
}

// Does not set the target itself but broadcasts a click, as if the member had been chosen in the
// interface. Players are announced by player number and agents by agent id, in different messages.
// An index past the end does nothing.
void GmViewSelectPartyMember(uint32_t index) {
    PyCliMember m{};
    if (!PyCliGetMember(PyCliGetMyPartyId(), index, &m)) return;
    if (m.kind == PY_CLI_MEMBER_PLAYER) Broadcast2(kMsgPlayerClick, kClickKindSelect, m.id);
    else if (m.kind == PY_CLI_MEMBER_AGENT) Broadcast2(kMsgAgentClick, kClickKindSelect, m.id);
}

void GmViewCyclePartyMember(bool forward) {
    const uint32_t party = PyCliGetMyPartyId();
    const uint32_t total = PyCliGetMemberCount(party);
    if (!total) return;
    const uint32_t controlled = CharCliGetControlledAgent();
    const bool dead = controlled && (AvCharGetStateFlags(controlled) & kStateDead);
    // A dead player cycles from the agent in focus, a living one from the target or candidate.
    const uint32_t start = dead ? AvGetFocusAgent() : AvGetTargetOrCandidate();
    uint32_t at = PyCliFindMemberIndex(party, start);
    // A start outside the party is held as total, one past the end. With four members, forward
    // then begins at 0 and backward at 3.
    if (at >= total) at = total;
    // Bounded by the member count, so it ends even when no member qualifies. The starting member
    // comes up last, after the others have been skipped.
    for (uint32_t step = 0; step < total; ++step) {
        if (forward) at = at + 1 >= total ? 0 : at + 1;
        else at = at == 0 || at > total - 1 ? total - 1 : at - 1;
        PyCliMember m{};
        if (!PyCliGetMember(party, at, &m)) continue;
        const uint32_t agent = m.kind == PY_CLI_MEMBER_PLAYER ? CharCliPlayerGetAgent(m.id) : m.id;
        // For a living player, members without a valid agent are skipped. A dead player may select
        // them too.
        if (!dead && !AvIsAgentValid(agent)) continue;
        if (m.kind == PY_CLI_MEMBER_PLAYER) Broadcast2(kMsgPlayerClick, kClickKindSelect, m.id);
        else Broadcast2(kMsgAgentClick, kClickKindSelect, m.id);
        return;
    }
}

// Goes from commander slot to hero id, then to that hero's active agent, then to the skill in its
// bar. A gap at any step, such as an empty skill slot, ends the call without a request.
void GmViewHeroUseSkill(uint32_t hero, uint32_t slot) {
    ASSERT(hero < 7 && slot < 8);
    // The hero commander registry names the hero of the commander slot.
    const GmHeroCommander* record = GmHeroCommanderBySlot(hero);
    if (!record) return;
    AgentId agent = 0;
    uint32_t cursor = 0;
    // The enumeration is driven by the cursor and stops as soon as the matching hero has given a
    // nonzero agent.
    for (const CharCliHeroRecord* r = CharCliHeroEnumActive(&cursor); r && !agent; r = CharCliHeroEnumActive(&cursor))
        if (r->hero == record->heroId) agent = r->agent;
    if (!agent) return;
    uint32_t skill = 0, copy = 0;
    CharCliSkillbarGet(agent, slot, &skill, &copy);
    if (!skill) return;
    // The character client's hero slot requests: message 28 toggles the
    // slot's state on the server, the skill use at a target and the cancel
    // of an activation go out in explorable areas only.
    if (Has(GM_VIEW_FLAG_FREE_LOOK)) {
        CharCliSendMsg28(agent, slot);
        return;
    }
    if (MsCliGetInstanceType() != 1) return;
    // A second press on a slot that is already active takes the cancelling request, so no target
    // is looked up for it.
    if (CharCliSkillbarIsActiveSlot(agent, slot)) CharCliSkillUse(agent, slot);
    else CharCliSkillUseAt(agent, slot, AvGetTargetOrCandidate());
}

void GmViewHeroCommander(uint32_t slot) {
    // A slot without a registered hero broadcasts nothing, although the key press still counts as
    // consumed.
    if (const GmHeroCommander* record = GmHeroCommanderBySlot(slot))
        FrameBroadcast(kMsgHeroCommander, record->heroId, 0);
}

void GmViewPetCommanderByAction(uint32_t action) {
    const uint32_t controlled = CharCliGetControlledAgent();
    // Starts past the hero slots 0 to 6, so an action outside both runs matches no commander.
    // Action 225 gives slot 1 and action 255 gives 3 + 255 - 254 = 4.
    uint32_t heroSlot = 7;
    if (action >= 224 && action <= 226) heroSlot = action - 224;
    else if (action >= 254 && action <= 257) heroSlot = 3 + action - 254;
    uint32_t cursor = 0;
    // Walks the pets until the enumeration returns 0; the first match is broadcast and ends the
    // search. Pets without a record are passed over.
    for (AgentId pet = CharCliPetEnum(&cursor); pet; pet = CharCliPetEnum(&cursor)) {
        CharCliPetRecord rec{};
        if (!CharCliPetFind(pet, &rec)) continue;
        bool chosen = false;
        if (action == GM_ACTION_PET_PLAYER) {
            chosen = rec.owner == controlled;
        } else if (rec.owner != controlled && CharCliHeroFindByAgent(rec.owner)) {
            const GmHeroCommander* c = GmHeroCommanderFind(CharCliHeroFindByAgent(rec.owner)->hero);
            chosen = c && c->slot == heroSlot;
        }
        if (chosen) {
            FrameBroadcast(kMsgPetCommander, pet, 0);
            return;
        }
    }
}

// Goes straight to the switch without modifiers, so the start-menu, cinematic and world-map checks
// and the walk module do not apply, and an unknown code is ignored. World map and movement codes
// are handled in GmViewActionDown before the switch, not by it.
void GmViewRunAction(FrameId view, uint32_t code) { Switch(view, code, 0); }
