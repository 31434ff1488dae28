/*
 * Builds the roster page from nested frames: the page hosts a member list in a scrolling view, the
 * list holds a category for each rank, and a category holds rows keyed by member. Added, changed
 * and gone members reach the page as notes and go down as messages until a category finds the row;
 * selections, double clicks and lost members climb back as parent notifications. Rows and tooltips
 * keep a member key and look the record up on use. Menu choices become guild requests, mostly
 * after a confirmation. The free functions at the end hold the ordering, text and permission
 * rules.
 */
#include "Ui/Guild/GuildRoster.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Const/ConstTime.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Controls/UiCtlGroupHeader.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Guild/GuildContext.h"
#include "Ui/Guild/GuildInviteEdit.h"
#include "Ui/Guild/GuildLists.h"
#include "Ui/Guild/GuildTransaction.h"
#include "Ui/Guild/GuildWindow.h"

// The category creates its children under its own ids, while the shared helpers lay out, open and
// collapse them by the GUILD_LIST_CAT ids. If the two numberings parted, the helpers would act on
// the wrong child.
static_assert(uint32_t(GUILD_CATEGORY_CHILD_HEADER) == GUILD_LIST_CAT_HEADER &&
                  uint32_t(GUILD_CATEGORY_CHILD_INVITE) == GUILD_LIST_CAT_INVITE &&
                  uint32_t(GUILD_CATEGORY_CHILD_ROWS) == GUILD_LIST_CAT_ROWS &&
                  uint32_t(GUILD_CATEGORY_CHILD_HINT) == GUILD_LIST_CAT_HINT,
              "the category children are numbered as the shared layout has them");

namespace {

constexpr uint32_t kNoText = 100298, kTextLiteral = 8, kRowTextStyle = 0x80300, kRowFont = 16;
constexpr uint32_t kRowsStyle = 0x200, kConfirmStyle = 0x294030;
constexpr uint32_t kTextConfirm = 25, kTextCancel = 26;
constexpr uint32_t kTimer = 1;
constexpr float    kPageTimerSeconds = 60.0f, kTipTimerSeconds = 30.0f, kMenuWidth = 32, kMenuHeight = 16,
                   kStatusWidth = 100;
// What a row tells its category, and a category the member list.
constexpr uint32_t kRowDoubleClicked = 8, kRowGone = 10;
// Codes have a meaning only between one frame and its parent, so 8 can be a double click at both
// levels. A double click travels as 8 from the row, 8 from the category and 6 from the list, with
// the member key as its parameter each time. kRowGone keeps its number from the category to the
// list.
constexpr uint32_t kCategorySelected = 9, kCategoryDoubleClicked = 8;
constexpr uint32_t kListSelected = 7, kListDoubleClicked = 6;
// The category's messages.
constexpr uint32_t kCatClearSelection = 70, kCatIsEmpty = 72, kCatAdd = 73, kCatAddQuiet = 74, kCatHeader = 75,
                   kCatRemove = 76, kCatUpdate = 77, kCatAbsences = 79;
// The row's messages.
constexpr uint32_t kRowSet = 73, kRowAbsence = 74;

bool Observing() { return MsCliIsObserving() != 0; }
uint32_t OwnLevel() { return GuCliGetGuildHallMapId(0); }

void SetColour(FrameId text, uint32_t colour) {
    if (text) FrameSendMessage(text, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
}

// The player's own row is recognised by its shown name, compared with the text
// GuCliGetAnnouncement returns over at most GUCLI_NAME_UNITS units, and not by a member key.
bool IsSelf(const GuCliMember& m) {
    return StrCompareN(m.shownName, GuCliGetAnnouncement(), GUCLI_NAME_UNITS) == 0;
}

// The member of a row's key, or null with a log line: the guild client can
// drop a member before its removal reaches the row that shows it.
const GuCliMember* MemberOf(uint32_t key, const char* who) {
    const GuCliMember* m = GuCliGetMember(key);
    if (!m) LogMsgA(LOG_LEVEL_NOTICE, "Guild roster: the %s of member %u outlived the member", who, key);
    return m;
}

// A span split into (unit, count) as "3 hours" (units as TimeSplitDuration's).
const uint16_t* SpanText(uint32_t unit, uint32_t count) {
    static const char16_t* const kOne[] = {u" second", u" minute", u" hour", u" day", u" week", u" month", u" year"};
    static const char16_t* const kMany[] = {u" seconds", u" minutes", u" hours", u" days",
                                            u" weeks",   u" months",  u" years"};
    // A unit beyond the tables is shown as years, which keeps the index within the seven entries.
    if (unit > 6) unit = 6;
    std::u16string text;
    uint32_t       n = count;
    // Digits come out lowest first and are put in front: 45 inserts 5, then 4, giving "45". The
    // loop runs at least once, so a count of 0 still prints "0" and takes the plural word.
    do {
        text.insert(text.begin(), char16_t(u'0' + n % 10));
        n /= 10;
    } while (n);
    text += count == 1 ? kOne[unit] : kMany[unit];
    return TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, text.c_str(), TEXT_PARAM_END);
}
const uint16_t* SpanText(uint32_t seconds) {
    uint32_t       count = 0;
    const uint32_t unit = TimeSplitDuration(seconds, &count);
    return SpanText(unit, count);
}

const uint16_t* StatusText(const GuCliMember& m, uint32_t now) {
    // A nonzero online state shows its status text. An offline member shows how long they have
    // been away, or the plain offline status when minutes is 0, which stands for no known span.
    if (m.online) return TextEncodeId(GuildMemberStatusTextId(m.online));
    if (!m.minutes) return TextEncodeId(GuildMemberStatusTextId(0));
    uint32_t       count = 0;
    const uint32_t unit = TimeSplitDuration(GuildMemberAbsenceSeconds(m, now), &count);
    return SpanText(unit, count);
}

// ------------------------------------------------------------ tooltip
class CGuildMemberTip : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        // The creation parameter points at a key, not at a member record; the row supplies it
        // through FrameSetTooltip. Only the value is kept, so the tooltip does not depend on the
        // row's memory.
        key_ = w ? *reinterpret_cast<const uint32_t*>(w) : 0;
        FrameSetMouseMask(frame, 0, ~0u);
        FrameRegisterBroadcast(frame, GUCLI_NOTE_MEMBER_CHANGED);
        FrameRegisterBroadcast(frame, GUCLI_NOTE_MEMBER_GONE);
        Build();
    }
    void OnDestroy() override {
        FrameUnregisterBroadcast(frame, GUCLI_NOTE_MEMBER_CHANGED);
        FrameUnregisterBroadcast(frame, GUCLI_NOTE_MEMBER_GONE);
    }
    // Rebuilding keeps the time away current while the tooltip stays open; Build sets the timer
    // again at its end.
    void OnTimer(uintptr_t) override { Build(); }
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (!c) return;
        float y = 0;
        for (uint32_t id = 0; id < 6; ++id) {
            const FrameId line = FrameGetChild(frame, id);
            if (!line || !FrameIsEnabled(line)) continue;
            const float h = FrameMeasure(line, {c->width, 0}).height;
            FrameShow(line, true);
            FrameSetPosTopDown(line, {0, y});
            FrameSetSize(line, {c->width, h});
            y += h;
            if (id == 1) y += FrameGetFontHeight(frame);
        }
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        float h = 0, width = 0;
        // Must skip the same lines and add the same gap as OnRect, or the tooltip gets a height
        // that does not fit its lines.
        for (uint32_t id = 0; id < 6; ++id) {
            const FrameId line = FrameGetChild(frame, id);
            if (!line || !FrameIsEnabled(line)) continue;
            const FrameSize s = FrameMeasure(line, {q->availWidth, 0});
            h += s.height + (id == 1 ? FrameGetFontHeight(frame) : 0);
            width = std::max(width, s.width);
        }
        q->answer[0] = width;
        q->answer[1] = h;
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        const auto* p = reinterpret_cast<const uint32_t*>(w);
        // The two notes carry different data: a change points at the member record, a removal at
        // the bare key. Each is therefore compared with key_ in its own way, and notes about other
        // members are ignored.
        if (rec->msg == GUCLI_NOTE_MEMBER_CHANGED && p && reinterpret_cast<const GuCliMember*>(w)->key == key_) Build();
        else if (rec->msg == GUCLI_NOTE_MEMBER_GONE && p && *p == key_) Build();
        return false;
    }

private:
    uint32_t key_ = 0;

    FrameId Line(uint32_t id) {
        // Lines are created on first use and reused by later builds, so a refresh replaces texts
        // and not frames.
        if (const FrameId line = FrameGetChild(frame, id)) return line;
        return FrameCreate(frame, 0, id, CtlTextMlProc, 0, nullptr);
    }

    void Build() {
        const GuCliMember* m = MemberOf(key_, "tooltip");
        if (!m) {
            // Nothing left to describe: the tooltip empties itself.
            FrameDestroyChildren(frame);
            FrameKillTimer(frame, kTimer);
            return;
        }
        const uint32_t now = ExeTimeGetMs();
        CtlTextMlSetText(Line(0), TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, m->shownName, TEXT_PARAM_END));
        const FrameId other = Line(1);
        CtlTextMlSetText(other, TextEncodeIdArgs(559, TEXT_PARAM_STR1, m->name, TEXT_PARAM_END));
        FrameEnable(other, StrCompareN(m->name, m->shownName, GUCLI_NAME_UNITS) != 0);
        char16_t date[32];
        ConstTimeFormatDate(GuCliDateToFileTime(m->joinDate), 1, date, 32);
        // Guests and lower ranks get one wording for the date, full members another.
        const uint32_t joined = m->rank <= GUCLI_RANK_GUEST ? 553 : 554;
        CtlTextMlSetText(Line(2), TextEncodeIdArgs(joined, TEXT_PARAM_SEG1,
                                                   TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, date,
                                                                    TEXT_PARAM_END),
                                                   TEXT_PARAM_END));
        CtlTextMlSetText(Line(3), TextEncodeIdArgs(555, TEXT_PARAM_STR1, m->detail, TEXT_PARAM_END));
        // The note and the status line are filled for full members only. An empty note is disabled
        // so that it takes no room.
        if (m->rank >= GUCLI_RANK_MEMBER) {
            const FrameId note = Line(4);
            CtlTextMlSetText(note, TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, m->note, TEXT_PARAM_END));
            FrameEnable(note, m->note[0] != 0);
            const uint16_t* status = TextEncodeId(GuildMemberStatusTextId(m->online));
            // With minutes set, the line joins the status and the time span; otherwise it holds
            // the status alone.
            CtlTextMlSetText(Line(5),
                             m->minutes ? TextEncodeIdArgs(38395, TEXT_PARAM_SEG1, status, TEXT_PARAM_SEG2,
                                                           SpanText(GuildMemberAbsenceSeconds(*m, now)),
                                                           TEXT_PARAM_END)
                                        : TextEncodeIdArgs(557, TEXT_PARAM_SEG1, status, TEXT_PARAM_END));
        }
        FrameInvalidateLayout(frame);
        FrameSetTimer(frame, kTimer, kTipTimerSeconds);
    }
};

// ------------------------------------------------------------ row
class CGuildMemberRow : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        const auto* m = reinterpret_cast<const GuCliMember*>(w);
        if (!m) return;
        key_ = m->key;
        // Fixed for the row's life: a change of rank removes the row from its category and creates
        // a new one in another. An invitee's row has no status text.
        invitee_ = m->rank == GUCLI_RANK_INVITEE;
        if (const FrameId name = FrameCreate(frame, kRowTextStyle, GUILD_MEMBER_CHILD_NAME, CtlTextProc, 0, u"TxtName"))
            FrameSendMessage(name, CTL_TEXT_SET_STYLE, kRowFont, 0);
        if (!invitee_)
            if (const FrameId status = FrameCreate(frame, kRowTextStyle, GUILD_MEMBER_CHILD_STATUS, CtlTextProc, 0,
                                                   u"TxtStatus"))
                FrameSendMessage(status, CTL_TEXT_SET_STYLE, kRowFont, 0);
        const UiCtlDropMenuCreate menu{UiCtlDropMenuButtonProc, 0};
        FrameCreate(frame, 0, GUILD_MEMBER_CHILD_MENU, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&menu),
                    u"BtnMenu");
        // Passes the key by address and size; the tooltip looks the member up itself when it is
        // built.
        FrameSetTooltip(frame, 0, GuildMemberTipProc, &key_, sizeof key_);
        FrameRegisterBroadcast(frame, GUCLI_NOTE_RANK);
        // Fills the texts, the menu's visibility and the colours, so it has to follow the creation
        // of the children above.
        Set(*m);
    }
    void OnDestroy() override { FrameUnregisterBroadcast(frame, GUCLI_NOTE_RANK); }
    uint32_t Online() const { return online_; }

    void OnMouseDown(uintptr_t w) override {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        // A plain click only asks the list to select the row. A double click looks the member up
        // again, offers a private message if they are online, and then reports the key to the
        // category.
        if (!m || !m->doubleClick) {
            FrameNotifyParent(frame, CTL_FRAMELIST_ITEM_SELECT, 0, 0);
            return;
        }
        const GuCliMember* member = MemberOf(key_, "row");
        if (!member) return Gone();
        if (member->online) GuildBroadcast(GUILD_NOTE_PRIVATE_MESSAGE, member->shownName);
        FrameNotifyParent(frame, kRowDoubleClicked, key_, 0);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        if (n->childId == GUILD_MEMBER_CHILD_MENU && n->code == UI_DROPMENU_FILL) FillMenu(n->frame);
        else if (n->childId == GUILD_MEMBER_CHILD_MENU && n->code == UI_DROPMENU_CHOSEN) Command(uint32_t(n->wparam));
        else if (n->childId == GUILD_MEMBER_CHILD_CONFIRM &&
                 (n->code == DLG_MSG_RESULT_BUTTON6 || n->code == DLG_MSG_RESULT_BUTTON4))
            Confirmed(n->code == DLG_MSG_RESULT_BUTTON6);
    }
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (!c) return;
        // The name gets what the menu and the status leave. At width 300 with the menu shown, the
        // status takes 200 to 300 and the name 34 to 192. At width 120 both limits fall back to
        // left = 34, so the status takes 34 to 120 and the name's width is 0, not negative.
        float left = 0, right = c->width;
        if (const FrameId menu = FrameGetChild(frame, GUILD_MEMBER_CHILD_MENU); menu && FrameIsShown(menu)) {
            FrameSetPosTopDown(menu, {0, std::max(0.0f, (c->height - kMenuHeight) / 2)});
            FrameSetSize(menu, {kMenuWidth, kMenuHeight});
            left = kMenuWidth + 2;
        }
        if (const FrameId status = FrameGetChild(frame, GUILD_MEMBER_CHILD_STATUS)) {
            right = std::max(left, c->width - kStatusWidth);
            FrameSetPosTopDown(status, {right, 0});
            FrameSetSize(status, {c->width - right, c->height});
            right = std::max(left, right - 8);
        }
        if (const FrameId name = FrameGetChild(frame, GUILD_MEMBER_CHILD_NAME)) {
            FrameSetPosTopDown(name, {left, 0});
            FrameSetSize(name, {right - left, c->height});
        }
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const FrameId name = FrameGetChild(frame, GUILD_MEMBER_CHILD_NAME);
        q->answer[0] = q->availWidth;
        // At least the menu button's height, so the button fits even beside a lower text.
        q->answer[1] = std::max(kMenuHeight, name ? FrameMeasure(name, {q->availWidth, 0}).height : 0);
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case kRowSet:
            if (w) Set(*reinterpret_cast<const GuCliMember*>(w));
            break;
        case kRowAbsence:
            // Not forced: the periodic refresh passes its clock value on, and the texts are set
            // again only if what they show has changed.
            if (const GuCliMember* m = GuCliGetMember(key_)) Status(*m, false, uint32_t(w));
            break;
        case GUCLI_NOTE_RANK:
            // A change of the player's own rank can grant or withdraw menu entries, so the
            // button's visibility is worked out again.
            if (const GuCliMember* m = MemberOf(key_, "row"))
                FrameShow(FrameGetChild(frame, GUILD_MEMBER_CHILD_MENU), GuildMemberMenuVisible(*m));
            break;
        case CTL_FRAMELIST_ITEM_MSG_SELECTED:
        case CTL_FRAMELIST_ITEM_MSG_UNSELECTED: *result = 0; return true;
        default: break;
        }
        return false;
    }

private:
    // key_ finds the member; online_, unit_ and count_ remember what Status last showed, so that
    // it can skip equal redraws; command_ holds the menu choice while its confirmation is open,
    // and 0 means none.
    uint32_t key_ = 0, online_ = 0, unit_ = ~0u, count_ = ~0u, command_ = 0;
    bool     invitee_ = false;

    // The member went before its removal reached the row: nothing to do here;
    // the category drops the row at the next absence refresh.
    void Gone() {}

    void Set(const GuCliMember& m) {
        key_ = m.key;
        if (const FrameId name = FrameGetChild(frame, GUILD_MEMBER_CHILD_NAME))
            CtlTextSetText(name, TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, m.shownName, TEXT_PARAM_END));
        if (const FrameId menu = FrameGetChild(frame, GUILD_MEMBER_CHILD_MENU))
            FrameShow(menu, GuildMemberMenuVisible(m));
        Status(m, true, ExeTimeGetMs());
    }

    // Redrawn when forced, when the online state changed, or while offline
    // when the shown span changed.
    void Status(const GuCliMember& m, bool force, uint32_t now) {
        uint32_t count = 0, unit = 0;
        // unit and count stay 0 for an online member and for one without a known span, and the
        // comparison below looks at them only while the member is offline.
        if (!m.online && m.minutes) unit = TimeSplitDuration(GuildMemberAbsenceSeconds(m, now), &count);
        // Compares the split span and not the seconds: a row showing "3 hours" is left alone by
        // each refresh until the count or the unit changes. A change from one nonzero online state
        // to another also counts, because the status text differs.
        const bool changed = m.online != online_ || (!m.online && (unit != unit_ || count != count_));
        online_ = m.online;
        unit_ = unit;
        count_ = count;
        if (!force && !changed) return;
        const uint32_t colour = m.online ? GUILD_COLOUR_ONLINE : GUILD_COLOUR_OFFLINE;
        // An invitee's name keeps its default colour, since online or offline is not shown for
        // invitees.
        if (!invitee_) SetColour(FrameGetChild(frame, GUILD_MEMBER_CHILD_NAME), colour);
        if (const FrameId status = FrameGetChild(frame, GUILD_MEMBER_CHILD_STATUS)) {
            CtlTextSetText(status, StatusText(m, now));
            SetColour(status, colour);
        }
    }

    void FillMenu(FrameId menu) {
        const GuCliMember* m = MemberOf(key_, "menu");
        if (!m) return Gone();
        // 4 is a group the builder does not use and means that no entry has been added yet, so no
        // separator stands at the top. For an online member with a kick entry the groups run 0, 2,
        // which puts one separator between them.
        uint32_t group = 4;
        for (const GuildMenuEntry& e : GuildMemberMenuBuild(*m)) {
            if (group != 4 && e.group != group) FrameSendMessage(menu, UI_DROPMENU_ADD_SEPARATOR, 0, 0);
            group = e.group;
            // Disbanding names the guild in its text, with an empty string if there is no name;
            // the other entries are given the member's shown name.
            const UiCtlDropMenuAddRec add{
                e.command, nullptr,
                {nullptr, 0, TextEncodeIdArgs(e.text, TEXT_PARAM_STR1, e.command == GUCLI_REQ_DISBAND
                                                                           ? (GuCliGetGuildName(0) ? GuCliGetGuildName(0) : u"")
                                                                           : m->shownName,
                                              TEXT_PARAM_END)}};
            FrameSendMessage(menu, e.enabled ? UI_DROPMENU_ADD : UI_DROPMENU_ADD_HIDDEN,
                             reinterpret_cast<uintptr_t>(&add), 0);
        }
    }

    void Command(uint32_t command) {
        const GuCliMember* m = MemberOf(key_, "menu");
        if (!m) return Gone();
        bool           names = false;
        const uint32_t text = GuildMemberConfirmTextId(command, &names);
        // No confirmation text means the command needs no question. Of the commands the menu
        // builder adds, that is the private message, which starts no guild request.
        if (!text) {
            if (m->online) GuildBroadcast(GUILD_NOTE_PRIVATE_MESSAGE, m->shownName);
            return;
        }
        // Keeps at most one confirmation per row, so command_ always belongs to the box that is
        // open.
        if (const FrameId old = FrameGetChild(frame, GUILD_MEMBER_CHILD_CONFIRM)) FrameDestroy(old);
        command_ = command;
        const FrameId box = DlgMsg(frame, kConfirmStyle, GUILD_MEMBER_CHILD_CONFIRM,
                                   names ? TextEncodeIdArgs(text, TEXT_PARAM_STR1, m->shownName, TEXT_PARAM_END)
                                         : TextEncodeId(text));
        if (!box) return;
        FrameAddHandler(box, UiCtlDlgProc, 0);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, kTextConfirm);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, kTextCancel);
    }

    void Confirmed(bool yes) {
        // Taken and cleared before anything else, so a second result from the box finds 0 and
        // starts nothing.
        const uint32_t command = command_;
        command_ = 0;
        if (!yes || !command) return;
        // These two concern the guild as a whole: they pass no member and need no lookup, so they
        // go through even if the row's record has gone.
        if (command == GUCLI_REQ_DISBAND || command == GUCLI_REQ_LEAVE) {
            GuildRequestBegin(command, 0, GuCliGetGuildName(0) ? GuCliGetGuildName(0) : u"");
            return;
        }
        // The member may have left while the box was open.
        const GuCliMember* m = MemberOf(key_, "confirmation");
        if (!m) return Gone();
        // The request names the member by name, while the texts on screen use shownName.
        GuildRequestBegin(command, reinterpret_cast<uintptr_t>(m->name), m->name);
    }
};

// ------------------------------------------------------------ category
class CGuildMemberCategory : public CGuildCategoryFrame {
public:
    void OnCreate(uintptr_t w) override {
        rank_ = uint32_t(w);
        FrameSetMouseMask(frame, 0, ~0u);
        // Created with counts of 0, which gives the bare title; the numbers come with the first
        // header update after rows are added.
        FrameCreate(frame, 0x300, GUILD_CATEGORY_CHILD_HEADER, UiCtlGroupHeaderProc,
                    reinterpret_cast<uintptr_t>(GuildCategoryHeaderText(rank_, 0, 0)), u"Header");
        if (const FrameId rows = FrameCreate(frame, kRowsStyle, GUILD_CATEGORY_CHILD_ROWS, CtlSelFrameListProc, 0,
                                             u"ListMembers")) {
            // Set before the first row arrives, so that rows are sorted from the start.
            CtlFrameListSetSortProc(rows, GuildMemberCompare);
            FrameSetMouseMask(rows, 0, ~0u);
        }
        // Hints and the invite entry exist for these two ranks only, so other categories have no
        // use for rank and level notes. OnDestroy repeats this test to unregister the same notes.
        if (rank_ == GUCLI_RANK_INVITEE || rank_ == GUCLI_RANK_GUEST) {
            FrameRegisterBroadcast(frame, GUCLI_NOTE_RANK);
            FrameRegisterBroadcast(frame, GUCLI_NOTE_LEVEL);
            Hints();
        }
        // Comes last because it sends the open state to the header and enables or disables the
        // other children, which must already exist.
        Restore(GuildWindowStateGet()->collapsedRanks, rank_);
    }
    void OnDestroy() override {
        if (rank_ == GUCLI_RANK_INVITEE || rank_ == GUCLI_RANK_GUEST) {
            FrameUnregisterBroadcast(frame, GUCLI_NOTE_RANK);
            FrameUnregisterBroadcast(frame, GUCLI_NOTE_LEVEL);
        }
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        // The toggle is handled first: it writes the rank's bit in the window state, so the
        // category opens the same way when it is next created.
        if (Toggled(*n, GuildWindowStateGet()->collapsedRanks, rank_)) return;
        if (n->childId != GUILD_CATEGORY_CHILD_ROWS) return;
        if (n->code == CTL_FRAMELIST_NOTIFY_ITEM && n->wparam) {
            // A row's notification arrives wrapped: the list's wparam points at the row's own
            // record, whose wparam is the member key.
            const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
            if (item->code == kRowDoubleClicked) FrameNotifyParent(frame, kCategoryDoubleClicked, item->wparam, 0);
            else if (item->code == kRowGone) FrameNotifyParent(frame, kRowGone, item->wparam, 0);
        } else if (n->code == CTL_FRAMELIST_NOTIFY_SELECTED) {
            FrameNotifyParent(frame, kCategorySelected, n->wparam, 0);
        }
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        const FrameId rows = Rows();
        switch (rec->msg) {
        case kCatClearSelection:
            if (rows) FrameSendMessage(rows, CTL_FRAMELIST_MSG_SEL_CLEAR, 0, 0);
            break;
        case kCatIsEmpty:
            *result = Counts().rows == 0;
            return true;
        case kCatAdd:
        case kCatAddQuiet: {
            const auto* m = reinterpret_cast<const GuCliMember*>(w);
            // A member already listed is not added twice. The quiet form leaves the header alone,
            // so a bulk fill can update each header once at the end instead of counting all rows
            // after every add.
            if (m && rows && !CtlFrameListGetItem(rows, m->key))
                CtlFrameListAddItem(rows, 0, m->key, GuildMemberRowProc, w);
            if (rec->msg == kCatAdd) Header();
            break;
        }
        case kCatHeader: Header(); break;
        case kCatRemove:
            *result = 0;
            // The answer tells the member list whether this category held the key, which is how it
            // learns where the row was.
            if (rows && CtlFrameListGetItem(rows, uint32_t(w))) {
                CtlFrameListRemoveItem(rows, uint32_t(w));
                Header();
                *result = 1;
            }
            return true;
        case kCatUpdate: {
            const auto* m = reinterpret_cast<const GuCliMember*>(w);
            // An answer of 0 means the member has no row here; the member list then treats the
            // change as a move to this rank.
            const FrameId row = m && rows ? CtlFrameListGetItem(rows, m->key) : 0;
            *result = row != 0;
            if (row) {
                FrameSendMessage(row, kRowSet, w, 0);
                // A change of name or online state can alter the row's place and the online count,
                // so the row is sorted and the header rewritten after the row has its new data.
                CtlFrameListSortItem(rows, m->key);
                Header();
            }
            return true;
        }
        case kCatAbsences: {
            // Rows whose member the guild client no longer holds go (the
            // member list removes them once the walk is over).
            std::vector<uint32_t> gone;
            ForRows([&](FrameId row, uint32_t key) {
                if (MemberOf(key, "row")) FrameSendMessage(row, kRowAbsence, w, 0);
                else gone.push_back(key);
            });
            // Offline rows are ordered by the time they show, so passing time can change the order
            // without any member note.
            if (rows) FrameSendMessage(rows, CTL_FRAMELIST_MSG_SORT, 0, 0);
            // Reporting a lost row makes the member list remove it and, if that was the last one,
            // perhaps this category too. The frame id is therefore copied, and checked before each
            // report, and no member of the object is used afterwards.
            const FrameId self = frame;
            for (uint32_t key : gone)
                if (FrameIsValid(self)) FrameNotifyParent(self, kRowGone, key, 0);
            break;
        }
        case GUILD_CATEGORY_MSG_COUNTS:
            if (auto* out = reinterpret_cast<GuildCategoryCounts*>(w)) *out = Counts();
            break;
        case GUCLI_NOTE_RANK:
        case GUCLI_NOTE_LEVEL: Hints(); break;
        default: break;
        }
        return false;
    }

private:
    uint32_t rank_ = 0;

    FrameId Rows() const { return FrameGetChild(frame, GUILD_CATEGORY_CHILD_ROWS); }

    template <class F>
    void ForRows(F f) {
        const FrameId rows = Rows();
        if (!rows) return;
        // Walks a copy of the item list and checks each frame, so f may remove rows, including
        // ones not yet visited.
        for (const auto& [row, key] : GuildListItems(rows))
            if (FrameIsValid(row)) f(row, key);
    }

    // Counted from the rows and the guild client's records each time, so
    // the counts cannot drift from what the category shows.
    GuildCategoryCounts Counts() {
        GuildCategoryCounts c{0, 0};
        ForRows([&](FrameId, uint32_t key) {
            ++c.rows;
            const GuCliMember* m = GuCliGetMember(key);
            // Adds 1 for any nonzero online state. With three rows, one online in state 2, one
            // offline and one whose record has gone, the result is 3 rows and 1 online.
            c.online += m && m->online;
        });
        return c;
    }

    void Header() {
        const GuildCategoryCounts c = Counts();
        if (const FrameId header = FrameGetChild(frame, GUILD_CATEGORY_CHILD_HEADER))
            FrameSendMessage(header, UI_GROUP_HEADER_SET_NAME,
                             reinterpret_cast<uintptr_t>(GuildCategoryHeaderText(rank_, c.rows, c.online)), 0);
    }


    void Hints() {
        const GuildCategoryHint h = GuildCategoryHintFor(rank_, GuCliGetMyRank(), OwnLevel(), Observing());
        // Read from the window state because a hint or entry created here must start out enabled
        // or disabled like the rest of the category.
        const bool open = !(GuildWindowStateGet()->collapsedRanks & (1u << rank_));
        GuildCategorySetHint(frame, h.hint, open);
        FrameId entry = FrameGetChild(frame, GUILD_CATEGORY_CHILD_INVITE);
        // The entry goes when none is wanted (~0u) or when it serves another kind. One of the
        // right kind is kept, so a rank or level note does not wipe out a name being typed.
        if (entry && (h.entryKind == ~0u || FrameGetUserData(entry) != h.entryKind)) {
            FrameDestroy(entry);
            entry = 0;
        }
        if (h.entryKind != ~0u && !entry) {
            entry = FrameCreate(frame, 0, GUILD_CATEGORY_CHILD_INVITE, GuildInviteEditProc, h.entryKind,
                                u"InviteEdit");
            if (entry) {
                // Remembers the kind on the frame itself, for the comparison above at the next
                // note.
                FrameSetUserData(entry, h.entryKind);
                FrameEnable(entry, open);
            }
        }
        FrameInvalidateLayout(frame);
    }
};

// ------------------------------------------------------------ member list
class CGuildMemberList : public CGuildCategoryListFrame {
public:
    void OnCreate(uintptr_t) override {
        if (const FrameId list = FrameCreate(frame, 0, 0, CtlFrameListProc, 0, u"ListCategories"))
            CtlFrameListSetSortProc(list, CategoryOrder);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->code != CTL_FRAMELIST_NOTIFY_ITEM || !n->wparam) return;
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->wparam);
        switch (item->code) {
        // The category's child id is its rank, so every category except the sender is told to drop
        // its selection; the parent then hears the selected key.
        case kCategorySelected:
            // One selection across the categories.
            selected_ = uint32_t(item->wparam);
            ForCategories([&](FrameId c, uint32_t rank) {
                if (rank != item->childId) FrameSendMessage(c, kCatClearSelection, 0, 0);
            });
            FrameNotifyParent(frame, kListSelected, selected_, 0);
            break;
        case kCategoryDoubleClicked: FrameNotifyParent(frame, kListDoubleClicked, item->wparam, 0); break;
        case kRowGone: Remove(uint32_t(item->wparam)); break;
        default: break;
        }
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case GUILD_MEMBERS_MSG_ADD:
        case GUILD_MEMBERS_MSG_ADD_QUIET: Add(reinterpret_cast<const GuCliMember*>(w), rec->msg); break;
        case GUILD_MEMBERS_MSG_HEADERS:
            ForCategories([](FrameId c, uint32_t) { FrameSendMessage(c, kCatHeader, 0, 0); });
            break;
        case GUILD_MEMBERS_MSG_REMOVE: Remove(uint32_t(w)); break;
        case GUILD_MEMBERS_MSG_UPDATE: Update(reinterpret_cast<const GuCliMember*>(w)); break;
        case GUILD_MEMBERS_MSG_CLEAR:
            // Clearing drops the categories as well, so Keep must run afterwards to bring back the
            // two that stay visible while empty. The selection is reset here without a
            // notification.
            if (List()) FrameSendMessage(List(), CTL_FRAMELIST_MSG_CLEAR, 0, 0);
            selected_ = 0;
            Keep(keep_);
            break;
        case GUILD_MEMBERS_MSG_KEEP_INVITES: Keep(w != 0); break;
        case GUILD_MEMBERS_MSG_SELECTED:
            if (auto* out = reinterpret_cast<uint32_t*>(w)) *out = selected_;
            break;
        case GUILD_MEMBERS_MSG_ABSENCES: {
            // Read once, so that all categories compute their spans from the same moment.
            const uint32_t now = ExeTimeGetMs();
            ForCategories([&](FrameId c, uint32_t) { FrameSendMessage(c, kCatAbsences, now, 0); });
            break;
        }
        default: break;
        }
        return false;
    }

private:
    bool     keep_ = false;
    uint32_t selected_ = 0;

    static uint32_t CategoryOrder(FrameId first, FrameId second) {
        // Nonzero means that the first belongs after the second. With ranks 3 and 5 the places are
        // 2 and 0; 0 < 2 holds, so rank 3 goes below rank 5.
        return GuildCategoryOrder(FrameGetChildId(second)) < GuildCategoryOrder(FrameGetChildId(first));
    }

    template <class F>
    void ForCategories(F f) {
        const FrameId list = List();
        if (!list) return;
        for (const auto& [c, rank] : GuildListItems(list))
            if (FrameIsValid(c)) f(c, rank);
    }

    FrameId Category(uint32_t rank, bool create) {
        const FrameId list = List();
        if (!list) return 0;
        if (const FrameId c = CtlFrameListGetItem(list, rank)) return c;
        // The rank serves both as child id, for later lookups, and as creation parameter. Without
        // create, a missing category gives 0 and nothing is made.
        return create ? CtlFrameListAddItem(list, 0, rank, GuildMemberCategoryProc, rank) : 0;
    }

    // While keep_ is set, the invitee and guest categories stay even without rows, so that their
    // hints and invite entries remain within reach.
    bool Keeps(uint32_t rank) const { return keep_ && (rank == GUCLI_RANK_INVITEE || rank == GUCLI_RANK_GUEST); }

    void DropIfEmpty(uint32_t rank) {
        const FrameId c = Category(rank, false);
        if (c && !Keeps(rank) && FrameSendMessage(c, kCatIsEmpty, 0, 0)) CtlFrameListRemoveItem(List(), rank);
    }

    void Add(const GuCliMember* m, uint32_t msg) {
        if (!m) return;
        if (const FrameId c = Category(m->rank, true))
            FrameSendMessage(c, msg == GUILD_MEMBERS_MSG_ADD ? kCatAdd : kCatAddQuiet, reinterpret_cast<uintptr_t>(m),
                             0);
    }

    void Remove(uint32_t key) {
        // Only the key is known, so each category is asked until one answers that it removed the
        // row. 0 stands for not found, which relies on ranks being nonzero.
        uint32_t from = 0;
        ForCategories([&](FrameId c, uint32_t rank) {
            if (!from && FrameSendMessage(c, kCatRemove, key, 0)) from = rank;
        });
        if (!from) return;
        // A selected member that goes leaves no selection, and the parent is told with key 0.
        if (key == selected_) {
            selected_ = 0;
            FrameNotifyParent(frame, kListSelected, 0, 0);
        }
        DropIfEmpty(from);
    }

    void Update(const GuCliMember* m) {
        if (!m) return;
        // Tries the category of the member's present rank first; a row found there needs only new
        // data. This is also the path of a changed member who was not listed yet: Remove finds
        // nothing and Add creates the row.
        const FrameId c = Category(m->rank, false);
        if (c && FrameSendMessage(c, kCatUpdate, reinterpret_cast<uintptr_t>(m), 0)) return;
        // A new rank: the row moves to the rank's category.
        Remove(m->key);
        Add(m, GUILD_MEMBERS_MSG_ADD);
    }

    void Keep(bool keep) {
        // Must be set before the loop, because DropIfEmpty reads it through Keeps; with the old
        // value the empty categories would not be dropped.
        keep_ = keep;
        for (uint32_t rank : {uint32_t(GUCLI_RANK_INVITEE), uint32_t(GUCLI_RANK_GUEST)}) {
            if (keep) Category(rank, true);
            else DropIfEmpty(rank);
        }
    }
};

// ------------------------------------------------------------ page
class CGuildRoster : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        // The member list scrolls inside a view: a large guild is taller than the page.
        const CtlViewContent content{0, GuildMemberListProc, 0};
        FrameCreate(frame, 0, GUILD_ROSTER_CHILD_MEMBERS, CtlViewProc, reinterpret_cast<uintptr_t>(&content),
                    u"Members");
        if (const FrameId members = Members()) {
            // Fills the list quietly and then updates all headers with one message. Later changes
            // arrive through the notes, which are registered once the fill is done.
            uint32_t it = 0;
            while (const GuCliMember* m = GuCliMemberIterNext(&it))
                FrameSendMessage(members, GUILD_MEMBERS_MSG_ADD_QUIET, reinterpret_cast<uintptr_t>(m), 0);
            FrameSendMessage(members, GUILD_MEMBERS_MSG_HEADERS, 0, 0);
        }
        Keep();
        for (uint32_t n : kNotes) FrameRegisterBroadcast(frame, n);
        FrameSetTimer(frame, kTimer, kPageTimerSeconds);
    }
    void OnDestroy() override {
        for (uint32_t n : kNotes) FrameUnregisterBroadcast(frame, n);
    }
    void OnTimer(uintptr_t) override {
        // Refreshes the times away and clears out rows whose member has gone; the timer is then
        // set again for the next minute.
        Send(GUILD_MEMBERS_MSG_ABSENCES, 0);
        FrameSetTimer(frame, kTimer, kPageTimerSeconds);
    }
    void OnRect(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameClientInfo*>(w);
        if (const FrameId members = FrameGetChild(frame, GUILD_ROSTER_CHILD_MEMBERS); c && members) {
            FrameSetPosTopDown(members, {0, 0});
            FrameSetSize(members, {c->width, c->height});
        }
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case GUCLI_NOTE_MEMBER_ADDED: Send(GUILD_MEMBERS_MSG_ADD, w); break;
        case GUCLI_NOTE_MEMBER_GONE:
            // This note points at the key, so the key itself is passed on; the added and changed
            // notes point at a record and are forwarded as they are.
            if (w) Send(GUILD_MEMBERS_MSG_REMOVE, *reinterpret_cast<const uint32_t*>(w));
            break;
        case GUCLI_NOTE_MEMBER_CHANGED: Send(GUILD_MEMBERS_MSG_UPDATE, w); break;
        case GUCLI_NOTE_RANK: Keep(); break;
        default: break;
        }
        return false;
    }

private:
    // One list for registering and unregistering, so the two cannot differ.
    static constexpr uint32_t kNotes[] = {GUCLI_NOTE_MEMBER_ADDED, GUCLI_NOTE_MEMBER_GONE, GUCLI_NOTE_MEMBER_CHANGED,
                                          GUCLI_NOTE_RANK};
    FrameId Members() const {
        // The child is the scrolling view; the member list is its content. 0 comes back if either
        // is missing, and Send then does nothing.
        const FrameId view = FrameGetChild(frame, GUILD_ROSTER_CHILD_MEMBERS);
        return view ? CtlViewGetContent(view) : 0;
    }
    void Send(uint32_t msg, uintptr_t w) {
        if (const FrameId members = Members()) FrameSendMessage(members, msg, w, 0);
    }
    // Empty invitee and guest categories are worth showing only to a player who can invite, that
    // is from officer up and not while observing.
    void Keep() { Send(GUILD_MEMBERS_MSG_KEEP_INVITES, GuCliGetMyRank() >= GUCLI_RANK_OFFICER && !Observing()); }
};

}  // namespace

uint32_t GuildMemberAbsenceSeconds(const GuCliMember& m, uint32_t now) {
    if (!m.minutes) return 0;
    // minutes is the absence as received and receipt the clock at that time. With 5 minutes
    // received at 10000 and now at 70000, the result is 60 + 300 = 360 seconds. The unsigned
    // difference stays right when the millisecond clock wraps between the two, and the sum is
    // taken in 64 bits so that the clamp below sees the true value.
    const uint64_t s = uint64_t(now - m.receipt) / 1000u + uint64_t(m.minutes) * 60u;
    return s > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(s);
}

uint32_t GuildCategoryOrder(uint32_t rank) {
    // Maps a rank to its place from the top, which is not simply the reverse of the rank: 5, 4 and
    // 3 come first, then 1 before 2. Other ranks go last.
    switch (rank) {
    case 5: return 0;
    case 4: return 1;
    case 3: return 2;
    case 1: return 3;
    case 2: return 4;
    default: return 5;
    }
}

uint32_t GuildMemberStatusTextId(uint32_t online) {
    switch (online) {
    case 0: return 493;
    case 1: return 494;
    case 2: return 492;
    case 3: return 491;
    default: return kNoText;
    }
}

bool GuildMemberAfter(const GuCliMember& p, const GuCliMember& q, uint32_t now) {
    const auto byName = [&] { return StrCompareN(p.shownName, q.shownName, GUCLI_NAME_UNITS) > 0; };
    // Online members come before offline ones, whatever their exact state, and are ordered by name
    // among themselves.
    if (bool(p.online) != bool(q.online)) return q.online != 0;
    if (p.online) return byName();
    if (p.minutes && q.minutes) {
        uint32_t pc = 0, qc = 0;
        const uint32_t pu = TimeSplitDuration(GuildMemberAbsenceSeconds(p, now), &pc);
        const uint32_t qu = TimeSplitDuration(GuildMemberAbsenceSeconds(q, now), &qc);
        // Compares the spans as shown, unit first and then count, so the shortest absence comes
        // first. Two members both shown as "3 hours" are ordered by name and do not change places
        // over seconds nobody can see.
        if (pu != qu) return pu > qu;
        if (pc != qc) return pc > qc;
        return byName();
    }
    // A member with a known span goes before one without.
    if (bool(p.minutes) != bool(q.minutes)) return p.minutes == 0;
    return byName();
}

uint32_t GuildMemberCompare(FrameId p, FrameId q) {
    // Rows are added under the member key, so the child id is enough to find the record.
    const GuCliMember* a = GuCliGetMember(FrameGetChildId(p));
    const GuCliMember* b = GuCliGetMember(FrameGetChildId(q));
    // A row whose member already went keeps its place until its removal.
    if (!a || !b) return 0;
    return GuildMemberAfter(*a, *b, ExeTimeGetMs());
}

const uint16_t* GuildCategoryHeaderText(uint32_t rank, uint32_t rows, uint32_t online) {
    uint32_t title = kNoText;
    switch (rank) {
    case 1: title = 35881; break;
    case 2: title = 36692; break;
    case 3: title = 36696; break;
    case 4: title = 36699; break;
    case 5: title = 36697; break;
    default: break;
    }
    // The leader's category and empty ones show the title alone. Invitees show just the number of
    // rows; the other ranks show online, then total, so 12 rows with 3 online pass 3 and 12.
    if (rank == GUCLI_RANK_LEADER || !rows) return TextEncodeId(title);
    if (rank == GUCLI_RANK_INVITEE)
        return TextEncodeIdArgs(33692, TEXT_PARAM_SEG1, TextEncodeId(title), TEXT_PARAM_NUM1, rows, TEXT_PARAM_END);
    return TextEncodeIdArgs(35880, TEXT_PARAM_SEG1, TextEncodeId(title), TEXT_PARAM_NUM1, online, TEXT_PARAM_NUM2,
                            rows, TEXT_PARAM_END);
}

GuildCategoryHint GuildCategoryHintFor(uint32_t rank, uint32_t ownRank, uint32_t ownLevel, bool observing) {
    const bool officer = ownRank >= GUCLI_RANK_OFFICER;
    // An observer gets neither hint nor entry. In the result the first value is the hint's text
    // id, 0 for none, and the second the invitation kind of the entry, ~0u for none.
    if (observing) return {0, ~0u};
    if (rank == GUCLI_RANK_INVITEE) return officer ? GuildCategoryHint{516, 2} : GuildCategoryHint{36693, ~0u};
    if (rank == GUCLI_RANK_GUEST) {
        if (!officer) return {36694, ~0u};
        // Inviting guests takes both officer rank and a level of at least GUILD_HALL_LEVEL; below
        // that an officer sees a different hint and no entry.
        return ownLevel >= GUILD_HALL_LEVEL ? GuildCategoryHint{515, 1} : GuildCategoryHint{36695, ~0u};
    }
    return {0, ~0u};
}

bool GuildMemberMenuVisible(const GuCliMember& m) {
    const uint32_t own = GuCliGetMyRank();
    // Shown for anyone online, who can be sent a message, for members an officer or leader
    // outranks, and on the player's own row. An officer therefore sees no button for another
    // officer who is offline.
    return m.online || (own >= GUCLI_RANK_OFFICER && m.rank < own) || IsSelf(m);
}

std::vector<GuildMenuEntry> GuildMemberMenuBuild(const GuCliMember& m) {
    // Each entry is a group, a command, a text id and whether it is enabled. Entries must be added
    // with the groups in rising order, since FillMenu puts a separator wherever the group changes.
    std::vector<GuildMenuEntry> out;
    const uint32_t              own = GuCliGetMyRank();
    if (IsSelf(m)) {
        if (own == GUCLI_RANK_MEMBER || own == GUCLI_RANK_OFFICER) {
            out.push_back({2, GUCLI_REQ_LEAVE, 564, true});
        } else if (own == GUCLI_RANK_LEADER) {
            const uint32_t mine = GuCliGetMyGuildId();
            // Disbanding is offered but disabled, with a text of its own, while the guild leads
            // its alliance or has more than one full member. The test of mine keeps two ids of 0
            // from counting as a match.
            if (mine && GuCliGetAllianceLeaderId() == mine) out.push_back({2, GUCLI_REQ_DISBAND, 1852, false});
            else if (GuCliCountFullMembers() > 1) out.push_back({2, GUCLI_REQ_DISBAND, 641, false});
            else out.push_back({2, GUCLI_REQ_DISBAND, 567, true});
        }
        return out;
    }
    const bool officer = own >= GUCLI_RANK_OFFICER;
    if (m.online) out.push_back({0, 19, 443, true});
    // For an invitee the sole guild action is cancelling the invitation, so the function returns
    // before the rank entries.
    if (m.rank == GUCLI_RANK_INVITEE) {
        if (officer) out.push_back({1, GUCLI_REQ_CANCEL_INVITEE, 548, true});
        return out;
    }
    if (!officer) return out;
    // From here the player is at least an officer. For a leader and an online officer the list is
    // message, kick, demote, promote: one entry of group 0 and three of group 2.
    if (m.rank == GUCLI_RANK_MEMBER) out.push_back({2, GUCLI_REQ_DEMOTE_MEMBER, 568, true});
    if (m.rank < own && m.rank == GUCLI_RANK_GUEST) out.push_back({2, GUCLI_REQ_KICK_GUEST, 563, true});
    if (m.rank < own && (m.rank == GUCLI_RANK_MEMBER || m.rank == GUCLI_RANK_OFFICER))
        out.push_back({2, GUCLI_REQ_KICK_MEMBER, 562, true});
    if (own == GUCLI_RANK_LEADER && m.rank >= GUCLI_RANK_MEMBER) out.push_back({2, GUCLI_REQ_DEMOTE, 561, true});
    if (own == GUCLI_RANK_LEADER && m.rank == GUCLI_RANK_OFFICER) out.push_back({2, GUCLI_REQ_PROMOTE, 560, true});
    return out;
}

uint32_t GuildMemberConfirmTextId(uint32_t command, bool* namesMember) {
    // The output may be null. Leaving and disbanding are about the player or the guild, so their
    // questions carry no member name.
    if (namesMember) *namesMember = command != GUCLI_REQ_DISBAND && command != GUCLI_REQ_LEAVE;
    switch (command) {
    case GUCLI_REQ_PROMOTE: return 608;
    case GUCLI_REQ_DEMOTE: return 609;
    case GUCLI_REQ_DISBAND: return 640;
    case GUCLI_REQ_KICK_GUEST: return 611;
    case GUCLI_REQ_KICK_MEMBER: return 613;
    case GUCLI_REQ_LEAVE: return 614;
    case GUCLI_REQ_DEMOTE_MEMBER: return 615;
    case GUCLI_REQ_CANCEL_INVITEE: return 616;
    default: return 0;
    }
}

uint32_t GuildRosterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildRoster>::Proc(rec, wparam, lparam);
}
uint32_t GuildMemberListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildMemberList>::Proc(rec, wparam, lparam);
}
// The creation parameter is the rank itself, which should equal the child id the category is added
// under, because the member list finds categories by rank.
uint32_t GuildMemberCategoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildMemberCategory>::Proc(rec, wparam, lparam);
}
// The creation parameter points at the member's record; the row reads it during creation and keeps
// the key, not the pointer.
uint32_t GuildMemberRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildMemberRow>::Proc(rec, wparam, lparam);
}
uint32_t GuildMemberTipProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildMemberTip>::Proc(rec, wparam, lparam);
}
