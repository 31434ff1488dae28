/*
 * Shows incoming guild invitations as lists with Accept and Decline buttons, and offers different
 * contents to players with and without a guild. Each list takes one kind of invitation from the
 * guild client and keys its rows by the invitation's index, so a selected row leads straight back
 * to its record. The buttons act on the selection; a request's id is stored as the row's user
 * data, which marks the row busy and hides its buttons. Broadcast notes then drive the list: a new
 * invitation adds a row, a withdrawn one removes it, and a failed result clears the mark. Guest
 * invitations differ, since accepting one sends a travel note and starts no request.
 */
#include "Ui/Guild/GuildInvitation.h"

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstTime.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Guild/GuildContext.h"
#include "Ui/Guild/GuildTransaction.h"
#include "Ui/Guild/GuildWindow.h"

namespace {

constexpr uint32_t kCreateTitleStyle = 0x80000, kCreateTitleTextStyle = 8;
constexpr uint32_t kHeaderStyle = 0xA0000, kButtonStyle = 0x20000, kListStyle = 0x18000;
constexpr uint32_t kRowTextStyle = 0x80000, kRowTimeStyle = 0x88000, kRowGuildFont = 16, kRowSmallTextStyle = 2;
constexpr uint32_t kRowTimer = 1;
// Half a minute is finer than the one-minute steps in which the time left is counted.
constexpr float    kRowTimerSeconds = 30.0f;
// What a row tells its list: select me, and a double click.
constexpr uint32_t kRowClicked = CTL_FRAMELIST_ITEM_SELECT, kRowDoubleClicked = 8;

// The colour is passed as the address of this function's own parameter, so it is valid only during
// the send. A frame id of 0 is ignored, which lets callers pass a lookup result unchecked.
void SetColour(FrameId text, uint32_t colour) {
    if (text) FrameSendMessage(text, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
}

// ------------------------------------------------------------ row
class CGuildInvitationRow : public CUiFrame {
public:
    // The creation parameter is the invitation itself and has to be non-null. Only its index and
    // whether it is a guest invitation are kept; later updates fetch the record again by index, so
    // the row does not hold on to the pointer.
    void OnCreate(uintptr_t w) override {
        const auto* inv = reinterpret_cast<const GuCliInvitation*>(w);
        ASSERT(inv != nullptr);
        index_ = inv->index;
        guest_ = inv->kind == GUILD_INVITE_GUEST;
        if (const FrameId guild = FrameCreate(frame, kRowTextStyle, GUILD_INVROW_CHILD_GUILD, CtlTextProc, 0,
                                              u"TxtGuild")) {
            FrameSendMessage(guild, CTL_TEXT_SET_STYLE, kRowGuildFont, 0);
            CtlTextSetText(guild, TextEncodeIdArgs(GUILD_TEXT_TITLE, TEXT_PARAM_STR1, inv->guildName, TEXT_PARAM_STR2,
                                                   inv->tag, TEXT_PARAM_END));
        }
        if (const FrameId inviter = FrameCreate(frame, kRowTextStyle, GUILD_INVROW_CHILD_INVITER, CtlTextProc, 0,
                                                u"TxtInviter")) {
            FrameSetTextStyle(inviter, kRowSmallTextStyle);
            char16_t date[32];
            ConstTimeFormatDate(GuCliDateToFileTime(inv->date), 1, date, 32);
            CtlTextSetText(inviter, TextEncodeIdArgs(GUILD_TEXT_INVITER, TEXT_PARAM_STR1, inv->inviter,
                                                     TEXT_PARAM_SEG2,
                                                     TextEncodeIdArgs(GUILD_TEXT_LITERAL, TEXT_PARAM_STR1, date,
                                                                      TEXT_PARAM_END),
                                                     TEXT_PARAM_END));
        }
        // Only guest invitations run out by the clock here, so other rows get neither the time
        // text nor the timer.
        if (guest_) {
            if (const FrameId time = FrameCreate(frame, kRowTimeStyle, GUILD_INVROW_CHILD_TIME, CtlTextProc, 0,
                                                 u"TxtTime"))
                FrameSetTextStyle(time, kRowSmallTextStyle);
            UpdateTime(true);
            FrameSetTimer(frame, kRowTimer, kRowTimerSeconds);
        }
        if (const FrameId select = FrameCreate(frame, 0, GUILD_INVROW_CHILD_SELECT, GmCtlSelectionProc, 0, u"Select"))
            FrameSetLayer(select, -1);
        FrameApplyForm(frame, u"GuildInvitation");
        // Comes after the children exist, because Select looks them up to set the unselected
        // colour and highlight.
        Select(false);
    }

    void OnTimer(uintptr_t) override { UpdateTime(false); }

    void OnMouseDown(uintptr_t w) override {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        // A missing mouse record counts as a single click. The row does not select itself: it
        // tells the list, which answers with the selected or unselected message handled below.
        FrameNotifyParent(frame, m && m->doubleClick ? kRowDoubleClicked : kRowClicked, 0, 0);
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t, uintptr_t, uint32_t* result) {
        if (rec->msg != CTL_FRAMELIST_ITEM_MSG_SELECTED && rec->msg != CTL_FRAMELIST_ITEM_MSG_UNSELECTED) return false;
        Select(rec->msg == CTL_FRAMELIST_ITEM_MSG_SELECTED);
        *result = 0;
        return true;
    }

private:
    uint32_t      index_ = 0;
    bool          guest_ = false;
    // Starts as a pair that GuildInvitationTimeLeft cannot return, since its minutes stay below
    // 60.
    GuildTimeLeft left_{~0u, ~0u};

    void Select(bool on) {
        SetColour(FrameGetChild(frame, GUILD_INVROW_CHILD_GUILD), on ? GUILD_COLOUR_SELECTED : GUILD_COLOUR_NORMAL);
        if (const FrameId select = FrameGetChild(frame, GUILD_INVROW_CHILD_SELECT))
            FrameSendMessage(select, GM_CTL_SELECTION_MSG_SET_BIT2, on ? 1 : 0, 0);
    }

    // Redraws only when the shown pair changed.
    void UpdateTime(bool force) {
        // The invitation may be gone before its row is removed; the last text then simply stays.
        // Rows without a time text also end here.
        const GuCliInvitation* inv = GuCliGetInvitation(index_);
        const FrameId          time = FrameGetChild(frame, GUILD_INVROW_CHILD_TIME);
        if (!inv || !time) return;
        const GuildTimeLeft left = GuildInvitationTimeLeft(*inv, ExeTimeGetMs());
        if (!force && left == left_) return;
        left_ = left;
        // Hours of 0 select the minutes text, so an expired invitation reads as 0 minutes.
        CtlTextSetText(time, left.hours ? TextEncodeIdArgs(GUILD_TEXT_HOURS_LEFT, TEXT_PARAM_NUM1, left.hours,
                                                           TEXT_PARAM_END)
                                        : TextEncodeIdArgs(GUILD_TEXT_MINUTES_LEFT, TEXT_PARAM_NUM1, left.minutes,
                                                           TEXT_PARAM_END));
    }
};

// ------------------------------------------------------------ list
class CGuildInvitationList : public CUiFrame {
public:
    // The creation parameter is the invitation kind. It indexes kHeaders, so the assertion guards
    // that access and the order of the table has to follow the GUILD_INVITE_ values.
    void OnCreate(uintptr_t w) override {
        kind_ = uint32_t(w);
        ASSERT(kind_ < GUILD_INVITE_KINDS);
        static constexpr uint32_t kHeaders[] = {GUILD_TEXT_HEADER_ALLIANCE, GUILD_TEXT_HEADER_GUEST,
                                                GUILD_TEXT_HEADER_MEMBER};
        if (const FrameId header = FrameCreate(frame, kHeaderStyle, GUILD_INVLIST_CHILD_HEADER, CtlTextProc, 0,
                                               u"TxtHeader"))
            CtlTextSetText(header, TextEncodeId(kHeaders[kind_]));
        const uint32_t acceptText = kind_ == GUILD_INVITE_GUEST ? GUILD_TEXT_ACCEPT_GUEST : GUILD_TEXT_ACCEPT;
        FrameCreate(frame, kButtonStyle, GUILD_INVLIST_CHILD_ACCEPT, UiCtlBtnProc,
                    reinterpret_cast<uintptr_t>(TextEncodeId(acceptText)), u"BtnAccept");
        FrameCreate(frame, kButtonStyle, GUILD_INVLIST_CHILD_DECLINE, UiCtlBtnProc,
                    reinterpret_cast<uintptr_t>(TextEncodeId(GUILD_TEXT_DECLINE)), u"BtnDecline");
        FrameCreate(frame, kListStyle, GUILD_INVLIST_CHILD_LIST, CtlSelFrameListProc, 0, u"ListInvites");
        for (uint32_t n : kNotes) FrameRegisterBroadcast(frame, n);
        uint32_t it = 0;
        while (const GuCliInvitation* inv = GuCliInvitationIterNext(&it))
            if (inv->kind == kind_) AddRow(*inv);
        // Sets the buttons and the form even when no invitation was found; without it an empty
        // list would not have its buttons hidden.
        Refresh();
    }

    void OnDestroy() override {
        for (uint32_t n : kNotes) FrameUnregisterBroadcast(frame, n);
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case GUILD_INVLIST_CHILD_ACCEPT:
            // A hidden button is not pressed (a double click on a busy row).
            if (n->code == 6 && FrameIsShown(n->frame)) Accept();
            break;
        case GUILD_INVLIST_CHILD_DECLINE:
            if (n->code == 6 && FrameIsShown(n->frame)) Decline();
            break;
        case GUILD_INVLIST_CHILD_LIST:
            // A row's own notification arrives wrapped, with its record in wparam. A double click
            // activates the Accept button and so comes back as a press above, where the visibility
            // test applies. Accept then works on the list's selection, not on the row that
            // reported.
            if (n->code == CTL_FRAMELIST_NOTIFY_ITEM && n->wparam) {
                const auto* row = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
                if (row->code == kRowDoubleClicked)
                    if (const FrameId accept = Child(GUILD_INVLIST_CHILD_ACCEPT))
                        FrameSendMessage(accept, CTL_BTN_ACTIVATE, 0, 0);
            } else if (n->code == CTL_FRAMELIST_NOTIFY_SELECTED || n->code == CTL_FRAMELIST_NOTIFY_UNSELECTED) {
                Refresh();
            }
            break;
        default: break;
        }
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        // The rights depend on the rank for alliance invitations, so the buttons may have to
        // change without any row changing.
        case GUCLI_NOTE_RANK: Refresh(); break;
        case GUCLI_NOTE_INVITATION: {
            const auto* inv = reinterpret_cast<const GuCliInvitation*>(w);
            if (inv && inv->kind == kind_) {
                AddRow(*inv);
                Refresh();
            }
            break;
        }
        case GUCLI_NOTE_INVITATION_GONE: {
            const auto* index = reinterpret_cast<const uint32_t*>(w);
            // The note carries an index but no kind, so every list receives it and the lookup
            // tells whether the row is here.
            if (index && List() && CtlFrameListGetItem(List(), *index)) {
                CtlFrameListRemoveItem(List(), *index);
                Refresh();
            }
            break;
        }
        case GUCLI_NOTE_RESULT: {
            const auto* p = reinterpret_cast<const uint32_t*>(w);
            // The record holds the request id, then the result. Only failures are acted on; rows
            // leave through GUCLI_NOTE_INVITATION_GONE.
            if (p && p[1] != GUCLI_RESULT_OK) Failed(p[0]);
            break;
        }
        default: break;
        }
        return false;
    }

private:
    static constexpr uint32_t kNotes[] = {GUCLI_NOTE_RANK, GUCLI_NOTE_INVITATION, GUCLI_NOTE_INVITATION_GONE,
                                          GUCLI_NOTE_RESULT};
    uint32_t kind_ = 0;
    // The id of the accept request under way, 0 for none. It blocks accepting for the whole list,
    // whereas declining is blocked only for the row that is busy.
    uint32_t acceptInFlight_ = 0;

    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    FrameId List() const { return Child(GUILD_INVLIST_CHILD_LIST); }

    // An index already in the list is skipped, so a repeated note adds no second row. The
    // invitation is passed by address as the creation parameter, for the row to read in its
    // OnCreate.
    void AddRow(const GuCliInvitation& inv) {
        if (!List() || CtlFrameListGetItem(List(), inv.index)) return;
        CtlFrameListAddItem(List(), 0, inv.index, GuildInvitationRowProc, reinterpret_cast<uintptr_t>(&inv));
    }

    // The selected row and its invitation index; 0 without a selection.
    FrameId Selected(uint32_t* index) const {
        // Without a selection the index is left untouched, which is why the callers preset it to
        // 0.
        uint32_t id = 0;
        if (!List() || !CtlFrameListGetSelection(List(), &id)) return 0;
        if (index) *index = id;
        return CtlFrameListGetItem(List(), id);
    }

    // Derives both buttons from rights, selection and pending requests, so it has to run after a
    // change to any of them. Example: while an accept runs for one row, selecting another, idle
    // row keeps Accept hidden but shows Decline where the rights allow it.
    void Refresh() {
        const GuildInviteRights rights = GuildInvitationListRights(kind_);
        const FrameId           row = Selected(nullptr);
        const bool              rowBusy = row && FrameGetUserData(row) != 0;
        if (const FrameId accept = Child(GUILD_INVLIST_CHILD_ACCEPT)) {
            FrameShow(accept, rights.accept && row && !rowBusy && !acceptInFlight_);
            FrameEnable(accept, rights.accept);
        }
        if (const FrameId decline = Child(GUILD_INVLIST_CHILD_DECLINE)) {
            FrameShow(decline, rights.decline && row && !rowBusy);
            FrameEnable(decline, rights.decline);
        }
        // Testing decline first is enough for the form with both buttons, because no kind grants
        // declining without accepting.
        FrameApplyForm(frame, rights.decline  ? u"GuildInvitationList-AcceptDecline"
                              : rights.accept ? u"GuildInvitationList-Accept"
                                              : u"GuildInvitationList");
    }

    void Accept() {
        // Holds because Refresh hides Accept while a request runs and the press handler ignores a
        // hidden button. A new caller has to keep to that.
        ASSERT(!acceptInFlight_);
        uint32_t      index = 0;
        const FrameId row = Selected(&index);
        const GuCliInvitation* inv = row ? GuCliGetInvitation(index) : nullptr;
        if (!inv) {
            // The row outlived its invitation for a moment (its removal is on
            // its way): nothing to accept.
            LogMsgA(LOG_LEVEL_NOTICE, "Guild invitation %u to accept is no longer held", index);
            return;
        }
        // Accepting as a guest means travelling to the inviting guild's hall, so nothing is put in
        // flight and the row is not marked busy. Without a travel record nothing is sent.
        if (kind_ == GUILD_INVITE_GUEST) {
            if (const uint8_t* travel = GuCliGetInvitationHallTravel(index))
                GuildBroadcast(GUILD_NOTE_TRAVEL_HALL, travel);
        } else {
            const uint32_t type = kind_ == GUILD_INVITE_MEMBER ? GUCLI_REQ_ACCEPT_MEMBER : GUCLI_REQ_ACCEPT_ALLIANCE;
            acceptInFlight_ = GuildRequestBegin(type, index, inv->guildName);
            // Marks the row with the request id, by which Failed finds it again. Row and list are
            // checked for being valid after the request call before they are touched.
            if (FrameIsValid(row)) FrameSetUserData(row, acceptInFlight_);
        }
        if (FrameIsValid(frame)) Refresh();
    }

    void Decline() {
        uint32_t      index = 0;
        const FrameId row = Selected(&index);
        const GuCliInvitation* inv = row ? GuCliGetInvitation(index) : nullptr;
        if (!inv) {
            LogMsgA(LOG_LEVEL_NOTICE, "Guild invitation %u to decline is no longer held", index);
            return;
        }
        // There is no guest case: the rights deny declining for that kind, so its button stays
        // hidden and its presses are ignored.
        const uint32_t type = kind_ == GUILD_INVITE_MEMBER ? GUCLI_REQ_DECLINE_MEMBER : GUCLI_REQ_DECLINE_ALLIANCE;
        const uint32_t id = GuildRequestBegin(type, index, inv->guildName);
        if (FrameIsValid(row)) FrameSetUserData(row, id);
        if (FrameIsValid(frame)) Refresh();
    }

    void Failed(uint32_t id) {
        // Rows without a request have user data 0, so an id of 0 would match the first idle row.
        if (!id) return;
        if (id == acceptInFlight_) acceptInFlight_ = 0;
        const FrameId selected = Selected(nullptr);
        FrameId       row = 0;
        uint32_t      child = 0;
        // Walks the rows for the one marked with this id. The child id of the present row is what
        // the enumeration needs to find the next, so both are updated together.
        CtlFrameListEnumItem(List(), CTL_FRAMELIST_ENUM_FIRST, 0, &row, &child);
        while (row) {
            if (FrameGetUserData(row) == id) {
                FrameSetUserData(row, 0);
                if (row == selected) Refresh();
                return;
            }
            FrameId next = 0;
            CtlFrameListEnumItem(List(), CTL_FRAMELIST_ENUM_NEXT, child, &next, &child);
            row = next;
        }
        // No row carried the id. Its row may be gone, or the result belongs to another list or to
        // a different guild request; the buttons are set again in case acceptInFlight_ was cleared
        // above.
        Refresh();
    }
};

// ------------------------------------------------------------ view
class CGuildInvitationsView : public CUiFrame {
public:
    // Membership is read once, at creation, and the view registers no notes itself. Everyone gets
    // the guest list; a guild id of 0 adds the text on founding a guild and the member
    // invitations. The last argument of each list is its kind.
    void OnCreate(uintptr_t) override {
        FrameCreate(frame, 0, GUILD_INVITES_CHILD_GUEST, GuildInvitationListProc, GUILD_INVITE_GUEST, u"InviteGuest");
        if (GuCliGetMyGuildId()) {
            FrameApplyForm(frame, u"GuildInviteIncoming-Guilded");
            return;
        }
        if (const FrameId title = FrameCreate(frame, kCreateTitleStyle, GUILD_INVITES_CHILD_CREATE_TITLE, CtlTextProc,
                                              0, u"TxtCreateTitle")) {
            FrameSetTextStyle(title, kCreateTitleTextStyle);
            SetColour(title, GUILD_COLOUR_SELECTED);
            CtlTextSetText(title, TextEncodeId(GUILD_TEXT_CREATE_TITLE));
        }
        if (const FrameId create = FrameCreate(frame, 0, GUILD_INVITES_CHILD_CREATE, CtlTextProc, 0, u"TxtCreate"))
            CtlTextSetText(create, TextEncodeId(GUILD_TEXT_CREATE));
        FrameCreate(frame, 0, GUILD_INVITES_CHILD_MEMBER, GuildInvitationListProc, GUILD_INVITE_MEMBER,
                    u"InviteMember");
        FrameApplyForm(frame, u"GuildInviteIncoming-Unguilded");
    }
};

}  // namespace

// Worked out anew at each call, since rank and map can change while a list is open. Alliance
// invitations are for the leader alone, guest ones can be accepted only where the map allows hall
// travel, and the rest are open to everyone.
GuildInviteRights GuildInvitationListRights(uint32_t kind) {
    switch (kind) {
    case GUILD_INVITE_ALLIANCE: {
        const bool leader = GuCliGetMyRank() == GUCLI_RANK_LEADER;
        return {leader, leader};
    }
    case GUILD_INVITE_GUEST: return {GuildMapAllowsHallTravel(), false};
    default: return {true, true};
    }
}

// Adds the whole minutes since receipt to the age the invitation already had; 119999 ms count as 1
// minute. The sum is 64 bits wide so that it cannot overflow, and the expiry test before the
// subtraction keeps that from going below zero. Hours are rounded up: 61 minutes left give (61 +
// 59) / 60 = 2 hours, 60 give 1 hour, and 59 are returned as minutes. Exactly one of the two
// values is non-zero until expiry, when both are 0.
GuildTimeLeft GuildInvitationTimeLeft(const GuCliInvitation& inv, uint32_t now) {
    const uint64_t elapsed = uint64_t(inv.minutes) + (now - inv.receipt) / 60000u;
    if (elapsed >= GUILD_GUEST_MINUTES) return {0, 0};
    const uint32_t left = GUILD_GUEST_MINUTES - uint32_t(elapsed);
    if (left >= 60) return {(left + 59) / 60, 0};
    return {0, left};
}

uint32_t GuildInvitationsViewBuild(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildInvitationsView>::Proc(rec, wparam, lparam);
}
// Frames made with this procedure need an invitation kind below GUILD_INVITE_KINDS as creation
// parameter.
uint32_t GuildInvitationListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildInvitationList>::Proc(rec, wparam, lparam);
}
// Needs the address of a GuCliInvitation as creation parameter; AddRow supplies it.
uint32_t GuildInvitationRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildInvitationRow>::Proc(rec, wparam, lparam);
}
