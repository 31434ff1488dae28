// The gold amount and stack split dialogs (see GmGoldSplit.h).
#include "Ui/Game/GmGoldSplit.h"

#include <cstdio>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSpinner.h"
#include "Ui/Game/GmGold.h"

namespace {

// Popup, and hit-testing stops at the dialog.
constexpr uint32_t kDialogStyleBits = FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;
constexpr uint32_t kEditStyle = CTL_EDIT_DIGITS, kSpinnerStyle = 0x8000;

// Both dialogs: the focus group beneath, the popup bits, and the form's
// design size as their size.
void DialogStyle(FrameClassInfo* info) {
    *info->baseProc = CtlFocusChromeProc;
    *info->style |= kDialogStyleBits;
}
// The form's design size is the answer whatever the children hold; a query without an answer
// buffer is left alone.
void DesignSize(FrameId frame, uintptr_t w) {
    auto* q = reinterpret_cast<FrameSizeQuery*>(w);
    if (!q || !q->answer) return;
    const FrameSize s = FrameFormGetDesignSize(frame);
    q->answer[0] = s.width;
    q->answer[1] = s.height;
}
FrameId Button(FrameId parent, uint32_t style, uint32_t id, const uint16_t* label, const char16_t* name) {
    return FrameCreate(parent, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(label), name);
}
FrameId Prompt(FrameId parent, uint32_t id, const uint16_t* text) {
    const FrameId t = FrameCreate(parent, 0, id, CtlTextProc, 0, u"TxtPrompt");
    if (t && text) CtlTextSetText(t, text);
    return t;
}
// A child that does not exist is skipped, so a notification arriving while the dialog is still
// creating its children needs no check of its own.
void Show(FrameId parent, uint32_t id, bool show) {
    if (const FrameId f = FrameGetChild(parent, id)) FrameShow(f, show);
}
// Destroys the dialog after the answer; the owner may have done so already.
void Close(FrameId frame) {
    if (FrameIsValid(frame) && !FrameIsDestroying(frame)) FrameDestroy(frame);
}

// ------------------------------------------------------------ gold amount
class CGmGoldSplit : public CUiFrame {
public:
    static void StyleQuery(FrameClassInfo* info) { DialogStyle(info); }

    // The entry is created last because it can notify this dialog from inside its own creation:
    // its value shows or hides the OK button, its maximum becomes the Max label, and a maximum
    // below the minimum closes the dialog. The buttons those notifications look up must exist by
    // then, or the first label and the first visibility change would be lost.
    void OnCreate(uintptr_t w) override {
        const auto* p = reinterpret_cast<const GmGoldSplitParam*>(w);
        ASSERT(p != nullptr);
        Prompt(frame, GM_GOLD_SPLIT_CHILD_PROMPT, p->prompt);
        // Created without a label; the text is set when the entry reports its maximum.
        Button(frame, 0x20000, GM_GOLD_SPLIT_CHILD_MAX, nullptr, u"BtnMax");
        // Hidden until the entry reports a non-zero value, so an amount of 0 is not offered for
        // confirmation.
        if (const FrameId ok = Button(frame, 0x24000, GM_GOLD_SPLIT_CHILD_OK, p->okLabel, u"BtnOk")) FrameShow(ok, false);
        Button(frame, 0x22000, GM_GOLD_SPLIT_CHILD_CANCEL, TextEncodeId(GM_SPLIT_TEXT_CANCEL), u"BtnCancel");
        // The deposit bit is tested first and wins if both bits are set; with neither, the entry
        // is limited by the carried gold.
        const uint32_t style = FrameTestStyle(frame, GM_GOLD_SPLIT_DEPOSIT)    ? GM_GOLD_EDIT_DEPOSIT
                               : FrameTestStyle(frame, GM_GOLD_SPLIT_WITHDRAW) ? GM_GOLD_EDIT_WITHDRAW
                                                                               : GM_GOLD_EDIT_CARRIED;
        // Kept in a local because creating the entry can destroy this dialog, after which the
        // member may no longer be read.
        const FrameId self = frame;
        const FrameId edit = FrameCreate(self, style, GM_GOLD_SPLIT_CHILD_EDIT, GmGoldEditProc, 0,
                                         u"GoldEdit");
        // The entry's first maximum may already have closed the dialog.
        if (!FrameIsValid(self) || FrameIsDestroying(self)) return;
        FrameApplyForm(self, u"GmGoldSplit");
        // The focus goes to the gold field inside the entry, so typing starts there and not in the
        // platinum field.
        if (edit) FrameSetFocus(FrameGetChild(edit, GM_GOLD_EDIT_CHILD_GOLD));
    }

    void OnQuerySize(uintptr_t w) override { DesignSize(frame, w); }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        // The child id has to be decided before the code: 6 from the entry means a changed value,
        // while 6 from one of the buttons triggers that button's action.
        switch (n->childId) {
        case GM_GOLD_SPLIT_CHILD_EDIT:
            if (n->code == GM_GOLD_EDIT_NOTIFY_VALUE) Show(frame, GM_GOLD_SPLIT_CHILD_OK, n->wparam != 0);
            else if (n->code == GM_GOLD_EDIT_NOTIFY_MAXIMUM) {
                if (const FrameId max = FrameGetChild(frame, GM_GOLD_SPLIT_CHILD_MAX))
                    CtlBtnSetText(max, TextEncodeIdArgs(GM_GOLD_SPLIT_TEXT_MAX, TEXT_PARAM_SEG1,
                                                        ItemCliFormatGold(uint32_t(n->wparam), 1), TEXT_PARAM_END));
            } else if (n->code == GM_GOLD_EDIT_NOTIFY_BELOW_MINIMUM) Close(frame);
            break;
        case GM_GOLD_SPLIT_CHILD_MAX:
            if (n->code != 6) break;
            if (const FrameId edit = FrameGetChild(frame, GM_GOLD_SPLIT_CHILD_EDIT))
                FrameSendMessage(edit, GM_GOLD_EDIT_MSG_SET_TO_MAXIMUM, 0, 0);
            Show(frame, GM_GOLD_SPLIT_CHILD_OK, true);
            break;
        case GM_GOLD_SPLIT_CHILD_OK: {
            if (n->code != 6) break;
            // The owner may destroy the dialog while it handles the notification, so the frame id
            // is copied and the amount is read first; nothing after the notification touches a
            // member.
            const FrameId self = frame;
            const FrameId edit = FrameGetChild(self, GM_GOLD_SPLIT_CHILD_EDIT);
            const uint32_t amount = edit ? GmGoldEditGetValue(edit) : 0;
            FrameNotifyParent(self, GM_GOLD_SPLIT_NOTIFY_AMOUNT, amount, 0);
            Close(self);
            break;
        }
        case GM_GOLD_SPLIT_CHILD_CANCEL:
            if (n->code == 6) Close(frame);
            break;
        default: break;
        }
    }
};

// ------------------------------------------------------------ stack split
class CGmItemSplit : public CUiFrame {
public:
    static void StyleQuery(FrameClassInfo* info) { DialogStyle(info); }

    // Fills the record and builds the children, then takes the item's quantity as the limit. The
    // Max button and the edit box must exist before SetMaximum and SetValue, which write into
    // them.
    void OnCreate(uintptr_t w) override {
        const auto* p = reinterpret_cast<const GmItemSplitParam*>(w);
        ASSERT(p != nullptr);
        s_.item = p->item;
        Prompt(frame, GM_ITEM_SPLIT_CHILD_PROMPT, p->prompt);
        if (const FrameId e = FrameCreate(frame, kEditStyle | CTL_STYLE_TAB_STOP, GM_ITEM_SPLIT_CHILD_EDIT,
                                          UiCtlEditBoxProc, 0, u"EditValue"))
            FrameSendMessage(e, CTL_EDIT_SET_MAXLENGTH, 7, 0);
        if (const FrameId s = FrameCreate(frame, kSpinnerStyle, GM_ITEM_SPLIT_CHILD_SPINNER, UiCtlSpinnerProc, 0,
                                          u"Spinner")) {
            // This range is not the range of the value: the dialog takes only the up and down
            // notifications from the spinner and does the stepping and limiting itself in
            // OnChildNotify.
            const UiSpinnerRange range{0, 1};
            FrameSendMessage(s, UI_SPINNER_MSG_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
        }
        Flat(Button(frame, 0x224000, GM_ITEM_SPLIT_CHILD_OK, p->okLabel, u"BtnOk"));
        Flat(Button(frame, 0x220000, GM_ITEM_SPLIT_CHILD_MAX, nullptr, u"BtnMax"));
        Flat(Button(frame, 0x222000, GM_ITEM_SPLIT_CHILD_CANCEL, TextEncodeId(GM_SPLIT_TEXT_CANCEL), u"BtnCancel"));
        FrameApplyForm(frame, u"GmItemSplit");
        // While the dialog is open these two broadcasts keep the limit equal to the stack's
        // quantity and close the dialog once the item leaves its slot; Handle receives both.
        FrameRegisterBroadcast(frame, GM_ITEM_NOTIFY_CHANGED);
        FrameRegisterBroadcast(frame, GM_ITEM_NOTIFY_LEFT_SLOT);
        const uint32_t quantity = ItemCliItemGetQuantity(s_.item);
        // Owners open the dialog only for stacks of two or more.
        ASSERT(quantity >= 2);
        // The limit goes first, so the Max label is set before a value is shown. SetValue(1) then
        // fills the box and leaves the OK button visible.
        SetMaximum(quantity);
        SetValue(1);
        FocusEdit();
    }

    // Handles the messages that concern the record. The two caller words are only stored and
    // handed back, so their meaning belongs to the owner; they are 0 until the owner sets them.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        switch (rec->msg) {
        case GM_ITEM_SPLIT_MSG_GET_CALLER:
            if (l) {
                auto* out = reinterpret_cast<uint32_t*>(l);
                out[0] = s_.caller[0], out[1] = s_.caller[1];
            }
            return false;
        case GM_ITEM_SPLIT_MSG_SET_CALLER:
            if (w) {
                const auto* in = reinterpret_cast<const uint32_t*>(w);
                s_.caller[0] = in[0], s_.caller[1] = in[1];
            }
            return false;
        case GM_ITEM_SPLIT_MSG_GET_STATE:
            // Hands out the address of the member itself, not a copy: the pointer follows later
            // changes and is valid only as long as the dialog lives.
            if (l) *reinterpret_cast<const GmItemSplitState**>(l) = &s_;
            *result = 0;
            return true;
        case GM_ITEM_NOTIFY_CHANGED:
            // The item id is the first word here but the second word of the left-slot notification
            // below, where the agent comes first.
            if (w && *reinterpret_cast<const uint32_t*>(w) == s_.item) SetMaximum(ItemCliItemGetQuantity(s_.item));
            *result = 0;
            return true;
        case GM_ITEM_NOTIFY_LEFT_SLOT:
            if (w && reinterpret_cast<const uint32_t*>(w)[1] == s_.item) Close(frame);
            *result = 0;
            return true;
        default: return false;
        }
    }

    void OnQuerySize(uintptr_t w) override { DesignSize(frame, w); }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case GM_ITEM_SPLIT_CHILD_EDIT: {
            // Text that Write puts into the box is not user input; without the writing_ test it
            // would be parsed again and re-enter SetValue.
            if (n->code != CTL_EDIT_CHANGED || writing_) break;
            char16_t text[16] = {};
            CtlEditGetText(n->frame, 16, text);
            const uint64_t v = GmItemSplitParse(text);
            // A number above the maximum is refused, not clamped: with a maximum of 250 and a
            // value of 30, typing 300 puts 30 back into the box. Otherwise the value fits 32 bits,
            // since it is no larger than the maximum. An empty box parses as 0, which hides the OK
            // button.
            if (v > s_.maximum) Write(true);
            else SetValue(uint32_t(v));
            break;
        }
        case GM_ITEM_SPLIT_CHILD_SPINNER: {
            if (n->code != UI_SPINNER_NOTIFY_UP && n->code != UI_SPINNER_NOTIFY_DOWN) break;
            // Computed in 64 bits so that a step up from the largest 32-bit value does not wrap to
            // 0. A step down from 0 would wrap, and the next line discards it.
            const uint64_t next = n->code == UI_SPINNER_NOTIFY_UP ? uint64_t(s_.value) + 1 : uint64_t(s_.value) - 1;
            if (s_.value == 0 && n->code == UI_SPINNER_NOTIFY_DOWN) break;
            // Steps stay within 1 and the maximum: down from 1 gives 0 and is ignored, while up
            // from an emptied box gives 1.
            if (next != 0 && next <= s_.maximum) SetValue(uint32_t(next));
            break;
        }
        case GM_ITEM_SPLIT_CHILD_OK: {
            if (n->code != 6) break;
            const FrameId self = frame;
            // The answer lives on this stack frame, so the owner must copy what it needs during
            // the notification. The dialog still exists at that moment, which lets the owner ask
            // it for the caller words.
            const GmItemSplitAnswer answer{s_.item, s_.value};
            FrameNotifyParent(self, GM_ITEM_SPLIT_NOTIFY_SPLIT, reinterpret_cast<uintptr_t>(&answer), 0);
            Close(self);
            break;
        }
        case GM_ITEM_SPLIT_CHILD_MAX:
            if (n->code != 6) break;
            SetValue(s_.maximum);
            FocusEdit();
            break;
        case GM_ITEM_SPLIT_CHILD_CANCEL:
            if (n->code == 6) Close(frame);
            break;
        default: break;
        }
    }

    // The initial maximum differs from any normal quantity, so the first SetMaximum passes its
    // equality test and sets the Max label.
    GmItemSplitState s_{0, 1, 0xFFFFFFFFu, {0, 0}};

private:
    static void Flat(FrameId button) {
        if (button) FrameSetHandlerFlags(button, UiCtlBtnProc, UI_BTN_FLAT, UI_BTN_FLAT);
    }
    void FocusEdit() {
        if (const FrameId e = FrameGetChild(frame, GM_ITEM_SPLIT_CHILD_EDIT)) FrameSetFocus(e);
    }
    // Lowers the value along with the limit: with a value of 10, a stack that shrinks to 6 makes
    // the value 6. A larger limit leaves the value as it is.
    void SetMaximum(uint32_t m) {
        if (m == s_.maximum) return;
        s_.maximum = m;
        if (const FrameId max = FrameGetChild(frame, GM_ITEM_SPLIT_CHILD_MAX))
            CtlBtnSetText(max, TextEncodeIdArgs(GM_ITEM_SPLIT_TEXT_MAX, TEXT_PARAM_NUM1, m, TEXT_PARAM_END));
        if (s_.value > m) SetValue(m);
    }
    // Does not check the limit; callers pass a value that is already within the maximum. The OK
    // button follows the value, hidden at 0.
    void SetValue(uint32_t v) {
        s_.value = v;
        Write(false);
        Show(frame, GM_ITEM_SPLIT_CHILD_OK, v != 0);
    }
    // Writes the value into the box ("%d", empty for 0) unless it already
    // shows that text, or always with `force`.
    void Write(bool force) {
        const FrameId e = FrameGetChild(frame, GM_ITEM_SPLIT_CHILD_EDIT);
        if (!e) return;
        char buf[16] = {};
        if (s_.value) std::snprintf(buf, sizeof buf, "%d", int32_t(s_.value));
        char16_t text[16] = {}, now[16] = {};
        for (uint32_t i = 0; buf[i]; ++i) text[i] = char16_t(buf[i]);
        CtlEditGetText(e, 16, now);
        // Both arrays start zeroed, so comparing all 16 units also compares the lengths. When the
        // user types 12 the box already reads 12 and is left untouched; typing 012 gives 10, and
        // the box is rewritten to that.
        if (!force && std::char_traits<char16_t>::compare(text, now, 16) == 0) return;
        // Set only around the call, because the edit box can report the change before
        // CtlEditSetText returns.
        writing_ = true;
        CtlEditSetText(e, text);
        writing_ = false;
    }

    // True while Write replaces the box's text; OnChildNotify then ignores the edit box.
    bool writing_ = false;
};

}  // namespace

uint32_t GmGoldSplitProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGmGoldSplit>::Proc(rec, wparam, lparam);
}

// The address of this function also identifies the dialog: GmItemSplitGetState looks for it among
// a frame's handlers.
uint32_t GmItemSplitProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGmItemSplit>::Proc(rec, wparam, lparam);
}

const GmItemSplitState* GmItemSplitGetState(FrameId dialog) {
    // Message numbers are private to each control. The gold entry, for one, takes 72 as a request
    // for its maximum and would write a number where a pointer is expected, so the handler is
    // checked first.
    if (!FrameIsValid(dialog) || !FrameHasHandler(dialog, GmItemSplitProc)) return nullptr;
    const GmItemSplitState* out = nullptr;
    FrameSendMessage(dialog, GM_ITEM_SPLIT_MSG_GET_STATE, 0, reinterpret_cast<uintptr_t>(&out));
    return out;
}

FrameId GmGoldSplitOpen(FrameId owner, uint32_t childId, uint32_t style, uint32_t promptText, uint32_t okText) {
    if (const FrameId old = FrameGetChild(owner, childId)) FrameDestroy(old);
    // The record need only outlive FrameCreate, because the texts are copied during creation.
    const GmGoldSplitParam p{TextEncodeId(promptText), TextEncodeId(okText)};
    const FrameId d = FrameCreate(owner, style, childId, GmGoldSplitProc, reinterpret_cast<uintptr_t>(&p), nullptr);
    // Creation can end with the dialog already closed by the entry's first maximum; the caller
    // then gets 0 and no chrome is added.
    if (!FrameIsValid(d)) return 0;
    FrameAddHandler(d, UiCtlDlgProc, 0);
    return d;
}

FrameId GmItemSplitOpen(FrameId owner, uint32_t childId, uint32_t item, uint32_t promptText, uint32_t okText) {
    if (!ItemCliItemExists(item)) {
        LogMsgA(LOG_LEVEL_ERROR, "GmItemSplit: item %u is gone; no split dialog", item);
        return 0;
    }
    // The same lower bound that OnCreate asserts. Both refusals come before the old dialog is
    // destroyed, so a refused request leaves an open one in place.
    if (ItemCliItemGetQuantity(item) < 2) {
        LogMsgA(LOG_LEVEL_ERROR, "GmItemSplit: item %u holds fewer than 2; no split dialog", item);
        return 0;
    }
    if (const FrameId old = FrameGetChild(owner, childId)) FrameDestroy(old);
    // The OK label precedes the prompt here, the reverse of GmGoldSplitParam. Both have the same
    // type, so the compiler would not notice a swap.
    const GmItemSplitParam p{item, TextEncodeId(okText), TextEncodeId(promptText)};
    const FrameId d = FrameCreate(owner, 0, childId, GmItemSplitProc, reinterpret_cast<uintptr_t>(&p), nullptr);
    if (!FrameIsValid(d)) return 0;
    FrameAddHandler(d, UiCtlDlgProc, 0);
    return d;
}

uint64_t GmItemSplitParse(const char16_t* text) {
    const char16_t* p = text;
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    uint32_t radix = 10;
    // The prefix counts only when a hexadecimal digit follows: "0x1F" gives 31, but "0x" alone is
    // read as octal 0 and stops at the x. The tests run left to right, so nothing past the
    // terminator is read.
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') &&
        ((p[2] >= u'0' && p[2] <= u'9') || (p[2] >= u'a' && p[2] <= u'f') || (p[2] >= u'A' && p[2] <= u'F'))) {
        radix = 16;
        p += 2;
    } else if (p[0] == u'0') radix = 8;
    uint64_t v = 0;
    bool overflow = false;
    for (;; ++p) {
        uint32_t d;
        if (*p >= u'0' && *p <= u'9') d = uint32_t(*p - u'0');
        else if (*p >= u'a' && *p <= u'z') d = uint32_t(*p - u'a') + 10;
        else if (*p >= u'A' && *p <= u'Z') d = uint32_t(*p - u'A') + 10;
        else break;
        // Letters count from 10 upwards, so the radix decides where the number ends: "12a" gives
        // 12, and "018" gives 1 because 8 is no octal digit.
        if (d >= radix) break;
        // Tests before multiplying, so v itself never wraps. Scanning continues after an overflow,
        // but the result is then fixed.
        if (v > (UINT64_MAX - d) / radix) overflow = true;
        else v = v * radix + d;
    }
    if (overflow) return UINT64_MAX;
    // A minus sign wraps as in unsigned arithmetic: "-5" gives 2^64 - 5, which is above any 32-bit
    // maximum and is therefore refused by the edit box handler.
    return negative ? uint64_t(0) - v : v;
}
