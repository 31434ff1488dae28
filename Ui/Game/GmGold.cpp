// The gold entry (see GmGold.h).
#include "Ui/Game/GmGold.h"

#include <cstdio>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrImgList.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSpinner.h"
#include "Ui/Controls/UiTip.h"

namespace {

constexpr uint32_t kEditStyle = CTL_EDIT_DIGITS, kSpinnerStyle = 0x8000;
constexpr uint32_t kSourceMask = GM_GOLD_EDIT_DEPOSIT | GM_GOLD_EDIT_WITHDRAW | GM_GOLD_EDIT_CARRIED;

// The money icons, shared by every gold control from the first one created
// to the last one gone.
HFrameImageList s_icons = nullptr;
uint32_t        s_iconUsers = 0;

HFrameImageList IconsAcquire() {
    if (s_iconUsers++ == 0) {
        char16_t name[4];
        FileNameFromId(GM_GOLD_ICON_FILE, name);
        s_icons = FrameImageListCreateNamed(17, 7, 0, 32, 32, 64, 32, name, 2);
    }
    return s_icons;
}
void IconsRelease() {
    if (s_iconUsers == 0 || --s_iconUsers) return;
    if (s_icons) HandleClose(s_icons);
    s_icons = nullptr;
}

uint32_t CarriedGold() { return uint32_t(ItemCliGetGold()); }
uint32_t StoredGold() { return uint32_t(ItemCliGetStorageGold()); }

class CGmGoldEdit : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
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
        case GM_GOLD_EDIT_MSG_FOLLOW:
            if (Source()) Follow(w != 0);
            return true;
        case GM_GOLD_EDIT_MSG_GET_VALUE:
            if (l) *reinterpret_cast<uint32_t*>(l) = value_;
            return true;
        case GM_GOLD_EDIT_MSG_GET_MAXIMUM:
            if (l) *reinterpret_cast<uint32_t*>(l) = maximum_;
            return true;
        case GM_GOLD_EDIT_MSG_SET_VALUE: Set(uint32_t(w), false, false); return true;
        case GM_GOLD_EDIT_MSG_SET_TO_MAXIMUM: Set(maximum_, false, false); return true;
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
            if (GmGoldEditStep(value_, step, n->code == UI_SPINNER_NOTIFY_UP, maximum_, &next)) Set(next, false, true);
            break;
        }
        default: break;
        }
    }

private:
    uint32_t Source() const { return FrameTestStyle(frame, kSourceMask); }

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

    uint32_t Clamp(uint32_t v) const {
        if (v > maximum_) v = maximum_;
        if (v < minimum_) v = minimum_;
        return v;
    }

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

    void Write(uint32_t id, uint32_t number, bool force) {
        const FrameId box = FrameGetChild(frame, id);
        if (!box) return;
        uint32_t& last = shown_[id];
        if (!force && last == number) return;
        last = number;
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

    void Typed(uint32_t id, FrameId box) {
        if (writing_) return;
        char16_t text[16] = {};
        CtlEditGetText(box, 16, text);
        uint64_t number = 0;
        for (const char16_t* p = text; *p; ++p) {
            if (*p < u'0' || *p > u'9') break;
            number = number * 10 + uint32_t(*p - u'0');
            if (number > 0xFFFFFFFFull) number = 0xFFFFFFFFull;
        }
        shown_[id] = uint32_t(number);
        uint64_t next = id == GM_GOLD_EDIT_CHILD_PLAT
                            ? uint64_t(value_ % GM_GOLD_PER_PLATINUM) + number * GM_GOLD_PER_PLATINUM
                            : number + uint64_t(value_ / GM_GOLD_PER_PLATINUM) * GM_GOLD_PER_PLATINUM;
        if (next > 0xFFFFFFFFull) next = 0xFFFFFFFFull;
        if (Clamp(uint32_t(next)) == next) Set(uint32_t(next), false, true);
        else Set(value_, true, false);
    }

    void Recompute() {
        const uint32_t m = GmGoldEditMaximumFor(Source(), CarriedGold(), StoredGold(), maximum_);
        if (m == maximum_) return;
        maximum_ = m;
        Set(value_, false, true);
        const FrameId self = frame;
        FrameNotifyParent(self, GM_GOLD_EDIT_NOTIFY_MAXIMUM, maximum_, 0);
        if (FrameIsValid(self) && maximum_ < minimum_) FrameNotifyParent(self, GM_GOLD_EDIT_NOTIFY_BELOW_MINIMUM, 0, 0);
    }

    void Edit(uint32_t id, const char16_t* name, uint32_t capacity) {
        const FrameId box = FrameCreate(frame, kEditStyle | CTL_STYLE_TAB_STOP, id, UiCtlEditBoxProc, 0, name);
        if (box) FrameSendMessage(box, CTL_EDIT_SET_MAXLENGTH, capacity, 0);
    }
    void Spinner(uint32_t id, const char16_t* name) {
        const FrameId s = FrameCreate(frame, kSpinnerStyle, id, UiCtlSpinnerProc, 0, name);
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

    uint32_t value_ = 0, maximum_ = 0, minimum_ = 0;
    uint32_t shown_[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    bool     writing_ = false, held_ = false;
};

}  // namespace

uint32_t GmGoldEditMaximumFor(uint32_t style, uint32_t carried, uint32_t stored, uint32_t current) {
    if (style & GM_GOLD_EDIT_DEPOSIT) {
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
