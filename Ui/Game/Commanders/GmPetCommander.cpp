// The pet commander window, its behaviour buttons and the game view's pet
// commander notifications (see GmPetCommander.h).
#include "Ui/Game/Commanders/GmPetCommander.h"

#include <algorithm>
#include <initializer_list>

#include "Base/rtl/Log.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliPet.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/Commanders/GmAgentCommander.h"
#include "Ui/Game/Commanders/GmHeroCommander.h"
#include "Ui/Game/GmAgentDoll.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Hud/GmAgentStatus.h"
#include "Ui/Game/Hud/GmEffect.h"

namespace {

constexpr uint32_t kButtonStyle = 0x100, kDollStyle = 0x2000, kEffectsStyle = 0x4100, kUpkeepStyle = 0x6100;
constexpr uint32_t kStatusStyle = 0xA0100;
// kBelowButtons is the part of the window height the buttons leave free; the two effect values are
// the distances from the window to the first panel and between the panels.
constexpr float    kTrim = 2, kEffectsLow = 9, kEffectsHigh = 3, kBelowButtons = 20;
constexpr float    kWidth = 240, kHeight = 84;

enum : uint32_t {
    kNoteTarget = 0x10000020u,     // the selection changed
    kNoteGone = 0x1000004Au,       // pet agent
    kNoteBehaviour = 0x1000004Bu,  // {pet, behaviour}
    kNoteLocked = 0x1000004Cu,     // {pet, target}
    kNoteRenamed = 0x100000AAu,    // pet agent
};
// A single list for the window's subscription; a notification added to the window procedure's
// cases must be added here too, or it never arrives.
constexpr uint32_t kWindowNotes[] = {kNoteRenamed, kNoteGone, kNoteBehaviour, kNoteLocked,
                                     GM_PET_COMMANDER_NOTE_IS_OPEN};

// Reads a word of a notification record; a null record reads as 0.
uint32_t Word(uintptr_t w, uint32_t i) { return w ? reinterpret_cast<const uint32_t*>(w)[i] : 0; }

// Shared by all behaviour buttons: acquired when their procedure is first used and released after
// the last such frame is gone.
GmCommanderArt g_art{};

// ---------------------------------------------------------------- window
struct PetWindow {
    // State of one open window. A behaviour of -1 means none is known yet. While target is
    // non-zero the pet is locked on it, and behaviour keeps the mode from before the lock, which
    // GmPetApply goes back to.
    FrameId  frame = 0;
    uint32_t pet = 0;
    int32_t  behaviour = -1;
    uint32_t target = 0;
};

// The buttons hold no copy of the mode or the target, they ask for them while painting. Each
// change of either therefore has to end here to become visible.
void RedrawButtons(const PetWindow* p) {
    for (uint32_t b = 0; b < 3; ++b)
        if (const FrameId btn = FrameGetChild(p->frame, GM_PET_COMMANDER_CHILD_BEHAVIOUR + b)) FrameInvalidate(btn);
}

// The number in the title comes from whoever answers the broadcast by writing through the reply
// pointer; it stays 0 if nobody does. The broadcast must have returned before the number is used,
// since the record lives on this stack frame.
void Retitle(const PetWindow* p) {
    struct {
        uint32_t  agent;
        uint32_t* reply;
    } ask{};
    uint32_t number = 0;
    ask.agent = p->pet;
    ask.reply = &number;
    FrameBroadcast(GM_PET_COMMANDER_NOTE_NUMBER, reinterpret_cast<uintptr_t>(&ask), sizeof ask);
    CharCliPetRecord pet{};
    const bool known = CharCliPetFind(p->pet, &pet) != 0;
    // The pet's own name goes in as a plain string parameter, the replacement for a missing name
    // as an encoded text segment, hence the two parameter kinds.
    const TextWord* title =
        known && pet.name ? TextEncodeIdArgs(GM_PET_COMMANDER_TEXT_TITLE, TEXT_PARAM_NUM1, number, TEXT_PARAM_STR1,
                                             pet.name, TEXT_PARAM_END)
                          : TextEncodeIdArgs(GM_PET_COMMANDER_TEXT_TITLE, TEXT_PARAM_NUM1, number, TEXT_PARAM_SEG1,
                                             TextEncodeId(GM_AGENT_TEXT_NO_NAME), TEXT_PARAM_END);
    FrameSetTitle(p->frame, title);
}

// Creates the children, hands them the pet, then reads the pet's mode and target. Subscribing and
// announcing the window come last, so listeners meet a window that is already filled.
void Build(PetWindow* p) {
    const FrameId f = p->frame;
    for (uint32_t b = 0; b < 3; ++b)
        FrameCreate(f, kButtonStyle, GM_PET_COMMANDER_CHILD_BEHAVIOUR + b, GmPetBehaviorBtnProc, b, nullptr);
    const FrameId doll = FrameCreate(f, kDollStyle, GM_PET_COMMANDER_CHILD_DOLL, GmAgentDollProc, 0, nullptr);
    if (doll) {
        const GmDollInteractRecord camera{0, 0, 14};
        FrameSendMessage(doll, GM_AGENT_DOLL_MSG_CAMERA, reinterpret_cast<uintptr_t>(&camera), 0);
    }
    FrameCreate(f, kEffectsStyle, GM_PET_COMMANDER_CHILD_EFFECTS, GmEffectPanelProc, 0, nullptr);
    FrameCreate(f, kStatusStyle, GM_PET_COMMANDER_CHILD_STATUS, GmAgentStatusProc, 0, nullptr);
    FrameCreate(f, kUpkeepStyle, GM_PET_COMMANDER_CHILD_UPKEEP, GmEffectPanelProc, 0, nullptr);
    // The effect panels and the status widget all take their agent with the first user message, so
    // one loop serves the three.
    for (uint32_t child : std::initializer_list<uint32_t>{GM_PET_COMMANDER_CHILD_EFFECTS, GM_PET_COMMANDER_CHILD_STATUS, GM_PET_COMMANDER_CHILD_UPKEEP})
        if (const FrameId k = FrameGetChild(f, child)) FrameSendMessage(k, FRAME_MSG_FIRST_USER, p->pet, 0);
    if (doll && FrameIsValid(doll)) {
        FrameSendMessage(doll, GM_AGENT_DOLL_MSG_AGENT, p->pet, 0);
        const GmDollPresetRecord pose{3, 1};
        FrameSendMessage(doll, GM_AGENT_DOLL_MSG_POSE, reinterpret_cast<uintptr_t>(&pose), 0);
    }
    Retitle(p);
    FrameInvalidate(f);
    CharCliPetRecord pet{};
    if (!CharCliPetFind(p->pet, &pet)) {
        // The pet left between the request and the opening.
        LogMsgA(LOG_LEVEL_NOTICE, "Pet commander: agent %u is no pet; the window shows no behaviour", p->pet);
    } else if (pet.mode <= 2) {
        // A mode above 2 has no button; it is not stored, and neither is the target that came with
        // it.
        p->behaviour = int32_t(pet.mode);
        p->target = pet.target;
    }
    GmSubscribe(f, kWindowNotes, true);
    GmCommanderBroadcastAgent(GM_PET_COMMANDER_NOTE_OPENED, p->pet);
}

// The pet window's layout: the doll a square at the left, the behaviour
// buttons squares of (height - 20) along the bottom from the right, the
// status widget in between; the effect panels above the window.
void Layout(const PetWindow* p) {
    const FrameId f = p->frame;
    FrameSize size{0, 0};
    FrameGetGeometry(f, nullptr, &size, nullptr, nullptr);
    const float w = size.width, h = size.height;
    float left = 0;
    if (const FrameId doll = FrameGetChild(f, GM_PET_COMMANDER_CHILD_DOLL)) {
        FrameSetRect(doll, {0, 0}, {h, h});
        left = h + kTrim;
    }
    // Clamped so that a window lower than 20 gives buttons of size 0 instead of negative ones.
    const float side = std::max(0.0f, h - kBelowButtons);
    float right = w - kTrim;
    // Placed from the right edge inward, so button 0 ends up leftmost and right then marks the
    // limit for the status widget.
    for (uint32_t b : {2u, 1u, 0u}) {
        right -= side;
        if (const FrameId btn = FrameGetChild(f, GM_PET_COMMANDER_CHILD_BEHAVIOUR + b))
            FrameSetRect(btn, {right, 0}, {side, side});
    }
    // The width is what the doll and the buttons leave over, and 0 when they leave nothing.
    if (const FrameId s = FrameGetChild(f, GM_PET_COMMANDER_CHILD_STATUS))
        FrameSetRect(s, {left, 0}, {std::max(0.0f, right - kTrim - left), h});
    if (const FrameId low = FrameGetChild(f, GM_PET_COMMANDER_CHILD_EFFECTS))
        FrameSetRect(low, {0, h + kEffectsLow}, {w, GM_EFFECT_ICON_SIZE});
    if (const FrameId high = FrameGetChild(f, GM_PET_COMMANDER_CHILD_UPKEEP))
        FrameSetRect(high, {0, h + kEffectsLow + GM_EFFECT_ICON_SIZE + kEffectsHigh}, {w, GM_EFFECT_ICON_SIZE});
}

// A behaviour button's question (a notification from child 0..2).
void Answer(PetWindow* p, const FrameNotifyRecord* n) {
    auto* reply = reinterpret_cast<uint32_t*>(n->lparam);
    switch (n->code) {
    case GM_PET_ASK_PET:
        if (reply) *reply = p->pet;
        break;
    case GM_PET_ASK_BEHAVIOUR:
        // A wparam of 1 asks what to show, 0 asks for the stored mode. With behaviour 2 and target
        // 57 the first gives 0, which lights the lock button, and the second gives 2, the mode to
        // return to. An unknown behaviour of -1 is reported as 0.
        if (reply) *reply = (p->target && n->wparam) ? 0 : uint32_t(std::max(p->behaviour, 0));
        break;
    case GM_PET_ASK_TARGET:
        if (reply) *reply = p->target;
        break;
    // Sets the target at once, ahead of any notification about it; the kNoteBehaviour case depends
    // on it.
    case GM_PET_TELL_TARGET: p->target = uint32_t(n->wparam); break;
    default: break;
    }
}

// ---------------------------------------------------------------- buttons
struct PetButton {
    // A button knows just its own mode, 0 to 2; the pet, the current mode and the target belong to
    // the window and are asked for each time.
    FrameId  frame = 0;
    uint32_t behaviour = 0;
};

// Sends a question to the parent window and waits for the reply in place. The reply starts as all
// ones, so a parent that does not answer is told apart from an answer of 0; in that case out is
// left untouched, which is why callers preset it.
bool Ask(FrameId button, uint32_t code, uintptr_t value, uint32_t* out) {
    uint32_t reply = ~0u;
    FrameNotifyParent(button, code, value, reinterpret_cast<uintptr_t>(&reply));
    if (reply == ~0u) return false;
    *out = reply;
    return true;
}

void ButtonTip(const PetButton* b) {
    // Buttons 1 and 2 have fixed texts, the first id and the one after it. Only button 0 depends
    // on the pet and its locked target.
    if (b->behaviour != 0) {
        UiTipSetText(b->frame, 0, TextEncodeId(GM_PET_BEHAVIOUR_TEXT_FIRST + b->behaviour - 1));
        return;
    }
    uint32_t pet = 0, target = 0;
    CharCliPetRecord record{};
    // Without a known pet there is nothing to describe, so an earlier tip is removed too.
    if (!Ask(b->frame, GM_PET_ASK_PET, 0, &pet) || !pet || !CharCliPetFind(pet, &record)) {
        FrameClearTooltip(b->frame);
        return;
    }
    Ask(b->frame, GM_PET_ASK_TARGET, 0, &target);
    const uint16_t* text = GmCommanderTargetText(pet, target);
    UiTipSetText(b->frame, 0, text ? text : TextEncodeId(GM_PET_BEHAVIOUR_TEXT_LOCK));
}

// The lock button is shown while the pet exists and either a target is
// locked or the current target is a foe.
void ButtonVisibility(const PetButton* b) {
    // Buttons 1 and 2 are never hidden here.
    if (b->behaviour != 0) return;
    uint32_t pet = 0, target = 0;
    CharCliPetRecord record{};
    const bool known = Ask(b->frame, GM_PET_ASK_PET, 0, &pet) && pet && CharCliPetFind(pet, &record);
    Ask(b->frame, GM_PET_ASK_TARGET, 0, &target);
    FrameShow(b->frame, known && (target || GmAgentIsFoe(AvGetTargetOrCandidate())));
}

void ButtonDraw(const PetButton* b, const FrameContentRecord* paint) {
    uint32_t target = 0, behaviour = 0;
    Ask(b->frame, GM_PET_ASK_TARGET, 0, &target);
    // The 1 asks for the mode to show, so a locked pet lights button 0 whatever its stored mode
    // is.
    if (!Ask(b->frame, GM_PET_ASK_BEHAVIOUR, 1, &behaviour)) {
        LogMsgA(LOG_LEVEL_ERROR, "Pet commander: a behaviour button outside its window is not drawn");
        return;
    }
    // Each mode has two neighbouring pictures, plain then selected: button 1 uses 2 or, when it is
    // the current mode, 3.
    GmCommanderButtonDraw(b->frame, g_art, paint, b->behaviour * 2 + (behaviour == b->behaviour ? 1 : 0));
}

}  // namespace

// Carries out a button for both the mouse and the first user message. Buttons 1 and 2 send their
// mode with target 0, which also drops a lock. Button 0 locks on the current target, or undoes the
// lock if that target is already locked or there is none.
void GmPetApply(FrameId button) {
    const PetButton* b = GmLive<PetButton>::Find(button);
    uint32_t pet = 0;
    if (!b || !Ask(button, GM_PET_ASK_PET, 0, &pet) || !pet) return;
    uint32_t behaviour = b->behaviour, target = 0;
    if (behaviour == 0) {
        uint32_t locked = 0;
        Ask(button, GM_PET_ASK_TARGET, 0, &locked);
        target = AvGetTargetOrCandidate();
        // Example with stored mode 2 and 57 locked: pressing with 57 still selected sends target 0
        // and mode 2, pressing with 60 selected sends target 60 and mode 0.
        if (!target || target == locked) {
            target = 0;
            Ask(button, GM_PET_ASK_BEHAVIOUR, 0, &behaviour);
        }
    }
    // Keeps the mode that is sent within 0 to 2.
    if (behaviour > 2) behaviour = 0;
    // The window must learn the target before the commands go out. It ignores behaviour
    // notifications while it holds a target, so after an unlock the old target would make it miss
    // the new mode.
    FrameNotifyParent(button, GM_PET_TELL_TARGET, target, 0);
    CharCliSendCommanderTarget(pet, target);
    CharCliSendCommanderMode(pet, behaviour);
}

uint32_t GmPetCommanderProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    PetWindow* p = GmLive<PetWindow>::Find(frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(p == nullptr);
        // The creation parameter is the pet's agent id, fixed for the life of the window.
        p = GmLive<PetWindow>::Add(new PetWindow{frame, uint32_t(w)});
        Build(p);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (p) GmLive<PetWindow>::Remove(p);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLOSE_QUERY:
        // Listeners are told of the closing while the window still knows its pet; the message then
        // goes on to the normal handling.
        if (p) GmCommanderBroadcastAgent(GM_PET_COMMANDER_NOTE_CLOSED, p->pet);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Only questions from the three buttons are answered here; notifications from other
        // children or with other codes pass on.
        if (p && n && n->childId <= GM_PET_COMMANDER_CHILD_BEHAVIOUR + 2 && n->code >= GM_PET_ASK_PET &&
            n->code <= GM_PET_TELL_TARGET) {
            Answer(p, n);
            return 0;
        }
        break;
    }
    case FRAME_MSG_CLIENT_RECT: {
        // The rest of the chain runs first, and the children are laid out only if the frame is
        // still valid afterwards.
        const uint32_t r = FrameCallNext(rec, w, l);
        if (p && FrameIsValid(frame)) Layout(p);
        return r;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        // The window has a fixed size and ignores the space on offer.
        if (q && q->answer) q->answer[0] = kWidth, q->answer[1] = kHeight;
        return 0;
    }
    case GM_PET_COMMANDER_MSG_GET_PET:
        // Nothing is written when the window has no state, so the asker has to preset its
        // variable.
        if (auto* out = reinterpret_cast<uint32_t*>(w); out && p) *out = p->pet;
        return 0;
    case kNoteGone:
        // The destroy message removes the window's state, so p must not be used after this call.
        if (p && uint32_t(w) == p->pet) FrameDestroy(frame);
        return 0;
    case kNoteBehaviour:
        // While a target is locked the mode is left alone: it is the one to go back to, and the
        // mode 0 sent along with a lock must not overwrite it.
        if (p && Word(w, 0) == p->pet && !p->target) {
            const uint32_t behaviour = Word(w, 1);
            // Modes index the three buttons, so a larger value is logged and the last good one
            // kept.
            if (behaviour > 2) {
                LogMsgA(LOG_LEVEL_ERROR, "Pet commander: pet %u got behaviour %u; ignored", p->pet, behaviour);
                return 0;
            }
            p->behaviour = int32_t(behaviour);
            RedrawButtons(p);
        }
        return 0;
    case kNoteLocked:
        if (p && Word(w, 0) == p->pet) {
            p->target = Word(w, 1);
            RedrawButtons(p);
        }
        return 0;
    case kNoteRenamed:
        if (p && uint32_t(w) == p->pet) Retitle(p);
        return 0;
    // Each pet window gets this broadcast, and only the one showing the asked pet writes. None
    // writes 0, so the asker's preset 0 means not open.
    case GM_PET_COMMANDER_NOTE_IS_OPEN:
        if (const auto* q = reinterpret_cast<const GmCommanderQuery*>(w); p && q && q->agent == p->pet && q->reply)
            *q->reply = 1;
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// When the window has no live state, out is left as it was.
bool GmPetCommanderGetState(FrameId window, GmPetCommanderState* out) {
    const PetWindow* p = GmLive<PetWindow>::Find(window);
    if (!p) return false;
    *out = {p->pet, p->behaviour, p->target};
    return true;
}

uint32_t GmPetBehaviorBtnProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    PetButton* b = GmLive<PetButton>::Find(frame);
    switch (rec->msg) {
    // The art is tied to the procedure, not to a single button, so it is acquired and released
    // once for all of them.
    case FRAME_MSG_PROC_FIRST_USE:
        GmCommanderArtAcquire(&g_art, GM_AGENT_BEHAVIOUR_ART, 128, 64, 6, GM_PET_HIGHLIGHT_ART);
        break;
    case FRAME_MSG_LAST_FRAME_GONE: GmCommanderArtRelease(&g_art); break;
    case FRAME_MSG_CREATE:
        ASSERT(b == nullptr && w <= 2);
        b = GmLive<PetButton>::Add(new PetButton{frame, uint32_t(w)});
        FrameSetMouseMask(frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
        // Only the lock button depends on the current selection, so the other two do not listen
        // for it.
        if (b->behaviour == 0) FrameRegisterBroadcast(frame, kNoteTarget);
        ButtonTip(b);
        break;
    case FRAME_MSG_DESTROY:
        if (b) GmLive<PetButton>::Remove(b);
        break;
    case FRAME_MSG_PAINT:
        if (b) {
            ButtonDraw(b, reinterpret_cast<const FrameContentRecord*>(w));
            // The tip of button 0 names the locked target. Renewing it with each paint keeps it
            // right after the window's RedrawButtons, which tells the buttons nothing else.
            ButtonTip(b);
        }
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (b && m && m->button == FRAME_BUTTON_LEFT) GmPetApply(frame);
        return 0;
    }
    case FRAME_MSG_HOVER: FrameInvalidate(frame); break;
    // Lets other code press the button by message, with the same effect as a left click.
    case FRAME_MSG_FIRST_USER:
        if (b) GmPetApply(frame);
        return 0;
    case kNoteTarget:
        if (b) {
            // A new selection can change whether the lock button is shown, what its tip says and
            // how it looks, so all three are renewed.
            ButtonVisibility(b);
            ButtonTip(b);
            FrameInvalidate(frame);
        }
        return 0;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// ---------------------------------------------------------------- the view's cases
namespace {

constexpr uint32_t kViewNotes[] = {GM_PET_COMMANDER_NOTE_CLOSE, GM_PET_COMMANDER_NOTE_OPEN,
                                   GM_PET_COMMANDER_NOTE_TOGGLE};

// Goes through the eight pet window kinds and asks each open window for its pet, instead of
// working out the kind from the owner. A window is thus found even when the pet's record is
// already gone or its owner can no longer be traced.
void ClosePetWindows(FrameId view, uint32_t pet) {
    for (uint32_t kind = GM_WINDOW_PET_COMMANDER_PLAYER; kind <= GM_WINDOW_PET_COMMANDER_PLAYER + 7; ++kind) {
        const FrameId window = FrameGetChild(view, GmWindowChildId(kind));
        // Preset for each window, since a window without state leaves it unwritten.
        uint32_t shown = 0;
        if (window) FrameSendMessage(window, GM_PET_COMMANDER_MSG_GET_PET, reinterpret_cast<uintptr_t>(&shown), 0);
        if (window && shown == pet) GmViewToggleWindow(view, kind, false, 0);
    }
}

// The pet commander kind of a pet's owner: the player's own, else the one
// of its hero's commander slot.
bool KindOfPet(uint32_t pet, uint32_t* kind) {
    CharCliPetRecord record{};
    if (!pet || !CharCliPetFind(pet, &record)) return false;
    if (record.owner == CharCliGetControlledAgent()) {
        *kind = GM_WINDOW_PET_COMMANDER_PLAYER;
        return true;
    }
    const CharCliHeroRecord* hero = CharCliHeroFindByAgent(record.owner);
    // The hero records live in the game UI context, so its existence is checked before the lookup.
    const GmHeroCommander* slot = hero && GmContextExists() ? GmHeroCommanderFind(hero->hero) : nullptr;
    // Only slots 0 to 6 have a window kind; slot 3, for instance, gives the kind of hero 0 plus 3.
    // A hero without a record has none, and its pet's window is not opened.
    if (!slot || slot->slot >= GM_HERO_COMMANDER_SLOTS) return false;
    *kind = GM_WINDOW_PET_COMMANDER_HERO0 + slot->slot;
    return true;
}

// The pet is passed on as the parameter of the opened window. A pet whose owner has no window kind
// is logged and otherwise ignored.
void OpenPetWindow(FrameId view, uint32_t pet) {
    uint32_t kind = 0;
    if (KindOfPet(pet, &kind)) GmViewToggleWindow(view, kind, true, pet);
    else LogMsgA(LOG_LEVEL_NOTICE, "Pet commander: agent %u is no pet of the player or a hero; nothing opened", pet);
}

}  // namespace

void GmPetCommanderSubscribe(FrameId view, bool on) { GmSubscribe(view, kViewNotes, on); }

// Returns true for the three requests it handles and false for the rest, which the caller may then
// offer elsewhere; result is 0 in both cases.
bool GmPetCommanderViewMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    const FrameId view = rec->frame;
    // The party rows send the double click and click as one-word records,
    // the pet commander keys the toggle with the pet itself.
    switch (rec->msg) {
    case GM_PET_COMMANDER_NOTE_CLOSE: ClosePetWindows(view, Word(w, 0)); return true;
    case GM_PET_COMMANDER_NOTE_OPEN: OpenPetWindow(view, Word(w, 0)); return true;
    case GM_PET_COMMANDER_NOTE_TOGGLE: {
        const uint32_t pet = uint32_t(w);
        // Stays 0 unless a window showing this pet answers the broadcast, and that decides between
        // closing and opening.
        uint32_t open = 0;
        const GmCommanderQuery ask{pet, &open};
        FrameBroadcast(GM_PET_COMMANDER_NOTE_IS_OPEN, reinterpret_cast<uintptr_t>(&ask), sizeof ask);
        if (open) ClosePetWindows(view, pet);
        else OpenPetWindow(view, pet);
        return true;
    }
    default: return false;
    }
}
