/*
 * Runs the dialogs that rename a character or confirm its deletion. The two rename dialogs share a
 * base class: child notices lead to Validate, which decides whether the accept button shows, and
 * Send hides the dialog behind a wait box and issues the request. The broadcast result is then
 * matched against the names asked for, and either brings the dialog back or reports to the parent.
 * The delete dialog is a plain frame procedure that compares a typed name and leaves the deletion
 * to its parent. All three lay out their rows through Stack, which runs the same code for
 * measuring and for placing.
 */
#include "Ui/Pregame/UiChRename.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcTrans.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/GmName.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiNameCreator.h"

namespace {

// Stored names are fixed fields of 20 units padded with zeros; a name that fills all 20 has no
// terminator, so comparisons also stop at this length.
constexpr uint32_t kNameUnits = 20;
// Typed text read for the comparison: longer than any name, so that a
// text that only begins with the name is seen to be longer.
constexpr uint32_t kTypedCapacity = 64;
constexpr uint32_t kStyleCancel = 0x222300, kStyleAccept = 0x224300, kStyleEdit = 0x2C300, kStyleChild = 0x300;
constexpr uint32_t kStyleSideText = 0x20300, kStyleConfirm = 0x254000;
constexpr uint32_t kStyleDeleteAccept = 0x24300, kStyleDeleteCancel = 0x22300;
constexpr uint32_t kTextCancel = 444, kTextRename = 445, kTextRenameHeader = 446;
constexpr uint32_t kTextPaidHeader = 87530, kTextTypeHint = 87531, kTextNewHint = 87532;
constexpr uint32_t kTextNoneLeft = 87733, kTextSomeLeft = 87734, kTextNoMatch = 87735, kTextMatch = 87736;
constexpr uint32_t kTextConfirm = 87755, kTextYes = 25, kTextNo = 26;
constexpr uint32_t kTextDeleteHeader = 469, kTextDelete = 448, kTextDeleteCancel = 24;
constexpr uint32_t kDialogTextStyle = 8;
constexpr uint32_t kIconFile = 157942;
constexpr uint32_t kPlaceStack = 0x114, kPlaceRow = 0x94, kTrimTop = 0x10;
constexpr uint32_t kPlaceIcon = 0x14, kPlaceText = 0x14;
constexpr float kEditWidth = 250, kButtonWidth = 100, kDeleteButtonWidth = 120, kMaxWidth = 450;
constexpr float kIconSize = 32, kIconTextShift = 32, kIconTextShorter = 8;
constexpr float kDeleteTextWidth = 300, kDeleteMinWidth = 240;

// Shared by the dialogs and owned by UiChPaidRenameProc, which loads it on first use and closes it
// with the last frame.
HFrameImageList g_icons;

// Cuts at 20 units and zeroes the rest, so nothing of an earlier, longer name stays behind.
void CopyName(char16_t out[kNameUnits], const char16_t* name) {
    ASSERT(name != nullptr);
    uint32_t n = 0;
    while (n < kNameUnits && name[n]) ++n;
    std::memset(out, 0, kNameUnits * sizeof(char16_t));
    std::memcpy(out, name, n * sizeof(char16_t));
}

// Equal when both end at the same unit or agree over all 20, which covers names without a
// terminator.
bool SameName(const char16_t* a, const char16_t* b) {
    for (uint32_t i = 0; i < kNameUnits; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

FrameId Button(FrameId parent, uint32_t style, uint32_t id, uint32_t textId) {
    const FrameId b = FrameCreate(parent, style, id, UiCtlBtnProc, 0, nullptr);
    CtlBtnSetText(b, TextEncodeId(textId));
    return b;
}

FrameId Text(FrameId parent, uint32_t style, uint32_t id, const TextWord* text) {
    const FrameId t = FrameCreate(parent, style, id, CtlTextProc, 0, nullptr);
    CtlTextSetText(t, text);
    return t;
}

void ShowCell(FrameId image, uint32_t cell) {
    // The icon list is null until the paid dialog's class is first used; the image then keeps what
    // it shows.
    if (!image || !g_icons) return;
    FrameCellCoords coords{};
    HandleRecord* texture = FrameImageListGetCell(g_icons, cell, &coords);
    const FrameSize size = FrameImageListGetCellSize(g_icons);
    CtlImgSetImage(image, texture, size, {coords.extent.x, coords.extent.y}, {coords.origin.x, coords.origin.y});
    // The handle taken from the list is given back once the image has been set.
    if (texture) HandleClose(texture);
}

void ShowChild(FrameId dialog, uint32_t id, bool show) {
    if (const FrameId c = FrameGetChild(dialog, id)) FrameShow(c, show);
}

// The result record of a rename request, when the message carries one.
bool ReadRenameResult(const FrameAppMsgRecord* m, GcRenameResult* out) {
    // A longer record is accepted and its tail left unread; a shorter one would make the copy run
    // past the message data.
    if (m->size < sizeof *out || !m->data) {
        LogMsgA(LOG_LEVEL_ERROR, "Ui: rename result %u has %u bytes; ignored", m->code, m->size);
        return false;
    }
    std::memcpy(out, m->data, sizeof *out);
    return true;
}

// A stack of rows from the top with half a font height between them (or
// measured, with `extent`).
struct Stack {
    FrameId    dialog;
    FrameRect  r;
    // Null when placing, otherwise the running total of the measurement.
    FrameSize* extent;
    float      gap;
    // The first row gets no gap above it, so three rows have two gaps.
    bool       first = true;

    void Gap() {
        if (first) {
            first = false;
            return;
        }
        if (extent) FrameRectTrimAccum(kTrimTop, &r, gap, extent);
        else FrameRectTrim(kTrimTop, &r, gap);
    }
    void Row(uint32_t id, float width = 0) {
        const FrameId c = FrameGetChild(dialog, id);
        // A child that is missing or disabled takes neither a row nor a gap, because the test
        // comes before Gap.
        if (!c || !FrameIsEnabled(c)) return;
        Gap();
        // A width of 0 leaves the width flag clear; any other value, such as the 250 of the edit
        // field, is asked for with flag 0x1.
        FramePlaceRequest req{width ? 0x1u : 0u, width, 0, 0, 0, 0, 0};
        if (extent) FramePlaceMeasure(c, kPlaceStack, &r, &req, extent);
        else FramePlace(c, kPlaceStack, &r, &req);
    }
    // An icon with its text beside it: the text 32 units further right in
    // a rectangle 8 units shorter.
    void IconRow(uint32_t iconId, uint32_t textId) {
        const FrameId icon = FrameGetChild(dialog, iconId), text = FrameGetChild(dialog, textId);
        if (!icon || !text) return;
        Gap();
        // Icon and text share one band, so each works on its own copy of the rectangle and `r` is
        // lowered once, at the end.
        FrameRect row = r;
        FramePlaceRequest iconReq{0x1 | 0x8, kIconSize, kIconSize, 0, 0, 0, 0};
        FrameRect t{r.left + kIconTextShift, r.bottom, r.right, r.top - kIconTextShorter / 2};
        FramePlaceRequest textReq{0, 0, 0, 0, 0, 0, 0};
        FrameSize iconExtent{0, 0}, textExtent{0, 0};
        if (extent) {
            FramePlaceMeasure(icon, kPlaceIcon, &row, &iconReq, &iconExtent);
            FramePlaceMeasure(text, kPlaceText, &t, &textReq, &textExtent);
        } else {
            FramePlace(icon, kPlaceIcon, &row, &iconReq);
            FramePlace(text, kPlaceText, &t, &textReq);
            // Placing reports the height in the request, measuring in the extent; both have to end
            // up here, so that the two passes reach the same row height.
            textExtent.height = textReq.outHeight;
        }
        // The icon sets the minimum: text 20 high gives a row of 32, text 40 high gives 48.
        const float h = std::max(kIconSize, textExtent.height + kIconTextShorter);
        if (extent) {
            extent->width = std::max({extent->width, kIconSize, kIconTextShift + textExtent.width});
            extent->height += h;
        }
        // Lowered in both passes, so the next row starts under this one whether it is measured or
        // placed.
        r.top -= h;
    }
    // Buttons side by side along what is left, each at least `minWidth`.
    void Buttons(std::initializer_list<uint32_t> ids, float minWidth) {
        Gap();
        FrameSize row{0, 0};
        // A copy that goes from button to button, each taking its share along the row, while `r`
        // stays as it was.
        FrameRect b = r;
        for (uint32_t id : ids) {
            const FrameId c = FrameGetChild(dialog, id);
            // Only a missing button is skipped. Whether it is shown is not asked, so a hidden
            // accept button keeps its place and the row does not move when it appears.
            if (!c) continue;
            FramePlaceRequest req{0x4, minWidth, 0, 0, 0, 0, 0};
            FrameSize one{0, 0};
            if (extent) FramePlaceMeasure(c, kPlaceRow, &b, &req, &one);
            else FramePlace(c, kPlaceRow, &b, &req);
            // With a minimum of 100, buttons measured at 80 and 130 add up to 230. When placing,
            // `one` stays zero and the sums are not used.
            row.width += std::max(one.width, minWidth);
            row.height = std::max(row.height, one.height);
        }
        if (extent) {
            extent->width = std::max(extent->width, row.width);
            extent->height += row.height;
        }
    }
};

// Caps only the width: an extent of 500 by 300 answers 450 by 300 for a limit of 450.
void Answer(FrameSizeQuery* q, FrameSize extent, float maxWidth) {
    q->answer[0] = std::min(extent.width, maxWidth);
    q->answer[1] = extent.height;
}

// ---------------------------------------------------------------- the two rename dialogs
// The library's own request to a rename dialog to evaluate itself again.
constexpr uint32_t kMsgValidate = 0xE002;

// Holds the request state that both rename dialogs share. A derived class calls Register first in
// its OnCreate, because its texts and Validate read name_, and supplies the rows (Lay), the accept
// rule (Validate) and the notices of its own children (OnChild).
class CUiChRenameBase : public CUiFrame {
public:
    // Both dialogs stack their rows from the top of their client (inside
    // the chrome's insets), half a line apart, at most kMaxWidth wide.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        Stack s{frame, {0, 0, info->width, info->height}, nullptr, FrameGetFontHeight(frame) / 2};
        Lay(&s);
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        FrameSize extent{0, 0};
        // The limit is applied before measuring as well, so that row heights are found for a width
        // the dialog can really get.
        Stack s{frame, {0, 0, std::min(q->availWidth, kMaxWidth), q->availHeight}, &extent,
                FrameGetFontHeight(frame) / 2};
        Lay(&s);
        Answer(q, extent, kMaxWidth);
    }
    virtual void Lay(Stack* s) const = 0;
    // Takes only the validate request and returns false for other messages, leaving `result`
    // untouched.
    bool Handle(FrameMsgRecord* rec, uintptr_t, uintptr_t, uint32_t* result) {
        if (rec->msg != kMsgValidate) return false;
        Validate();
        *result = 0;
        return true;
    }
    // Validate depends on whether the frame is shown, so it has to run again whenever that
    // changes.
    void OnShow(uintptr_t) override { Validate(); }
    // Cancel and the wait box work alike in both dialogs and end here; the remaining notices go to
    // OnChild.
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->childId == UI_CH_RENAME_CANCEL && n->code == FRAME_NOTIFY_FIRST_USER) {
            FrameNotifyParent(frame, UI_CH_DIALOG_CANCELLED, 0, 0);
            if (FrameIsValid(frame)) FrameDestroy(frame);
            return;
        }
        if (n->childId == UI_CH_RENAME_WAIT && n->code == DLG_MSG_RESULT_BUTTON2) {
            // Only asks for the request to be cancelled. The dialog stays hidden and pending until
            // a result message comes in through OnAppMessage.
            GcCancelRequest(GC_KIND_RENAME);
            return;
        }
        OnChild(n);
    }
    void OnAppMessage(uintptr_t w) override {
        const auto* m = reinterpret_cast<const FrameAppMsgRecord*>(w);
        // The message is a broadcast, so results of the other rename kind, or those that come
        // while nothing is pending, are passed over.
        if (m->code != resultCode_ || !pending_) return;
        GcRenameResult r;
        if (!ReadRenameResult(m, &r)) return;
        // Both names have to match the ones sent, otherwise a result for another request would end
        // this one.
        if (!SameName(r.oldName, name_) || !SameName(r.newName, newName_)) {
            LogMsgA(LOG_LEVEL_NOTICE, "Ui: rename result %u names other characters than asked; ignored", m->code);
            return;
        }
        // The wait ends before the result is looked at, so that after a failure the dialog is back
        // on screen and can send again.
        pending_ = false;
        FrameDestroy(FrameGetChild(frame, UI_CH_RENAME_WAIT));
        FrameShow(frame, true);
        // Result 1 just returns to the dialog without an error box; 0 is success, and other values
        // show an error above the dialog.
        if (r.result == 1) return;
        if (r.result != 0) {
            UiErrorShow(frame, UI_CH_RENAME_ERROR, m->code, m->data, m->size);
            return;
        }
        // The parent gets a pointer to this local copy, valid only during the notification; it has
        // to copy the names to keep them.
        UiChRenameNames names;
        std::memcpy(names.oldName, name_, sizeof names.oldName);
        std::memcpy(names.newName, newName_, sizeof names.newName);
        FrameNotifyParent(frame, UI_CH_DIALOG_DONE, reinterpret_cast<uintptr_t>(&names), 0);
        if (resultCode_ == GC_APP_PAID_RENAME) GcIncRenamesUsed();
        if (FrameIsValid(frame)) FrameDestroy(frame);
    }
    virtual void Validate() = 0;

protected:
    virtual void OnChild(const FrameNotifyRecord* n) = 0;
    // The name creator's name, when it holds a valid one that differs from
    // the current name.
    bool NewName(uint32_t creatorId, char16_t out[kNameUnits + 1]) {
        const FrameId creator = FrameGetChild(frame, creatorId);
        if (!creator) return false;
        uint32_t valid = 0;
        // The creator answers through the pointer in the last parameter; `valid` starts at 0, so
        // no answer counts as not valid.
        FrameSendMessage(creator, UI_NAME_MSG_GET_VALID, 0, reinterpret_cast<uintptr_t>(&valid));
        std::memset(out, 0, (kNameUnits + 1) * sizeof(char16_t));
        FrameSendMessage(creator, UI_NAME_MSG_GET_TEXT, kNameUnits + 1, reinterpret_cast<uintptr_t>(out));
        // `out` is filled even when this returns false. The comparison is unit by unit, so a name
        // that differs only in case counts as new.
        return valid && !SameName(out, name_);
    }
    void Send(uint32_t creatorId) {
        char16_t n[kNameUnits + 1];
        // Reads and checks the name again at the moment of sending; without a usable one nothing
        // is hidden or sent.
        if (!NewName(creatorId, n)) return;
        // Kept for OnAppMessage, which compares the result with it.
        CopyName(newName_, n);
        FrameShow(frame, false);
        DlgNetCancel(frame, 0, UI_CH_RENAME_WAIT);
        // Set before the request goes out, because a result is ignored while this is false.
        pending_ = true;
        if (resultCode_ == GC_APP_PAID_RENAME) GcPaidRenameCharacter(name_, newName_);
        else GcRenameCharacter(name_, newName_);
    }
    void Register(uintptr_t creation, uint32_t resultCode) {
        // The creation parameter is a pointer to the caller's name; the copy lets the dialog
        // outlive it.
        CopyName(name_, reinterpret_cast<const char16_t*>(creation));
        resultCode_ = resultCode;
        // OnAppMessage depends on this registration, since results arrive as a broadcast and not
        // as a message to this frame.
        FrameRegisterBroadcast(frame, FRAME_MSG_APP_MESSAGE);
    }

    char16_t name_[kNameUnits] = {};
    // The last name sent, not what the name creator holds now.
    char16_t newName_[kNameUnits] = {};
    uint32_t resultCode_ = 0;
    // True from Send until a matching result; at most one request is open per dialog.
    bool     pending_ = false;
};

// Asks for more than the plain rename: a rename must be left, the current name must be typed, and
// a confirmation box must be answered before anything is sent.
class CUiChPaidRename : public CUiChRenameBase {
public:
    void OnCreate(uintptr_t w) override {
        Register(w, GC_APP_PAID_RENAME);
        Button(frame, kStyleCancel, UI_CH_RENAME_CANCEL, kTextCancel);
        Button(frame, kStyleAccept, UI_CH_RENAME_ACCEPT, kTextRename);
        FrameCreate(frame, kStyleChild, UI_CH_PAID_RENAME_HEADER, CtlTextMlProc, 0, nullptr);
        FrameCreate(frame, kStyleChild, UI_CH_PAID_RENAME_LEFT_ICON, CtlImgProc, 0, nullptr);
        FrameCreate(frame, kStyleSideText, UI_CH_PAID_RENAME_LEFT_TEXT, CtlTextProc, 0, nullptr);
        Text(frame, kStyleChild, UI_CH_PAID_RENAME_TYPE_HINT, TextEncodeId(kTextTypeHint));
        const FrameId typed = FrameCreate(frame, kStyleEdit, UI_CH_PAID_RENAME_TYPED, CtlEditProc, 0, nullptr);
        FrameCreate(frame, kStyleChild, UI_CH_PAID_RENAME_MATCH_ICON, CtlImgProc, 0, nullptr);
        // Only a starting text; Validate replaces it with the match or no-match text while the
        // dialog is shown.
        Text(frame, kStyleSideText, UI_CH_PAID_RENAME_MATCH_TEXT, TextEncodeId(kTextNewHint));
        Text(frame, kStyleChild, UI_CH_PAID_RENAME_NEW_HINT, TextEncodeId(kTextNewHint));
        FrameCreate(frame, kStyleChild, UI_CH_PAID_RENAME_CREATOR, UiNameCreatorProc, GM_NAME_KIND_CHAR, nullptr);
        // Given after all children exist, so the player starts with typing the current name.
        FrameSetFocus(typed);
        Validate();
    }
    // Rebuilds the changing parts from the present state and keeps no result, so it can be called
    // at any time and any number of times.
    void Validate() override {
        const bool shown = FrameIsShown(frame);
        const uint32_t left =
            UiChRenamesLeft(GcGetAccountFeature(UI_CH_FEATURE_PAID_RENAMES), GcGetRenamesUsed());
        if (const FrameId h = FrameGetChild(frame, UI_CH_PAID_RENAME_HEADER))
            CtlTextMlSetText(h, TextEncodeIdArgs(kTextPaidHeader, TEXT_PARAM_STR1, name_, TEXT_PARAM_NUM1, left,
                                                 TEXT_PARAM_END));
        ShowCell(FrameGetChild(frame, UI_CH_PAID_RENAME_LEFT_ICON), left ? UI_CH_RENAME_ICON_YES : UI_CH_RENAME_ICON_NO);
        if (const FrameId t = FrameGetChild(frame, UI_CH_PAID_RENAME_LEFT_TEXT))
            CtlTextSetText(t, TextEncodeId(left ? kTextSomeLeft : kTextNoneLeft));
        ShowChild(frame, UI_CH_RENAME_CANCEL, shown);
        ShowChild(frame, UI_CH_PAID_RENAME_CREATOR, shown);
        bool allowed = false;
        // While the dialog is hidden the typed name is not read, and `allowed` stays false.
        if (shown) {
            char16_t typed[kTypedCapacity];
            CtlEditGetText(FrameGetChild(frame, UI_CH_PAID_RENAME_TYPED), kTypedCapacity, typed);
            const bool match = UiChTypedNameMatches(typed, name_);
            ShowCell(FrameGetChild(frame, UI_CH_PAID_RENAME_MATCH_ICON), match ? UI_CH_RENAME_ICON_YES : UI_CH_RENAME_ICON_NO);
            if (const FrameId t = FrameGetChild(frame, UI_CH_PAID_RENAME_MATCH_TEXT))
                CtlTextSetText(t, TextEncodeId(match ? kTextMatch : kTextNoMatch));
            char16_t n[kNameUnits + 1];
            // The creator is asked last, and only when the two cheaper conditions hold. The name
            // it writes to `n` is dropped; Send reads it afresh.
            allowed = match && left > 0 && NewName(UI_CH_PAID_RENAME_CREATOR, n);
        }
        // Accept is hidden rather than greyed while a condition fails, so a notice from it means
        // that the last validation passed.
        ShowChild(frame, UI_CH_RENAME_ACCEPT, allowed);
    }
private:
    // The call order is the order on screen from top to bottom, for measuring and placing alike.
    void Lay(Stack* s) const override {
        s->Row(UI_CH_PAID_RENAME_HEADER);
        s->IconRow(UI_CH_PAID_RENAME_LEFT_ICON, UI_CH_PAID_RENAME_LEFT_TEXT);
        s->Row(UI_CH_PAID_RENAME_TYPE_HINT);
        s->Row(UI_CH_PAID_RENAME_TYPED, kEditWidth);
        s->IconRow(UI_CH_PAID_RENAME_MATCH_ICON, UI_CH_PAID_RENAME_MATCH_TEXT);
        s->Row(UI_CH_PAID_RENAME_NEW_HINT);
        s->Row(UI_CH_PAID_RENAME_CREATOR);
        s->Buttons({UI_CH_RENAME_CANCEL, UI_CH_RENAME_ACCEPT}, kButtonWidth);
    }
    void OnChild(const FrameNotifyRecord* n) override {
        switch (n->childId) {
        case UI_CH_PAID_RENAME_TYPED:
        case UI_CH_PAID_RENAME_CREATOR:
            // Each edit of either field can change the outcome, so both lead to a full validation.
            if (n->code == FRAME_NOTIFY_FIRST_USER) Validate();
            break;
        case UI_CH_RENAME_ACCEPT:
            // A second press while the confirmation box is open is ignored; otherwise two boxes
            // would share one child id.
            if (n->code != FRAME_NOTIFY_FIRST_USER || FrameGetChild(frame, UI_CH_PAID_RENAME_CONFIRM)) break;
            {
                const FrameId box = DlgMsg(frame, kStyleConfirm, UI_CH_PAID_RENAME_CONFIRM, TextEncodeId(kTextConfirm));
                DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, kTextYes);
                DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, kTextNo);
            }
            break;
        case UI_CH_PAID_RENAME_CONFIRM:
            // The box destroys itself after the answer.
            if (n->code == DLG_MSG_RESULT_BUTTON6) Send(UI_CH_PAID_RENAME_CREATOR);
            break;
        default: break;
        }
    }
};

// The plain rename: no typed confirmation and no count of renames, only a new valid name from the
// creator.
class CUiChRename : public CUiChRenameBase {
public:
    void OnCreate(uintptr_t w) override {
        Register(w, GC_APP_RENAME);
        Button(frame, kStyleCancel, UI_CH_RENAME_CANCEL, kTextCancel);
        Button(frame, kStyleAccept, UI_CH_RENAME_ACCEPT, kTextRename);
        const FrameId creator =
            FrameCreate(frame, kStyleChild, UI_CH_RENAME_CREATOR, UiNameCreatorProc, GM_NAME_KIND_CHAR, nullptr);
        Text(frame, kStyleChild, UI_CH_RENAME_TEXT,
             TextEncodeIdArgs(kTextRenameHeader, TEXT_PARAM_STR1, name_, TEXT_PARAM_END));
        // The focus goes to the edit field inside the creator, not to the creator frame around it.
        FrameSetFocus(FrameGetChild(creator, UI_NAME_CHILD_EDIT));
        Validate();
    }
    void Validate() override {
        const bool shown = FrameIsShown(frame);
        ShowChild(frame, UI_CH_RENAME_CANCEL, shown);
        char16_t n[kNameUnits + 1];
        // The creator is asked only while the dialog is shown; as above, the name itself is not
        // kept.
        ShowChild(frame, UI_CH_RENAME_ACCEPT, shown && NewName(UI_CH_RENAME_CREATOR, n));
    }
private:
    void Lay(Stack* s) const override {
        s->Row(UI_CH_RENAME_TEXT);
        s->Row(UI_CH_RENAME_CREATOR);
        s->Buttons({UI_CH_RENAME_CANCEL, UI_CH_RENAME_ACCEPT}, kButtonWidth);
    }
    void OnChild(const FrameNotifyRecord* n) override {
        // Only the children's first user code matters here: a changed name from the creator or a
        // press of accept.
        if (n->code != FRAME_NOTIFY_FIRST_USER) return;
        if (n->childId == UI_CH_RENAME_CREATOR) Validate();
        else if (n->childId == UI_CH_RENAME_ACCEPT) Send(UI_CH_RENAME_CREATOR);
    }
};

// ---------------------------------------------------------------- delete
void DeleteLayout(FrameId dialog, FrameRect r, FrameSize* extent) {
    Stack s{dialog, r, extent, FrameGetFontHeight(dialog) / 2};
    if (extent) {
        // The texts are measured within 300 units, the buttons within 120 each.
        s.r.right = s.r.left + kDeleteTextWidth;
    }
    s.Row(UI_CH_DELETE_TEXT);
    s.Row(UI_CH_DELETE_TYPED);
    if (extent) s.r.right = s.r.left + 2 * kDeleteButtonWidth;
    s.Buttons({UI_CH_DELETE_CANCEL, UI_CH_DELETE_ACCEPT}, kDeleteButtonWidth);
}

}  // namespace

// The comparison keeps the unsigned subtraction from wrapping: 5 owned and 3 used leave 2, while 3
// owned and 5 used leave 0.
uint32_t UiChRenamesLeft(uint32_t owned, uint32_t used) { return owned > used ? owned - used : 0; }

// Works on a copy, since normalizing changes the text in place. Only the typed text is normalized,
// so `name` has to be in normal form already.
bool UiChTypedNameMatches(const char16_t* typed, const char16_t* name) {
    char16_t t[kTypedCapacity];
    uint32_t n = 0;
    // Stops at 63 units to leave room for the terminator.
    while (n + 1 < kTypedCapacity && typed[n]) {
        t[n] = typed[n];
        ++n;
    }
    t[n] = 0;
    // A text cut at the buffer is longer than any name.
    if (typed[n]) return false;
    GmNameNormalize(t);
    uint32_t len = 0;
    while (t[len]) ++len;
    // Empty text never matches, not even an empty name. The upper bound keeps the loop below
    // within the 20 units of a stored name.
    if (len == 0 || len > kNameUnits) return false;
    for (uint32_t i = 0; i < len; ++i)
        if (t[i] != name[i]) return false;
    // The name has to end where the typed text ends: "Abc" against "Abcd" agrees on three units,
    // but name[3] is 'd', so it fails. At 20 units there is no terminator to look at.
    return len == kNameUnits || name[len] == 0;
}

// Lets outside code have the dialog check itself again, for instance after the number of renames
// has changed; the message ends in the base class's Handle.
void UiChPaidRenameValidate(FrameId dialog) { FrameSendMessage(dialog, kMsgValidate, 0, 0); }

void UiChRenameValidate(FrameId dialog) { FrameSendMessage(dialog, kMsgValidate, 0, 0); }

// A borrowed handle, null before the paid dialog's first use and after its last frame; the caller
// must not close it.
HFrameImageList UiChRenameIcons() { return g_icons; }

// Looks after the shared icons around the normal dispatch: both messages are still passed on to
// the dialog class afterwards.
uint32_t UiChPaidRenameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_PROC_FIRST_USE) {
        // First use and last frame have to alternate; loading over a live list would lose its
        // handle.
        ASSERT(g_icons == nullptr);
        char16_t name[4];
        FileNameFromId(kIconFile, name);
        g_icons = FrameImageListCreateNamed(0, 7, 26, 32, 32, 64, 64, name, 4);
    } else if (rec->msg == FRAME_MSG_LAST_FRAME_GONE && g_icons) {
        HandleClose(g_icons);
        g_icons = nullptr;
    }
    return UiCtlInstance<CUiChPaidRename>::Proc(rec, wparam, lparam);
}

uint32_t UiChRenameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiChRename>::Proc(rec, wparam, lparam);
}

// The frame's user data is the dialog's whole state: a heap copy of the name, made on create and
// freed on destroy.
uint32_t UiChDeleteProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Answered before the frame is read, because this question is about the class and not about
    // one dialog.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->baseProc = CtlFocusChromeProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    // Null until the create message has stored the copy, which is why the notify branch tests it.
    auto* name = reinterpret_cast<char16_t*>(FrameGetUserData(frame));
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        // The base procedure runs first, and the children are made only if the frame is still
        // valid afterwards.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (!FrameIsValid(frame)) return result;
        // One unit more than a name and all zero, so that even a name of 20 units ends with a
        // terminator here.
        name = new char16_t[kNameUnits + 1]();
        CopyName(name, reinterpret_cast<const char16_t*>(wparam));
        FrameSetUserData(frame, reinterpret_cast<uintptr_t>(name));
        FrameSetTextStyle(frame, kDialogTextStyle);
        Text(frame, kStyleChild, UI_CH_DELETE_TEXT, TextEncodeIdArgs(kTextDeleteHeader, TEXT_PARAM_STR1, name, TEXT_PARAM_END));
        const FrameId typed = FrameCreate(frame, kStyleEdit, UI_CH_DELETE_TYPED, CtlEditProc, 0, nullptr);
        const FrameId accept = Button(frame, kStyleDeleteAccept, UI_CH_DELETE_ACCEPT, kTextDelete);
        // Hidden until the typed text matches; the first notice from the edit field makes the
        // first check.
        FrameShow(accept, false);
        Button(frame, kStyleDeleteCancel, UI_CH_DELETE_CANCEL, kTextDeleteCancel);
        FrameSetFocus(typed);
        return result;
    }
    case FRAME_MSG_DESTROY: {
        // The name is freed only after the base procedure is done, so it still exists during that
        // call.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        delete[] name;
        if (FrameIsValid(frame)) FrameSetUserData(frame, 0);
        return result;
    }
    case FRAME_MSG_NOTIFY: {
        if (!name) break;
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (n->code != FRAME_NOTIFY_FIRST_USER) break;
        if (n->childId == UI_CH_DELETE_TYPED) {
            char16_t typed[kTypedCapacity];
            CtlEditGetText(n->frame, kTypedCapacity, typed);
            // Runs on each notice of the edit field, so the button goes away again when a matching
            // text is changed.
            ShowChild(frame, UI_CH_DELETE_ACCEPT, UiChTypedNameMatches(typed, name));
            return 0;
        }
        if (n->childId == UI_CH_DELETE_ACCEPT || n->childId == UI_CH_DELETE_CANCEL) {
            // The parent gets the dialog's own copy of the name and must use or copy it during
            // this call, since destroying the dialog frees it.
            if (n->childId == UI_CH_DELETE_ACCEPT) FrameNotifyParent(frame, UI_CH_DIALOG_DONE, reinterpret_cast<uintptr_t>(name), 0);
            else FrameNotifyParent(frame, UI_CH_DIALOG_CANCELLED, 0, 0);
            // The parent may already have destroyed the dialog while handling the notice.
            if (FrameIsValid(frame)) FrameDestroy(frame);
            return 0;
        }
        break;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        // The rows go inside the chrome's insets: the client rectangle.
        DeleteLayout(frame, {0, 0, info->width, info->height}, nullptr);
        // The base procedure also gets this message, whereas the size query below is answered here
        // alone.
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        FrameSize extent{0, 0};
        DeleteLayout(frame, {0, 0, q->availWidth, q->availHeight}, &extent);
        // At least 240 wide, which is what two buttons of 120 need, even when the texts are
        // narrower.
        q->answer[0] = std::max(extent.width, kDeleteMinWidth);
        q->answer[1] = extent.height;
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

namespace {
// The name travels as the creation parameter and each dialog copies it on create. The dialog
// handler is added only if the frame is still valid after creation.
FrameId Open(FrameId parent, uint32_t id, FrameProc proc, const char16_t* name) {
    const FrameId d = FrameCreate(parent, UI_CH_DIALOG_STYLE, id, proc, reinterpret_cast<uintptr_t>(name), nullptr);
    if (FrameIsValid(d)) FrameAddHandler(d, UiCtlDlgProc, 0);
    return d;
}
}  // namespace

FrameId UiChPaidRenameCreate(FrameId parent, const char16_t* name) {
    return Open(parent, UI_CH_PAID_RENAME_DIALOG_ID, UiChPaidRenameProc, name);
}
FrameId UiChRenameCreate(FrameId parent, const char16_t* name) {
    return Open(parent, UI_CH_RENAME_DIALOG_ID, UiChRenameProc, name);
}
// Creates only the question: the parent carries out the deletion when it receives
// UI_CH_DIALOG_DONE with the name.
FrameId UiChDeleteCreate(FrameId parent, const char16_t* name) {
    return Open(parent, UI_CH_DELETE_DIALOG_ID, UiChDeleteProc, name);
}
