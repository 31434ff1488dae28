/*
 * Runs two kinds of party rows, both built from a creation parameter whose entry starts with the
 * row's agent. Each message first goes through shared code that places, measures and shows the
 * row's children, and what that leaves over reaches the row's own class. A henchman row passes
 * selection between its label and its parent. A team-agent row adds a numbered commander button,
 * which takes part only while the pet records hold its agent, and keeps it in step through
 * broadcasts shared with the rest of the interface.
 */
#include "Ui/Party/PtAgentRows.h"

#include "Base/rtl/AssertAt.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliPet.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Shell/Text.h"
#include "Ui/Party/PtCommanderButton.h"
#include "Ui/Party/PtUtil.h"

namespace {
constexpr const char* kSource = "PtAgentRows";
constexpr uint32_t    kPlaceFill = 0x60, kPlaceMeasure = 0x30, kPlaceButton = 0x94;

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

uint32_t AgentOf(uintptr_t creation) {
    const auto* p = reinterpret_cast<const PtRowParam*>(creation);
    ASSERT_AT(p != nullptr && p->entry != nullptr, kSource, 30);
    return p->entry[0];
}

// The status label reads its agent from the first word its parameter
// points at, during its creation.
FrameId MakeLabel(FrameId row, const uint32_t* agent) {
    return FrameCreate(row, PtRowLabelStyle(row) | 0x300, PT_ROW_CHILD_LABEL, PtRowLabelProc,
                       reinterpret_cast<uintptr_t>(agent), nullptr);
}

// Places (or, with `extent`, measures) the row's children: the commander
// button when it takes part, then the label in what is left.
void Layout(FrameId row, FrameRect r, FrameSize* extent) {
    const FrameId button = FrameGetChild(row, PT_ROW_CHILD_COMMANDER);
    // A disabled button takes no room, so the label then gets the whole rectangle. Enabling or
    // disabling it therefore needs a new layout, which Refresh asks for.
    if (button && FrameIsEnabled(button)) {
        if (extent) FramePlaceMeasure(button, kPlaceButton, &r, nullptr, extent);
        else FramePlace(button, kPlaceButton, &r, nullptr);
    }
    if (const FrameId label = FrameGetChild(row, PT_ROW_CHILD_LABEL)) {
        if (extent) FramePlaceMeasure(label, kPlaceMeasure, &r, nullptr, extent);
        else FramePlace(label, kPlaceFill, &r, nullptr);
    }
}

// The rows' own placement, size answer and show, ahead of the controller
// template (whose layout object holds nothing here).
bool RowMessage(FrameMsgRecord* rec, uintptr_t w, uint32_t* result) {
    if (rec->msg == FRAME_MSG_CLIENT_RECT && w) {
        const auto* i = reinterpret_cast<const FrameClientInfo*>(w);
        Layout(rec->frame, {i->left, i->bottom, i->right, i->top}, nullptr);
        *result = 0;
        return true;
    }
    if (rec->msg == FRAME_MSG_SIZE_QUERY && w) {
        auto*     q = reinterpret_cast<FrameSizeQuery*>(w);
        FrameSize extent{0, 0};
        Layout(rec->frame, {0, 0, q->availWidth, q->availHeight}, &extent);
        q->answer[0] = extent.width;
        q->answer[1] = extent.height;
        *result = 0;
        return true;
    }
    // Not consumed: the false below lets the controller template see the visibility change too.
    if (rec->msg == FRAME_MSG_VISIBILITY && rec->frame) PtRowShow(rec->frame, w != 0);
    return false;
}

// Selection runs both ways: the label's notice goes up to the parent as a PtSelection, and a
// selection message coming down sets the label's state.
class CHenchmanFrame : public CCtlDialog {
public:
    uint32_t agent = 0;

    void Init(uintptr_t creation) {
        agent = AgentOf(creation);
        // The agent must be set before this call, because the label reads it through this pointer
        // while it is being created.
        MakeLabel(frame, &agent);
    }
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        if (rec->msg == FRAME_MSG_NOTIFY && w) {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == PT_ROW_CHILD_LABEL && n->code == PT_ROW_LABEL_SELECTED) {
                const PtSelection sel{PT_SEL_HENCHMAN, n->wparam ? 1u : 0u, agent};
                FrameNotifyParent(frame, PT_ROW_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&sel), 0);
            }
            *result = 0;
            return true;
        }
        if (rec->msg == PT_ROW_MSG_SELECTION && w) {
            const auto* sel = reinterpret_cast<const PtSelection*>(w);
            // A selection for another kind or id leaves the label as it was, but the message still
            // counts as handled.
            if (sel->kind == PT_SEL_HENCHMAN && sel->id == agent)
                FrameSendMessage(FrameGetChild(frame, PT_ROW_CHILD_LABEL), PT_LABEL_MSG_SELECTED, sel->valid, 0);
            *result = 0;
            return true;
        }
        return false;
    }
};

class CTeamAgentFrame : public CCtlDialog {
public:
    uint32_t agent = 0;
    // Worked out by Refresh and handed to whoever sends PT_NOTE_PET_NUMBER for this agent.
    uint32_t commander = 0;
    // Set by the first Refresh that finds a pet record and not cleared afterwards, so the three
    // pet notes are registered once and TearDown unregisters them only if they were.
    bool     petSubscribed = false;

    void Init(uintptr_t creation) {
        agent = AgentOf(creation);
        MakeLabel(frame, &agent);
        const FrameId button = FrameCreate(frame, 0x300, PT_ROW_CHILD_COMMANDER, PtCommanderButtonProc, 0, nullptr);
        // Starts disabled so that a row without a pet record lays out as label only; the Refresh
        // below enables it if a record is found.
        FrameEnable(button, false);
        FrameRegisterBroadcast(frame, PT_NOTE_CHARACTER_CHANGED);
        // The parent gets no refresh notice while the row is still being created.
        Refresh(false);
    }
    void TearDown() {
        FrameUnregisterBroadcast(frame, PT_NOTE_CHARACTER_CHANGED);
        if (petSubscribed)
            for (uint32_t m : {PT_NOTE_PET_CLOSED, PT_NOTE_PET_OPENED, PT_NOTE_PET_NUMBER})
                FrameUnregisterBroadcast(frame, m);
    }

    // Brings the button's state, number and check mark in line with the pet records. It finds the
    // button by child id, so Init creates the button first.
    void Refresh(bool notify) {
        CharCliPetRecord pet;
        const bool       isPet = CharCliPetFind(agent, &pet) != 0;
        const FrameId    button = FrameGetChild(frame, PT_ROW_CHILD_COMMANDER);
        if (FrameIsEnabled(button) != isPet) {
            FrameEnable(button, isPet);
            FrameInvalidateLayout(frame);
        }
        if (!isPet) return;
        uint32_t cursor = 0, position = 0;
        bool     found = false;
        // Testing found first ends the loop on the match, which leaves position as the agent's
        // 1-based place among the pets.
        for (AgentId a; !found && (a = CharCliPetEnum(&cursor)) != 0;) {
            ++position;
            found = a == agent;
        }
        ASSERT_AT(found, kSource, 130);
        // Pets are numbered after the active heroes: with 3 active heroes, the second pet gets 2 +
        // 3 = 5.
        commander = position + CharCliHeroGetActiveCount();
        CtlBtnSetText(button, TextEncodeIdArgs(PT_COMMANDER_LABEL_TEXT, TEXT_PARAM_NUM1, commander, TEXT_PARAM_END));
        // Receivers answer through this pointer during the broadcast; with no answer it stays 0
        // and the button is unchecked.
        uint32_t          open = 0;
        const PtPetQuery  ask{agent, &open};
        FrameBroadcast(PT_NOTE_PET_OPEN_QUERY, reinterpret_cast<uintptr_t>(&ask), sizeof ask);
        FrameSendMessage(button, CTL_BTN_SET_CHECKED, open ? 1 : 0, 0);
        // Comes after the number is set, so a number query is not answered with the initial 0.
        if (!petSubscribed) {
            for (uint32_t m : {PT_NOTE_PET_CLOSED, PT_NOTE_PET_OPENED, PT_NOTE_PET_NUMBER}) FrameRegisterBroadcast(frame, m);
            petSubscribed = true;
        }
        if (notify) FrameNotifyParent(frame, PT_ROW_NOTIFY_REFRESHED, agent, 0);
    }

    // Broadcasts reach every registered row, so each case compares the agent before acting. The
    // listed messages end here with result 0 even when they concern another agent; the rest go on
    // to the template.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        switch (rec->msg) {
        case PT_NOTE_CHARACTER_CHANGED:
            if (w && Words(w)[0] == agent) Refresh(true);
            break;
        case PT_NOTE_PET_NUMBER: {
            const auto* q = reinterpret_cast<const PtPetQuery*>(w);
            // Only the row whose agent matches writes the reply; the others leave the asker's
            // value alone.
            if (q && q->agent == agent && q->reply) *q->reply = commander;
            break;
        }
        case PT_NOTE_PET_CLOSED:
        case PT_NOTE_PET_OPENED:
            if (w && Words(w)[0] == agent)
                FrameSendMessage(FrameGetChild(frame, PT_ROW_CHILD_COMMANDER), CTL_BTN_SET_CHECKED,
                                 rec->msg == PT_NOTE_PET_OPENED ? 1 : 0, 0);
            break;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Code 7 goes out as a click and 8 as a double click. The check mark is not touched
            // here; it follows the opened and closed notes.
            if (n && n->childId == PT_ROW_CHILD_COMMANDER && (n->code == 7 || n->code == 8)) {
                const uint32_t note[1] = {agent};
                FrameBroadcast(n->code == 7 ? PT_NOTE_PET_CLICKED : PT_NOTE_PET_DOUBLE_CLICKED,
                               reinterpret_cast<uintptr_t>(note), sizeof note);
            }
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }
};
}  // namespace

void PtRowShow(FrameId row, bool shown) {
    const uint32_t mask = PT_ROW_MOUSE_MASK;
    // The two masks are complements, so every bit is settled on each call: a shown row passes the
    // row mask and its inverse, a hidden one passes 0 and all bits.
    FrameSetMouseMask(row, shown ? mask : 0u, shown ? ~mask : 0xFFFFFFFFu);
    if (const FrameId label = FrameGetChild(row, PT_ROW_CHILD_LABEL)) FrameShow(label, shown);
}

uint32_t PtHenchmanRowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    uint32_t result = 0;
    // Must run before the template, which would otherwise answer the placement and size messages
    // itself.
    if (RowMessage(rec, w, &result)) return result;
    return CtlInstance<CHenchmanFrame>::Proc(rec, w, l);
}
uint32_t PtTeamAgentRowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    uint32_t result = 0;
    if (RowMessage(rec, w, &result)) return result;
    return CtlInstance<CTeamAgentFrame>::Proc(rec, w, l);
}
