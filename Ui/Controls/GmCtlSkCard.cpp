/*
 * Shows one skill as a card with its icon, name, tag line, description and up to four statistics.
 * The procedure keeps a Card record in the frame's user data, and messages set its skill, flags
 * and agent. SetSkill updates the icon, rebuilds the statistic children and then calls
 * RefreshTexts, which fills the texts and picks the layout; changes of agent or tag and the
 * registered broadcasts need only RefreshTexts. A press with button 0 starts a drag of the skill
 * once the parent has had its say.
 */
#include "Ui/Controls/GmCtlSkCard.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Controls/GmCtlSkStat.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Client/Const/ConstSkill.h"

namespace {

// Skill 0 is an empty card. Agent 0 means no one's attribute rank applies, so the plain
// description is shown.
struct Card {
    FrameId  frame;
    uint32_t skill = 0, flags = 0, agent = 0;
};

Card* CardOf(FrameId f) { return reinterpret_cast<Card*>(FrameGetUserData(f)); }

// The card's two layouts, unless the form files bring their own: the icon
// at the top left, the name beside it, the tag line (tagged form) and the
// statistics below the name, the description filling the rest. The keys are
// the children's ids (FrameRegisterForm marks its controls so): an id with
// the marker bit in it would name no child, and nothing would be placed.
constexpr uint32_t kDesignW = 300, kDesignH = 145;
constexpr uint32_t kTL = FRAME_FORM_TOP | FRAME_FORM_LEFT, kTLR = kTL | FRAME_FORM_RIGHT;
constexpr uint32_t kAll = kTLR | FRAME_FORM_BOTTOM;

void ApplyForm(FrameId frame, bool tag) {
    // The tag line covers 22 to 38, so the tagged form moves the statistics from 24 to 40 and the
    // description from 48 to 60. The description's height follows: 145 - 4 - 60 = 81 with the tag,
    // 93 without.
    const int32_t statY = tag ? 40 : 24, descY = tag ? 60 : 48;
    // From left to right the statistics stand in the order 2, 3, 4, 1, spaced 54 apart. Each has a
    // fixed place, so one that was not created leaves a gap and the others do not move up.
    const FrameFormControl controls[] = {
        {GM_SK_CARD_CHILD_ICON, 4, 4, 40, 40, kTL, 0, 0},
        {GM_SK_CARD_CHILD_NAME, 50, 4, 246, 18, kTLR, 0, 0},
        {GM_SK_CARD_CHILD_TAG, 50, 22, 246, 16, kTLR, 0, 0},
        {GM_SK_CARD_CHILD_STAT2, 50, statY, 50, 16, kTL, 0, 0},
        {GM_SK_CARD_CHILD_STAT3, 104, statY, 50, 16, kTL, 0, 0},
        {GM_SK_CARD_CHILD_STAT4, 158, statY, 50, 16, kTL, 0, 0},
        {GM_SK_CARD_CHILD_STAT1, 212, statY, 50, 16, kTL, 0, 0},
        {GM_SK_CARD_CHILD_DESC, 4, descY, 292, uint32_t(kDesignH - 4 - descY), kAll, 0, 0},
    };
    FrameRegisterForm(frame, tag ? u"GmCtlSkList-Description-Tag" : u"GmCtlSkList-Description-NoTag", kDesignW,
                      kDesignH, uint32_t(sizeof controls / sizeof controls[0]), controls);
}

// The parameters live on this function's stack, so the child must copy what it needs while it is
// being created.
void MakeStat(FrameId frame, uint32_t childId, const char16_t* name, uint32_t skill, uint32_t type) {
    const GmCtlSkStatParams p{skill, type};
    FrameCreate(frame, 0, childId, GmCtlSkStatProc, reinterpret_cast<uintptr_t>(&p), name);
}

// Rebuilds everything that depends on skill, agent or tag flags from the record, so callers store
// the new value first. Text id 1 replaces both name and description when there is no skill.
void RefreshTexts(Card* c) {
    const FrameId frame = c->frame;
    const uint16_t* desc = !c->skill  ? TextEncodeId(1)
                           : c->agent ? GmCtlSkGetServices().descriptionAtRank(c->skill, GmCtlSkGetServices().attributeRank(c->skill, c->agent))
                                      : GmCtlSkGetServices().description(c->skill);
    CtlTextMlSetText(FrameGetChild(frame, GM_SK_CARD_CHILD_DESC), desc);
    CtlTextSetText(FrameGetChild(frame, GM_SK_CARD_CHILD_NAME),
                   TextEncodeId(c->skill ? ConstSkillGet(c->skill)->nameText : 1));
    const FrameId tag = FrameGetChild(frame, GM_SK_CARD_CHILD_TAG);
    // With both tag flags set, text 903 wins. The layout must change together with the tag's
    // enabled state, or the statistics would overlap the tag or leave a hole.
    if (c->flags & (GM_SKLIST_ENTRY_FLAG_TAG903 | GM_SKLIST_ENTRY_FLAG_TAG904)) {
        CtlTextSetText(tag, TextEncodeId((c->flags & GM_SKLIST_ENTRY_FLAG_TAG903) ? 903 : 904));
        FrameEnable(tag, true);
        ApplyForm(frame, true);
    } else {
        FrameEnable(tag, false);
        ApplyForm(frame, false);
    }
}

// Skill 0 clears the card: the old statistics are destroyed and none are made. Setting the current
// skill again returns at once and refreshes nothing.
void SetSkill(Card* c, uint32_t skill) {
    if (skill == c->skill) return;
    const FrameId frame = c->frame;
    c->skill = skill;
    const FrameId icon = FrameGetChild(frame, GM_SK_CARD_CHILD_ICON);
    FrameSendMessage(icon, GM_SK_IMAGE_MSG_SET_SKILL, skill, 0);
    FrameSendMessage(icon, GM_SK_IMAGE_MSG_OVERLAY4, GmCtlSkGetServices().isAvailable(skill) ? 0 : 1, 0);
    // The old statistics go first because the new ones reuse their child ids, and the new skill
    // may need fewer of them.
    for (uint32_t id : {GM_SK_CARD_CHILD_STAT1, GM_SK_CARD_CHILD_STAT4, GM_SK_CARD_CHILD_STAT3, GM_SK_CARD_CHILD_STAT2})
        if (const FrameId f = FrameGetChild(frame, id)) FrameDestroy(f);
    if (skill) {
        const SkillDef* d = ConstSkillGet(skill);
        // The definition holds a cost code, so it is decoded before being compared with zero.
        const bool energy = ConstSkillGetEnergyCost(d->energyCostCode) != 0;
        // Skill data with two costs, or an upkeep with a byte 54 value, is
        // shown by its first reading and logged once.
        static bool logged = false;
        if (!logged && ((energy && d->adrenaline) || (d->values[2][0] == 0x20000 && d->byte54))) {
            logged = true;
            LogMsgA(LOG_LEVEL_ERROR, "GmCtlSkCard: skill %u has conflicting statistics; the first is shown", skill);
        }
        // Both costs share one place; adrenaline is shown only when the energy cost is zero.
        if (energy) MakeStat(frame, GM_SK_CARD_CHILD_STAT2, u"SkillStat2", skill, 3);
        else if (d->adrenaline) MakeStat(frame, GM_SK_CARD_CHILD_STAT2, u"SkillStat2", skill, 1);
        if (d->activationTime != 0) MakeStat(frame, GM_SK_CARD_CHILD_STAT3, u"SkillStat3", skill, 5);
        // A recharge of 0x7FFFFFFF gets no statistic, just like zero.
        if (d->recharge != 0 && d->recharge != 0x7FFFFFFFu) MakeStat(frame, GM_SK_CARD_CHILD_STAT4, u"SkillStat4", skill, 6);
        // Three values compete for this place and the first match wins: a skill with 0x20000 here
        // and a nonzero byte54 gets type 7, not type 4.
        if (d->values[2][0] == 0x20000) MakeStat(frame, GM_SK_CARD_CHILD_STAT1, u"SkillStat1", skill, 7);
        else if (d->byte54) MakeStat(frame, GM_SK_CARD_CHILD_STAT1, u"SkillStat1", skill, 4);
        else if (d->byte52 && (d->flags & 1u)) MakeStat(frame, GM_SK_CARD_CHILD_STAT1, u"SkillStat1", skill, 9);
    }
    RefreshTexts(c);
    // Otherwise the new description would open at the scroll position of the previous one.
    CtlViewSetVScrollPos(FrameGetChild(frame, GM_SK_CARD_CHILD_DESC), 0);
}

void DragStart(Card* c, const FrameMouseRecord* m) {
    const FrameId frame = c->frame;
    if (!c->skill || !m || m->button != 0) return;
    // Starts as allowed, so a parent that does not answer the notification permits the drag.
    uint32_t allowed = 1;
    FrameNotifyParent(frame, GM_SK_CARD_NOTIFY_MAY_DRAG, reinterpret_cast<uintptr_t>(&allowed), 0);
    // The parent's handler may have destroyed this frame and with it the record, so this check
    // must come before c is read again. The same holds after the size notification.
    if (!allowed || !FrameIsValid(frame) || FrameIsDestroying(frame)) return;
    // The default the parent may overwrite. The cursor frame is held at its middle, 28, 28 for
    // this size.
    FrameSize size{56, 56};
    FrameNotifyParent(frame, GM_SK_CARD_NOTIFY_ICON_SIZE, reinterpret_cast<uintptr_t>(&size), 0);
    if (!FrameIsValid(frame) || FrameIsDestroying(frame)) return;
    if (const FrameId cursor = FrameAttachCursorFrame(0, GmCtlSkImageProc, 0, size.width, size.height, size.width / 2,
                                                      size.height / 2))
        FrameSendMessage(cursor, GM_SK_IMAGE_MSG_SET_SKILL, c->skill, 0);
    const GmSkDragBlock block{c->skill, c->agent, GM_SK_DRAG_SLOT_LIST};
    FrameBeginDrag(frame, m->button, 0, GM_SK_DRAG_TYPE, &block, sizeof block);
}

}  // namespace

uint32_t GmCtlSkCardProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    Card* c = CardOf(frame);
    if (rec->msg == FRAME_MSG_CREATE) {
        ASSERT(c == nullptr);
        c = new Card{frame};
        FrameSetUserData(frame, reinterpret_cast<uintptr_t>(c));
        const FrameId icon = FrameCreate(frame, 0, GM_SK_CARD_CHILD_ICON, GmCtlSkImageProc, 0, u"ImgIcon");
        // The mouse passes through the icon, so a press on it reaches the card and can start the
        // drag.
        FrameSetMouseMask(icon, 0, 0xFFFFFFFFu);
        static const CtlViewContent kMarkup{0, CtlTextMlProc, 0};
        FrameCreate(frame, 0x20000, GM_SK_CARD_CHILD_DESC, UiCtlViewSkinProc, reinterpret_cast<uintptr_t>(&kMarkup),
                    u"TxtDesc");
        const FrameId name = FrameCreate(frame, 0x80000, GM_SK_CARD_CHILD_NAME, CtlTextProc, 0, u"TxtName");
        FrameSendMessage(name, CTL_TEXT_SET_STYLE, 8, 0);
        // Starts disabled to match the zero flags; RefreshTexts enables it when a tag flag is set.
        const FrameId tag = FrameCreate(frame, 0x88000 | FRAME_STYLE_DISABLED, GM_SK_CARD_CHILD_TAG, CtlTextProc, 0,
                                        u"TxtTag");
        FrameSendMessage(tag, CTL_TEXT_SET_STYLE, 2, 0);
        ApplyForm(frame, false);
        FrameRegisterBroadcast(frame, GM_SK_CARD_NOTIFY_ATTRIBUTE);
        FrameRegisterBroadcast(frame, GM_SK_CARD_NOTIFY_TITLE);
        FrameRegisterBroadcast(frame, GM_SK_CARD_NOTIFY_PREF_FLAG);
        RefreshTexts(c);
        return 0;
    }
    if (!c) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_DESTROY:
        // Cleared before the delete, so a later message finds no record and is only passed on.
        FrameSetUserData(frame, 0);
        delete c;
        return 0;
    case FRAME_MSG_MOUSE_DOWN: DragStart(c, reinterpret_cast<const FrameMouseRecord*>(wparam)); return 0;
    case FRAME_MSG_DRAG_END: FrameDetachCursorFrame(); return 0;
    case GM_SK_CARD_MSG_SET_AGENT:
        if (uint32_t(wparam) != c->agent) {
            c->agent = uint32_t(wparam);
            RefreshTexts(c);
        }
        return 0;
    case GM_SK_CARD_MSG_SET_FLAGS: {
        // The XOR leaves just the bits that differ. Dimming concerns the icon alone, while the tag
        // bits need new texts and another layout.
        const uint32_t flags = uint32_t(wparam), changed = flags ^ c->flags;
        c->flags = flags;
        if (changed & GM_SKLIST_ENTRY_FLAG_DIMMED)
            FrameSendMessage(FrameGetChild(frame, GM_SK_CARD_CHILD_ICON), GM_SK_IMAGE_MSG_DIMMED, flags & 1u, 0);
        if (changed & (GM_SKLIST_ENTRY_FLAG_TAG903 | GM_SKLIST_ENTRY_FLAG_TAG904)) RefreshTexts(c);
        return 0;
    }
    case GM_SK_CARD_MSG_SET_SKILL: SetSkill(c, uint32_t(wparam)); return 0;
    case GM_SK_CARD_NOTIFY_ATTRIBUTE: {
        const auto* w = reinterpret_cast<const uint32_t*>(wparam);
        // The ranked description depends on this attribute, so changes for other agents or
        // attributes are ignored.
        if (w && c->skill && w[0] == c->agent && w[1] == ConstSkillGet(c->skill)->attribute) RefreshTexts(c);
        return 0;
    }
    case GM_SK_CARD_NOTIFY_TITLE:
        if (c->skill && uint32_t(wparam) == ConstSkillGet(c->skill)->titleTrack) RefreshTexts(c);
        return 0;
    case GM_SK_CARD_NOTIFY_PREF_FLAG: {
        const auto* w = reinterpret_cast<const uint32_t*>(wparam);
        if (w && w[0] == 50) RefreshTexts(c);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// The handler is checked first because the user data of another kind of frame is no Card. On false
// *out is left unwritten.
bool GmCtlSkCardGet(FrameId frame, GmSkCardState* out) {
    if (!FrameHasHandler(frame, GmCtlSkCardProc)) return false;
    const Card* c = CardOf(frame);
    if (!c) return false;
    *out = {c->skill, c->flags, c->agent};
    return true;
}
