/*
 * Builds the status page from two independent child frames, the message of the day and the event
 * history. Each fills itself from the guild client's stored data when created and afterwards
 * follows broadcast notes, which it registers on creation and unregisters on destruction. The
 * message frame moves between reading, editing and waiting for an answer: a submit reserves a
 * request id, and the result note with that id either releases the text or reopens it for editing.
 * The history only ever appends rows.
 */
#include "Ui/Guild/GuildHistory.h"

#include <string>

#include "Base/rtl/Log.h"
#include "Client/Const/ConstTime.h"
#include "Client/State/GuCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Guild/GuildTransaction.h"

namespace {

constexpr uint32_t kTitleStyle = 0x80000, kButtonStyle = 0x20000, kEditStyle = 0x2E0000, kAuthorStyle = 0xC8000;
// The two values of 8 are unrelated: kTitleTextStyle is a text style, kTextLiteral a text id that
// wraps a plain string so that it can be a segment of another text.
constexpr uint32_t kListStyle = 0x20000, kTitleTextStyle = 8, kTextGeneric = 617, kTextLiteral = 8;
constexpr uint32_t kNotifyPressed = 6;

// ------------------------------------------------------------ message of the day
class CGuildMotd : public CUiFrame {
public:
    // The children come first because SetEditing, SetEdit and ShowAuthor find them by id and
    // silently skip one that does not exist. The frame starts read-only with the stored message,
    // whatever the rank.
    void OnCreate(uintptr_t) override {
        if (const FrameId title = FrameCreate(frame, kTitleStyle, GUILD_MOTD_CHILD_TITLE, CtlTextProc, 0, u"TxtTitle")) {
            FrameSetTextStyle(title, kTitleTextStyle);
            CtlTextSetText(title, TextEncodeId(GUILD_TEXT_MOTD_TITLE));
        }
        Button(GUILD_MOTD_CHILD_BTN_EDIT, GUILD_TEXT_EDIT, u"BtnEdit");
        Button(GUILD_MOTD_CHILD_BTN_SUBMIT, GUILD_TEXT_SUBMIT, u"BtnSubmit");
        Button(GUILD_MOTD_CHILD_BTN_CANCEL, GUILD_TEXT_CANCEL, u"BtnCancel");
        // The length limit is the same count that EditText uses for its buffer, so the two have to
        // change together.
        if (const FrameId edit = FrameCreate(frame, kEditStyle, GUILD_MOTD_CHILD_EDIT, UiCtlEditBoxProc, 0,
                                             u"EditMessage"))
            FrameSendMessage(edit, CTL_EDIT_SET_MAXLENGTH, GUCLI_MOTD_UNITS + 1, 0);
        FrameCreate(frame, kAuthorStyle, GUILD_MOTD_CHILD_AUTHOR, CtlTextProc, 0, u"TxtAuthor");
        FrameApplyForm(frame, u"GuildMotd");
        SetEditing(false);
        SetEdit(GuCliGetMotd());
        ShowAuthor(GuCliGetMotdAuthor());
        for (uint32_t n : kNotes) FrameRegisterBroadcast(frame, n);
    }
    void OnDestroy() override {
        for (uint32_t n : kNotes) FrameUnregisterBroadcast(frame, n);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case GUILD_MOTD_CHILD_BTN_EDIT:
            if (n->code == kNotifyPressed) Edit();
            break;
        case GUILD_MOTD_CHILD_BTN_CANCEL:
            if (n->code == kNotifyPressed) Cancel();
            break;
        case GUILD_MOTD_CHILD_BTN_SUBMIT:
            if (n->code == kNotifyPressed) Submit();
            break;
        case GUILD_MOTD_CHILD_EDIT:
            // Enter and Escape activate the buttons instead of calling Submit or Cancel directly,
            // so that keyboard and mouse share one path.
            if (n->code == CTL_EDIT_ENTER) Press(GUILD_MOTD_CHILD_BTN_SUBMIT);
            else if (n->code == CTL_EDIT_ESCAPE) Press(GUILD_MOTD_CHILD_BTN_CANCEL);
            break;
        default: break;
        }
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case GUCLI_NOTE_RANK: {
            const auto* rank = reinterpret_cast<const uint32_t*>(w);
            // A demoted officer leaves edit mode; what was typed stays, so
            // that it is not lost before it could be sent.
            if (rank && *rank < GUILD_RANK_MAY_EDIT_MOTD && Editing()) {
                SetEditing(false);
                FrameSetFocus(0);
            }
            // Also needed when no edit was under way: a promotion has to bring up the Edit button,
            // and a demotion has to hide it. During an edit that goes on, this gives the focus to
            // the edit box again.
            RefreshButtons();
            break;
        }
        case GUCLI_NOTE_MOTD: {
            const auto* p = reinterpret_cast<const char16_t* const*>(w);
            // Neither the typing nor a text the server has not taken yet is
            // overwritten.
            if (p && !Editing() && !unsent_) {
                SetEdit(p[0]);
                ShowAuthor(p[1]);
            }
            break;
        }
        case GUCLI_NOTE_RESULT: {
            const auto* r = reinterpret_cast<const uint32_t*>(w);
            // The record holds the request id, then the result. Results of other requests arrive
            // here too and are dropped by the id; testing submitId_ first keeps a result with id 0
            // from matching while nothing is awaited.
            if (r && submitId_ && r[0] == submitId_) Answered(r[1]);
            break;
        }
        default: break;
        }
        return false;
    }

private:
    static constexpr uint32_t kNotes[] = {GUCLI_NOTE_MOTD, GUCLI_NOTE_RANK, GUCLI_NOTE_RESULT};
    // The id of the submitted message awaiting its result, 0 for none.
    uint32_t submitId_ = 0;
    // The edit box holds a text the server has not taken.
    bool unsent_ = false;

    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    static bool MayEdit() { return GuCliGetMyRank() >= GUILD_RANK_MAY_EDIT_MOTD; }
    // Edit mode has no flag of its own: it is read from the Cancel button being shown. Whatever
    // shows or hides that button therefore changes the mode, and without the button the frame
    // counts as not editing.
    bool        Editing() const {
        const FrameId cancel = Child(GUILD_MOTD_CHILD_BTN_CANCEL);
        return cancel && FrameIsShown(cancel);
    }

    void Button(uint32_t child, uint32_t text, const char16_t* name) {
        FrameCreate(frame, kButtonStyle, child, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    }
    void Press(uint32_t child) {
        if (const FrameId b = Child(child)) FrameSendMessage(b, CTL_BTN_ACTIVATE, 0, 0);
    }
    void SetEdit(const char16_t* text) {
        // A null text empties the box instead of leaving the previous message in it.
        if (const FrameId edit = Child(GUILD_MOTD_CHILD_EDIT))
            FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(text ? text : u""), 0);
    }
    // The buffer starts zeroed, so a missing edit box yields an empty string, which Submit sends
    // like any other text.
    std::u16string EditText() const {
        char16_t buffer[GUCLI_MOTD_UNITS + 1] = {};
        if (const FrameId edit = Child(GUILD_MOTD_CHILD_EDIT))
            FrameSendMessage(edit, CTL_EDIT_GET_TEXT, GUCLI_MOTD_UNITS + 1, reinterpret_cast<uintptr_t>(buffer));
        return buffer;
    }
    // A null or empty author clears the line, so that neither an earlier name nor the editing hint
    // stays behind.
    void ShowAuthor(const char16_t* author) {
        const FrameId line = Child(GUILD_MOTD_CHILD_AUTHOR);
        if (!line) return;
        if (author && *author)
            CtlTextSetText(line, TextEncodeIdArgs(GUILD_TEXT_MOTD_AUTHOR, TEXT_PARAM_STR1, author, TEXT_PARAM_END));
        else CtlTextSetLiteral(line, u"");
    }

    // Puts buttons and edit box into one mode, with the rank overruling the request. With on set,
    // rank 4 shows Submit and Cancel, hides Edit and makes the box writable; rank 3 hides and
    // disables all three buttons and leaves the box read-only.
    void SetEditing(bool on) {
        const bool may = MayEdit();
        const auto set = [&](uint32_t child, bool shown) {
            if (const FrameId b = Child(child)) {
                FrameEnable(b, may);
                FrameShow(b, shown);
            }
        };
        set(GUILD_MOTD_CHILD_BTN_SUBMIT, may && on);
        set(GUILD_MOTD_CHILD_BTN_CANCEL, may && on);
        set(GUILD_MOTD_CHILD_BTN_EDIT, may && !on);
        if (const FrameId edit = Child(GUILD_MOTD_CHILD_EDIT)) {
            // Asks Editing() again instead of using on, because a rank that is too low has just
            // kept Cancel hidden. The buttons therefore have to be set before this point.
            FrameSendMessage(edit, CTL_EDIT_SET_READONLY, Editing() ? 0 : 1, 0);
            if (Editing()) FrameSetFocus(edit);
        }
    }
    void RefreshButtons() { SetEditing(Editing()); }

    void Edit() {
        SetEditing(true);
        // A text kept from a refused submit is edited further.
        if (!unsent_) SetEdit(GuCliGetMotd());
        // The author line doubles as the editing hint; Cancel and Submit put other text there
        // again.
        if (const FrameId line = Child(GUILD_MOTD_CHILD_AUTHOR))
            CtlTextSetText(line, TextEncodeId(GUILD_TEXT_MOTD_EDITING));
    }
    void Cancel() {
        // Gives up the kept text, so that later message notes may fill the box again.
        unsent_ = false;
        SetEditing(false);
        SetEdit(GuCliGetMotd());
        ShowAuthor(GuCliGetMotdAuthor());
        FrameSetFocus(0);
    }
    void Submit() {
        const std::u16string text = EditText();
        // Everything is set before the send because a refusal can run Answered inside that call.
        // The id has to be known for the result to match, unsent_ has to be set or Edit would
        // replace the typed text with the stored one, and edit mode has to be left first or the
        // line below would undo the reopening. A second submit replaces the id, so the result of
        // the first is then ignored.
        unsent_ = true;
        submitId_ = GuildRequestReserveId();
        const FrameId self = frame;
        SetEditing(false);
        ShowAuthor(text.empty() ? u"" : GuCliGetAnnouncement());
        FrameSetFocus(0);
        // A refusal of the guild client answers at once (Answered).
        GuCliSendMotd(text.c_str(), submitId_);
        (void)self;
    }
    void Answered(uint32_t result) {
        // Cleared first, so that the same id cannot be answered twice. On success only unsent_
        // falls; the box keeps its text until the next message note may replace it.
        submitId_ = 0;
        if (result == GUCLI_RESULT_OK) {
            unsent_ = false;
            return;
        }
        LogMsgA(LOG_LEVEL_NOTICE, "Guild message of the day refused with result %u; the text is kept", result);
        const char16_t* guild = GuCliGetGuildName(0);
        GuildOpenErrorBox(0, 0,
                          TextEncodeIdArgs(kTextGeneric, TEXT_PARAM_SEG1, TextEncodeId(GUILD_TEXT_OP_MOTD),
                                           TEXT_PARAM_STR2, guild ? guild : u"", TEXT_PARAM_NUM1, result,
                                           TEXT_PARAM_END));
        // Back to editing the kept text where the rank still allows it.
        if (FrameIsValid(frame) && MayEdit()) Edit();
    }
};

// ------------------------------------------------------------ history
uint32_t EventRowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Answers the inset query itself, with 4 in the second and fourth place and 0 in the others,
    // and leaves every other message to the plain text control.
    if (rec->msg == FRAME_MSG_INSETS_QUERY) {
        auto* in = reinterpret_cast<float*>(w);
        if (in) {
            in[0] = 0;
            in[1] = 4;
            in[2] = 0;
            in[3] = 4;
        }
        return 0;
    }
    return CtlTextProc(rec, w, l);
}

class CGuildHistory : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        if (const FrameId title = FrameCreate(frame, kTitleStyle, GUILD_HISTORY_CHILD_TITLE, CtlTextProc, 0,
                                              u"TxtTitle")) {
            FrameSetTextStyle(title, kTitleTextStyle);
            CtlTextSetText(title, TextEncodeId(GUILD_TEXT_HISTORY_TITLE));
        }
        FrameCreate(frame, kListStyle, GUILD_HISTORY_CHILD_LIST, CtlFrameListProc, 0, u"ListEvents");
        // The stored events end at the first null. Three of them take the row ids 0, 1 and 2, and
        // the first one broadcast later gets 3.
        for (uint32_t i = 0; const GuCliEvent* e = GuCliGetEvent(i); ++i) Add(*e);
        FrameApplyForm(frame, u"GuildHistory");
        FrameRegisterBroadcast(frame, GUCLI_NOTE_EVENT);
    }
    void OnDestroy() override { FrameUnregisterBroadcast(frame, GUCLI_NOTE_EVENT); }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        if (rec->msg == GUCLI_NOTE_EVENT) {
            if (const auto* e = reinterpret_cast<const GuCliEvent*>(w)) Add(*e);
            else LogMsgA(LOG_LEVEL_ERROR, "Guild history: an event notification without its event was ignored");
        }
        return false;
    }

private:
    // The id for the next row. It grows even when the list returns no row, so an id is not used
    // twice.
    uint32_t next_ = 0;

    // Serves stored and broadcast events alike, so both look the same. The date and the event's
    // text are each wrapped as a literal, since the event text takes encoded segments and not
    // plain strings.
    void Add(const GuCliEvent& e) {
        const FrameId list = FrameGetChild(frame, GUILD_HISTORY_CHILD_LIST);
        if (!list) return;
        const FrameId row = CtlFrameListAddItem(list, 0, next_++, EventRowProc, 0);
        if (!row) return;
        char16_t date[32];
        ConstTimeFormatDate(GuCliDateToFileTime(e.date), 1, date, 32);
        CtlTextSetText(row, TextEncodeIdArgs(GUILD_TEXT_EVENT, TEXT_PARAM_SEG1,
                                             TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, date, TEXT_PARAM_END),
                                             TEXT_PARAM_SEG2,
                                             TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, e.text, TEXT_PARAM_END),
                                             TEXT_PARAM_END));
    }
};

// ------------------------------------------------------------ page
class CGuildStatusPage : public CUiFrame {
public:
    // Keeps no state and registers no notes; both children look after themselves once created.
    void OnCreate(uintptr_t) override {
        FrameCreate(frame, 0, GUILD_STATUS_CHILD_MOTD, GuildMotdProc, 0, u"MOTD");
        FrameCreate(frame, 0, GUILD_STATUS_CHILD_HISTORY, GuildHistoryProc, 0, u"History");
        FrameApplyForm(frame, u"GuildStatus");
    }
};

}  // namespace

uint32_t GuildStatusPageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildStatusPage>::Proc(rec, wparam, lparam);
}
uint32_t GuildMotdProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildMotd>::Proc(rec, wparam, lparam);
}
uint32_t GuildHistoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildHistory>::Proc(rec, wparam, lparam);
}
