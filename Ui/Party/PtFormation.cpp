/*
 * Builds the party formation pane and the invitation line inside it. CFormationFrame makes the
 * children the map allows, turns a start click into a party request and keeps state bits that hide
 * the start button until a later message clears them. CInviteFrame offers the typed name or the
 * current target as the next invitation. Roster selections travel up from the invitation line to
 * the pane, which passes them to the remove button. Layout and measuring skip disabled children,
 * so code that enables or disables one must also invalidate the layout.
 */
#include "Ui/Party/PtFormation.h"

#include <algorithm>
#include <string>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderPartyLead.h"
#include "Client/State/PyCli.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlMsgBox.h"
#include "Ui/Controls/UiCtlPanel.h"
#include "Ui/Controls/UiCtlTextShy.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmStartMenuBase.h"
#include "Ui/Party/PtJoin.h"
#include "Ui/Party/PtPartyButtons.h"
#include "Ui/Party/PtRoster.h"
#include "Ui/Party/PtUtil.h"

namespace {
constexpr const char* kSource = "PtFormation";
constexpr uint32_t    kStartStyle = 0x20300, kPaneStyle = 0x300, kSeparatorStyle = 0x2300;
constexpr uint32_t    kToggleStyle = 0x20100, kEditStyle = 0x92E100, kStartFlags = 3;
constexpr uint32_t    kBtnClicked = 6, kConfirmed = UI_MSG_BOX_RESULT_FIRST;
constexpr uint32_t    kPlaceTop = 0x114, kPlaceBottom = 0x105, kPlaceSeparator = 0x121, kPlaceStack = 0x103;
constexpr uint32_t    kPlaceFill = 0x60, kPlaceLeft = 0x85, kPlaceRest = 0x21;
constexpr uint32_t    kConfirmKindSilent = 8;
constexpr float       kButtonWidth = 120, kInviteGap = 2;

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }
FrameId         Child(FrameId f, uint32_t id) { return FrameGetChild(f, id); }
// Enabled doubles as "takes room" throughout the layout code: a child that is merely hidden keeps
// its place, a disabled one gives it up.
bool            Takes(FrameId c) { return c && FrameIsEnabled(c); }
float           HalfFont(FrameId f) { return FrameGetFontHeight(f) / 2; }

const MissionDef* CurrentMission() {
    const uint32_t map = MsCliGetMapId();
    // Null for a map id outside the mission table, so callers must test the result.
    return map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
}

// ---------------------------------------------------------------- layout
void FormationLayout(FrameId f, FrameRect r) {
    // One rectangle is passed by address from child to child, so the order decides who gets which
    // edge: mode selector on top, join pane and separator at the bottom, then the stacked buttons,
    // and last the invitation line with the fill placement.
    const float h = HalfFont(f);
    if (const FrameId mode = Child(f, PT_FORM_CHILD_MODE); Takes(mode)) {
        r.top -= h;
        FramePlace(mode, kPlaceTop, &r, nullptr);
    }
    if (const FrameId join = Child(f, PT_FORM_CHILD_JOIN); Takes(join)) {
        r.bottom += h;
        FramePlace(join, kPlaceBottom, &r, nullptr);
        r.bottom += h;
        if (const FrameId sep = Child(f, PT_FORM_CHILD_SEPARATOR)) FramePlace(sep, kPlaceSeparator, &r, nullptr);
    }
    for (uint32_t id : {uint32_t(PT_FORM_CHILD_ACTION), uint32_t(PT_FORM_CHILD_START), uint32_t(PT_FORM_CHILD_LEAVE),
                        uint32_t(PT_FORM_CHILD_REMOVE)})
        if (const FrameId b = Child(f, id); Takes(b)) FramePlace(b, kPlaceStack, &r, nullptr);
    if (const FrameId roster = Child(f, PT_FORM_CHILD_INVITE); Takes(roster)) FramePlace(roster, kPlaceFill, &r, nullptr);
}

FrameSize FormationMeasure(FrameId f, float width) {
    // Has to count the same children and gaps as FormationLayout, or the pane gets the wrong
    // height. With a font height of 16, h is 8: start and mode selector add 8 each and the join
    // pane 16, on top of the children's own heights.
    const float h = HalfFont(f);
    FrameRect   r{0, 0, width, 0};
    FrameSize   extent{0, 0};
    auto measure = [&](uint32_t id, bool button) {
        const FrameId c = Child(f, id);
        if (!Takes(c)) return false;
        // Buttons are measured with a fixed width of 120 in the request, other children without a
        // request.
        FramePlaceRequest size{4, kButtonWidth, 0, 0, 0, 0, 0};
        FramePlaceMeasure(c, kPlaceStack, &r, button ? &size : nullptr, &extent);
        return true;
    };
    if (Takes(Child(f, PT_FORM_CHILD_START))) extent.height += h;
    measure(PT_FORM_CHILD_START, true);
    measure(PT_FORM_CHILD_INVITE, false);
    measure(PT_FORM_CHILD_ACTION, true);
    measure(PT_FORM_CHILD_REMOVE, true);
    measure(PT_FORM_CHILD_LEAVE, true);
    if (Takes(Child(f, PT_FORM_CHILD_MODE))) extent.height += h;
    measure(PT_FORM_CHILD_MODE, false);
    if (Takes(Child(f, PT_FORM_CHILD_JOIN))) {
        extent.height += 2 * h;
        measure(PT_FORM_CHILD_SEPARATOR, false);
        measure(PT_FORM_CHILD_JOIN, false);
    }
    // The width goes back as it came; the children decide just the height.
    return {width, extent.height};
}

// ---------------------------------------------------------------- invitation line
class CInviteFrame : public CCtlDialog {
public:
    // Time of the last invitation in milliseconds; 0 means none was sent yet.
    uint32_t    lastInvite = 0;
    PtSelection selection{};
    uint32_t    suggestionKind = 0;  // 0 none, 1 agent, 2 player
    // An agent id for kind 1, a player number for kind 2, and 0 while the kind is 0.
    uint32_t    suggestion = 0;

    // Init and TearDown both walk this table, so a message added here is registered and
    // unregistered together.
    static constexpr uint32_t kNotes[] = {
        PT_NOTE_TARGET,         PT_NOTE_HENCHMAN_ADDED, PT_NOTE_HENCHMAN_REMOVED, PT_NOTE_HERO_ADDED,
        PT_NOTE_HERO_REMOVED,   PT_NOTE_LEADERSHIP,     PT_NOTE_PLAYER_ADDED,     PT_NOTE_PLAYER_REMOVED,
        PY_CLI_NOTE_BUSY,
    };

    void Init(uintptr_t) {
        static const uint32_t kOwnParty = 0;
        // The address of kOwnParty travels as the roster's creation parameter, hence the static.
        // Party 0 is the own party here, as in the member counts below.
        CtlViewContent content{kPaneStyle, PtRosterProc, reinterpret_cast<uintptr_t>(&kOwnParty)};
        FrameCreate(frame, 0x20300, PT_INVITE_CHILD_VIEW, CtlViewProc, reinterpret_cast<uintptr_t>(&content),
                    u"Roster");
        FrameCreate(frame, kToggleStyle, PT_INVITE_CHILD_BUTTON, PtImageToggleButtonProc, 0, u"BtnInvite");
        const FrameId edit = FrameCreate(frame, kEditStyle, PT_INVITE_CHILD_EDIT, UiCtlEditBoxProc, 0, u"EditInvite");
        FrameSendMessage(edit, CTL_EDIT_SET_MAXLENGTH, PY_CLI_NAME_MAX + 1, 0);
        // Comes after the children are made, because Refresh looks up the button and the edit box
        // by id.
        Refresh();
        // The target note reports later changes, so a target chosen before this line existed has
        // to be picked up here.
        if (const uint32_t agent = AvGetTargetOrCandidate()) Suggest(agent);
        for (uint32_t m : kNotes) FrameRegisterBroadcast(frame, m);
    }
    void TearDown() {
        for (uint32_t m : kNotes) FrameUnregisterBroadcast(frame, m);
    }

    // Decides whether the button and the edit box are enabled. Map type 4 passes without a size
    // check; elsewhere both the whole party and its players need room. With a maximum party of 8
    // and maxPlayers of 4, a party of 6 that holds 4 players fails on 4 < 4. An unknown mission
    // gives a maxPlayers of 0 and so refuses.
    bool CanInvite() const {
        if (!PyCliIsLeader() || PyCliIsBusy()) return false;
        if (MsCliGetMapType() == 4) return true;
        const MissionDef* def = CurrentMission();
        const uint32_t    maxPlayers = def ? def->maxPlayers : 0;
        return PtPartyMemberCount(0) < PtMapMaxPartySize() && PyCliGetPlayerCount(0) < maxPlayers;
    }
    // Up to 20 characters of the typed name.
    std::u16string Typed() const {
        // Zero-filled, so the result is an empty string if the edit box writes nothing.
        char16_t buffer[PY_CLI_NAME_MAX + 1] = {};
        FrameSendMessage(Child(frame, PT_INVITE_CHILD_EDIT), CTL_EDIT_GET_TEXT, PY_CLI_NAME_MAX + 1,
                         reinterpret_cast<uintptr_t>(buffer));
        return buffer;
    }
    static bool SetEnabled(FrameId c, bool on) {
        // Reports true just for a real change, which lets the callers invalidate the layout no
        // more often than needed.
        if (FrameIsEnabled(c) == on) return false;
        FrameEnable(c, on);
        return true;
    }
    void RefreshButton() {
        const bool    can = CanInvite();
        const FrameId b = Child(frame, PT_INVITE_CHILD_BUTTON);
        // Shown and enabled differ on purpose: with nothing typed and nobody suggested the button
        // is hidden but stays enabled, so the edit row keeps its place. The row goes away when
        // inviting is not possible.
        FrameShow(b, can && (!Typed().empty() || suggestionKind != 0));
        if (SetEnabled(b, can)) FrameInvalidateLayout(frame);
    }
    void RefreshEdit() {
        const bool    can = CanInvite();
        const FrameId edit = Child(frame, PT_INVITE_CHILD_EDIT);
        if (SetEnabled(edit, can)) FrameInvalidateLayout(frame);
        // While disabled the box keeps its old hint; the next refresh that finds inviting possible
        // replaces it.
        if (!can) return;
        const TextWord* hint = nullptr;
        if (suggestionKind) {
            // The kind selects the name lookup, since agents and players are numbered separately.
            // A null or empty name falls back to the no-name text, and without a suggestion the
            // hint sent is null.
            hint = suggestionKind == 1 ? CharCliCharacterGetName(suggestion) : CharCliPlayerGetNameText(suggestion);
            if (!hint || !*hint) hint = TextEncodeId(PT_INVITE_TEXT_NO_NAME);
        }
        FrameSendMessage(edit, CTL_EDIT_SET_HINT, reinterpret_cast<uintptr_t>(hint), 0);
    }
    void Refresh() {
        RefreshButton();
        RefreshEdit();
    }
    // Makes the given agent the suggestion, or clears it for agent 0 or one that cannot be
    // invited. PtAgentIsInvitable also fills in a player number; a nonzero one takes precedence,
    // so players are invited as players and others as henchmen.
    void Suggest(uint32_t agent) {
        uint32_t player = 0;
        suggestionKind = 0;
        suggestion = 0;
        if (agent && PtAgentIsInvitable(agent, &player)) {
            if (player) suggestionKind = 2, suggestion = player;
            else suggestionKind = 1, suggestion = agent;
        }
        Refresh();
        FrameInvalidateLayout(frame);
    }
    // Sends one invitation, reached from the button's click notice. A typed name wins over the
    // suggestion.
    void Send() {
        const uint32_t now = TimeGetMs();
        // The unsigned difference stays right when the millisecond counter wraps: a last time of
        // 0xFFFFFF00 and a now of 0x100 give 0x200, or 512 ms.
        if (lastInvite && now - lastInvite < PT_INVITE_INTERVAL_MS) {
            // Too soon after the last one: nothing goes out, and the line
            // says so rather than staying silent.
            FrameSendMessage(Child(frame, PT_INVITE_CHILD_EDIT), CTL_EDIT_SET_HINT,
                             reinterpret_cast<uintptr_t>(TextEncodeId(PT_INVITE_TEXT_WAIT)), 0);
            return;
        }
        // A clock reading of exactly 0 is stored as 1, because 0 stands for "none sent".
        lastInvite = now ? now : 1;
        const std::u16string typed = Typed();
        if (!typed.empty()) {
            PyCliInviteByName(typed.c_str());
        } else if (suggestionKind) {
            ASSERT_AT(suggestion != 0, kSource, 170);
            if (suggestionKind == 1) PyCliAddHenchman(suggestion);
            else PyCliInvitePlayer(suggestion);
        }
    }

    // The membership notifications re-evaluate the suggestion when they are
    // about the current target; every other change only refreshes.
    void OnMembership(uint32_t msg, const uint32_t* w, uintptr_t size) {
        // Needs two words, 8 bytes. A first word other than 0 means another party, which cannot
        // change the suggestion but still leads to a refresh.
        if (!w || size < 8 || w[0] != 0) return Refresh();
        // The second word is the member's agent, or for a player its number.
        const bool     player = msg == PT_NOTE_PLAYER_ADDED || msg == PT_NOTE_PLAYER_REMOVED;
        // Players come with their number, which must be turned into an agent before it can be
        // compared with the target.
        const uint32_t agent = player ? CharCliPlayerGetAgent(w[1]) : w[1];
        if (agent && agent == AvGetTargetAgent()) Suggest(agent);
        else Refresh();
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        switch (rec->msg) {
        case PT_NOTE_TARGET:
            // The agent is the fifth word, so a payload under 20 bytes is ignored.
            if (w && l >= 5 * sizeof(uint32_t)) Suggest(Words(w)[4]);
            break;
        case PT_NOTE_LEADERSHIP:
        case PY_CLI_NOTE_BUSY: Refresh(); break;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n) OnChild(n);
            break;
        }
        default:
            // Leaves unrelated messages unhandled; the membership messages are told apart from
            // them by this test instead of by cases of their own.
            if (!PtIsPartyMembershipMsg(rec->msg)) return false;
            OnMembership(rec->msg, Words(w), l);
            break;
        }
        *result = 0;
        return true;
    }
    void OnChild(const FrameNotifyRecord* n) {
        const FrameId edit = Child(frame, PT_INVITE_CHILD_EDIT);
        switch (n->childId) {
        case PT_INVITE_CHILD_BUTTON:
            if (n->code == PT_TOGGLE_NOTIFY_CLICKED) Send();
            break;
        case PT_INVITE_CHILD_EDIT:
            switch (n->code) {
            case CTL_EDIT_CHANGED: RefreshButton(); break;
            case CTL_EDIT_FOCUS_LOST:
                // An unfinished name is dropped when the box loses the focus, and the button is
                // then judged by the suggestion alone.
                FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(u""), 0);
                RefreshButton();
                break;
            case CTL_EDIT_ENTER:
                // Must come before the focus is given up below: losing the focus empties the box,
                // and Send reads the name from it.
                FrameSendMessage(Child(frame, PT_INVITE_CHILD_BUTTON), PT_BUTTON_MSG_ACTIVATE, 0, 0);
                [[fallthrough]];
            case CTL_EDIT_ESCAPE:
            case CTL_EDIT_TAB:
                if (FrameGetFocus() == edit) FrameSetFocus(0);
                break;
            default: break;
            }
            break;
        case PT_INVITE_CHILD_VIEW:
            if (n->code == PT_ROSTER_NOTIFY_SELECTION && n->wparam) {
                // Copied into the member first, so the pointer passed up refers to this frame's
                // own storage and not to the roster's.
                selection = *reinterpret_cast<const PtSelection*>(n->wparam);
                FrameNotifyParent(frame, 6, reinterpret_cast<uintptr_t>(&selection), 0);
            } else if (n->code == CTL_VIEW_NOTIFY_LAYOUT) {
                // Starts at 0, so a roster that gives no answer counts as unchanged and the parent
                // is not asked for a new layout.
                uint32_t changed = 0;
                FrameSendMessage(n->frame, PT_ROSTER_MSG_CHANGED, reinterpret_cast<uintptr_t>(&changed), 0);
                if (changed) FrameNotifyParent(frame, 7, 0, 0);
            }
            break;
        default: break;
        }
    }
};

void InviteLayout(FrameId f, FrameRect r, FrameSize* extent) {
    // Serves both placing and measuring, so the two cannot drift apart: with extent null the
    // children are placed, otherwise sizes are added to it and nothing moves.
    const FrameId button = Child(f, PT_INVITE_CHILD_BUTTON), edit = Child(f, PT_INVITE_CHILD_EDIT);
    const FrameId view = Child(f, PT_INVITE_CHILD_VIEW);
    if (Takes(button)) {
        // The button and the edit box are enabled by the same test, CanInvite, and share one row,
        // so one without the other breaks the layout.
        ASSERT_AT(Takes(edit), kSource, 260);
        // A copy, so that placing the two children leaves r alone; r then loses the full row
        // height below.
        FrameRect row = r;
        const FrameSize b = FrameMeasure(button, {r.right - r.left, 0});
        // The edit box gets the width the button leaves, and the taller of the two sets the row. A
        // button of 20 and a box of 24 make a row of 24; with the gap of 2 and a view of 100 the
        // height is 126.
        const FrameSize e = FrameMeasure(edit, {r.right - r.left - b.width, 0});
        const float     tall = b.height > e.height ? b.height : e.height;
        if (extent) {
            extent->height += tall;
        } else {
            FramePlace(button, kPlaceLeft, &row, nullptr);
            FramePlace(edit, kPlaceRest, &row, nullptr);
        }
        r.top -= tall;
    }
    r.top -= kInviteGap;
    if (extent) {
        extent->height += kInviteGap + FrameMeasure(view, {r.right - r.left, 0}).height;
        extent->width = r.right - r.left;
    } else {
        FramePlace(view, kPlaceFill, &r, nullptr);
    }
}

// ---------------------------------------------------------------- the pane
class CFormationFrame : public CCtlDialog {
public:
    // A queue choice held back until the queued note arrives; 0 means none.
    uint32_t pendingChoice = 0;
    // The proposal and starting bits. Either one hides the start button.
    uint32_t state = 0;

    static constexpr uint32_t kStartNotes[] = {PT_NOTE_QUEUED,  PY_CLI_NOTE_REFUSED, PY_CLI_NOTE_BUSY,
                                               PT_NOTE_START_CONFIRM, PT_NOTE_PROPOSAL, PT_NOTE_QUEUE_CHOICE};
    static constexpr uint32_t kPartyNotes[] = {PT_NOTE_MODE_SELECTOR, PY_CLI_NOTE_MODE, PT_NOTE_LEADERSHIP};
    // What Init really set up. TearDown unregisters by these and not by asking the map again,
    // whose answers may have changed meanwhile.
    bool started = false, party = false, action = false;

    void Init(uintptr_t) {
        GmLive<CFormationFrame>::Add(this);
        if (PtMapHasStartButton()) {
            const FrameId b = FrameCreate(frame, kStartStyle, PT_FORM_CHILD_START, UiCtlBtnProc, 0, u"BtnStart");
            FrameSetHandlerFlags(b, UiCtlBtnProc, kStartFlags, kStartFlags);
            for (uint32_t m : kStartNotes) FrameRegisterBroadcast(frame, m);
            started = true;
            RefreshStart();
        }
        if (GmStartMenuIsSlotUsable(PT_FORM_START_MENU_SLOT)) {
            // Static because its address is passed as the button's creation parameter.
            static const uint32_t kType = PT_BUTTON_ACTION_B;
            const FrameId b = FrameCreate(frame, kPaneStyle, PT_FORM_CHILD_ACTION, PtPartyButtonProc,
                                          reinterpret_cast<uintptr_t>(&kType), u"BtnSearch");
            FrameEnable(b, !PyCliIsBusy());
            action = true;
            // The start notes already include the busy note, so it is registered separately just
            // when there is no start button. TearDown makes the same distinction.
            if (!started) FrameRegisterBroadcast(frame, PY_CLI_NOTE_BUSY);
        }
        // On maps without parties the pane ends up with at most the start and action buttons, and
        // party stays false.
        if (!PtMapAllowsParty()) return;
        const FrameId invite = FrameCreate(frame, kPaneStyle, PT_FORM_CHILD_INVITE, PtInviteProc, 0, u"Invite");
        FrameAddHandler(invite, UiCtlPanelProc, 0);
        static const uint32_t kRemove = PT_BUTTON_REMOVE, kLeave = PT_BUTTON_LEAVE;
        FrameCreate(frame, kPaneStyle, PT_FORM_CHILD_REMOVE, PtPartyButtonProc, reinterpret_cast<uintptr_t>(&kRemove),
                    u"BtnRemove");
        FrameCreate(frame, kPaneStyle, PT_FORM_CHILD_LEAVE, PtPartyButtonProc, reinterpret_cast<uintptr_t>(&kLeave),
                    u"BtnLeave");
        const FrameId join = FrameCreate(frame, kPaneStyle, PT_FORM_CHILD_JOIN, PtJoinProc, 0, u"Join");
        FrameAddHandler(join, UiCtlPanelProc, 0);
        FrameCreate(frame, kSeparatorStyle, PT_FORM_CHILD_SEPARATOR, UiCtlDividerProc, 0, u"Separator");
        // The join pane is shown while its list holds a party; the list may
        // have told so already while it was made.
        ShowJoin(PtJoinSelectedParty(join) != 0);
        // Run once by hand before the notes are registered, to create the selector if the
        // character has one now.
        UpdateModeSelector();
        for (uint32_t m : kPartyNotes) FrameRegisterBroadcast(frame, m);
        party = true;
    }
    void TearDown() {
        auto& all = GmLive<CFormationFrame>::All();
        // Relies on the entry Init added, as erasing end() is undefined.
        all.erase(std::find(all.begin(), all.end(), this));
        if (started)
            for (uint32_t m : kStartNotes) FrameUnregisterBroadcast(frame, m);
        else if (action)
            FrameUnregisterBroadcast(frame, PY_CLI_NOTE_BUSY);
        if (party)
            for (uint32_t m : kPartyNotes) FrameUnregisterBroadcast(frame, m);
    }

    // Brings the start button in line with leadership, the busy state and the state bits. Losing
    // leadership disables it and frees its room; a pending proposal or start just hides it, so the
    // pane does not jump.
    void RefreshStart() {
        const FrameId b = Child(frame, PT_FORM_CHILD_START);
        if (!b) return;
        const bool enabled = PyCliIsLeader() && !PyCliIsBusy();
        if (FrameIsEnabled(b) != enabled) {
            FrameEnable(b, enabled);
            FrameInvalidateLayout(frame);
        }
        FrameShow(b, !(state & (PT_FORM_STATE_PROPOSAL | PT_FORM_STATE_STARTING)));
        // The label function returns 0 under the same condition that disables the button, so a
        // disabled button keeps its old text.
        if (enabled) CtlBtnSetText(b, TextEncodeId(PtFormationStartLabel()));
    }
    void RefreshAction() {
        if (const FrameId b = Child(frame, PT_FORM_CHILD_ACTION)) FrameEnable(b, !PyCliIsBusy());
    }
    // Creates or destroys the selector as the character gains or loses it, so it may be called at
    // any moment after Init. For members who do not lead, and while busy, it is hidden but keeps
    // its room.
    void UpdateModeSelector() {
        FrameId mode = Child(frame, PT_FORM_CHILD_MODE);
        if (!CharCliHasModeSelector()) {
            if (mode) {
                FrameDestroy(mode);
                FrameInvalidateLayout(frame);
            }
            return;
        }
        if (!mode) {
            mode = FrameCreate(frame, kPaneStyle, PT_FORM_CHILD_MODE, PtModeSelectorProc, 0, u"Mode");
            FrameInvalidateLayout(frame);
        }
        FrameShow(mode, PyCliIsLeader() && !PyCliIsBusy());
        FrameSendMessage(mode, PT_MODE_MSG_REFRESH, 0, 0);
    }
    void ShowJoin(bool on) {
        const FrameId join = Child(frame, PT_FORM_CHILD_JOIN), sep = Child(frame, PT_FORM_CHILD_SEPARATOR);
        // The enabled state is the record of whether the pane is shown. Returning on no change
        // keeps the parent from hearing about the same switch twice.
        if (!join || FrameIsEnabled(join) == on) return;
        FrameEnable(join, on);
        if (sep) FrameEnable(sep, on);
        FrameInvalidateLayout(frame);
        // The parent gets the height of join pane plus separator, say 120 + 8 = 128, both on
        // showing and on hiding; the number carries no sign. It is passed as the address of a
        // local, valid just during the call.
        const float height = FrameMeasure(join, {0, 0}).height + (sep ? FrameMeasure(sep, {0, 0}).height : 0);
        FrameNotifyParent(frame, PT_FORM_NOTIFY_JOIN, reinterpret_cast<uintptr_t>(&height), 0);
    }
    void Confirm(uint32_t child, const TextWord* text) {
        // An older box under the same id goes first, so there is at most one box for each
        // question.
        if (const FrameId old = Child(frame, child)) FrameDestroy(old);
        // The box labels its buttons with texts 25 and 26 itself.
        UiCtlMsgBoxCreate(frame, UI_MSG_BOX_STYLE, child, text);
    }

    void OnStart() {
        const uint32_t    n = PtPartyMemberCount(0);
        const MissionDef* def = CurrentMission();
        const uint32_t    flags = MsCliGetMapFlags();
        // Asks first when the map wants the warning, allows parties and the party is below the
        // mission's limit. With a warnPartySize of 4, three members get the question and four
        // start at once.
        if (def && (flags & PT_MAP_FLAG_WARN_SMALL) && !(flags & PT_MAP_FLAG_NO_PARTY) && n < def->warnPartySize) {
            Confirm(PT_FORM_CHILD_CONFIRM_SMALL,
                    TextEncodeIdArgs(PT_FORM_TEXT_SMALL_PARTY, TEXT_PARAM_SEG1, TextEncodeId(def->nameTextId),
                                     TEXT_PARAM_NUM1, PtMapMaxPartySize(), TEXT_PARAM_NUM2, n, TEXT_PARAM_END));
            return;
        }
        Start(1);
    }
    // Sends the request that fits the map: queue maps enter or leave the queue, proposal maps
    // propose or start, others start or enter the mission. The argument matters just for entering
    // a mission. The state bit is set before the request goes out, so an answer that clears it
    // during the call is not overwritten afterwards.
    void Start(uint32_t a) {
        if (PtMapIsQueueMap()) {
            state |= PT_FORM_STATE_STARTING;
            // The same button serves both ways: with this flag set a click cancels, otherwise it
            // enters.
            if (PyCliTestFlag40()) PyCliBattleCancel();
            else PyCliBattleEnter();
        } else if (MsCliGetMapFlags() & PT_MAP_FLAG_PROPOSAL) {
            // A request already pending is started; without one a proposal is made first, and the
            // button hides under the proposal bit instead of the starting bit.
            if (PyCliHasPendingRequest()) {
                state |= PT_FORM_STATE_STARTING;
                PyCliRequestStart();
            } else {
                state |= PT_FORM_STATE_PROPOSAL;
                PyCliRequestProposal();
            }
        } else {
            state |= PT_FORM_STATE_STARTING;
            if (PyCliHasPendingRequest()) PyCliRequestStart();
            else PyCliRequestEnterMission(a);
        }
        RefreshStart();
    }

    // Handles the broadcast notes and returns false for messages it does not know, which Handle
    // then reports as unhandled.
    bool OnNote(uint32_t msg, uintptr_t w, uintptr_t l) {
        switch (msg) {
        case PT_NOTE_MODE_SELECTOR:
        case PY_CLI_NOTE_MODE: UpdateModeSelector(); break;
        case PT_NOTE_LEADERSHIP:
            RefreshStart();
            UpdateModeSelector();
            break;
        case PT_NOTE_QUEUED:
            if (pendingChoice) {
                const uint32_t choice = pendingChoice;
                // Cleared before sending, so a further queued note cannot send the same choice
                // again.
                pendingChoice = 0;
                PyCliSendQueueChoice(choice);
            } else if (w && Words(w)[0] == 1) {
                const uint32_t one[1] = {1};
                FrameBroadcast(PT_NOTE_QUEUE_ANSWER, reinterpret_cast<uintptr_t>(one), sizeof one);
            }
            break;
        case PY_CLI_NOTE_REFUSED:
            // A refusal also drops the held-back choice; otherwise the next queued note would send
            // it. The proposal bit is left as it is.
            pendingChoice = 0;
            state &= ~PT_FORM_STATE_STARTING;
            RefreshStart();
            break;
        case PY_CLI_NOTE_BUSY:
            state &= ~PT_FORM_STATE_STARTING;
            RefreshStart();
            RefreshAction();
            // Without party there is no mode selector in this pane, and this call would create
            // one.
            if (party) UpdateModeSelector();
            break;
        case PT_NOTE_PROPOSAL:
            // The start attempt has become a proposal: one bit replaces the other, so the start
            // button stays hidden while the parent is told.
            state = (state & ~PT_FORM_STATE_STARTING) | PT_FORM_STATE_PROPOSAL;
            RefreshStart();
            FrameNotifyParent(frame, PT_FORM_NOTIFY_PROPOSAL, w, l);
            break;
        case PT_NOTE_START_CONFIRM: {
            state &= ~PT_FORM_STATE_STARTING;
            RefreshStart();
            // The text begins at the third word, so 12 bytes are the least accepted. The starting
            // bit is cleared above in any case, even when no box follows because the player does
            // not lead or the kind is 8.
            if (!w || l < 3 * sizeof(uint32_t) || !PyCliIsLeader() || Words(w)[1] == kConfirmKindSilent) break;
            // The text comes from the server: an empty or malformed one is
            // refused with a log rather than shown.
            const auto* text = reinterpret_cast<const TextWord*>(Words(w) + 2);
            if (!*text || !TextIsValid(text)) {
                LogMsgA(LOG_LEVEL_ERROR, "Party window: start confirmation without a valid text ignored");
                break;
            }
            Confirm(PT_FORM_CHILD_CONFIRM_TEXT, text);
            break;
        }
        case PT_NOTE_QUEUE_CHOICE: {
            if (!w) break;
            const uint32_t choice = Words(w)[0];
            if (PyCliTestFlag40()) {
                PyCliSendQueueChoice(choice);
                const uint32_t zero[1] = {0};
                FrameBroadcast(PT_NOTE_QUEUE_ANSWER, reinterpret_cast<uintptr_t>(zero), sizeof zero);
            } else {
                // Stored before the button is activated, because the queued note that follows a
                // successful entry is what sends it.
                pendingChoice = choice;
                if (const FrameId b = Child(frame, PT_FORM_CHILD_START)) FrameSendMessage(b, CTL_BTN_ACTIVATE, 0, 0);
            }
            break;
        }
        default: return false;
        }
        return true;
    }

    void OnChild(const FrameNotifyRecord* n) {
        switch (n->childId) {
        case PT_FORM_CHILD_START:
            // Goes through OnStart, which may ask about a small party; the confirmation boxes call
            // Start directly, so the question is not repeated.
            if (n->code == kBtnClicked) OnStart();
            break;
        case PT_FORM_CHILD_REMOVE:
        case PT_FORM_CHILD_LEAVE:
            if (n->code == PT_BUTTON_NOTIFY_REFRESHED) FrameNotifyParent(frame, PT_FORM_NOTIFY_LAYOUT, 0, 0);
            break;
        case PT_FORM_CHILD_INVITE:
            if (n->code == 6 && n->wparam) {
                // The selection pointer is passed on during the notice itself and still points
                // into the invitation line's member.
                if (const FrameId b = Child(frame, PT_FORM_CHILD_REMOVE))
                    FrameSendMessage(b, PT_BUTTON_MSG_SELECTION, n->wparam, 0);
            } else if (n->code == 7) {
                FrameNotifyParent(frame, PT_FORM_NOTIFY_LAYOUT, 0, 0);
            }
            break;
        case PT_FORM_CHILD_JOIN:
            if (n->code == PT_JOIN_NOTIFY_COUNT) ShowJoin(n->wparam != 0);
            break;
        case PT_FORM_CHILD_CONFIRM_TEXT:
            // Confirming the server's text starts with 0, while the plain and small-party starts
            // use 1; the value reaches the mission request alone.
            if (n->code == kConfirmed) Start(0);
            break;
        case PT_FORM_CHILD_CONFIRM_SMALL:
            if (n->code == kConfirmed) Start(1);
            break;
        default: break;
        }
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        switch (rec->msg) {
        case PT_FORM_MSG_STATE: {
            auto* reply = reinterpret_cast<uint32_t*>(w);
            ASSERT_AT(reply != nullptr, kSource, 480);
            // The answer is 3 on maps without parties, 4 while the join pane is enabled and 2
            // otherwise.
            const FrameId join = Child(frame, PT_FORM_CHILD_JOIN);
            *reply = !PtMapAllowsParty() ? 3 : (join && FrameIsEnabled(join)) ? 4 : 2;
            break;
        }
        case PT_FORM_MSG_INVITE_HEIGHT: {
            auto*         reply = reinterpret_cast<float*>(w);
            const FrameId invite = Child(frame, PT_FORM_CHILD_INVITE);
            // Without an invitation line, as on maps without parties, the height is 0.
            if (reply) *reply = invite ? FrameMeasure(invite, {0, 0}).height : 0;
            break;
        }
        case PT_FORM_MSG_ENTER_MAP: {
            ASSERT_AT(w != 0, kSource, 492);
            // The payload is two words: the map, which must lie inside the mission table, and a
            // second word passed on with the request.
            const uint32_t map = Words(w)[0];
            ASSERT_AT(map < MISSION_MAP_COUNT, kSource, 494);
            // Entering ends the proposal, so its bit gives way to the starting bit and the start
            // button stays hidden.
            state = (state & ~PT_FORM_STATE_PROPOSAL) | PT_FORM_STATE_STARTING;
            PyCliRequestEnterMap(map, Words(w)[1], 0);
            RefreshStart();
            break;
        }
        case PT_FORM_MSG_WAITING:
            // A nonzero word sets the proposal bit and zero clears it; the starting bit is not
            // touched, so the button may stay hidden after a clear.
            state = w ? state | PT_FORM_STATE_PROPOSAL : state & ~PT_FORM_STATE_PROPOSAL;
            RefreshStart();
            break;
        case FRAME_MSG_NOTIFY:
            if (w) OnChild(reinterpret_cast<const FrameNotifyRecord*>(w));
            break;
        default:
            if (!OnNote(rec->msg, w, l)) return false;
            break;
        }
        *result = 0;
        return true;
    }
};
}  // namespace

uint32_t PtFormationStartLabel() {
    // The same test as in RefreshStart; 0 means there is no label to show.
    if (!PyCliIsLeader() || PyCliIsBusy()) return 0;
    const uint32_t flags = MsCliGetMapFlags(), type = MsCliGetMapType();
    // Tested before the map type, so a queue map that also has the proposal flag gets the proposal
    // label.
    if (flags & PT_MAP_FLAG_PROPOSAL) return PT_FORM_TEXT_PROPOSAL;
    if (PtMapIsQueueMap()) return type == 15 ? PT_FORM_TEXT_QUEUE_15 : PT_FORM_TEXT_QUEUE_4;
    if (type == PT_MAP_TYPE_ARENA) return PT_FORM_TEXT_ARENA;
    return (flags & PT_MAP_FLAG_START_ALT) ? PT_FORM_TEXT_START_ALT : PT_FORM_TEXT_START;
}

uint32_t PtFormationState(FrameId pane) {
    const CFormationFrame* f = GmLive<CFormationFrame>::Find(pane);
    // The pane must be live, between its Init and its TearDown.
    ASSERT(f != nullptr);
    return f->state;
}

uint32_t PtFormationProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Layout and size are answered here from the frame's children, without the pane object; other
    // messages, and these two without a record or frame, go to the instance.
    if (rec->msg == FRAME_MSG_CLIENT_RECT && w && rec->frame) {
        const auto* i = reinterpret_cast<const FrameClientInfo*>(w);
        FormationLayout(rec->frame, {i->left, i->bottom, i->right, i->top});
        return 0;
    }
    if (rec->msg == FRAME_MSG_SIZE_QUERY && w && rec->frame) {
        auto*           q = reinterpret_cast<FrameSizeQuery*>(w);
        // Only the available width matters; the height follows from the children.
        const FrameSize s = FormationMeasure(rec->frame, q->availWidth);
        q->answer[0] = s.width;
        q->answer[1] = s.height;
        return 0;
    }
    return CtlInstance<CFormationFrame>::Proc(rec, w, l);
}

uint32_t PtInviteProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLIENT_RECT && w && rec->frame) {
        const auto* i = reinterpret_cast<const FrameClientInfo*>(w);
        InviteLayout(rec->frame, {i->left, i->bottom, i->right, i->top}, nullptr);
        return 0;
    }
    if (rec->msg == FRAME_MSG_SIZE_QUERY && w && rec->frame) {
        auto*     q = reinterpret_cast<FrameSizeQuery*>(w);
        // Must start at zero, because InviteLayout adds to the height it finds.
        FrameSize extent{0, 0};
        InviteLayout(rec->frame, {0, 0, q->availWidth, q->availHeight}, &extent);
        q->answer[0] = extent.width;
        q->answer[1] = extent.height;
        return 0;
    }
    return CtlInstance<CInviteFrame>::Proc(rec, w, l);
}
