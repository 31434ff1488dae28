/*
 * Runs the dye step as two levels of frame procedure, a group and the pickers inside it. A chosen
 * swatch travels upwards as a notification: the picker adds its slot, the group turns the choice
 * index into a dye and hands it to the creation context. Changes come back down as context
 * broadcasts, on which the group reads the context again and messages its pickers. Both levels
 * find their state by frame id in maps that are filled on create and emptied on destroy, so a
 * message outside that span goes straight to the next procedure.
 */
#include "Ui/Pregame/CrItemColor.h"

#include <unordered_map>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Client/Const/ConstItem.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlColorPick.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Pregame/CrAppearance.h"
#include "Ui/Pregame/CrContext.h"
#include "Ui/Pregame/UiServices.h"

namespace {

// One row per picker. The row index serves as the picker's child id and as its creation slot,
// while text is the id given to the label.
struct PickerSpec {
    const char16_t* name;
    const char16_t* label;
    uint32_t        text;
};
// The rows must stay in CrSlot order, since row s is created as child s and asks the context for
// slot s.
constexpr PickerSpec kPickers[CR_ITEM_PICKERS] = {
    {u"Head", u"HeadLabel", 385}, {u"Torso", u"TorsoLabel", 386}, {u"Legs", u"LegsLabel", 387},
    {u"Hands", u"HandsLabel", 388}, {u"Feet", u"FeetLabel", 389},
};

// Professions whose head piece takes no dye.
bool NoHelmColour(uint32_t profession) { return profession == 6 || profession == 9; }

// The group's form must follow the same test as the head picker's form, so both go through
// NoHelmColour.
const char16_t* GroupForm(uint32_t profession) {
    return NoHelmColour(profession) ? u"CharCreate-ItemColorGroupNoHelmColor" : u"CharCreate-ItemColorGroup";
}
const char16_t* SlotForm(uint32_t slot) {
    return slot == 0 ? u"CharCreate-ItemColorPickHead" : u"CharCreate-ItemColorPick";
}

// The sound handle is closed at once because nothing here stops or follows the sound later.
void PlaySound() {
    char16_t name[4];
    FileNameFromId(CR_CHOOSE_SOUND, name);
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

// Allocated when the picker frame is created and deleted when it is destroyed; the slot stays
// fixed in between.
struct Picker {
    FrameId  frame;
    uint32_t slot;
    bool     selecting = false;  // while the window selects a swatch itself
};
std::unordered_map<FrameId, Picker*>& Pickers() {
    static std::unordered_map<FrameId, Picker*> m;
    return m;
}
// The contexts are borrowed: destroying a group drops the entry and leaves the context alone, so
// the context must outlive the group.
std::unordered_map<FrameId, CrContext*>& Groups() {
    static std::unordered_map<FrameId, CrContext*> m;
    return m;
}

// The item's profession, when the item client knows the item completely
// (ITEMCLI_PROFESSION_NONE otherwise).
uint32_t ItemProfession(uint32_t item) {
    const ItemClient::CItem* it = item ? ItemCliFindItem(item) : nullptr;
    // An item still lacking its complete flag is treated like no item, and its profession is not
    // asked for.
    if (!it || !(it->clientFlags & ITEMCLI_CF_COMPLETE)) return ITEMCLI_PROFESSION_NONE;
    return ItemCliItemGetProfession(item);
}

// The show-head toggle's check mark size.
uint32_t ShowHeadMetricsProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // The metrics request is answered without calling the next procedure, so nothing further down
    // the chain replaces these sizes.
    if (rec->frame && rec->msg == CTL_BTN_METRICS && wparam) {
        *reinterpret_cast<CtlBtnMetrics*>(wparam) = CtlBtnMetrics{16, 16, 2};
        return 1;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Each fade starts from the picker's present alpha, so no picker jumps. For profession 6 the torso
// picker goes to 1.0 and the other four to 0.1.
void Emphasise(FrameId group, uint32_t profession) {
    const uint32_t on = CrItemColorEmphasisSlot(profession);
    for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s) {
        const FrameId p = FrameGetChild(group, s);
        if (!p) continue;
        const float target = s == on ? 1.0f : CR_DIM_ALPHA;
        FrameFade(p, FrameGetAlpha(p), target, CR_EMPHASIS_SECONDS, 4);
    }
}

// Points the icon at the item and fits the picker to it. The dye test uses the profession of the
// item shown, not the context's, because during a switch the two can differ.
void ShowItem(FrameId picker, uint32_t slot, uint32_t item) {
    const FrameId            icon = FrameGetChild(picker, CR_PICK_ITEM_ICON);
    const GmCtlItemImageShow show{0, item, 0};
    if (icon) FrameSendMessage(icon, GM_ITEM_IMAGE_MSG_SHOW, reinterpret_cast<uintptr_t>(&show), 0);
    const FrameId colours = FrameGetChild(picker, CR_PICK_COLORS);
    // Only the head slot can lose its colours: a leg piece of profession 6 keeps its list enabled.
    if (slot == 0 && NoHelmColour(ItemProfession(item))) {
        if (colours) FrameEnable(colours, false);
        FrameApplyForm(picker, u"CharCreate-ItemColorNoHelmColor");
    } else {
        if (colours) FrameEnable(colours, true);
        FrameApplyForm(picker, SlotForm(slot));
    }
    FrameUpdateLayout(picker);
}

}  // namespace

// The list is built on the first call and kept in static storage, so the pointer stays valid and
// can be handed to the colour controls.
const uint32_t* CrItemColorDyes(uint32_t* count) {
    static uint32_t dyes[16];
    // Counting stops at the first zero choice or at 16, and the bound is tested before the write.
    // Choices 5, 9, 0 would give a count of 2.
    static uint32_t n = [] {
        uint32_t k = 0;
        while (k < 16 && (dyes[k] = ConstItemColorGetDyeChoice(k)) != 0) ++k;
        return k;
    }();
    *count = n;
    return dyes;
}

// With a list of 5 and 9, dye 9 gives 1 and dye 7 gives -1. Dye 0 also gives -1, because the list
// ends before its first zero.
int32_t CrItemColorDyeIndex(uint32_t dye) {
    uint32_t        n = 0;
    const uint32_t* d = CrItemColorDyes(&n);
    for (uint32_t i = 0; i < n; ++i)
        if (d[i] == dye) return int32_t(i);
    return -1;
}

uint32_t CrItemColorEmphasisSlot(uint32_t profession) { return profession == 6 ? CR_SLOT_TORSO : CR_SLOT_HEAD; }

// ---------------------------------------------------------------- picker

uint32_t CrItemColorPickProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    const auto it = Pickers().find(frame);
    // Null until the create message has been handled and again after destroy, which is why those
    // two messages are dealt with before the null test below.
    Picker*    p  = it == Pickers().end() ? nullptr : it->second;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t slot = uint32_t(wparam);
        ASSERT(slot < CR_SLOT_COUNT);
        p                = new Picker{frame, slot};
        // Registered before the children exist, so that a notification sent while they are being
        // created already finds its Picker.
        Pickers()[frame] = p;
        const GmCtlItemImageParams ip{2, 0, 0, 0};
        const FrameId icon = FrameCreate(frame, 0, CR_PICK_ITEM_ICON, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&ip),
                                         u"ItemIcon");
        FrameSetInputExempt(icon, true);  // the clicks go to the picker's controls
        uint32_t                   count = 0;
        const uint32_t*            dyes  = CrItemColorDyes(&count);
        const GmCtlColorPickParams cp{dyes, GM_COLOR_PICK_MODE_DYE, 0, count, 2, -1};
        FrameCreate(frame, 0x100, CR_PICK_COLORS, GmCtlColorPickProc, reinterpret_cast<uintptr_t>(&cp), u"Colors");
        // Only the head picker has this child. Elsewhere the later lookup of CR_PICK_SHOW_HEAD
        // finds nothing, and dyeing leaves the helm flag alone.
        if (slot == 0) {
            const FrameId toggle = FrameCreate(frame, CTL_BTN_CHECKBOX, CR_PICK_SHOW_HEAD, UiCtlBtnProc,
                                               reinterpret_cast<uintptr_t>(TextEncodeId(409)), u"ShowHead");
            FrameAddHandler(toggle, ShowHeadMetricsProc, 0);
        }
        FrameApplyForm(frame, SlotForm(slot));
        FrameRegisterBroadcast(frame, CR_WORLD_ENDED);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        // The entry goes before the object, so the map never holds a deleted pointer.
        Pickers().erase(frame);
        delete p;
        return 0;
    default: break;
    }
    if (!p || FrameIsDestroying(frame)) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case CR_ITEM_PICK_MSG_DYE: {
        const int32_t index = CrItemColorDyeIndex(uint32_t(wparam));
        // A dye from the server selects its swatch only when the list holds
        // it; the picker's own notification of that selection is not a pick.
        if (index >= 0)
            if (const FrameId c = FrameGetChild(frame, CR_PICK_COLORS)) {
                p->selecting = true;
                FrameSendMessage(c, GM_COLOR_PICK_MSG_SELECT, uintptr_t(index), 0);
                // Handling the selection may have destroyed this picker and freed p, so the map is
                // asked before p is touched again.
                if (Pickers().count(frame)) p->selecting = false;
            }
        return 0;
    }
    case CR_ITEM_PICK_MSG_ITEM: ShowItem(frame, p->slot, uint32_t(wparam)); return 0;
    // Drops the item from the icon by showing item 0, then lets the broadcast continue to the next
    // procedure.
    case CR_WORLD_ENDED: ShowItem(frame, p->slot, 0); break;
    case CR_ITEM_PICK_MSG_REFRESH:
        // The item icon fetches its picture anew on every content pass.
        if (const FrameId icon = FrameGetChild(frame, CR_PICK_ITEM_ICON)) FrameInvalidate(icon);
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto*    n    = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        const uint32_t slot = p->slot;
        if (n->childId == CR_PICK_COLORS && n->code == GM_COLOR_PICK_NOTIFY_CHOSEN) {
            // Without this stop, a dye the group has just read from the context would be sent back
            // to it as a new choice.
            if (p->selecting) return 0;
            FrameNotifyParent(frame, CR_ITEM_NOTIFY_DYE, slot, n->wparam);
            // The parent's handling of the choice can destroy this frame, after which neither its
            // children nor p may be used.
            if (!FrameIsValid(frame)) return 0;
            // Dyeing the head shows the helm.
            if (const FrameId toggle = FrameGetChild(frame, CR_PICK_SHOW_HEAD)) {
                // Two steps are needed: the message ticks the box, and the notification makes the
                // group set CR_FLAG_SHOW_HELM.
                FrameSendMessage(toggle, CTL_BTN_SET_CHECKED, 1, 0);
                FrameNotifyParent(frame, CR_ITEM_NOTIFY_HELM, 1, 0);
            }
            return 0;
        }
        // Code 7 from the toggle is reported as helm on, code 8 as helm off.
        if (n->childId == CR_PICK_SHOW_HEAD && (n->code == 7 || n->code == 8)) {
            PlaySound();
            FrameNotifyParent(frame, CR_ITEM_NOTIFY_HELM, n->code == 7 ? 1 : 0, 0);
            return 0;
        }
        break;
    }
    default: break;
    }
    // A handler above may have ended with the frame destroyed, and a message for a dead frame must
    // not go further.
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

// ---------------------------------------------------------------- group

uint32_t CrItemColorProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    if (rec->msg == FRAME_MSG_CREATE) {
        auto* context = reinterpret_cast<CrContext*>(wparam);
        ASSERT(context != nullptr);
        Groups()[frame] = context;
        for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s) {
            // The second s is the creation parameter that becomes the picker's slot. Labels take
            // the ids after the pickers: legs are child 2 and their label is child 7.
            const FrameId picker = FrameCreate(frame, 0, s, CrItemColorPickProc, s, kPickers[s].name);
            FrameAddHandler(picker, UiCtlTipProc, 0);
            CrLabelCreate(frame, s + CR_ITEM_PICKERS, kPickers[s].text, kPickers[s].label);
            // Broadcasts tell only of later changes, so the dye and item the context already holds
            // are passed on here.
            FrameSendMessage(picker, CR_ITEM_PICK_MSG_DYE, context->GetSlotDye(s), 0);
            FrameSendMessage(picker, CR_ITEM_PICK_MSG_ITEM, context->GetSlotItem(s), 0);
        }
        Emphasise(frame, context->GetProfession());
        for (uint32_t code : {uint32_t(CR_MSG_SEX_CHANGED), uint32_t(CR_MSG_SLOT_ITEM_CHANGED),
                              uint32_t(CR_MSG_PROFESSION_CHANGED), uint32_t(FRAME_MSG_HOVER_CHANGED)})
            FrameRegisterBroadcast(frame, code);
        FrameApplyForm(frame, GroupForm(context->GetProfession()));
        return 0;
    }
    if (rec->msg == FRAME_MSG_DESTROY) {
        Groups().erase(frame);
        return 0;
    }
    const auto g = Groups().find(frame);
    if (g == Groups().end() || FrameIsDestroying(frame)) return FrameCallNext(rec, wparam, lparam);
    CrContext* context = g->second;
    switch (rec->msg) {
    case CR_MSG_SEX_CHANGED:
        // The items stay the same when the sex changes; only their pictures have to be fetched
        // again.
        for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s)
            if (const FrameId p = FrameGetChild(frame, s)) FrameSendMessage(p, CR_ITEM_PICK_MSG_REFRESH, 0, 0);
        break;
    case CR_MSG_SLOT_ITEM_CHANGED: {
        const uint32_t s = uint32_t(wparam);
        // The context also reports the weapon slots, 5 and 6, which have no picker here.
        if (s >= CR_ITEM_PICKERS) break;
        if (const FrameId p = FrameGetChild(frame, s)) {
            FrameSendMessage(p, CR_ITEM_PICK_MSG_ITEM, context->GetSlotItem(s), 0);
            FrameSendMessage(p, CR_ITEM_PICK_MSG_DYE, context->GetSlotDye(s), 0);
            FrameSendMessage(p, CR_ITEM_PICK_MSG_REFRESH, 0, 0);
        }
        break;
    }
    case CR_MSG_PROFESSION_CHANGED: {
        const uint32_t profession = context->GetProfession();
        for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s) {
            const FrameId p = FrameGetChild(frame, s);
            if (!p) continue;
            // A slot with no piece keeps the last image it showed.
            if (const uint32_t item = context->GetSlotItem(s)) {
                FrameSendMessage(p, CR_ITEM_PICK_MSG_ITEM, item, 0);
                FrameSendMessage(p, CR_ITEM_PICK_MSG_DYE, context->GetSlotDye(s), 0);
            }
        }
        Emphasise(frame, profession);
        // This second pass must follow the first. Showing an item picks the form by that item's
        // profession, and an empty slot got no form at all; here the context's new profession
        // decides for each picker.
        for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s) {
            const FrameId p = FrameGetChild(frame, s);
            if (!p) continue;
            FrameApplyForm(p, s == 0 && NoHelmColour(profession) ? u"CharCreate-ItemColorNoHelmColor" : SlotForm(s));
            FrameSendMessage(p, CR_ITEM_PICK_MSG_REFRESH, 0, 0);
        }
        FrameApplyForm(frame, GroupForm(profession));
        break;
    }
    // Brightens the picker under the pointer and dims the others. With the pointer outside them
    // all, every picker dims, including the one emphasised for the profession.
    case FRAME_MSG_HOVER_CHANGED: {
        const FrameId now   = reinterpret_cast<const FrameHoverRecord*>(wparam)->current;
        bool          found = false;
        for (uint32_t s = 0; s < CR_ITEM_PICKERS; ++s) {
            const FrameId p = FrameGetChild(frame, s);
            if (!p || FrameIsDestroying(p)) continue;
            // The hovered frame is often a child such as a swatch, so an ancestor test is needed
            // besides equality. Once one picker has matched, later ones count as not hovered.
            const bool here   = !found && now && (p == now || FrameIsAncestorOf(p, now));
            found            |= here;
            const float target = here ? 1.0f : CR_DIM_ALPHA;
            // Only a change of emphasis fades; moving within a picker does not
            // start its fade again.
            if (FrameGetAlpha(p) != target) FrameFade(p, here ? CR_DIM_ALPHA : 1.0f, target, CR_EMPHASIS_SECONDS, 0);
        }
        break;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // Ids from 5 up belong to the labels, whose notifications pass to the next procedure.
        if (n->childId >= CR_ITEM_PICKERS) break;
        if (context->GetState() == CR_BODY_STATE) PlaySound();
        if (n->code == CR_ITEM_NOTIFY_HELM) {
            n->wparam ? context->SetFlags(CR_FLAG_SHOW_HELM) : context->ClearFlags(CR_FLAG_SHOW_HELM);
        } else if (n->code == CR_ITEM_NOTIFY_DYE) {
            uint32_t        count = 0;
            const uint32_t* dyes  = CrItemColorDyes(&count);
            // The index is checked before it is used on the list. With dyes 5 and 9, slot 2 and
            // index 1 call SetSlotDye(2, 9), while index 2 is dropped.
            if (n->wparam < CR_SLOT_COUNT && n->lparam < count) context->SetSlotDye(uint32_t(n->wparam), dyes[n->lparam]);
        }
        return 0;
    }
    default: break;
    }
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

// The context travels as the creation parameter and arrives as wparam of the create message, where
// null fails the assertion.
FrameId CrItemColorCreate(FrameId parent, uint32_t childId, CrContext* context) {
    return FrameCreate(parent, 0, childId, CrItemColorProc, reinterpret_cast<uintptr_t>(context), u"ItemColor");
}
