// The skill placement dialog (see GmSkPlace.h).
#include "Ui/Game/Skills/GmSkPlace.h"

#include <cstdio>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkCard.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Skills/GmSkDialog.h"
#include "Ui/Game/Skills/GmTipSkill.h"

namespace {

constexpr const char* kSource = "GmSkPlace";

// The Owned and Lent texts are pairs chosen by GmSkPlaceParams::owned. The Later text has no lent
// partner, because Create makes that line for an owned skill only.
enum : uint32_t {
    kTextTitle = 870,
    kTextLearnedOwned = 871,
    kTextLearnedLent = 56176,
    kTextNoRoomOwned = 872,
    kTextNoRoomLent = 56177,
    kTextLater = 873,
    kTextEquipOwned = 874,
    kTextEquipLent = 56175,
    kTextCancelOwned = 875,
    kTextCancelLent = 24,
};

// Its parameter points to words that begin with the agent. The dialog reads just that word and
// fetches the whole bar afresh.
constexpr uint32_t kNoteBar = 0x1000005Eu;
constexpr uint32_t kStyleEquip = 0x24000, kStyleCancel = 0x20000;
constexpr uint32_t kTitleTextStyle = 8;
constexpr uint32_t kSlots = 8;
constexpr uint32_t kTipPlacementFlags = 12, kTipPlacementValue = 3;
constexpr float    kNewSkillGap = 2;

struct Place {
    FrameId  frame = 0;
    // Slot 0..7 once one is picked; it does not go back to -1 afterwards, and equipping needs it
    // to be at least 0.
    int32_t  chosen = -1;
    uint32_t skill = 0;
    // Set by Create on bad parameters. Such a window has no children and no subscription, and
    // waits only to be destroyed.
    bool     refused = false;
    bool     answered = false;  // the server has its answer
};

FrameId Child(const Place* p, uint32_t id) { return FrameGetChild(p->frame, id); }

// Answers the server once: the slot, or none.
void Answer(Place* p, uint32_t slot) {
    if (p->answered) return;
    // Set before sending, so that a later call is dropped: after equipping on slot 3, a close
    // query that still arrives cannot add a "no slot" answer.
    p->answered = true;
    CharCliSendMsg66(slot);
}

FrameId Text(FrameId parent, uint32_t id, const char16_t* name, uint32_t text) {
    const FrameId f = FrameCreate(parent, 0, id, CtlTextProc, 0, name);
    CtlTextSetText(f, TextEncodeId(text));
    return f;
}

FrameId Button(FrameId parent, uint32_t style, uint32_t id, const char16_t* name, uint32_t text) {
    const FrameId f = FrameCreate(parent, style, id, UiCtlBtnProc, 0, name);
    CtlBtnSetText(f, TextEncodeId(text));
    return f;
}

// Sends every slot, empty ones too. The skill is reset to 0 on each turn, so an empty slot or a
// missing controlled agent clears the icon, and its tooltip through GmSkPlaceIconProc, instead of
// keeping the previous skill.
void ShowBar(const Place* p) {
    const uint32_t agent = CharCliGetControlledAgent();
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        uint32_t skill = 0, copy = 0;
        if (agent) CharCliSkillbarGet(agent, slot, &skill, &copy);
        if (const FrameId icon = Child(p, GM_SKPLACE_CHILD_SLOT0 + slot))
            FrameSendMessage(icon, GM_SK_IMAGE_MSG_SET_SKILL, skill, 0);
    }
}

void Create(Place* p, const GmSkPlaceParams* params) {
    const FrameId f = p->frame;
    // Valid skills are 1 to CONST_SKILL_NONE - 1. A null parameter pointer is refused in the same
    // way and logged as skill 0.
    if (!params || !params->skill || params->skill >= CONST_SKILL_NONE) {
        LogMsgA(LOG_LEVEL_ERROR, "GmSkPlace: refused placing skill %u (no skill); answered with no slot",
                params ? params->skill : 0);
        p->refused = true;
        // The server waits for an answer even when the window cannot be shown, so a refusal has to
        // send one as well.
        Answer(p, GM_SKPLACE_NO_SLOT);
        // The frame is still handling its create message here, so it is not destroyed on the spot;
        // the proc does that on FRAME_MSG_TIME_ADVANCED when it finds refused set.
        GmSkDialogCloseSoon(f);
        return;
    }
    p->skill = params->skill;
    const bool owned = params->owned != 0;
    const uint32_t agent = CharCliGetControlledAgent();
    FrameAddHandler(f, CtlDefProc, 0);
    FrameSetTextStyle(Text(f, GM_SKPLACE_CHILD_TITLE, u"TxtTitle", kTextTitle), kTitleTextStyle);
    Text(f, GM_SKPLACE_CHILD_LEARNED, u"TxtLearned", owned ? kTextLearnedOwned : kTextLearnedLent);
    const FrameId info = FrameCreate(f, 0, GM_SKPLACE_CHILD_INFO, GmCtlSkCardProc, 0, u"SkillInfo");
    FrameAddHandler(info, UiCtlTipProc, 2);
    FrameSendMessage(info, GM_SK_CARD_MSG_SET_AGENT, agent, 0);
    FrameSendMessage(info, GM_SK_CARD_MSG_SET_SKILL, p->skill, 0);
    Text(f, GM_SKPLACE_CHILD_NO_ROOM, u"TxtNoRoom", owned ? kTextNoRoomOwned : kTextNoRoomLent);
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        char16_t name[16];
        char     narrow[16];
        // The names SkillIcon1 to SkillIcon8 belong to slots 0 to 7. They are formatted as narrow
        // text and then widened, and with the terminator take 11 of the 16 characters.
        std::snprintf(narrow, sizeof narrow, "SkillIcon%u", slot + 1);
        for (size_t i = 0; i < sizeof narrow; ++i) name[i] = char16_t(narrow[i]);
        const FrameId icon = FrameCreate(f, 0, GM_SKPLACE_CHILD_SLOT0 + slot, GmSkPlaceIconProc, 0, name);
        FrameSendMessage(icon, GM_SK_IMAGE_MSG_SET_AGENT, agent, 0);
    }
    const FrameId fresh = FrameCreate(f, 0, GM_SKPLACE_CHILD_NEW_SKILL, GmCtlSkImageProc, 0, nullptr);
    FrameSendMessage(fresh, GM_SK_IMAGE_MSG_SET_AGENT, agent, 0);
    FrameSendMessage(fresh, GM_SK_IMAGE_MSG_SET_SKILL, p->skill, 0);
    // Stays disabled until Choose has given it a place beside a slot.
    FrameEnable(fresh, false);
    if (owned) Text(f, GM_SKPLACE_CHILD_LATER, u"TxtLater", kTextLater);
    const FrameId equip = Button(f, kStyleEquip, GM_SKPLACE_CHILD_EQUIP, u"BtnEquip", owned ? kTextEquipOwned : kTextEquipLent);
    // Hidden until there is a chosen slot to equip on; Choose shows it.
    FrameShow(equip, false);
    Button(f, kStyleCancel, GM_SKPLACE_CHILD_CANCEL, u"BtnCancel", owned ? kTextCancelOwned : kTextCancelLent);
    const FrameId border = FrameCreate(f, 0, GM_SKPLACE_CHILD_BORDER, UiCtlTipProc, 0, u"IconBorder");
    FrameSetMouseMask(border, 0, 0xFFFFFFFFu);
    // The form refers to the children by name, so it is applied after all of them have been made.
    FrameApplyForm(f, owned ? u"GmSkillPlace" : u"GmSkillPlace-NotOwned");
    ShowBar(p);
}

void Choose(Place* p, uint32_t slot) {
    // A second click on the chosen slot changes nothing. Without this test the code below would
    // mark the icon and then take the mark off again, as old and new would be the same.
    if (int32_t(slot) == p->chosen) return;
    const FrameId icon = Child(p, GM_SKPLACE_CHILD_SLOT0 + slot);
    // A missing icon leaves the earlier choice and its mark as they were.
    if (!icon) return;
    FrameSendMessage(icon, GM_SK_IMAGE_MSG_OVERLAY5, 1, 0);
    if (p->chosen >= 0)
        if (const FrameId old = Child(p, GM_SKPLACE_CHILD_SLOT0 + uint32_t(p->chosen)))
            FrameSendMessage(old, GM_SK_IMAGE_MSG_OVERLAY5, 0, 0);
    // The new skill's icon stands just above the chosen slot.
    if (const FrameId fresh = Child(p, GM_SKPLACE_CHILD_NEW_SKILL)) {
        // Takes over the slot icon's size and anchors and changes only y, which grows upward here:
        // an icon at y 10 with height 40 puts the new skill at 10 + 40 + 2 = 52.
        FramePoint pos{0, 0};
        FrameSize  size{0, 0}, parent{0, 0};
        uint32_t   anchors = 0;
        FrameGetGeometry(icon, &pos, &size, &parent, &anchors);
        FrameSetRectAnchored(fresh, {pos.x, pos.y + size.height + kNewSkillGap}, size, anchors);
        FrameEnable(fresh, true);
    }
    if (const FrameId equip = Child(p, GM_SKPLACE_CHILD_EQUIP)) FrameShow(equip, true);
    // Written last, because the steps above still need the previous slot to remove its mark.
    p->chosen = int32_t(slot);
}

const uint32_t kNotes[] = {kNoteBar};

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

}  // namespace

uint32_t GmSkPlaceProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Place* p = GmLive<Place>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT_AT(!p, kSource, __LINE__);
        p = GmLive<Place>::Add(new Place{rec->frame});
        Create(p, reinterpret_cast<const GmSkPlaceParams*>(w));
        // A refused window never subscribes, and the destroy case tests the same flag so that the
        // two stay paired.
        if (!p->refused) GmSubscribe(rec->frame, kNotes, true);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_DESTROY:
        if (p) {
            if (!p->refused) GmSubscribe(rec->frame, kNotes, false);
            GmLive<Place>::Remove(p);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLOSE_QUERY:
        // Closed without equipping (cancel or the close box): no slot.
        if (p) Answer(p, GM_SKPLACE_NO_SLOT);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!p || !n) return 0;
        // Turns the child id back into a slot: ids 9 to 16 are slots 0 to 7, so id 12 chooses slot
        // 3.
        if (n->childId >= GM_SKPLACE_CHILD_SLOT0 && n->childId < GM_SKPLACE_CHILD_SLOT0 + kSlots &&
            n->code == FRAME_NOTIFY_MOUSE) {
            Choose(p, n->childId - GM_SKPLACE_CHILD_SLOT0);
        } else if (n->childId == GM_SKPLACE_CHILD_EQUIP && n->code == FRAME_NOTIFY_FIRST_USER && p->chosen >= 0) {
            // The answer goes out before the frame is destroyed, since the destroy message also
            // removes the state that p points to.
            Answer(p, uint32_t(p->chosen));
            FrameDestroy(p->frame);
        } else if (n->childId == GM_SKPLACE_CHILD_CANCEL && n->code == FRAME_NOTIFY_FIRST_USER) {
            // Sends no answer itself: closing raises the close query above, which answers with no
            // slot, just as the close box does.
            FrameClose(p->frame);
        }
        return 0;
    }
    case kNoteBar:
        // Notes about the bars of other agents are ignored. A chosen slot stays chosen when the
        // bar changes.
        if (p && w && Words(w)[0] == CharCliGetControlledAgent()) ShowBar(p);
        return 0;
    case FRAME_MSG_TIME_ADVANCED:
        if (p && p->refused) {
            FrameDestroy(rec->frame);
            return 0;
        }
        return FrameCallNext(rec, w, l);
    default: return FrameCallNext(rec, w, l);
    }
}

// Sits in front of the skill image control: the class query names that control as the base, and
// every message handled here is still passed on to it, so the icon draws as usual.
uint32_t GmSkPlaceIconProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = GmCtlSkImageProc;
        break;
    case FRAME_MSG_CREATE:
        if (rec->frame) {
            FrameSetTooltipPlacement(rec->frame, kTipPlacementFlags, kTipPlacementValue, {-4, -4});
            FrameSetMouseMask(rec->frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
        }
        break;
    case FRAME_MSG_HOVER:
        if (rec->frame) {
            // Raises the icon while the pointer is on it, so that its neighbours do not cover it,
            // and lowers it again when the pointer leaves.
            FrameSetLayer(rec->frame, FrameIsMouseOver(rec->frame) ? 1 : 0);
            FrameInvalidate(rec->frame);
        }
        break;
    case GM_SK_IMAGE_MSG_SET_SKILL:
        if (rec->frame) {
            // The tooltip follows the skill sent to the icon and shows the rank of the agent
            // controlled at that moment. Skill 0 removes the tooltip, or an emptied slot would go
            // on describing its former skill.
            if (w) {
                const GmTipSkillData data{uint32_t(w), 0, GM_TIP_SKILL_MODE_AGENT_RANK, CharCliGetControlledAgent(), 0};
                FrameSetTooltip(rec->frame, 0, GmTipSkillProc, &data, sizeof data);
            } else {
                FrameClearTooltip(rec->frame);
            }
        }
        break;
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

int32_t GmSkPlaceChosenSlot(FrameId window) {
    const Place* p = GmLive<Place>::Find(window);
    return p ? p->chosen : -1;
}
