/*
 * Lists the inviting parties and lets a leader answer the selected one. PtJoinProc handles placing
 * and measuring itself, from the child frames alone, and hands the other messages to the
 * CJoinFrame instance. The roster in the view owns the selection; it is asked for each time and no
 * copy is kept here. A selection change or the leadership broadcast runs Refresh, which decides
 * whether the buttons are visible and enabled. A click runs Answer, which calls the party client
 * and hides both buttons until a Refresh shows them again.
 */
#include "Ui/Party/PtJoin.h"

#include "Base/rtl/AssertAt.h"
#include "Client/State/PyCli.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Party/PtRoster.h"
#include "Ui/Party/PtUtil.h"

namespace {
constexpr const char* kSource = "PtJoin";
constexpr uint32_t    kButtonStyle = 0x20300, kViewStyle = 0x20200;
constexpr uint32_t    kPlaceButton = 0x103, kPlaceFill = 0x60, kMeasureView = 0x121;
constexpr uint32_t    kButtonClicked = 6;
constexpr float       kButtonWidth = 100;

FramePlaceRequest ButtonSize() { return FramePlaceRequest{4, kButtonWidth, 0, 0, 0, 0, 0}; }

// Places (or, with `extent`, measures) the buttons from the bottom up, then
// the list in what is left; a disabled button takes no room.
void Layout(FrameId frame, FrameRect r, FrameSize* extent) {
    // Each placement works on the same rectangle, so the order of the ids sets the order on
    // screen: decline lies at the bottom, accept above it. The view must come last to get the
    // remainder.
    for (uint32_t id : {uint32_t(PT_JOIN_CHILD_DECLINE), uint32_t(PT_JOIN_CHILD_ACCEPT)}) {
        const FrameId b = FrameGetChild(frame, id);
        if (!FrameIsEnabled(b)) continue;
        FramePlaceRequest size = ButtonSize();
        if (extent) FramePlaceMeasure(b, kPlaceButton, &r, &size, extent);
        else FramePlace(b, kPlaceButton, &r, &size);
    }
    const FrameId view = FrameGetChild(frame, PT_JOIN_CHILD_VIEW);
    if (extent) FramePlaceMeasure(view, kMeasureView, &r, nullptr, extent);
    else FramePlace(view, kPlaceFill, &r, nullptr);
}

class CJoinFrame : public CCtlDialog {
public:
    // Refresh fetches both buttons by id, so they have to exist before it runs, whether from here
    // or through a selection notification from the list.
    void Init(uintptr_t) {
        MakeButton(PT_JOIN_CHILD_ACCEPT, PT_JOIN_TEXT_ACCEPT, u"BtnAccept");
        MakeButton(PT_JOIN_CHILD_DECLINE, PT_JOIN_TEXT_DECLINE, u"BtnDecline");
        static const uint32_t kNoParty = 0;
        CtlViewContent        content{PT_ROSTER_STYLE_INVITATIONS, PtRosterProc, reinterpret_cast<uintptr_t>(&kNoParty)};
        FrameCreate(frame, kViewStyle, PT_JOIN_CHILD_VIEW, CtlViewProc, reinterpret_cast<uintptr_t>(&content),
                    u"Parties");
        FrameRegisterBroadcast(frame, PT_NOTE_LEADERSHIP);
        Refresh();
    }
    void TearDown() { FrameUnregisterBroadcast(frame, PT_NOTE_LEADERSHIP); }

    void MakeButton(uint32_t id, uint32_t text, const char16_t* name) {
        const FrameId b =
            FrameCreate(frame, kButtonStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
        FrameSetHandlerFlags(b, UiCtlBtnProc, UI_BTN_FLAT, UI_BTN_FLAT);
        // Starts hidden; Refresh alone decides when the button appears.
        FrameShow(b, false);
    }

    // The buttons are shown to the leader while a party is selected; they
    // take part in the layout exactly while the player leads.
    void Refresh() {
        const bool leading = PyCliIsLeader() != 0;
        // Visibility and enabling are separate because Layout looks only at enabling. A leader
        // with nothing selected has hidden buttons that still hold their room, so the list does
        // not jump when a party is selected. For other members both are disabled and the list
        // takes the whole pane.
        const bool shown = leading && PtJoinSelectedParty(frame) != 0;
        bool       relayout = false;
        for (uint32_t id : {uint32_t(PT_JOIN_CHILD_ACCEPT), uint32_t(PT_JOIN_CHILD_DECLINE)}) {
            const FrameId b = FrameGetChild(frame, id);
            FrameShow(b, shown);
            // Only a change of leadership alters the room the buttons need, so the layout is
            // invalidated at most once, and not on every selection.
            if (FrameIsEnabled(b) != leading) {
                FrameEnable(b, leading);
                relayout = true;
            }
        }
        if (relayout) FrameInvalidateLayout(frame);
    }

    void Answer(bool accept) {
        // With no selection nothing is sent, but the buttons are hidden all the same. They stay
        // enabled, so the list keeps its place until the answer arrives.
        const uint32_t party = PtJoinSelectedParty(frame);
        if (party) {
            if (accept) PyCliAcceptInvitation(party);
            else PyCliDeclineInvitation(party);
        }
        // The party client's answer takes the party off the list and the
        // roster selects its neighbour, which shows the buttons again.
        FrameShow(FrameGetChild(frame, PT_JOIN_CHILD_ACCEPT), false);
        FrameShow(FrameGetChild(frame, PT_JOIN_CHILD_DECLINE), false);
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case PT_NOTE_LEADERSHIP: Refresh(); break;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (!n) break;
            // The child is tested along with the code, since code values are set by each kind of
            // control and may coincide. The count is passed to the parent with its value
            // unchanged.
            if (n->childId == PT_JOIN_CHILD_VIEW && n->code == PT_ROSTER_NOTIFY_COUNT)
                FrameNotifyParent(frame, PT_JOIN_NOTIFY_COUNT, n->wparam, 0);
            else if (n->childId == PT_JOIN_CHILD_VIEW && n->code == PT_ROSTER_NOTIFY_SELECTION)
                Refresh();
            else if (n->code == kButtonClicked && n->childId == PT_JOIN_CHILD_ACCEPT)
                Answer(true);
            else if (n->code == kButtonClicked && n->childId == PT_JOIN_CHILD_DECLINE)
                Answer(false);
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }
};
}  // namespace

uint32_t PtJoinSelectedParty(FrameId join) {
    const FrameId view = FrameGetChild(join, PT_JOIN_CHILD_VIEW);
    if (!view) return 0;
    // Zeroed first, so if nothing fills in the reply it reads as not valid and the answer is 0.
    PtSelection sel{};
    FrameSendMessage(view, PT_ROSTER_MSG_SELECTION, reinterpret_cast<uintptr_t>(&sel), 0);
    if (!sel.valid) return 0;
    // This list holds inviting parties only, and an id of 0 would look like "none selected" to the
    // callers.
    ASSERT_AT(sel.kind == PT_SEL_INVITING && sel.id != 0, kSource, 120);
    return uint32_t(sel.id);
}

uint32_t PtJoinProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Placing and measuring go through the same Layout, so the size reported always fits the
    // arrangement used later. A message without a record falls through to the instance.
    if (rec->msg == FRAME_MSG_CLIENT_RECT && w && rec->frame) {
        const auto* i = reinterpret_cast<const FrameClientInfo*>(w);
        Layout(rec->frame, {i->left, i->bottom, i->right, i->top}, nullptr);
        return 0;
    }
    if (rec->msg == FRAME_MSG_SIZE_QUERY && w && rec->frame) {
        auto*     q = reinterpret_cast<FrameSizeQuery*>(w);
        FrameSize extent{0, 0};
        // Measures within the offered size, starting from an empty extent that Layout's measuring
        // calls fill in; no child is moved.
        Layout(rec->frame, {0, 0, q->availWidth, q->availHeight}, &extent);
        q->answer[0] = extent.width;
        q->answer[1] = extent.height;
        return 0;
    }
    return CtlInstance<CJoinFrame>::Proc(rec, w, l);
}
