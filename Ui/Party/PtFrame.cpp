/*
 * Builds a single content pane from the instance type and observer mode, then links that pane with
 * the parent. Requests from above are handed down under the pane's own message numbers;
 * notifications from the pane are either renumbered and passed up or answered here with a new
 * title, tint or size. Title and size are worked out afresh from the child pane and the client
 * state, with no copy kept here. The observed team is kept as the observe pane's user data. Create
 * must add the dialog handler before the first tint is sent.
 */
#include "Ui/Party/PtFrame.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/RtlMath.h"
#include "Client/Const/Const.h"
#include "Client/State/MsCli.h"
#include "Client/State/MsCliTeam.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Party/PlaceholderPtPanes.h"
#include "Ui/Party/PtFormation.h"
#include "Ui/Party/PtRoster.h"
#include "Ui/Party/PtUtil.h"

namespace {

FrameId Child(FrameId frame, uint32_t id) { return FrameGetChild(frame, id); }

// The pane that exists: the first of children 0, 1, 2.
FrameId Pane(FrameId frame) {
    // Create makes just one of the three panes, so the order of this search has no effect while
    // that holds.
    for (uint32_t id : {PT_FRAME_CHILD_ROSTER, PT_FRAME_CHILD_FORMATION, PT_FRAME_CHILD_OBSERVE})
        if (const FrameId c = Child(frame, id)) return c;
    return 0;
}

// Answers 0 both for party id 0 and for a party that has no team, and PtFrameSetTint takes 0 as
// "no tint", so callers need no check of their own.
uint32_t TeamColour(uint32_t teamParty) {
    void* team = teamParty ? MsCliFindTeam(teamParty, 0) : nullptr;
    return team ? MsCliTeamGetColor(team) : 0;
}

void SendTint(FrameId frame, uint32_t colour) {
    // The background message belongs to the dialog handler, so a tint sent before Create has added
    // that handler stops here. The colour travels as the address of this parameter, which is valid
    // only during the send.
    ASSERT(FrameHasHandler(frame, UiCtlDlgProc));
    FrameSendMessage(frame, UI_DLG_MSG_SET_BACKGROUND, reinterpret_cast<uintptr_t>(&colour), 0);
}

// Party colours run from 1 to 7; a higher index (the random tint's 8, or a
// team colour from the match feed) takes the last one.
uint32_t PartyColour(uint32_t index) { return ConstColorGetPartyColor(index > 7 ? 7 : index); }

// Replaces the top byte and keeps the lower three: 0xFF204060 becomes 0xBE204060.
uint32_t WithAlpha(uint32_t colour) { return (colour & 0x00FFFFFFu) | uint32_t(PT_FRAME_TINT_ALPHA) << 24; }

// The team is stored first because PtFrameUpdateTitle reads it back from the pane's user data;
// updating the title earlier would show the previous team.
void SetObservedTeam(FrameId frame, uint32_t team) {
    if (const FrameId observe = Child(frame, PT_FRAME_CHILD_OBSERVE)) FrameSetUserData(observe, team);
    PtFrameSetTint(frame, TeamColour(team));
    PtFrameUpdateTitle(frame);
}

void Create(FrameId frame) {
    const uint32_t instance = MsCliGetInstanceType();
    const bool observing = MsCliIsObserving() != 0;
    const bool allows = PtMapAllowsParty();
    // Observing or any nonzero instance type gets the free chrome whatever the map allows. The
    // fixed chrome is left for instance type 0 on a map without parties, the same condition that
    // sets the fixed size at the end of this method; change both together.
    const uint32_t chrome = (instance != 0 || observing) ? PT_FRAME_CHROME_FREE
                            : allows                     ? PT_FRAME_CHROME_PARTY
                                                         : PT_FRAME_CHROME_FIXED;
    FrameAddHandler(frame, UiCtlDlgProc, chrome);

    // Observing is tested first, so an observer in an instance of type 1 gets the observe pane and
    // not the roster. Every other type falls to the formation pane.
    if (observing) {
        FrameCreate(frame, PT_FRAME_STYLE_PANE, PT_FRAME_CHILD_OBSERVE, PtPlaceholderObserveProc, 0, u"Observe");
    } else if (instance == 1) {
        // Static, so that the address handed to the roster stays valid after Create returns.
        static const uint32_t ownParty = 0;
        CtlViewContent content{0, PtRosterProc, reinterpret_cast<uintptr_t>(&ownParty)};
        FrameCreate(frame, PT_FRAME_STYLE_ROSTER, PT_FRAME_CHILD_ROSTER, CtlViewProc,
                    reinterpret_cast<uintptr_t>(&content), u"Roster");
    } else {
        FrameCreate(frame, PT_FRAME_STYLE_PANE, PT_FRAME_CHILD_FORMATION, PtFormationProc, 0, u"Formation");
    }

    if (observing) {
        const FrameId observe = Child(frame, PT_FRAME_CHILD_OBSERVE);
        // While the pane's user data is 0 the window stays untinted; a later team notification
        // sets the colour through SetObservedTeam.
        PtFrameSetTint(frame, TeamColour(observe ? uint32_t(FrameGetUserData(observe)) : 0));
    } else if (instance == 1) {
        const uint32_t party = PyCliGetMyPartyId();
        ASSERT(party != 0);  // the game view makes the window only for a party
        PtFrameSetTint(frame, TeamColour(party));
    }
    PtFrameUpdateTitle(frame);

    FrameRegisterBroadcast(frame, PT_NOTE_RANDOM_TINT);
    PtRegisterPartyMembershipMsgs(frame);

    if (instance == 0 && !observing && !allows) {
        FrameSetMinSize(frame, {float(PT_FRAME_FIXED_WIDTH), float(PT_FRAME_MIN_HEIGHT)});
        const FrameSize size = FrameMeasure(frame, {float(PT_FRAME_FIXED_WIDTH), 0});
        FrameSetSize(frame, size);
    }
}

void ChildNotify(FrameId frame, const FrameNotifyRecord* n, uintptr_t lparam) {
    // Codes have a meaning only together with the child: 6 is a proposal from the formation pane
    // but a team from the observe pane.
    switch (n->childId) {
    case PT_FRAME_CHILD_ROSTER:
        // The view is asked whether its content size really changed, so a layout that leaves the
        // size alone does not resize the window.
        if (n->code == PT_ROSTER_NOTIFY_LAYOUT) {
            uint32_t changed = 0;
            FrameSendMessage(n->frame, PT_PANE_MSG_CONTENT_CHANGED, reinterpret_cast<uintptr_t>(&changed), 0);
            if (changed) PtFrameFitToContent(frame);
        }
        break;
    case PT_FRAME_CHILD_FORMATION:
        // The pane's code 6 goes up as 8, because 6 already means the close query to the parent.
        // Codes 7 and 8 just refit; the height that comes with 7 is not read, since the refit
        // measures the pane itself.
        if (n->code == 6) FrameNotifyParent(frame, PT_NOTIFY_PROPOSAL, n->wparam, lparam);
        else if (n->code == 7 || n->code == 8) PtFrameFitToContent(frame);
        break;
    case PT_FRAME_CHILD_OBSERVE:
        if (n->code == PT_PANE_NOTIFY_TEAM) SetObservedTeam(frame, uint32_t(n->wparam));
        else if (n->code == 7) FrameNotifyParent(frame, PT_NOTIFY_OBSERVE_SWITCH, n->wparam, lparam);
        else if (n->code == PT_PANE_NOTIFY_RESIZED) PtFrameFitToContent(frame);
        break;
    default: break;
    }
}

void Forward(FrameId frame, uint32_t child, uint32_t msg, uintptr_t w) {
    if (const FrameId c = Child(frame, child)) FrameSendMessage(c, msg, w, 0);
}

}  // namespace

void PtFrameSetTint(FrameId frame, uint32_t colourIndex) {
    // Index 0 bypasses WithAlpha on purpose: it would turn 0 into 0xBE000000, a nearly opaque
    // black, instead of no tint.
    SendTint(frame, colourIndex ? WithAlpha(PartyColour(colourIndex)) : 0);
}

void PtFrameUpdateTitle(FrameId frame) {
    const TextWord* title = nullptr;
    // An observe pane with team 0 leaves the title null, as does a map without parties, and both
    // end with the plain title below.
    if (const FrameId observe = Child(frame, PT_FRAME_CHILD_OBSERVE)) {
        if (const uint32_t team = uint32_t(FrameGetUserData(observe))) title = PtTeamTitleText(team);
    } else if (PtMapAllowsParty() && Child(frame, PT_FRAME_CHILD_FORMATION)) {
        title = TextEncodeIdArgs(PT_FRAME_TEXT_TITLE_COUNT, TEXT_PARAM_NUM1, PtPartyMemberCount(0), TEXT_PARAM_NUM2,
                                 PtMapMaxPartySize(), TEXT_PARAM_END);
    }
    if (!title) title = TextEncodeId(PT_FRAME_TEXT_TITLE);
    FrameSetTitle(frame, title);
    // The hotkey is added to the title only in instance type 1, and only if the action has a key
    // bound.
    if (MsCliGetInstanceType() != 1) return;
    uint32_t iterator = 0, slot = 0;
    if (FrameFindKeyTableEntry(PT_FRAME_ACTION_HOTKEY, &iterator, &slot))
        FrameSetTitleHotkey(frame, ConstKeyGetName(slot));
}

void PtFrameFitToContent(FrameId frame) {
    float minHeight = PT_FRAME_MIN_HEIGHT;
    FrameId pane = 0;
    float scrolled = 0;
    if ((pane = Child(frame, PT_FRAME_CHILD_FORMATION)))
        FrameSendMessage(pane, PT_PANE_MSG_FORMATION_HEIGHT, reinterpret_cast<uintptr_t>(&scrolled), 0);
    else if ((pane = Child(frame, PT_FRAME_CHILD_OBSERVE)))
        FrameSendMessage(pane, PT_PANE_MSG_OBSERVE_HEIGHT, reinterpret_cast<uintptr_t>(&scrolled), 0);
    // The roster part can scroll, so it is taken out of the pane's natural height and 100 is kept
    // for it: a pane of 420 with a roster of 300 gives a minimum of 220. With the roster view as
    // content, no pane is found here and the minimum stays 50.
    if (pane) minHeight = FrameMeasure(pane, {0, 0}).height - scrolled + 100;
    const float minW = float(MathRoundToUnsigned(PT_FRAME_MIN_WIDTH));
    const float minH = float(MathRoundToUnsigned(minHeight));
    FrameSetMinSize(frame, {minW, minH});
    FramePoint pos{};
    FrameSize size{}, parent{};
    uint32_t anchors = 0;
    FrameGetGeometry(frame, &pos, &size, &parent, &anchors);
    // The minimum is already set at this point; without a width there is nothing to measure the
    // height against.
    if (size.width == 0) return;
    const FrameSize wanted = FrameMeasure(frame, {size.width, 0});
    // The measured size replaces the current one, so the window can shrink as well as grow, but
    // not below the minimum.
    FrameSetSize(frame, {wanted.width > minW ? wanted.width : minW, wanted.height > minH ? wanted.height : minH});
}

uint32_t PtFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    // The parent's answer is returned as this window's own.
    case FRAME_MSG_CLOSE_QUERY: return FrameNotifyParent(frame, PT_NOTIFY_CLOSE_QUERY, 0, w);
    case FRAME_MSG_CREATE: Create(frame); break;
    case FRAME_MSG_DESTROY:
        FrameUnregisterBroadcast(frame, PT_NOTE_RANDOM_TINT);
        PtUnregisterPartyMembershipMsgs(frame);
        break;
    case FRAME_MSG_NOTIFY:
        if (w) ChildNotify(frame, reinterpret_cast<const FrameNotifyRecord*>(w), l);
        return 0;
    case FRAME_MSG_SIZE_QUERY: {
        const FrameId pane = Pane(frame);
        ASSERT(pane != 0);
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        if (!q || !q->answer) return 0;
        const FrameSize s = FrameMeasure(pane, {q->availWidth, q->availHeight});
        q->answer[0] = s.width;
        q->answer[1] = s.height;
        return 0;
    }
    case PT_MSG_QUERY_STATE: {
        auto* reply = reinterpret_cast<uint32_t*>(w);
        ASSERT(reply != nullptr);
        // The formation pane uses the same number for its state query and writes the reply itself;
        // the other panes are answered here, 1 for observing and 0 for the roster.
        if (const FrameId formation = Child(frame, PT_FRAME_CHILD_FORMATION)) {
            FrameSendMessage(formation, PT_MSG_QUERY_STATE, w, l);
            return 0;
        }
        *reply = Child(frame, PT_FRAME_CHILD_OBSERVE) ? 1 : 0;
        return 0;
    }
    // The numbers differ between window and pane: 71 becomes 72 here, and 72 becomes 71 for the
    // observe pane. Sent on unchanged, 71 would reach the formation pane as its height query.
    case PT_MSG_ENTER_MAP: Forward(frame, PT_FRAME_CHILD_FORMATION, PT_PANE_MSG_ENTER_MAP, w); return 0;
    case PT_MSG_OBSERVE_TEAM: Forward(frame, PT_FRAME_CHILD_OBSERVE, PT_PANE_MSG_OBSERVE_TEAM, w); return 0;
    case PT_MSG_SET_WAITING: Forward(frame, PT_FRAME_CHILD_FORMATION, PT_MSG_SET_WAITING, w); return 0;
    case PT_NOTE_RANDOM_TINT:
        // Draws 1 to 8; since 8 is cut to 7, colour 7 comes up twice as often as the others.
        SendTint(frame, WithAlpha(PartyColour((RandGet() & 7) + 1)));
        return 0;
    default:
        if (PtIsPartyMembershipMsg(rec->msg)) {
            const auto* words = reinterpret_cast<const uint32_t*>(w);
            // The title counts only the own party, which has id 0 here, so changes to other
            // parties leave it alone. The length is checked before the first word is read.
            if (words && l >= 4 && words[0] == 0) PtFrameUpdateTitle(frame);
            PtFrameFitToContent(frame);
            return 0;
        }
        break;
    }
    // Creation and destruction also arrive here after their own work, so the next handler sees
    // them too.
    return FrameCallNext(rec, w, l);
}
