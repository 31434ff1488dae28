// The gold display and the gold entry (see GmGold.h).
#include "Ui/Game/GmGold.h"

#include <algorithm>
#include <cstdio>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrImgList.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSpinner.h"
#include "Ui/Controls/UiTip.h"

namespace {

// A digits-only box is the first filter on what can be typed; Typed still stops at the first
// character that is not a digit.
constexpr uint32_t kEditStyle = CTL_EDIT_DIGITS, kSpinnerStyle = 0x8000;
// Any one of these styles ties the entry's maximum to the player's own gold. With none of them,
// the maximum is whatever GM_GOLD_EDIT_MSG_SET_MAXIMUM last gave.
constexpr uint32_t kSourceMask = GM_GOLD_EDIT_DEPOSIT | GM_GOLD_EDIT_WITHDRAW | GM_GOLD_EDIT_CARRIED;

// The money icons, shared by every gold control from the first one created
// to the last one gone.
HFrameImageList s_icons = nullptr;
// Goes up once for each IconsAcquire, whether or not a list came back, so each acquire must be
// paired with exactly one IconsRelease. The controls keep a held_ flag for that.
uint32_t        s_iconUsers = 0;

// Only the step from 0 to 1 loads the file. If that load gives null, later users get null too
// until the count has dropped back to 0, which is why Icon in the entry tests s_icons before using
// it.
HFrameImageList IconsAcquire() {
    if (s_iconUsers++ == 0) {
        char16_t name[4];
        FileNameFromId(GM_GOLD_ICON_FILE, name);
        s_icons = FrameImageListCreateNamed(17, 7, 0, 32, 32, 64, 32, name, 2);
    }
    return s_icons;
}
void IconsRelease() {
    // The first test keeps the unsigned count from wrapping below 0. The second lowers it and
    // leaves while users remain: going from 3 to 2 returns, going from 1 to 0 falls through and
    // closes the list.
    if (s_iconUsers == 0 || --s_iconUsers) return;
    if (s_icons) HandleClose(s_icons);
    s_icons = nullptr;
}

// No gold before the inventory arrives.
uint32_t CarriedGold() { return ItemCliHasControlledInventory() ? uint32_t(ItemCliGetGold()) : 0; }
uint32_t StoredGold() { return ItemCliHasControlledInventory() ? uint32_t(ItemCliGetStorageGold()) : 0; }

// The gold entry. One number, value_, is shown in two boxes as platinum and leftover gold. Typing,
// the spinners, the messages and the gold broadcasts all change it through Set, which clamps it,
// rewrites the boxes that differ and, if asked, tells the parent.
class CGmGoldEdit : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        // Must come before the Icon calls below, since they read s_icons.
        IconsAcquire();
        held_ = true;
        Edit(GM_GOLD_EDIT_CHILD_GOLD, u"EditGold", 4);
        Edit(GM_GOLD_EDIT_CHILD_PLAT, u"EditPlat", 5);
        Spinner(GM_GOLD_EDIT_CHILD_SPIN_GOLD, u"SpinGold");
        Spinner(GM_GOLD_EDIT_CHILD_SPIN_PLAT, u"SpinPlat");
        Icon(GM_GOLD_EDIT_CHILD_ICON_GOLD, u"IconGold", GM_GOLD_ICON_CELL_GOLD, GM_GOLD_TEXT_TIP_GOLD);
        Icon(GM_GOLD_EDIT_CHILD_ICON_PLAT, u"IconPlat", GM_GOLD_ICON_CELL_PLATINUM, GM_GOLD_TEXT_TIP_PLATINUM);
        FrameApplyForm(frame, u"GmGoldEdit");
        if (Source()) {
            Follow(true);
            Recompute();
        }
        // Forced, so that both boxes hold a number even when the entry has no source and Recompute
        // did not run.
        Refresh(true);
    }

    void OnDestroy() override {
        if (held_) IconsRelease();
        held_ = false;
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY: *reinterpret_cast<FrameClassInfo*>(w)->baseProc = CtlDefProc; return true;
        // Lets the owner pause and resume the broadcasts. Resuming does not recompute by itself,
        // so the maximum stays as it was until the next gold broadcast.
        case GM_GOLD_EDIT_MSG_FOLLOW:
            if (Source()) Follow(w != 0);
            return true;
        case GM_GOLD_EDIT_MSG_GET_VALUE:
            if (l) *reinterpret_cast<uint32_t*>(l) = value_;
            return true;
        case GM_GOLD_EDIT_MSG_GET_MAXIMUM:
            if (l) *reinterpret_cast<uint32_t*>(l) = maximum_;
            return true;
        // The messages that set the value or its limits pass notify as false: the sender learns
        // nothing back through a notification, even if clamping changed the number it gave.
        case GM_GOLD_EDIT_MSG_SET_VALUE: Set(uint32_t(w), false, false); return true;
        case GM_GOLD_EDIT_MSG_SET_TO_MAXIMUM: Set(maximum_, false, false); return true;
        // On an entry with a source style this lasts only until the next gold broadcast, when
        // Recompute puts the figure worked out from the player's gold back in.
        case GM_GOLD_EDIT_MSG_SET_MAXIMUM:
            maximum_ = uint32_t(w);
            Set(value_, false, false);
            return true;
        case GM_GOLD_EDIT_MSG_SET_MINIMUM:
            minimum_ = uint32_t(w);
            Set(value_, false, false);
            return true;
        case GM_GOLD_NOTIFY_CARRIED:
        case GM_GOLD_NOTIFY_STORED: Recompute(); return true;
        default: return false;
        }
    }

    void OnShow(uintptr_t w) override {
        // Only a zero w goes on: an entry that is no longer shown must not keep the keyboard in
        // one of its boxes.
        if (w) return;
        for (uint32_t id : {GM_GOLD_EDIT_CHILD_GOLD, GM_GOLD_EDIT_CHILD_PLAT})
            if (const FrameId box = FrameGetChild(frame, id); box && FrameHasFocus(box)) FrameSetFocus(0);
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case GM_GOLD_EDIT_CHILD_GOLD:
        case GM_GOLD_EDIT_CHILD_PLAT:
            // Each change is applied as it is typed, so Enter and Escape have nothing left to
            // commit and only give up the focus. Escape does not bring the earlier value back.
            if (n->code == CTL_EDIT_CHANGED) Typed(n->childId, n->frame);
            else if (n->code == CTL_EDIT_ENTER || n->code == CTL_EDIT_ESCAPE) {
                if (FrameHasFocus(n->frame)) FrameSetFocus(0);
            }
            break;
        case GM_GOLD_EDIT_CHILD_SPIN_GOLD:
        case GM_GOLD_EDIT_CHILD_SPIN_PLAT: {
            if (n->code != UI_SPINNER_NOTIFY_UP && n->code != UI_SPINNER_NOTIFY_DOWN) break;
            const uint32_t step = n->childId == GM_GOLD_EDIT_CHILD_SPIN_GOLD ? 1 : GM_GOLD_PER_PLATINUM;
            uint32_t next = 0;
            // A step down that would pass zero returns false and leaves the value alone. A result
            // under the minimum is raised again by Set.
            if (GmGoldEditStep(value_, step, n->code == UI_SPINNER_NOTIFY_UP, maximum_, &next)) Set(next, false, true);
            break;
        }
        default: break;
        }
    }

private:
    uint32_t Source() const { return FrameTestStyle(frame, kSourceMask); }

    // The stored gold matters only to deposit and withdraw, whose maximum depends on both amounts;
    // a carried-only entry needs just the one broadcast. Both branches must name the same
    // broadcasts, or one would stay registered after following is turned off.
    void Follow(bool on) {
        const bool both = FrameTestStyle(frame, GM_GOLD_EDIT_DEPOSIT | GM_GOLD_EDIT_WITHDRAW) != 0;
        if (on) {
            FrameRegisterBroadcast(frame, GM_GOLD_NOTIFY_CARRIED);
            if (both) FrameRegisterBroadcast(frame, GM_GOLD_NOTIFY_STORED);
        } else {
            FrameUnregisterBroadcast(frame, GM_GOLD_NOTIFY_CARRIED);
            if (both) FrameUnregisterBroadcast(frame, GM_GOLD_NOTIFY_STORED);
        }
    }

    // The minimum is applied last and so wins when the limits cross: with a maximum of 50 and a
    // minimum of 100, every value becomes 100. Recompute reports that state to the parent.
    uint32_t Clamp(uint32_t v) const {
        if (v > maximum_) v = maximum_;
        if (v < minimum_) v = minimum_;
        return v;
    }

    // The old value is compared with the clamped one, so a request that clamps back to the current
    // value sends no notification. The boxes are refreshed before the parent hears of it, so it
    // finds them up to date.
    void Set(uint32_t v, bool force, bool notify) {
        const uint32_t old = value_;
        value_ = Clamp(v);
        Refresh(force);
        if (notify && value_ != old) FrameNotifyParent(frame, GM_GOLD_EDIT_NOTIFY_VALUE, value_, 0);
    }

    void Refresh(bool force) {
        Write(GM_GOLD_EDIT_CHILD_PLAT, value_ / GM_GOLD_PER_PLATINUM, force);
        Write(GM_GOLD_EDIT_CHILD_GOLD, value_ % GM_GOLD_PER_PLATINUM, force);
    }

    // Skips a box that already stands for this number unless forced, which leaves the text under
    // the user's caret alone while typing. The id is the index into shown_, so the two box ids
    // must stay 0 and 1.
    void Write(uint32_t id, uint32_t number, bool force) {
        const FrameId box = FrameGetChild(frame, id);
        if (!box) return;
        uint32_t& last = shown_[id];
        if (!force && last == number) return;
        last = number;
        // The largest uint32_t has 10 digits, so 16 characters hold it with its terminator.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%u", number);
        char16_t text[16];
        uint32_t i = 0;
        for (; buf[i]; ++i) text[i] = char16_t(buf[i]);
        text[i] = 0;
        // Writing the box reports a change back; the number is already
        // what it shows.
        writing_ = true;
        CtlEditSetText(box, text);
        writing_ = false;
    }

    // Replaces one half of value_ with the typed number and keeps the other half. The gold box may
    // hold more than one platinum's worth: at 1000 gold to the platinum, typing 1500 beside 2
    // platinum gives 3500, and Set then rewrites the boxes as 3 and 500.
    void Typed(uint32_t id, FrameId box) {
        if (writing_) return;
        char16_t text[16] = {};
        CtlEditGetText(box, 16, text);
        uint64_t number = 0;
        for (const char16_t* p = text; *p; ++p) {
            if (*p < u'0' || *p > u'9') break;
            number = number * 10 + uint32_t(*p - u'0');
            // Capping after each digit keeps the next multiplication within 64 bits and the cast
            // to uint32_t below free of loss.
            if (number > 0xFFFFFFFFull) number = 0xFFFFFFFFull;
        }
        // Records what the box now stands for, not its exact text. A box the user has emptied
        // counts as 0, so Refresh finds 0 already shown and leaves it empty instead of putting a 0
        // back during editing.
        shown_[id] = uint32_t(number);
        uint64_t next = id == GM_GOLD_EDIT_CHILD_PLAT
                            ? uint64_t(value_ % GM_GOLD_PER_PLATINUM) + number * GM_GOLD_PER_PLATINUM
                            : number + uint64_t(value_ / GM_GOLD_PER_PLATINUM) * GM_GOLD_PER_PLATINUM;
        if (next > 0xFFFFFFFFull) next = 0xFFFFFFFFull;
        // A number outside the limits is refused, not clamped. With a maximum of 500 and a value
        // of 20, typing 600 puts 20 back in the boxes, and the parent is not told.
        if (Clamp(uint32_t(next)) == next) Set(uint32_t(next), false, true);
        else Set(value_, true, false);
    }

    // Runs at creation and on each gold broadcast. Without a source style the helper returns the
    // maximum it was given, so nothing changes.
    void Recompute() {
        const uint32_t m = GmGoldEditMaximumFor(Source(), CarriedGold(), StoredGold(), maximum_);
        if (m == maximum_) return;
        // Must be stored before Set, because Clamp reads it. A value above the new maximum is thus
        // lowered, and reported, before the parent hears of the maximum itself.
        maximum_ = m;
        Set(value_, false, true);
        const FrameId self = frame;
        FrameNotifyParent(self, GM_GOLD_EDIT_NOTIFY_MAXIMUM, maximum_, 0);
        // The parent may close the entry while it handles the notification above, so the copied
        // handle is tested first and the members are read only if it still stands.
        if (FrameIsValid(self) && maximum_ < minimum_) FrameNotifyParent(self, GM_GOLD_EDIT_NOTIFY_BELOW_MINIMUM, 0, 0);
    }

    void Edit(uint32_t id, const char16_t* name, uint32_t capacity) {
        const FrameId box = FrameCreate(frame, kEditStyle | CTL_STYLE_TAB_STOP, id, UiCtlEditBoxProc, 0, name);
        if (box) FrameSendMessage(box, CTL_EDIT_SET_MAXLENGTH, capacity, 0);
    }
    void Spinner(uint32_t id, const char16_t* name) {
        const FrameId s = FrameCreate(frame, kSpinnerStyle, id, UiCtlSpinnerProc, 0, name);
        // The range carries no gold figures: OnChildNotify looks only at the spinner's up and down
        // codes, and the limits are kept by this class.
        const UiSpinnerRange range{0, 1};
        if (s) FrameSendMessage(s, UI_SPINNER_MSG_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
    }
    void Icon(uint32_t id, const char16_t* name, uint32_t cell, uint32_t tip) {
        const FrameId icon = FrameCreate(frame, 0, id, CtlImageListProc, 0, name);
        if (!icon) return;
        if (s_icons) {
            const CtlImageListCell c{s_icons, cell};
            FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&c), 0);
        }
        FrameSetMouseMask(icon, 16, 0);
        UiTipSetText(icon, 0, TextEncodeId(tip));
    }

    // With both limits at 0, an entry without a source can hold nothing but 0 until a message
    // gives it a limit.
    uint32_t value_ = 0, maximum_ = 0, minimum_ = 0;
    // Starts at a number that neither half of a value reaches, so the first Write to each box goes
    // through even without force.
    uint32_t shown_[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    bool     writing_ = false, held_ = false;
};


// ------------------------------------------------------------ gold display
constexpr uint32_t kTextStyle = 0xA8300, kTextFont = 16;
constexpr uint32_t kCursorHold = 134684, kCursorDrop = 9075, kCursorNoDrop = 8957, kCursorNoOverlay = 89820;

void SetCursorFile(FrameId frame, uint32_t file, int32_t x, int32_t y) {
    char16_t name[4];
    FileNameFromId(file, name);
    FrameSetCursorFile(frame, name, x, y);
}

// One money icon of the gold display. Its style names the gold it stands for, carried (0x1000) or
// stored (0x2000); while that gold is not zero, the icon shows a grab cursor and can be dragged,
// with the amount as the drag's data.
class CGmGoldIcon : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        const auto* p = reinterpret_cast<const GmGoldIconParam*>(w);
        if (p) {
            cell_ = p->cell;
            // The icon takes a handle of its own, so its list does not depend on when the display
            // gives up the shared one, and OnDestroy closes just this handle. The parameter lives
            // on the creator's stack, so what is needed from it must be taken here.
            if (p->imageList) list_ = HandleDuplicate(reinterpret_cast<HandleRecord*>(p->imageList));
        }
        if (!Source()) {
            FrameShow(frame, false);
            return;
        }
        FrameRegisterBroadcast(frame, GM_GOLD_NOTIFY_CARRIED);
        FrameRegisterBroadcast(frame, GM_GOLD_NOTIFY_STORED);
        FollowGold();
    }
    void OnDestroy() override {
        if (list_) HandleClose(list_);
        list_ = nullptr;
    }
    void OnContent(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        // Draws only when layer 5 is asked for, the same layer the cell is added to, and stretches
        // the cell over the whole frame.
        if (c && list_ && (c->layers & (1u << 5)))
            FrameAddImageListCell(frame, {0, 0, c->width, c->height}, list_, cell_, 5, nullptr);
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case GM_GOLD_NOTIFY_CARRIED:
        case GM_GOLD_NOTIFY_STORED:
            // During a drag the cursor shows whether the gold can be dropped, so a change in the
            // amount must not replace it. DRAG_END calls FollowGold to catch up.
            if (!dragging_) FollowGold();
            *result = 0;
            return true;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // Only button 0 starts a drag, and only with some gold to take. Anything else returns
            // false, so the press counts as not handled here.
            if (!m || m->button != 0 || !Source() || SourceGold() == 0) return false;
            const CtlImageListCell shown{list_, cell_};
            if (const FrameId f = FrameAttachCursorFrame(0, CtlImageListProc, 0, 32, 32, m->x, m->y); f && list_)
                FrameSendMessage(f, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&shown), 0);
            const uint32_t kind = Source() == 0x1000 ? GM_GOLD_DRAG_CARRIED : GM_GOLD_DRAG_STORED;
            const uint32_t gold = SourceGold();
            // Set before the drag begins, so that gold broadcasts arriving from then on already
            // leave the cursor alone.
            dragging_ = true;
            FrameBeginDrag(frame, 0, 0, kind, &gold, sizeof gold);
            *result = 0;
            return true;
        }
        case FRAME_MSG_DRAG_MOVE: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            if (d && d->result) SetCursorFile(frame, kCursorDrop, 0, 0);
            else {
                SetCursorFile(frame, kCursorNoDrop, 0, 0);
                char16_t name[4];
                FileNameFromId(kCursorNoOverlay, name);
                FrameAddCursorOverlay(frame, name);
            }
            *result = 0;
            return true;
        }
        case FRAME_MSG_DRAG_END: {
            // Cleared first, then the picture attached at the mouse press is taken off the cursor
            // and the resting cursor chosen from the gold as it is now. The parent is told last,
            // when the icon is back in its idle state; w is passed on unread.
            dragging_ = false;
            FrameDetachCursorFrame();
            FollowGold();
            FrameNotifyParent(frame, GM_GOLD_NOTIFY_DRAG_ENDED, w, 0);
            *result = 0;
            return true;
        }
        default: return false;
        }
    }

    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (q && q->answer) q->answer[0] = q->answer[1] = 32;
    }

private:
    // Gives one bit or 0, with carried winning when both are set. The drag kind is chosen by
    // comparing this with 0x1000, so it must not return both bits.
    uint32_t Source() const { return FrameTestStyle(frame, 0x1000 | 0x2000) & (Carried() ? 0x1000u : 0x2000u); }
    bool     Carried() const { return FrameTestStyle(frame, 0x1000) != 0; }
    // Falls back to the stored gold when neither style is set, so callers have to make sure of a
    // source first, as the mouse press does.
    uint32_t SourceGold() const { return Carried() ? CarriedGold() : StoredGold(); }
    void FollowGold() {
        if (SourceGold()) SetCursorFile(frame, kCursorHold, 7, 14);
        else FrameResetCursor(frame);
    }

    uint32_t        cell_ = 0;
    HFrameImageList list_ = nullptr;
    bool            dragging_ = false;
};

// The gold display: a platinum and a gold number, each with its icon, and a label in the single
// style. Show turns an amount into texts and enabled children; OnRect and OnQuerySize then lay out
// and measure what is enabled. As a price, it also changes colour when the player has too little
// gold.
class CGmGold : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        // The two price styles exclude each other because each compares with a different sum;
        // GmGoldIsShort would go by GM_GOLD_PRICE alone.
        ASSERT(!(Style(GM_GOLD_PRICE) && Style(GM_GOLD_PRICE_ALL)));
        IconsAcquire();
        held_ = true;
        Text(GM_GOLD_CHILD_PLAT);
        Text(GM_GOLD_CHILD_GOLD);
        if (Style(GM_GOLD_SINGLE)) {
            const FrameId label = Text(GM_GOLD_CHILD_LABEL);
            if (label) CtlTextSetText(label, TextEncodeId(GM_GOLD_TEXT_LABEL));
        }
        // These are the style bits CGmGoldIcon reads as its source, so the values must match
        // there. The no-drag style is tested first and overrides the other two.
        const uint32_t iconStyle = Style(GM_GOLD_NO_DRAG)   ? 0u
                                   : Style(GM_GOLD_CARRIED) ? 0x1000u
                                   : Style(GM_GOLD_STORED)  ? 0x2000u
                                                            : 0u;
        Icon(GM_GOLD_CHILD_ICON_PLAT, GM_GOLD_ICON_CELL_PLATINUM, iconStyle);
        Icon(GM_GOLD_CHILD_ICON_GOLD, GM_GOLD_ICON_CELL_GOLD, iconStyle);
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
        // A carried-only price depends on the carried gold alone, while GM_GOLD_PRICE_ALL depends
        // on both amounts and so needs both broadcasts to keep its colour right.
        if (Style(GM_GOLD_CARRIED | GM_GOLD_PRICE | GM_GOLD_PRICE_ALL)) FrameRegisterBroadcast(frame, GM_GOLD_NOTIFY_CARRIED);
        if (Style(GM_GOLD_STORED | GM_GOLD_PRICE_ALL)) FrameRegisterBroadcast(frame, GM_GOLD_NOTIFY_STORED);
        // Comes last because it writes to the children made above. A pure price starts at 0 until
        // GM_GOLD_MSG_SET_AMOUNT arrives.
        Show(Style(GM_GOLD_CARRIED) ? CarriedGold() : Style(GM_GOLD_STORED) ? StoredGold() : 0);
    }
    void OnDestroy() override {
        if (held_) IconsRelease();
        held_ = false;
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case GM_GOLD_MSG_SET_AMOUNT: Show(uint32_t(w)); return true;
        case GM_GOLD_MSG_GET_AMOUNT:
            if (l) *reinterpret_cast<uint32_t*>(l) = amount_;
            return true;
        case GM_GOLD_NOTIFY_CARRIED:
        case GM_GOLD_NOTIFY_STORED: {
            const auto* n = reinterpret_cast<const uint32_t*>(w);
            const bool own = (rec->msg == GM_GOLD_NOTIFY_CARRIED && Style(GM_GOLD_CARRIED)) ||
                             (rec->msg == GM_GOLD_NOTIFY_STORED && Style(GM_GOLD_STORED));
            // The second word of the broadcast's data is the new amount. A display of that gold
            // takes it over, and Show recolours if needed; a price keeps its own amount and only
            // compares it again.
            if (own && n) Show(n[1]);
            else if (Style(GM_GOLD_PRICE | GM_GOLD_PRICE_ALL)) Recolour();
            return true;
        }
        default: return false;
        }
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Passes an icon's drag end up one level with its data unchanged, so the owner of the
        // display can listen to the display alone.
        if (n && n->code == GM_GOLD_NOTIFY_DRAG_ENDED &&
            (n->childId == GM_GOLD_CHILD_ICON_GOLD || n->childId == GM_GOLD_CHILD_ICON_PLAT))
            FrameNotifyParent(frame, GM_GOLD_NOTIFY_DRAG_ENDED, n->wparam, n->lparam);
    }

    // Both branches give the same reading order (platinum, its icon, a gap, gold, its icon, label)
    // and differ in the edge they start from. The right-hand branch therefore lists its parts
    // backwards.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        const float s = std::min(info->height, 32.0f);
        const bool plat = PlatShown();
        struct Part {
            uint32_t child;
            float    width, dy;
        };
        // Six is the most either branch can add: number, icon and gap for platinum, number and
        // icon for gold, and the label. A further part needs a larger array, as add does not
        // check.
        Part parts[6];
        uint32_t n = 0;
        const auto add = [&](uint32_t child, float width, float dy) { parts[n++] = {child, width, dy}; };
        if (Style(GM_GOLD_FROM_LEFT)) {
            if (plat) {
                add(GM_GOLD_CHILD_PLAT, Width(GM_GOLD_CHILD_PLAT), -1);
                add(GM_GOLD_CHILD_ICON_PLAT, s, 0);
                // The child id 0xFFFFFFFF marks a gap of 4: it takes up width, and Place ignores
                // it.
                add(0xFFFFFFFFu, 4, 0);
            }
            add(GM_GOLD_CHILD_GOLD, Width(GM_GOLD_CHILD_GOLD), -1);
            add(GM_GOLD_CHILD_ICON_GOLD, s, 0);
            if (Style(GM_GOLD_SINGLE)) add(GM_GOLD_CHILD_LABEL, Width(GM_GOLD_CHILD_LABEL), -1);
            float x = 0;
            for (uint32_t i = 0; i < n; ++i) {
                Place(parts[i].child, x, parts[i].width, s, parts[i].dy);
                x += parts[i].width;
            }
        } else {
            if (Style(GM_GOLD_SINGLE)) add(GM_GOLD_CHILD_LABEL, Width(GM_GOLD_CHILD_LABEL), -1);
            add(GM_GOLD_CHILD_ICON_GOLD, s, 0);
            add(GM_GOLD_CHILD_GOLD, Width(GM_GOLD_CHILD_GOLD), -1);
            if (plat) {
                add(0xFFFFFFFFu, 4, 0);
                add(GM_GOLD_CHILD_ICON_PLAT, s, 0);
                add(GM_GOLD_CHILD_PLAT, Width(GM_GOLD_CHILD_PLAT), -1);
            }
            // Moves left by each part's width before placing it. With a width of 200, icons of 32,
            // a gold text of 30 and a platinum text of 20, the gold icon lands at 168, its text at
            // 138, the platinum icon at 102 and its text at 82.
            float x = info->width;
            for (uint32_t i = 0; i < n; ++i) {
                x -= parts[i].width;
                Place(parts[i].child, x, parts[i].width, s, parts[i].dy);
            }
        }
    }

    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const float s = q->availHeight > 0 ? std::min(q->availHeight, 32.0f) : 32.0f;
        // Must add up the same parts as OnRect. The example there takes 30 + 32 + 20 + 32 + 4 =
        // 118, which is what lies between 82 and 200.
        float width = Width(GM_GOLD_CHILD_GOLD) + s;
        if (Style(GM_GOLD_SINGLE)) width += Width(GM_GOLD_CHILD_LABEL);
        if (PlatShown()) width += Width(GM_GOLD_CHILD_PLAT) + s + 4;
        float height = s;
        for (uint32_t id : {GM_GOLD_CHILD_GOLD, GM_GOLD_CHILD_PLAT, GM_GOLD_CHILD_LABEL})
            if (const FrameId t = FrameGetChild(frame, id)) height = std::max(height, FrameMeasure(t, {0, 0}).height);
        q->answer[0] = width;
        q->answer[1] = height;
    }

private:
    bool Style(uint32_t bits) const { return FrameTestStyle(frame, bits) != 0; }
    // The enabled state that Show gives the platinum text doubles as the flag for whether platinum
    // takes part in the layout.
    bool PlatShown() const {
        const FrameId t = FrameGetChild(frame, GM_GOLD_CHILD_PLAT);
        return t && FrameIsEnabled(t);
    }
    float Width(uint32_t id) const {
        const FrameId t = FrameGetChild(frame, id);
        return t ? std::max(0.0f, FrameMeasure(t, {0, 0}).width) : 0.0f;
    }
    void Place(uint32_t id, float x, float width, float s, float dy) {
        if (id == 0xFFFFFFFFu) return;
        if (const FrameId f = FrameGetChild(frame, id)) FrameSetRect(f, {x, dy}, {width, s});
    }
    FrameId Text(uint32_t id) {
        const FrameId t = FrameCreate(frame, kTextStyle, id, CtlTextProc, 0, nullptr);
        if (!t) return 0;
        FrameSendMessage(t, CTL_TEXT_SET_STYLE, kTextFont, 0);
        const uint32_t colour = GM_GOLD_COLOUR_NORMAL;
        FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
        return t;
    }
    void Icon(uint32_t id, uint32_t cell, uint32_t style) {
        // Lives only for the creation call and lends the shared list without giving it away; the
        // icon duplicates the handle.
        const GmGoldIconParam p{cell, reinterpret_cast<uintptr_t>(s_icons)};
        FrameCreate(frame, style, id, GmGoldIconProc, reinterpret_cast<uintptr_t>(&p), nullptr);
    }
    void Enable(uint32_t id, bool on) {
        if (const FrameId f = FrameGetChild(frame, id)) FrameEnable(f, on);
    }
    void Number(uint32_t id, uint32_t n) {
        if (const FrameId t = FrameGetChild(frame, id))
            CtlTextSetText(t, TextEncodeIdArgs(GM_GOLD_TEXT_NUMBER, TEXT_PARAM_NUM1, n, TEXT_PARAM_END));
    }
    // At 1000 gold to the platinum, 12345 shows as 12 and 345, or as 12345 in the gold text in the
    // single style, while 999 disables the platinum pair unless it is always wanted. The layout is
    // invalidated at the end because both the texts' widths and the set of enabled parts may have
    // changed.
    void Show(uint32_t a) {
        amount_ = a;
        if (Style(GM_GOLD_SINGLE)) {
            Enable(GM_GOLD_CHILD_PLAT, false);
            Enable(GM_GOLD_CHILD_ICON_PLAT, false);
            Enable(GM_GOLD_CHILD_GOLD, true);
            Enable(GM_GOLD_CHILD_ICON_GOLD, true);
            Number(GM_GOLD_CHILD_GOLD, a);
        } else {
            const bool plat = a >= GM_GOLD_PER_PLATINUM || Style(GM_GOLD_ALWAYS_PLATINUM);
            Enable(GM_GOLD_CHILD_PLAT, plat);
            Enable(GM_GOLD_CHILD_ICON_PLAT, plat);
            Enable(GM_GOLD_CHILD_GOLD, true);
            Enable(GM_GOLD_CHILD_ICON_GOLD, true);
            Number(GM_GOLD_CHILD_GOLD, a % GM_GOLD_PER_PLATINUM);
            Number(GM_GOLD_CHILD_PLAT, a / GM_GOLD_PER_PLATINUM);
        }
        if (Style(GM_GOLD_PRICE | GM_GOLD_PRICE_ALL)) Recolour();
        FrameInvalidateLayout(frame);
    }
    void Recolour() {
        const uint32_t colour = GmGoldIsShort(FrameTestStyle(frame, GM_GOLD_PRICE | GM_GOLD_PRICE_ALL), amount_,
                                              CarriedGold(), StoredGold())
                                    ? GM_GOLD_COLOUR_SHORT
                                    : GM_GOLD_COLOUR_NORMAL;
        colour_ = colour;
        for (uint32_t id : {GM_GOLD_CHILD_GOLD, GM_GOLD_CHILD_PLAT, GM_GOLD_CHILD_LABEL})
            if (const FrameId t = FrameGetChild(frame, id))
                FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    }

    uint32_t amount_ = 0, colour_ = GM_GOLD_COLOUR_NORMAL;
    bool     held_ = false;
};

}  // namespace

// Having exactly the price is enough. For a price of 80 with 40 carried and 50 stored,
// GM_GOLD_PRICE is short, but GM_GOLD_PRICE_ALL is not, as 90 covers it. The sum is taken in 64
// bits so that two large amounts cannot wrap to a small one.
bool GmGoldIsShort(uint32_t style, uint32_t amount, uint32_t carried, uint32_t stored) {
    if (style & GM_GOLD_PRICE) return carried < amount;
    if (style & GM_GOLD_PRICE_ALL) return uint64_t(carried) + stored < amount;
    return false;
}

uint32_t GmGoldProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGmGold>::Proc(rec, wparam, lparam);
}

uint32_t GmGoldIconProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGmGoldIcon>::Proc(rec, wparam, lparam);
}

// The most that can be moved is the smaller of what the source holds and the room left at the
// other end. If storage held at most 100 and had 90 in it, 25 carried gold would give a maximum of
// 10. Deposit is tested before withdraw, and withdraw before carried.
uint32_t GmGoldEditMaximumFor(uint32_t style, uint32_t carried, uint32_t stored, uint32_t current) {
    if (style & GM_GOLD_EDIT_DEPOSIT) {
        // A full or overfull storage leaves no room. Without this test the unsigned subtraction
        // below would wrap to a huge number; withdraw does the same for the carried gold.
        if (stored > GM_GOLD_STORED_MAX - 1) return 0;
        const uint32_t room = GM_GOLD_STORED_MAX - stored;
        return carried < room ? carried : room;
    }
    if (style & GM_GOLD_EDIT_WITHDRAW) {
        if (carried > GM_GOLD_CARRIED_MAX - 1) return 0;
        const uint32_t room = GM_GOLD_CARRIED_MAX - carried;
        return stored < room ? stored : room;
    }
    if (style & GM_GOLD_EDIT_CARRIED) return carried;
    return current;
}

// Up stops at the maximum: 950 plus a step of 1000 with a maximum of 1200 gives 1200. Down is all
// or nothing: 500 less 1000 returns false and leaves the result unwritten, so it must not be read
// then.
bool GmGoldEditStep(uint32_t value, uint32_t step, bool up, uint32_t maximum, uint32_t* result) {
    if (up) {
        const uint64_t sum = uint64_t(value) + step;
        *result = sum > maximum ? maximum : uint32_t(sum);
        return true;
    }
    if (value < step) return false;
    *result = value - step;
    return true;
}

uint32_t GmGoldEditProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGmGoldEdit>::Proc(rec, wparam, lparam);
}

// The entry writes the number through the pointer in lparam while the message is being handled.
// The 0 set beforehand is what the caller gets if nothing answers.
uint32_t GmGoldEditGetValue(FrameId entry) {
    uint32_t v = 0;
    FrameSendMessage(entry, GM_GOLD_EDIT_MSG_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&v));
    return v;
}
uint32_t GmGoldEditGetMaximum(FrameId entry) {
    uint32_t v = 0;
    FrameSendMessage(entry, GM_GOLD_EDIT_MSG_GET_MAXIMUM, 0, reinterpret_cast<uintptr_t>(&v));
    return v;
}
