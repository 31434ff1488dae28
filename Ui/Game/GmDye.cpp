// The dye window (see GmDye.h).
#include "Ui/Game/GmDye.h"

#include <algorithm>
#include <array>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Const/PlaceholderConstDye.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiSound.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/GmDoll.h"
#include "Ui/Game/GmItemHelpers.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

constexpr uint32_t kNoFlags = 0x200;  // an item that cannot be dyed
// kSlotFlags is the resting flag word a dye slot sends to its item image; kSlotHover is added on
// top of it while a fitting drag is over the slot.
constexpr uint32_t kSlotFlags = 0x400, kSlotHover = 0x800;
// Equipment slots run from 0 to 8, so 9 serves both as the loop bound in Dress and as the answer
// for an item that has no slot.
constexpr uint32_t kNoEquipSlot = 9;
// Includes GM_DOLL_STYLE_GLOW (0x1000), which the doll needs to take the glow message the preview
// sends with each colour change.
constexpr uint32_t kPreviewStyle = 0x1040;
constexpr uint32_t kButtonStyle = 0x20000;

// Id 0 means no item. Ids are kept here while the inventory changes, so callers test them again
// with this before asking for item info.
bool Known(uint32_t item) { return item && ItemCliItemExists(item); }

// A dye's colours are packed one per hex digit, lowest digit first. An unknown item gives 0, which
// the rest of the window reads as no colour.
uint32_t DyeColours(uint32_t dye) {
    if (!Known(dye)) return 0;
    uint32_t colours = 0;
    ItemCliItemGetDyeColor(dye, &colours);
    return colours;
}

// The order matters: Known guards the item info lookup. A dye item whose colour word is 0 does not
// count as a dye, so the slots refuse it.
bool IsDye(uint32_t item) { return Known(item) && ItemCliItemGetInfo(item)->type == GM_DYE_ITEM_TYPE && DyeColours(item); }

// Counts digits up to the highest one that is not zero: 0x21 gives 2, 0x30 also gives 2, and 0
// gives 0.
uint32_t Nibbles(uint32_t word) {
    uint32_t n = 0;
    for (; word; word >>= 4) ++n;
    return n;
}

// The colours of a word as a sorted list.
std::array<uint8_t, 8> Sorted(uint32_t word, uint32_t* count) {
    // Entries past the count stay 0 and are not colours, so a caller must compare only the first
    // count entries. For example 0x313 gives 1, 3, 3 with a count of 3.
    std::array<uint8_t, 8> c{};
    uint32_t n = 0;
    for (; word && n < c.size(); word >>= 4) c[n++] = uint8_t(word & 0xF);
    std::sort(c.begin(), c.begin() + n);
    *count = n;
    return c;
}

}  // namespace

// Joins the colours of the four dyes into one word by pushing each digit in from the right, which
// reverses the digits within a dye: {0x5, 0x21, 0, 0} goes 0x5, 0x51, 0x512. The final mask keeps
// the last four colours pushed, so the result never has more than four digits, a limit
// GmDyeMixedColour relies on.
uint32_t GmDyeColourWord(const uint32_t (&dyeColours)[GM_DYE_SLOTS]) {
    uint32_t word = 0;
    for (uint32_t colours : dyeColours)
        for (uint32_t c = colours; c; c >>= 4) word = (word << 4) | (c & 0xF);
    return word & 0xFFFF;
}

// Equal as lists of colours with their repeats. (Two-bit counters that
// wrap at four would call four dyes of one colour equal to four of any
// other, or to none.)
bool GmDyeSameColours(uint32_t a, uint32_t b) {
    uint32_t na = 0, nb = 0;
    const auto sa = Sorted(a, &na), sb = Sorted(b, &nb);
    // The counts are compared first, so the second list is read only as far as it is filled.
    // 0x3544 and 0x4543 both sort to 3, 4, 4, 5 and match; 0x3545 sorts to 3, 4, 5, 5 and does
    // not.
    return na == nb && std::equal(sa.begin(), sa.begin() + na, sb.begin());
}

// The tests run in order and the first that fails decides the text, so only one reason is shown at
// a time. GM_DYE_TEXT_NONE is the only result with which the window lets the player apply.
uint32_t GmDyeWarning(bool target, uint32_t targetFlags, uint32_t targetColours,
                      const uint32_t (&dyeColours)[GM_DYE_SLOTS]) {
    const uint32_t word = GmDyeColourWord(dyeColours);
    if (!target) return GM_DYE_TEXT_NO_TARGET;
    if (word == 0) return GM_DYE_TEXT_NO_COLOUR;
    // Simple and compound are judged per dye, because the joined word no longer shows where one
    // dye ends: {0x5, 0x21} has one of each and is refused, though its word 0x512 looks like three
    // simple colours.
    bool simple = false, compound = false;
    for (uint32_t c : dyeColours) {
        if (!c) continue;
        (Nibbles(c) > 1 ? compound : simple) = true;
    }
    if (simple && compound) return GM_DYE_TEXT_MIXED_KINDS;
    // Compares each higher digit with the lowest one. 0x444 is refused as one colour repeated,
    // while a lone 0x4 has fewer than two digits and passes.
    if (Nibbles(word) >= 2) {
        bool same = true;
        for (uint32_t w = word >> 4; w; w >>= 4) same = same && (w & 0xF) == (word & 0xF);
        if (same) return GM_DYE_TEXT_ONE_COLOUR;
    }
    if ((targetFlags & GM_DYE_SECOND_SCHEME) && GmDyeSameColours(targetColours, word)) return GM_DYE_TEXT_SAME_COLOURS;
    return GM_DYE_TEXT_NONE;
}

// An empty mix gives an opaque mid grey, so the glow has a neutral colour when no dye is placed.
uint32_t GmDyeMixedColour(uint32_t word) {
    if (!word) return 0xFF808080u;
    uint8_t rgb[4][3] = {};
    uint32_t n = 0;
    for (uint32_t w = word; w; w >>= 4) {
        // rgb has four rows, so the word may hold at most four digits; words from GmDyeColourWord
        // meet this by their mask.
        ASSERT(n < 4);
        // A digit can be as high as 15, so it is clamped to the last dye colour before the lookup.
        ConstColorDyeToRgb(ConstItemGetDyeColorDef(std::min(w & 0xF, CONST_DYE_COLOR_COUNT - 1), 0), rgb[n++]);
    }
    uint8_t out[3] = {};
    ColorMixDyes(n, rgb, out);
    // Packed as 0xAARRGGBB with full alpha, the order the doll's glow takes: 0x12, 0x34, 0x56
    // becomes 0xFF123456.
    return 0xFF000000u | uint32_t(out[0]) << 16 | uint32_t(out[1]) << 8 | out[2];
}

bool GmDyeCanDyeItem(uint32_t item) {
    if (!Known(item)) return false;
    const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
    if ((info->itemFlags & kNoFlags) || info->type == GM_DYE_ITEM_TYPE) return false;
    // A zero owner is rejected on its own, since it would otherwise equal a controlled agent of 0
    // and let an ownerless item through.
    const uint32_t owner = GmItemGetEquipmentOwner(ItemCliItemGetInventoryAgent(item));
    return owner && owner == CharCliGetControlledAgent();
}

// Gives the doll camera preset that frames an equipment slot. Slots 7 and 8 have no framing of
// their own: 7 shares preset 9 with slot 2, and 8 shares preset 11 with slot 4.
uint32_t GmDyePresetForSlot(uint32_t slot) {
    static constexpr uint32_t kPresets[9] = {7, 8, 9, 10, 11, 12, 13, 9, 11};
    ASSERT(slot < 9);
    return kPresets[slot];
}

namespace {

// ------------------------------------------------------------ dye slot
struct DyeSlot {
    // Allocated when the slot frame is created and kept in the frame's user data until it is
    // destroyed.
    uint32_t dye = 0, flags = kSlotFlags;
};

DyeSlot* SlotOf(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<DyeSlot*>(*rec->userData) : nullptr; }

// Brings the image, flags and tooltip in line with the slot's state. With no dye it returns before
// the tooltip, so an old tooltip must be cleared by the caller, as SlotSet does.
void SlotShow(FrameId frame, DyeSlot* s) {
    const GmCtlItemImageShow show{0, s->dye, s->dye ? uint32_t(GM_ITEM_SOURCE_ITEM) : uint32_t(GM_ITEM_SOURCE_NONE)};
    FrameSendMessage(frame, GM_ITEM_IMAGE_MSG_SHOW, reinterpret_cast<uintptr_t>(&show), 0);
    FrameSendMessage(frame, GM_ITEM_IMAGE_MSG_SET_FLAGS, s->flags, 0);
    if (!s->dye) return;
    // The tooltip names the dye's colours, with text 9 between the names.
    const uint16_t* text = TextEncodeId(GM_DYE_TEXT_NONE);
    bool first = true;
    for (uint32_t c = DyeColours(s->dye); c; c >>= 4) {
        if (!first) text = TextConcatId(text, GM_DYE_TEXT_COLOUR_GAP);
        text = TextConcatId(text, ConstItemGetColorNameId(std::min(c & 0xF, CONST_DYE_COLOR_COUNT - 1)));
        first = false;
    }
    UiTipSetText(frame, 0, text);
    FrameSetTooltipPlacement(frame, 12, 3, {-20, -20});
}

// With notify set, the parent window hears code 6 and runs Put for this slot. It is left off when
// the window itself empties the slot, so that Put is not entered again from within its own loop.
void SlotSet(FrameId frame, DyeSlot* s, uint32_t dye, bool notify) {
    s->dye = dye;
    if (!dye) FrameClearTooltip(frame);
    SlotShow(frame, s);
    if (notify) FrameNotifyParent(frame, 6, dye, 0);
}

// Both drag kinds carry a pointer to an item id. Callers also use the answer as a yes or no, with
// 0 as the refusal.
int32_t SlotAnswer(const FrameDragRecord* d) {
    if ((d->value != INV_DRAG_ITEM && d->value != INV_DRAG_DYE) || !d->data) return 0;
    return IsDye(*static_cast<const uint32_t*>(d->data)) ? int32_t(INV_DROP_PLACE) : 0;
}

// ------------------------------------------------------------- window
class CGmDye : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        GmDyeRecord r{};
        if (const auto* p = reinterpret_cast<const GmDyeRecord*>(w)) r = *p;
        else LogMsgA(LOG_LEVEL_ERROR, "GmDye: opened without a dye and an item");
        // A target that no longer exists becomes 0, so the window opens with the no-target warning
        // instead of holding a stale id.
        target_ = Known(r.target) ? r.target : 0;
        Button(GM_DYE_CHILD_APPLY, GM_DYE_TEXT_APPLY, u"Apply");
        Button(GM_DYE_CHILD_CANCEL, GM_DYE_TEXT_CANCEL, u"Cancel");
        static const char16_t* const kNames[GM_DYE_SLOTS] = {u"Dye1", u"Dye2", u"Dye3", u"Dye4"};
        for (uint32_t n = 0; n < GM_DYE_SLOTS; ++n) FrameCreate(frame, 0, GM_DYE_CHILD_SLOT1 + n, GmDyeSlotProc, 0, kNames[n]);
        FrameCreate(frame, kPreviewStyle, GM_DYE_CHILD_PREVIEW, GmDyePreviewProc, target_, u"Preview");
        if (const FrameId t = FrameCreate(frame, 0, GM_DYE_CHILD_WARNING, CtlTextProc, 0, u"MixWarning"))
            FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&GM_DYE_WARNING_COLOUR), 0);
        FrameApplyForm(frame, u"GmView-Dye");
        FrameSetSize(frame, {400, 600});
        // The first dye is not written to dyes_ here. The slot takes it and notifies the window,
        // and Put stores it, so the slot and the window cannot start out of step.
        if (IsDye(r.dye))
            if (const FrameId s = FrameGetChild(frame, GM_DYE_CHILD_SLOT1)) FrameSendMessage(s, GM_DYE_SLOT_MSG_SET, r.dye, 0);
        // Needed even when no dye was passed: it sets the first warning text and hides the Apply
        // button if the mix is not valid.
        Update();
    }

    // Answers the state query by copying the window's values into the caller's record; with a null
    // lparam the message still counts as handled.
    bool Handle(FrameMsgRecord* rec, uintptr_t, uintptr_t l, uint32_t* result) {
        if (rec->msg != GM_DYE_MSG_STATE) return false;
        *result = 0;
        if (l) {
            auto* s = reinterpret_cast<GmDyeState*>(l);
            s->word = word_, s->warning = warning_, s->target = target_;
            std::copy(std::begin(dyes_), std::end(dyes_), s->slots);
        }
        return true;
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        // Buttons and dye slots both report with code 6, so the child id tells them apart. Code 8
        // comes from the preview when its target changes or is lost.
        if (n->childId == GM_DYE_CHILD_APPLY && n->code == 6) Apply();
        else if (n->childId == GM_DYE_CHILD_CANCEL && n->code == 6) FrameDestroy(frame);
        else if (n->childId >= GM_DYE_CHILD_SLOT1 && n->childId < GM_DYE_CHILD_SLOT1 + GM_DYE_SLOTS && n->code == 6)
            Put(n->childId - GM_DYE_CHILD_SLOT1, uint32_t(n->wparam));
        else if (n->childId == GM_DYE_CHILD_PREVIEW && n->code == 8) {
            target_ = uint32_t(n->wparam);
            Update();
        }
    }

private:
    // One stack never fills more slots than its quantity, the new slot
    // included: the other slots holding the same dye are emptied from the
    // first until it fits.
    void Put(uint32_t n, uint32_t d) {
        if (dyes_[n] == d) return;
        if (d) {
            // The quantity is taken as at least 1, so the new slot itself always fits. Example: a
            // stack of 2 lies in slots 0 and 1 and is dropped on slot 2; held is 3, slot 0 is
            // emptied, held is 2 and the loop stops.
            const uint32_t q = std::max<uint32_t>(1, Known(d) ? ItemCliItemGetQuantity(d) : 1);
            uint32_t held = 1;
            for (uint32_t k = 0; k < GM_DYE_SLOTS; ++k) held += k != n && dyes_[k] == d;
            for (uint32_t k = 0; k < GM_DYE_SLOTS && held > q; ++k)
                if (k != n && dyes_[k] == d) Empty(k), --held;
        }
        dyes_[n] = d;
        Update();
    }
    // Uses the silent empty message, so the caller has to run Update once it has finished changing
    // slots.
    void Empty(uint32_t k) {
        dyes_[k] = 0;
        if (const FrameId s = FrameGetChild(frame, GM_DYE_CHILD_SLOT1 + k)) FrameSendMessage(s, GM_DYE_SLOT_MSG_EMPTY, 0, 0);
    }
    // Works out the colour word, warning and button state afresh from dyes_ and target_; it must
    // run after every change to either.
    void Update() {
        uint32_t colours[GM_DYE_SLOTS] = {};
        for (uint32_t k = 0; k < GM_DYE_SLOTS; ++k) colours[k] = DyeColours(dyes_[k]);
        word_ = GmDyeColourWord(colours);
        // Sent before the warning is known, so the preview shows the mix even when it may not be
        // applied.
        if (const FrameId p = FrameGetChild(frame, GM_DYE_CHILD_PREVIEW)) FrameSendMessage(p, GM_DYE_PREVIEW_MSG_COLOUR, word_, 0);
        const bool target = Known(target_);
        const ItemClient::ItemInfo* info = target ? ItemCliItemGetInfo(target_) : nullptr;
        warning_ = GmDyeWarning(target, info ? info->itemFlags : 0, info ? info->word16 : 0, colours);
        if (const FrameId t = FrameGetChild(frame, GM_DYE_CHILD_WARNING)) CtlTextSetText(t, TextEncodeId(warning_));
        if (const FrameId b = FrameGetChild(frame, GM_DYE_CHILD_APPLY)) FrameShow(b, warning_ == GM_DYE_TEXT_NONE);
    }
    // Whether a dye asks to be confirmed before it is used: none does, so
    // the removal confirmation of a dye is never shown.
    static bool NeedsConfirmation(uint32_t) { return false; }
    void Apply() {
        // Tested again although the button is hidden on a warning, because the target may have
        // gone since the last Update.
        if (warning_ != GM_DYE_TEXT_NONE || !Known(target_)) return;
        for (uint32_t d : dyes_)
            if (d && NeedsConfirmation(d)) return;
        uint32_t ids[GM_DYE_SLOTS] = {};
        uint32_t count = 0;
        // Gaps and vanished dyes are dropped but repeats are kept, as each filled slot uses one
        // dye: ids {7, 0, 7, 9} are sent as 7, 7, 9 with a count of 3.
        for (uint32_t d : dyes_)
            if (d && Known(d)) ids[count++] = d;
        if (!count) return;
        ItemCliSendMsg112(target_, count, ids);
        char16_t name[4];
        FileNameFromId(GM_DYE_SOUND_APPLY, name);
        if (HSound h = UiSoundPlay(name, 0)) HandleClose(h);
        FrameDestroy(frame);
    }
    void Button(uint32_t id, uint32_t text, const char16_t* name) {
        FrameCreate(frame, kButtonStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    }

    // warning_ starts as no target rather than none, so Apply does nothing before the first
    // Update.
    uint32_t target_ = 0, word_ = 0, warning_ = GM_DYE_TEXT_NO_TARGET, dyes_[GM_DYE_SLOTS] = {};
};

// --------------------------------------------------------------- preview
struct Preview {
    uint32_t target = 0, word = 0;
};
Preview* PreviewOf(const FrameMsgRecord* rec) { return rec->userData ? reinterpret_cast<Preview*>(*rec->userData) : nullptr; }

// An unknown item or id 0 gives kNoEquipSlot, which matches no slot in Dress's loop, so with no
// target every slot can show the player's own equipment.
uint32_t SlotOfItem(uint32_t item) {
    return Known(item) ? ItemCliTypeGetEquipSlot(ItemCliItemGetInfo(item)->type) : kNoEquipSlot;
}

// Shows the target in its slot with the mix as its dye and turns the camera to it. Both the focus
// and the current preset are set to the same framing, with snap 0 so that the camera eases there.
// A target without a slot changes nothing.
void PutTarget(FrameId frame, const Preview* p) {
    const uint32_t slot = SlotOfItem(p->target);
    if (slot >= kNoEquipSlot) return;
    const GmDollSlotRecord item{p->target, slot, p->word};
    FrameSendMessage(frame, GM_DOLL_MSG_SLOT, reinterpret_cast<uintptr_t>(&item), 0);
    const uint32_t preset = GmDyePresetForSlot(slot);
    const GmDollInteractRecord interact{1, 1, preset};
    FrameSendMessage(frame, GM_DOLL_MSG_INTERACT, reinterpret_cast<uintptr_t>(&interact), 0);
    const GmDollPresetRecord framing{preset, 0};
    FrameSendMessage(frame, GM_DOLL_MSG_PRESET, reinterpret_cast<uintptr_t>(&framing), 0);
}

// The player's look, equipment (the visibility choices kept) and the
// target on top.
void Dress(FrameId frame, const Preview* p) {
    CpsDescription d{};
    if (CpsGetDescription(nullptr, &d)) FrameSendMessage(frame, GM_DOLL_MSG_APPEARANCE, d.words[0], 0);
    if (ItemCliHasControlledInventory()) {
        const AgentId agent = ItemCliGetInventoryAgent();
        const uint32_t visible = CharCliGetEquipVisibility();
        const uint32_t own = SlotOfItem(p->target);
        for (uint32_t slot = 0; slot < kNoEquipSlot; ++slot) {
            // The target's own slot is left to PutTarget. Slots 7 and 8 also need their visibility
            // bit: with visible equal to 0x20, slot 7 is sent and slot 8 is skipped.
            if (slot == own || (slot == 7 && !(visible & 0x20)) || (slot == 8 && !(visible & 0x80))) continue;
            uint32_t state = 0;
            const uint32_t item = ItemCliAgentGetEquipped(agent, slot, &state);
            // A state of 0 sends item 0 for the slot, whatever id the query returned.
            const GmDollSlotRecord r{state ? item : 0, slot, 0};
            FrameSendMessage(frame, GM_DOLL_MSG_SLOT, reinterpret_cast<uintptr_t>(&r), 0);
        }
    }
    PutTarget(frame, p);
}

}  // namespace

uint32_t GmDyeProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGmDye>::Proc(rec, wparam, lparam);
}

// Builds on the item image control, named as the base at the class query. The first switch handles
// the frame's lifetime, when the state may not exist yet; the second runs only once it does.
uint32_t GmDyeSlotProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    DyeSlot* s = SlotOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = GmCtlItemImageProc;
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CREATE: {
        // The base control is created first, because SlotShow below sends it messages at once.
        const uint32_t r = FrameCallNext(rec, w, l);
        s = new DyeSlot;
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        FrameSetMouseMask(frame, 25, 0);
        FrameRegisterBroadcast(frame, INV_NOTIFY_SLOT_LEFT);
        SlotShow(frame, s);
        return r;
    }
    case FRAME_MSG_DESTROY:
        FrameUnregisterBroadcast(frame, INV_NOTIFY_SLOT_LEFT);
        delete s;
        // Cleared so that a message arriving after this finds no state and goes straight to the
        // base.
        if (rec->userData) *rec->userData = 0;
        return FrameCallNext(rec, w, l);
    default: break;
    }
    if (!s) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case GM_DYE_SLOT_MSG_EMPTY: SlotSet(frame, s, 0, false); return 0;
    case GM_DYE_SLOT_MSG_SET: SlotSet(frame, s, uint32_t(w), true); return 0;
    case GM_DYE_SLOT_MSG_GET:
        if (l) *reinterpret_cast<uint32_t*>(l) = s->dye;
        return 0;
    case FRAME_MSG_MOUSE_DOWN: {
        // The dye leaves its slot while it is dragged.
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (!m || m->button != 0 || !s->dye) return 0;
        // Copied first, because SlotSet below clears s->dye while the icon and the drag still need
        // the id.
        const uint32_t dye = s->dye;
        const GmCtlItemImageParams icon{10, 0, dye, GM_ITEM_SOURCE_ITEM};
        FrameAttachCursorFrame(0, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&icon), 52, 64, 26, 32);
        FrameBeginDrag(frame, 0, 0, INV_DRAG_DYE, &dye, sizeof dye);
        SlotSet(frame, s, 0, true);
        return 0;
    }
    // Only the cursor icon is removed. The slot was emptied when the drag began, so a dye dropped
    // nowhere is not put back.
    case FRAME_MSG_DRAG_END: FrameDetachCursorFrame(); return 0;
    case FRAME_MSG_DROP_QUERY: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        const int32_t answer = d ? SlotAnswer(d) : 0;
        if (d && d->result) *reinterpret_cast<int32_t*>(d->result) = answer;
        // The query can repeat while the drag hovers, so the flags are sent only when the
        // highlight first turns on.
        if (answer && !(s->flags & kSlotHover)) {
            s->flags |= kSlotHover;
            FrameSendMessage(frame, GM_ITEM_IMAGE_MSG_SET_FLAGS, s->flags, 0);
        }
        return 0;
    }
    case FRAME_MSG_DROP_TARGET:
        if (!w && (s->flags & kSlotHover)) {
            s->flags &= ~kSlotHover;
            FrameSendMessage(frame, GM_ITEM_IMAGE_MSG_SET_FLAGS, s->flags, 0);
        }
        return 0;
    case FRAME_MSG_DROPPED: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        // Only the stored flag is cleared here; SlotSet sends the flags through SlotShow when the
        // drop is taken, and the other branch sends them when it is refused.
        s->flags &= ~kSlotHover;
        if (d && SlotAnswer(d)) SlotSet(frame, s, *static_cast<const uint32_t*>(d->data), true);
        else FrameSendMessage(frame, GM_ITEM_IMAGE_MSG_SET_FLAGS, s->flags, 0);
        return 0;
    }
    case INV_NOTIFY_SLOT_LEFT: {
        const auto* n = reinterpret_cast<const uint32_t*>(w);
        // The second word of the broadcast is compared as the item id. The parent is notified so
        // that the colour word and warning are worked out without the lost dye.
        if (n && s->dye && n[1] == s->dye) SlotSet(frame, s, 0, true);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Builds on the doll. Dress and PutTarget send doll messages to this same frame; they match no
// case here and reach GmDollProc through the final FrameCallNext.
uint32_t GmDyePreviewProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    Preview* p = PreviewOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(w)->baseProc = GmDollProc;
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CREATE: {
        // The doll has to exist before Dress sends it the appearance and equipment.
        const uint32_t r = FrameCallNext(rec, w, l);
        p = new Preview;
        p->target = uint32_t(w);
        *rec->userData = reinterpret_cast<uintptr_t>(p);
        FrameSetMouseMask(frame, 9, 0);
        FrameRegisterBroadcast(frame, INV_NOTIFY_SLOT_LEFT);
        Dress(frame, p);
        return r;
    }
    case FRAME_MSG_DESTROY:
        FrameUnregisterBroadcast(frame, INV_NOTIFY_SLOT_LEFT);
        delete p;
        if (rec->userData) *rec->userData = 0;
        return FrameCallNext(rec, w, l);
    default: break;
    }
    if (!p) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case GM_DYE_PREVIEW_MSG_COLOUR: {
        p->word = uint32_t(w);
        PutTarget(frame, p);
        // snap is 0, so the glow eases to the mixed colour; with no dyes it eases to grey.
        const GmDollGlowRecord glow{GmDyeMixedColour(p->word), 0};
        FrameSendMessage(frame, GM_DOLL_MSG_GLOW, reinterpret_cast<uintptr_t>(&glow), 0);
        return 0;
    }
    case GM_DYE_PREVIEW_MSG_TARGET:
        if (l) *reinterpret_cast<uint32_t*>(l) = p->target;
        return 0;
    case FRAME_MSG_DROP_QUERY: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        if (d && d->result)
            *reinterpret_cast<int32_t*>(d->result) =
                d->value == INV_DRAG_ITEM && d->data && GmDyeCanDyeItem(*static_cast<const uint32_t*>(d->data))
                    ? int32_t(INV_DROP_PLACE) : 0;
        return 0;
    }
    case FRAME_MSG_DROPPED: {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        // The drop is tested again in full, since the item may have changed after the last drop
        // query.
        if (!d || d->value != INV_DRAG_ITEM || !d->data || !GmDyeCanDyeItem(*static_cast<const uint32_t*>(d->data)))
            return 0;
        p->target = *static_cast<const uint32_t*>(d->data);
        // A full Dress is needed because the new target may take another slot than the old one,
        // and PutTarget alone would not send the worn pieces again.
        Dress(frame, p);
        FrameNotifyParent(frame, 8, p->target, 0);
        return 0;
    }
    case INV_NOTIFY_SLOT_LEFT: {
        const auto* n = reinterpret_cast<const uint32_t*>(w);
        if (n && p->target && n[1] == p->target) {
            // Cleared before the parent is told: code 8 with 0 makes the window run Update, which
            // shows the no-target warning and hides Apply.
            p->target = 0;
            FrameNotifyParent(frame, 8, 0, 0);
        }
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}
