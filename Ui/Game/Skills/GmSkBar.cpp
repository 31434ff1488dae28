/*
 * Draws a bar of eight skill slots and turns clicks, drags and drops on them into skill use or bar
 * changes. GmSkBarProc creates the slots, lays them out in a grid and passes the agent and the
 * border look down to them by message. A slot reads its skill from the client state by agent and
 * index, and forwards charge, recharge and overlays to its icon child. Client broadcasts update
 * single aspects through OnNote. Edits go out as requests that leave the slot's own fields alone;
 * the slot rereads them when kNoteBar arrives. A bar shows nothing until GM_SK_BAR_MSG_SET_AGENT
 * names an agent.
 */
#include "Ui/Game/Skills/GmSkBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Const/ConstSkill.h"
#include "Client/Const/PlaceholderConstSealedDeck.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Client/State/CommCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Gr/GrProc.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Controls/GmCtlSkProgress.h"
#include "Ui/Game/GmCoreAction.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Skills/GmSkHelpers.h"
#include "Ui/Game/Skills/GmTipSkill.h"

namespace {

// The child ids belong to a slot frame; in the bar frame, ids 0 to 7 are the slots themselves.
constexpr uint32_t kSlots = 8, kIconChild = 2, kDimChild = 0;
// The style bits a bar hands down to its slots. The border and one-row bits stay with the bar,
// which reads them from its own style.
constexpr uint32_t kSlotStyleBits = GM_SK_BAR_STYLE_TIPS_ALWAYS | GM_SK_BAR_STYLE_OUTPOST | GM_SK_BAR_STYLE_USABLE;
// kNoKey is both the length of the key table and the value for "no key bound", so it can't collide
// with a real index. kSkillAction plus the slot index is the action that uses a slot.
constexpr uint32_t kNoKey = 117, kSkillAction = 164;
constexpr uint32_t kPrefNoTips = 52;
constexpr uint32_t kDimColour = 0xA0000000u;  // black at alpha 160
// Notifications of the character client and the game view.
enum : uint32_t {
    // The codes from here to kNoteBar must stay consecutive: GmSkSlotProc registers them with one
    // loop over the range.
    kNoteAdrenalineTimer = 0x10000058,
    kNoteAdrenaline = 0x10000059,
    kNoteDisabled = 0x1000005A,
    kNotePending = 0x1000005B,
    kNoteActivating = 0x1000005C,
    kNoteRecharge = 0x1000005D,
    kNoteBar = 0x1000005E,
    kNotePrefFlag = 0x1000013E,
    kNoteSkillsWindow = 0x1000018A,
    kQuerySkillsWindow = 0x1000018B,
    kOpenSkillsWindow = 0x1000018C,
    kNoteHint = 0x10000199,
    kQueryHeroToggle = 0x1000019A,
    kMsgKeyTable = 63,
    kMsgHoverFrame = 65,
};

// ---------------------------------------------------------------- container
struct Bar {
    FrameId  frame;
    uint32_t agent = 0;
    // Both start outside the values SetLook is given, so the first call gets past its "unchanged"
    // test, and PaintBorder skips a variant above 3.
    uint32_t variant = 4, locked = 2;  // not set yet
};
Bar* BarOf(const FrameMsgRecord* rec) { return reinterpret_cast<Bar*>(*rec->userData); }

// The border art by archive file id: one 64 x 64 image for each of the
// horizontal and vertical bars, locked and unlocked.
struct BorderRow {
    // Indexed by the look's locked value: 1 takes the second file, anything else the first.
    uint32_t   file[2];    // locked, unlocked
    float      border[4];  // left, bottom, right, top
    uint32_t   anchors, align;
    FramePoint offset;
    bool       mirrorX, mirrorY;
};
// Indexed by variant: 0 lower half of the parent, 1 left half, 2 right half, 3 upper half. Rows 2
// and 3 reuse the art of rows 1 and 0 mirrored, so their uneven border widths and their offsets
// are exchanged to match.
const BorderRow kBorders[4] = {
    {{GM_SK_BAR_ART_LOCKED_HORZ, GM_SK_BAR_ART_UNLOCKED_HORZ}, {16, 11, 16, 7}, 10, 3, {0, 18}, false, false},
    {{GM_SK_BAR_ART_LOCKED_VERT, GM_SK_BAR_ART_UNLOCKED_VERT}, {11, 16, 7, 16}, 12, 10, {18, 0}, false, false},
    {{GM_SK_BAR_ART_LOCKED_VERT, GM_SK_BAR_ART_UNLOCKED_VERT}, {7, 16, 11, 16}, 10, 12, {-18, 0}, true, false},
    {{GM_SK_BAR_ART_LOCKED_HORZ, GM_SK_BAR_ART_UNLOCKED_HORZ}, {16, 7, 16, 11}, 3, 10, {0, -18}, false, true},
};

struct Grid {
    uint32_t columns, rows;
    float    cell;
};

// Picks the split of eight square cells that best fills w by h. A grid of c columns has 8 / c rows
// and so an aspect of c * c / 8: 0.125, 0.5, 2 and 8 for 1, 2, 4 and 8 columns. For 400 x 200 the
// aspect is 2, giving 4 columns, 2 rows and a cell of 100.
Grid GridFor(uint32_t style, float w, float h) {
    // Keeps the division by h below from running on zero; the cell size of 0 collapses the slots.
    if (h == 0) return {8, 1, 0};
    if (style & GM_SK_BAR_STYLE_ONE_ROW) return {8, 1, std::min(w / 8, h)};
    const float aspect = w / h;
    uint32_t best = 1;
    float    bestDiff = std::fabs(1.0f / 8 - aspect);
    for (uint32_t columns : {2u, 4u, 8u}) {
        const float diff = std::fabs(float(columns * columns) / 8 - aspect);
        // The strict comparison keeps the smaller column count on a tie: aspect 1.25 is 0.75 away
        // from both 0.5 and 2, and stays at 2 columns.
        if (diff < bestDiff) best = columns, bestDiff = diff;
    }
    const uint32_t rows = 8 / best;
    // The smaller of the two fits, so cells stay square and the grid stays inside the area.
    return {best, rows, std::min(w / float(best), h / float(rows))};
}

// Passes a changed look to the slots, which use the variant to place their tooltips, and repaints
// the bar for its border. The early return spares this work on moves that keep the bar in the same
// half of its parent.
void SetLook(Bar* b, uint32_t variant, uint32_t locked) {
    if (b->variant == variant && b->locked == locked) return;
    b->variant = variant, b->locked = locked;
    for (uint32_t i = 0; i < kSlots; ++i)
        if (const FrameId slot = FrameGetChild(b->frame, i)) FrameSendMessage(slot, GM_SK_SLOT_MSG_SET_LOOK, variant, locked);
    FrameInvalidate(b->frame);
}

// Paints the frame art around the client area, not inside it: the rectangle grows by the row's
// border widths, with the y axis pointing up.
void PaintBorder(const Bar* b, uint32_t style, const FrameContentRecord* c) {
    if (!(style & GM_SK_BAR_STYLE_BORDER) || b->variant > 3 || !(c->layers & 1)) return;
    const BorderRow& row = kBorders[b->variant];
    FrameRect r{c->client[0] - row.border[0], c->client[1] - row.border[1], c->client[2] + row.border[2],
                c->client[3] + row.border[3]};
    // Exchanged edges mirror the image.
    if (row.mirrorX) std::swap(r.left, r.right);
    if (row.mirrorY) std::swap(r.bottom, r.top);
    char16_t name[4];
    // The bar sets locked to 1 in instance type 0, and that value selects the unlocked art.
    FileNameFromId(row.file[b->locked == 1 ? 1 : 0], name);
    FrameAddBorderImageThirds(b->frame, r, name, {64, 64}, 0, 0, 0, nullptr);
}

// ---------------------------------------------------------------- slots
struct Slot {
    FrameId  frame;
    // The creation style, kept because helpers such as Usable and SetDimmed get the slot without
    // the message record.
    uint32_t style;
    uint32_t agent = 0, index = 0;
    bool     dimmed = false;
    // The copy number tells apart several copies of one skill on the same bar; the pending,
    // activating and recharge notes name a slot by skill and copy, not by index.
    uint32_t skill = 0, copy = 0;
    uint32_t variant = 0, locked = 0;
    // Held in the slot because the icon is sent its address, not its values; the same goes for
    // adrenalineTimer and recharge.
    GmSkImageCharge charge{};
    float    adrenalineTimer = 0;
    int32_t  dragPointer = -1;  // during an own drag: 1 accepting, 0 refusing, -1 not set
    GmSkImageTimes recharge{};
};
Slot* SlotOf(const FrameMsgRecord* rec) { return reinterpret_cast<Slot*>(*rec->userData); }

FrameId Icon(const Slot* s) { return FrameGetChild(s->frame, kIconChild); }
// Does nothing while the icon doesn't exist, so the icon has to be created before the first
// Refresh or that state is lost.
void ToIcon(const Slot* s, uint32_t msg, uintptr_t value = 0) {
    if (const FrameId icon = Icon(s)) FrameSendMessage(icon, msg, value, 0);
}

bool Explorable() { return MsCliGetInstanceType() == 1; }
// The test for agent 0 comes first, so a slot without an agent is neither a hero's nor the
// player's own.
bool IsHeroBar(const Slot* s) { return s->agent && CharCliHeroFindByAgent(s->agent) != nullptr; }
bool IsOwnBar(const Slot* s) { return s->agent && s->agent == CharCliGetControlledAgent(); }
// True when a click may use the skill: the bar was created as usable, the slot is filled and the
// instance is explorable.
bool Usable(const Slot* s) { return (s->style & GM_SK_BAR_STYLE_USABLE) && s->skill && Explorable(); }

void ReadSlot(Slot* s) {
    // Cleared first, so a slot without an agent reads as empty instead of keeping its former
    // skill.
    s->skill = s->copy = 0;
    if (s->agent) CharCliSkillbarGet(s->agent, s->index, &s->skill, &s->copy);
}

// Sends the shown adrenaline with the skill's cost. A zero pointer takes the charge display away,
// for an empty slot or outside explorable instances.
void SendCharge(Slot* s) {
    if (!s->skill || !Explorable()) {
        ToIcon(s, GM_SK_IMAGE_MSG_CHARGE, 0);
        return;
    }
    s->charge = {CharCliSkillbarGetShownAdrenaline(s->agent, s->index), ConstSkillGet(s->skill)->adrenaline};
    ToIcon(s, GM_SK_IMAGE_MSG_CHARGE, reinterpret_cast<uintptr_t>(&s->charge));
}

// Converts the remaining milliseconds to seconds and pairs them with the skill's recharge. With
// 5500 ms left of a 20 second recharge it sends {5.5, 20}; an empty or recharged slot sends {0,
// 0}.
void SendRecharge(Slot* s) {
    const uint32_t ms = s->skill ? CharCliSkillbarGetRechargeRemaining(s->agent, s->index) : 0;
    if (ms == 0) {
        s->recharge = {0, 0};
    } else if (ms == 0x7FFFFFFFu) {
        // This reading marks a recharge without an end, so both values become infinite instead of
        // about 2.1 million seconds.
        s->recharge = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    } else {
        const float    remaining = float(ms) * 0.001f;
        const uint32_t total = ConstSkillGet(s->skill)->recharge;
        // The total is never less than the remainder: 25 seconds left on a 20 second skill sends
        // {25, 25}. A skill without a recharge of its own takes the remainder too.
        s->recharge = {remaining, total == CONST_SKILL_RECHARGE_NONE || float(total) < remaining ? remaining : float(total)};
    }
    ToIcon(s, GM_SK_IMAGE_MSG_RECHARGE, reinterpret_cast<uintptr_t>(&s->recharge));
}

// Rebuilds the tooltip from the current skill. Needed after a change of skill, of the slot's
// disabled state or of the preference that hides tips; GM_SK_BAR_STYLE_TIPS_ALWAYS overrides that
// preference.
void RefreshTooltip(const Slot* s) {
    if (!s->skill || (!(s->style & GM_SK_BAR_STYLE_TIPS_ALWAYS) && CtlGetServices().prGetFlag(kPrefNoTips))) {
        FrameClearTooltip(s->frame);
        return;
    }
    // The hint is 0 for a bar that isn't a hero's, 1 for an enabled hero slot and 2 for a disabled
    // one.
    uint32_t hint = 0;
    if (IsHeroBar(s)) hint = CharCliSkillbarIsSlotDisabled(s->agent, s->index) ? 2 : 1;
    const GmTipSkillData data{s->skill, hint, GM_TIP_SKILL_MODE_AGENT_RANK, s->agent, 0};
    FrameSetTooltip(s->frame, 0, GmTipSkillProc, &data, sizeof data);
}

// Brings the whole slot up to date from the client state. ReadSlot must come first, since the
// later steps go by s->skill. An empty slot still sends zeros, which clear the overlays its former
// skill left on the icon.
void Refresh(Slot* s) {
    ReadSlot(s);
    const bool has = s->skill != 0;
    ToIcon(s, GM_SK_IMAGE_MSG_SET_SKILL, s->skill);
    SendCharge(s);
    ToIcon(s, GM_SK_IMAGE_MSG_OVERLAY0, has && CharCliSkillbarIsSlotDisabled(s->agent, s->index) ? 1 : 0);
    ToIcon(s, GM_SK_IMAGE_MSG_LOOP, has && CharCliSkillbarIsSlotPending(s->agent, s->index) ? 1 : 0);
    ToIcon(s, GM_SK_IMAGE_MSG_OVERLAY10, has && CharCliSkillbarIsActiveSlot(s->agent, s->index) ? 1 : 0);
    SendRecharge(s);
    ToIcon(s, GM_SK_IMAGE_MSG_OVERLAY4, has && !GmSkIsSkillAvailable(s->skill) ? 1 : 0);
    ToIcon(s, GM_SK_IMAGE_MSG_HIGHLIGHT, Usable(s) ? 1 : 0);
    RefreshTooltip(s);
}

// Searches the key table for the action of this slot; slot 2 looks for action 166. The lowest key
// index wins when several are bound. Slots of other agents or of bars not meant for use send
// kNoKey, which replaces a key shown before.
void RefreshHotkey(const Slot* s) {
    uint32_t key = kNoKey;
    if ((s->style & GM_SK_BAR_STYLE_USABLE) && IsOwnBar(s)) {
        uint32_t table[kNoKey];
        FrameGetKeyTable(kNoKey, table);
        for (uint32_t k = 0; k < kNoKey && key == kNoKey; ++k)
            if (table[k] == kSkillAction + s->index) key = k;
    }
    ToIcon(s, GM_SK_IMAGE_MSG_KEY, key);
}

void ApplyTooltipPlacement(const Slot* s) {
    // The clamp keeps the index inside the four rows even for the bar's "not set yet" variant of
    // 4.
    const BorderRow& row = kBorders[std::min<uint32_t>(s->variant, 3)];
    FrameSetTooltipPlacement(s->frame, row.anchors, row.align, row.offset);
}

// Covers the slot with the translucent colour while the skills window is open. The material is
// built for each paint and its handle closed afterwards, so paints don't pile up handles.
uint32_t DimProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && rec->msg == FRAME_MSG_PAINT) {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (c->layers & 1) {
            HandleRecord* material = GrBuildColorMaterial(kDimColour, 0x3E0, 0);
            FrameAddImage(rec->frame, {c->client[0], c->client[1], c->client[2], c->client[3]}, material, {1, 1},
                          {0, 0}, 0, nullptr);
            HandleClose(material);
        }
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Dims a slot of an outpost bar while the skills window shows an agent; windowAgent 0 means no
// window.
void SetDimmed(Slot* s, uint32_t windowAgent) {
    const bool dimmed = (s->style & GM_SK_BAR_STYLE_OUTPOST) && windowAgent != 0;
    // Besides saving work, this keeps a second overlay from being created under the same child id
    // when the window moves from one agent to another.
    if (dimmed == s->dimmed) return;
    s->dimmed = dimmed;
    ToIcon(s, GM_SK_IMAGE_MSG_DIMMED, dimmed ? 1 : 0);
    if (dimmed) {
        const FrameId dim = FrameCreate(s->frame, 0x80, kDimChild, DimProc, 0, nullptr);
        // With all its mouse bits cleared the overlay takes no input, so clicks still reach the
        // slot beneath.
        FrameSetMouseMask(dim, 0, 0xFFFFFFFFu);
        FrameSetLayer(dim, 2);
    } else if (const FrameId dim = FrameGetChild(s->frame, kDimChild)) {
        FrameDestroy(dim);
    }
}

// Switches the slot to another agent. The field is set before Refresh and RefreshHotkey because
// both read the state through it.
void SetAgent(Slot* s, uint32_t agent) {
    s->agent = agent;
    ToIcon(s, GM_SK_IMAGE_MSG_SET_AGENT, agent);
    Refresh(s);
    RefreshHotkey(s);
    uint32_t windowAgent = 0;
    // Asks for the window's agent, since the window may have opened before this slot could hear
    // its note. The value stays 0 when nobody answers.
    FrameBroadcast(kQuerySkillsWindow, reinterpret_cast<uintptr_t>(&windowAgent), 0);
    SetDimmed(s, windowAgent);
}

// Handles a press of button 0; the first matching case wins: hero slot toggle, team ping, opening
// the skills window, using the skill, starting a drag. A slot with the outpost style therefore
// never starts a drag, and a usable slot can be dragged only outside explorable instances.
void Click(Slot* s, const FrameMouseRecord* m) {
    if (!m || m->button != 0) return;
    if (s->skill && IsHeroBar(s)) {
        uint32_t held = 0;
        FrameBroadcast(kQueryHeroToggle, reinterpret_cast<uintptr_t>(&held), 0);
        // Set by whoever answers the query; without an answer the click goes on as an ordinary
        // one.
        if (held) {
            CharCliSendMsg28(s->agent, s->index);
            return;
        }
    }
    if (GmCoreActionCallKeyDown() && MsCliGetInstanceType() == 0) {
        CharCliSendTeamPing(9, s->agent);
        return;
    }
    if (s->style & GM_SK_BAR_STYLE_OUTPOST) {
        const uint32_t agent = s->agent;
        FrameBroadcast(kOpenSkillsWindow, reinterpret_cast<uintptr_t>(&agent), 0);
        return;
    }
    if (Usable(s)) {
        if (IsOwnBar(s)) GmSkUseSkill(s->agent, s->index);
        else if (IsHeroBar(s)) {
            // A hero slot that is already active is sent without a target; any other goes at the
            // current target or candidate.
            if (CharCliSkillbarIsActiveSlot(s->agent, s->index)) CharCliSkillUse(s->agent, s->index);
            else CharCliSkillUseAt(s->agent, s->index, AvGetTargetOrCandidate());
        }
        // Returns even if the bar is neither the player's nor a hero's, so a usable slot in an
        // explorable instance doesn't fall through to the drag.
        return;
    }
    if (!s->skill) return;
    FrameSize size{0, 0};
    // The dragged image gets the icon's own size and hangs centred on the pointer.
    if (const FrameId icon = Icon(s)) FrameGetGeometry(icon, nullptr, &size, nullptr, nullptr);
    if (const FrameId cursor = FrameAttachCursorFrame(0, GmCtlSkImageProc, 0, size.width, size.height,
                                                      size.width / 2, size.height / 2))
        FrameSendMessage(cursor, GM_SK_IMAGE_MSG_SET_SKILL, s->skill, 0);
    // The source slot lets the target tell a swap within the bar from a skill dragged out of the
    // list.
    const GmSkDragBlock block{s->skill, s->agent, s->index};
    FrameBeginDrag(s->frame, m->button, 0, GM_SK_DRAG_TYPE, &block, sizeof block);
}

// Returns the payload only for skill drags that carry data; callers ignore the rest, so other
// kinds of drag pass over a slot without effect.
const GmSkDragBlock* DragBlock(const FrameDragRecord* d) {
    return d && d->value == GM_SK_DRAG_TYPE && d->data ? static_cast<const GmSkDragBlock*>(d->data) : nullptr;
}

// In a drop query the result field holds the address to answer through, while DragMoved and
// DragEnded read the same field as the answer itself.
void Answer(const FrameDragRecord* d, uint32_t answer) {
    if (d->result) *reinterpret_cast<int32_t*>(d->result) = int32_t(answer);
}

// Accepts a skill of the same agent that differs from the one here. A skill from the list is
// refused outside instance type 0, while a swap between slots is allowed there too. The overlay
// shows the verdict on the icon.
void DropQuery(const Slot* s, const FrameDragRecord* d) {
    const GmSkDragBlock* b = DragBlock(d);
    if (!b) return;
    const bool accepted = s->agent && b->owner == s->agent && b->skill != s->skill &&
                          !(MsCliGetInstanceType() != 0 && b->sourceSlot == GM_SK_DRAG_SLOT_LIST);
    ToIcon(s, GM_SK_IMAGE_MSG_OVERLAY14, accepted ? 1 : 0);
    Answer(d, accepted ? uint32_t(GM_SK_DROP_ACCEPT) : 0u);
}

void Drop(Slot* s, const FrameDragRecord* d) {
    const GmSkDragBlock* b = DragBlock(d);
    if (!b) return;
    if (b->sourceSlot == GM_SK_DRAG_SLOT_LIST) {
        GmSkBarPlaceSkill(reinterpret_cast<GmSkSlot*>(s), b->skill);
    } else if (b->sourceSlot < kSlots) {
        uint32_t skill = 0, copy = 0;
        CharCliSkillbarGet(s->agent, b->sourceSlot, &skill, &copy);
        // The bar may have changed during the drag, so the swap is requested only if the source
        // slot still holds the dragged skill.
        if (skill == b->skill) CharCliSkillbarRequestSwap(s->agent, b->sourceSlot, s->index);
    }
    ToIcon(s, GM_SK_IMAGE_MSG_OVERLAY14, 0);
}

// The pointer during the slot's own drag: the accepting image while a
// target takes the skill, else the refusing one under its overlay.
void DragMoved(Slot* s, const FrameDragRecord* d) {
    if (!DragBlock(d)) return;
    const int32_t accepting = d->result ? 1 : 0;
    if (accepting == s->dragPointer) return;  // the pointer shows it already
    s->dragPointer = accepting;
    char16_t name[4];
    FileNameFromId(d->result ? GM_SK_BAR_CURSOR_ACCEPT : GM_SK_BAR_CURSOR_REFUSE, name);
    FrameSetCursorFile(s->frame, name, 0, 0);
    if (d->result) return;
    FileNameFromId(GM_SK_BAR_CURSOR_REFUSE_OVERLAY, name);
    FrameAddCursorOverlay(s->frame, name);
}

void DragEnded(Slot* s, const FrameDragRecord* d) {
    if (!DragBlock(d)) return;
    // The target's answer may ask for removal, which empties this slot, the source of the drag.
    if (d->result == GM_SK_DROP_REMOVE) CharCliSkillbarRequestSetSlot(s->agent, s->index, 0, 0);
    FrameResetCursor(s->frame);
    // Back to "not set", so the first move of the next drag sets the pointer image again.
    s->dragPointer = -1;
    FrameDetachCursorFrame();
}

// The meaning of wparam depends on the code: an agent id for kNoteAdrenaline and kNoteBar, a plain
// value for kNoteSkillsWindow and kNoteHint, otherwise a pointer to words that start with the
// agent or the preference. So w may be read only in the cases that carry a pointer.
void OnNote(Slot* s, uint32_t code, uintptr_t wparam) {
    const auto* w = reinterpret_cast<const uint32_t*>(wparam);
    switch (code) {
    case kNoteAdrenalineTimer:
        if (w && w[0] == s->agent) {
            // The word holds the bits of a float; memcpy takes them over without a numeric
            // conversion.
            std::memcpy(&s->adrenalineTimer, &w[1], sizeof(float));
            ToIcon(s, GM_SK_IMAGE_MSG_COUNTDOWN, reinterpret_cast<uintptr_t>(&s->adrenalineTimer));
        }
        break;
    case kNoteAdrenaline:
        if (wparam == s->agent) SendCharge(s);
        break;
    case kNoteDisabled:
        if (w && w[0] == s->agent && w[1] == s->index) {
            ToIcon(s, GM_SK_IMAGE_MSG_OVERLAY0, w[2] ? 1 : 0);
            RefreshTooltip(s);
        }
        break;
    case kNotePending:
    case kNoteActivating:
        // The test for a filled slot matters because an empty one has skill and copy 0 and would
        // match a note carrying zeros.
        if (w && w[0] == s->agent && w[1] == s->skill && w[2] == s->copy && s->skill)
            ToIcon(s, code == kNotePending ? GM_SK_IMAGE_MSG_LOOP : GM_SK_IMAGE_MSG_OVERLAY10, w[3] ? 1 : 0);
        break;
    case kNoteRecharge:
        if (w && w[0] == s->agent && w[1] == s->skill && w[2] == s->copy && s->skill) {
            // Words 3 and 4 are floats that replace the pair SendRecharge worked out, so the
            // display follows the note without another query.
            std::memcpy(&s->recharge.remaining, &w[3], sizeof(float));
            std::memcpy(&s->recharge.total, &w[4], sizeof(float));
            ToIcon(s, GM_SK_IMAGE_MSG_RECHARGE, reinterpret_cast<uintptr_t>(&s->recharge));
        }
        break;
    case kNoteBar:
        if (wparam == s->agent) {
            const uint32_t before = s->skill;
            Refresh(s);
            // The capture effect plays when a different skill arrives during play, not when the
            // same one is merely refreshed or the slot is emptied.
            if (s->skill && s->skill != before && Explorable()) ToIcon(s, GM_SK_IMAGE_MSG_CAPTURE);
        }
        break;
    case kNotePrefFlag:
        if (w && w[0] == kPrefNoTips) RefreshTooltip(s);
        break;
    case kNoteSkillsWindow: SetDimmed(s, uint32_t(wparam)); break;
    case kNoteHint:
        // Hint numbers 6 to 13 stand for slots 0 to 7 of the player's own bar.
        if (wparam == s->index + 6 && IsOwnBar(s)) ToIcon(s, GM_SK_IMAGE_MSG_CAPTURE);
        break;
    default: break;
    }
}

// Walks up the parents, so a frame counts as inside itself; an empty or invalid frame ends the
// walk with false.
bool InsideOf(FrameId frame, FrameId ancestor) {
    for (FrameId f = frame; f && FrameIsValid(f); f = FrameGetParent(f))
        if (f == ancestor) return true;
    return false;
}

// Owned copies of a skill the bar may hold; 0: it takes none.
uint32_t OwnedCopies(const Slot* s, uint32_t skill) {
    const uint32_t map = MsCliGetMapId();
    const uint32_t seed = CtlGetServices().prGetValue(GM_SK_PREF_VALUE_SEALED_SEED);
    if (IsOwnBar(s)) {
        // The map rules come before the account's unlocks: an all-skills map grants one copy of
        // anything, and a sealed map with a seed goes by the deck alone.
        if (ConstSealedDeckIsAllSkillsMap(map)) return 1;
        if (ConstSealedDeckIsSealedMap(map) && seed) {
            const SkillDef* d = ConstSkillGet(skill);
            const uint32_t  onePerBar = (d->flags & 0x4) ? 1 : 0;
            // The deck is asked under the skill's own profession and under profession 0; either
            // match grants one copy.
            return ConstSealedDeckContains(skill, seed, d->profession, onePerBar) ||
                           ConstSealedDeckContains(skill, seed, 0, onePerBar)
                       ? 1
                       : 0;
        }
        // The unlock state serves as the number of copies, which GmSkBarPlaceSkill compares with
        // the copies already on the bar.
        return CharCliSkillGetUnlockState(skill);
    }
    // A hero may hold one copy of any skill; the bar of any other agent takes none, so nothing can
    // be placed there.
    return IsHeroBar(s) ? 1 : 0;
}

}  // namespace

// Requests a skill for this slot, choosing its copy number and clearing slots that conflict. It
// does nothing for skill 0, the skill already here, a slot without an agent or a skill with no
// owned copy.
void GmSkBarPlaceSkill(GmSkSlot* handle, uint32_t skill) {
    auto* s = reinterpret_cast<Slot*>(handle);
    ASSERT(s != nullptr);
    if (!skill || skill == s->skill || !s->agent) return;
    const SkillDef* d = ConstSkillGet(skill);
    // Replacements happen before copies and conflicts are worked out, so those go by the id that
    // is really requested.
    if (d->altSkill != CONST_SKILL_NONE && (d->flags & 0x400000)) skill = d->altSkill;
    if (skill == 3068) skill = 411;
    const uint32_t owned = OwnedCopies(s, skill);
    if (!owned) return;
    uint32_t bar[kSlots] = {}, used = 0, copyZeroSlot = kSlots;
    // Reads all eight slots, as the conflict check needs the full bar. Running downwards leaves
    // copyZeroSlot at the lowest slot that holds copy 0.
    for (uint32_t i = kSlots; i-- > 0;) {
        uint32_t copy = 0;
        CharCliSkillbarGet(s->agent, i, &bar[i], &copy);
        if (bar[i] != skill) continue;
        // Copy numbers of 32 and up have no bit in the mask, and shifting by them would be
        // undefined.
        if (copy < 32) used |= 1u << copy;
        if (copy == 0) copyZeroSlot = i;
    }
    // Finds the lowest copy number not on the bar. With copies 0 and 1 placed, used is 3 and free
    // becomes 2: an owner of two has none left, while an owner of three gets copy 2.
    uint32_t free = 0;
    while (free < 32 && (used >> free & 1)) ++free;
    if (free == owned) {
        // Every owned copy is on the bar: the skill moves here.
        if (copyZeroSlot < kSlots) CharCliSkillbarRequestSetSlot(s->agent, copyZeroSlot, 0, 0);
        CharCliSkillbarRequestSetSlot(s->agent, s->index, skill, 0);
        return;
    }
    // Bit i of the mask stands for slot i. Those slots are emptied before the new skill is
    // requested.
    const uint32_t conflicts = ConstSkillGetConflicts(skill, s->index, bar);
    for (uint32_t i = 0; i < kSlots; ++i) {
        if (!(conflicts >> i & 1)) continue;
        CharCliSkillbarRequestSetSlot(s->agent, i, 0, 0);
        // The name comes from the bar as read above, so it is still known after the request to
        // empty the slot.
        if (ConstSkillGet(bar[i])->flags & 0x80000)
            CommCliPostText(10, TextEncodeIdArgs(72196, TEXT_PARAM_NUM1, 3u, TEXT_PARAM_SEG1,
                                                 TextEncodeId(ConstSkillGet(bar[i])->nameText), TEXT_PARAM_END));
    }
    CharCliSkillbarRequestSetSlot(s->agent, s->index, skill, free);
}

// Runs one slot. Its state is created in FRAME_MSG_CREATE, with the slot index as wparam, and
// freed in FRAME_MSG_DESTROY; outside that span s is null, hence the tests.
uint32_t GmSkSlotProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    Slot* s = frame ? SlotOf(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(*rec->userData == 0);
        s = new Slot{frame, rec->style};
        s->index = uint32_t(wparam);
        ASSERT(s->index < kSlots);
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        // The icon comes before Refresh and RefreshHotkey, which send to it. It takes no mouse
        // input, so the slot gets the clicks and drops.
        const FrameId icon = FrameCreate(frame, 0x2080, kIconChild, GmCtlSkImageProc, 0, nullptr);
        FrameSetMouseMask(icon, 0, 0xFFFFFFFFu);
        FrameSetLayer(icon, 0);
        Refresh(s);
        ApplyTooltipPlacement(s);
        RefreshHotkey(s);
        FrameSetMouseMask(frame, FRAME_MOUSE_DROP, 0);
        FrameRegisterBroadcast(frame, kMsgKeyTable);
        if (s->style & GM_SK_BAR_STYLE_OUTPOST) FrameRegisterBroadcast(frame, kMsgHoverFrame);
        for (uint32_t code = kNoteAdrenalineTimer; code <= kNoteBar; ++code) FrameRegisterBroadcast(frame, code);
        FrameRegisterBroadcast(frame, kNotePrefFlag);
        FrameRegisterBroadcast(frame, kNoteSkillsWindow);
        FrameRegisterBroadcast(frame, kNoteHint);
        break;
    }
    case FRAME_MSG_DESTROY:
        delete s;
        *rec->userData = 0;
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam); info && s) {
            for (uint32_t child : {kIconChild, kDimChild})
                if (const FrameId f = FrameGetChild(frame, child)) FrameSetRect(f, {0, 0}, {info->width, info->height});
        }
        break;
    case FRAME_MSG_MOUSE_DOWN:
        if (s) Click(s, reinterpret_cast<const FrameMouseRecord*>(wparam));
        break;
    case FRAME_MSG_HOVER:
        // Without the outpost style a filled slot lights up by itself; with it, the whole bar
        // lights up through kMsgHoverFrame.
        if (s && !(s->style & GM_SK_BAR_STYLE_OUTPOST)) ToIcon(s, GM_SK_IMAGE_MSG_OVERLAY8, wparam && s->skill ? 1 : 0);
        break;
    case FRAME_MSG_DRAG_END:
        if (s) DragEnded(s, reinterpret_cast<const FrameDragRecord*>(wparam));
        break;
    case FRAME_MSG_DRAG_MOVE:
        if (s) DragMoved(s, reinterpret_cast<const FrameDragRecord*>(wparam));
        break;
    case FRAME_MSG_DROPPED:
        if (s) Drop(s, reinterpret_cast<const FrameDragRecord*>(wparam));
        break;
    case FRAME_MSG_DROP_TARGET:
        // A wparam of 0 means the drag has left the slot, so the accepting overlay goes.
        if (s && !wparam) ToIcon(s, GM_SK_IMAGE_MSG_OVERLAY14, 0);
        break;
    case FRAME_MSG_DROP_QUERY:
        if (s) DropQuery(s, reinterpret_cast<const FrameDragRecord*>(wparam));
        return 0;
    case kMsgKeyTable:
        if (s) RefreshHotkey(s);
        break;
    case kMsgHoverFrame:
        if (const auto* h = reinterpret_cast<const FrameHoverRecord*>(wparam); s && h)
            ToIcon(s, GM_SK_IMAGE_MSG_OVERLAY8, InsideOf(h->current, FrameGetParent(frame)) ? 1 : 0);
        break;
    case GM_SK_SLOT_MSG_SET_AGENT:
        if (s) SetAgent(s, uint32_t(wparam));
        return 0;
    case GM_SK_SLOT_MSG_SET_LOOK:
        if (s) {
            s->variant = uint32_t(wparam), s->locked = uint32_t(lparam);
            ApplyTooltipPlacement(s);
        }
        return 0;
    default:
        // Broadcast notes start at this value; smaller codes not handled above are just passed on.
        if (s && rec->msg >= 0x10000000) OnNote(s, rec->msg, wparam);
        break;
    }
    // Handling a message can destroy the frame, and then the record must not go on to the next
    // procedure.
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

// Runs the bar: it owns the Bar record, sizes and places the slots, picks the border look and
// relays the agent.
uint32_t GmSkBarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    Bar* b = frame ? BarOf(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(*rec->userData == 0);
        b = new Bar{frame};
        *rec->userData = reinterpret_cast<uintptr_t>(b);
        // The index is both the child id and the creation parameter, so child i is slot i.
        for (uint32_t i = 0; i < kSlots; ++i) FrameCreate(frame, rec->style & kSlotStyleBits, i, GmSkSlotProc, i, nullptr);
        // Comes after the slots exist so that they get the look too; the variant is a first value
        // until FRAME_MSG_MOVED picks one.
        SetLook(b, 0, MsCliGetInstanceType() == 0 ? 1 : 0);
        break;
    }
    case FRAME_MSG_DESTROY:
        delete b;
        *rec->userData = 0;
        break;
    case FRAME_MSG_PAINT:
        if (b) PaintBorder(b, rec->style, reinterpret_cast<const FrameContentRecord*>(wparam));
        break;
    case FRAME_MSG_MOVED:
        if (const auto* m = reinterpret_cast<const FrameMoveInfo*>(wparam); b && m) {
            // Compares the bar's centre with the parent's. A bar 500 x 60 at y 20 in a parent 1000
            // high has its centre at 50, below 500, and gets variant 0. A bar taller than wide is
            // judged by x instead; a square one counts as horizontal.
            uint32_t variant;
            if (m->height > m->width) variant = m->parentWidth / 2 >= m->x + m->width / 2 ? 1 : 2;
            else variant = m->parentHeight / 2 >= m->y + m->height / 2 ? 0 : 3;
            SetLook(b, variant, b->locked);
        }
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam); b && info) {
            const Grid g = GridFor(rec->style, info->width, info->height);
            for (uint32_t i = 0; i < kSlots; ++i)
                if (const FrameId slot = FrameGetChild(frame, i)) {
                    const uint32_t column = i % g.columns, row = i / g.columns;
                    // Rows count from the top while y points up: at height 200 with 4 columns and
                    // a cell of 100, slots 0 to 3 sit at y 100 and slots 4 to 7 at y 0.
                    FrameSetRect(slot, {float(column) * g.cell, info->height - float(row + 1) * g.cell}, {g.cell, g.cell});
                }
        }
        break;
    case FRAME_MSG_SIZE_QUERY:
        if (auto* q = reinterpret_cast<FrameSizeQuery*>(wparam); b && q) {
            // Answers with the size the grid really fills, using the same GridFor as the layout.
            // An offer of 500 x 200 gives 4 columns with a cell of 100, so the answer is 400 x
            // 200.
            const Grid g = GridFor(rec->style, q->availWidth, q->availHeight);
            q->answer[0] = float(g.columns) * g.cell;
            q->answer[1] = float(g.rows) * g.cell;
            return 0;
        }
        break;
    case GM_SK_BAR_MSG_SLOT_SIZE:
        // Slot 0 speaks for all, as the cells are equal; without a slot the caller's value stays
        // untouched.
        if (auto* out = reinterpret_cast<FrameSize*>(wparam); out)
            if (const FrameId slot = FrameGetChild(frame, 0)) FrameGetGeometry(slot, nullptr, out, nullptr, nullptr);
        return 0;
    case GM_SK_BAR_MSG_SET_AGENT:
        if (b) {
            b->agent = uint32_t(wparam);
            for (uint32_t i = 0; i < kSlots; ++i)
                if (const FrameId slot = FrameGetChild(frame, i)) FrameSendMessage(slot, GM_SK_SLOT_MSG_SET_AGENT, b->agent, 0);
        }
        return 0;
    default: break;
    }
    if (frame && !FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

// Adds the player's skill bar and the warm-up display to the game view. The instance type is read
// once here, so the outpost style stays as it was when the bar was created.
void GmViewCreateSkillBar(FrameId view) {
    const uint32_t style = GM_SK_BAR_STYLE_USABLE | GM_SK_BAR_STYLE_BORDER |
                           (MsCliGetInstanceType() == 0 ? uint32_t(GM_SK_BAR_STYLE_OUTPOST) : 0u);
    if (const FrameId bar = GmViewCreateChild(view, style, GM_SK_BAR_CHILD_ID, 0, GmSkBarProc, 0, u"SkillBar")) {
        FrameSetTitle(bar, TextEncodeId(745));
        // Sent after creation because the slots start without an agent and stay empty until they
        // are given one.
        FrameSendMessage(bar, GM_SK_BAR_MSG_SET_AGENT, CharCliGetControlledAgent(), 0);
    }
    if (const FrameId warmup = GmViewCreateChild(view, 0, GM_SK_WARMUP_CHILD_ID, 1, GmSkWarmupProc, 0, u"SkillWarmup"))
        FrameSetTitle(warmup, TextEncodeId(747));
}
