/*
 * Builds a dialog that fills a list with account names, lets one be picked and reports the choice
 * or a cancel to its parent. The names come from a replaceable source that is read once, while the
 * dialog is created. Each name becomes a row frame that owns a copy of it, and the sort and the
 * dialog both get names back by sending the row CHOOSE_ROW_GET_TEXT. Clicks travel upward as
 * notifications, from row to list to dialog, and end in OnNotify. Layout runs outside the dialog's
 * normal handler, from UiChooseAccountProc after the base has processed the message.
 */
#include "Ui/Pregame/UiChooseAccount.h"

#include <string>

#include "Base/rtl/Assert.h"
#include "Client/Net/GcPortal.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Pregame/PlaceholderUiRowLayout.h"
#include "Ui/Pregame/UiServices.h"

namespace {

constexpr uint32_t kTextExplain = 88097, kTextCancel = 24, kTextConfirm = 173;
constexpr uint32_t kRowFont = 64;
constexpr float    kButtonWidth = 100, kButtonHeight = 32;
// Set by Confirm and never cleared, so one dialog reports at most one choice.
constexpr uint32_t kConfirmed = 0x2;  // flags bit 1

UiChooseAccountSource s_source = GcPortalGetAccountList;

// ------------------------------------------------------------------- row
struct Row {
    std::u16string name;
};

// ---------------------------------------------------------------- dialog
class CUiChooseAccount : public CCtlDialog {
public:
    void OnCreate(Ui::CCtlLayout*) override {
        const FrameId text = FrameCreate(frame, 0x100, CHOOSE_ACCOUNT_TEXT, CtlTextMlProc, 0, nullptr);
        CtlTextMlSetText(text, TextEncodeId(kTextExplain));
        const FrameId confirm = FrameCreate(frame, 0x20100, CHOOSE_ACCOUNT_CONFIRM, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(confirm, TextEncodeId(kTextConfirm));
        const FrameId cancel = FrameCreate(frame, 0x20100, CHOOSE_ACCOUNT_CANCEL, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(cancel, TextEncodeId(kTextCancel));
        const CtlViewContent content{0x18000, CtlSelFrameListProc, 0};
        const FrameId view =
            FrameCreate(frame, 0x20000, CHOOSE_ACCOUNT_LIST, CtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        const FrameId list = CtlViewGetContent(view);
        // The source writes the address of an array of name pointers into the first cell and the
        // count into the second. Both start at zero and the return value is ignored, so a source
        // that writes nothing gives an empty list.
        uintptr_t accounts[2] = {};
        s_source(accounts);
        const auto* const* names = reinterpret_cast<const char16_t* const*>(accounts[0]);
        const uint32_t count = names ? uint32_t(accounts[1]) : 0;
        // The item id is the index in the source array, so a null name leaves a gap: for {"B",
        // null, "A"} the ids are 0 and 2.
        for (uint32_t i = 0; i < count; ++i)
            if (names[i]) CtlFrameListAddItem(list, 0, i, UiChooseAccountRowProc, reinterpret_cast<uintptr_t>(names[i]));
        CtlFrameListSetSortProc(list, UiChooseAccountSort);
        // After sorting, the first item can have any id, so the list is asked for it instead of
        // assuming 0.
        FrameId first = 0;
        uint32_t firstId = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &first, &firstId);
        if (first) FrameSendMessage(list, CTL_FRAMELIST_MSG_SEL_SET, firstId, 0);
        if (count) UpdateConfirm();
        else FrameShow(confirm, false);
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        if (rec->msg == FRAME_MSG_NOTIFY) OnNotify(*reinterpret_cast<const FrameNotifyRecord*>(w));
        return false;
    }
    // Message 51 (the template routes it to the layout object only).
    void Place(const FrameClientInfo* info) {
        const float fh = FrameGetFontHeight(frame);
        float top = info->height;
        if (const FrameId t = FrameGetChild(frame, CHOOSE_ACCOUNT_TEXT)) {
            const float h = 3 * fh;
            FrameSetRect(t, {0, top - h}, {info->width, h});
            top -= h + fh;
        }
        if (const FrameId b = FrameGetChild(frame, CHOOSE_ACCOUNT_CANCEL)) FrameSetRect(b, {0, 0}, {kButtonWidth, kButtonHeight});
        if (const FrameId b = FrameGetChild(frame, CHOOSE_ACCOUNT_CONFIRM))
            FrameSetRect(b, {info->width - kButtonWidth, 0}, {kButtonWidth, kButtonHeight});
        const float bottom = kButtonHeight + fh;
        if (const FrameId l = FrameGetChild(frame, CHOOSE_ACCOUNT_LIST))
            FrameSetRect(l, {0, bottom}, {info->width, top > bottom ? top - bottom : 0});
    }

private:
    FrameId List() const { return CtlViewGetContent(FrameGetChild(frame, CHOOSE_ACCOUNT_LIST)); }
    // The selected row's text, null without a selection.
    const char16_t* Selected() const {
        const FrameId list = List();
        uint32_t id = 0;
        if (!list || !CtlFrameListGetSelection(list, &id)) return nullptr;
        const char16_t* text = nullptr;
        FrameSendMessage(CtlFrameListGetItem(list, id), CHOOSE_ROW_GET_TEXT, 0, reinterpret_cast<uintptr_t>(&text));
        return text;
    }
    // The button can show only before a confirm and with a row selected. Its visibility is also
    // the gate OnNotify checks, so call this after any change to the selection or to flags_.
    void UpdateConfirm() {
        const FrameId confirm = FrameGetChild(frame, CHOOSE_ACCOUNT_CONFIRM);
        if (!confirm) return;
        bool show = false;
        if (!(flags_ & kConfirmed)) {
            if (const char16_t* s = Selected()) {
                const CharCliCurrentCharacter* current = CharCliGetCurrentCharacter();
                show = !(current && current->name.set && current->name.text == s);
            }
        }
        FrameShow(confirm, show);
    }
    void Confirm() {
        ASSERT(!(flags_ & kConfirmed));
        const char16_t* s = Selected();
        if (!s) return;
        // The copy frees the reported name from the row's life. The flag is set and the button
        // hidden before the parent is told, so a press arriving during the notification is already
        // refused. Keep the notification last, as it hands control to the parent.
        chosen_ = s;
        flags_ |= kConfirmed;
        UpdateConfirm();
        FrameNotifyParent(frame, CHOOSE_ACCOUNT_CHOSEN, reinterpret_cast<uintptr_t>(chosen_.c_str()), 0);
    }
    void OnNotify(const FrameNotifyRecord& n) {
        switch (n.childId) {
        case CHOOSE_ACCOUNT_TEXT:
            if (n.code == 7 && n.wparam == 1) UiOpenUrlById(CHOOSE_ACCOUNT_WEB_LINK);
            break;
        case CHOOSE_ACCOUNT_CONFIRM:
            // Only a shown button can be pressed: a second confirm never reaches Confirm.
            if (n.code == FRAME_NOTIFY_FIRST_USER && FrameIsShown(n.frame)) Confirm();
            break;
        case CHOOSE_ACCOUNT_CANCEL:
            if (n.code == FRAME_NOTIFY_FIRST_USER) FrameNotifyParent(frame, CHOOSE_ACCOUNT_CANCELLED, 0, 0);
            break;
        case CHOOSE_ACCOUNT_LIST:
            // The list wraps a row's notification: wparam points to the row's own record, whose
            // code tells the kind of click.
            if (n.code == CTL_FRAMELIST_NOTIFY_ITEM && n.wparam) {
                const auto* row = reinterpret_cast<const FrameNotifyRecord*>(n.wparam);
                // A double click is sent on as if the confirm button had been pressed, so it
                // passes the same shown check. Confirm then takes the list's current selection,
                // not the row in this record.
                if (row->code == CHOOSE_ROW_DOUBLE_CLICKED)
                    if (const FrameId c = FrameGetChild(frame, CHOOSE_ACCOUNT_CONFIRM))
                        FrameNotifyParent(c, FRAME_NOTIFY_FIRST_USER, 0, 0);
            } else if (n.code == CTL_FRAMELIST_NOTIFY_SELECTED) {
                UpdateConfirm();
            }
            break;
        default: break;
        }
    }

    uint32_t       flags_ = 0;
    std::u16string chosen_;
};

}  // namespace

// The first differing UTF-16 unit decides: "Bob" against "Anna" gives 1, so "Anna" goes first,
// while "Ann" against "Anna" runs out of units and gives 0. Capitals precede small letters: "bob"
// against "Zed" gives 1.
uint32_t UiChooseAccountCompare(const char16_t* a, const char16_t* b) {
    for (; *a && *b; ++a, ++b)
        if (*a != *b) return *a > *b ? 1 : 0;
    return 0;
}

// A row that returns no text counts as equal to any other.
uint32_t UiChooseAccountSort(FrameId first, FrameId second) {
    const char16_t *a = nullptr, *b = nullptr;
    FrameSendMessage(first, CHOOSE_ROW_GET_TEXT, 0, reinterpret_cast<uintptr_t>(&a));
    FrameSendMessage(second, CHOOSE_ROW_GET_TEXT, 0, reinterpret_cast<uintptr_t>(&b));
    return a && b ? UiChooseAccountCompare(a, b) : 0;
}

// Affects only dialogs created afterwards, since an open one doesn't read the source again.
void UiChooseAccountSetSource(UiChooseAccountSource source) { s_source = source ? source : GcPortalGetAccountList; }

uint32_t UiChooseAccountProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t result = CtlInstance<CUiChooseAccount>::Proc(rec, wparam, lparam);
    // The handler above may have ended the frame or its instance, so both are checked before Place
    // uses them.
    if (rec->msg == FRAME_MSG_CLIENT_RECT && rec->frame && FrameIsValid(rec->frame) && rec->userData &&
        *rec->userData)
        CtlInstance<CUiChooseAccount>::Get(rec)->Place(reinterpret_cast<const FrameClientInfo*>(wparam));
    return result;
}

uint32_t UiChooseAccountRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    auto* row = reinterpret_cast<Row*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(wparam != 0);
        row = new Row{reinterpret_cast<const char16_t*>(wparam)};
        *rec->userData = reinterpret_cast<uintptr_t>(row);
        // The highlight only shows; the row itself takes the pointer.
        const FrameId bg = FrameCreate(frame, 0, 0, nullptr, 0, nullptr);
        FrameSetMouseMask(bg, 0, 0xFFFFFFFFu);
        FrameShow(bg, false);
        const FrameId text = FrameCreate(frame, 0x20300, 1, CtlTextProc, 0, nullptr);
        CtlTextSetLiteral(text, row->name.c_str());
        FrameSetTextStyle(text, kRowFont);
        break;
    }
    case FRAME_MSG_DESTROY: {
        // The next handler runs first, while the row's text still exists. Clearing the user data
        // after the delete makes a later text request answer null instead of a dangling pointer.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        delete row;
        *rec->userData = 0;
        return result;
    }
    case FRAME_MSG_CLIENT_RECT: UiRowLayout(frame, reinterpret_cast<const FrameClientInfo*>(wparam)); break;
    case FRAME_MSG_SIZE_QUERY: UiRowQuerySize(frame, reinterpret_cast<const FrameSizeQuery*>(wparam)); return 0;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
        // A missing mouse record counts as a single click.
        FrameNotifyParent(frame, m && m->doubleClick ? CHOOSE_ROW_DOUBLE_CLICKED : CHOOSE_ROW_CLICKED, 0, 0);
        return 0;
    }
    case CHOOSE_ROW_NORMAL:
    case CHOOSE_ROW_SELECTED:
        if (const FrameId bg = FrameGetChild(frame, 0)) FrameShow(bg, rec->msg == CHOOSE_ROW_SELECTED);
        return 0;
    case CHOOSE_ROW_GET_TEXT:
        // Hands out the row's own buffer, not a copy; a null lparam is ignored.
        if (lparam) *reinterpret_cast<const char16_t**>(lparam) = row ? row->name.c_str() : nullptr;
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
