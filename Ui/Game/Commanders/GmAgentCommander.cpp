// The hero commander window and its buttons (see GmAgentCommander.h).
#include "Ui/Game/Commanders/GmAgentCommander.h"

#include <algorithm>
#include <initializer_list>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/Commanders/GmHeroCommander.h"
#include "Ui/Game/Commanders/GmNameProfLabel.h"
#include "Ui/Game/GmAgentDoll.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Hud/GmAgentStatus.h"
#include "Ui/Game/Hud/GmEffect.h"
#include "Ui/Game/Skills/GmSkBar.h"

namespace {

// Runs a hero commander window as frame procedures that keep one small record per frame in GmLive
// and look it up on each message. The window builds its children first and learns its agent later
// by message; SetAgent then retitles it and passes the agent down to the children. The behaviour
// and target buttons hold just an agent id and read the hero's state anew whenever they paint,
// show a tip or take a click. Clicks send requests, and the notifications that come back trigger
// the repaint. Each button kind shares one set of images, loaded on the procedure's first use and
// released when its last frame goes.
constexpr uint32_t kInstanceTown = 0, kInstanceExplorable = 1;
constexpr float    kButton = 32, kGap = 2, kMargin = 3, kTrim = 2, kEffectsLow = 9, kEffectsHigh = 3;
constexpr uint32_t kButtonStyle = 0x100, kDollStyle = 0x2000, kEffectsStyle = 0x4100, kUpkeepStyle = 0x6100;
constexpr uint32_t kSkillsStyle = 0x14100, kSkillsTownStyle = 0x16100;
constexpr uint32_t kEnergyStyle = 0x90100, kHealthStyle = 0xA0100;

// Notifications the window and its buttons follow.
enum : uint32_t {
    kNoteViewCreated = 0x10000007u,  // agent id as the value
    kNoteLevel = 0x10000014u,        // {agent, level}
    kNoteProfessions = 0x1000001Du,  // {agent, primary, secondary}
    kNoteName = 0x1000001Eu,         // {agent, name}
    kNoteTarget = 0x10000020u,       // the selection changed
    kNoteBundleA = 0x10000031u,      // {agent}
    kNoteBundleB = 0x10000032u,      // {agent}
    kNoteBehaviour = 0x1000003Au,    // {?, agent}
    kNoteLockedTarget = 0x1000003Fu, // {?, agent}
};

// Reads word i of a notification whose value is a pointer to an array of 32-bit words. A null
// pointer reads as 0, so callers first check that their own agent is not 0; otherwise an empty
// notification would match a button without an agent. Not for notifications that carry the id
// itself as the value.
uint32_t Word(uintptr_t w, uint32_t i) { return w ? reinterpret_cast<const uint32_t*>(w)[i] : 0; }

// ---------------------------------------------------------------- art
void Redraw(FrameId f) {
    if (FrameIsValid(f)) FrameInvalidate(f);
}

// One set per button procedure, shared by all its frames. Each set holds its own highlight handle
// although both load the same highlight file, so releasing one leaves the other usable.
GmCommanderArt g_behaviourArt{}, g_targetArt{};

}  // namespace

// Loads just the lists that are still missing, so a repeated call neither leaks nor replaces a
// handle. The cells are 32 by 32: a 128 by 64 sheet has room for 8, of which cellCount says how
// many are used.
void GmCommanderArtAcquire(GmCommanderArt* art, uint32_t cellsFile, uint32_t sheetW, uint32_t sheetH,
                           uint32_t cellCount, uint32_t highlightFile) {
    char16_t name[4];
    if (!art->cells) {
        FileNameFromId(cellsFile, name);
        art->cells = FrameImageListCreateNamed(0, 7, 0, 32, 32, sheetW, sheetH, name, cellCount);
    }
    if (!art->highlight) {
        FileNameFromId(highlightFile, name);
        art->highlight = FrameImageListCreateNamed(0, 7, 0, 32, 32, 32, 32, name, 1);
    }
}

// Clearing the struct after closing matters: the handles read as absent, so drawing skips them and
// a later acquire loads them again.
void GmCommanderArtRelease(GmCommanderArt* art) {
    if (art->cells) HandleClose(art->cells);
    if (art->highlight) HandleClose(art->highlight);
    *art = {};
}

// Centres a 32-unit square in the content area: 58 wide gives x = (58 - 32) / 2 = 13. A layer is
// filled when its bit is set in p->layers and its image list is loaded. The highlight also needs
// the mouse over the frame at paint time, which is why the button procedures redraw on every hover
// message.
void GmCommanderButtonDraw(FrameId frame, const GmCommanderArt& art, const FrameContentRecord* p, uint32_t cell) {
    if (!p) return;
    const float x = (p->width - kButton) / 2, y = (p->height - kButton) / 2;
    const FrameRect square{x, y, x + kButton, y + kButton};
    if ((p->layers & (1u << GM_AGENT_BUTTON_LAYER)) && art.cells)
        FrameAddImageListCell(frame, square, art.cells, cell, GM_AGENT_BUTTON_LAYER, nullptr);
    if ((p->layers & (1u << GM_AGENT_BUTTON_HIGHLIGHT_LAYER)) && art.highlight && FrameIsMouseOver(frame))
        FrameAddImageListCell(frame, square, art.highlight, 0, GM_AGENT_BUTTON_HIGHLIGHT_LAYER, nullptr);
}

// The record is a local array, so a receiver must read the agent during the broadcast and not keep
// the pointer.
void GmCommanderBroadcastAgent(uint32_t msg, uint32_t agent) {
    const uint32_t record[1] = {agent};
    FrameBroadcast(msg, reinterpret_cast<uintptr_t>(record), sizeof record);
}

// The validity and view type tests come first because the relation is asked of character views.
// Agent 0, a stale id or a view of another type counts as no foe; of the relations, 2 and 3 do.
bool GmAgentIsFoe(uint32_t agent) {
    if (!agent || !AvIsAgentValid(agent) || AvGetAgentViewType(agent) != AV_TYPE_CHAR) return false;
    const uint32_t relation = AvCharGetRelation(agent);
    return relation == 2 || relation == 3;
}

// Needs a live character view as well as a name; without either it gives the encoded no-name text.
// An agent that has a name but no view yet therefore shows as nameless here, and the target button
// renews its tip once the view is created.
const uint16_t* GmAgentCommanderName(uint32_t agent) {
    const CharCliText16* name =
        agent && AvIsAgentValid(agent) && AvGetAgentViewType(agent) == AV_TYPE_CHAR ? CharCliCharacterGetName(agent)
                                                                                   : nullptr;
    return name ? name : TextEncodeId(GM_AGENT_TEXT_NO_NAME);
}

// A locked target wins over the player's current selection. With nothing locked, the selection is
// named if it is a foe, and otherwise the text names the ally alone.
const uint16_t* GmCommanderTargetText(uint32_t ally, uint32_t locked) {
    const uint16_t* name = GmAgentCommanderName(ally);
    const uint32_t target = AvGetTargetOrCandidate();
    if (locked)
        return TextEncodeIdArgs(GM_AGENT_TARGET_TEXT_LOCKED, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2,
                                GmAgentCommanderName(locked), TEXT_PARAM_END);
    if (GmAgentIsFoe(target))
        return TextEncodeIdArgs(GM_AGENT_TARGET_TEXT_FOE, TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2,
                                GmAgentCommanderName(target), TEXT_PARAM_END);
    return TextEncodeIdArgs(GM_AGENT_TARGET_TEXT_NONE, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
}

namespace {

// ---------------------------------------------------------------- behaviour button
struct BehaviourBtn {
    FrameId  frame = 0;
    uint32_t agent = 0;
    // The behaviour this button stands for, not the one the hero is in; values above 2 neither
    // paint, show a tip nor react to clicks.
    uint32_t behaviour = GM_AGENT_BEHAVIOUR_UNSET;
};

// The three texts have consecutive ids, so behaviour 2 uses the first id plus 2.
void BehaviourTip(const BehaviourBtn* b) {
    if (b->behaviour <= 2) UiTipSetText(b->frame, 0, TextEncodeId(GM_AGENT_BEHAVIOUR_TEXT_FIRST + b->behaviour));
}

// ---------------------------------------------------------------- target button
struct TargetBtn {
    FrameId  frame = 0;
    uint32_t agent = 0;
};

const CharCliHeroRecord* Hero(uint32_t agent) { return agent ? CharCliHeroFindByAgent(agent) : nullptr; }

// Gives 0 both for a hero with no locked target and for an agent that is no hero.
uint32_t LockedTarget(uint32_t agent) {
    const CharCliHeroRecord* h = Hero(agent);
    return h ? h->target : 0;
}

// Shown only in an explorable area and for a hero. A carried bundle or a locked target is enough
// by itself, since the click then drops or unlocks; otherwise there must be a foe selected to lock
// on to.
bool TargetShown(const TargetBtn* t) {
    if (MsCliGetInstanceType() != kInstanceExplorable || !Hero(t->agent)) return false;
    if (CharCliCharacterGetBundle(t->agent) || LockedTarget(t->agent)) return true;
    const uint32_t target = AvGetTargetOrCandidate();
    return target && AgIsAgentValid(target) && GmAgentIsFoe(target);
}

// Picks the text in the order bundle, town, target. A bundle whose item is not known to the client
// falls through to the other two, because its description could not be fetched. An agent that is
// no hero gets no tip at all, which also removes one left from an earlier agent.
void TargetTip(const TargetBtn* t) {
    if (!Hero(t->agent)) {
        FrameClearTooltip(t->frame);
        return;
    }
    const uint16_t* ally = GmAgentCommanderName(t->agent);
    const uint32_t bundle = CharCliCharacterGetBundle(t->agent);
    const uint32_t locked = LockedTarget(t->agent);
    const uint16_t* text;
    if (bundle && ItemCliItemExists(bundle))
        text = TextEncodeIdArgs(GM_AGENT_TARGET_TEXT_BUNDLE, TEXT_PARAM_SEG1, ally, TEXT_PARAM_SEG2,
                                ItemCliItemGetDescription(bundle, 255, 1), TEXT_PARAM_END);
    else if (MsCliGetInstanceType() == kInstanceTown)
        text = TextEncodeIdArgs(GM_AGENT_TARGET_TEXT_TOWN, TEXT_PARAM_SEG1, ally, TEXT_PARAM_END);
    else
        text = GmCommanderTargetText(t->agent, locked);
    UiTipSetText(t->frame, 0, text);
}

// Visibility is set first because TargetCell reads the frame's shown state; the tip and the redraw
// then follow the new state.
void TargetRefresh(const TargetBtn* t) {
    FrameShow(t->frame, TargetShown(t));
    TargetTip(t);
    Redraw(t->frame);
}

// The order mirrors TargetClick: a bundle comes before a locked target, so the picture matches
// what a click will do.
uint32_t TargetCell(const TargetBtn* t) {
    if (!FrameIsShown(t->frame)) return GM_AGENT_TARGET_CELL_HIDDEN;
    if (CharCliCharacterGetBundle(t->agent)) return GM_AGENT_TARGET_CELL_BUNDLE;
    return LockedTarget(t->agent) ? GM_AGENT_TARGET_CELL_LOCKED : GM_AGENT_TARGET_CELL_FREE;
}

// With a bundle in hand the click is about the bundle: the player's own agent drops it directly,
// any other agent is sent a commander request. Without one it toggles the lock: a hero with a
// target sends 0 to clear it, a hero without sends the current selection. The hero record is not
// changed here.
void TargetClick(const TargetBtn* t) {
    if (!t->agent) return;
    if (CharCliCharacterGetBundle(t->agent)) {
        if (t->agent == CharCliGetControlledAgent()) CharCliDropBundle();
        else CharCliSendCommanderAgent(t->agent);
    } else if (const CharCliHeroRecord* h = Hero(t->agent)) {
        CharCliSendCommanderTarget(t->agent, h->target ? 0 : AvGetTargetOrCandidate());
    } else {
        // The hero may have left between the drawing and the click.
        LogMsgA(LOG_LEVEL_NOTICE, "Hero commander: agent %u is no hero and carries no bundle; click ignored",
                t->agent);
    }
    Redraw(t->frame);
}

// Each of these needs a case in GmAgentTargetBtnProc; a new entry without one would just go on to
// the next procedure.
constexpr uint32_t kTargetNotes[] = {kNoteViewCreated, kNoteTarget, kNoteBundleA, kNoteBundleB, kNoteLockedTarget};

// ---------------------------------------------------------------- window
struct Commander {
    FrameId  frame = 0;
    uint32_t agent = 0;
};
constexpr uint32_t kWindowNotes[] = {kNoteLevel, kNoteProfessions, kNoteName, GM_AGENT_COMMANDER_NOTE_IS_OPEN,
                                     GM_HERO_COMMANDER_NOTE_RENUMBERED};

// Asks for the name directly, without the view test of GmAgentCommanderName, so a hero with no
// view can still be named in the title. A hero with a place in the party gets the numbered title,
// counting from 1: index 2 shows as 3. A missing record or a negative index is logged and falls
// back to the plain title; a non-hero gets the plain title without a log line.
void Retitle(const Commander* c) {
    if (!c->agent) return;
    const TextWord* prof = GmAgentProfessionText(c->agent, true);
    const CharCliText16* name = CharCliCharacterGetName(c->agent);
    if (!name) name = TextEncodeId(GM_AGENT_TEXT_NO_NAME);
    const TextWord* title = nullptr;
    if (const CharCliHeroRecord* h = Hero(c->agent)) {
        // The context is checked before the lookup, so a title set without one takes the plain
        // form.
        const GmHeroCommander* r = GmContextExists() ? GmHeroCommanderFind(h->hero) : nullptr;
        if (r && r->index >= 0)
            title = TextEncodeIdArgs(GM_AGENT_COMMANDER_TEXT_HERO_TITLE, TEXT_PARAM_NUM1, uint32_t(r->index + 1),
                                     TEXT_PARAM_SEG1, prof, TEXT_PARAM_SEG2, name, TEXT_PARAM_END);
        else
            LogMsgA(LOG_LEVEL_NOTICE, "Hero commander: hero %u has no place among the party's heroes; plain title",
                    h->hero);
    }
    if (!title) title = TextEncodeIdArgs(GM_AGENT_COMMANDER_TEXT_TITLE, TEXT_PARAM_SEG1, prof, TEXT_PARAM_SEG2, name,
                                         TEXT_PARAM_END);
    FrameSetTitle(c->frame, title);
}

// Children start without an agent; SetAgent supplies it later. The skill bar's style is chosen
// from the instance type at this moment and is not revised afterwards. The two status bars share
// one procedure and the two effect panels another, told apart by style and child id.
void Build(Commander* c) {
    const FrameId f = c->frame;
    for (uint32_t b = 0; b < 3; ++b)
        if (const FrameId btn = FrameCreate(f, kButtonStyle, GM_AGENT_COMMANDER_CHILD_BEHAVIOUR + b,
                                            GmAgentBehaviorBtnProc, 0, nullptr))
            FrameSendMessage(btn, GM_AGENT_BUTTON_MSG_BEHAVIOUR, b, 0);
    if (const FrameId doll = FrameCreate(f, kDollStyle, GM_AGENT_COMMANDER_CHILD_DOLL, GmAgentDollProc, 0, nullptr)) {
        const GmDollInteractRecord camera{0, 0, 14};
        FrameSendMessage(doll, GM_AGENT_DOLL_MSG_CAMERA, reinterpret_cast<uintptr_t>(&camera), 0);
    }
    FrameCreate(f, kEffectsStyle, GM_AGENT_COMMANDER_CHILD_EFFECTS, GmEffectPanelProc, 0, nullptr);
    FrameCreate(f, MsCliGetInstanceType() == kInstanceTown ? kSkillsTownStyle : kSkillsStyle,
                GM_AGENT_COMMANDER_CHILD_SKILLS, GmSkBarProc, 0, nullptr);
    FrameCreate(f, kEnergyStyle, GM_AGENT_COMMANDER_CHILD_ENERGY, GmAgentStatusProc, 0, nullptr);
    FrameCreate(f, kHealthStyle, GM_AGENT_COMMANDER_CHILD_HEALTH, GmAgentStatusProc, 0, nullptr);
    FrameCreate(f, kButtonStyle, GM_AGENT_COMMANDER_CHILD_TARGET, GmAgentTargetBtnProc, 0, nullptr);
    FrameCreate(f, kUpkeepStyle, GM_AGENT_COMMANDER_CHILD_UPKEEP, GmEffectPanelProc, 0, nullptr);
}

// The same agent again does nothing, so the children are not reset and no second opened broadcast
// goes out. The id is stored first because Retitle reads it from the record.
void SetAgent(Commander* c, uint32_t agent) {
    if (agent == c->agent) return;
    c->agent = agent;
    Retitle(c);
    const FrameId f = c->frame;
    // Relies on FRAME_MSG_FIRST_USER being the set-agent message of all these children; the skill
    // bar and the doll have messages of their own and are handled separately. The literals 0, 1
    // and 2 must match the ids Build gives the behaviour buttons.
    for (uint32_t child : std::initializer_list<uint32_t>{GM_AGENT_COMMANDER_CHILD_EFFECTS, GM_AGENT_COMMANDER_CHILD_ENERGY,
                           GM_AGENT_COMMANDER_CHILD_HEALTH, GM_AGENT_COMMANDER_CHILD_UPKEEP,
                           GM_AGENT_COMMANDER_CHILD_TARGET, 0, 1, 2})
        if (const FrameId k = FrameGetChild(f, child)) FrameSendMessage(k, FRAME_MSG_FIRST_USER, agent, 0);
    if (const FrameId bar = FrameGetChild(f, GM_AGENT_COMMANDER_CHILD_SKILLS))
        FrameSendMessage(bar, GM_SK_BAR_MSG_SET_AGENT, agent, 0);
    if (const FrameId doll = FrameGetChild(f, GM_AGENT_COMMANDER_CHILD_DOLL)) {
        FrameSendMessage(doll, GM_AGENT_DOLL_MSG_AGENT, agent, 0);
        const GmDollPresetRecord pose{3, 1};
        FrameSendMessage(doll, GM_AGENT_DOLL_MSG_POSE, reinterpret_cast<uintptr_t>(&pose), 0);
    }
    GmCommanderBroadcastAgent(GM_AGENT_COMMANDER_NOTE_OPENED, agent);
}

// The hero window's layout in its client rectangle: the target button at
// the top left with the skill bar beside it; below them the doll at the
// left, the three behaviour buttons from the right (2, 1, 0), the two
// status bars between; the effect panels above the window.
void Layout(const Commander* c) {
    const FrameId f = c->frame;
    FrameSize size{0, 0};
    FrameGetGeometry(f, nullptr, &size, nullptr, nullptr);
    const float w = size.width, h = size.height;
    const FrameId target = FrameGetChild(f, GM_AGENT_COMMANDER_CHILD_TARGET);
    const FrameId bar = FrameGetChild(f, GM_AGENT_COMMANDER_CHILD_SKILLS);
    float topRow = kButton;
    if (target) FrameSetRect(target, {0, h - kButton}, {kButton, kButton});
    if (bar) {
        const FrameSize want = FrameMeasure(bar, {std::max(0.0f, w - kButton - kGap), h});
        // A bar taller than the target button raises the top row and shrinks everything below it
        // by the same amount.
        topRow = std::max(topRow, want.height);
        FrameSetRect(bar, {kButton + kGap, h - want.height}, {std::max(0.0f, w - kButton - kGap), want.height});
    }
    const float rowH = std::max(0.0f, h - topRow - 2 * kMargin);
    float left = 0;
    if (const FrameId doll = FrameGetChild(f, GM_AGENT_COMMANDER_CHILD_DOLL)) {
        FrameSetRect(doll, {0, kMargin}, {rowH, rowH});
        left = rowH + kTrim;
    }
    // Four less than the row height, with the buttons set 2 above the row's bottom, leaves an
    // equal 2 above and below them.
    const float side = std::max(0.0f, rowH - 4);
    float right = w - kTrim;
    for (uint32_t b : {2u, 1u, 0u}) {
        // The width is taken off even when a button is missing, so the others and the status bars
        // keep their places.
        right -= side;
        if (const FrameId btn = FrameGetChild(f, GM_AGENT_COMMANDER_CHILD_BEHAVIOUR + b))
            FrameSetRect(btn, {right, kMargin + 2}, {side, side});
    }
    const float statusW = std::max(0.0f, right - kTrim - left), half = rowH / 2;
    if (const FrameId e = FrameGetChild(f, GM_AGENT_COMMANDER_CHILD_ENERGY))
        FrameSetRect(e, {left, kMargin}, {statusW, half});
    if (const FrameId hb = FrameGetChild(f, GM_AGENT_COMMANDER_CHILD_HEALTH))
        FrameSetRect(hb, {left, kMargin + half}, {statusW, half});
    const float panelH = GM_EFFECT_ICON_SIZE;
    if (const FrameId low = FrameGetChild(f, GM_AGENT_COMMANDER_CHILD_EFFECTS))
        FrameSetRect(low, {0, h + kEffectsLow}, {w, panelH});
    if (const FrameId high = FrameGetChild(f, GM_AGENT_COMMANDER_CHILD_UPKEEP))
        FrameSetRect(high, {0, h + kEffectsLow + panelH + kEffectsHigh}, {w, panelH});
}

}  // namespace

uint32_t GmAgentCommanderProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    // Null until the create case has added the record, so the other cases check it before use.
    Commander* c = GmLive<Commander>::Find(frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(c == nullptr);
        c = GmLive<Commander>::Add(new Commander{frame, 0});
        // The children are built before the parent hears that the window is ready, so it can
        // already reach them from that notification.
        Build(c);
        GmSubscribe(frame, kWindowNotes, true);
        FrameNotifyParent(frame, GM_AGENT_COMMANDER_NOTIFY_BUILT, 0, 0);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (c) GmLive<Commander>::Remove(c);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLOSE_QUERY:
        // The roster's commander buttons follow the close.
        if (c) GmCommanderBroadcastAgent(GM_AGENT_COMMANDER_NOTE_CLOSED, c->agent);
        // The close is only reported; returning 0 without calling the next procedure leaves it to
        // the parent to act on. A window without a record reports agent 0.
        FrameNotifyParent(frame, GM_AGENT_COMMANDER_NOTIFY_CLOSED, c ? c->agent : 0, 0);
        return 0;
    case FRAME_MSG_CLIENT_RECT: {
        // The next procedure runs first so that Layout measures the settled geometry; the frame is
        // checked again in case that call ended it.
        const uint32_t r = FrameCallNext(rec, w, l);
        if (c && FrameIsValid(frame)) Layout(c);
        return r;
    }
    case GM_AGENT_COMMANDER_MSG_AGENT:
        if (c) SetAgent(c, uint32_t(w));
        return 0;
    case kNoteLevel:
    case kNoteProfessions:
    case kNoteName:
    case GM_HERO_COMMANDER_NOTE_RENUMBERED:
        // The renumbered note carries the agent id as the value itself, while the other three
        // carry a pointer to a record starting with it. Reading the id through Word would
        // dereference it as an address.
        if (c && c->agent && uint32_t(rec->msg == GM_HERO_COMMANDER_NOTE_RENUMBERED ? w : Word(w, 0)) == c->agent)
            Retitle(c);
        return 0;
    case GM_AGENT_COMMANDER_NOTE_IS_OPEN:
        // Replies only when the window shows the asked agent and otherwise leaves the reply
        // untouched, so the asker must set it to 0 beforehand.
        if (const auto* q = reinterpret_cast<const GmCommanderQuery*>(w); c && c->agent && q && q->agent == c->agent) {
            if (q->reply) *q->reply = 1;
        }
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Gives 0 for a window with no agent yet and for a frame that is no commander window.
uint32_t GmAgentCommanderGetAgent(FrameId window) {
    const Commander* c = GmLive<Commander>::Find(window);
    return c ? c->agent : 0;
}

uint32_t GmAgentBehaviorBtnProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    BehaviourBtn* b = GmLive<BehaviourBtn>::Find(frame);
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE:
        // The sheet holds two cells for each of the three behaviours, 6 in all.
        GmCommanderArtAcquire(&g_behaviourArt, GM_AGENT_BEHAVIOUR_ART, 128, 64, 6, GM_AGENT_HIGHLIGHT_ART);
        break;
    case FRAME_MSG_LAST_FRAME_GONE: GmCommanderArtRelease(&g_behaviourArt); break;
    case FRAME_MSG_CREATE:
        ASSERT(b == nullptr);
        GmLive<BehaviourBtn>::Add(new BehaviourBtn{frame});
        FrameSetMouseMask(frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
        FrameRegisterBroadcast(frame, kNoteBehaviour);
        break;
    case FRAME_MSG_DESTROY:
        if (b) GmLive<BehaviourBtn>::Remove(b);
        break;
    case FRAME_MSG_PAINT:
        if (b && b->behaviour <= 2) {
            const CharCliHeroRecord* h = Hero(b->agent);
            const bool selected = h && h->behaviour == b->behaviour;
            // Cells go in pairs, plain then selected: behaviour 1 draws cell 2, or cell 3 while
            // the hero is in that behaviour.
            GmCommanderButtonDraw(frame, g_behaviourArt, reinterpret_cast<const FrameContentRecord*>(w),
                                  b->behaviour * 2 + (selected ? 1 : 0));
        }
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        // Sends the request without redrawing; the selection is read from the hero record, so it
        // moves once the behaviour notification arrives.
        if (b && m && m->button == FRAME_BUTTON_LEFT && b->behaviour <= 2 && Hero(b->agent))
            CharCliSendCommanderMode(b->agent, b->behaviour);
        return 0;
    }
    case FRAME_MSG_HOVER: Redraw(frame); break;
    case GM_AGENT_BUTTON_MSG_AGENT:
        if (b && b->agent != uint32_t(w)) {
            b->agent = uint32_t(w);
            Redraw(frame);
        }
        return 0;
    case GM_AGENT_BUTTON_MSG_BEHAVIOUR:
        ASSERT(w <= 2);
        if (b && b->behaviour != uint32_t(w)) {
            b->behaviour = uint32_t(w);
            BehaviourTip(b);
            Redraw(frame);
        }
        return 0;
    case kNoteBehaviour:
        // The agent is the second word here, not the first. All three buttons of the hero repaint,
        // so the old choice loses its mark as the new one gains it.
        if (b && b->agent && Word(w, 1) == b->agent) Redraw(frame);
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t GmAgentTargetBtnProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    TargetBtn* t = GmLive<TargetBtn>::Find(frame);
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE:
        GmCommanderArtAcquire(&g_targetArt, GM_AGENT_TARGET_ART, 128, 32, 4, GM_AGENT_HIGHLIGHT_ART);
        break;
    case FRAME_MSG_LAST_FRAME_GONE: GmCommanderArtRelease(&g_targetArt); break;
    case FRAME_MSG_CREATE: {
        ASSERT(t == nullptr);
        t = GmLive<TargetBtn>::Add(new TargetBtn{frame});
        FrameSetMouseMask(frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
        GmSubscribe(frame, kTargetNotes, true);
        // The agent is still 0, so this hides the button until an agent is set.
        TargetRefresh(t);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (t) GmLive<TargetBtn>::Remove(t);
        break;
    case FRAME_MSG_PAINT:
        if (t) GmCommanderButtonDraw(frame, g_targetArt, reinterpret_cast<const FrameContentRecord*>(w), TargetCell(t));
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (t && m && m->button == FRAME_BUTTON_LEFT) TargetClick(t);
        return 0;
    }
    case FRAME_MSG_HOVER: Redraw(frame); break;
    case GM_AGENT_BUTTON_MSG_AGENT:
        if (t && t->agent != uint32_t(w)) {
            t->agent = uint32_t(w);
            TargetRefresh(t);
        }
        return 0;
    case kNoteViewCreated:
        // A locked target whose view has just appeared can now be named, so the tip alone is
        // renewed; visibility and cell do not depend on that view.
        if (t && t->agent && uint32_t(w) == LockedTarget(t->agent)) TargetTip(t);
        return 0;
    case kNoteTarget:
        // No agent test is needed: the selection concerns every target button, and TargetRefresh
        // hides one without an agent.
        if (t) TargetRefresh(t);
        return 0;
    case kNoteBundleA:
    case kNoteBundleB:
        if (t && t->agent && Word(w, 0) == t->agent) TargetRefresh(t);
        return 0;
    case kNoteLockedTarget:
        if (t && t->agent && Word(w, 1) == t->agent) TargetRefresh(t);
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Runs the same choice as painting, so the answer agrees with the picture; a frame that is no
// target button reads as hidden.
uint32_t GmAgentTargetButtonCell(FrameId button) {
    const TargetBtn* t = GmLive<TargetBtn>::Find(button);
    return t ? TargetCell(t) : GM_AGENT_TARGET_CELL_HIDDEN;
}
