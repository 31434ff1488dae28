/*
 * Fills the guild window and its navigation pane, and keeps both in step with the guild client
 * through broadcasts. CGuildWindow owns the request list and one content child, which it replaces
 * whenever guild membership changes or the data arrive. CGuildNav is that child for a guild
 * member: it builds a title, status text, travel button and page control, then rewrites only the
 * parts a notification touches. Request results reach the window, not the pane, so a pending
 * request outlives a content rebuild. The last page shown is kept in the shared guild window
 * state, where the next pane finds it.
 */
#include "Ui/Guild/GuildWindow.h"

#include <initializer_list>

#include "Base/rtl/Assert.h"
#include "Client/State/GuCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiTerritory.h"
#include "Engine/Controls/CtlPage.h"
#include "Ui/Guild/GuildAlliance.h"
#include "Ui/Guild/GuildContext.h"
#include "Ui/Guild/GuildHistory.h"
#include "Ui/Guild/GuildInvitation.h"
#include "Ui/Guild/GuildRoster.h"
#include "Ui/Guild/GuildTransaction.h"

namespace {

constexpr uint32_t kTitleStyle = 0x84000, kTravelStyle = 0x20000, kPagesStyle = 0;

// ------------------------------------------------------------ navigation pane
class CGuildNav : public CUiFrame {
public:
    // Children come first, since the form is applied to the pane after they exist and Refresh
    // looks them up by id. The title is created without text; Refresh supplies it, and the status
    // line's too, before creation ends.
    void OnCreate(uintptr_t) override {
        FrameCreate(frame, kTitleStyle, GUILD_NAV_CHILD_TITLE, CtlTextProc, 0, u"TxtGuild");
        if (const FrameId travel =
                FrameCreate(frame, kTravelStyle, GUILD_NAV_CHILD_TRAVEL, UiCtlBtnProc,
                            reinterpret_cast<uintptr_t>(TextEncodeId(TravelLabel())), u"BtnTravel"))
            FrameSetLayer(travel, 1);
        if (const FrameId status = FrameCreate(frame, 0, GUILD_NAV_CHILD_STATUS, CtlTextMlProc, 0, u"TxtStatus"))
            FrameSetMouseMask(status, 0, ~0u);
        // AddPages accepts a zero frame, so a page control that could not be created leaves the
        // pane working without pages.
        AddPages(FrameCreate(frame, kPagesStyle, GUILD_NAV_CHILD_PAGES, UiCtlPageSkinProc, 0, u"Pages"));
        FrameApplyForm(frame, u"GuildNav");
        for (uint32_t n : kNotes) FrameRegisterBroadcast(frame, n);
        Refresh();
    }

    // Walks the same kNotes table as OnCreate, so a notification added to the table is both
    // registered and released.
    void OnDestroy() override {
        for (uint32_t n : kNotes) FrameUnregisterBroadcast(frame, n);
    }

    // Two children matter here, both with code 6: the travel button starts the trip, and the page
    // control reports its page in wparam, which is remembered for the next pane.
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        if (n->childId == GUILD_NAV_CHILD_TRAVEL && n->code == 6) {
            // Hidden until the pane is built again: one trip per pane.
            const FrameId travel = n->frame;
            // The button's id was copied out beforehand, so nothing after this call reads the
            // notify record or this object; the validity test covers a button destroyed during the
            // call.
            GuildTravelOrLeaveHall();
            if (FrameIsValid(travel)) FrameShow(travel, false);
        } else if (n->childId == GUILD_NAV_CHILD_PAGES && n->code == 6) {
            GuildWindowStateGet()->lastPage = uint32_t(n->wparam);
        }
    }

    // Sorts notifications by what they can change: scores, faction, standing and alliance rewrite
    // the status line, a level touches only the travel button, and a refresh redoes everything.
    // The title is therefore rewritten only by GUCLI_NOTE_REFRESHED.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case GUCLI_NOTE_GUILD_CHANGED:
        case GUCLI_NOTE_GUILD_ADDED:
        case GUCLI_NOTE_SCORE2:
        case GUCLI_NOTE_FACTION:
        case GUCLI_NOTE_STANDING:
        case GUCLI_NOTE_SCORE1:
        case kNoteAllianceChanged:
        case kNoteAllianceRemoved: RefreshStatus(); break;
        case GUCLI_NOTE_LEVEL: {
            const auto* p = reinterpret_cast<const uint32_t*>(w);
            // The payload is {guild id, level}. A level for another guild is dropped, as it would
            // otherwise switch this guild's button.
            if (p && p[0] == GuCliGetMyGuildId()) UpdateTravel(p[1]);
            break;
        }
        case GUCLI_NOTE_REFRESHED: Refresh(); break;
        default: break;
        }
        return false;
    }

private:
    // The alliance's own notifications (the alliance page's).
    struct Page {
        uint32_t  index, title;
        FrameProc proc;
    };
    // One row per page: index, title text and frame procedure. The index is also the value stored
    // as lastPage, so renumbering a page changes which one a remembered value opens. The
    // invitations page uses the same procedure the window uses as its whole content for a player
    // without a guild.
    static constexpr Page kPages[] = {
        {GUILD_PAGE_ROSTER, GUILD_TEXT_PAGE_ROSTER, GuildRosterProc},
        {GUILD_PAGE_STATUS, GUILD_TEXT_PAGE_STATUS, GuildStatusPageProc},
        {GUILD_PAGE_INVITATIONS, GUILD_TEXT_PAGE_INVITATIONS, GuildInvitationsViewBuild},
        {GUILD_PAGE_ALLIANCE, GUILD_TEXT_PAGE_ALLIANCE, GuildAllianceProc},
    };
    static constexpr uint32_t kNoteAllianceChanged = 0x100000C5, kNoteAllianceRemoved = 0x100000C6;
    static constexpr uint32_t kNotes[] = {GUCLI_NOTE_GUILD_CHANGED, GUCLI_NOTE_GUILD_ADDED, kNoteAllianceChanged,
                                          kNoteAllianceRemoved,     GUCLI_NOTE_SCORE2,      GUCLI_NOTE_FACTION,
                                          GUCLI_NOTE_LEVEL,         GUCLI_NOTE_STANDING,    GUCLI_NOTE_SCORE1,
                                          GUCLI_NOTE_REFRESHED};

    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }

    // The pages in index order, then the one shown last.
    static void AddPages(FrameId pages) {
        if (!pages) return;
        for (const Page& page : kPages) {
            // The record lives on the stack for one loop turn, so the page control must be
            // finished with it when the send returns.
            const CtlPageCreate add{reinterpret_cast<uintptr_t>(TextEncodeId(page.title)), 0, int32_t(page.index),
                                    page.proc, 0};
            FrameSendMessage(pages, CTL_PAGE_MSG_ADD, reinterpret_cast<uintptr_t>(&add), 0);
        }
        // Sent after the loop, because the remembered page has to be there before it can be made
        // current.
        FrameSendMessage(pages, CTL_PAGE_MSG_SET_CURRENT, GuildWindowStateGet()->lastPage, 0);
    }
    // Depends on the map the player stands in, so it is asked again at each UpdateTravel instead
    // of being kept.
    static uint32_t TravelLabel() { return GuildIsInHallMap() ? GUILD_TEXT_LEAVE : GUILD_TEXT_TRAVEL; }

    void Refresh() {
        UpdateTravel(GuCliGetGuildHallMapId(0));
        RefreshTitle();
        RefreshStatus();
    }

    // Sets label and enabled state together; a missing button is skipped. Visibility is left
    // alone, so a button hidden after a trip stays hidden through later updates.
    void UpdateTravel(uint32_t level) {
        if (const FrameId travel = Child(GUILD_NAV_CHILD_TRAVEL)) {
            CtlBtnSetText(travel, TextEncodeId(TravelLabel()));
            FrameEnable(travel, GuildNavTravelEnabled(level));
        }
    }

    // A null name or tag goes in as an empty string, so the text's arguments are never null.
    void RefreshTitle() {
        const char16_t* name = GuCliGetGuildName(0);
        const char16_t* tag = GuCliGetGuildTag(0);
        if (const FrameId title = Child(GUILD_NAV_CHILD_TITLE))
            CtlTextSetText(title, TextEncodeIdArgs(GUILD_TEXT_TITLE, TEXT_PARAM_STR1, name ? name : u"",
                                                   TEXT_PARAM_STR2, tag ? tag : u"", TEXT_PARAM_END));
    }

    // Rebuilds the whole line from the guild client's current values and ignores the
    // notification's payload, so one function serves every status notification and repeated calls
    // do no harm.
    void RefreshStatus() {
        const FrameId status = Child(GUILD_NAV_CHILD_STATUS);
        if (!status) return;
        const GuCliFaction faction = GuCliGetAllianceFaction();
        const uint32_t     standing = GuCliGetGuildStanding(0);
        // A standing of 0 means there is none to show and selects the "none" text; a standing of
        // 12 becomes a text of its own with 12 as its number, nested below as segment 2.
        const TextWord*    standingText = standing ? TextEncodeIdArgs(GUILD_TEXT_STANDING, TEXT_PARAM_NUM1, standing,
                                                                      TEXT_PARAM_END)
                                                   : TextEncodeId(GUILD_TEXT_NONE);
        // Faction values from GUCLI_FACTION_NONE upward have no name to look up and also show the
        // "none" text.
        const TextWord* factionText = faction.faction < GUCLI_FACTION_NONE
                                          ? TextEncodeId(ConstCharGetFactionNameId(faction.faction))
                                          : TextEncodeId(GUILD_TEXT_NONE);
        // Arguments are key and value pairs closed by TEXT_PARAM_END. The slots do not follow the
        // scores' names: number 2 is the faction points, and the second score is number 3.
        CtlTextMlSetText(status,
                         TextEncodeIdArgs(GUILD_TEXT_STATUS, TEXT_PARAM_NUM1, GuCliGetGuildScore1(0), TEXT_PARAM_NUM2,
                                          faction.points, TEXT_PARAM_NUM3, GuCliGetGuildScore2(0), TEXT_PARAM_SEG1,
                                          TextEncodeId(UiTerritoryTextId(int32_t(GuCliGetGuildTerritory(0)))),
                                          TEXT_PARAM_SEG2, standingText, TEXT_PARAM_SEG3, factionText, TEXT_PARAM_END));
    }
};

// ------------------------------------------------------------ window
class CGuildWindow : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        // The list has to exist before Rebuild creates content that can begin requests.
        GuildRequestListCreate();
        for (uint32_t n : kNotes) FrameRegisterBroadcast(frame, n);
        Rebuild();
    }

    // The window opens at the design size of its form "Guild" (the
    // content's layouts are drawn for it).
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        q->answer[0] = float(GUILD_WINDOW_WIDTH);
        q->answer[1] = float(GUILD_WINDOW_HEIGHT);
    }

    void OnDestroy() override {
        for (uint32_t n : kNotes) FrameUnregisterBroadcast(frame, n);
        // Results that come later find no request and are ignored.
        GuildRequestListDestroy();
    }

    // Joining, leaving and arriving data all lead to a full rebuild. A result goes to the request
    // list by its id, whatever content is showing by then; one without a payload is ignored.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case GUCLI_NOTE_JOINED:
        case GUCLI_NOTE_LEFT:
        case GUCLI_NOTE_DATA_READY: Rebuild(); break;
        case GUCLI_NOTE_RESULT:
            if (w) GuildRequestComplete(reinterpret_cast<const uint32_t*>(w));
            break;
        default: break;
        }
        return false;
    }

private:
    static constexpr uint32_t kNotes[] = {GUCLI_NOTE_JOINED, GUCLI_NOTE_LEFT, GUCLI_NOTE_DATA_READY,
                                          GUCLI_NOTE_RESULT};

    // The content from scratch: nothing before the guild data; the
    // navigation pane in a guild, the invitations view without one. The pending requests stay: they are the
    // window's, not the content's.
    void Rebuild() {
        // The old content goes first because its successor takes the same child id,
        // GUILD_CHILD_CONTENT.
        if (const FrameId old = FrameGetChild(frame, GUILD_CHILD_CONTENT)) FrameDestroy(old);
        // The form is applied even to the empty window; GUCLI_NOTE_DATA_READY brings control back
        // here to fill it.
        if (!GuCliIsDataReady()) {
            FrameApplyForm(frame, u"Guild");
            return;
        }
        // Guild id 0 stands for a player without a guild.
        if (GuCliGetMyGuildId())
            FrameCreate(frame, GUILD_CONTENT_STYLE, GUILD_CHILD_CONTENT, GuildNavProc, 0, u"GuildNav");
        else
            FrameCreate(frame, GUILD_CONTENT_STYLE, GUILD_CHILD_CONTENT, GuildInvitationsViewBuild, 0,
                        u"GuildInvitations");
        FrameApplyForm(frame, u"Guild");
    }
};

}  // namespace

// Both conditions must hold: where the map allows the trip, level 39 leaves the button disabled
// and level 40 enables it; elsewhere no level does.
bool GuildNavTravelEnabled(uint32_t level) { return GuildMapAllowsHallTravel() && level >= GUILD_HALL_LEVEL; }

uint32_t GuildNavProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildNav>::Proc(rec, wparam, lparam);
}

uint32_t GuildWindowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CGuildWindow>::Proc(rec, wparam, lparam);
}
