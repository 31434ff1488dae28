/*
 * Shows the alliance as nested frames: the page holds a scrolling list, the list one category per
 * role, and each category one row per guild. Client notes enter at the page, which passes entries
 * down as messages; the list picks the category by role, and the category picks the row by guild
 * id. Clicks climb the same path as notifications, so list and page each keep a copy of the
 * selected guild. The page turns that copy and the request state into button visibility through
 * GuildAllianceButtonState. A button press opens a confirmation or broadcasts a hall note, and a
 * confirmed request blocks others until its result arrives.
 */
#include "Ui/Guild/GuildAlliance.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Const/ConstTime.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlGroupHeader.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Guild/GuildContext.h"
#include "Ui/Guild/GuildInvitation.h"
#include "Ui/Guild/GuildInviteEdit.h"
#include "Ui/Guild/GuildLists.h"
#include "Ui/Guild/GuildTransaction.h"
#include "Ui/Guild/GuildWindow.h"

static_assert(uint32_t(GUILD_ALLYCAT_CHILD_HEADER) == GUILD_LIST_CAT_HEADER &&
                  uint32_t(GUILD_ALLYCAT_CHILD_INVITE) == GUILD_LIST_CAT_INVITE &&
                  uint32_t(GUILD_ALLYCAT_CHILD_ROWS) == GUILD_LIST_CAT_ROWS &&
                  uint32_t(GUILD_ALLYCAT_CHILD_HINT) == GUILD_LIST_CAT_HINT,
              "the category children are numbered as the shared layout has them");

namespace {

// kNoText is the title for a role outside 1 to 3. kTextLiteral wraps a plain string as encoded
// text, so that it can be nested in another text.
constexpr uint32_t kNoText = 100298, kTextLiteral = 8, kTextConfirm = 25, kTextCancel = 26;
constexpr uint32_t kRowTextStyle = 0x80000, kRowFont = 16, kSmallTextStyle = 2, kTitleTextStyle = 7;
constexpr uint32_t kRowsStyle = 0x200, kConfirmStyle = 0x254030, kCancelStyle = 0x20100;
constexpr uint32_t kColourTitle = 0xFFF0F0F0, kColourSelected = 0xFFFFEAB8;
// The lowest ownLevel for which GuildAllianceHintFor goes on to the faction test: 19 stops at hint
// 33165, 20 passes.
constexpr uint32_t kCapeLevel = 20;
constexpr float    kButtonWidth = 150, kGap = 4;
// Row to category, category to list, list to page.
constexpr uint32_t kRowDoubleClicked = 8, kCatSelected = 9, kCatDoubleClicked = 10;
// Code 6 is also what the page takes as a button press. The two do not clash because the page
// looks at the child id first and handles the list in its own case.
constexpr uint32_t kListSelected = 7, kListDoubleClicked = 6;
// The category's messages.
constexpr uint32_t kCatClear = 70, kCatAdd = 72, kCatIsEmpty = 73, kCatRemove = 74, kCatUpdate = 76;
constexpr uint32_t kRowSet = 72;

bool Observing() { return MsCliIsObserving() != 0; }

// The message carries the address of this function's own parameter, so the receiver has to read
// the colour before the send returns. A missing child (0) is skipped.
void SetColour(FrameId text, uint32_t colour) {
    if (text) FrameSendMessage(text, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
}

// Gives an empty string when the guild's name is not held, so callers can pass the result on as
// text without a null test.
const char16_t* NameOf(uint32_t guild) {
    const char16_t* name = GuCliGetGuildName(guild);
    return name ? name : u"";
}

// ------------------------------------------------------------ guild row
class CGuildAllianceMember : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        if (const FrameId title = FrameCreate(frame, kRowTextStyle, GUILD_ALLYROW_CHILD_TITLE, CtlTextProc, 0,
                                              u"TxtTitle")) {
            FrameSetTextStyle(title, kTitleTextStyle);
            FrameSendMessage(title, CTL_TEXT_SET_STYLE, kRowFont, 0);
        }
        if (const FrameId date = FrameCreate(frame, kRowTextStyle, GUILD_ALLYROW_CHILD_DATE, CtlTextProc, 0,
                                             u"TxtJoinDate")) {
            FrameSetTextStyle(date, kSmallTextStyle);
            FrameSendMessage(date, CTL_TEXT_SET_STYLE, kRowFont, 0);
        }
        if (const FrameId sel = FrameCreate(frame, 0, GUILD_ALLYROW_CHILD_SELECTION, GmCtlSelectionProc, 0,
                                            u"Selection"))
            FrameSetLayer(sel, -1);
        FrameRegisterBroadcast(frame, GUCLI_NOTE_GUILD_CHANGED);
        FrameRegisterBroadcast(frame, GUCLI_NOTE_GUILD_ADDED);
        // Set finds the title and date by child id, so it has to run after they are created.
        // Without an entry the row stays at guild 0 until kRowSet brings one.
        if (w) Set(*reinterpret_cast<const GuCliAllianceEntry*>(w));
        Select(false);
    }
    void OnDestroy() override {
        FrameUnregisterBroadcast(frame, GUCLI_NOTE_GUILD_CHANGED);
        FrameUnregisterBroadcast(frame, GUCLI_NOTE_GUILD_ADDED);
    }
    // A double click reports kRowDoubleClicked in place of the selection request. A missing mouse
    // record counts as a single click.
    void OnMouseDown(uintptr_t w) override {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        FrameNotifyParent(frame, m && m->doubleClick ? kRowDoubleClicked : CTL_FRAMELIST_ITEM_SELECT, 0, 0);
    }
    // Stacks title and date from the top at full width and lays the selection over the whole row.
    // The enabled flag serves as "has something to show": a disabled line is hidden and takes no
    // height. With a title 20 high the date starts at y 20.
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (!c) return;
        float y = 0;
        for (uint32_t id : {GUILD_ALLYROW_CHILD_TITLE, GUILD_ALLYROW_CHILD_DATE}) {
            const FrameId t = FrameGetChild(frame, id);
            if (!t) continue;
            FrameShow(t, FrameIsEnabled(t));
            if (!FrameIsEnabled(t)) continue;
            const float h = FrameMeasure(t, {c->width, 0}).height;
            FrameSetPosTopDown(t, {0, y});
            FrameSetSize(t, {c->width, h});
            y += h;
        }
        if (const FrameId sel = FrameGetChild(frame, GUILD_ALLYROW_CHILD_SELECTION)) {
            FrameSetPosTopDown(sel, {0, 0});
            FrameSetSize(sel, {c->width, c->height});
        }
    }
    // Has to add up the same enabled lines as OnRect, or the row would be given a height that does
    // not fit them. With lines of 20 and 14 the answer is 34, and 20 when the date is disabled.
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        float h = 0;
        for (uint32_t id : {GUILD_ALLYROW_CHILD_TITLE, GUILD_ALLYROW_CHILD_DATE})
            if (const FrameId t = FrameGetChild(frame, id); t && FrameIsEnabled(t))
                h += FrameMeasure(t, {q->availWidth, 0}).height;
        q->answer[0] = q->availWidth;
        q->answer[1] = h;
    }
    // Returns true only for the two selection messages, which it answers through result. Set and
    // the guild notes are acted on and still return false.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case CTL_FRAMELIST_ITEM_MSG_SELECTED:
        case CTL_FRAMELIST_ITEM_MSG_UNSELECTED:
            Select(rec->msg == CTL_FRAMELIST_ITEM_MSG_SELECTED);
            *result = 0;
            return true;
        case kRowSet:
            if (w) Set(*reinterpret_cast<const GuCliAllianceEntry*>(w));
            break;
        case GUCLI_NOTE_GUILD_CHANGED:
        case GUCLI_NOTE_GUILD_ADDED:
            // The note starts with the guild id, not with an alliance entry, so the entry is
            // looked up again. Notes about other guilds are ignored, and so is one for a guild
            // that no longer has an entry.
            if (w && *reinterpret_cast<const uint32_t*>(w) == guild_)
                if (const GuCliAllianceEntry* e = GuCliGetAllianceEntry(guild_)) Set(*e);
            break;
        default: break;
        }
        return false;
    }

private:
    uint32_t guild_ = 0;

    // Copies what it needs out of the entry and does not keep the pointer. It can run again at any
    // time, as each call rewrites both texts and the date's enabled state.
    void Set(const GuCliAllianceEntry& e) {
        guild_ = e.guild;
        const char16_t* name = GuCliGetGuildName(e.guild);
        const char16_t* tag = GuCliGetGuildTag(e.guild);
        // The guild's record may come after its alliance entry.
        if (!name) LogMsgA(LOG_LEVEL_NOTICE, "Guild alliance: guild %u has no record yet", e.guild);
        if (const FrameId title = FrameGetChild(frame, GUILD_ALLYROW_CHILD_TITLE))
            CtlTextSetText(title, TextEncodeIdArgs(GUILD_TEXT_TITLE, TEXT_PARAM_STR1, name ? name : u"",
                                                   TEXT_PARAM_STR2, tag ? tag : u"", TEXT_PARAM_END));
        if (const FrameId date = FrameGetChild(frame, GUILD_ALLYROW_CHILD_DATE)) {
            char16_t text[32] = {};
            if (e.date) ConstTimeFormatDate(GuCliDateToFileTime(e.date), 1, text, 32);
            // The formatted date is plain text, so it is first wrapped by kTextLiteral to fit a
            // parameter that takes encoded text. Invited guilds get text 31678 around it, all
            // other roles 566.
            CtlTextSetText(date, TextEncodeIdArgs(e.role == GUCLI_ROLE_INVITED ? 31678 : 566, TEXT_PARAM_SEG1,
                                                  TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, text,
                                                                   TEXT_PARAM_END),
                                                  TEXT_PARAM_END));
            // An entry without a date disables the line, which makes OnRect hide it and
            // OnQuerySize leave out its height.
            FrameEnable(date, e.date != 0);
        }
        // The title's length and the presence of the date can change the row's height, so the
        // layout is asked for again.
        FrameInvalidateLayout(frame);
    }
    void Select(bool on) {
        SetColour(FrameGetChild(frame, GUILD_ALLYROW_CHILD_TITLE), on ? kColourSelected : kColourTitle);
        if (const FrameId sel = FrameGetChild(frame, GUILD_ALLYROW_CHILD_SELECTION))
            FrameSendMessage(sel, GM_CTL_SELECTION_MSG_SET_BIT2, on ? 1 : 0, 0);
    }
};

// Rows by guild name, at most 32 units; a pair with a name not held counts
// as in order.
uint32_t ByName(FrameId first, FrameId second) {
    const char16_t* a = GuCliGetGuildName(FrameGetChildId(first));
    const char16_t* b = GuCliGetGuildName(FrameGetChildId(second));
    return a && b && StrCompareN(a, b, GUCLI_GUILD_NAME_UNITS) > 0;
}

// ------------------------------------------------------------ category
class CGuildAllianceCategory : public CGuildCategoryFrame {
public:
    void OnCreate(uintptr_t w) override {
        // Has to come first, since Header, the invited test and Restore below depend on the role.
        role_ = uint32_t(w);
        FrameSetMouseMask(frame, 0, ~0u);
        FrameCreate(frame, 0x300, GUILD_ALLYCAT_CHILD_HEADER, UiCtlGroupHeaderProc,
                    reinterpret_cast<uintptr_t>(Header(0)), u"Header");
        if (const FrameId rows = FrameCreate(frame, kRowsStyle, GUILD_ALLYCAT_CHILD_ROWS, CtlSelFrameListProc, 0,
                                             u"ListGuilds")) {
            CtlFrameListSetSortProc(rows, ByName);
            FrameSetMouseMask(rows, 0, ~0u);
        }
        // Only the invited category registers for these notes. The role does not change after
        // creation, so the same test in OnDestroy undoes exactly what was registered here.
        if (role_ == GUCLI_ROLE_INVITED) {
            for (uint32_t n : kNotes) FrameRegisterBroadcast(frame, n);
            Hints();
        }
        Restore(GuildWindowStateGet()->collapsedRoles, role_);
    }
    void OnDestroy() override {
        if (role_ == GUCLI_ROLE_INVITED)
            for (uint32_t n : kNotes) FrameUnregisterBroadcast(frame, n);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        // The header's collapse toggle is tried first. A true return means the notification is
        // used up and must not be read as a row event.
        if (Toggled(*n, GuildWindowStateGet()->collapsedRoles, role_)) return;
        if (n->childId != GUILD_ALLYCAT_CHILD_ROWS) return;
        if (n->code == CTL_FRAMELIST_NOTIFY_ITEM && n->wparam) {
            // The row list wraps a row's own notification: the outer wparam points to the inner
            // record, whose childId is the guild id. That id is what goes up to the list.
            const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
            if (item->code == kRowDoubleClicked) FrameNotifyParent(frame, kCatDoubleClicked, item->childId, 0);
        } else if (n->code == CTL_FRAMELIST_NOTIFY_SELECTED) {
            FrameNotifyParent(frame, kCatSelected, n->wparam, 0);
        }
    }
    // The meaning of w depends on the message: an entry for add, update and the ally note, a guild
    // id for remove, and an output address for the count. The pointer e must therefore not be read
    // outside the entry messages.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        const FrameId rows = FrameGetChild(frame, GUILD_ALLYCAT_CHILD_ROWS);
        const auto*   e = reinterpret_cast<const GuCliAllianceEntry*>(w);
        switch (rec->msg) {
        case kCatClear:
            if (rows) FrameSendMessage(rows, CTL_FRAMELIST_MSG_SEL_CLEAR, 0, 0);
            break;
        case kCatAdd:
            // A guild that already has a row is not added twice. The guild id becomes the row's
            // item id, which remove, update and the sort rely on.
            if (e && rows && !CtlFrameListGetItem(rows, e->guild))
                CtlFrameListAddItem(rows, 0, e->guild, GuildAllianceMemberProc, w);
            RefreshHeader();
            break;
        case kCatIsEmpty: *result = Count() == 0; return true;
        // The answer tells the list whether the guild was in this category; the list uses it to
        // find which role the guild is leaving.
        case kCatRemove:
            *result = rows && CtlFrameListGetItem(rows, uint32_t(w));
            if (*result) {
                CtlFrameListRemoveItem(rows, uint32_t(w));
                RefreshHeader();
            }
            return true;
        // Answers 0 when the guild has no row here, which makes the list move it from its former
        // category. On a hit the row is sorted again, because its name may have become known or
        // changed since.
        case kCatUpdate: {
            const FrameId row = e && rows ? CtlFrameListGetItem(rows, e->guild) : 0;
            *result = row != 0;
            if (row) {
                FrameSendMessage(row, kRowSet, w, 0);
                CtlFrameListSortItem(rows, e->guild);
            }
            return true;
        }
        case GUILD_ALLYCAT_MSG_COUNT:
            if (auto* out = reinterpret_cast<uint32_t*>(w)) *out = Count();
            break;
        case GUCLI_NOTE_ALLY:
            // Of the ally notes only one about the own guild leads to new hints.
            if (e && e->guild == GuCliGetMyGuildId()) Hints();
            break;
        case GUCLI_NOTE_RANK:
        case GUCLI_NOTE_FACTION:
        case GUCLI_NOTE_LEVEL: Hints(); break;
        default: break;
        }
        return false;
    }

private:
    static constexpr uint32_t kNotes[] = {GUCLI_NOTE_ALLY, GUCLI_NOTE_RANK, GUCLI_NOTE_FACTION, GUCLI_NOTE_LEVEL};
    uint32_t role_ = 0;

    uint32_t Count() const { return uint32_t(GuildListItems(FrameGetChild(frame, GUILD_ALLYCAT_CHILD_ROWS)).size()); }

    // The count is shown only from two rows on: role 2 with one row gives text 505 alone, with
    // five rows text 33692 holding 505 and the number 5.
    const uint16_t* Header(uint32_t rows) const {
        const uint32_t title = role_ == 1 ? 506 : role_ == 2 ? 505 : role_ == 3 ? 504 : kNoText;
        if (rows <= 1) return TextEncodeId(title);
        return TextEncodeIdArgs(33692, TEXT_PARAM_SEG1, TextEncodeId(title), TEXT_PARAM_NUM1, rows, TEXT_PARAM_END);
    }
    void RefreshHeader() {
        if (const FrameId header = FrameGetChild(frame, GUILD_ALLYCAT_CHILD_HEADER))
            FrameSendMessage(header, UI_GROUP_HEADER_SET_NAME, reinterpret_cast<uintptr_t>(Header(Count())), 0);
    }
    // Brings hint and invite entry in line with the current state. It may be called on any note:
    // an entry that is still wanted is left as it is, not rebuilt, and one no longer wanted is
    // destroyed.
    void Hints() {
        const GuildAllianceHint h = GuildAllianceHintFor(GuCliCanManageAlliance(), GuCliGetGuildHallMapId(0),
                                                         GuCliGetAllianceFaction().faction, Observing());
        // collapsedRoles has one bit per role, numbered by the role itself: role 1 is bit value 2,
        // role 3 is 8. An entry made while the category is collapsed starts disabled.
        const bool open = !(GuildWindowStateGet()->collapsedRoles & (1u << role_));
        GuildCategorySetHint(frame, h.hint, open);
        const FrameId entry = FrameGetChild(frame, GUILD_ALLYCAT_CHILD_INVITE);
        if (!h.entry && entry) FrameDestroy(entry);
        if (h.entry && !entry)
            if (const FrameId made = FrameCreate(frame, 0, GUILD_ALLYCAT_CHILD_INVITE, GuildInviteEditProc,
                                                 GUILD_INVITE_ALLIANCE, u"InviteEdit"))
                FrameEnable(made, open);
        FrameInvalidateLayout(frame);
    }
};

// ------------------------------------------------------------ alliance list
class CGuildAllianceList : public CGuildCategoryListFrame {
public:
    void OnCreate(uintptr_t) override {
        if (const FrameId list = FrameCreate(frame, 0, 0, CtlFrameListProc, 0, u"ListRoles"))
            CtlFrameListSetSortProc(list, ByRole);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->code != CTL_FRAMELIST_NOTIFY_ITEM || !n->wparam) return;
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
        if (item->code == kCatSelected) {
            // The inner record comes from a category, so its childId is the role and its wparam
            // the guild id.
            selected_ = uint32_t(item->wparam);
            // Each category selects on its own, so all others are cleared. Selecting an ally in
            // role 2 clears roles 3 and 1; without this several guilds could look selected at
            // once.
            for (const auto& [c, role] : GuildListItems(List()))
                if (role != item->childId) FrameSendMessage(c, kCatClear, 0, 0);
            FrameNotifyParent(frame, kListSelected, selected_, 0);
        } else if (item->code == kCatDoubleClicked) {
            FrameNotifyParent(frame, kListDoubleClicked, item->wparam, 0);
        }
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        const auto* e = reinterpret_cast<const GuCliAllianceEntry*>(w);
        switch (rec->msg) {
        case GUILD_ALLIES_MSG_ADD: Add(e); break;
        case GUILD_ALLIES_MSG_REMOVE:
            if (e) Remove(e->guild);
            break;
        case GUILD_ALLIES_MSG_UPDATE:
            if (!e) break;
            // First tries to update the row in place. If the category is missing or does not hold
            // the guild, the guild is new or has changed role. An invited guild (1) that becomes
            // an ally (2) is not found in category 2, so Remove takes it out of 1 and Add puts it
            // into 2. If it was selected, Remove also drops the selection.
            if (const FrameId c = CtlFrameListGetItem(List(), e->role);
                c && FrameSendMessage(c, kCatUpdate, w, 0))
                break;
            Remove(e->guild);
            Add(e);
            break;
        case GUILD_ALLIES_MSG_CLEAR:
            // Clearing takes the invited category away too, so Keep makes it again if it is
            // wanted. The page is not notified about the lost selection; it resets its own copy
            // before sending this message.
            FrameSendMessage(List(), CTL_FRAMELIST_MSG_CLEAR, 0, 0);
            selected_ = 0;
            Keep(keep_);
            break;
        case GUILD_ALLIES_MSG_KEEP_INVITED: Keep(w != 0); break;
        case GUILD_ALLIES_MSG_SELECTED:
            if (auto* out = reinterpret_cast<uint32_t*>(w)) *out = selected_;
            break;
        default: break;
        }
        return false;
    }

private:
    // While set, the invited category stays even without rows, so its hint and invite entry remain
    // reachable.
    bool     keep_ = false;
    uint32_t selected_ = 0;

    // Role 3 first, then 2, then 1.
    static uint32_t ByRole(FrameId first, FrameId second) { return FrameGetChildId(second) > FrameGetChildId(first); }

    // The role is the category's item id, so there is at most one category per role. With create
    // false a missing one gives 0.
    FrameId Category(uint32_t role, bool create) {
        if (const FrameId c = CtlFrameListGetItem(List(), role)) return c;
        return create ? CtlFrameListAddItem(List(), 0, role, GuildAllianceCategoryProc, role) : 0;
    }
    // The invited category is spared while keep_ is set, and a missing category is simply skipped.
    void DropIfEmpty(uint32_t role) {
        const FrameId c = Category(role, false);
        if (c && !(keep_ && role == GUCLI_ROLE_INVITED) && FrameSendMessage(c, kCatIsEmpty, 0, 0))
            CtlFrameListRemoveItem(List(), role);
    }
    void Add(const GuCliAllianceEntry* e) {
        if (!e) return;
        if (const FrameId c = Category(e->role, true)) FrameSendMessage(c, kCatAdd, reinterpret_cast<uintptr_t>(e), 0);
    }
    // Asks each category in turn instead of going by the entry's role, because during an update
    // the entry already has the new role while the row is still under the old one. After the first
    // hit no further category is asked; a guild found nowhere changes nothing.
    void Remove(uint32_t guild) {
        uint32_t from = 0;
        for (const auto& [c, role] : GuildListItems(List()))
            if (!from && FrameIsValid(c) && FrameSendMessage(c, kCatRemove, guild, 0)) from = role;
        if (!from) return;
        // The page must hear that its selected guild is gone, or its buttons would go on acting
        // for it.
        if (guild == selected_) {
            selected_ = 0;
            FrameNotifyParent(frame, kListSelected, 0, 0);
        }
        DropIfEmpty(from);
    }
    // Switching on creates the invited category at once if needed. Switching off removes it only
    // if it has no rows, so pending invited guilds stay listed.
    void Keep(bool keep) {
        keep_ = keep;
        if (keep) Category(GUCLI_ROLE_INVITED, true);
        else DropIfEmpty(GUCLI_ROLE_INVITED);
    }
};

// ------------------------------------------------------------ page
class CGuildAlliance : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        // The list scrolls inside a view (which passes its notifications on).
        const CtlViewContent content{0x100, GuildAllianceListProc, 0};
        FrameCreate(frame, 0, GUILD_ALLIANCE_CHILD_LIST, CtlViewProc, reinterpret_cast<uintptr_t>(&content),
                    u"Alliance");
        Button(GUILD_ALLIANCE_CHILD_CANCEL, kCancelStyle, 509, u"BtnCancelInvite");
        Button(GUILD_ALLIANCE_CHILD_REMOVE, 0, 507, u"BtnRemove");
        Button(GUILD_ALLIANCE_CHILD_LEAVE, 0, 565, u"BtnLeave");
        // These two buttons depend on the map at the time the page is created, so later code has
        // to allow for their absence. The first one's existence also serves as hasLeaveHall.
        if (GuildIsInHallMap()) Button(GUILD_ALLIANCE_CHILD_LEAVE_HALL, 0, GUILD_TEXT_LEAVE, u"BtnLeaveHall");
        if (GuildMapAllowsHallTravel()) Button(GUILD_ALLIANCE_CHILD_TRAVEL, 0, 508, u"BtnTravel");
        uint32_t it = 0;
        while (const GuCliAllianceEntry* e = GuCliNextAllianceGuild(&it)) List(GUILD_ALLIES_MSG_ADD, e);
        Keep();
        Refresh();
        PlaceInvites();
        // Registered last, when the list is filled and the buttons are set up for the handlers to
        // work on.
        for (uint32_t n : kNotes) FrameRegisterBroadcast(frame, n);
    }
    void OnDestroy() override {
        for (uint32_t n : kNotes) FrameUnregisterBroadcast(frame, n);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case GUILD_ALLIANCE_CHILD_LIST:
            // A repeated notification for the same guild is dropped, as nothing about the buttons
            // would change.
            if (n->code == kListSelected && uint32_t(n->wparam) != selected_) {
                selected_ = uint32_t(n->wparam);
                Refresh();
            } else if (n->code == kListDoubleClicked) {
                // A double click acts as the hall button that can be used at the moment, and at
                // most one is pressed. Press works on selected_, not on the guild id in the
                // notification.
                for (uint32_t id : {GUILD_ALLIANCE_CHILD_LEAVE_HALL, GUILD_ALLIANCE_CHILD_TRAVEL})
                    if (const FrameId b = FrameGetChild(frame, id); b && FrameIsShown(b) && FrameIsEnabled(b)) {
                        Press(id);
                        break;
                    }
            }
            break;
        case GUILD_ALLIANCE_CHILD_CONFIRM:
            if (n->code == DLG_MSG_RESULT_BUTTON6) Confirmed();
            else if (n->code == DLG_MSG_RESULT_BUTTON4) asked_ = 0;
            break;
        default:
            // Everything that is not the list or the box lands here. A hidden button's press is
            // ignored, and Press does nothing for an id it does not know.
            if (n->code == 6 && FrameIsShown(n->frame)) Press(n->childId);
            break;
        }
    }
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (!c) return;
        float top = 0;
        if (const FrameId invites = FrameGetChild(frame, GUILD_ALLIANCE_CHILD_INVITES)) {
            // The invitations take the height they need but at most a third of the page: with a
            // height of 300 they end at 100 and the list starts at 104.
            const float h = std::min(FrameMeasure(invites, {c->width, 0}).height, c->height / 3);
            FrameSetPosTopDown(invites, {0, 0});
            FrameSetSize(invites, {c->width, h});
            top = h + kGap;
        }
        // The buttons in a row along the bottom, 150 units each.
        float x = 0, bottom = c->height;
        // Missing and hidden buttons take no space, so the shown ones close up: three of them
        // stand at x 0, 154 and 308.
        for (uint32_t id : {GUILD_ALLIANCE_CHILD_TRAVEL, GUILD_ALLIANCE_CHILD_LEAVE_HALL, GUILD_ALLIANCE_CHILD_LEAVE,
                            GUILD_ALLIANCE_CHILD_REMOVE, GUILD_ALLIANCE_CHILD_CANCEL}) {
            const FrameId b = FrameGetChild(frame, id);
            if (!b || !FrameIsShown(b)) continue;
            const float h = FrameMeasure(b, {kButtonWidth, 0}).height;
            if (x + kButtonWidth > c->width) x = 0;
            FrameSetPosTopDown(b, {x, c->height - h});
            FrameSetSize(b, {kButtonWidth, h});
            // The tallest shown button decides where the list ends. In a page 300 high with
            // buttons of 24 that is 272; with no button shown the list reaches the bottom.
            bottom = std::min(bottom, c->height - h - kGap);
            x += kButtonWidth + kGap;
        }
        if (const FrameId list = FrameGetChild(frame, GUILD_ALLIANCE_CHILD_LIST)) {
            FrameSetPosTopDown(list, {0, top});
            // On a very low page the buttons may leave no room below the invitations, so the
            // height is held at 0 instead of going negative.
            FrameSetSize(list, {c->width, std::max(0.0f, bottom - top)});
        }
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        const auto* e = reinterpret_cast<const GuCliAllianceEntry*>(w);
        switch (rec->msg) {
        case GUCLI_NOTE_ALLY:
            List(GUILD_ALLIES_MSG_UPDATE, e);
            // A change to the own guild's entry can change whether the player manages the
            // alliance, and with it whether the empty invited category stays.
            if (e && e->guild == GuCliGetMyGuildId()) Keep();
            Refresh();
            break;
        case GUCLI_NOTE_ALLY_GONE:
            List(GUILD_ALLIES_MSG_REMOVE, e);
            Refresh();
            break;
        case GUCLI_NOTE_ALLY_CLEAR:
            // Reset here because the list clears its own selection without notifying the page.
            selected_ = 0;
            List(GUILD_ALLIES_MSG_CLEAR, nullptr);
            Refresh();
            break;
        case GUCLI_NOTE_RANK:
            Keep();
            Refresh();
            break;
        case GUCLI_NOTE_INVITATION:
        case GUCLI_NOTE_INVITATION_GONE: PlaceInvites(); break;
        case GUCLI_NOTE_RESULT:
            // The result starts with the number that GuildRequestBegin returned. The second test
            // keeps a result numbered 0 from matching when no request is running. A match lets
            // Refresh show the buttons again.
            if (w && reinterpret_cast<const uint32_t*>(w)[0] == inFlight_ && inFlight_) {
                inFlight_ = 0;
                Refresh();
            }
            break;
        default: break;
        }
        return false;
    }

private:
    static constexpr uint32_t kNotes[] = {GUCLI_NOTE_ALLY,       GUCLI_NOTE_ALLY_GONE,       GUCLI_NOTE_ALLY_CLEAR,
                                          GUCLI_NOTE_RANK,       GUCLI_NOTE_INVITATION,      GUCLI_NOTE_INVITATION_GONE,
                                          GUCLI_NOTE_RESULT};
    // selected_ mirrors the list's selection. inFlight_ is the number of the running request.
    // asked_ is the request type waiting for the confirmation box. In all three 0 means none.
    uint32_t selected_ = 0, inFlight_ = 0, asked_ = 0;

    void Button(uint32_t id, uint32_t style, uint32_t text, const char16_t* name) {
        FrameCreate(frame, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    }
    // The view is the page's child and the list is the view's content, so messages for the list
    // have to go through this lookup. It gives 0 when there is no view.
    FrameId AllianceList() const {
        const FrameId view = FrameGetChild(frame, GUILD_ALLIANCE_CHILD_LIST);
        return view ? CtlViewGetContent(view) : 0;
    }
    void List(uint32_t msg, const GuCliAllianceEntry* e) {
        if (const FrameId list = AllianceList()) FrameSendMessage(list, msg, reinterpret_cast<uintptr_t>(e), 0);
    }
    // An observer never keeps the empty invited category, even if the client state says that the
    // alliance can be managed.
    void Keep() {
        if (const FrameId list = AllianceList())
            FrameSendMessage(list, GUILD_ALLIES_MSG_KEEP_INVITED, GuCliCanManageAlliance() && !Observing(), 0);
    }

    // Collects the current state into plain values, so the button rules can be worked out without
    // frames. With no selection or no entry the role is 0, which is not the invited role's
    // category or any other that has a title.
    GuildAllianceSelection Selection() const {
        const GuCliAllianceEntry* e = selected_ ? GuCliGetAllianceEntry(selected_) : nullptr;
        return {selected_,
                selected_ && selected_ == GuCliGetMyGuildId(),
                e ? e->role : 0,
                selected_ ? GuCliGetGuildHallMapId(selected_) : 0,
                GuCliCanManageAlliance(),
                inFlight_ == 0,
                GuCliGetMyRank(),
                FrameGetChild(frame, GUILD_ALLIANCE_CHILD_LEAVE_HALL) != 0};
    }

    void Refresh() {
        const GuildAllianceSelection s = Selection();
        // Relies on the button ids being consecutive, 3 to 7. A new button needs an id within this
        // range, or the loop has to change.
        for (uint32_t id = GUILD_ALLIANCE_CHILD_REMOVE; id <= GUILD_ALLIANCE_CHILD_TRAVEL; ++id) {
            const FrameId b = FrameGetChild(frame, id);
            if (!b) continue;
            const GuildAllianceButton state = GuildAllianceButtonState(id, s);
            FrameShow(b, state.shown);
            FrameEnable(b, state.enabled);
        }
        // Shown buttons decide the bottom row and the list's height, so the page has to be laid
        // out again.
        FrameInvalidateLayout(frame);
    }

    // The invitation list exists only while alliance invitations are pending. An existing one is
    // left in place when further invitations arrive.
    void PlaceInvites() {
        const FrameId invites = FrameGetChild(frame, GUILD_ALLIANCE_CHILD_INVITES);
        if (GuCliGetPendingCount(GUILD_INVITE_ALLIANCE)) {
            if (!invites)
                FrameCreate(frame, 0, GUILD_ALLIANCE_CHILD_INVITES, GuildInvitationListProc, GUILD_INVITE_ALLIANCE,
                            u"InviteList");
        } else if (invites) {
            FrameDestroy(invites);
        }
        FrameInvalidateLayout(frame);
    }

    void Press(uint32_t id) {
        switch (id) {
        case GUILD_ALLIANCE_CHILD_LEAVE_HALL: GuildBroadcast(GUILD_NOTE_LEAVE_HALL, nullptr); break;
        case GUILD_ALLIANCE_CHILD_TRAVEL:
            // The button shows only with a selection; its record may be missing.
            if (const uint8_t* travel = selected_ ? GuCliGetAllyHallTravel(selected_) : nullptr)
                GuildBroadcast(GUILD_NOTE_TRAVEL_HALL, travel);
            else LogMsgA(LOG_LEVEL_NOTICE, "Guild alliance: no hall travel record for guild %u", selected_);
            break;
        case GUILD_ALLIANCE_CHILD_REMOVE:
            // Uses the text's form without a name when the guild's name is not held, so the
            // question does not show an empty one.
            Ask(GUCLI_REQ_ALLY_REMOVE, GuCliGetGuildName(selected_)
                                           ? TextEncodeIdArgs(612, TEXT_PARAM_STR1, NameOf(selected_), TEXT_PARAM_END)
                                           : TextEncodeId(612));
            break;
        case GUILD_ALLIANCE_CHILD_LEAVE: Ask(GUCLI_REQ_ALLY_LEAVE, TextEncodeId(597)); break;
        case GUILD_ALLIANCE_CHILD_CANCEL:
            Ask(GUCLI_REQ_CANCEL_GUILD, TextEncodeIdArgs(1850, TEXT_PARAM_STR1, NameOf(selected_), TEXT_PARAM_END));
            break;
        default: break;
        }
    }

    // The buttons are hidden without a selection or with a request in
    // flight; a press that comes anyway is logged and ignored.
    void Ask(uint32_t type, const uint16_t* text) {
        if (!selected_ || inFlight_) {
            LogMsgA(LOG_LEVEL_NOTICE, "Guild alliance: request %u asked without a free selection", type);
            return;
        }
        // At most one confirmation box exists; a new question replaces the old box, and asked_
        // then belongs to the new one.
        if (const FrameId old = FrameGetChild(frame, GUILD_ALLIANCE_CHILD_CONFIRM)) FrameDestroy(old);
        asked_ = type;
        const FrameId box = DlgMsg(frame, kConfirmStyle, GUILD_ALLIANCE_CHILD_CONFIRM, text);
        if (!box) return;
        FrameAddHandler(box, UiCtlDlgProc, 0);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, kTextConfirm);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, kTextCancel);
    }

    // Takes the request type and clears it first, so a second confirmation finds 0 and sends
    // nothing. It also stops if the selection was lost while the box was open.
    void Confirmed() {
        const uint32_t type = asked_;
        asked_ = 0;
        if (!type || !selected_) return;
        switch (type) {
        // The second argument differs by type: the guild id for a removal, 0 for leaving, and the
        // address of the name for a cancelled invitation. The last argument is a name in each
        // case, for leaving that of the alliance's leader.
        case GUCLI_REQ_ALLY_REMOVE: inFlight_ = GuildRequestBegin(type, selected_, NameOf(selected_)); break;
        case GUCLI_REQ_ALLY_LEAVE: inFlight_ = GuildRequestBegin(type, 0, NameOf(GuCliGetAllianceLeaderId())); break;
        case GUCLI_REQ_CANCEL_GUILD:
            inFlight_ = GuildRequestBegin(type, reinterpret_cast<uintptr_t>(NameOf(selected_)), NameOf(selected_));
            break;
        default: break;
        }
        // The frame is checked again after the request call, before Refresh touches its children.
        if (FrameIsValid(frame)) Refresh();
    }
};

}  // namespace

// Works on its arguments alone. The first value of each result is shown, the second enabled: while
// a request runs, a permitted removal gives {false, true}, so the button is hidden though still
// enabled.
GuildAllianceButton GuildAllianceButtonState(uint32_t child, const GuildAllianceSelection& s) {
    const bool free = s.idle && s.selected;
    switch (child) {
    case GUILD_ALLIANCE_CHILD_TRAVEL: {
        // True when the own guild is selected while the page has the leave-hall button. Travel
        // then gives way to that button; outside a hall the own guild can be travelled to like an
        // ally's.
        const bool here = s.own && s.hasLeaveHall;
        return {free && !here && s.level >= GUILD_HALL_LEVEL && s.role != GUCLI_ROLE_INVITED, !here};
    }
    case GUILD_ALLIANCE_CHILD_REMOVE: {
        // Removal and cancelling exclude each other by role: an invited guild gets the cancel
        // button, any other guild but the own one the remove button.
        const bool may = s.manage && !s.own && s.role != GUCLI_ROLE_INVITED;
        return {free && may, may};
    }
    case GUILD_ALLIANCE_CHILD_LEAVE:
        // Needs the own guild selected and the player to be its leader. The guild that leads the
        // alliance is not offered the button.
        return {free && s.own && s.ownRank == GUCLI_RANK_LEADER && s.role != GUCLI_ROLE_LEADER,
                s.own && s.ownRank == GUCLI_RANK_LEADER};
    case GUILD_ALLIANCE_CHILD_LEAVE_HALL:
        // Made only inside a hall.
        if (!s.hasLeaveHall) return {false, false};
        return {free && s.own, s.own};
    case GUILD_ALLIANCE_CHILD_CANCEL: {
        const bool may = s.manage && s.role == GUCLI_ROLE_INVITED;
        return {free && may, may};
    }
    default: return {false, false};
    }
}

// The tests run in order and the first obstacle gives the hint, so a player without the right to
// manage sees 33164 whatever the level. A manager with level 25 and a faction gets 514 and the
// entry; without a faction it is 33162 and no entry. An observer gets neither.
GuildAllianceHint GuildAllianceHintFor(bool manage, uint32_t ownLevel, uint32_t faction, bool observing) {
    if (observing) return {0, false};
    if (!manage) return {33164, false};
    if (ownLevel < kCapeLevel) return {33165, false};
    if (faction == GUCLI_FACTION_NONE) return {33162, false};
    return {514, true};
}

// Each of these four functions binds one frame class to the message procedure that the frames
// above it are created with, so the nesting is wired by passing them to FrameCreate, the view or a
// frame list.
uint32_t GuildAllianceProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildAlliance>::Proc(rec, wparam, lparam);
}
uint32_t GuildAllianceListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildAllianceList>::Proc(rec, wparam, lparam);
}
uint32_t GuildAllianceCategoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildAllianceCategory>::Proc(rec, wparam, lparam);
}
uint32_t GuildAllianceMemberProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildAllianceMember>::Proc(rec, wparam, lparam);
}
